// The interpreter: the order of commands, conditions and the host's hook, loops, calls, the
// ends of scripts, attribute reading and the waits, all through the script runner.
#include "engine/AnimationListener.h"
#include "engine/DebugLog.h"
#include "engine/EasingCurve.h"
#include "tests/engine/ScriptTestSupport.h"

#include <cmath>
#include <filesystem>

namespace {

// The scripts run on hand-driven time. A start runs the commands up to the first wait within the
// call itself, and after that a script moves on through Update, a click, a removal or a direct
// call. The numbers passed to Update are therefore mostly exact counts, and changing one by a
// single step can turn a check round.
class AnimatorTest : public ScriptFixture {};

TEST_F(AnimatorTest, TheHookSeesEveryCommandAndStopsTakesOrPassesIt) {
    HostWidget* host = RunCommands("<define a='1'/><tick><define in-tick='1'/></tick>"
                                   "<halt><define in-halt='1'/></halt><define b='2'/>");
    // Taken commands still lead into their children; a stop leaves the script on the command.
    EXPECT_EQ(host->Seen(), "define tick define halt");
    EXPECT_EQ(Var("a"), "1");
    EXPECT_EQ(Var("in-tick"), "1");
    EXPECT_EQ(Var("ticks"), "1");
    // Var gives "-" for a variable that was not defined, so this says that the child of the halted
    // command has not run yet.
    EXPECT_EQ(Var("in-halt"), "-");
    Update(3);
    EXPECT_EQ(Var("in-halt"), "-"); // a stop does not resume by itself
    // The false comes from a run that reaches the end of the script inside this call: the child of
    // the halt sets in-halt, then b is set and the end is reported.
    EXPECT_FALSE(host->Run(true));  // the host resumes it: into the children, then on
    EXPECT_EQ(Var("in-halt"), "1");
    EXPECT_EQ(Var("b"), "2");
    EXPECT_EQ(host->mFinished, 1);
}

TEST_F(AnimatorTest, AFailedConditionSkipsOnlyItsCommand) {
    // The conditions name variables: yes holds "true" and no holds "false". Without this first
    // define, "yes" would be a text that names no variable and would count as false. The third
    // tick passes both its conditions, and with the child of the skipped loop that makes two
    // ticks.
    HostWidget* host = RunCommands("<define yes='true' no='false'/>"
                                   "<tick if='no'><define child1='1'/></tick>"
                                   "<tick unless='yes'><define child2='1'/></tick>"
                                   "<tick if='yes' unless='no'/>"
                                   "<loop count='3' if='no'><tick/></loop>");
    // Skipped commands reach neither the hook nor the words; their children run.
    EXPECT_EQ(host->Seen(), "define define define tick tick");
    EXPECT_EQ(Var("child1"), "1");
    EXPECT_EQ(Var("child2"), "1");
    // The skipped loop made no loop: its child ran once.
    EXPECT_EQ(Var("ticks"), "2");
}

TEST_F(AnimatorTest, ChildrenOfAWaitingCommandRunAfterTheWait) {
    // The pause counts updates. With a time of 2 the first Update leaves the script standing, and
    // the second runs the child, the next command and the closing wait with its own child in one
    // go.
    RunCommands("<pause time='2'><define after='1'/></pause><define next='1'/>"
                "<wait><define still='1'/></wait>");
    EXPECT_EQ(Var("after"), "-");
    Update();
    EXPECT_EQ(Var("after"), "-");
    Update();
    EXPECT_EQ(Var("after"), "1");
    EXPECT_EQ(Var("next"), "1");
    EXPECT_EQ(Var("still"), "1"); // nothing moved: "wait" did not wait
}

TEST_F(AnimatorTest, LoopsCountBreakAndContinue) {
    // The variable ticks stays undefined when a body did not run, so a count of 0 and a count that
    // is no number both show "-", while the script still goes on to set end.
    const struct {
        const char* commands;
        const char* ticks; // the variable "ticks" at the end
        const char* end;   // the variable "end"
    } cases[] = {
        {"<loop count='3'><tick/></loop><define end='1'/>", "3", "1"},
        {"<loop count='0'><tick/></loop><define end='1'/>", "-", "1"},
        {"<loop count='none'><tick/></loop><define end='1'/>", "-", "1"},
        // Without a count (or with a negative one) only "break" ends it.
        {"<loop><tick/><break if='five'/></loop><define end='1'/>", "5", "1"},
        {"<loop count='-2'><tick/><break if='five'/></loop><define end='1'/>", "5", "1"},
        // "continue" ends the pass and uses it up.
        {"<loop count='2'><tick/><continue/><define end='never'/></loop>", "2", "-"},
        // "break" from a script called in the body returns to the loop's level and ends it.
        {"<loop><tick/><call animation='breaker'/><define end='never'/></loop><define end='1'/>", "1", "1"},
        // A nested break ends the inner loop only.
        {"<loop count='2'><loop><tick/><break/></loop><tick/></loop><define end='1'/>", "4", "1"},
        // An empty loop repeats nothing and leaves no loop behind.
        {"<loop/><tick/><break/><tick/><define end='1'/>", "2", "1"},
        // Break and continue outside a loop do nothing.
        {"<continue/><tick/><define end='1'/>", "1", "1"},
    };
    // The nested case comes to 4 because the outer loop passes twice, with one tick inside the
    // inner loop before its break and one tick after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        Library(std::string("<animation name='s'>") + c.commands +
                "</animation>"
                "<animation name='breaker'><break/><define end='after-break'/></animation>");
        // An empty name puts a host in place without running anything, so the hook can be set
        // before the first command. A script named here would have run before the hook was there.
        HostWidget* host = Start("");
        // Returning -1 leaves the command to the host's usual handling, so the ticks are still
        // counted although the hook looks at them first.
        host->onCommand = [host](const ScriptCommand&) {
            // The hook is asked before a tick is counted, and a command whose condition fails does
            // not reach it. After four ticks the break is still skipped. The fifth tick arrives
            // with mTicks at 4, sets five and is then counted, and the break behind it now passes,
            // which gives the 5 in the table.
            if (host->mTicks == 4) host->SetVariable("five", "1"); // true once the fifth tick is done
            return -1;
        };
        host->RunScriptNamed("s");
        EXPECT_EQ(Var("ticks"), c.ticks);
        EXPECT_EQ(Var("end"), c.end);
        EXPECT_TRUE(host->IsFinished());
        // However a loop ends, by its count, by a break or by a break in a called script, its
        // entry has to be taken off. One left behind would be found by a later break that stands
        // outside a loop.
        EXPECT_TRUE(host->mLoopStack.empty());
    }
}

TEST_F(AnimatorTest, CallRunsNowWithTheCallersVariablesAndLoadAfterQueues) {
    Library("<animation name='main'><call animation='sub' speed='3'/><define back='speed'/>"
            "<call animation='unknown'/><define after-unknown='1'/>"
            "<define next='first'/><call animation='next' next='second'/>"
            "<load-after animation='later'/><tick/></animation>"
            "<animation name='sub'><define seen='speed'/><tick><define sub-child='1'/></tick></animation>"
            "<animation name='first'><define chosen='first'/></animation>"
            "<animation name='second'><define chosen='second'/></animation>"
            "<animation name='later'><define later='ticks'/></animation>");
    HostWidget* host = Start("main");
    EXPECT_EQ(Var("seen"), "3");
    EXPECT_EQ(Var("back"), "3"); // the variable stays
    // A call to a script that does not exist is passed over, and the caller goes on with its next
    // command.
    EXPECT_EQ(Var("after-unknown"), "1");
    // The call's own variables are set before its script is named, as the asset walk reads it.
    EXPECT_EQ(Var("chosen"), "second");
    // "later" ran after everything before it: both ticks were done.
    EXPECT_EQ(Var("later"), "2");
    // Read as nested runs: the first call leads into sub (define, tick, define) and back to the
    // define of back. The unknown call is followed directly by two defines of main. The third call
    // leads into second with its one define. Then load-after and tick finish main, and the last
    // define belongs to later.
    EXPECT_EQ(host->Seen(),
              "call define tick define define call define define call define load-after tick define");
    // Called and queued scripts belong to the run that started them, so main, sub, second and
    // later together report one end.
    EXPECT_EQ(host->mFinished, 1);
}

TEST_F(AnimatorTest, CallScriptStartsAFinishedAnimatorAndQueuesOnABusyOne) {
    Library("<animation name='busy'><pause time='5'/><define busy-done='1'/></animation>"
            "<animation name='quick'><tick/></animation>"
            "<animation name='extra'><define extra='ticks'/></animation>");
    HostWidget* host = Start("busy");
    // On a busy animator the call only queues. It does not cut the pause short, and it runs in the
    // same fifth update in which busy ends, so the two scripts share one reported end.
    host->CallScriptNamed("extra");
    EXPECT_EQ(Var("extra"), "-");
    Update(4);
    EXPECT_EQ(Var("extra"), "-");
    Update();
    EXPECT_EQ(Var("busy-done"), "1");
    EXPECT_EQ(Var("extra"), "ticks"); // nothing had ticked: the text of the attribute itself
    EXPECT_EQ(host->mFinished, 1);

    host = Start("quick");
    EXPECT_TRUE(host->IsFinished());
    EXPECT_EQ(host->mFinished, 1);
    // A finished animator starts the called script at once, as a new run with an end of its own,
    // hence mFinished 2. The variables are kept between the runs: quick left ticks at 1, and that
    // is what extra reads.
    host->CallScriptNamed("extra");
    EXPECT_EQ(Var("extra"), "1");
    EXPECT_EQ(host->mFinished, 2);
    // An empty script is no script: it is reported as such and nothing ends.
    host->CallScriptNamed("nothing-here");
    host->RunScriptNamed("nothing-here");
    EXPECT_EQ(host->mEmpty, 2);
    EXPECT_EQ(host->mFinished, 2);
}

TEST_F(AnimatorTest, EveryEndIsReportedExactlyOnce) {
    // The updates are more than the scripts need, so an end reported again by a later update would
    // show in mFinished. The loop, for example, waits one update in its two passes and is done
    // after two, but gets six.
    const struct {
        const char* commands;
        int updates;
    } cases[] = {
        {"<pause time='3'/>", 10},
        {"<stop/><define never='1'/>", 3},
        {"<loop count='2'><pause time='1'/></loop>", 6},
        {"<call animation='t'/>", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        Library(std::string("<animation name='s'>") + c.commands +
                "</animation><animation name='t'><pause "
                "time='1'/></animation>");
        HostWidget* host = Start("s");
        Update(c.updates);
        EXPECT_TRUE(host->IsFinished());
        EXPECT_EQ(host->mFinished, 1);
        // A stop ends the script where it stands, so the define behind it is not reached.
        EXPECT_EQ(Var("never"), "-");
    }
    // The end is where the script stays: removing the owner asked to go only then.
    Library("<animation name='s'><pause time='2'/></animation>");
    HostWidget* host = Start("s");
    // This is set while the script stands in its pause of 2. The first update keeps the host as
    // the root, and the second ends the script and with it takes the host out of the runner.
    host->mRemoveWhenFinished = true;
    Update();
    EXPECT_EQ(mRunner->mRoot, host);
    Update();
    EXPECT_EQ(mRunner->mRoot, nullptr);
}

TEST_F(AnimatorTest, TruthValues) {
    // The text is first looked up as the name of a variable, and a value found there is judged by
    // wider rules than a text that names none. So "no" held by a variable is true, while "yes"
    // without a variable is false. Values that read as zero, such as "00", "0.0" and "0x", are
    // false, but "007" is true. Case matters: "False" is a word like another and counts as true.
    const ScriptVariables variables = {{"zero", "0"},    {"zero-real", "0.0"}, {"double-zero", "00"},
                                       {"zero-x", "0x"}, {"seven", "007"},     {"half", "0.5"},
                                       {"empty", ""},    {"false", "false"},   {"capital", "False"},
                                       {"word", "no"},   {"one", "1"}};
    const struct {
        const char* text;
        bool truth;
    } cases[] = {{"zero", false},
                 {"zero-real", false},
                 {"double-zero", false},
                 {"zero-x", false},
                 {"seven", true},
                 {"half", true},
                 {"empty", false},
                 {"false", false},
                 {"capital", true},
                 {"word", true},
                 {"one", true},
                 // Texts that name no variable: only these two are true.
                 {"true", true},
                 {"1", true},
                 {"yes", false},
                 {"TRUE", false},
                 {"0", false},
                 {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsTrueValue(c.text, variables), c.truth) << c.text;
}

// Reads attributes of a "probe" command through the readers, as the words do.
TEST_F(AnimatorTest, AttributeReadersSubstituteVariablesAndReadDecimalNumbers) {
    Library("<animation name='s'><define w='12' list='x1'/>"
            "<probe sub='w' plain='v' int='-12.7abc' hex='0x1F' big='99999999999' real='2.5e2x' "
            "dot='.5' bad='abc' nan='nan' huge='1e999' tiny='1e-999' yes='true' w-bool='w' "
            "props='a , , b,' values='list, w ,3' empty='' long='" +
            [] {
                std::string items;
                for (int i = 0; i < 300; ++i)
                    items += "x,";
                return items;
            }() +
            "'/></animation>");
    HostWidget* host = Start("");
    // The bools start at the opposite of what is expected, so a reader that was not called shows
    // up. For example, missingBool starts true and must end false through the default it is given.
    struct Read {
        std::string sub, plain, missingOr;
        int subInt = 0, plainInt = 0, negative = 0, hex = 0, big = 0, missingInt = 0;
        float real = 0, dot = 0, bad = 0, nan = 0, huge = 0, tiny = 0;
        bool yes = false, wBool = false, empty = true, missingBool = true;
        std::vector<std::string> props, values, none, longList;
    } r;
    // The readers get no command as an argument. They read the one being run, so they have to be
    // called from inside the hook. The define in front of the probe is passed on with -1, since w
    // and list must hold their values before the probe refers to them.
    host->onCommand = [&](const ScriptCommand& command) {
        if (command.mWord != "probe") return -1;
        r.sub = host->GetAttribute("sub");
        r.plain = host->GetAttribute("plain");
        r.missingOr = host->GetAttributeOr("missing", "dflt");
        r.subInt = host->GetAttributeInt("sub");
        r.plainInt = host->GetAttributeInt("plain");
        r.negative = host->GetAttributeInt("int");
        r.hex = host->GetAttributeInt("hex");
        r.big = host->GetAttributeInt("big");
        r.missingInt = host->GetAttributeIntOr("missing", 7);
        r.real = host->GetAttributeFloat("real");
        r.dot = host->GetAttributeFloat("dot");
        r.bad = host->GetAttributeFloat("bad");
        r.nan = host->GetAttributeFloat("nan");
        r.huge = host->GetAttributeFloat("huge");
        r.tiny = host->GetAttributeFloat("tiny");
        r.yes = host->GetAttributeBool("yes");
        r.wBool = host->GetAttributeBool("w-bool");
        r.empty = host->GetAttributeBool("empty");
        r.missingBool = host->GetAttributeBoolOr("missing", false);
        r.props = host->GetAttributeList("props", true);
        r.values = host->GetAttributeList("values", false);
        r.none = host->GetAttributeList("missing", false);
        r.longList = host->GetAttributeList("long", true);
        // With 2 the hook has dealt with the command itself, and the script goes on to the next
        // one.
        return 2;
    };
    host->RunScriptNamed("s");
    EXPECT_EQ(r.sub, "12");
    EXPECT_EQ(r.plain, "v");
    EXPECT_EQ(r.missingOr, "dflt");
    EXPECT_EQ(r.subInt, 12);
    EXPECT_EQ(r.plainInt, 0);
    // An int is read up to the first character that does not fit. "-12.7abc" gives -12, "0x1F"
    // gives the 0 in front of the x, and the plain "v" above gives 0 because nothing fits.
    EXPECT_EQ(r.negative, -12);
    EXPECT_EQ(r.hex, 0); // decimal only
    // A number beyond the range of int is held at the largest int and does not wrap round. The
    // float reader does likewise with 1e999 below: it gives the largest finite float, not
    // infinity.
    EXPECT_EQ(r.big, 2147483647);
    EXPECT_EQ(r.missingInt, 7);
    // The exponent is part of the number, so "2.5e2x" gives 250, and the x behind it is dropped.
    EXPECT_FLOAT_EQ(r.real, 250.0f);
    EXPECT_FLOAT_EQ(r.dot, 0.5f);
    EXPECT_EQ(r.bad, 0.0f);
    EXPECT_EQ(r.nan, 0.0f); // not a number form of scripts
    EXPECT_EQ(r.huge, 3.40282347e38f);
    EXPECT_EQ(r.tiny, 0.0f);
    EXPECT_TRUE(r.yes);
    EXPECT_TRUE(r.wBool); // the variable w holds 12
    EXPECT_FALSE(r.empty);
    EXPECT_FALSE(r.missingBool);
    // Blanks around an item are cut off. From "a , , b," come a, the empty item between the two
    // commas, and b; the comma at the end does not open a fourth item.
    EXPECT_EQ(r.props, (std::vector<std::string>{"a", "", "b"}));
    // With false as the second argument the items go through the variables one by one: list
    // becomes x1, w becomes 12, and 3 names no variable and stays as it is.
    EXPECT_EQ(r.values, (std::vector<std::string>{"x1", "12", "3"}));
    EXPECT_TRUE(r.none.empty());
    // The list is cut at kMaxListItems without an error. The 300 items written above have to be at
    // least that many, so raising the limit beyond 300 means writing more of them.
    EXPECT_EQ(r.longList.size(), Animator::kMaxListItems);
}

TEST_F(AnimatorTest, VariablesHoldNumbersInTheirTextForms) {
    HostWidget* host = RunCommands("");
    host->SetVariableInt("i", -4);
    host->SetVariableFloat("f", 2.5f);
    host->SetVariableDouble("d", 1.0 / 3.0);
    SetAnimatorVariable(host, "t", "text");
    EXPECT_EQ(Var("i"), "-4");
    // Floats and doubles are both stored with six decimals. One third becomes 0.333333, so a value
    // read back from a variable has lost the digits behind that.
    EXPECT_EQ(Var("f"), "2.500000");
    EXPECT_EQ(Var("d"), "0.333333");
    EXPECT_EQ(Var("t"), "text");
}

TEST_F(AnimatorTest, EasingCurveNames) {
    Library(
        "<animation name='s'>"
        "<probe curve=''/><probe curve='linear'/><probe curve='in-quad'/><probe curve='out-quad'/>"
        "<probe curve='in-out-quad'/><probe curve='out-in-quad'/><probe curve='in-cubic'/>"
        "<probe curve='in-quart'/><probe curve='in-quint'/><probe curve='in-sine'/><probe curve='in-circ'/>"
        "<probe curve='in-bounce'/><probe curve='in-expo'/><probe curve='in-expo' base='2'/>"
        "<probe curve='in-elastic'/><probe curve='in-elastic' base='100' period='2' fraction='0.5'/>"
        "<probe curve='in-back'/><probe curve='out-back' accel='3'/><probe curve='in-out-elastic' "
        "period='3'/>"
        "<probe curve='bogus'/><probe curve='out-linear'/><probe curve='in-'/><probe curve='out-'/>"
        "<probe curve='out-out-out-out-out-out-out-out-out-out-out-out-out-out-out-out-out-quad'/>"
        "</animation>");
    HostWidget* host = Start("");
    std::vector<std::unique_ptr<EasingCurve>> parsed;
    // ParseEasingCurve is given only the name and takes base, period, fraction and accel from the
    // command being run, so the parsing must happen here, while the probe is current. The script
    // holds nothing but probes, which makes the order of parsed the order of the curves in the
    // script and lets it line up with expected.
    host->onCommand = [&](const ScriptCommand&) {
        parsed.push_back(host->ParseEasingCurve(host->GetAttribute("curve")));
        return 2;
    };
    host->RunScriptNamed("s");
    auto inQuad = [] { return std::make_unique<InQuad>(); };
    std::vector<std::unique_ptr<EasingCurve>> expected;
    expected.push_back(std::make_unique<Linear>());
    expected.push_back(std::make_unique<Linear>());
    expected.push_back(inQuad());
    expected.push_back(std::make_unique<OutCurve>(inQuad()));
    expected.push_back(std::make_unique<InOutCurve>(inQuad()));
    expected.push_back(std::make_unique<OutInCurve>(inQuad()));
    expected.push_back(std::make_unique<InCubic>());
    expected.push_back(std::make_unique<InQuart>());
    expected.push_back(std::make_unique<InQuint>());
    expected.push_back(std::make_unique<InSine>());
    expected.push_back(std::make_unique<InCirc>());
    expected.push_back(std::make_unique<InBounce>());
    // The base is 10 when the command gives none; the probe after this one gives 2.
    expected.push_back(std::make_unique<InExpo>(10.0f));
    expected.push_back(std::make_unique<InExpo>(2.0f));
    // Without attributes the base is 10000, the period 5 and the fraction 1. The period is not
    // passed as it stands but multiplied by 2.25 and 3.1415925, so period 2 in the next line makes
    // 4.5 times that constant. The curves are compared exactly further down, so a rounder constant
    // here could already make the test fail.
    expected.push_back(std::make_unique<InElastic>(10000.0f, 5 * 2.25f * 3.1415925f, 1.0f));
    expected.push_back(std::make_unique<InElastic>(100.0f, 2 * 2.25f * 3.1415925f, 0.5f));
    expected.push_back(std::make_unique<InBack>(2.0f));
    // The accel attribute reaches the inner curve through the "out-" prefix and replaces the 2
    // that the plain "in-back" above was given.
    expected.push_back(std::make_unique<OutCurve>(std::make_unique<InBack>(3.0f)));
    expected.push_back(
        std::make_unique<InOutCurve>(std::make_unique<InElastic>(10000.0f, 3 * 2.25f * 3.1415925f, 1.0f)));
    // The script asks for 24 curves: 19 that exist and, at its end, five names that must yield
    // null. This has to be an ASSERT, because the loops below index parsed by these sizes.
    ASSERT_EQ(parsed.size(), expected.size() + 5);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(parsed[i], nullptr);
        // Curves that differ can still share their ends, so the points in between are what tells
        // them apart.
        for (float t : {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.95f, 1.0f})
            EXPECT_EQ(parsed[i]->Evaluate(t), expected[i]->Evaluate(t)) << t;
    }
    // Names that are no curve, an unknown inner name, and a nesting too deep to be meant.
    for (size_t i = expected.size(); i < parsed.size(); ++i)
        EXPECT_EQ(parsed[i], nullptr) << i;
}

TEST_F(AnimatorTest, ALoopThatNeverWaitsIsEndedWithALogLine) {
    OpenDebugLog(true, "ScriptTest");
    const std::string logPath = GetDebugLogPath();
    // A log kept from an earlier run could already hold the line looked for, so it is removed
    // before the script starts.
    std::filesystem::remove(logPath);
    // An unknown word does nothing but still counts as a command. The loop has no count, no break
    // and no wait, so without the limit this start would not return. At 10000 commands the whole
    // script is ended and not just the loop, which is why after stays undefined, while the end is
    // reported once as usual.
    HostWidget* host = RunCommands("<loop><unknown-word/></loop><define after='1'/>");
    CloseDebugLog();
    EXPECT_TRUE(host->IsFinished());
    EXPECT_EQ(host->mFinished, 1);
    EXPECT_EQ(Var("after"), "-");
    const std::string log = ReadTestFile(logPath);
    EXPECT_NE(log.find("Script \"s\" ran 10000 commands without waiting and was ended"), std::string::npos)
        << log;
    Update(3); // and everything goes on
}

// Each run counts its own commands: a script that starts hundreds of small ones in one pass
// is no loop, while one that never waits is ended under its own name.
TEST_F(AnimatorTest, EachRunCountsItsOwnCommands) {
    OpenDebugLog(true, "ScriptTest");
    const std::string logPath = GetDebugLogPath();
    std::filesystem::remove(logPath);
    // One run of small takes 40 commands: these 38 defines, the define of last and the persist.
    // The 300 runs make 12000, above the limit of 10000, while main spends only a few commands of
    // its own on a pass. If they were all charged to main, it would be ended before its loop is
    // through. Shortening small or the loop must keep the product above the limit.
    std::string small;
    for (int i = 0; i < 38; ++i)
        small += "<define v='1'/>";
    Library("<animation name='main'><loop count='300'><play animation='small'/><tick/></loop>"
            "<play animation='spinner'/><define done='1'/><persist/></animation>"
            "<animation name='small'>" +
            small +
            "<define last='1'/><persist/></animation>"
            "<animation name='spinner'><loop><unknown-word/></loop><define never='1'/></animation>");
    HostWidget* host = Start("main");
    EXPECT_EQ(Var("ticks"), "300");
    EXPECT_EQ(Var("done"), "1");
    // The persist at its end leaves main standing unfinished, with the widgets it played still
    // among its children.
    EXPECT_FALSE(host->IsFinished());
    int finishedSmall = 0;
    for (Widget* child : host->mChildren) {
        const auto* played = dynamic_cast<AnimationWidget*>(child);
        // The define of last comes after the 38 others, so a child that has it got through its
        // script. The child that plays spinner does not have it and is not counted.
        if (played != nullptr && played->mVariables.count("last") != 0) ++finishedSmall;
    }
    EXPECT_EQ(finishedSmall, 300);
    CloseDebugLog();
    const std::string log = ReadTestFile(logPath);
    EXPECT_NE(log.find("Script \"spinner\" ran 10000 commands without waiting and was ended"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Script \"main\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"small\""), std::string::npos) << log;
    Update(3); // and everything goes on
}

TEST_F(AnimatorTest, WaitsForObjectsAndAnimationsEndWhenTheyStopOrGo) {
    Library("<animation name='s'><move id='ball' x='10' speed='1'/><wait-for id='ball'/><define a='1'/>"
            "<move id='ball' x='0' speed='1'/><wait-for id='ball'/><define b='1'/>"
            "<wait-for id='ball'/><define c='1'/>"
            "<wait-for-animation id='child'/><define d='1'/></animation>"
            "<animation name='slow'><pause time='30'/></animation>");
    HostWidget* host = new HostWidget("s");
    auto* ball = new DynamicWidget(0, 0, nullptr, 1.0f);
    auto* child = new AnimationWidget("slow", 0, 0, 0);
    // The objects must be registered before the start, because the script reaches its first move
    // during the start and looks for the ball under this id.
    host->AddObject("ball", ball);
    host->AddObject("child", child);
    mRunner->Start(host);
    // The host looks before its children move: it sees the ball's tenth step one update later.
    Update(10);
    EXPECT_EQ(Var("a"), "-");
    Update();
    EXPECT_EQ(Var("a"), "1");
    // Removed while waited for: the wait ends at once.
    ball->Remove();
    EXPECT_EQ(Var("b"), "1");
    EXPECT_EQ(Var("c"), "1"); // an object no longer registered is no wait
    EXPECT_EQ(host->mObjects.count("ball"), 0u);
    EXPECT_EQ(Var("d"), "-");
    // The child's script pauses for 30 updates and 11 have passed, so these 19 bring it to its
    // end. The host looks before its children here too and therefore learns of it in update 31.
    Update(19);
    EXPECT_EQ(Var("d"), "-");
    Update();
    EXPECT_EQ(Var("d"), "1");
}

TEST_F(AnimatorTest, AnObjectRemovedWhileItsWaiterIsOutOfTheTreeCountsAsStopped) {
    Library("<animation name='s'><move id='ball' x='100' speed='1'/><wait-for id='ball'/><define a='1'/>"
            "</animation>");
    HostWidget* host = new HostWidget("s");
    auto* ball = new DynamicWidget(0, 0, nullptr, 1.0f);
    host->AddObject("ball", ball);
    mRunner->Start(host);
    // After two updates the ball is still far from x=100, so its arrival cannot be what ends the
    // wait later on.
    Update(2);
    host->RemoveKeepAlive(); // the script stays where it is
    ball->Remove();
    gKivoApp->FlushDeferredDeletes(); // the ball is gone for good
    EXPECT_EQ(host->mVariables.count("a"), 0u);
    // The waiter has to drop its pointer even while it is out of the tree, since the ball has just
    // been deleted. With the pointer gone, the wait is over, but the script goes on only with the
    // first update after the return.
    EXPECT_EQ(host->mWaitedObject, nullptr);
    Manager()->AddWidget(host);
    EXPECT_EQ(host->mVariables.count("a"), 0u); // the start after a keep-alive removal is skipped
    Update();
    EXPECT_EQ(host->mVariables["a"], "1");
}

TEST_F(AnimatorTest, ClickWaitsForAClickOrItsTime) {
    HostWidget* host = RunCommands("<click clicked='c'/><define after='1'/><click time='3' clicked='d'/>"
                                   "<define end='1'/>");
    Update(5);
    EXPECT_EQ(Var("after"), "-");
    EXPECT_TRUE(host->mListensToClicks);
    Manager()->MouseDown(5, 5, 1);
    Manager()->MouseUp(5, 5, 1);
    // The clicked attribute names the variable that receives the outcome: 1 for a click, and 0, as
    // for d below, when the time ran out first.
    EXPECT_EQ(Var("c"), "1");
    EXPECT_EQ(Var("after"), "1");
    // The click that ended the first wait also led straight into the second, so its time of 3
    // starts counting here: two updates are not enough and the third ends it.
    Update(2);
    EXPECT_EQ(Var("end"), "-");
    Update();
    EXPECT_EQ(Var("d"), "0");
    EXPECT_EQ(Var("end"), "1");
    EXPECT_FALSE(host->mListensToClicks);
}

TEST_F(AnimatorTest, AClickWaitOutlivesARemovalToBeKeptAndHearsClicksAfterTheReturn) {
    HostWidget* host = RunCommands("<click clicked='c'/><define after='1'/>");
    // The wait stays open while the host is away; only the clicks do not reach it. The two clicks
    // below differ just in whether the host is in the tree, and the updates between them show that
    // the return alone does not end the wait.
    host->RemoveKeepAlive();
    Manager()->MouseDown(5, 5, 1);
    Manager()->MouseUp(5, 5, 1);
    EXPECT_EQ(host->mVariables.count("c"), 0u); // out of the tree it hears nothing
    Manager()->AddWidget(host);
    Update(3);
    EXPECT_EQ(host->mVariables.count("after"), 0u);
    Manager()->MouseDown(5, 5, 1);
    Manager()->MouseUp(5, 5, 1);
    EXPECT_EQ(host->mVariables["c"], "1");
    EXPECT_EQ(host->mVariables["after"], "1");
    EXPECT_FALSE(host->mListensToClicks);
}

class PersistListener : public AnimationWidget {
public:
    PersistListener() : AnimationWidget("", 0, 0, 0) {}
    void OnAnimationPersist(int id) override { mPersisted.push_back(id); }
    // The id is recorded and then handed to the base class, so the parent still does what an
    // animation widget does when a child ends. The persist report above is only recorded.
    void OnAnimationDone(int id) override {
        mDone.push_back(id);
        AnimationWidget::OnAnimationDone(id);
    }
    std::vector<int> mPersisted;
    std::vector<int> mDone;
};

TEST_F(AnimatorTest, PersistStandsStillTellsTheListenerAndCountsAsFinishedForARestart) {
    Library("<animation name='s'><define a='1'/><persist/><define never='1'/></animation>"
            "<animation name='next'><define next='1'/></animation>");
    auto* parent = new PersistListener();
    // The parent has to be running before the child is added. Adding the host then starts its
    // script, which reaches the persist within AddWidget, and the report is there without an
    // update.
    mRunner->Start(parent);
    auto* host = new HostWidget("s");
    parent->AddWidget(host);
    EXPECT_EQ(host->mListener, parent);
    EXPECT_EQ(parent->mPersisted, std::vector<int>{host->mId});
    Update(50);
    EXPECT_EQ(host->mVariables.count("never"), 0u);
    // A persisting script counts as finished here, so next starts at once. The rest of the old
    // script is dropped and not resumed, which the check on never shows.
    host->RestartAndCallNamed("next");
    EXPECT_EQ(host->mVariables["next"], "1");
    EXPECT_EQ(host->mVariables.count("never"), 0u);
    host->Remove();
    // The parent hears of one end over the whole course of persist, restart, the end of next and
    // the removal. The id is read after Remove, so the host must still exist at this point.
    EXPECT_EQ(parent->mDone, std::vector<int>{host->mId});
}

TEST_F(AnimatorTest, LayersAndStacking) {
    Library("<animation name='s'><push-layer/><pop-layer/><pop-layer/>"
            "<put-in-front id1='a' id2='c'/><put-behind id1='c' id2='b'/>"
            "<fade id1='a' id2='b' opacity='0' speed='0'/></animation>");
    HostWidget* host = new HostWidget("s");
    auto* a = new DynamicWidget(0, 0, nullptr, 1.0f);
    auto* b = new DynamicWidget(0, 0, nullptr, 1.0f);
    auto* c = new DynamicWidget(0, 0, nullptr, 1.0f);
    host->AddObject("a", a);
    host->AddObject("b", b);
    host->AddObject("c", c);
    mRunner->Start(host);
    // One push is met by two pops. The second finds nothing to take off and must leave the host
    // itself as the current layer.
    EXPECT_EQ(host->mLayer, host);
    EXPECT_TRUE(host->mLayerStack.empty());
    // The children stand from back to front, so a widget put in front of another comes later in
    // this list.
    std::vector<Widget*> order(host->mChildren.begin(), host->mChildren.end());
    // a in front of c: b c a; then c behind b: c b a.
    EXPECT_EQ(order, (std::vector<Widget*>{c, b, a}));
    // Any word between two objects is taken by the stacking rule.
    EXPECT_EQ(a->mOpacity, 1.0f);
}

TEST_F(AnimatorTest, DefineInAndWhenDoneActOnNamedObjects) {
    Library("<animation name='s'><define v='7'/><define-in id='child' x='v' id2='y'/>"
            "<move id='ball' x='5' speed='1'/><when-done id='ball' hide='true' remove='false'/>"
            "<when-done id='gone' remove='true'/></animation><animation name='idle'><persist/></animation>");
    HostWidget* host = new HostWidget("s");
    auto* child = new AnimationWidget("idle", 0, 0, 0);
    auto* ball = new DynamicWidget(0, 0, nullptr, 1.0f);
    auto* gone = new DynamicWidget(0, 0, nullptr, 1.0f);
    host->AddObject("child", child);
    host->AddObject("ball", ball);
    host->AddObject("gone", gone);
    mRunner->Start(host);
    // The value is resolved with the host's variables, where v is 7, before it is stored in the
    // child. Only the attribute called exactly id picks the target; id2 is stored like x.
    EXPECT_EQ(child->mVariables["x"], "7");
    EXPECT_EQ(child->mVariables["id2"], "y");
    // This asks with count because the index operator would enter an empty value for the missing
    // name.
    EXPECT_EQ(child->mVariables.count("id"), 0u);
    // A when-done does not hold up the script. The one for ball is still pending while the next
    // command has already dealt with gone, all of it during the start.
    EXPECT_EQ(host->mObjects.count("gone"), 0u); // nothing moved: removed at once
    EXPECT_TRUE(ball->mVisible);
    Update(6);
    EXPECT_FALSE(ball->mVisible);
    EXPECT_EQ(ball->mParent, host);
}

// Shows a plain widget as the notice menu and records the modal switches.
struct NoticeRecord {
    // The record stands outside the test because the hooks below capture nothing and can reach
    // only what is global.
    std::vector<std::string> keys;
    std::vector<bool> modal;
    Widget* menu = nullptr;
} gNotice;

TEST_F(AnimatorTest, NoticeMenuWaitsUntilItsMenuGoes) {
    // Without the menu classes the word shows nothing and the script goes on.
    RunCommands("<notice-menu text='k'/><define a='1'/>");
    EXPECT_EQ(Var("a"), "1");

    // The record outlives the test, so it is emptied before the hooks write to it.
    gNotice = NoticeRecord();
    Animator::NoticeMenuHooks hooks;
    hooks.mShow = [](const std::string& key, RemovalListener* watcher) -> Widget* {
        gNotice.keys.push_back(key);
        auto* menu = new DynamicWidget(0, 0, nullptr, 1.0f);
        // The watcher is how the script hears that the menu has gone. Without this the removal
        // further down would not end the wait.
        watcher->Attach(menu);
        gKivoApp->mWidgetManager->AddWidget(menu);
        gNotice.menu = menu;
        return menu;
    };
    hooks.mSetEnabledModal = [](WidgetContainer*, bool enabled) {
        gNotice.modal.push_back(enabled);
        return true;
    };
    Animator::SetNoticeMenuHooks(hooks);
    HostWidget* host = RunCommands("<define key='the_key'/><notice-menu text='key'/><define a='1'/>"
                                   "<notice-menu text='other' continue='true'/><define b='1'/>");
    EXPECT_EQ(gNotice.keys, std::vector<std::string>{"the_key"});
    // The text attribute went through the variables first, so the hook received the_key. Modal is
    // switched off while the menu is up and on again when it goes.
    EXPECT_EQ(gNotice.modal, std::vector<bool>{false});
    Update(10);
    EXPECT_EQ(Var("a"), "-");
    gNotice.menu->Remove();
    // By now the second menu has been shown too, but with continue it switches nothing, so there
    // are still just the two entries from the first.
    EXPECT_EQ(gNotice.modal, (std::vector<bool>{false, true}));
    EXPECT_EQ(Var("a"), "1");
    // "continue" shows it and leaves the script standing there.
    EXPECT_EQ(gNotice.keys.size(), 2u);
    EXPECT_EQ(Var("b"), "-");
    EXPECT_FALSE(host->IsFinished());
    EXPECT_EQ(host->mWaitState, Animator::kRunning);
    // The hooks are shared by all animators and would stay in place for later tests, while the
    // opening lines of this one depend on there being none.
    Animator::SetNoticeMenuHooks(Animator::NoticeMenuHooks());
}

} // namespace
