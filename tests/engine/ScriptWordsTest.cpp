// The property, motion and appearance words: a table of commands on one named object, the
// updates they are given, and what the object looks like then.
#include "engine/DebugLog.h"
#include "engine/Tween.h"
#include "graphics/Image.h"
#include "tests/engine/ScriptTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

// "o" stands at (100, 50) with a 2 x 2 strip of 40 x 20 cels, so it is 40 x 20 with 4 frames.
class ScriptWordsTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // Unnamed effects get numbered names such as "oscillation-7"; starting the count afresh
        // for each test lets a script name one of them.
        ResetAutomaticTweenNames();
        mImage = std::make_unique<Image>();
        std::vector<std::uint32_t> pixels(80 * 40, 0xFF808080u);
        // Height comes before width here: 40 rows of 80 pixels, which the 2 x 2 division turns
        // into cels of 40 x 20.
        mImage->SetBits(40, 80, pixels.data(), false);
        mImage->mColumns = 2;
        mImage->mRows = 2;
    }
    void TearDown() override {
        ScriptFixture::TearDown(); // the widgets go before their image
        mImage.reset();
    }

    // Loads the commands as animation "s" and starts them on a new host holding one new object.
    // The object must be in the host under "o" before Start, because words that need no time act
    // during it; cases with 0 updates look at exactly that moment.
    DynamicWidget* RunOnObject(const std::string& commands) {
        Library("<animation name='s'>" + commands + "</animation>");
        mHost = new HostWidget("s");
        mObject = new DynamicWidget(100, 50, mImage.get(), 1.0f);
        mHost->AddObject("o", mObject);
        mRunner->Start(mHost);
        return mObject;
    }

    // Default stream formatting keeps six significant digits and drops trailing zeros. So 100.0
    // reads "100", 1000000 reads "1e+06", and the tiny error left by adding steps of 0.1 does not
    // disturb a comparison.
    static std::string N(float value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

    // Everything the words change, as name=value.
    std::map<std::string, std::string> State() const {
        // The object must still exist when its fields are read; a case that removes it has to use
        // "parent=" in Check instead.
        const DynamicWidget* o = mObject;
        std::map<std::string, std::string> s;
        s["x"] = N(o->mX);
        s["y"] = N(o->mY);
        s["z"] = N(o->mZ);
        s["angle"] = N(o->mAngle);
        s["axis"] = N(o->mRotationAxis[0]) + "," + N(o->mRotationAxis[1]) + "," + N(o->mRotationAxis[2]);
        s["pivot"] = N(o->mPivotOffset[0]) + "," + N(o->mPivotOffset[1]);
        s["flip"] = std::to_string(o->mFlipX) + "," + std::to_string(o->mFlipY);
        s["scale"] = N(o->mScaleX) + "," + N(o->mScaleY);
        s["opacity"] = N(o->mOpacity);
        s["base"] = N(o->mBaseOpacity);
        s["alpha"] = N(o->mAlpha);
        s["waves"] = std::to_string(o->mOpacityWaves.size());
        s["frame"] = std::to_string(o->mImageStrip.frame);
        s["previous"] = std::to_string(o->mPreviousFrame);
        s["crossfade"] = N(o->mCrossFade);
        s["mask-frame"] = std::to_string(o->mMaskStrip.frame);
        s["mask"] = o->mMaskImage != nullptr ? "image" : "none";
        s["mask-rect"] = (o->mUseMaskRect ? "on " : "off ") + N(o->mMaskRect.x) + "," + N(o->mMaskRect.y) +
                         "," + N(o->mMaskRect.width) + "," + N(o->mMaskRect.height);
        s["visible"] = o->mVisible ? "1" : "0";
        s["blink"] = std::to_string(o->mBlinkPeriod);
        s["mode"] = std::to_string(o->mDrawMode);
        s["cull"] = o->mCull ? "1" : "0";
        s["tess"] = std::to_string(o->mTessellationRows) + "x" + std::to_string(o->mTessellationColumns);
        s["moving"] = o->IsMoving() ? "1" : "0";
        // Absolute tweens come first, then relative ones: a spin shows as "0,1" and an arc as
        // "2,0".
        s["tweens"] =
            std::to_string(o->mAbsoluteTweens.size()) + "," + std::to_string(o->mRelativeTweens.size());
        s["oscillations"] = std::to_string(o->mOscillations.size());
        s["clamps"] = std::to_string(o->mClamps.size());
        s["shakes"] = std::to_string(o->mShakes.size());
        s["bob"] = N(o->mBob.amplitudeX) + "," + N(o->mBob.amplitudeY);
        s["time"] = N(o->mTimeScale);
        s["abs-clip"] =
            N(o->mAbsClip.x1) + "," + N(o->mAbsClip.y1) + "," + N(o->mAbsClip.x2) + "," + N(o->mAbsClip.y2);
        s["rel-clip"] =
            N(o->mRelClip.x1) + "," + N(o->mRelClip.y1) + "," + N(o->mRelClip.x2) + "," + N(o->mRelClip.y2);
        s["skew"] =
            N(o->mSkewX) + "," + N(o->mSkewY) + " about " + N(o->mSkewOriginX) + "," + N(o->mSkewOriginY);
        // Three digits for transform, group opacity and clip, in that order: "010" means that only
        // group opacity is on.
        s["recursive"] =
            std::to_string(o->mUseTransform) + std::to_string(o->mGroupOpacity) + std::to_string(o->mUseClip);
        s["shader"] = std::string(o->mShaderProgram != nullptr ? "program" : "none") +
                      (o->mShaderConstants.count("Clock") ? " clock" : "");
        s["shader-refs"] = "";
        // The entries are run together without a separator. In "shader-refs=k=5" the value is
        // "k=5", as Check splits at the first '=' only.
        for (const auto& [name, reference] : o->mShaderConstantReferences)
            s["shader-refs"] += name + "=" + std::to_string(reference);
        return s;
    }

    // Runs each case on a fresh object and compares the fields the case names.
    struct Case {
        const char* commands;
        // How many updates run between the start and the comparison; 0 shows what the start alone
        // did.
        int updates;
        const char* expected; // "name=value;name=value"
    };
    void Check(const Case& c) {
        SCOPED_TRACE(std::string(c.commands) + " after " + std::to_string(c.updates));
        RunOnObject(c.commands);
        Update(c.updates);
        // A removed object is deleted after the update: only its place among the children is asked.
        if (std::string(c.expected).find("parent=") != std::string::npos) {
            // Everything from "parent=" to the end of the expected text is compared as one piece
            // and no other field is looked at, so this entry has to stand alone in its case.
            EXPECT_EQ(mHost->HasChild(mObject) ? "parent=1" : "parent=0",
                      std::string(c.expected).substr(std::string(c.expected).find("parent=")));
            return;
        }
        const std::map<std::string, std::string> state = State();
        std::stringstream items(c.expected);
        for (std::string item; std::getline(items, item, ';');) {
            const size_t equals = item.find('=');
            ASSERT_NE(equals, std::string::npos) << item;
            const std::string name = item.substr(0, equals);
            // A misspelt field fails here with its name, instead of making at() throw below.
            ASSERT_EQ(state.count(name), 1u) << name;
            EXPECT_EQ(state.at(name), item.substr(equals + 1)) << name;
        }
    }

    std::unique_ptr<Image> mImage;
    // Both point at the widgets of the latest RunOnObject call.
    HostWidget* mHost = nullptr;
    DynamicWidget* mObject = nullptr;
};

// Speed 0 acts at once and leaves the object at rest. Otherwise the distance divided by the speed
// is the number of updates: dx=10 at speed 2 stands at 104 after two and ends at 110 after five.
// Alignment uses the object's size: centring 40 pixels on x=200 gives 180, and a bottom edge at 80
// puts y at 60. A move to where the object already stands makes no tween. fade leaves the object
// in its parent at opacity 0, while fade-out removes it.
TEST_F(ScriptWordsTest, MotionWords) {
    // Circling (100, 150) by 90 degrees at 10 per update carries the object from 100 above the
    // centre to 100 left of it, (0, 150), in nine updates. flash counts 3 updates shown and 3
    // hidden as one period of 6, so two cycles end at update 12 with the object visible. cycle
    // holds each frame for rate updates: over four frames "both" runs 0, 1, 2, 3, 2, and a limited
    // count stops on the last frame instead of wrapping to 0.
    const Case cases[] = {
        {"<move id='o' x='200' speed='0'/>", 0, "x=200;y=50;moving=0"},
        {"<move id='o' x='200' y='80' align='center' valign='bottom' speed='0'/>", 0, "x=180;y=60"},
        // An alignment without its coordinate changes nothing.
        {"<move id='o' y='90' align='right' speed='0'/>", 0, "x=100;y=90"},
        {"<move id='o' z='5' dx='3' speed='0'/>", 0, "x=103;y=50;z=5"},
        {"<move id='o' dx='10' speed='2'/>", 2, "x=104;moving=1"},
        {"<move id='o' dx='10' speed='2'/>", 5, "x=110;moving=0"},
        {"<move id='o' x='100' speed='1'/>", 0, "moving=0;tweens=0,0"},
        {"<arc id='o' dx='100' max-dy='-50' min-dy='-30' time='10'/>", 0, "moving=1;tweens=2,0"},
        {"<arc id='o' dx='100' max-dy='-50' min-dy='-30' time='10'/>", 10, "x=200;y=50;moving=0"},
        {"<arc id='o' dx='100' max-dy='-50' min-dy='0' time='10'/>", 0, "moving=0"},
        {"<arc id='o' x='1e30' dx='100' min-dy='5' time='1'/>", 1, "x=2.14748e+09"},
        {"<rotate id='o' angle='90' speed='0'/>", 0, "angle=90;axis=0,0,1"},
        {"<rotate id='o' angle='90' speed='10'/>", 9, "angle=90;moving=0"},
        {"<rotate id='o' x='3' angle='30' speed='0'/>", 0, "angle=30;axis=1,0,0"},
        {"<rotation-axis id='o' y='2'/><rotate id='o' angle='10' speed='0'/>", 0, "axis=0,1,0"},
        {"<spin id='o' velocity='3'/>", 4, "angle=12;tweens=0,1;moving=0"},
        {"<set-center id='o' x='0' y='0'/>", 0, "pivot=20,10"},
        {"<set-center id='o' y='15'/>", 0, "pivot=0,-5"},
        {"<flip id='o'/>", 0, "flip=-1,1"},
        {"<flip id='o' dir='vertical'/>", 0, "flip=1,-1"},
        {"<fade id='o' opacity='0' speed='0'/>", 0, "opacity=0;base=0"},
        {"<fade id='o' opacity='0.5' speed='0.1'/>", 5, "opacity=0.5;base=1;moving=0"},
        {"<fade id='o' opacity='0' speed='0.5'/>", 5, "parent=1"},
        {"<fade-out id='o' opacity='0' speed='0.5'/>", 5, "parent=0"},
        {"<fade-in-out id='o' center='0.5' amplitude='0.25' speed='10' start='top'/>", 0,
         "base=0.5;opacity=0.75;waves=1"},
        {"<flicker id='o' amplitude='0.3' speed='20'/>", 0, "oscillations=1"},
        {"<flicker id='o' amplitude='0.3'/>", 0, "oscillations=1"},
        {"<fade-alpha id='o' alpha='0.5' speed='0'/>", 0, "alpha=0.5"},
        {"<fade-alpha id='o' alpha='0.5' speed='0.1'/>", 5, "alpha=0.5;moving=0"},
        {"<blend id='o' mode='additive'/>", 0, "mode=1"},
        {"<blend id='o' mode='multiply'/>", 0, "mode=2"},
        {"<blend id='o' mode='overlay'/>", 0, "mode=3"},
        {"<blend id='o' mode='softlight'/>", 0, "mode=4"},
        {"<blend id='o' mode='subtractive'/>", 0, "mode=5"},
        {"<blend id='o' mode='none'/>", 0, "mode=7"},
        {"<blend id='o' mode='additive'/><blend id='o' mode='glow'/>", 0, "mode=0"},
        {"<cull id='o'/>", 0, "cull=1"},
        {"<cull id='o'/><cull id='o' enable='false'/>", 0, "cull=0"},
        {"<tesselate id='o' rows='3' cols='2'/>", 0, "tess=3x2"},
        {"<tesselate id='o' rows='3'/><tesselate id='o'/>", 0, "tess=1x1"},
        {"<shader id='o' name='no-such-program'/>", 0, "shader=none clock"},
        {"<set-shader-constant id='o' name='k' float-ptr='5'/><set-shader-constant id='o' name='j' "
         "float='1'/>",
         0, "shader-refs=k=5"},
        {"<circle id='o' x='100' y='150' angle='90' speed='10'/>", 0, "moving=1"},
        {"<circle id='o' x='100' y='150' angle='90' speed='10'/>", 9, "x=0;y=150;moving=0"},
        {"<flash id='o' interval='3' cycles='2' timer-init='0'/>", 0, "visible=1;blink=6;moving=1"},
        {"<flash id='o' interval='3' cycles='2' timer-init='0'/>", 3, "visible=0"},
        {"<flash id='o' interval='3' cycles='2' timer-init='0'/>", 12, "visible=1;blink=0;moving=0"},
        {"<flash id='o' interval='3' cycles='2'/>", 0, "visible=0"},
        {"<cycle id='o' rate='1'/>", 4, "frame=0;moving=0"},
        {"<cycle id='o' rate='1' dir='both'/>", 4, "frame=2"},
        {"<cycle id='o' rate='1' dir='back' frame='3'/>", 2, "frame=1"},
        {"<cycle id='o' rate='1' cycles='1'/>", 4, "frame=3;moving=0"},
        {"<cycle id='o' rate='1' cycles='1'/>", 2, "frame=2;moving=1"},
        {"<cycle id='o' rate='2' min='1' max='2' frame='1'/>", 2, "frame=2"},
        {"<cycle-mask id='o' frame='1' rate='1' max='3'/>", 1, "mask-frame=2"},
        {"<set-frame id='o' frame='3'/>", 0, "frame=3"},
        {"<set-frame id='o' frame='3'/><fade-to-frame id='o' frame='1' time='4'/>", 0,
         "frame=1;previous=3;crossfade=1;moving=1"},
        {"<set-frame id='o' frame='3'/><fade-to-frame id='o' frame='1' time='4'/>", 4,
         "crossfade=0;moving=0"},
        {"<set-mask-frame id='o' frame='2'/>", 0, "mask-frame=2"},
        {"<set-mask id='o' image='missing'/>", 0, "mask=none"},
        {"<mask-rect id='o' x='1' y='2' width='3' height='4'/>", 0, "mask-rect=on 1,2,3,4"},
        {"<mask-rect id='o' enable='false' x='1'/>", 0, "mask-rect=off 1,0,0,0"},
        {"<bob id='o' width='4' speed='10'/>", 0, "shakes=1"},
        {"<sway id='o' width='5' height='3' speed='10'/>", 0, "bob=5,3"},
        {"<scale id='o' factor='2'/>", 0, "scale=2,2"},
        {"<scale id='o' horiz='2'/>", 0, "scale=2,1"},
        {"<expand id='o' scale='2' speed='0.1'/>", 10, "scale=2,2;moving=0"},
        {"<expand id='o' scale='3' speed='0'/>", 0, "scale=3,3"},
        {"<zoom id='o' scale='0.5' speed='0.1'/>", 0, "moving=1"},
        {"<zoom id='o' scale='0.5' speed='0.1'/>", 20, "scale=0.5,0.5;moving=0"},
        {"<scale-in-out id='o' center='1.5' amplitude='0.2' speed='10'/>", 0, "scale=1.5,1.5;oscillations=1"},
        {"<recursive id='o'/>", 0, "recursive=111"},
        {"<recursive id='o' transform='false' clipping='0'/>", 0, "recursive=010"},
        {"<clip id='o' x1='10' y1='20'/>", 0,
         "rel-clip=-90,-30,1e+06,1e+06;abs-clip=-1e+06,-1e+06,1e+06,1e+06"},
        {"<clip id='o' position='absolute' x2='300'/>", 0, "abs-clip=-1e+06,-1e+06,300,1e+06"},
        {"<shear id='o' x='0.5' speed='0' align='left'/>", 0, "skew=0.5,0 about -20,0"},
        {"<shear id='o' y='0.25' speed='0' y-offset='5' valign='top'/>", 0, "skew=0,0.25 about 0,-5"},
        {"<time id='o' rate='2' speed='0'/>", 0, "time=2"},
        {"<time id='o' rate='2' speed='0'/><move id='o' dx='10' speed='1'/>", 5, "x=110;moving=0"},
        {"<move id='o' dx='10' speed='1'/><spin id='o' velocity='1'/><stop id='o'/>", 5,
         "x=100;angle=0;tweens=0,0"},
    };
    // set-center stores half the size less the given point: y=15 in a height of 20 gives 10 - 15 =
    // -5. A relative clip is stored measured from the object, so x1=10 becomes 10 - 100 = -90, and
    // sides not given stay a million away. shear about the left edge uses -20, half the width; the
    // top edge, -10, with an offset of 5 gives -5. time at rate 2 finishes a move of ten updates
    // in five. An unknown blend mode falls back to 0, which differs from "none", 7.
    for (const Case& c : cases)
        Check(c);
}

// Names and values are paired by position. A single value or offset serves every name, surplus
// values are ignored, and one max does for both x and y in clamp. Alignments are paired the same
// way: with "y, x" and "bottom,right", y is 100 - 20 = 80 and x is 100 - 40 = 60. A value may name
// a variable, and a set with neither value nor offset leaves the property alone.
TEST_F(ScriptWordsTest, PropertyWords) {
    // Half way from 100 to 200, out-quad has already covered three quarters and stands at 175. An
    // oscillation's phase advances by one whole wave in rate updates: one update at rate 4 is a
    // quarter wave, which is the peak, 100 + 10. Rate 0 holds the wave where the timer puts it,
    // and 0.25 is that same peak. propel at an angle splits its amplitude: 90 degrees sends all of
    // it to y, 50 + 2 * 3 = 56.
    const Case cases[] = {
        {"<set id='o' property='x,y' value='10'/>", 0, "x=10;y=10"},
        {"<set id='o' property='x,y' offset='5'/>", 0, "x=105;y=55"},
        {"<set id='o' property='x' value='100' align='center'/>", 0, "x=80"},
        {"<set id='o' property='y, x' value='100' align='bottom,right'/>", 0, "x=60;y=80"},
        // A name that is no property is skipped and the values stay aligned.
        {"<set id='o' property='x,bogus,y' value='1,2,3'/>", 0, "x=1;y=3"},
        {"<set id='o' property='x,y' value='1,2,3'/>", 0, "x=1;y=2"},
        {"<set id='o' property='angle,scale-x' value='30,2'/>", 0, "angle=30;scale=2,1"},
        {"<define v='7'/><set id='o' property='x' value='v'/>", 0, "x=7"},
        {"<set id='o' property='x'/>", 0, "x=100"},
        {"<change id='o' property='x,y' offset='20' time='10'/>", 10, "x=120;y=70;moving=0"},
        {"<change id='o' property='x' start='0' end='50' time='10'/>", 0, "x=0;moving=1"},
        {"<change id='o' property='x' start='0' end='50' time='10'/>", 5, "x=25"},
        {"<change id='o' property='x' end='100' align='center' time='4'/>", 4, "x=80"},
        {"<change id='o' property='opacity' end='0'/>", 25, "opacity=0.5"},
        {"<change id='o' property='x' end='200' time='0'/>", 1, "x=200;moving=0"},
        {"<change id='o' property='x' end='200' curve='out-quad' time='10'/>", 5, "x=175"},
        {"<change id='o' property='bogus' end='200'/>", 0, "moving=0"},
        // A change runs beneath the effects: from and to are the values under the oscillation,
        // which keeps adding its own part on top (here +10 at the start, a little less later).
        {"<oscillate id='o' property='x' amplitude='10' start='top' rate='100000'/>"
         "<change id='o' property='x' offset='20' time='4'/>",
         0, "x=110"},
        {"<oscillate id='o' property='x' amplitude='10' start='top' rate='100000'/>"
         "<change id='o' property='x' offset='20' time='4'/>",
         4, "x=130"},
        // Beneath a clamp too, as "set" offsets: both move the unclamped 100.
        {"<clamp id='o' property='x' max='50'/><change id='o' property='x' offset='-70' time='4'/>", 4,
         "x=30"},
        {"<clamp id='o' property='x' max='50'/><set id='o' property='x' offset='-70'/>", 0, "x=30"},
        {"<propel id='o' property='x' velocity='2'/>", 3, "x=106;moving=0"},
        {"<propel id='o' property='x,y' angle='90' amplitude='3'/>", 2, "x=100;y=56"},
        {"<propel id='o' property='x' velocity='2' curve-speed='0'/>", 0, "tweens=0,0"},
        {"<oscillate id='o' property='x' amplitude='10' rate='4' curve='zig-zag'/>", 1,
         "x=110;oscillations=1"},
        {"<oscillate id='o' property='x' amplitude='10' start='top'/>", 0, "x=110"},
        {"<oscillate id='o' property='x' amplitude='10' rate='0' timer='0.25'/>", 0, "x=110;oscillations=1"},
        {"<oscillate id='o' property='x' amplitude='10' start='top' oscillation='w'/>"
         "<stop-oscillation id='o' oscillation='w'/>",
         0, "x=100;oscillations=0"},
        {"<oscillate id='o' property='x' amplitude='10' start='top'/><oscillate id='o' property='y' "
         "amplitude='4' start='top'/><stop-oscillations id='o' undo='false'/>",
         0, "x=110;y=54;oscillations=0"},
        {"<clamp id='o' property='x' max='50'/>", 0, "x=50;clamps=1"},
        {"<clamp id='o' property='x' max='50'/><set id='o' property='x' value='-1000'/>", 0, "x=-1000"},
        {"<clamp id='o' property='x,y' min='120,60' max='200'/>", 0, "x=120;y=60"},
        {"<clamp id='o' property='x' max='50' clamp='c'/><stop-clamp id='o' clamp='c'/>", 0,
         "x=100;clamps=0"},
        {"<clamp id='o' property='x' max='50'/><stop-clamps id='o' undo='false'/>", 0, "x=50;clamps=0"},
    };
    // Stopping an effect gives back the value beneath it by default, so x returns to 100 from an
    // oscillation at 110 or a clamp at 50. undo='false' keeps the value last shown instead. In the
    // cases with rate 100000 four updates barely move the wave, so 120 plus almost 10 prints as
    // 130 in the six digits of N.
    for (const Case& c : cases)
        Check(c);
}

// start places the phase within the wave, and "bottom" is three quarters of the way through. Noise
// without a timer begins at a random whole number from 0 to 99, while a timer sets the phase
// itself, here 2.5.
TEST_F(ScriptWordsTest, OscillationStartsAndNoisePhases) {
    RunOnObject("<oscillate id='o' property='x' amplitude='1' start='bottom' oscillation='b'/>"
                "<oscillate id='o' property='x' amplitude='1' curve='noise' oscillation='n'/>"
                "<oscillate id='o' property='x' amplitude='1' curve='noise' timer='2.5' oscillation='t'/>"
                "<oscillate id='o' property='x' amplitude='1' start='random' oscillation='r'/>");
    EXPECT_EQ(mObject->FindOscillation("b")->phase, 0.75);
    const double noise = mObject->FindOscillation("n")->phase;
    // Equality with its own truncation shows that the phase has no fraction.
    EXPECT_EQ(noise, static_cast<int>(noise));
    EXPECT_GE(noise, 0.0);
    EXPECT_LT(noise, 100.0);
    EXPECT_EQ(mObject->FindOscillation("t")->phase, 2.5);
    EXPECT_GE(mObject->FindOscillation("r")->phase, 0.0);
    EXPECT_LT(mObject->FindOscillation("r")->phase, 100.0);
}

// The loop asks for 300 oscillations and 300 clamps under automatic names, of which 256 each are
// kept. "oscillation-7" is among those, so the later command with that name finds an entry to
// replace, while "new" would need another place and is refused.
TEST_F(ScriptWordsTest, AnObjectHoldsAtMost256OscillationsAndClampsAndANameAlreadyThereStillReplaces) {
    RunOnObject("<loop count='300'><oscillate id='o' property='x' amplitude='1'/><clamp id='o' property='y'/>"
                "</loop><oscillate id='o' property='y' amplitude='2' oscillation='oscillation-7'/>"
                "<oscillate id='o' property='y' amplitude='2' oscillation='new'/>");
    EXPECT_EQ(mObject->mOscillations.size(), 256u);
    EXPECT_EQ(mObject->mClamps.size(), 256u);
    // The entry now aims at y where the loop had set x, so it was replaced although the list was
    // full; the size still being 256 shows that nothing was added.
    EXPECT_EQ(mObject->FindOscillation("oscillation-7")->entries[0].property, &mObject->mY);
    EXPECT_EQ(mObject->FindOscillation("new"), nullptr);
}

TEST_F(ScriptWordsTest, ANameThatIsNoCurveRunsLinearWithALogLine) {
    OpenDebugLog(true, "ScriptWordsTest");
    const std::string logPath = GetDebugLogPath();
    // A log left at this path would let the search below succeed on a line from another run.
    std::filesystem::remove(logPath);
    RunOnObject("<change id='o' property='x' end='200' curve='wobbly' time='10'/>");
    // The line is written while the script starts, so the log can be closed already, and it has to
    // be before the file is read back.
    CloseDebugLog();
    Update(5);
    // Five of ten updates on a straight line from 100 to 200.
    EXPECT_EQ(State()["x"], "150");
    EXPECT_NE(ReadTestFile(logPath).find("\"wobbly\" is not a curve"), std::string::npos);
}

// Words aimed at a plain Widget are skipped and the script goes on. The two waits matter most: no
// update is run here, so if either held the script back, the define after them would not be
// reached.
TEST_F(ScriptWordsTest, WordsOnAWidgetThatIsNotAnimatedDoNothing) {
    Library("<animation name='s'><move id='w' x='5' speed='0'/><set id='w' property='x' value='3'/>"
            "<change id='w' property='x' end='9'/><fade id='w' opacity='0' speed='0'/><stop id='w'/>"
            "<wait-for id='w'/><wait-for-animation id='w'/><define done='1'/></animation>");
    auto* host = new HostWidget("s");
    auto* plain = new Widget();
    plain->mX = 1;
    host->AddObject("w", plain);
    mRunner->Start(host);
    EXPECT_EQ(Var("done"), "1");
    EXPECT_EQ(plain->mX, 1);
}

} // namespace
