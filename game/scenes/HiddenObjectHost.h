#pragma once

// What a hidden-object picture (HiddenObjectScene) asks of the screen that hosts it: the find
// list made once the picture is started, each find passed on to that list, and the question,
// after each found item has gone, whether the list is done. The hidden-object screen installs
// itself while it is the current one; until then the stand-in writes one line to the debug log
// per call and does nothing. Main thread only.

#include <string>

class HiddenObjectHost {
public:
    virtual ~HiddenObjectHost() = default;

    // The picture is started (at once, or when its activation item came): the find list goes
    // into the HUD panel.
    virtual void CreateFindList() = 0;
    // An item of that key was found (its "selected" word ran).
    virtual void NotifyItemFound(const std::string& key) = 0;
    // A found item finished its animation and left the picture: the screen completes when its
    // list has nothing left.
    virtual void CheckComplete() = 0;
};

// Null puts the stand-in back. Not owned.
void SetHiddenObjectHost(HiddenObjectHost* host);
// The installed screen, else the stand-in: never null.
HiddenObjectHost* GetHiddenObjectHost();
