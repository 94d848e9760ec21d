#include "game/scenes/HiddenObjectHost.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"

namespace {

class NoHiddenObjectScreen : public HiddenObjectHost {
public:
    void CreateFindList() override { DebugLogLine("no hidden-object screen: no find list made"); }
    void NotifyItemFound(const std::string& key) override {
        DebugLogLine(FormatString("no hidden-object screen: the find of \"%s\" not listed", key.c_str()));
    }
    void CheckComplete() override { DebugLogLine("no hidden-object screen: completion not checked"); }
};

NoHiddenObjectScreen gStandIn;
HiddenObjectHost* gInstalled = nullptr;

} // namespace

// The host must put null back before it is destroyed.
void SetHiddenObjectHost(HiddenObjectHost* host) {
    gInstalled = host;
}

HiddenObjectHost* GetHiddenObjectHost() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
