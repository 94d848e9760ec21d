// Random minigame scripts and saved words on a headless minigame of each type that has a class:
// the first byte chooses the type from the table below (and whether it shows in a popup or
// embedded), the next ones the saved progress, the rest is "minigame-scripts.xml", whose script
// "m" the minigame reads. The minigame starts at once, a fixed list of presses, drags and item
// drops is played with a few updates between them, it is reported solved, left, entered again
// on what it stored, and left again. Whatever the script, its numbers and the words, nothing may
// crash, hang, or leave the application's mouse blocked.
//
// A new puzzle type adds one row to kTypes (its type key and the scene objects its commands
// name) and, when its feedback scripts matter, their stand-ins to kLibrary; seed inputs for it go
// into corpus/MinigameFuzz/.
#include "engine/PassiveWidget.h"
#include "engine/Script.h"
#include "engine/ScriptRunner.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/MinigameTypes.h"
#include "game/scenes/ActionAnimationFactory.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameMinigameScreen.h"
#include "game/scenes/MinigameFactory.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/MinigameScriptStats.h"
#include "game/shell/MinigameStats.h"
#include "graphics/SysFont.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/OverlayActionFactory.h"
#include "tests/support/PopupMinigameScreen.h"
#include "tests/support/QuietGameHud.h"
#include "tests/support/QuietInGameHost.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define BW_LEAK_CHECKS 1
#include <sanitizer/lsan_interface.h>
#endif
#endif
#ifndef BW_LEAK_CHECKS
#define BW_LEAK_CHECKS 0
#endif

namespace {

constexpr int kUpdatesBetween = 3;
constexpr int kUpdatesAfter = 40;
constexpr size_t kMaxWords = 64;

// The minigame types and the scene objects their scripts may name, besides the common ones
// ("a" to "d", "door", the trigger "t").
struct TypeRow {
    const char* type;
    const char* entities;
};
const TypeRow kTypes[] = {
    {"inv-puzzle", ""},
    {"interpreter", ""},
    {"scene-portal", ""},
    {"throne-door", ""},
    {"monkey-code",
     "<object name='mg_monkey_code_button_1'><object-state name='s' image='box' x='40' y='40'/></object>"
     "<object name='mg_monkey_code_button_2'><object-state name='s' image='box' x='200' y='40'/></object>"
     "<object name='mg_monkey_code_glow_1'><object-state name='s' image='box' x='40' y='300'/></object>"
     "<object name='mg_monkey_code_glow_2'><object-state name='s' image='box' x='200' y='300'/></object>"},
    {"cellar-door",
     "<object name='mg_cellar_door_keyhole'><object-state name='covered' image='box' x='300' y='260'/>"
     "<object-state name='locked' image='box' x='300' y='260'><interaction inventory='rope' action=''"
     " action-type='4'><effect name='mg_cellar_door_cellar_key' state='done'/></interaction>"
     "</object-state></object>"},
    {"keyslider",
     "<object name='mg_lock_reset'><object-state name='s' image='box' x='300' y='150'/></object>"
     "<object name='mg_lock_keyhole'><object-state name='s' image='box' x='500' y='40'/></object>"},
    {"marble-puzzle", ""},
    {"lantern-puzzle", ""},
    {"pressure-puzzle", ""},
    {"rune-puzzle", ""},
    // The nodes "a" to "d" and "door" are the common ones; the cord has no picture.
    {"network-puzzle", "<object name='cord'><object-state name='s' image='nothing'/></object>"},
    // Two bells (one with its states, one without) and a staff window; "a" to "d" may be anything.
    {"note-puzzle",
     "<object name='bell'><object-state name='off' image='box' x='300' y='250'/>"
     "<object-state name='on' image='box'/></object>"
     "<object name='staff'><object-state name='s' image='wall' x='20' y='20' trigger='true'>"
     "<point x='20' y='20'/><point x='400' y='20'/><point x='400' y='120'/></object-state></object>"},
    // One tile left out.
    {"tile-puzzle",
     "<object name='mg_tile_1_1'><object-state name='s' image='box' x='20' y='20'/></object>"
     "<object name='mg_tile_1_2'><object-state name='s' image='box' x='150' y='20'/></object>"
     "<object name='mg_tile_1_3'><object-state name='s' image='box' x='280' y='20'/></object>"
     "<object name='mg_tile_1_4'><object-state name='s' image='box' x='410' y='20'/></object>"
     "<object name='mg_tile_2_1'><object-state name='s' image='box' x='20' y='100'/></object>"
     "<object name='mg_tile_2_2'><object-state name='s' image='box' x='150' y='100'/></object>"
     "<object name='mg_tile_2_4'><object-state name='s' image='box' x='410' y='100'/></object>"
     "<object name='mg_tile_3_1'><object-state name='s' image='box' x='20' y='180'/></object>"
     "<object name='mg_tile_3_2'><object-state name='s' image='box' x='150' y='180'/></object>"
     "<object name='mg_tile_3_3'><object-state name='s' image='box' x='280' y='180'/></object>"
     "<object name='mg_tile_3_4'><object-state name='s' image='box' x='410' y='180'/></object>"
     "<object name='mg_tile_4_1'><object-state name='s' image='box' x='20' y='260'/></object>"
     "<object name='mg_tile_4_2'><object-state name='s' image='box' x='150' y='260'/></object>"
     "<object name='mg_tile_4_3'><object-state name='s' image='box' x='280' y='260'/></object>"
     "<object name='mg_tile_4_4'><object-state name='s' image='box' x='410' y='260'/></object>"},
    // A bucket's fill, numbers, glow and select besides the common objects (its button).
    {"bucket-puzzle", "<object name='fill'><object-state name='s' image='box' x='60' y='120'/></object>"
                      "<object name='numbers'><object-state name='s' image='box' x='60' y='260'/></object>"
                      "<object name='glow'><object-state name='s' image='box' x='60' y='100'/></object>"
                      "<object name='select'><object-state name='s' image='box' x='60' y='300'/></object>"},
    // Tiles and slots are the common objects; a slot glow with an animation.
    {"equation-puzzle",
     "<object name='slot'><object-state name='s' image='box' x='200' y='120' animation='glow'/></object>"},
    {"dial-puzzle", ""},
    {"block-puzzle", ""},
    {"circuitboard", ""},
    {"light-puzzle", "<object name='mark'><object-state name='s' image='box' x='60' y='50'/></object>"},
    {"map-puzzle", "<object name='p1'><object-state name='s' image='box' x='100' y='100'/></object>"
                   "<object name='p2'><object-state name='s' image='box' x='300' y='100'/></object>"},
    // The house and the cloud; the waves are the hidden-object picture the harness writes.
    {"tornado",
     "<object name='mg_tornado_house'><object-state name='s' image='box' x='400' y='280'/></object>"
     "<object name='mg_tornado_cloud_parallax_top'><object-state name='s' image='wall'/></object>"},
};

// The tornado's three waves: objects under the presses, to catch (2) or not (1), one hit by its
// polygon, one missing from the third wave.
const char* const kHiddenObjects =
    "<scenes count='1'><scene background='wall'><scene-instance name='mg_tornado_wave1'/>"
    "<scene-instance name='mg_tornado_wave2'/><scene-instance name='mg_tornado_wave3'/>"
    "<object name='o1' image='box' x='40' y='40'><object-instance value='2'/><object-instance value='2'/>"
    "<object-instance value='1'/></object>"
    "<object name='o2' image='box' x='200' y='40'><object-instance value='1'/><object-instance "
    "value='2'/></object>"
    "<object name='o3' image='box' x='40' y='200'><object-instance value='2'/><object-instance value='0'/>"
    "<object-instance value='2'/><point x='40' y='200'/><point x='100' y='200'/><point x='40' "
    "y='260'/></object>"
    "<object name='o4' image='box' x='200' y='200'><object-instance value='1'/><object-instance value='1'/>"
    "<object-instance value='1'/></object></scene></scenes>";

const char* const kCommonEntities =
    "<object name='a'><object-state name='s' image='box' x='40' y='40'/></object>"
    "<object name='b'><object-state name='s' image='box' x='200' y='40'/></object>"
    "<object name='c'><object-state name='s' image='box' x='40' y='200' frame='1'/></object>"
    "<object name='d'><object-state name='s' image='box' x='200' y='200'/></object>"
    "<object name='door'><object-state name='closed' image='box' x='400' y='100'>"
    "<interaction inventory='rope' action='' action-type='4'><effect name='m' state='start'/></interaction>"
    "</object-state><object-state name='done' image='box' x='400' y='100'/></object>"
    "<trigger name='t'><point x='300' y='250'/><point x='500' y='250'/><point x='400' y='340'/>"
    "<trigger-state name='on'><interaction action='act' action-type='7'><effect name='door' state='done'/>"
    "</interaction></trigger-state></trigger>";

// Every script ends within a few updates unless it waits for good, as the game's do.
const char* const kLibrary = R"(<animations>
<animation name="minigame_crossfade"><pause time="2"/><signal message="loaded"/><pause time="1"/></animation>
<animation name="dialog"><pause time="4"/></animation>
<animation name="act"><pause time="3"/></animation>
<animation name="tooltip_dialog"><pause time="1"/></animation>
<animation name="glow"><signal message="loaded"/><persist/></animation>
<animation name="mg_monkey_code_highlight_init"><pause time="1"/></animation>
<animation name="mg_monkey_code_highlight"><pause time="1"/></animation>
<animation name="mg_monkey_code_unhighlight"><pause time="1"/></animation>
<animation name="mg_monkey_code_error"><pause time="2"/><signal message="error-done"/></animation>
<animation name="mg_monkey_code_complete"><pause time="2"/><signal message="finish"/></animation>
<animation name="mg_keyslider_finish"><pause time="2"/><signal message="keyslider_finished"/></animation>
<animation name="mg_spinner_rotate"><pause time="2"/><signal message="spinner-rotated"/></animation>
<animation name="mg_marble_slide"><pause time="1"/></animation>
<animation name="note_on"><show id="self"/><pause time="1"/><signal message="note-played"/></animation>
<animation name="note_move"><change id="self" property="x,y" offset="dx,dy" time="3"/></animation>
<animation name="node_reset"><pause time="1"/><signal message="node-reset"/></animation>
<animation name="mg_tilepuzzle_tile_rotate"><change id="self" property="angle" offset="90" time="2"/><pause time="2"/><signal message="tile-rotated"/></animation>
<animation name="bucket_energy_transfer"><pause time="2"/><signal message="energy-transfered"/></animation>
<animation name="mg_dial_scroll"><change id="self" property="x" end="new-x" time="2"/><wait/><signal message="dial-scrolled"/></animation>
<animation name="mg_circuitboard_tile_rotate"><rotate id="self" angle="direction" speed="30"/><wait/>
<signal message="tile-rotated"/></animation>
<animation name="map_done"><pause time="2"/><signal message="finish"/></animation>
<animation name="mg_tornado_house_shake"><pause time="1"/></animation>
<animation name="mg_tornado_house_fall"><pause time="3"/><signal message="house-gone"/></animation>
<animation name="mg_tornado_object"><persist/></animation>
<animation name="mg_tornado_object_caught"><pause time="1"/><signal message="got-item"/><pause time="1"/><signal message="removed-item"/></animation>
<animation name="mg_tornado_object_crash"><pause time="2"/><signal message="crash-item"/></animation>
<animation name="mg_tornado_object_disappear"><pause time="2"/><signal message="item-gone"/></animation>
<animation name="character_topdialog"><pause time="4"/></animation>
</animations>)";

struct Harness {
    Harness() {
        ScriptRunner::UseHeadlessEnvironment();
        start = std::filesystem::current_path().string();
        game.WriteImage("wall", 640, 360, 0xFF303030u);
        game.WriteImage("box", 120, 60, 0xFFC08040u);
        game.Write("properties/animations.xml", kLibrary);
        game.Write("properties/assets.xml",
                   "<assets><persistent><image name=\"wall\" path=\"images\"/>"
                   "<image name=\"box\" path=\"images\" cols=\"2\"/></persistent></assets>");
        game.Write("properties/constants.xml",
                   "<constants><int tag=\"opacity_threshold\" value=\"32\"/></constants>");
        game.Write("properties/game.xml",
                   "<game><character name=\"wren\"/><inventory name=\"rope\" uses=\"3\"/></game>");
        std::string hiddenObjects = kHiddenObjects;
        for (char& c : hiddenObjects)
            if (c == '\'') c = '"';
        game.Write("properties/hiddenobject.xml", hiddenObjects);
        ok = game.Load();
        GameStats gameStats;
        HiddenObjectStats hiddenObjectStats(false);
        RegisterMinigames();
        SetInGameHost(&host);
        SetGameHud(&hud);
        SetActionAnimationFactory(&overlays);
        SetGameMinigameScreen(&screens);
    }
    // The minigame "m" of the type, with its follow-up "n", as "minigames.xml".
    void WriteMinigames(const TypeRow& row) {
        std::string xml = std::string("<scenes count=\"2\"><scene name=\"m\" minigame=\"") + row.type +
                          "\" background=\"wall\" text=\"intro\" animation=\"glow\" next-minigame=\"n\">" +
                          kCommonEntities + row.entities +
                          "<effect name=\"m_done\" state=\"yes\"/></scene>"
                          "<scene name=\"n\" minigame=\"inv-puzzle\" auto-start=\"true\"/></scenes>";
        for (char& c : xml)
            if (c == '\'') c = '"';
        game.Write("properties/minigames.xml", xml);
    }
    std::string start;
    HeadlessGame game{"minigame-fuzz"};
    bool ok = false;
    QuietInGameHost host;
    QuietGameHud hud;
    OverlayActionFactory overlays;
    PopupMinigameScreen screens;
};

// Presses (with the direction turning puzzles read), drags from one place to another and item
// drops, over the minigame's picture.
struct Step {
    int x, y;     // in the minigame's coordinates
    int toX, toY; // a drag's end; the same place for a press
    int button;   // the last pressed button the puzzle reads: 1 left, -1 right
    const char* drop;
};
const Step kSteps[] = {
    {60, 50, 60, 50, 1, nullptr},     {220, 50, 220, 50, -1, nullptr},  {60, 50, 220, 60, 1, nullptr},
    {60, 210, 260, 210, 1, nullptr},  {220, 210, 220, 10, 1, nullptr},  {400, 290, 400, 290, 1, nullptr},
    {420, 110, 420, 110, 0, "rope"},  {60, 50, 60, 50, 0, "key"},       {600, 340, 5, 5, 1, nullptr},
    {-20, -20, 700, 400, 1, nullptr}, {300, 150, 300, 150, 1, nullptr}, {220, 50, 220, 50, 1, nullptr},
};

// On the current minigame: the one shown may leave, or give way to its follow-up, at any step.
void Play(Harness& harness, WidgetManager* manager) {
    for (const Step& step : kSteps) {
        Minigame* minigame = GetCurrentMinigame();
        if (minigame == nullptr) return;
        const WidgetPoint at = minigame->GetAbsolutePosition();
        const int x = static_cast<int>(at.x) + step.x, y = static_cast<int>(at.y) + step.y;
        if (step.drop != nullptr) {
            auto* item = dynamic_cast<SceneItem*>(
                manager->GetWidgetAt(static_cast<float>(x), static_cast<float>(y), nullptr, nullptr));
            bool use = false, hold = false;
            if (item != nullptr) item->UseInventoryItem(step.drop, &use, &hold);
            if (Minigame* current = GetCurrentMinigame()) current->UseItem(step.drop, step.x, step.y);
        } else {
            manager->mLastPressedButton = step.button;
            manager->MouseMove(x, y);
            manager->MouseDown(x, y, 1);
            manager->MouseMove(static_cast<int>(at.x) + step.toX, static_cast<int>(at.y) + step.toY);
            manager->MouseUp(static_cast<int>(at.x) + step.toX, static_cast<int>(at.y) + step.toY, 1);
        }
        harness.game.Runner()->Update(kUpdatesBetween);
    }
}

} // namespace

// A button drawn without a font of its own falls back on a system font, whose lookup starts the
// font library once per process; what the library loses while it starts is its own, so it
// starts here, out of the leak checker's sight, and no input is blamed for it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
#if BW_LEAK_CHECKS
    __lsan_disable();
#endif
    { SysFont warm("Arial Unicode MS", 10, false, false, false); }
#if BW_LEAK_CHECKS
    __lsan_enable();
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Lives as long as the process: libFuzzer may end it at any time.
    static Harness& harness = *new Harness;
    if (!harness.ok || size < 2) return 0;
    const size_t rows = sizeof(kTypes) / sizeof(kTypes[0]);
    const TypeRow& row = kTypes[data[0] % rows];
    const bool popup = (data[0] / rows) % 2 == 0;
    const size_t words = std::min<size_t>(data[1], kMaxWords);
    size_t at = 2;
    MinigameProgress progress;
    for (size_t i = 0; i < words && at + 4 <= size; ++i, at += 4) {
        uint32_t word;
        std::memcpy(&word, data + at, 4);
        progress.push_back(word);
    }
    if (!MinigameTypes::Instance().Has(row.type)) return 0;

    harness.WriteMinigames(row);
    harness.game.Write("properties/minigame-scripts.xml",
                       std::string(reinterpret_cast<const char*>(data + at), size - at));
    std::filesystem::current_path(harness.game.Folder());
    ClearMinigameScenes();
    ClearMinigameScripts();
    {
        MinigameStats minigames(false);
        // A malformed file shows its error on standard error and keeps what came before it.
        MinigameScriptStats scripts;
    }
    const MinigameSceneRecord* record = FindMinigameScene("m");
    if (record != nullptr) {
        Universe universe;
        gCurrentUniverse = &universe;
        universe.mMinigames["m"] = progress;
        WidgetManager* manager = gKivoApp->mWidgetManager;
        for (int visit = 0; visit < 2; ++visit) {
            universe.mEntityStates["m"] = {"start", 0};
            AnimationWidget* host = harness.game.StartHost();
            Minigame* minigame = nullptr;
            if (popup) {
                minigame = harness.screens.Open(host, record);
            } else if ((minigame = GetMinigameFactory()->CreateMinigame(*record)) != nullptr) {
                host->AddWidget(minigame);
            }
            if (minigame != nullptr && visit == 0) {
                Play(harness, manager);
                // Solved, then left while its pause, its cross-fade or its close may still run.
                if (Minigame* current = GetCurrentMinigame()) current->OnScriptFinished();
                harness.game.Runner()->Update(kUpdatesAfter);
            } else {
                harness.game.Runner()->Update(kUpdatesBetween);
            }
            harness.screens.Remove();
            harness.game.Runner()->Start(nullptr);
            harness.game.Runner()->Update();
            // Nothing that has left may keep the application's mouse.
            if ((manager->mFlagsRemoveMask & kWidgetFlagMouse) != 0 || GetCurrentMinigame() != nullptr)
                abort();
        }
        gCurrentUniverse = nullptr;
    }
    ClearMinigameScenes();
    ClearMinigameScripts();
    // The corpus and the artifacts are named relative to where the fuzzer started.
    std::filesystem::current_path(harness.start);
    return 0;
}
