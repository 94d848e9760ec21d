#include "game/shell/SceneBackdropMaker.h"

#include "engine/DebugLog.h"
#include "game/shell/SceneDefinitions.h"

namespace {

class StandInMaker : public SceneBackdropMaker {
public:
    Widget* MakeBackdrop(const SceneRecord* record) override {
        DebugLogLine("No scene backdrops are installed: the menu shows none for \"" +
                     (record ? record->mName : std::string()) + "\"");
        return nullptr;
    }
};

StandInMaker gStandIn;
SceneBackdropMaker* gMaker = &gStandIn;

} // namespace

void SceneBackdropMaker::Set(SceneBackdropMaker* maker) {
    gMaker = maker ? maker : &gStandIn;
}

SceneBackdropMaker& SceneBackdropMaker::Get() {
    return *gMaker;
}
