#include "game/shell/SceneBackdropMaker.h"

#include "engine/DebugLog.h"
#include "game/scenes/Scene.h"
#include "game/shell/SceneDefinitions.h"

namespace {

// The scene model's backdrop form of a scene; tests install makers of their own.
class SceneModelBackdrops : public SceneBackdropMaker {
public:
    Widget* MakeBackdrop(const SceneRecord* record) override {
        if (!record) {
            DebugLogLine("A menu asked for the backdrop of a scene without a definition");
            return nullptr;
        }
        return Scene::CreateBackdrop(*record);
    }
};

SceneModelBackdrops gSceneModel;
SceneBackdropMaker* gMaker = &gSceneModel;

} // namespace

void SceneBackdropMaker::Set(SceneBackdropMaker* maker) {
    gMaker = maker ? maker : &gSceneModel;
}

SceneBackdropMaker& SceneBackdropMaker::Get() {
    return *gMaker;
}
