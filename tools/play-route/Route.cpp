/*
 * Turns a route's text into a list of steps and stops at the first line it cannot read. Load reads
 * the bytes up to a limit and hands them to Parse, which checks the encoding, cuts the text into
 * lines and gives each step's words to a StepReader. The reader fills one RouteStep and answers
 * with an empty string, or with a phrase that Parse puts after the line number and "expected".
 * Conditions and target kinds are looked up by name in their tables, so a new one can be read
 * without a change here. Whether a named thing exists in the game is not tested.
 */
#include "tools/play-route/Route.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/WinUser.h"
#include "tools/play-route/RouteConditions.h"
#include "tools/play-route/TargetKinds.h"

#include <fstream>
#include <map>
#include <set>

namespace {

// Part of the message for an unknown first word. Nothing ties it to the branches of
// StepReader::Read, so a new step word has to be added in both places.
const char* const kWords = "chapter, click, drag, turn, type, key, wait, expect, shot, restart or quit";

// Well-formed UTF-8 without control characters other than tabs and line ends.
bool IsText(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            if (c == 0x7F) return false;
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes and the top bits of the code point.
        // A stray continuation byte (0x80 to 0xBF) or a byte from 0xF8 up fits none of the three
        // patterns and is refused.
        int more = 0;
        char32_t point = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1, point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, point = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= text.size()) return false;
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) |
            // 0x29 = 0xE9.
            point = (point << 6) | (next & 0x3F);
        }
        // The least code point for each length, indexed by the number of continuation bytes, so
        // that a form longer than needed is refused: C0 80 decodes to 0, below the 0x80 that two
        // bytes must reach. Surrogates and points above 0x10FFFF are refused too.
        static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (point < kLeast[more] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

// Splits at runs of blanks and tabs, so a word is never empty. Quotes have no meaning here: a
// quoted text with a blank inside comes out as several words, its quotes still on them.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at == line.size()) break;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // A line of blanks must be caught here, because substr throws when it is given npos as its
    // start.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A name that may become part of a file name: letters, digits, '-' and '_'.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    // The cast matters: a byte above 0x7F may be a negative char, which isalnum does not accept.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

bool ReadNumber(const std::string& word, int* value) {
    // Seven characters, the sign included, keep stoi within an int: the range is -999999 to
    // 9999999. When the word is refused, *value stays as it was.
    if (word.empty() || word.size() > 7) return false;
    size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size()) return false;
    for (; i < word.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
    *value = std::stoi(word);
    return true;
}

const std::map<std::string, int>& KeyNames() {
    static const std::map<std::string, int> sKeys = [] {
        std::map<std::string, int> keys = {
            {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"BackSpace", VK_BACK}, {"Tab", VK_TAB}};
        // Relies on the function keys' codes being consecutive: F12 is VK_F1 + 11.
        for (int i = 1; i <= 12; ++i)
            keys["F" + std::to_string(i)] = VK_F1 + i - 1;
        for (char c = 'A'; c <= 'Z'; ++c) {
            // A letter's virtual-key code is the ASCII code of its capital, so "a" and "A" both
            // give 65 and the step keeps no trace of the case.
            keys[std::string(1, c)] = c;
            keys[std::string(1, static_cast<char>(c - 'A' + 'a'))] = c;
        }
        return keys;
    }();
    return sKeys;
}

// Reads one step from its words; an empty answer, or what was expected.
class StepReader {
public:
    // Holds the words by reference and the step by pointer, so both must outlive the reader. Parse
    // passes a temporary list, which lasts just to the end of the statement that calls Read.
    StepReader(const std::vector<std::string>& words, RouteStep* step) : mWords(words), mStep(step) {}

    std::string Read(const std::string& line) {
        // There must be at least one word; Parse sees to it by skipping blank lines. The step may
        // be half filled when a problem is returned, and Parse then drops it.
        const std::string& word = mWords[0];
        using Word = RouteStep::Word;
        if (word == "chapter") {
            mStep->mWord = Word::kChapter;
            if (mWords.size() < 2 || mWords.size() > 3) return "'chapter' takes a name and, maybe, a scene";
            if (!IsPlainName(mWords[1]))
                return "a chapter's name of letters, digits, '-' and '_', not '" + mWords[1] + "'";
            mStep->mName = mWords[1];
            if (mWords.size() == 3) mStep->mScene = mWords[2];
            return "";
        }
        if (word == "click") {
            mStep->mWord = Word::kClick;
            size_t at = 1;
            std::string problem = ReadTarget(&at, &mStep->mTarget);
            // ReadTarget has moved at past the target: in "click button OK until scene Hall" it is
            // 3, the place of "until", and the condition starts at 4. Without "until", mCondition
            // stays empty, which means a single click.
            if (problem.empty() && at != mWords.size() && mWords[at] == "until") return ReadUntil(at + 1);
            if (problem.empty() && at != mWords.size()) problem = "nothing after the target but 'until'";
            return problem.empty() ? "" : "'click' takes a target: " + problem;
        }
        if (word == "drag") {
            mStep->mWord = Word::kDrag;
            size_t at = 1;
            std::string problem = ReadTarget(&at, &mStep->mTarget);
            // In "drag item Key onto entity Door" the first target moves at from 1 to 3, where
            // "onto" must stand, and the second from 4 to 6, the end of the words.
            if (problem.empty() && (at == mWords.size() || mWords[at] != "onto"))
                problem = "'onto' after the first target";
            if (problem.empty()) {
                ++at;
                problem = ReadTarget(&at, &mStep->mOnto);
            }
            if (problem.empty() && at != mWords.size()) problem = "nothing after the second target";
            return problem.empty() ? "" : "'drag' takes a target, 'onto' and a target: " + problem;
        }
        if (word == "turn") {
            mStep->mWord = Word::kTurn;
            if (mWords.size() != 3 || mWords[2] != "upright")
                return "'turn' takes a piece's name (or 'all') and 'upright'";
            mStep->mName = mWords[1];
            return "";
        }
        if (word == "type") {
            // Takes the line rather than mWords, so that runs of blanks inside the text survive. A
            // second blank after "type" belongs to the text, but blanks at the line's end do not,
            // since Parse passes the trimmed line.
            mStep->mWord = Word::kType;
            // The text as written after the word and its one space.
            const std::string text = line.size() > 5 ? line.substr(5) : "";
            if (text.empty()) return "'type' takes the text to type";
            mStep->mTyped = Utf8ToAnsi(text);
            // A character the code page lacks does not survive the way there and back, so the
            // comparison refuses the step instead of letting other text be typed.
            if (AnsiToUtf8(mStep->mTyped) != text) return "text the game's 8-bit code page can hold";
            return "";
        }
        if (word == "key") {
            mStep->mWord = Word::kKey;
            // A wrong number of words ends at the same end() as an unknown key, so one message
            // serves both.
            auto key = mWords.size() == 2 ? KeyNames().find(mWords[1]) : KeyNames().end();
            if (key == KeyNames().end())
                return "'key' takes a key: Return, Escape, BackSpace, Tab, F1 to F12 or a letter";
            mStep->mKey = key->second;
            return "";
        }
        if (word == "wait" || word == "expect") {
            mStep->mWord = word == "wait" ? Word::kWait : Word::kExpect;
            const RouteCondition* condition = mWords.size() > 1 ? FindRouteCondition(mWords[1]) : nullptr;
            if (!condition || (condition->mWaitOnly && mStep->mWord == Word::kExpect))
                return "'" + word + "' takes what it " + (word == "wait" ? "waits for" : "expects") + ": " +
                       ConditionsFor(mStep->mWord) +
                       (mWords.size() > 1 ? "; not '" + mWords[1] + "'" : std::string());
            // The count is tested before mCheck runs, because checks index the words without
            // looking at their number: "expect state Door open" needs 2 + 2 = 4 words. A
            // kSomeWords condition gets any number, even none, so its own check has to deal with
            // that.
            if (condition->mWords != kSomeWords &&
                mWords.size() != static_cast<size_t>(condition->mWords) + 2)
                return "'" + word + " " + condition->mName + "' takes " + std::to_string(condition->mWords) +
                       (condition->mWords == 1 ? " word" : " words");
            mStep->mCondition = condition->mName;
            mStep->mArguments.assign(mWords.begin() + 2, mWords.end());
            const std::string problem = condition->mCheck(mStep->mArguments);
            return problem.empty() ? "" : "'" + word + " " + condition->mName + "' takes " + problem;
        }
        if (word == "shot") {
            mStep->mWord = Word::kShot;
            if (mWords.size() != 2 || !IsPlainName(mWords[1]))
                return "'shot' takes a picture's name of letters, digits, '-' and '_'";
            mStep->mName = mWords[1];
            return "";
        }
        if (word == "restart" || word == "quit") {
            mStep->mWord = word == "restart" ? Word::kRestart : Word::kQuit;
            if (mWords.size() != 1) return "nothing after '" + word + "'";
            return "";
        }
        return "a step (" + std::string(kWords) + "), not '" + word + "'";
    }

private:
    // "click TARGET until CONDITION ...": the condition, one "expect" could ask, after "until".
    std::string ReadUntil(size_t at) {
        // at equals the number of words when nothing follows "until"; that leaves condition null,
        // as an unknown word does.
        const RouteCondition* condition = at < mWords.size() ? FindRouteCondition(mWords[at]) : nullptr;
        if (!condition || condition->mWaitOnly)
            return "'until' takes what must hold: " + ConditionsFor(RouteStep::Word::kExpect) +
                   (at < mWords.size() ? "; not '" + mWords[at] + "'" : std::string());
        // at is the index of the condition's name: in "click button OK until scene Hall" it is 4,
        // and 4 + 1 + 1 = 6 words are needed.
        if (condition->mWords != kSomeWords &&
            mWords.size() != at + 1 + static_cast<size_t>(condition->mWords))
            return "'until " + std::string(condition->mName) + "' takes " +
                   std::to_string(condition->mWords) + (condition->mWords == 1 ? " word" : " words");
        mStep->mCondition = condition->mName;
        mStep->mArguments.assign(mWords.begin() + static_cast<std::ptrdiff_t>(at) + 1, mWords.end());
        const std::string problem = condition->mCheck(mStep->mArguments);
        return problem.empty() ? "" : "'until " + std::string(condition->mName) + "' takes " + problem;
    }

    // Leaves wait-only conditions out for "expect". ReadUntil asks with kExpect too, so its
    // message lists just what "until" accepts.
    static std::string ConditionsFor(RouteStep::Word word) {
        std::string names;
        for (const RouteCondition& condition : RouteConditions())
            if (!(condition.mWaitOnly && word == RouteStep::Word::kExpect))
                names += (names.empty() ? "" : ", ") + std::string(condition.mName);
        return names;
    }

    std::string ReadTarget(size_t* at, RouteTarget* target) {
        // Reads the target that starts at word *at and moves *at past it, by two words for a named
        // kind and three for a point. On a problem *at stays, and the callers stop there.
        const std::string kinds = TargetKindNames() + " with a name, or 'at' with a game point";
        if (*at >= mWords.size()) return kinds;
        const std::string& kind = mWords[*at];
        if (kind == "at") {
            target->mKind = "at";
            if (*at + 2 >= mWords.size()) return "'at' takes the point's x and y";
            if (!ReadNumber(mWords[*at + 1], &target->mX) || !ReadNumber(mWords[*at + 2], &target->mY))
                return "'at' takes the point's x and y as whole numbers";
            *at += 3;
            return "";
        }
        if (!FindTargetKind(kind)) return kinds + "; not '" + kind + "'";
        if (*at + 1 >= mWords.size()) return "the " + kind + "'s name";
        target->mKind = kind;
        target->mName = mWords[*at + 1];
        *at += 2;
        return "";
    }

    const std::vector<std::string>& mWords;
    RouteStep* mStep;
};

} // namespace

bool Route::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    // One byte more than the limit tells a file of exactly kMaxBytes from a larger one without
    // reading the rest of it.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A shorter file ends the read early and sets the stream's fail state, which is normal here;
    // the number of bytes read is what counts.
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxBytes) {
        *error = path + ": not a route: larger than " + std::to_string(kMaxBytes >> 20) + " MB";
        return false;
    }
    // Parse's message begins with a line number or a blank, so the ':' gives "PATH:12: expected
    // ..." or "PATH: not a route ...".
    if (!Parse(text, error)) {
        *error = path + ":" + *error;
        return false;
    }
    return true;
}

bool Route::Parse(const std::string& text, std::string* error) {
    // Steps read before a bad line stay in mSteps after a failure, so the list is to be used only
    // when the answer is true.
    mSteps.clear();
    if (!IsText(text)) {
        *error = " not a route: not UTF-8 text";
        return false;
    }
    std::set<std::string> chapters;
    std::string chapter;
    // The byte-order mark some editors begin a UTF-8 file with.
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        // The limit holds for comment lines as well, and a '\r' at the end still counts towards
        // it.
        if (end - start > kMaxLineBytes) {
            *error = std::to_string(number) + ": expected at most " + std::to_string(kMaxLineBytes) +
                     " bytes on a line";
            return false;
        }
        std::string line = text.substr(start, end - start);
        // Goes one past the text's size when the last line has no line break; the loop's test then
        // ends the reading.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trimmed(line);
        // Skipped lines have already been counted, so numbers in messages match the file. A '#'
        // further along a line is an ordinary character.
        if (trimmed.empty() || trimmed[0] == '#') continue;
        RouteStep step;
        step.mLine = number;
        step.mText = trimmed;
        const std::string problem = StepReader(Words(trimmed), &step).Read(trimmed);
        if (!problem.empty()) {
            *error = std::to_string(number) + ": expected " + problem;
            return false;
        }
        if (step.mWord == RouteStep::Word::kChapter) {
            // FindChapter answers with the first match, so a second chapter of the same name could
            // not be reached.
            if (!chapters.insert(step.mName).second) {
                *error = std::to_string(number) + ": expected a new chapter's name; '" + step.mName +
                         "' has been used before";
                return false;
            }
            // Set before the step is stored, so that a chapter's own step belongs to that chapter.
            chapter = step.mName;
        }
        // Looking at the last stored step is enough: once it is "quit", any further step is
        // refused, and just blank and comment lines may follow.
        if (!mSteps.empty() && mSteps.back().mWord == RouteStep::Word::kQuit) {
            *error = std::to_string(number) + ": expected the end of the route after 'quit' (line " +
                     std::to_string(mSteps.back().mLine) + ")";
            return false;
        }
        step.mChapter = chapter;
        mSteps.push_back(std::move(step));
    }
    if (mSteps.empty()) {
        *error = " not a route: it has no steps";
        return false;
    }
    return true;
}

int Route::FindChapter(const std::string& name) const {
    for (size_t i = 0; i < mSteps.size(); ++i)
        if (mSteps[i].mWord == RouteStep::Word::kChapter && mSteps[i].mName == name)
            return static_cast<int>(i);
    return -1;
}
