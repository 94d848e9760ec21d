// The words that compute variables: arithmetic, comparisons, logic, text, lookups into the
// engine's tables, and the measurements of images and texts. The target is always the
// variable named by the raw text of "name".

#include "base/MTRand.h"
#include "base/Utilities.h"
#include "engine/Constants.h"
#include "engine/Localization.h"
#include "engine/ScriptServices.h"
#include "engine/ScriptWords.h"
#include "engine/ValueReferences.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <climits>
#include <cmath>

namespace {

using R = WordResult;

// Script words are run here as functions that read their operands from the animator's attributes,
// compute a result and store it in the variable the command names. Small helpers choose the
// operands, so a word can work on explicit values or on the target's present value, and the Store
// helpers write the result and return kNext to finish the word. Comparisons and logic store 1 or
// 0. The measuring words are different: they write to variables named by their own attributes, or
// decline the command. Two tables at the end tie the script spellings to the functions.
constexpr double kDegrees = 0.017453292519943295;
constexpr double kRadians = 57.29577951308232;

// Takes the attribute unresolved, because GetAttribute would give the variable's value where its
// name is needed for writing.
const std::string& Target(const Animator& a) {
    return a.GetRawAttribute("name");
}

// The value of the target, or the text of "name" itself when there is no such variable.
std::string Current(const Animator& a) {
    return a.GetAttribute("name");
}

// With only "value" given, the target is its own first operand. If x holds 5, add with name x and
// value 3 computes 5 + 3 and stores 8; with value1 2 and value2 7 it stores 9 and the old 5 plays
// no part.
std::string First(const Animator& a) {
    return a.HasAttribute("value1") ? a.GetAttribute("value1") : Current(a);
}

// Pairs with First: "value2" wins over "value", so the short and the long form of a command share
// one code path.
std::string Second(const Animator& a) {
    return a.HasAttribute("value2") ? a.GetAttribute("value2") : a.GetAttribute("value");
}

// "value" when the command has it, else the target's value.
std::string Operand(const Animator& a) {
    return a.HasAttribute("value") ? a.GetAttribute("value") : Current(a);
}

double Number(const std::string& text) {
    return ReadScriptDouble(text);
}

// Toward zero, NaN as 0 and anything beyond the int range as its nearest end.
int ToInt(double value) {
    // Casting NaN or an out-of-range double to int is undefined behaviour in C++, so these cases
    // must be settled before the cast below.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// Ends a numeric word in one step: the result goes to the target and kNext is the word's own
// return value. StoreInt and StoreText do the same for their types.
R Store(Animator& a, double value) {
    a.SetVariableDouble(Target(a), value);
    return R::kNext;
}

R StoreInt(Animator& a, int value) {
    a.SetVariableInt(Target(a), value);
    return R::kNext;
}

R StoreText(Animator& a, const std::string& text) {
    a.SetVariable(Target(a), text);
    return R::kNext;
}

// Arithmetic ------------------------------------------------------------------------------

R Undefine(Animator& a, const ScriptCommand&, Widget*) {
    // Erasing by key does nothing when the variable does not exist, so undefining twice is
    // harmless.
    a.mVariables.erase(Target(a));
    return R::kNext;
}

R Add(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, Number(First(a)) + Number(Second(a)));
}

// Order matters here and in Divide: the target, or "value1", is the left side. A target of 10 with
// value 4 becomes 6.
R Subtract(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, Number(First(a)) - Number(Second(a)));
}

R Multiply(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, Number(First(a)) * Number(Second(a)));
}

// Works in doubles even when both operands are whole numbers, so 7 by 2 gives 3.5. Int can cut the
// fraction off afterwards.
R Divide(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, Number(First(a)) / Number(Second(a)));
}

// Reads both operands as ints, unlike the words above. The remainder takes the sign of the first
// operand: -7 mod 3 is -1, not 2.
R Mod(Animator& a, const ScriptCommand&, Widget*) {
    const int first = ReadScriptInt(First(a));
    const int second = ReadScriptInt(Second(a));
    // No remainder by 0, and none of the one quotient that does not fit (INT_MIN / -1).
    if (second == 0 || second == -1) return StoreInt(a, 0);
    return StoreInt(a, first % second);
}

// Truncates instead of rounding: 3.9 becomes 3 and -3.9 becomes -3.
R Int(Animator& a, const ScriptCommand&, Widget*) {
    return StoreInt(a, ToInt(Number(Operand(a))));
}

R Sqrt(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, std::sqrt(Number(Operand(a))));
}

R Abs(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, std::fabs(Number(Operand(a))));
}

// Has two forms, chosen by the presence of "x": the length of the vector (x, y), or the distance
// between (x1, y1) and (x2, y2). The vector 3, 4 gives 5.
R Dist(Animator& a, const ScriptCommand&, Widget*) {
    if (a.HasAttribute("x")) {
        const double x = Number(a.GetAttribute("x"));
        const double y = Number(a.GetAttribute("y"));
        return Store(a, std::sqrt(x * x + y * y));
    }
    // The sign of each difference vanishes in the square, so the points may come in either order:
    // (1, 1) and (4, 5) give -3 and -4, hence 5.
    const double dx = Number(a.GetAttribute("x1")) - Number(a.GetAttribute("x2"));
    const double dy = Number(a.GetAttribute("y1")) - Number(a.GetAttribute("y2"));
    return Store(a, std::sqrt(dx * dx + dy * dy));
}

// Limits the target's own value in place; a "value" attribute is not consulted.
R Clamp(Animator& a, const ScriptCommand&, Widget*) {
    double value = Number(Current(a));
    // A missing bound falls back to 1e10 or -1e10, so a command with only one bound still holds
    // the value within that limit on the other side.
    const double maximum = a.HasAttribute("max") ? Number(a.GetAttribute("max")) : 1e10;
    const double minimum = a.HasAttribute("min") ? Number(a.GetAttribute("min")) : -1e10;
    // The minimum is applied last and so wins when the bounds cross: 5 with max 3 and min 8 goes
    // to 3, then to 8.
    if (value > maximum) value = maximum;
    if (value < minimum) value = minimum;
    return Store(a, value);
}

// Scripts give angles in degrees while the C++ functions take radians; 90 becomes half of pi and
// the result is 1. Cos and Tan convert the same way.
R Sin(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, std::sin(Number(Operand(a)) * kDegrees));
}

R Cos(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, std::cos(Number(Operand(a)) * kDegrees));
}

R Tan(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, std::tan(Number(Operand(a)) * kDegrees));
}

// Takes the two sides separately so that the quadrant is kept: y 1 and x -1 give 135 degrees,
// where the plain arctangent of y / x would give -45. The result lies between -180 and 180.
R Atan(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, std::atan2(Number(a.GetAttribute("y")), Number(a.GetAttribute("x"))) * kRadians);
}

R Rand(Animator& a, const ScriptCommand&, Widget*) {
    return Store(a, RandomFloatRange(a.GetAttributeFloat("min"), a.GetAttributeFloat("max")));
}

R RandInt(Animator& a, const ScriptCommand&, Widget*) {
    return StoreInt(a, RandomIntRange(a.GetAttributeInt("min"), a.GetAttributeInt("max")));
}

// Comparisons -------------------------------------------------------------------------------

template <class Compare> R CompareNumbers(Animator& a, Compare compare) {
    // Both sides come from "value1" and "value2" with no fallback to the target, which only
    // receives the 1 or 0. The comparison is exact, with no tolerance for rounding.
    return StoreInt(a, compare(Number(a.GetAttribute("value1")), Number(a.GetAttribute("value2"))) ? 1 : 0);
}

// Byte by byte, as unsigned bytes; a prefix sorts first.
template <class Compare> R CompareTexts(Animator& a, Compare compare) {
    // The string comparison yields a negative, zero or positive int, and testing that against 0
    // lets the same standard functors serve as for numbers. As texts "10" sorts before "9", so
    // str-less-than stores 1 where less-than stores 0.
    return StoreInt(a, compare(a.GetAttribute("value1").compare(a.GetAttribute("value2")), 0) ? 1 : 0);
}

R EqualTo(Animator& a, const ScriptCommand&, Widget*) {
    return CompareNumbers(a, std::equal_to<double>());
}
R NotEqualTo(Animator& a, const ScriptCommand&, Widget*) {
    return CompareNumbers(a, std::not_equal_to<double>());
}
R LessThan(Animator& a, const ScriptCommand&, Widget*) {
    return CompareNumbers(a, std::less<double>());
}
R LessOrEqual(Animator& a, const ScriptCommand&, Widget*) {
    return CompareNumbers(a, std::less_equal<double>());
}
R GreaterThan(Animator& a, const ScriptCommand&, Widget*) {
    return CompareNumbers(a, std::greater<double>());
}
R GreaterOrEqual(Animator& a, const ScriptCommand&, Widget*) {
    return CompareNumbers(a, std::greater_equal<double>());
}
R StrEqualTo(Animator& a, const ScriptCommand&, Widget*) {
    return CompareTexts(a, std::equal_to<int>());
}
R StrNotEqualTo(Animator& a, const ScriptCommand&, Widget*) {
    return CompareTexts(a, std::not_equal_to<int>());
}
R StrLessThan(Animator& a, const ScriptCommand&, Widget*) {
    return CompareTexts(a, std::less<int>());
}
R StrLessOrEqual(Animator& a, const ScriptCommand&, Widget*) {
    return CompareTexts(a, std::less_equal<int>());
}
R StrGreaterThan(Animator& a, const ScriptCommand&, Widget*) {
    return CompareTexts(a, std::greater<int>());
}
R StrGreaterOrEqual(Animator& a, const ScriptCommand&, Widget*) {
    return CompareTexts(a, std::greater_equal<int>());
}

// Logic ---------------------------------------------------------------------------------------

bool CurrentTruth(const Animator& a) {
    // Hands over the unresolved name together with the variables, so IsTrueValue does the looking
    // up itself.
    return IsTrueValue(Target(a), a.mVariables);
}

// The truth counterpart of First, with the same fallback to the target.
bool FirstTruth(const Animator& a) {
    return a.HasAttribute("value1") ? a.GetAttributeBool("value1") : CurrentTruth(a);
}

bool SecondTruth(const Animator& a) {
    return a.HasAttribute("value2") ? a.GetAttributeBool("value2") : a.GetAttributeBool("value");
}

R And(Animator& a, const ScriptCommand&, Widget*) {
    return StoreInt(a, FirstTruth(a) && SecondTruth(a) ? 1 : 0);
}

R Or(Animator& a, const ScriptCommand&, Widget*) {
    return StoreInt(a, FirstTruth(a) || SecondTruth(a) ? 1 : 0);
}

// Both sides are already bools, so inequality is exactly exclusive or.
R Xor(Animator& a, const ScriptCommand&, Widget*) {
    return StoreInt(a, FirstTruth(a) != SecondTruth(a) ? 1 : 0);
}

// Without "value" the command flips the target in place: a true variable becomes 0, a false one 1.
R Not(Animator& a, const ScriptCommand&, Widget*) {
    const bool truth = a.HasAttribute("value") ? a.GetAttributeBool("value") : CurrentTruth(a);
    return StoreInt(a, truth ? 0 : 1);
}

// Text ------------------------------------------------------------------------------------------

R Append(Animator& a, const ScriptCommand&, Widget*) {
    // With only "value" the text is added to the end of the target: "ab" and "cd" give "abcd".
    return StoreText(a, First(a) + Second(a));
}

// The source is "value" alone, never the target's old text. Offsets and lengths count bytes:
// "hello" with offset 1 and length 3 gives "ell", and offset 5 gives the empty text.
R Substring(Animator& a, const ScriptCommand&, Widget*) {
    const std::string value = a.GetAttribute("value");
    // An offset outside the text gives the empty text; a length past its end stops there.
    const int offset = a.GetAttributeInt("offset");
    // A missing or negative length means the rest of the text.
    const int length = a.GetAttributeIntOr("length", -1);
    // Must come before substr, which throws when the offset is greater than the size.
    if (offset < 0 || static_cast<size_t>(offset) >= value.size()) return StoreText(a, std::string());
    return StoreText(a, length < 0 ? value.substr(static_cast<size_t>(offset))
                                   : value.substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

R Strlen(Animator& a, const ScriptCommand&, Widget*) {
    // Counts bytes, so a character encoded in several bytes counts more than once. The cap keeps
    // the cast to int in range.
    return StoreInt(a, static_cast<int>(std::min<size_t>(a.GetAttribute("value").size(), INT_MAX)));
}

R Format(Animator& a, const ScriptCommand&, Widget*) {
    // Without "template" the target's own value is the pattern, and the formatted text then
    // replaces it.
    const std::string format = a.HasAttribute("template") ? a.GetAttribute("template") : Current(a);
    if (a.HasAttribute("int")) return StoreText(a, FormatChecked(format, {a.GetAttributeInt("int")}));
    if (a.HasAttribute("float"))
        return StoreText(a, FormatChecked(format, {Number(a.GetAttribute("float"))}));
    if (a.HasAttribute("string")) return StoreText(a, FormatChecked(format, {a.GetAttribute("string")}));
    // With none of the three arguments the target ends up as empty text, even when a template was
    // given.
    return StoreText(a, std::string());
}

// The attributes are tried in a fixed order and the first one present decides both the table and
// the type stored; others on the same command are ignored.
R Lookup(Animator& a, const ScriptCommand&, Widget*) {
    if (a.HasAttribute("int")) return StoreInt(a, GetConstantInt(a.GetAttribute("int")));
    if (a.HasAttribute("float")) return Store(a, GetConstantReal(a.GetAttribute("float")));
    if (a.HasAttribute("string")) return StoreText(a, GetLocalizedString(a.GetAttribute("string")));
    if (a.HasAttribute("var")) {
        // As scripts have it: looking a variable up makes it exist.
        const std::string value = a.mVariables[a.GetAttribute("var")];
        return StoreText(a, value);
    }
    if (a.HasAttribute("int-ptr")) return StoreInt(a, ReadIntReference(a.GetAttributeInt("int-ptr")));
    if (a.HasAttribute("sysvalue")) {
        ScriptServices* services = GetScriptServices();
        return StoreText(a, services != nullptr ? services->GetScriptVariable(a.GetAttribute("sysvalue"))
                                                : std::string());
    }
    // No known source was named, so the target keeps its value.
    return R::kNext;
}

// Measurements (with "do", tried before the blocks) ---------------------------------------------

void SetIfAsked(Animator& a, const char* attribute, int value) {
    // The attribute's raw text names the variable to write: width="w" puts the measured width in
    // w. Attributes the command leaves out cost nothing and change nothing.
    if (a.HasAttribute(attribute)) a.SetVariableInt(a.GetRawAttribute(attribute), value);
}

R AnalyzeImage(Animator& a) {
    const Image* image = a.GetImageAttribute("image");
    if (image == nullptr) return R::kNext;
    // Raised to at least 1 for the divisions below. "cols", "rows" and "frames" still report the
    // image's own counts.
    const int columns = std::max(image->mColumns, 1);
    const int rows = std::max(image->mRows, 1);
    // Gives the size of one cell, not of the whole sheet: 256 pixels over 4 columns is 64.
    SetIfAsked(a, "width", image->mWidth / columns);
    SetIfAsked(a, "height", image->mHeight / rows);
    SetIfAsked(a, "cols", image->mColumns);
    SetIfAsked(a, "rows", image->mRows);
    SetIfAsked(a, "frames", image->mColumns * image->mRows);
    return R::kNext;
}

R AnalyzeFont(Animator& a) {
    Font* font = a.GetFontAttribute("font");
    if (font == nullptr) return R::kNext;
    std::string text = a.GetAttribute("text");
    // The text is taken as a localization key unless "lookup" is false.
    if (!text.empty() && a.GetAttributeBoolOr("lookup", true)) text = GetLocalizedString(text);
    // Has to follow the localization, so that a player marker inside the localized string is
    // replaced and measured too.
    text = ReplacePlayerName(text);
    Graphics g;
    g.SetFont(font);
    int widest = 0;
    // The height covers all wrapped lines, and the widest line comes back through the last
    // argument. Without "maxwidth" the wrapping width is 10000.
    const int height = g.GetWordWrappedHeight(a.GetAttributeIntOr("maxwidth", 10000), text, -1, &widest);
    SetIfAsked(a, "width", widest);
    SetIfAsked(a, "height", height);
    SetIfAsked(a, "ascent", font->GetAscent());
    return R::kNext;
}

// An image takes precedence over a font. With neither attribute the word returns kNotTaken instead
// of kNext, so the command is not counted as handled here.
R Analyze(Animator& a, const ScriptCommand&, Widget*) {
    if (a.HasAttribute("image")) return AnalyzeImage(a);
    if (a.HasAttribute("font")) return AnalyzeFont(a);
    return R::kNotTaken;
}

R Do(Animator& a, const ScriptCommand&, Widget*) {
    a.HandleButtonAction(a.GetAttribute("action"), a.GetAttribute("parameter"), a.GetAttributeInt("object"));
    return R::kNext;
}

} // namespace

// Texts without the marker return early and never ask for the services. When there are no services
// the marker is replaced by nothing, so it does not show up in the text.
std::string ReplacePlayerName(const std::string& text) {
    if (text.find("[player]") == std::string::npos) return text;
    ScriptServices* services = GetScriptServices();
    return ReplaceAll(text, "[player]", services != nullptr ? services->GetPlayerName() : std::string());
}

// The keys are the spellings scripts use. A new value word needs a function with this same
// signature and an entry here.
const ScriptWordTable kValueWords = {
    {"undefine", Undefine},
    {"add", Add},
    {"subtract", Subtract},
    {"multiply", Multiply},
    {"divide", Divide},
    {"mod", Mod},
    {"int", Int},
    {"sqrt", Sqrt},
    {"abs", Abs},
    {"dist", Dist},
    {"clamp", Clamp},
    {"sin", Sin},
    {"cos", Cos},
    {"tan", Tan},
    {"atan", Atan},
    {"rand", Rand},
    {"randint", RandInt},
    {"equal-to", EqualTo},
    {"not-equal-to", NotEqualTo},
    {"less-than", LessThan},
    {"less-than-or-equal-to", LessOrEqual},
    {"greater-than", GreaterThan},
    {"greater-than-or-equal-to", GreaterOrEqual},
    {"str-equal-to", StrEqualTo},
    {"str-not-equal-to", StrNotEqualTo},
    {"str-less-than", StrLessThan},
    {"str-less-than-or-equal-to", StrLessOrEqual},
    {"str-greater-than", StrGreaterThan},
    {"str-greater-than-or-equal-to", StrGreaterOrEqual},
    {"and", And},
    {"or", Or},
    {"xor", Xor},
    {"not", Not},
    {"append", Append},
    {"substring", Substring},
    {"strlen", Strlen},
    {"format", Format},
    {"lookup", Lookup},
};

// Kept apart from the value words: neither entry stores a result in the variable given by "name",
// and "analyze" may decline a command.
const ScriptWordTable kMeasureWords = {
    {"do", Do},
    {"analyze", Analyze},
};
