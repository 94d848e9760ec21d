/*
 * Edits one line of text in a field that scrolls sideways. A key or character goes through
 * ProcessKey to one handler, which changes the text and cursor and reports in a KeyEdit whether to
 * store an undo state or keep the selection; FinishKey then applies the limits, scrolls, and asks
 * the listener to accept the result. mCursor, mHighlight and mScroll are character indexes into
 * mText. The selection lies between mCursor and mHighlight, and a highlight of -1 means none.
 */
#include "framework/EditWidget.h"

#include "framework/EditListener.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The key codes are Windows virtual key codes. The kChar values are the control characters that
// Ctrl with C, V, X and Z produces, numbered by the letter's place in the alphabet.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyShift = 16;
constexpr int kKeyControl = 17;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;
constexpr char kCharCopy = 3;
constexpr char kCharPaste = 22;
constexpr char kCharCut = 24;
constexpr char kCharUndo = 26;
constexpr int kCursorArrow = 0;
constexpr int kCursorText = 3;
// The text keeps this margin at both sides, hence the mWidth - 8 used for its visible width.
constexpr int kTextInset = 4;

// Shared by all fields; while it is null, caret requests do nothing.
void (*sCaretHook)(EditWidget::CaretAction, int, int) = nullptr;

void Caret(EditWidget::CaretAction action, int x = 0, int y = 0) {
    if (sCaretHook != nullptr) sCaretHook(action, x, y);
}

} // namespace

void EditWidget::SetSystemCaretHook(void (*hook)(CaretAction, int, int)) {
    sCaretHook = hook;
}

EditWidget::EditWidget(EditListener* listener) : mListener(listener) {
    mColors.clear();
    // The indexes as Draw uses them: 0 background, 1 outline, 2 text, 3 fill behind the selection
    // and caret, 4 text on that fill.
    SetColor(0, Color(255, 255, 255, 255));
    SetColor(1, Color(0, 0, 0, 255));
    SetColor(2, Color(0, 0, 0, 255));
    SetColor(3, Color(0, 0, 0, 255));
    SetColor(4, Color(255, 255, 255, 255));
}

EditWidget::~EditWidget() {
    delete mFont;
    for (WidthCheckFont& entry : mWidthCheckFonts)
        delete entry.mFont;
}

const std::string& EditWidget::GetDisplayText() {
    if (mMaskChar == 0) return mText;
    // The mask is one character repeated, so only a change of length calls for a new string.
    // Keeping the length equal to mText's lets the same indexes serve both.
    if (mDisplayText.size() != mText.size()) mDisplayText.assign(mText.size(), mMaskChar);
    return mDisplayText;
}

bool EditWidget::ShiftDown() const {
    return mManager != nullptr && mManager->mKeyDown[kKeyShift];
}

bool EditWidget::ControlDown() const {
    return mManager != nullptr && mManager->mKeyDown[kKeyControl];
}

Font* EditWidget::GetFont() {
    if (mFont == nullptr) {
        // Made on first use, so a field can be measured before it has been given a font.
        KivoAppBase* app = mManager != nullptr ? mManager->mApp : gKivoApp;
        mFont = new SysFont(app, "Arial Unicode MS", 10);
    }
    return mFont;
}

// Width of the display text's characters [begin, end).
int EditWidget::TextWidth(int begin, int end) {
    const std::string& shown = GetDisplayText();
    const int length = static_cast<int>(shown.size());
    // begin is clamped first because std::clamp needs its lower bound not to exceed the upper.
    // Indexes outside the text, such as a cursor of -1, are thereby measured as its nearest end.
    begin = std::clamp(begin, 0, length);
    end = std::clamp(end, begin, length);
    return GetFont()->StringWidth(shown.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

void EditWidget::SetText(const std::string& text, bool keepScroll) {
    mText = text;
    mCursor = static_cast<int>(mText.size());
    // With the cursor at the end this selects the whole text, so the next character typed replaces
    // it.
    mHighlight = 0;
    // Despite its name the flag sends the view back to the start of the text; without it the view
    // follows the cursor.
    if (keepScroll)
        mScroll = 0;
    else
        ScrollToCursor(true);
    MarkDirty();
}

void EditWidget::SetFont(Font* font, Font* widthCheckFont) {
    delete mFont;
    mFont = font != nullptr ? font->Duplicate() : nullptr;
    for (WidthCheckFont& entry : mWidthCheckFonts)
        delete entry.mFont;
    mWidthCheckFonts.clear();
    // A width of -1 makes EnforceLimits use mMaxPixels for this font.
    if (widthCheckFont != nullptr) mWidthCheckFonts.push_back({widthCheckFont->Duplicate(), -1});
}

void EditWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(static_cast<float>(x), static_cast<float>(y), width, height);
    ScrollToCursor(false);
}

// Only ASCII letters and digits, the underscore and the zero character belong to words, so
// accented letters act as separators.
bool EditWidget::IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == 0;
}

void EditWidget::KeyDown(int key) {
    // Letter keys arrive again as characters.
    if (!(key >= 'A' && key <= 'Z') && (mListener == nullptr || mListener->AllowKey(mId, key)))
        ProcessKey(key, 0);
    // The base class gets the key even when the listener refused it.
    Widget::KeyDown(key);
}

void EditWidget::KeyChar(char c) {
    ProcessKey(0, c);
}

// Needs a selection: a highlight of -1 would become a huge start index and make erase throw. The
// callers test HasSelection first.
void EditWidget::DeleteSelection() {
    const int start = std::min(mCursor, mHighlight);
    const int end = std::max(mCursor, mHighlight);
    mText.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    mCursor = start;
    mHighlight = -1;
}

// Cuts from the end of the text, wherever the cursor is, first to the character limit and then to
// the pixel limits. With several width-check fonts the text has to fit in all those that have a
// limit.
void EditWidget::EnforceLimits() {
    // -1 means no limit; any other negative value empties the text.
    if (mMaxChars != -1 && static_cast<int>(mText.size()) > mMaxChars)
        mText.resize(static_cast<size_t>(std::max(mMaxChars, 0)));
    auto trim = [this](Font* font, int limit) {
        while (!mText.empty() && font->StringWidth(mText) > limit)
            mText.pop_back();
    };
    if (!mWidthCheckFonts.empty()) {
        for (WidthCheckFont& entry : mWidthCheckFonts) {
            const int limit = entry.mWidth > 0 ? entry.mWidth : mMaxPixels;
            if (limit > 0) trim(entry.mFont, limit);
        }
    } else if (mMaxPixels > 0) {
        trim(GetFont(), mMaxPixels);
    }
}

void EditWidget::ProcessKey(int key, char c) {
    // A modifier pressed by itself must not clear the selection or count as an edit.
    if (key == kKeyShift || key == kKeyControl) return;
    const bool shift = ShiftDown();
    const bool control = ControlDown();
    // Anchors a new selection where the cursor stands, before the key moves it.
    if (shift && mHighlight == -1) mHighlight = mCursor;
    // FinishKey needs the state from before the key, to store it for undo or to go back to it if
    // the listener refuses the new text.
    const std::string oldText = mText;
    const int oldCursor = mCursor;
    const int oldHighlight = mHighlight;
    const int length = static_cast<int>(mText.size());

    KeyEdit edit;
    if (c == kCharCopy || c == kCharCut) {
        edit = CopyOrCutKey(c == kCharCut);
    } else if (c == kCharPaste) {
        edit = PasteKey();
    } else if (c == kCharUndo) {
        // Undo swaps the present and the stored state, so a second undo brings the edit back. -1
        // keeps later edits from joining the run before it, except one that starts at the very
        // beginning of the text.
        mLastEditPosition = -1;
        std::swap(mText, mUndoText);
        std::swap(mCursor, mUndoCursor);
        std::swap(mHighlight, mUndoHighlight);
        edit.keepHighlight = true;
    } else if (key == kKeyBackspace) {
        edit = BackspaceKey();
    } else if (key == kKeyEnter) {
        if (mListener != nullptr) mListener->EditTextEntered(mId, mText);
    } else if (key == kKeyEnd) {
        mCursor = length;
    } else if (key == kKeyHome) {
        mCursor = 0;
    } else if (key == kKeyLeft) {
        MoveLeftKey(control, shift);
    } else if (key == kKeyRight) {
        MoveRightKey(control, shift);
    } else if (key == kKeyDelete) {
        edit = DeleteKey();
    } else {
        // Keys not handled above arrive with c = 0, which TypeKey rejects without touching the
        // selection.
        edit = TypeKey(c);
    }
    FinishKey(edit, !shift && !edit.keepHighlight, oldText, oldCursor, oldHighlight);
}

EditWidget::KeyEdit EditWidget::CopyOrCutKey(bool cut) {
    KeyEdit edit;
    if (!HasSelection()) return edit;
    const int start = std::min(mCursor, mHighlight);
    const int end = std::max(mCursor, mHighlight);
    KivoAppBase* app = mManager != nullptr ? mManager->mApp : nullptr;
    // Copies the display text, so a masked field gives away its mask characters and not what was
    // typed.
    if (app != nullptr)
        app->CopyToClipboard(
            GetDisplayText().substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    if (cut) {
        DeleteSelection();
        edit.pushUndo = true;
    } else {
        edit.keepHighlight = true;
    }
    return edit;
}

EditWidget::KeyEdit EditWidget::PasteKey() {
    KeyEdit edit;
    KivoAppBase* app = mManager != nullptr ? mManager->mApp : nullptr;
    const std::string clip = app != nullptr ? app->GetClipboard() : std::string();
    if (clip.empty()) return edit;
    std::string filtered;
    for (char ch : clip) {
        // The field holds one line, so a paste ends at the first line break.
        if (ch == '\r' || ch == '\n') break;
        // Characters that have no width in the font or that the listener refuses are left out one
        // by one; the rest is still pasted.
        if (GetFont()->CharWidth(ch) != 0 && (mListener == nullptr || mListener->AllowChar(mId, ch)))
            filtered += ch;
    }
    if (HasSelection()) DeleteSelection();
    mText.insert(static_cast<size_t>(std::clamp(mCursor, 0, static_cast<int>(mText.size()))), filtered);
    mCursor += static_cast<int>(filtered.size());
    edit.pushUndo = true;
    return edit;
}

EditWidget::KeyEdit EditWidget::BackspaceKey() {
    KeyEdit edit;
    const int length = static_cast<int>(mText.size());
    if (length == 0) return edit;
    if (HasSelection()) {
        DeleteSelection();
        edit.pushUndo = true;
        return edit;
    }
    const int oldCursor = mCursor;
    if (mCursor > 0 && mCursor <= length) mText.erase(static_cast<size_t>(mCursor - 1), 1);
    // At the start of the text this gives -1, which FinishKey clamps back to 0.
    --mCursor;
    mHighlight = -1;
    // Edits that follow on from each other share one undo state, so a single undo takes back the
    // whole run. Backspace at cursor 5 leaves the cursor at 4 and mLastEditPosition at 3; the next
    // one finds 4 == 3 + 1 and stores nothing.
    if (oldCursor != mLastEditPosition + 1) edit.pushUndo = true;
    mLastEditPosition = oldCursor - 2;
    return edit;
}

EditWidget::KeyEdit EditWidget::DeleteKey() {
    KeyEdit edit;
    const int length = static_cast<int>(mText.size());
    if (length == 0) return edit;
    if (HasSelection()) {
        DeleteSelection();
        edit.pushUndo = true;
        return edit;
    }
    if (mCursor >= 0 && mCursor < length) mText.erase(static_cast<size_t>(mCursor), 1);
    // Delete leaves the cursor in place, so a run of deletes is recognised by an unchanged
    // position.
    if (mCursor != mLastEditPosition) edit.pushUndo = true;
    mLastEditPosition = mCursor;
    return edit;
}

void EditWidget::MoveLeftKey(bool control, bool shift) {
    if (control) {
        // Skips separators and then the word before them: in "one two" the cursor goes from 7 to
        // 4, then to 0.
        while (mCursor > 0 && !IsWordChar(mText[static_cast<size_t>(mCursor - 1)]))
            --mCursor;
        while (mCursor > 0 && IsWordChar(mText[static_cast<size_t>(mCursor - 1)]))
            --mCursor;
    } else if (shift || mHighlight == -1) {
        --mCursor;
    } else {
        // Without Shift a selection collapses to its left end instead of moving the cursor on by
        // one.
        mCursor = std::min(mCursor, mHighlight);
    }
}

void EditWidget::MoveRightKey(bool control, bool shift) {
    const int length = static_cast<int>(mText.size());
    if (control) {
        // Looks one character ahead and stops just short of the next word; the step below
        // completes the move. In "one two" the loops take the cursor from 0 to 3, and the step
        // makes it 4.
        while (mCursor < length - 1 && IsWordChar(mText[static_cast<size_t>(mCursor + 1)]))
            ++mCursor;
        while (mCursor < length - 1 && !IsWordChar(mText[static_cast<size_t>(mCursor + 1)]))
            ++mCursor;
    }
    if (shift || mHighlight == -1)
        ++mCursor;
    else
        mCursor = std::max(mCursor, mHighlight);
}

EditWidget::KeyEdit EditWidget::TypeKey(char c) {
    KeyEdit edit;
    // Compared unsigned, so that Windows-1252's letters from 0x80 up are characters like
    // any other, whatever the signedness of char: the font decides whether it has them.
    const bool visible = static_cast<unsigned char>(c) > 31 && GetFont()->StringWidth(std::string(1, c)) > 0;
    if (!visible || (mListener != nullptr && !mListener->AllowChar(mId, c))) {
        // A refused character leaves the selection as it was.
        edit.keepHighlight = true;
        return edit;
    }
    const int length = static_cast<int>(mText.size());
    if (!HasSelection()) {
        mCursor = std::clamp(mCursor, 0, length);
        mText.insert(static_cast<size_t>(mCursor), 1, c);
        // Typing on from the last insertion joins its run: after a character goes in at 4 the
        // cursor is 5, which equals 4 + 1.
        if (mCursor != mLastEditPosition + 1) edit.pushUndo = true;
        mLastEditPosition = mCursor;
    } else {
        const int start = std::min(mCursor, mHighlight);
        const int end = std::max(mCursor, mHighlight);
        mText.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), 1, c);
        mCursor = start;
        // Replacing a selection always stores its own undo state.
        edit.pushUndo = true;
    }
    ++mCursor;
    mHighlight = -1;
    // Scrolls by single characters first, so that the ten-character steps in FinishKey find the
    // cursor already in view and typing does not make the text jump.
    ScrollToCursor(false);
    return edit;
}

void EditWidget::FinishKey(const KeyEdit& edit, bool clearHighlight, const std::string& oldText,
                           int oldCursor, int oldHighlight) {
    // The limits go first, since they can shorten the text that the cursor and highlight are then
    // clamped to.
    EnforceLimits();
    const int newLength = static_cast<int>(mText.size());
    mCursor = std::clamp(mCursor, 0, newLength);
    // A limit may cut the text below the selection's other end.
    if (mHighlight > newLength) mHighlight = newLength;
    if (mCursor != oldCursor) {
        // Restarts the blink so that the caret stays visible while it moves.
        mBlinkCounter = 0;
        mCaretVisible = true;
    }
    ScrollToCursor(true);
    if (clearHighlight || mHighlight == mCursor) mHighlight = -1;

    // A refusal restores text, cursor and highlight and leaves the stored undo state alone.
    if (mListener != nullptr && !mListener->AllowText(mId, mText)) {
        mText = oldText;
        mCursor = oldCursor;
        mHighlight = oldHighlight;
    } else if (edit.pushUndo) {
        mUndoText = oldText;
        mUndoCursor = oldCursor;
        mUndoHighlight = oldHighlight;
    }
    MarkDirty();
}

int EditWidget::GetCharAt(int x, int /*y*/) {
    const int length = static_cast<int>(GetDisplayText().size());
    int result = 0;
    for (int i = mScroll; i < length; ++i) {
        // A click past the middle of a character lands behind it. With characters 10 wide and no
        // scrolling, the first one's middle counts as 5 + 5 = 10: x = 9 gives 0 and x = 10 gives
        // 1.
        if (x >= (TextWidth(mScroll, i) + TextWidth(mScroll, i + 1)) / 2 + 5) result = i + 1;
    }
    return result;
}

void EditWidget::MouseDown(int x, int y, int /*button*/, int clicks) {
    mHighlight = -1;
    mCursor = GetCharAt(x, y);
    if (clicks > 1) {
        mWordSelecting = true;
        SelectWord();
    }
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MouseDrag(int x, int y) {
    // The first drag after a press fixes the selection's other end where the press put the cursor.
    if (mHighlight == -1) mHighlight = mCursor;
    mCursor = GetCharAt(x, y);
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MouseUp(int x, int y, int /*button*/, int /*clicks*/) {
    if (mHighlight == mCursor) mHighlight = -1;
    if (mWordSelecting) {
        // After a multiple click the release picks the word under the pointer afresh, dropping
        // what a drag in between had selected.
        mHighlight = -1;
        mCursor = GetCharAt(x, y);
        mWordSelecting = false;
        SelectWord();
    }
    MarkDirty();
}

void EditWidget::SelectWord() {
    // Works on the display text, so word limits inside a masked text do not show. With '*' as
    // mask, just one character is selected.
    const std::string& shown = GetDisplayText();
    const int length = static_cast<int>(shown.size());
    if (mCursor >= length || mCursor < 0) return;
    // Grows both ways from the cursor: at 5 in "one two" the highlight moves back to 4 and the
    // cursor on to 7.
    mHighlight = mCursor;
    while (mHighlight > 0 && IsWordChar(shown[static_cast<size_t>(mHighlight - 1)]))
        --mHighlight;
    while (mCursor < length - 1 && IsWordChar(shown[static_cast<size_t>(mCursor + 1)]))
        ++mCursor;
    if (mCursor < length) ++mCursor;
}

void EditWidget::MouseEnter() {
    if (mManager != nullptr && mManager->mApp != nullptr) mManager->mApp->SetCursor(kCursorText);
}

void EditWidget::MouseLeave() {
    if (mManager != nullptr && mManager->mApp != nullptr) mManager->mApp->SetCursor(kCursorArrow);
}

// Moves mScroll until the cursor is in view, ten characters at a time when fast. mCursor must not
// be negative: mScroll stops at 0, so the first loop would not end.
void EditWidget::ScrollToCursor(bool fast) {
    const int step = fast ? 10 : 1;
    while (mCursor < mScroll) {
        mScroll = std::max(mScroll - step, 0);
        MarkDirty();
    }
    const int length = static_cast<int>(GetDisplayText().size());
    while (mWidth > 8 && TextWidth(0, mCursor) - TextWidth(0, mScroll) >= mWidth - 8) {
        const int next = std::min(mScroll + step, length - 1);
        // One character wider than the field would otherwise keep this loop going for ever.
        if (next <= mScroll) break;
        mScroll = next;
        MarkDirty();
    }
}

void EditWidget::PlaceSystemCaret() {
    KivoAppBase* app = mManager != nullptr ? mManager->mApp : nullptr;
    if (app == nullptr) return;
    const WidgetPoint at = GetAbsolutePosition();
    // Keeps the caret at least 10 pixels inside the application's area; the inner max keeps the
    // range valid when that area is very small.
    const int x = std::clamp(static_cast<int>(at.x), 10, std::max(10, app->mWidth - 10));
    const int y = std::clamp(static_cast<int>(at.y), 10, std::max(10, app->mHeight - 10));
    Caret(CaretAction::Move, x, y);
}

void EditWidget::GotFocus() {
    Widget::GotFocus();
    KivoAppBase* app = mManager != nullptr ? mManager->mApp : nullptr;
    if (app != nullptr && app->mTablet) {
        // The caret is created and placed before it is shown, and LostFocus hides it before
        // destroying it.
        Caret(CaretAction::Create);
        PlaceSystemCaret();
        Caret(CaretAction::Show);
    }
    mCaretVisible = true;
    mBlinkCounter = 0;
    MarkDirty();
}

void EditWidget::LostFocus() {
    Widget::LostFocus();
    KivoAppBase* app = mManager != nullptr ? mManager->mApp : nullptr;
    if (app != nullptr && app->mTablet) {
        Caret(CaretAction::Hide);
        Caret(CaretAction::Destroy);
    }
    mCaretVisible = false;
    MarkDirty();
}

void EditWidget::Update() {
    Widget::Update();
    if (!mHasFocus) return;
    KivoAppBase* app = mManager != nullptr ? mManager->mApp : nullptr;
    // Repeated on each update because the field may have moved.
    if (app != nullptr && app->mTablet) PlaceSystemCaret();
    // The caret flips once the counter passes the period: with a period of 40, on the 41st update.
    if (++mBlinkCounter > mBlinkPeriod) {
        MarkDirty();
        mBlinkCounter = 0;
        mCaretVisible = !mCaretVisible;
    }
}

void EditWidget::Draw(Graphics* g) {
    Font* font = GetFont();
    g->SetColor(mColors[0]);
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetFont(font);
    // Saved after SetFont, so restoring it between the passes drops the clip and colour but keeps
    // the font.
    const GraphicsState saved = *g;
    const std::string& shown = GetDisplayText();
    const std::string visible =
        shown.substr(static_cast<size_t>(std::clamp(mScroll, 0, static_cast<int>(shown.size()))));
    const int fontHeight = font->GetHeight();
    const int textY = (mHeight - fontHeight) / 2 + font->GetAscent();
    const int limit = std::max(mWidth - 8, 0);

    // The first pass draws the text in its plain colour. The second is clipped to the selection or
    // caret, fills that strip and draws the same text over it, so a character cut by the edge
    // shows both colours.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            g->ClipRect(kTextInset, 0, static_cast<float>(mWidth - 8), static_cast<float>(mHeight));
            g->SetColor(mColors[2]);
        } else {
            const int scrolled = TextWidth(0, mScroll);
            const int cursorX = TextWidth(0, mCursor) - scrolled;
            // Without a selection the strip runs from the cursor to 2 pixels after it; when the
            // caret is hidden both ends meet and nothing shows. With a selection, the cursor's end
            // shifts by 2 pixels as it blinks.
            int c = cursorX + (mCaretVisible ? 0 : 2);
            int h = HasSelection() ? TextWidth(0, mHighlight) - scrolled : cursorX + 2;
            // Parts of the selection scrolled out of view are cut off at the edges of the text
            // area.
            c = std::clamp(c, 0, limit);
            h = std::clamp(h, 0, limit);
            g->ClipRect(static_cast<float>(std::min(c, h) + kTextInset),
                        static_cast<float>((mHeight - fontHeight) / 2), static_cast<float>(std::abs(h - c)),
                        static_cast<float>(fontHeight));
            if (mHasFocus || mShowAsFocused) {
                g->SetColor(mColors[3]);
                g->FillRect(0, 0, mWidth, mHeight);
                g->SetColor(mColors[4]);
            } else {
                // Without focus the strip is redrawn in the plain text colour, so neither caret
                // nor selection is visible.
                g->SetColor(mColors[2]);
            }
        }
        g->DrawString(visible, kTextInset, textY);
        g->CopyState(saved);
    }
    // Drawn last, so that the background and the selection do not cover the outline.
    g->SetColor(mColors[1]);
    g->DrawRectOutline(mWidth, mHeight);
}
