#include "tools/play-route/ReadingConditions.h"

#include "engine/Animator.h"
#include "engine/GameApp.h"
#include "engine/Localization.h"
#include "engine/NumericalTextWidget.h"
#include "engine/ScriptWords.h"
#include "engine/TextLabel.h"
#include "framework/ButtonWidget.h"
#include "framework/WidgetManager.h"
#include "game/scenes/HudCountdownList.h"
#include "game/scenes/HudPanel.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/Map.h"
#include "game/shell/GameTexts.h"
#include "game/shell/Universe.h"
#include "platform/win32/CodePage.h"
#include "tools/play-route/ScreenKinds.h"
#include "tools/play-route/TargetKinds.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>

namespace {

// Not faded out, nor inside something faded out.
bool IsOpaque(const Widget* widget) {
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (const auto* dynamic = dynamic_cast<const DynamicWidget*>(at);
            dynamic && !(dynamic->mOpacity > 0.0f))
            return false;
    return true;
}

// Every run of blanks and line breaks one space, none at the ends: a text wrapped on the screen
// reads as one line of words.
std::string Normalized(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// For a report: in double quotes, as UTF-8, a line break as \n.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : AnsiToUtf8(text))
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    return quoted + "\"";
}

// The words of "text" as written: one key, or the words between the double quotes.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

bool IsQuoted(const std::vector<std::string>& words) {
    return !words.empty() && words[0][0] == '"';
}

// The words between the quotes, in the game's code page.
std::string QuotedWords(const std::vector<std::string>& words) {
    const std::string text = Joined(words);
    return Utf8ToAnsi(text.substr(1, text.size() - 2));
}

// One piece of a text that holds a format: plain text, or a conversion that stands for a value.
struct Piece {
    char mConversion = 0; // 0: plain text
    std::string mText;
};

// The pieces of a format as the game's formatting reads it: "%%" is a '%', and a conversion
// has flags, a width, a precision and a length before its letter. Anything else is plain text.
std::vector<Piece> Pieces(const std::string& format) {
    static const std::string kConversions = "diouxXeEfFgGaAcsp";
    std::vector<Piece> pieces(1);
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            pieces.back().mText += format[i++];
            continue;
        }
        size_t end = i + 1;
        if (end < format.size() && format[end] == '%') {
            pieces.back().mText += '%';
            i = end + 1;
            continue;
        }
        while (end < format.size() && std::string("-+ #0").find(format[end]) != std::string::npos)
            ++end;
        while (end < format.size() &&
               (std::isdigit(static_cast<unsigned char>(format[end])) || format[end] == '.'))
            ++end;
        while (end < format.size() && std::string("hlLqjzt").find(format[end]) != std::string::npos)
            ++end;
        if (end >= format.size() || kConversions.find(format[end]) == std::string::npos) {
            pieces.back().mText += format[i++];
            continue;
        }
        pieces.push_back({format[end], ""});
        pieces.push_back({});
        i = end + 1;
    }
    return pieces;
}

// Whether the character may stand in the value of the conversion.
bool InValue(char conversion, char c) {
    const auto u = static_cast<unsigned char>(c);
    switch (conversion) {
    case 'd':
    case 'i':
        return std::isdigit(u) || c == '-' || c == '+';
    case 'u':
        return std::isdigit(u);
    case 'o':
    case 'x':
    case 'X':
    case 'p':
        return std::isxdigit(u) || c == 'x' || c == 'X';
    case 'c':
    case 's':
        return true;
    default: // the real numbers, "inf" and "nan" among them
        return std::isalnum(u) || c == '.' || c == '-' || c == '+';
    }
}

bool Matches(const std::vector<Piece>& pieces, size_t piece, const std::string& text, size_t at) {
    if (piece == pieces.size()) return at == text.size();
    const Piece& p = pieces[piece];
    if (p.mConversion == 0)
        return text.compare(at, p.mText.size(), p.mText) == 0 &&
               Matches(pieces, piece + 1, text, at + p.mText.size());
    // A text's value may be empty; a character is one; a number is at least one character.
    const size_t least = p.mConversion == 's' ? 0 : 1;
    const size_t most = p.mConversion == 'c' ? 1 : text.size() - at;
    size_t longest = 0;
    while (longest < most && at + longest < text.size() && InValue(p.mConversion, text[at + longest]))
        ++longest;
    for (size_t length = longest + 1; length-- > least;)
        if (Matches(pieces, piece + 1, text, at + length)) return true;
    return false;
}

// The screen's text is the localized one: as written, or with its values given (both read
// with their blanks as Normalized makes them).
bool IsTextOf(const std::string& localized, const std::string& shown) {
    const std::string text = Normalized(shown);
    for (const std::string& candidate : {localized, ReplacePlayerName(localized)}) {
        const std::string wanted = Normalized(candidate);
        if (wanted == text || Matches(Pieces(wanted), 0, text, 0)) return true;
    }
    return false;
}

bool TextHolds(const std::vector<std::string>& words, const std::string& shown) {
    if (IsQuoted(words)) return Normalized(shown).find(Normalized(QuotedWords(words))) != std::string::npos;
    const std::string localized = GetLocalizedString(words[0]);
    return !localized.empty() && IsTextOf(localized, shown);
}

// The badges of the map, by the words the route names them with, as the legend reads them.
const std::map<std::string, std::string>& Badges() {
    static const std::map<std::string, std::string> sBadges = {{"done", "map_marker_cleared"},
                                                               {"search", "map_marker_hog"},
                                                               {"to-do", "map_marker_goal"},
                                                               {"nothing", "map_marker_idle"}};
    return sBadges;
}

const char* const kBadgeWords = "done, search, to-do, nothing";

std::string BadgeWord(const std::string& script) {
    for (const auto& [word, badge] : Badges())
        if (badge == script) return word;
    return script;
}

const Map::Location* FindPlace(const std::string& name) {
    const Map* map = OpenMap();
    if (!map) return nullptr;
    for (const Map::Location& place : map->GetLocations())
        if (place.mName == name) return &place;
    return nullptr;
}

bool IsCleared(const std::string& name) {
    return gCurrentUniverse && gCurrentUniverse->mCleared.count(name) != 0;
}

} // namespace

std::vector<std::string> ScreenTexts(GameApp* app) {
    std::vector<Widget*> order;
    VisitFromTheTop(app->mWidgetManager, [&](Widget* widget) { order.push_back(widget); });
    const std::set<const Widget*> live(order.begin(), order.end());
    // A script's texts lie on the pictures it drew them on (its own, or another's it drew "to").
    std::map<const Widget*, std::vector<std::string>> drawnOn;
    for (Widget* widget : order)
        if (const auto* script = dynamic_cast<const Animator*>(widget))
            for (const AnimatorText& text : script->mTexts)
                if (live.count(text.mWidget) && text.mWidget->mId == text.mWidgetId)
                    drawnOn[text.mWidget].push_back(text.mText);

    const HudPanel* panel = HudPanel::GetCurrent();
    std::vector<std::string> texts;
    std::set<std::string> seen;
    const auto add = [&](const std::string& text) {
        if (!Normalized(text).empty() && seen.insert(text).second) texts.push_back(text);
    };
    for (Widget* widget : order) {
        if (!IsOpaque(widget)) continue;
        const auto drawn = drawnOn.find(widget);
        if (drawn != drawnOn.end()) std::for_each(drawn->second.begin(), drawn->second.end(), add);
        if (const auto* label = dynamic_cast<const TextLabel*>(widget)) add(label->mText);
        if (const auto* number = dynamic_cast<const NumericalTextWidget*>(widget)) add(number->mText);
        if (const auto* button = dynamic_cast<const ButtonWidget*>(widget)) add(button->mLabel);
        if (const auto* countdown = dynamic_cast<const HudCountdownList*>(widget))
            add(countdown->GetShownText());
        // The panel writes its objective over any content but the inventory.
        if (widget == panel && panel->GetTopContent() &&
            panel->GetTopContent() != static_cast<const Widget*>(Inventory::GetCurrent()))
            add(GetLocalizedString(GameTexts::kObjective.mKey));
    }
    return texts;
}

std::string CheckText(const std::vector<std::string>& words) {
    const char* const what = "a localized text's key, or words in double quotes";
    if (words.empty()) return what;
    if (!IsQuoted(words)) {
        if (words.size() != 1 || words[0].find('"') != std::string::npos)
            return std::string(what) + ", not '" + Joined(words) + "'";
        return "";
    }
    const std::string text = Joined(words);
    if (text.size() < 3 || text.back() != '"') return "words in double quotes that close at the line's end";
    const std::string inner = text.substr(1, text.size() - 2);
    if (AnsiToUtf8(Utf8ToAnsi(inner)) != inner) return "words the game's 8-bit code page can hold";
    return "";
}

bool TextShown(GameApp* app, const std::vector<std::string>& words, int) {
    const std::vector<std::string> texts = ScreenTexts(app);
    return std::any_of(texts.begin(), texts.end(),
                       [&words](const std::string& shown) { return TextHolds(words, shown); });
}

std::string TextInstead(GameApp* app, const std::vector<std::string>& words) {
    std::string said;
    if (!IsQuoted(words)) {
        const std::string localized = GetLocalizedString(words[0]);
        said = localized.empty() ? "the game has no localized text '" + words[0] + "', and "
                                 : "'" + words[0] + "' reads " + Quoted(localized) + ", and ";
    }
    std::string shown;
    for (const std::string& text : ScreenTexts(app))
        shown += (shown.empty() ? "" : ", ") + Quoted(text);
    return said + (shown.empty() ? "there is no text on the screen" : "the texts on the screen are " + shown);
}

std::string CheckLocation(const std::vector<std::string>& words) {
    const std::string what =
        std::string("a place's name and 'cleared', or 'badge' and a badge (") + kBadgeWords + ")";
    if (words.size() == 2 && words[1] == "cleared") return "";
    if (words.size() == 3 && words[1] == "badge") {
        if (Badges().count(words[2])) return "";
        return std::string("a badge (") + kBadgeWords + "), not '" + words[2] + "'";
    }
    return what;
}

bool LocationIs(GameApp*, const std::vector<std::string>& words, int) {
    const Map::Location* place = FindPlace(words[0]);
    if (!place) return false;
    if (words[1] == "cleared") return IsCleared(place->mName);
    return place->mBadge == Badges().at(words[2]);
}

std::string LocationInstead(GameApp* app, const std::vector<std::string>& words) {
    if (!OpenMap()) return "no map is open (the screen is " + CurrentScreenKind(app) + ")";
    const Map::Location* place = FindPlace(words[0]);
    if (!place) {
        std::string places;
        for (const std::string& name : FindTargetKind("location")->mList(app))
            places += (places.empty() ? "" : ", ") + name;
        return "the map shows no place '" + words[0] + "'; its places: " + (places.empty() ? "none" : places);
    }
    return "the place '" + place->mName + "' has the badge " + BadgeWord(place->mBadge) + " (" +
           place->mBadge + ") and is " + (IsCleared(place->mName) ? "cleared" : "not cleared");
}
