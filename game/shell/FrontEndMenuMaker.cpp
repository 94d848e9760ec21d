/*
 * Hands out front-end menus through one replaceable maker pointer, which starts at the built-in
 * maker and returns to it on null, so Get needs no null check.
 */
#include "game/shell/FrontEndMenuMaker.h"

#include "game/shell/OptionsMenu.h"
#include "game/shell/PlayerSelectMenu.h"

namespace {

class GameMenus : public FrontEndMenuMaker {
public:
    Menu* MakeOptionsMenu() override { return new OptionsMenu(); }
    Menu* MakePlayerSelectMenu() override { return new PlayerSelectMenu(); }
};

GameMenus gGameMenus;
FrontEndMenuMaker* gMaker = &gGameMenus;

} // namespace

void FrontEndMenuMaker::Set(FrontEndMenuMaker* maker) {
    gMaker = maker ? maker : &gGameMenus;
}

FrontEndMenuMaker& FrontEndMenuMaker::Get() {
    return *gMaker;
}
