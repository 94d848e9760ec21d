// The words that compute variables, a table of scripts and what their variables hold after.
#include "base/Utilities.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "engine/Localization.h"
#include "engine/ScriptServices.h"
#include "engine/ValueReferences.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "tests/engine/ScriptTestSupport.h"

#include <climits>
#include <sstream>

namespace {

// Each case is a short script, loaded as animation "s" and started, whose variables are then read
// back as text. No updates are run, so a word has to finish within the start, and the expected
// texts fix the printed form as well as the value.
class ScriptValueWordsTest : public ScriptFixture {
protected:
    struct Case {
        std::string commands;
        std::string expected; // "name=value;name=value", "-" for a variable that does not exist
    };

    // Items are split at ';' and then at their first '=', so an expected text may hold '=' but not
    // ';'. "s=" asks for an empty text, where "s=-" asks that there be no such variable. A
    // malformed item ends this case only; the caller's loop goes on.
    void Check(const Case& c) {
        SCOPED_TRACE(c.commands);
        Library("<animation name='s'>" + c.commands + "</animation>");
        if (mAfterLoad) mAfterLoad();
        Start("s");
        std::stringstream items(c.expected);
        for (std::string item; std::getline(items, item, ';');) {
            const size_t equals = item.find('=');
            ASSERT_NE(equals, std::string::npos) << item;
            EXPECT_EQ(Var(item.substr(0, equals)), item.substr(equals + 1)) << item.substr(0, equals);
        }
    }

    std::function<void()> mAfterLoad; // fills the tables the load emptied
};

// Sums print as reals with six decimals, while mod, int and randint give plain integers. With
// value1 and value2 the target's old value is ignored (n=9 becomes 1 + 2 = 3); with value alone it
// is the left operand, and a target that does not exist yet counts as 0.
TEST_F(ScriptValueWordsTest, Arithmetic) {
    // int cuts toward zero (-2.7 gives -2) and stops at the integer limits for 1e30. Angles are in
    // degrees. dist takes one offset or two points, whose difference is (3, 4) in both cases here.
    // randint leaves out its max, since 5 to 6 must give 5.
    const Case cases[] = {
        {"<define n='2'/><add name='n' value='3'/>", "n=5.000000"},
        {"<add name='n' value='3'/>", "n=3.000000"},
        {"<define n='9'/><add name='n' value1='1' value2='2'/>", "n=3.000000"},
        {"<define n='2.5'/><subtract name='n' value='1'/><multiply name='m' value1='n' value2='4'/>",
         "n=1.500000;m=6.000000"},
        {"<define n='7'/><divide name='n' value='2'/>", "n=3.500000"},
        {"<mod name='m' value1='7' value2='3'/><mod name='k' value1='-7' value2='3'/>", "m=1;k=-1"},
        // No remainder by 0, nor of the most negative integer by -1.
        {"<mod name='m' value1='7' value2='0'/><mod name='k' value1='-2147483648' value2='-1'/>", "m=0;k=0"},
        {"<define n='2.999'/><int name='n'/><int name='k' value='-2.7'/>", "n=2;k=-2"},
        {"<int name='big' value='1e30'/><int name='low' value='-1e30'/>", "big=2147483647;low=-2147483648"},
        {"<sqrt name='r' value='16'/><abs name='a' value='-2.5'/>", "r=4.000000;a=2.500000"},
        {"<dist name='d' x='3' y='4'/><dist name='e' x1='4' x2='1' y1='5' y2='1'/>", "d=5.000000;e=5.000000"},
        {"<define n='50'/><clamp name='n' max='10'/><define k='-5'/><clamp name='k' min='0'/>",
         "n=10.000000;k=0.000000"},
        {"<sin name='s' value='90'/><cos name='c' value='180'/><tan name='t' value='45'/>",
         "s=1.000000;c=-1.000000;t=1.000000"},
        {"<atan name='a' x='0' y='2'/>", "a=90.000000"},
        {"<rand name='r' min='2' max='2'/><randint name='i' min='5' max='6'/>", "r=2.000000;i=5"},
        {"<define n='1'/><undefine name='n'/>", "n=-"},
    };
    for (const Case& c : cases)
        Check(c);
}

// With n=5 and only value2=3 the result is 1, where 5 < 3 would have given 0. Texts compare by
// unsigned bytes: 0xE9 is 233 and sorts after 'z', 122, though as a signed char it would be
// negative and come first.
TEST_F(ScriptValueWordsTest, ComparisonsAndLogic) {
    const Case cases[] = {
        // Numbers against texts: 10 > 9, but "10" sorts before "9".
        {"<greater-than name='g' value1='10' value2='9'/><str-greater-than name='s' value1='10' value2='9'/>",
         "g=1;s=0"},
        {"<equal-to name='e' value1='2' value2='2.0'/><str-equal-to name='s' value1='2' value2='2.0'/>",
         "e=1;s=0"},
        {"<less-than name='a' value1='1' value2='2'/><less-than-or-equal-to name='b' value1='2' value2='2'/>"
         "<greater-than-or-equal-to name='c' value1='1' value2='2'/><not-equal-to name='d' value1='1' "
         "value2='2'/>",
         "a=1;b=1;c=0;d=1"},
        // Comparisons read only value1 and value2: the target's own value plays no part.
        {"<define n='5'/><less-than name='n' value2='3'/>", "n=1"},
        {"<str-less-than name='a' value1='ab' value2='abc'/><str-less-than name='b' value1='\xe9' "
         "value2='z'/>"
         "<str-not-equal-to name='c' value1='x' value2='x'/>",
         "a=1;b=0;c=0"},
        {"<define n='false'/><not name='n'/>", "n=1"},
        {"<define f='0.0' t='yes'/><and name='a' value1='t' value2='f'/><or name='o' value1='f' value2='t'/>"
         "<xor name='x' value1='t' value2='f'/>",
         "a=0;o=1;x=1"},
        {"<define n='1'/><and name='n' value='true'/>", "n=1"},
    };
    for (const Case& c : cases)
        Check(c);
}

// format without a template uses the target's own text and then overwrites it: t holds "%d%%" and
// ends as "50%". A template given no value at all yields an empty text. 2.25 shows as 2.2 because
// it lies exactly between two results and the tie goes to the even digit.
TEST_F(ScriptValueWordsTest, TextsAndFormats) {
    const Case cases[] = {
        {"<append name='n' value='!'/>", "n=n!"},
        {"<define n='ab'/><append name='n' value='cd'/><append name='m' value1='x' value2='y'/>",
         "n=abcd;m=xy"},
        {"<substring name='s' value='abcdef' offset='2' length='3'/><substring name='t' value='abcdef' "
         "offset='2'/>",
         "s=cde;t=cdef"},
        // Past the end: empty; a length beyond the text stops at its end.
        {"<substring name='s' value='abc' offset='7'/><substring name='t' value='abc' offset='1' "
         "length='99'/>"
         "<substring name='u' value='abc' offset='-1'/>",
         "s=;t=bc;u="},
        {"<strlen name='l' value='hello'/>", "l=5"},
        {"<format name='f' template='%03d' int='7'/><format name='g' template='%.1f m' float='2.25'/>"
         "<format name='h' template='[%s]' string='x'/><format name='e' template='%d'/>",
         "f=007;g=2.2 m;h=[x];e="},
        {"<define t='%d%%'/><format name='t' int='50'/>", "t=50%"},
        // A template that asks for more, or other, than it is given is shown as it is.
        {"<format name='a' template='%s%n' string='x'/><format name='b' template='%d%d%d' int='1'/>"
         "<format name='c' template='%s' int='1'/><format name='d' template='%*d' int='1'/>",
         "a=%s%n;b=%d%d%d;c=%s;d=%*d"},
    };
    for (const Case& c : cases)
        Check(c);
}

// lookup returns a text as stored, with [player] still in it. Through var it goes two steps: v
// holds "w", and w holds 12. Unknown constants and unpublished references give 0.
TEST_F(ScriptValueWordsTest, LookupsReadTheEnginesTablesAndValueReferences) {
    mAfterLoad = [] {
        gIntConstants["lives"] = 3;
        gRealConstants["speed"] = 1.5f;
        gLocalizedTexts["hello"] = "Hi [player]";
    };
    int score = 1234;
    // The reference is a number that a script can carry as text. It stands for the address of
    // score, so score must stay alive until the reference is withdrawn at the end.
    const int reference = PublishValueReference(&score);
    const std::string ref = std::to_string(reference);
    const Case cases[] = {
        {"<lookup name='a' int='lives'/><lookup name='b' float='speed'/><lookup name='c' string='hello'/>",
         "a=3;b=1.500000;c=Hi [player]"},
        {"<lookup name='a' int='none'/><lookup name='c' string='none'/>", "a=0;c="},
        {"<define v='w' w='12'/><lookup name='x' var='v'/>", "x=12"},
        // A variable looked up is made (empty) when it does not exist.
        {"<lookup name='x' var='nothing'/>", "x=;nothing="},
        {"<lookup name='s' int-ptr='" + ref + "'/><lookup name='z' int-ptr='999999'/>", "s=1234;z=0"},
        {"<lookup name='s' sysvalue='anything'/>", "s="},
    };
    for (const Case& c : cases)
        Check(c);
    WithdrawValueReference(reference);
}

TEST_F(ScriptValueWordsTest, AnalyzeMeasuresImagesAndTexts) {
    ImageAsset("strip", 60, 20, 0xFF000000u, 3, 2);
    Library("<animation name='s'><analyze image='strip' width='w' height='h' cols='c' rows='r' frames='fr'/>"
            "<analyze image='none' width='nw'/>"
            "<analyze font='fixed' text='hello' width='tw' height='th' ascent='ta'/>"
            "<analyze font='fixed' text='ab cd' lookup='false' maxwidth='30' width='ww' height='wh'/>"
            "<analyze font='none' text='x' width='fw'/></animation>");
    // Filled only after Library, because loading empties these tables.
    gFonts["fixed"] = new TestFont;
    gLocalizedTexts["hello"] = "Hello [player]";
    // analyze measures the text with the name put in, unlike lookup, which leaves [player]
    // standing.
    mRunner->mServices->mPlayerName = "Ada";
    Start("s");
    // A missing image or font leaves its output variables unmade, hence "-" for nw and fw.
    const std::pair<const char*, const char*> expected[] = {
        {"w", "20"},
        {"h", "10"},
        {"c", "3"},
        {"r", "2"},
        {"fr", "6"},
        {"nw", "-"},
        // "Hello Ada" is 9 glyphs on one line.
        {"tw", "90"},
        {"th", "20"},
        {"ta", "15"},
        // Wrapped at 30 pixels: two lines of two glyphs.
        {"ww", "20"},
        {"wh", "40"},
        {"fw", "-"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Var(name), value) << name;
}

} // namespace
