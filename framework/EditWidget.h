#pragma once

#include "framework/ColorWidget.h"

#include <string>
#include <vector>

class EditListener;
class Font;

// The single-line text entry field: caret, selection, a one-step undo that toggles, clipboard
// cut, copy and paste, an optional mask character, limits by characters and by pixel width,
// horizontal scrolling and word selection by double click. Main thread only.
//
// Colours: 0 background, 1 outline, 2 text, 3 selection and caret, 4 selected text.
class EditWidget : public ColorWidget {
public:
    using Widget::MouseUp;

    // The platform's system caret, used only on tablets. Until set, nothing happens.
    enum class CaretAction { Create, Show, Move, Hide, Destroy };
    static void SetSystemCaretHook(void (*hook)(CaretAction action, int x, int y));

    explicit EditWidget(EditListener* listener); // listener not owned
    ~EditWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    bool WantsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;

    virtual void ProcessKey(int key, char c);
    virtual void SelectWord();
    // Owns copies of both fonts; the width-check font may be null.
    virtual void SetFont(Font* font, Font* widthCheckFont = nullptr);
    // Selects the whole text.
    virtual void SetText(const std::string& text, bool keepScroll = false);
    virtual bool IsWordChar(char c);
    virtual int GetCharAt(int x, int y);
    virtual void Resize(int x, int y, int width, int height);
    virtual void ScrollToCursor(bool fast);

    // The text as drawn: the mask character once per character of the text, or the text.
    const std::string& GetDisplayText();
    bool HasSelection() const { return mHighlight != -1 && mHighlight != mCursor; }
    // The field's font, made on first use (a system font of size 10) when none was set, so
    // that typing, pasting, the limits and scrolling measure the text as it will be drawn,
    // also before the first draw.
    Font* GetFont();

    struct WidthCheckFont {
        Font* mFont; // owned
        int mWidth;  // <= 0: max pixels applies
    };

    std::string mText;
    std::string mDisplayText;
    Font* mFont = nullptr; // owned
    std::vector<WidthCheckFont> mWidthCheckFonts;
    EditListener* mListener;
    bool mCaretVisible = false;
    bool mShowAsFocused = false;
    bool mWordSelecting = false;
    int mCursor = 0;
    int mHighlight = -1;
    int mBlinkCounter = 0;
    int mBlinkPeriod = 40;
    int mScroll = 0;
    int mMaxChars = -1;
    int mMaxPixels = -1;
    char mMaskChar = 0;
    std::string mUndoText;
    int mUndoCursor = 0;
    int mUndoHighlight = 0;
    int mLastEditPosition = 0;

private:
    // ProcessKey's steps. Each key's step says what it did; FinishKey then applies the limits,
    // keeps the caret in view, asks the listener and keeps the undo state.
    struct KeyEdit {
        bool pushUndo = false;      // the key began a new undo step
        bool keepHighlight = false; // the selection stays although shift is up
    };
    KeyEdit CopyOrCutKey(bool cut);
    KeyEdit PasteKey();
    KeyEdit BackspaceKey();
    KeyEdit DeleteKey();
    void MoveLeftKey(bool control, bool shift);
    void MoveRightKey(bool control, bool shift);
    KeyEdit TypeKey(char c);
    void FinishKey(const KeyEdit& edit, bool clearHighlight, const std::string& oldText, int oldCursor,
                   int oldHighlight);

    int TextWidth(int begin, int end);
    void DeleteSelection();
    void EnforceLimits();
    void PlaceSystemCaret();
    bool ShiftDown() const;
    bool ControlDown() const;
};
