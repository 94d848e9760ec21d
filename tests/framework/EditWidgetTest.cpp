/*
 * Exercises a text field mostly by sending keys and characters through the widget manager to the
 * focused field, then reads its text, cursor, selection anchor and scroll directly. Key presses
 * and typed characters are separate paths: editing and arrow keys go through KeyDown, while text,
 * clipboard commands and undo arrive through KeyChar. The fixture uses a fixed-width font so that
 * pixel positions can be worked out by hand, and a listener that refuses '#' and can veto whole
 * texts. The last test builds its own application, because it needs a field to which no font was
 * given.
 */
#include "framework/EditWidget.h"

#include "framework/EditListener.h"
#include "graphics/SysFont.h"
#include "tests/framework/ScreenTestSupport.h"
#include "tests/framework/WidgetTestSupport.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <functional>

namespace {

// Ctrl with a letter arrives as a control character numbered by the letter's place in the
// alphabet: C is 3, V 22, X 24 and Z 26.
constexpr char kCopy = 3;
constexpr char kPaste = 22;
constexpr char kCut = 24;
constexpr char kUndo = 26;
// From here on these are virtual key codes for KeyDown, not characters.
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kLeft = 37;
constexpr int kRight = 39;
constexpr int kDelete = 46;

class TestListener : public EditListener {
public:
    void EditTextEntered(int, const std::string& text) override { mEntered.push_back(text); }
    // Records each key the field asks about and allows it, so mKeys shows which keys reach the
    // listener at all.
    bool AllowKey(int, int key) override {
        mKeys.push_back(key);
        return true;
    }
    // Refusing one printable character lets the typing and pasting tests tell a filtered character
    // from one the font lacks.
    bool AllowChar(int, char c) override { return c != '#'; }
    // An empty function allows every text, so a test opts into the veto by assigning one.
    bool AllowText(int, const std::string& text) override { return !allowText || allowText(text); }

    std::vector<std::string> mEntered;
    std::vector<int> mKeys;
    std::function<bool(const std::string&)> allowText;
};

class EditWidgetTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        mEdit = new EditWidget(&mListener);
        FixedFont font;
        // The font is a local that dies with SetUp, so the tests rely on the field keeping its own
        // copy.
        mEdit->SetFont(&font);
        mEdit->Resize(0, 0, 200, 20);
        mManager->AddWidget(mEdit);
        // Without focus the manager would have no field to pass the keys to.
        mManager->SetFocus(mEdit);
    }

    void Type(const std::string& text) {
        for (char c : text)
            mManager->KeyChar(c);
    }
    void Press(int key) {
        mManager->KeyDown(key);
        mManager->KeyUp(key);
    }
    // Presses key while the modifier is held.
    void PressWith(int modifier, int key) {
        mManager->KeyDown(modifier);
        Press(key);
        mManager->KeyUp(modifier);
    }
    void PressWith(int modifier, char c) {
        mManager->KeyDown(modifier);
        mManager->KeyChar(c);
        mManager->KeyUp(modifier);
    }
    // SetText selects the whole text, so the next character typed would replace it. Clearing the
    // anchor to -1, meaning no selection, and placing the cursor by hand gives a plain editing
    // position.
    void Start(const std::string& text, int cursor) {
        mEdit->SetText(text);
        mEdit->mHighlight = -1;
        mEdit->mCursor = cursor;
    }

    TestListener mListener;
    EditWidget* mEdit = nullptr;
};

TEST_F(EditWidgetTest, TypingAfterSetTextReplacesTheWholeText) {
    // The selection runs from the anchor mHighlight to the cursor, here 0 to 5, the whole word.
    mEdit->SetText("hello");
    EXPECT_EQ(mEdit->mCursor, 5);
    EXPECT_EQ(mEdit->mHighlight, 0);
    Type("x");
    EXPECT_EQ(mEdit->mText, "x");
    EXPECT_EQ(mEdit->mCursor, 1);
    EXPECT_EQ(mEdit->mHighlight, -1);
}

TEST_F(EditWidgetTest, UndoTogglesAndGroupsConsecutiveEdits) {
    Type("abc");
    mManager->KeyChar(kUndo);
    EXPECT_EQ(mEdit->mText, "");
    // A second undo restores what the first took away, so undo works as a toggle between two
    // states.
    mManager->KeyChar(kUndo);
    EXPECT_EQ(mEdit->mText, "abc");

    Start("abcdef", 6);
    Press(kBackspace);
    Press(kBackspace);
    Press(kBackspace);
    EXPECT_EQ(mEdit->mText, "abc");
    mManager->KeyChar(kUndo);
    EXPECT_EQ(mEdit->mText, "abcdef");

    // Moving elsewhere starts a new step.
    Start("abcdef", 6);
    Press(kBackspace);
    Press(kBackspace);
    // Two backspaces leave "abcd" with the cursor at 4. Moving to 3 closes that group, so the next
    // backspace removes 'c' in a step of its own and undo brings back only that letter.
    Press(kLeft);
    Press(kBackspace);
    EXPECT_EQ(mEdit->mText, "abd");
    mManager->KeyChar(kUndo);
    EXPECT_EQ(mEdit->mText, "abcd");
}

TEST_F(EditWidgetTest, DeleteAndSelectionEditing) {
    Start("abcdef", 2);
    Press(kDelete);
    EXPECT_EQ(mEdit->mText, "abdef");
    // With Shift held the anchor stays at 2 while the cursor walks to 4, selecting "de" in
    // "abdef". Typing Z replaces those two letters and leaves the cursor behind it, at 3.
    mManager->KeyDown(kShift);
    Press(kRight);
    Press(kRight);
    mManager->KeyUp(kShift);
    EXPECT_EQ(mEdit->mHighlight, 2);
    EXPECT_EQ(mEdit->mCursor, 4);
    Type("Z");
    EXPECT_EQ(mEdit->mText, "abZf");
    EXPECT_EQ(mEdit->mCursor, 3);
}

TEST_F(EditWidgetTest, ClipboardCopyCutAndPaste) {
    // A null clip marks a copy or cut of "secret"; otherwise clip is pasted into an empty field.
    // The mask 0 shows plain text, and a maxChars of -1 sets no limit.
    struct Case {
        const char* name;
        char mask;
        const char* clip;
        int maxChars;
        const char* expectText;
        const char* expectClip;
    };
    // A masked field copies its mask characters, not the secret. Pasting "ab#c\r\ndef" drops the
    // refused '#' and stops at the line break, giving "abc", while the clipboard keeps its full
    // text.
    const Case cases[] = {
        {"copy", 0, nullptr, -1, "secret", "secret"},
        {"masked copy", '*', nullptr, -1, "secret", "******"},
        {"cut", 0, nullptr, -1, "", "secret"},
        {"paste up to the line break", 0, "ab#c\r\ndef", -1, "abc", "ab#c\r\ndef"},
        {"paste past the limit", 0, "0123456789", 5, "01234", "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mEdit->mMaskChar = c.mask;
        mEdit->mMaxChars = c.maxChars;
        if (c.clip != nullptr) {
            mEdit->SetText("");
            mApp.CopyToClipboard(c.clip);
            mManager->KeyChar(kPaste);
        } else {
            // SetText selects everything, so the copy or cut that follows takes all six letters
            // without any selecting keys.
            mEdit->SetText("secret");
            mManager->KeyChar(std::string(c.name) == "cut" ? kCut : kCopy);
        }
        EXPECT_EQ(mEdit->mText, c.expectText);
        EXPECT_EQ(mApp.GetClipboard(), c.expectClip);
        EXPECT_EQ(mEdit->mCursor, static_cast<int>(mEdit->mText.size()));
    }
}

TEST_F(EditWidgetTest, ListenerVetoesTextsCharactersAndSeesEnter) {
    mEdit->SetText("abc");
    // The veto covers the whole edit: typing x would replace the selected "abc", and a refusal
    // must leave text, cursor and selection as they were, not just drop the letter.
    mListener.allowText = [](const std::string& text) { return text.find('x') == std::string::npos; };
    Type("x");
    EXPECT_EQ(mEdit->mText, "abc");
    EXPECT_EQ(mEdit->mCursor, 3);
    EXPECT_EQ(mEdit->mHighlight, 0);

    mListener.allowText = nullptr;
    Start("", 0);
    Type("a#b");
    EXPECT_EQ(mEdit->mText, "ab");
    Press(kEnter);
    EXPECT_EQ(mListener.mEntered, std::vector<std::string>{"ab"});

    // Letter keys only arrive as characters.
    mListener.mKeys.clear();
    Press('A');
    Press('Z');
    Press(kLeft);
    EXPECT_EQ(mListener.mKeys, std::vector<int>{kLeft});
    EXPECT_EQ(mEdit->mText, "ab");
}

TEST_F(EditWidgetTest, WordMovesWithControl) {
    struct Case {
        const char* text;
        int from;
        int key;
        std::vector<int> stops;
    };
    // Each stop is the cursor after one more Ctrl+arrow. Going left from inside "two" stops at its
    // start, 4, then at 0. Going right from the space at 3 passes over "two" to 8, while from 0 it
    // stops at 4.
    const Case cases[] = {
        {"one two", 6, kLeft, {4, 0}},
        {"one two three", 3, kRight, {8}},
        {"one two three", 0, kRight, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
        Start(c.text, c.from);
        for (int stop : c.stops) {
            PressWith(kControl, c.key);
            EXPECT_EQ(mEdit->mCursor, stop);
        }
    }
}

TEST_F(EditWidgetTest, ClicksPlaceTheCursorAndDoubleClickSelectsAWord) {
    Start("one two three", 0);
    // Glyphs are 10 wide from x 0; past a character from its middle + 5.
    EXPECT_EQ(mEdit->GetCharAt(9, 0), 0);
    EXPECT_EQ(mEdit->GetCharAt(10, 0), 1);
    // A position far beyond the text gives its length, 13, not an index out of range.
    EXPECT_EQ(mEdit->GetCharAt(500, 0), 13);

    mEdit->MouseDown(42, 5, 0, 2); // on the 'w' of "two"
    mEdit->MouseUp(42, 5, 0, 2);
    EXPECT_EQ(mEdit->mHighlight, 4);
    EXPECT_EQ(mEdit->mCursor, 7);

    // By the same rule 35 lies past three characters and 75 past seven, so the press sets the
    // anchor at 3 and the drag moves the cursor to 7.
    mEdit->MouseDown(35, 5, 0, 1);
    mEdit->MouseDrag(75, 5);
    mEdit->MouseUp(75, 5, 0, 1);
    EXPECT_EQ(mEdit->mHighlight, 3);
    EXPECT_EQ(mEdit->mCursor, 7);
}

TEST_F(EditWidgetTest, ScrollingFollowsTheCursorAndNeverHangs) {
    mEdit->Resize(0, 0, 58, 20); // room for 5 glyphs
    Start("", 0);
    Type("abcdefgh");
    // With the first four characters scrolled off, the cursor at 8 stands 40 pixels into the 50
    // available.
    EXPECT_EQ(mEdit->mScroll, 4);
    Press(36); // home
    EXPECT_EQ(mEdit->mScroll, 0);

    // A glyph wider than the field.
    mEdit->Resize(0, 0, 20, 20);
    mEdit->SetText("", true);
    Type("W");
    EXPECT_EQ(mEdit->mScroll, 0);
    Type("W");
    EXPECT_EQ(mEdit->mText, "WW");
    EXPECT_EQ(mEdit->mScroll, 1);

    // 8 pixels or narrower never scrolls right.
    mEdit->SetText("", true);
    mEdit->Resize(0, 0, 8, 20);
    mEdit->SetText("abcdefgh");
    EXPECT_EQ(mEdit->mScroll, 0);
}

TEST_F(EditWidgetTest, WidthLimitsCutTheText) {
    // Three glyphs of 10 pixels fill the limit exactly, so the fourth letter is refused.
    mEdit->mMaxPixels = 30;
    Type("abcd");
    EXPECT_EQ(mEdit->mText, "abc");
    EXPECT_EQ(mEdit->mCursor, 3);

    // A limit below the selection's far end still leaves a valid selection.
    mEdit->mMaxPixels = -1;
    mEdit->SetText("abcdef");
    // The limit is lowered after six characters are in and selected, and the next key cuts the
    // text to "ab". An anchor or cursor left beyond 2 would make the following cut index past the
    // end.
    mEdit->mMaxChars = 2;
    mManager->KeyDown(kShift);
    Press(kLeft);
    mManager->KeyUp(kShift);
    EXPECT_LE(mEdit->mHighlight, static_cast<int>(mEdit->mText.size()));
    EXPECT_EQ(mEdit->mText, "ab");
    mManager->KeyChar(kCut);
    EXPECT_EQ(mEdit->mText, "");
}

TEST_F(EditWidgetTest, DrawsCaretAndSelectionBands) {
    RecordingImage image(40, 20);
    mEdit->Resize(0, 0, 40, 20);
    Start("ab", 1);
    mEdit->mCaretVisible = true;
    Graphics g(&image);
    mEdit->Draw(&g);
    // Glyphs of the test font appear as filled rectangles too, so one list shows background,
    // letters, caret and selection in drawing order. Empty rectangles are skipped, and the red
    // channel alone tells white from black.
    auto fills = [&image] {
        std::vector<std::string> out;
        for (const SlotCall& c : image.TakeCalls())
            if (c.slot == "FillRect" && c.rect.width > 0)
                out.push_back(std::to_string(c.rect.x) + "," + std::to_string(c.rect.y) + " " +
                              std::to_string(c.rect.width) + "x" + std::to_string(c.rect.height) +
                              (c.color.r == 255 ? " white" : " black"));
        return out;
    };
    // Background, the two glyphs, then the 2-pixel caret and the glyph part over it inverted.
    EXPECT_EQ(fills(), (std::vector<std::string>{"0,0 40x20 white", "4,3 10x14 black", "14,3 10x14 black",
                                                 "14,3 2x14 black", "14,3 2x14 white"}));

    // A selection of "b": a band of colour 3 with the glyph in colour 4.
    mEdit->mHighlight = 2;
    mEdit->Draw(&g);
    EXPECT_EQ(fills(), (std::vector<std::string>{"0,0 40x20 white", "4,3 10x14 black", "14,3 10x14 black",
                                                 "14,3 10x14 black", "14,3 10x14 white"}));
}

} // namespace

namespace {

// FixedFont without a glyph for 0x81, one of the bytes Windows-1252 leaves undefined.
class FontWithoutX81 : public FixedFont {
public:
    // A width of 0 is how the font reports that it has no glyph.
    int CharWidth(char c) override { return c == '\x81' ? 0 : FixedFont::CharWidth(c); }
    // A copy must be of this type as well, or the field's own font would lose the missing glyph.
    Font* Duplicate() override { return new FontWithoutX81(*this); }
};

} // namespace

// Bytes from 0x80 up are Windows-1252 characters: typed or pasted, each is taken when the font
// draws it, like any other, and the listener sees the byte; control bytes are never typed.
TEST_F(EditWidgetTest, HighBytesAreCharactersWhenTheFontHasThem) {
    FontWithoutX81 font;
    mEdit->SetFont(&font);
    Start("", 0);
    // Three bytes are dropped for different reasons: 0x81 has no glyph, 0x05 is a control byte and
    // '#' is refused by the listener. A hex escape takes in every hex digit after it, so take care
    // when changing the letter that follows one.
    Type("Caf\xE9 \x80\x81\x05\xFF#");
    EXPECT_EQ(mEdit->mText, "Caf\xE9 \x80\xFF");
    EXPECT_EQ(mEdit->mCursor, 7);

    mEdit->SetText("");
    mApp.CopyToClipboard("na\xEFve\x81\xE8#");
    mManager->KeyChar(kPaste);
    EXPECT_EQ(mEdit->mText, "na\xEFve\xE8");
}

// A field without a font makes its own on first use; the pixel limit and the glyph filter then
// hold for keys typed before it was ever drawn.
TEST(EditWidgetDefaultFont, LimitsAndFilterHoldBeforeTheFirstDraw) {
    HeadlessApp app;
    app.Init();
    ASSERT_NE(app.mRenderer, nullptr);
    auto* edit = new EditWidget(nullptr);
    edit->Resize(0, 0, 200, 20);
    // The limit can only be applied by measuring text, which forces the field to have a font at
    // the first key.
    edit->mMaxPixels = 40;
    app.mWidgetManager->AddWidget(edit);
    app.mWidgetManager->SetFocus(edit);
    for (int i = 0; i < 20; ++i)
        app.mWidgetManager->KeyChar('W');
    app.mWidgetManager->KeyChar('\xE9');

    ASSERT_NE(dynamic_cast<SysFont*>(edit->mFont), nullptr);
    Font* font = edit->GetFont();
    EXPECT_EQ(font, edit->mFont);
    const int wWidth = font->StringWidth("W");
    ASSERT_GT(wWidth, 0);
    ASSERT_LE(wWidth, 40);
    // The real font's width is not known here, so the expected prefix is computed: a 15-pixel W
    // would give 40 / 15 = 2 letters. The accented letter may still fit in the remaining 10, hence
    // the checks on prefix and total width instead of the exact text.
    const std::string kept(static_cast<size_t>(40 / wWidth), 'W');
    EXPECT_EQ(edit->mText.substr(0, kept.size()), kept);
    EXPECT_LE(font->StringWidth(edit->mText), 40);

    // The accented letter has a glyph, so it is kept where there was room for it.
    edit->SetText("");
    app.mWidgetManager->KeyChar('\xE9');
    app.mWidgetManager->KeyChar('\x01');
    EXPECT_EQ(edit->mText, "\xE9");
}
