// The sample content in content/data loads through the engine's tables without one error
// message, every name the start-up road asks for resolves, and the script library uses only
// the script language's own words, curves and properties, and names only assets and fonts
// the tables hold.
#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/ConfigStats.h"
#include "engine/Constants.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "framework/KivoAppBase.h"
#include "graphics/D3DInterface.h"
#include "graphics/FontData.h"
#include "graphics/Image.h"
#include "graphics/ImageFont.h"
#include "graphics/SysFont.h"
#include "platform/dsound/DSound.h"
#include "sound/BassMusicInterface.h"
#include "sound/DSoundManager.h"
#include "tests/platform/audio/AudioTestSupport.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kData = std::string(BW_SOURCE_DIR) + "/content/data";

HWND FakeWindow() {
    return reinterpret_cast<HWND>(0x1234);
}

// One command of the library as written: its word, its attributes, and the script it is in.
struct Command {
    std::string script;
    std::string word;
    std::map<std::string, std::string> attributes;
    int depth = 0; // 1 for a script's top-level commands
};

// Reads the library (with its includes) as the script reader does, keeping every command.
class Library : public Parser {
public:
    Library() {
        for (size_t i = 0; i < mFiles.size(); ++i)
            LoadFile(mFiles[i]);
    }
    void StartElement(const std::string& name) override {
        if (name == "include") {
            mFiles.push_back(GetAttribute("file"));
        } else if (name == "animation") {
            mScript = GetAttribute("name");
            mNames.push_back(mScript);
            mDepth = 0;
        } else if (name != "animations") {
            mCommands.push_back({mScript, name, mElement.mAttributes, ++mDepth});
        }
    }
    void EndElement(const std::string& name) override {
        if (name != "animations" && name != "animation" && name != "include") --mDepth;
    }

    std::vector<std::string> mFiles{"animations.xml"};
    std::vector<std::string> mNames;
    std::vector<Command> mCommands;

private:
    std::string mScript;
    int mDepth = 0;
};

// Loaded once for the suite: the tables, on the real sound manager and music library (over the
// null audio output), with layer images of the image fonts read from the content folder.
struct Loaded {
    KivoAppBase* app = nullptr;
    MusicInterface* voices = nullptr;
    HMODULE dsound = nullptr;
    std::map<std::string, std::unique_ptr<Image>> fontImages;
    int assetCount = 0, fontCount = 0;
    std::string messages; // what went to standard error: the fatal-error boxes of the readers
    std::unique_ptr<Library> library;
};
Loaded* gLoaded = nullptr;

Image* FontImage(const std::string& path, const std::string&) {
    std::unique_ptr<Image>& image = gLoaded->fontImages[path];
    if (!image) image.reset(gKivoApp->GetImage(path, true, 1, 1, 0));
    return image.get();
}

class SampleContentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gLoaded = new Loaded;
        audiotest::UseNullOutput();
        RegisterDirectSoundModule();
        gLoaded->dsound = LoadLibraryA("dsound.dll");
        SetDataFolderOverride(MakeTestFolder("sample-content-data") + "/");
        gLoaded->app = new KivoAppBase();
        gLoaded->app->mSoundManager = new DSoundManager(FakeWindow());
        gLoaded->app->mMusicInterface = new BassMusicInterface(FakeWindow());
        gLoaded->voices = new BassMusicInterface(FakeWindow());
        Assets::ResetTables();
        Assets::SetVoiceInterfaceSource([] { return gLoaded->voices; });
        FontData::SetImageSource(FontImage);
        Fonts::ReleaseAll();
        gCursorHotSpots.clear();

        InFolder in(kData);
        testing::internal::CaptureStderr();
        ConfigStats config;
        gLoaded->assetCount = Assets(true).mCount;
        Assets second(false);
        gLoaded->fontCount = Fonts(true).mCount;
        Fonts fonts(false);
        Constants constants;
        Localization localization;
        localization.LoadFile("localization.xml");
        gLoaded->library = std::make_unique<Library>();
        gLoaded->messages = testing::internal::GetCapturedStderr();
    }
    static void TearDownTestSuite() {
        Fonts::ReleaseAll();
        gLoaded->fontImages.clear();
        Assets::ReleaseAll();
        Assets::ResetTables();
        Assets::SetVoiceInterfaceSource(nullptr);
        FontData::SetImageSource(nullptr);
        delete gLoaded->voices;
        delete gLoaded->app; // with its sound manager and music interface
        if (gLoaded->dsound) FreeLibrary(gLoaded->dsound);
        gCursorHotSpots.clear();
        delete gLoaded;
        gLoaded = nullptr;
    }

    static const Library& Scripts() { return *gLoaded->library; }
};

TEST_F(SampleContentTest, EveryFileReadsWithoutAnErrorMessage) {
    EXPECT_EQ(gLoaded->messages, "");
    EXPECT_GT(gLoaded->fontCount, 0);
    EXPECT_FALSE(Scripts().mNames.empty());
}

TEST_F(SampleContentTest, TheStartUpScreensImagesLoadInTheFirstPassWithTheirShapes) {
    const struct {
        const char* name;
        int width, height, columns;
    } images[] = {
        // The logo: letters, the three-cel ball, its trail (408 columns and more) and captions.
        {"V", 90, 104, 1},
        {"E", 90, 104, 1},
        {"L", 90, 104, 1},
        {"M", 90, 104, 1},
        {"O", 90, 104, 1},
        {"E_Tilt", 90, 104, 1},
        {"M_Tilt", 90, 104, 1},
        {"Ball", 216, 100, 3},
        {"Trail", 440, 128, 1},
        {"createdby", 0, 0, 1},
        {"VelmorTM", 0, 0, 1},
        // The title screen and its bar; the bar and its base are drawn at one place.
        {"TitleBackground", 1280, 720, 1},
        {"GameLogo", 0, 0, 1},
        {"LoadingBarBase", 560, 30, 1},
        {"LoadingBar", 560, 30, 1},
        {"Dialog", 620, 380, 1},
        {"ButtonUp", 260, 76, 1},
        {"ButtonOver", 260, 76, 1},
        {"ButtonDown", 260, 76, 1},
        {"ButtonDisabled", 260, 76, 1},
        {"custom_pointer", 32, 32, 1},
        {"custom_hand", 32, 32, 1},
        {"custom_dragging", 32, 32, 1},
        {"custom_text", 32, 32, 1},
        {"custom_no", 32, 32, 1},
    };
    std::vector<std::string> firstPass;
    {
        InFolder in(kData);
        firstPass = Assets::FirstPassImageFiles();
    }
    for (const auto& expected : images) {
        SCOPED_TRACE(expected.name);
        // Needed before the loading thread has run: none waits for the second pass.
        EXPECT_TRUE(std::any_of(firstPass.begin(), firstPass.end(), [&](const std::string& file) {
            return file.size() >= std::strlen(expected.name) &&
                   file.compare(file.size() - std::strlen(expected.name), std::string::npos, expected.name) ==
                       0;
        }));
        const std::optional<Image*> image = Assets::FindImage(expected.name);
        ASSERT_TRUE(image && *image);
        EXPECT_EQ((*image)->mName, expected.name);
        if (expected.width) {
            EXPECT_EQ((*image)->mWidth, expected.width);
            EXPECT_EQ((*image)->mHeight, expected.height);
        }
        EXPECT_EQ((*image)->mColumns, expected.columns);
    }
}

TEST_F(SampleContentTest, TheSplashImagesAreScreenSizedFilesOfTheirOwn) {
    InFolder in(kData);
    for (const char* name : {"splash", "splash2"}) {
        std::unique_ptr<Image> image(gKivoApp->GetImage(name, true, 1, 1, 0));
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->mWidth, 1280) << name;
        EXPECT_EQ(image->mHeight, 720) << name;
    }
}

TEST_F(SampleContentTest, EachCursorHasItsHotSpotInsideTheImage) {
    for (const char* name :
         {"custom_pointer", "custom_hand", "custom_dragging", "custom_text", "custom_no"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(gCursorHotSpots.count(name), 1u);
        EXPECT_GE(gCursorHotSpots[name].x, 0);
        EXPECT_GE(gCursorHotSpots[name].y, 0);
        EXPECT_LT(gCursorHotSpots[name].x, 32);
        EXPECT_LT(gCursorHotSpots[name].y, 32);
    }
}

TEST_F(SampleContentTest, TheSoundsAndTheMusicLoad) {
    for (const char* name : {"whoosh", "bounce", "land", "Button", "Highlight"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(GetSoundId(name), 0); // 0 is undeclared, -1 a file that did not load
        EXPECT_NE(gKivoApp->mSoundManager->GetSoundInstance(GetSoundId(name)), nullptr);
    }
    EXPECT_GT(GetMusicId("title"), 0);
}

TEST_F(SampleContentTest, EveryFontTheEngineAndTheButtonsNameIsThere) {
    const char* const imageFonts[] = {
        "",       "menu", "large",      "button", "button_over", "button_down", "button_disabled",
        "dialog", "text", "text_small", "tiny"};
    for (const char* name : imageFonts) {
        SCOPED_TRACE(name);
        auto* font = dynamic_cast<ImageFont*>(FindFont(name));
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(font->mFontData->mInitialized);
        ASSERT_EQ(font->mFontData->mFontLayerList.size(), 2u);
        for (const FontLayer& layer : font->mFontData->mFontLayerList)
            EXPECT_NE(layer.mImage, nullptr);
        EXPECT_GT(font->StringWidth("Brindlewick"), 0);
        EXPECT_GT(font->GetAscent(), 0);
        EXPECT_GT(font->GetLineSpacing(), font->GetAscent());
    }
    EXPECT_GT(FindFont("large")->GetAscent(), FindFont("menu")->GetAscent());
    {
        const char* name = "serif";
        SCOPED_TRACE(name);
        auto* font = dynamic_cast<SysFont*>(FindFont(name));
        ASSERT_NE(font, nullptr);
        EXPECT_FALSE(font->mFaceName.empty());
    }
}

TEST_F(SampleContentTest, TheEnginesConstantsAreSetToWorkableValues) {
    for (const char* tag : {"opacity_threshold", "logging", "button_text_offset"})
        EXPECT_EQ(gIntConstants.count(tag), 1u) << tag;
    for (const char* tag : {"button_fade_in", "button_fade_out", "dialog_fade_speed"}) {
        ASSERT_EQ(gRealConstants.count(tag), 1u) << tag;
        EXPECT_GT(GetConstantReal(tag), 0.0f) << tag;
        EXPECT_LE(GetConstantReal(tag), 1.0f) << tag;
    }
    EXPECT_GT(GetConstantInt("opacity_threshold"), 0);
    EXPECT_LT(GetConstantInt("opacity_threshold"), 255);
    EXPECT_EQ(GetConstantInt("logging"), 0); // players get no log file on their desktop
}

TEST_F(SampleContentTest, TheEnginesTextsAreThere) {
    for (const char* key : {"paused", "quit_title", "quit_text", "quit_confirm", "quit_cancel", "notice_ok"})
        EXPECT_NE(GetLocalizedString(key), "") << key;
    EXPECT_NE(GetLocalizedString("quit_text").find('\n'), std::string::npos); // its [br]
}

// The words of the script language, the library's own elements excepted.
const std::set<std::string> kWords = {
    // flow, sound, signal and button words
    "wait", "wait-for-animations", "pause", "persist", "click", "notice-menu", "stop", "call", "load-after",
    "define", "define-in", "when-done", "wait-for", "wait-for-animation", "push-layer", "pop-layer",
    "put-in-front", "put-behind", "loop", "break", "continue", "if", "unless", "sound", "stop-sound",
    "stop-sounds", "voice", "stop-voice", "stop-voices", "start-soundloop", "stop-soundloop", "play-music",
    "stop-music", "pause-music", "resume-music", "signal", "do", "press", "depress", "move", "attach",
    "analyze",
    // objects, play and overlay
    "add", "add-rect", "play", "overlay",
    // property tweens
    "set", "change", "propel", "oscillate", "stop-oscillation", "stop-oscillations", "clamp", "stop-clamp",
    "stop-clamps",
    // structure
    "replace", "remove", "show", "hide", "enable", "disable", "set-depth", "bring-to-front", "bring-to-back",
    "set-priority", "batch", "crossfade", "allow-mouse", "mouse-visible", "set-layer", "merge", "get-point",
    "pick",
    // motion and appearance
    "arc", "rotate", "spin", "rotation-axis", "set-center", "flip", "fade", "fade-out", "fade-in-out",
    "flicker", "fade-alpha", "blend", "cull", "tesselate", "shader", "set-shader-constant", "circle", "flash",
    "cycle", "cycle-mask", "set-frame", "fade-to-frame", "set-mask-frame", "set-mask", "mask-rect", "bob",
    "sway", "scale", "expand", "zoom", "scale-in-out", "recursive", "clip", "shear", "time",
    // values
    "undefine", "subtract", "multiply", "divide", "mod", "int", "sqrt", "abs", "dist", "sin", "cos", "tan",
    "atan", "rand", "randint", "equal-to", "not-equal-to", "less-than", "less-than-or-equal-to",
    "greater-than", "greater-than-or-equal-to", "str-equal-to", "str-not-equal-to", "str-less-than",
    "str-less-than-or-equal-to", "str-greater-than", "str-greater-than-or-equal-to", "and", "or", "xor",
    "not", "append", "substring", "strlen", "format", "lookup",
    // the words the game's script hosts take: the front-end menus', the options dialog's, a
    // found hidden object's
    "scene", "choose-difficulty", "checkbox", "slider", "selected", "done",
    // the loading transitions' and the action overlays'
    "finish-loading", "effect", "put-behind-hud", "disable-hud", "enable-hud", "disable-hudpanel",
    "enable-hudpanel", "wait-for-map-open", "wait-for-map-close", "disable-scene", "enable-scene",
    "show-hudpanel", "unshow-hudpanel", "get-inventory-position", "add-inventory-start",
    "add-inventory-complete", "pick-up-inventory", "pick-up-character", "use-inventory", "enable-trigger",
    "disable-trigger", "enable-scene-object", "disable-scene-object", "open-hog", "finish-minigame",
    "skip-if-beat-game", "check-state",
    // the overlays that fly items in and start a construction
    "next-item", "load-item-page", "add-item", "show-inventory", "unshow-inventory", "check-construct",
    "start-construct"};

const std::set<std::string> kProperties = {
    "x",           "y",           "z",           "angle",       "scale-x",
    "scale-y",     "opacity",     "alpha",       "frame-rate",  "mask-frame-rate",
    "abs-clip-x1", "abs-clip-y1", "abs-clip-x2", "abs-clip-y2", "rel-clip-x1",
    "rel-clip-y1", "rel-clip-x2", "rel-clip-y2", "clock"};

bool IsCurveName(const std::string& name) {
    static const std::set<std::string> bases = {"quad", "cubic", "quart",   "quint", "sine",
                                                "expo", "circ",  "elastic", "back",  "bounce"};
    if (name.empty() || name == "linear") return true;
    for (const char* prefix : {"out-in-", "in-out-", "out-", "in-"})
        if (name.rfind(prefix, 0) == 0) return bases.count(name.substr(std::string(prefix).size())) > 0;
    return false;
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        items.push_back(item);
    }
    return items;
}

const Command* FindButton(const std::string& script, const std::string& action) {
    for (const Command& c : gLoaded->library->mCommands)
        if (c.script == script && c.word == "add" && c.attributes.count("button") &&
            c.attributes.count("action") && c.attributes.at("action") == action)
            return &c;
    return nullptr;
}

TEST_F(SampleContentTest, TheLibraryHoldsTheEnginesScriptsAndTheDialogsButtonActions) {
    const std::set<std::string> names(Scripts().mNames.begin(), Scripts().mNames.end());
    EXPECT_EQ(names.size(), Scripts().mNames.size()); // no script given twice
    for (const char* name :
         {"popup_intro", "popup_outro", "confirm_menu", "notice_menu", "transition", "first_transition"})
        EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_NE(FindButton("confirm_menu", "ok"), nullptr);
    EXPECT_NE(FindButton("confirm_menu", "close"), nullptr);
    EXPECT_NE(FindButton("notice_menu", "close"), nullptr);
    // The pop-up scripts end (a wait, no persist or endless loop), so an outro reports done.
    for (const Command& c : Scripts().mCommands)
        if (c.script == "popup_intro" || c.script == "popup_outro") {
            EXPECT_NE(c.word, "persist");
            EXPECT_NE(c.word, "loop");
        }
}

TEST_F(SampleContentTest, ScriptsUseTheLanguagesWordsCurvesAndPropertiesAndNameWhatTheTablesHold) {
    // Names the hosts give the scripts: their own objects and the variables they set (the
    // scenes' entities, their looks and the pictures their actions name among them).
    const std::set<std::string> hostObjects = {"menu", "screenshot", "self", "item", "scene", "old", "new",
                                               // the blurred background's pictures, and what a
                                               // hidden-object row's or notice's first script
                                               // added for its later ones
                                               "bg", "fg", "up", "label", "panel", "line",
                                               // a popup transition's minigame, the restore's
                                               // picture of it
                                               "minigame", "popup",
                                               // the pressure puzzle's: a valve's lamp, the
                                               // needle's two lamps
                                               "light", "red", "green"};
    const std::set<std::string> hostVariables = {"title", "text", "ok-text", "cancel-text", "text-font",
                                                 "character", "action",
                                                 // the flying item's picture
                                                 "icon"};
    std::map<std::string, std::set<std::string>> objects; // by script: the ids it added
    for (const Command& c : Scripts().mCommands) {
        SCOPED_TRACE(c.script + ": " + c.word);
        EXPECT_EQ(kWords.count(c.word), 1u);
        auto attribute = [&](const char* name) {
            auto found = c.attributes.find(name);
            return found == c.attributes.end() ? std::string() : found->second;
        };
        const bool adds = c.word == "add" || c.word == "add-rect" || c.word == "play" || c.word == "overlay";
        if (adds && !attribute("id").empty()) objects[c.script].insert(attribute("id"));
        const std::string id = attribute("id");
        if (!id.empty() && !adds) {
            EXPECT_TRUE(hostObjects.count(id) || objects[c.script].count(id)) << id;
        }
        if (c.attributes.count("curve")) {
            EXPECT_TRUE(IsCurveName(attribute("curve"))) << attribute("curve");
        }
        for (const std::string& property : SplitList(attribute("property")))
            EXPECT_EQ(kProperties.count(property), 1u) << property;
        const std::string font = attribute("font");
        if (!font.empty() && !hostVariables.count(font)) {
            EXPECT_NE(FindFont(font), nullptr) << font;
        }
        // An image of a scene's own may be one its scene-state loads (deferred until then).
        const std::string image = attribute("image");
        if (!image.empty() && !hostVariables.count(image)) {
            EXPECT_TRUE(GetImageByName(image) != nullptr || Assets::IsDeferredImage(image)) << image;
        }
        const bool button = c.word == "add" && c.attributes.count("button");
        if (button && attribute("type") != "menu") {
            for (const char* state : {"Up", "Over", "Down", "Disabled"})
                EXPECT_NE(GetImageByName(attribute("type") + state), nullptr) << attribute("type") << state;
        }
        // The note puzzle names each note's sounds in its variables "sfx" and "bell".
        const bool soundVariable = attribute("name") == "sfx" || attribute("name") == "bell";
        if ((c.word == "sound" || c.word == "start-soundloop") && !soundVariable) {
            EXPECT_GT(GetSoundId(attribute("name")), 0);
        }
        if (c.word == "play-music") {
            EXPECT_GT(GetMusicId(attribute("name")), 0);
        }
        // A button's label is a key of the texts unless it comes from the host.
        if (button && !hostVariables.count(attribute("text"))) {
            EXPECT_NE(GetLocalizedString(attribute("text")), "") << attribute("text");
        }
    }
}

} // namespace
