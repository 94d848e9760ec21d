/*
 * Builds a set of small modal windows straight on SDL surfaces and FreeType glyphs, without a
 * widget toolkit. The public calls for the crash, details and progress windows fill a Window with
 * Controls, open it, loop in Run until an event handler or the tick sets mResult, then close it
 * and translate that result. Handlers change only the state and mark it dirty; Draw repaints
 * everything from that state. Wrapped lines are not stored: drawing, scrolling and caret code call
 * Wrap again with the same font and width, so they agree. Text is held as Windows-1252 and
 * converted from or to UTF-8 where it meets SDL.
 */
#include "platform/win32/SdlCrashWindows.h"

#include <SDL2/SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/win32/CodePage.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Colours are 0xAARRGGBB, the layout of the ARGB8888 canvas, because Text blends into the canvas
// pixels directly with these channel positions.
constexpr Uint32 kFaceColor = 0xFFF0F0F0;
constexpr Uint32 kTextColor = 0xFF000000;
constexpr Uint32 kDisabledText = 0xFF6D6D6D;
constexpr Uint32 kEditColor = 0xFFFFFFFF;
constexpr Uint32 kBorderColor = 0xFF7A7A7A;
constexpr Uint32 kLightColor = 0xFFFFFFFF;
constexpr Uint32 kShadowColor = 0xFFA0A0A0;
constexpr Uint32 kDarkColor = 0xFF404040;
constexpr Uint32 kTrackColor = 0xFFE6E6E6;
constexpr Uint32 kThumbColor = 0xFFC2C2C2;
constexpr int kScrollBarWidth = 17;

// Action ids of the windows' buttons; 0 means closed (the close box or Escape).
enum Action {
    // Doubles as "still running": Run loops for as long as mResult has this value, so it must stay
    // different from the id of any button and from 0.
    kActionNone = -1,
    kActionClose = 0,
    kActionSend,
    kActionCloseNow,
    kActionContinue,
    kActionAbort
};

// One rendered character. mLeft goes from the pen to the bitmap's left edge, mTop from the
// baseline up to its first row, and mAlpha holds mWidth * mHeight coverage bytes with no padding
// between rows.
struct Glyph {
    int mWidth = 0, mHeight = 0, mLeft = 0, mTop = 0, mAdvance = 0;
    std::vector<uint8_t> mAlpha;
};

// The metric-compatible faces the project installs (fonts-liberation2), by file name.
const char* const kFontFolders[] = {"/usr/share/fonts/truetype/liberation2/",
                                    "/usr/share/fonts/truetype/liberation/"};

// Owns one FreeType face and renders its characters on first use, keeping them in a table. The
// library must outlive it, because the destructor hands the face back.
class Font {
public:
    // file is the face's file among the installed ones; pattern the fontconfig name to ask
    // for when it is not there ("Arial:bold"). The height is -MulDiv(points, 96, 72).
    Font(FT_Library library, const char* file, const char* pattern, int points) {
        // The first folder that yields a face wins; a failed open resets mFace to null so that the
        // next folder, and then fontconfig, gets its turn.
        for (const char* folder : kFontFolders) {
            if (!mFace && FT_New_Face(library, (std::string(folder) + file).c_str(), 0, &mFace) != 0)
                mFace = nullptr;
        }
        if (!mFace) FindWithFontconfig(library, pattern);
        if (!mFace) return;
        // Points to pixels at 96 dpi, rounded to the nearest: 8 points give (768 + 36) / 72 = 11,
        // 10 points give 996 / 72 = 13.
        FT_Set_Pixel_Sizes(mFace, 0, static_cast<FT_UInt>((points * 96 + 36) / 72));
        // FreeType gives these metrics in 64ths of a pixel; the shift keeps whole pixels.
        mAscent = static_cast<int>(mFace->size->metrics.ascender >> 6);
        mLineHeight = static_cast<int>(mFace->size->metrics.height >> 6);
    }
    ~Font() {
        if (mFace) FT_Done_Face(mFace);
    }
    bool Ok() const { return mFace != nullptr; }
    int Ascent() const { return mAscent; }
    int LineHeight() const { return mLineHeight; }

    // The program's text is Windows-1252: one glyph per byte.
    const Glyph& Get(unsigned char c) {
        // The table has a fixed size, so the returned reference stays valid for the life of the
        // Font, also across later calls.
        Glyph& g = mGlyphs[c];
        if (mLoaded[c]) return g;
        // Marked before the attempt, so a character that cannot be rendered is tried once and then
        // stays an empty glyph without width.
        mLoaded[c] = true;
        // Control characters take no room and draw nothing, which lets line breaks and tabs stay
        // in the text without a special case in the callers.
        if (c < 32 || FT_Load_Char(mFace, AnsiToCodePoint(c), FT_LOAD_RENDER) != 0) return g;
        // The face has one glyph slot, which the next FT_Load_Char overwrites; everything needed
        // later is copied out here.
        FT_GlyphSlot slot = mFace->glyph;
        g.mWidth = static_cast<int>(slot->bitmap.width);
        g.mHeight = static_cast<int>(slot->bitmap.rows);
        g.mLeft = slot->bitmap_left;
        g.mTop = slot->bitmap_top;
        g.mAdvance = static_cast<int>(slot->advance.x >> 6);
        g.mAlpha.resize(static_cast<size_t>(g.mWidth) * static_cast<size_t>(g.mHeight));
        // Copied row by row because FreeType's rows may be padded: pitch is the step between rows
        // in bytes, and can exceed the width.
        for (int y = 0; y < g.mHeight; ++y) {
            std::copy_n(slot->bitmap.buffer + y * slot->bitmap.pitch, g.mWidth,
                        g.mAlpha.begin() + y * g.mWidth);
        }
        return g;
    }

    // Sums whole-pixel advances without kerning, exactly as Text moves its pen, so centred labels
    // and the caret line up with what is drawn. A range running past the end of the text is cut
    // there.
    int Width(const std::string& text, size_t from, size_t count) {
        int w = 0;
        for (size_t i = from; i < from + count && i < text.size(); ++i)
            w += Get(static_cast<unsigned char>(text[i])).mAdvance;
        return w;
    }

private:
    // Asks fontconfig for the closest installed face, which may be of another family than the one
    // named. On failure mFace stays null and Ok() reports it.
    void FindWithFontconfig(FT_Library library, const char* pattern) {
        if (!FcInit()) return;
        FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
        if (!wanted) return;
        // Both substitutions have to precede FcFontMatch, which expects a pattern completed with
        // the configuration's rules and the defaults.
        FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
        FcDefaultSubstitute(wanted);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, wanted, &result);
        // The path string belongs to the match pattern, so the face is opened before the pattern
        // is destroyed.
        FcChar8* path = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
            FT_New_Face(library, reinterpret_cast<const char*>(path), 0, &mFace) != 0)
            mFace = nullptr;
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(wanted);
    }

    FT_Face mFace = nullptr;
    int mAscent = 0, mLineHeight = 0;
    std::array<Glyph, 256> mGlyphs;
    std::array<bool, 256> mLoaded{};
};

// A wrapped line as a byte range of the original text. The range leaves out the line break but
// includes the blank at which the line was wrapped.
struct Line {
    size_t mStart = 0, mLength = 0;
};

// Lines of the text at the width: paragraphs end at '\n' (a '\r' before it is not shown),
// and break after the last blank that fits, or inside a word longer than the width.
std::vector<Line> Wrap(Font& font, const std::string& text, int width) {
    std::vector<Line> lines;
    size_t p = 0;
    for (;;) {
        size_t end = text.find('\n', p);
        size_t paragraphEnd = end == std::string::npos ? text.size() : end;
        size_t visibleEnd = paragraphEnd;
        if (visibleEnd > p && text[visibleEnd - 1] == '\r') --visibleEnd;
        size_t s = p;
        // An empty paragraph still yields a line, so the result has at least one entry even for an
        // empty text. CaretLine's callers and PlaceCaret index the result without checking and
        // depend on this.
        if (s == visibleEnd) lines.push_back({s, 0});
        while (s < visibleEnd) {
            int w = 0;
            size_t i = s, lastBlank = std::string::npos;
            while (i < visibleEnd) {
                int advance = font.Get(static_cast<unsigned char>(text[i])).mAdvance;
                // The test i > s lets the first character through even if it is wider than the
                // line; without it s would not advance and the loop would not end.
                if (w + advance > width && i > s) break;
                w += advance;
                if (text[i] == ' ') lastBlank = i;
                ++i;
            }
            // When the whole rest fits, i has reached visibleEnd and blanks do not matter.
            // Otherwise, with room for 8 equal characters, "hello world" stops at i = 8 with
            // lastBlank = 5, so the line is "hello " and the next starts at 6 with "world".
            // Without a blank the word is cut at i.
            size_t lineEnd = i < visibleEnd && lastBlank != std::string::npos ? lastBlank + 1 : i;
            lines.push_back({s, lineEnd - s});
            s = lineEnd;
        }
        // Tested after the paragraph was handled, so a text ending in a line break gets a last
        // empty line on which the caret can stand.
        if (end == std::string::npos) break;
        p = end + 1;
    }
    return lines;
}

// One struct serves all kinds: mAction matters for buttons, mScroll for fields with a scroll bar,
// mCaret and mMaxLength for kInput. The font is borrowed and must outlive the control.
struct Control {
    enum Kind { kStatic, kLabel, kText, kInput, kButton };
    Kind mKind = kStatic;
    SDL_Rect mRect{};
    std::string mText;
    Font* mFont = nullptr;
    bool mEnabled = true;
    int mAction = kActionNone;
    int mScroll = 0; // first line shown
    // Byte offset into mText, from 0 to its size; the caret stands before the character at that
    // offset.
    size_t mCaret = 0;
    // Limit in bytes, with a line break counting as two. Insert accepts nothing while this is 0,
    // so an input field needs it set.
    int mMaxLength = 0;

    // Read-only text takes the focus too, so that the keyboard can scroll it.
    bool Focusable() const { return mEnabled && (mKind == kButton || mKind == kInput || mKind == kText); }
    bool HasScrollBar() const { return mKind == kText || mKind == kInput; }
    // The part of the rectangle that text may cover, and the width to wrap at. A text field of {8,
    // 92, 384, 168} gives x 12, y 95, height 162, and width 376 less the 17 of the scroll bar,
    // 359.
    SDL_Rect TextArea() const {
        int inset = HasScrollBar() ? 2 : 0;
        SDL_Rect r{mRect.x + inset + 2, mRect.y + inset + 1, mRect.w - 2 * inset - 4,
                   mRect.h - 2 * inset - 2};
        if (HasScrollBar()) r.w -= kScrollBarWidth;
        return r;
    }
    SDL_Rect ScrollBar() const {
        return {mRect.x + mRect.w - 2 - kScrollBarWidth, mRect.y + 2, kScrollBarWidth, mRect.h - 4};
    }
    // Whole lines only, and at least one, so that paging moves by something and ScrollGeometry has
    // a divisor above zero.
    int VisibleLines() const { return std::max(1, TextArea().h / std::max(1, mFont->LineHeight())); }
};

// The right and bottom edges are outside, so controls that touch do not both claim a pixel.
bool Inside(const SDL_Rect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

// The state of one open dialog. Focus, press and drag are indexes into mControls with -1 for none,
// so the list must keep its order while the window runs.
struct Window {
    SDL_Window* mWindow = nullptr;
    SDL_Surface* mCanvas = nullptr; // drawn here, then copied to the window
    std::vector<Control> mControls;
    int mFocus = -1;
    int mPressed = -1;  // button held down
    int mDragging = -1; // text field whose scroll thumb is held
    // Distance from the top of the thumb to the point where it was grabbed; keeps the thumb from
    // jumping to the pointer when a drag starts.
    int mDragOffset = 0;
    int mResult = kActionNone;
    bool mDirty = true;
    bool mCaretOn = true;
    Uint32 mCaretTick = 0;
};

} // namespace

// Holds what the windows share, the fonts and the FreeType library, and the drawing and input code
// that works on a Window passed in.
struct SdlCrashWindows::Impl {
    bool mVideo = false;
    FT_Library mLibrary = nullptr;
    std::unique_ptr<Font> mTahoma8, mTahoma10Bold, mArial9Bold, mCourier8;

    Impl() {
        // A plain memory framebuffer is all a small dialog needs; an accelerated one would load
        // (and at window close unload) a GL driver for nothing.
        if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION))
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        mVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (FT_Init_FreeType(&mLibrary) != 0) mLibrary = nullptr;
        // Without FreeType the font pointers stay null. Otherwise all four are created together,
        // which is why Ready tests only the first pointer before asking each font.
        if (!mLibrary) return;
        mTahoma8 = std::make_unique<Font>(mLibrary, "LiberationSans-Regular.ttf", "Tahoma", 8);
        mTahoma10Bold = std::make_unique<Font>(mLibrary, "LiberationSans-Bold.ttf", "Tahoma:bold", 10);
        mArial9Bold = std::make_unique<Font>(mLibrary, "LiberationSans-Bold.ttf", "Arial:bold", 9);
        mCourier8 = std::make_unique<Font>(mLibrary, "LiberationMono-Regular.ttf", "Courier New", 8);
    }
    ~Impl() {
        // The fonts go first: FT_Done_FreeType also frees the faces still open, and a Font
        // destroyed after it would release its face a second time.
        mTahoma8.reset();
        mTahoma10Bold.reset();
        mArial9Bold.reset();
        mCourier8.reset();
        if (mLibrary) FT_Done_FreeType(mLibrary);
        // SDL video stays up, as the window layer keeps it: shutting it down unloads the
        // display driver's libraries, and the report process ends right after anyway.
    }
    bool Ready() const {
        return mVideo && mTahoma8 && mTahoma8->Ok() && mTahoma10Bold->Ok() && mArial9Bold->Ok() &&
               mCourier8->Ok();
    }

    // Creates the window hidden and shows it once the canvas exists. On false it may leave a
    // window behind, so the caller calls Close in either case.
    bool Open(Window& w, const char* caption, int x, int y, int width, int height) {
        w.mWindow = SDL_CreateWindow(caption, x, y, width, height, SDL_WINDOW_HIDDEN);
        if (!w.mWindow) return false;
        w.mCanvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!w.mCanvas) return false;
        // Runs only if the caller chose no focus; the first input field then gets it, so the user
        // can type at once.
        for (size_t i = 0; i < w.mControls.size() && w.mFocus < 0; ++i) {
            if (w.mControls[i].mKind == Control::kInput) w.mFocus = static_cast<int>(i);
        }
        SDL_ShowWindow(w.mWindow);
        SDL_RaiseWindow(w.mWindow);
        UpdateTextInput(w);
        return true;
    }

    // Copes with a window that was only partly opened, and clears the pointers so that a second
    // call frees nothing.
    void Close(Window& w) {
        SDL_StopTextInput();
        if (w.mCanvas) SDL_FreeSurface(w.mCanvas);
        if (w.mWindow) SDL_DestroyWindow(w.mWindow);
        w.mCanvas = nullptr;
        w.mWindow = nullptr;
    }

    // SDL delivers SDL_TEXTINPUT only while text input is started, so this has to follow each
    // change of focus.
    void UpdateTextInput(Window& w) {
        bool typing = w.mFocus >= 0 && w.mControls[static_cast<size_t>(w.mFocus)].mKind == Control::kInput;
        if (typing)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }

    // ---- drawing ----

    void Fill(Window& w, SDL_Rect r, Uint32 color) { SDL_FillRect(w.mCanvas, &r, color); }

    // A one-pixel bevel. The bottom and right edges are drawn last, so the top right and bottom
    // left corners take bottomRight's colour.
    void Frame(Window& w, SDL_Rect r, Uint32 topLeft, Uint32 bottomRight) {
        Fill(w, {r.x, r.y, r.w, 1}, topLeft);
        Fill(w, {r.x, r.y, 1, r.h}, topLeft);
        Fill(w, {r.x, r.y + r.h - 1, r.w, 1}, bottomRight);
        Fill(w, {r.x + r.w - 1, r.y, 1, r.h}, bottomRight);
    }

    void Text(Window& w, Font& font, int x, int top, const std::string& text, size_t from, size_t count,
              Uint32 color, const SDL_Rect& clip) {
        auto* pixels = static_cast<Uint32*>(w.mCanvas->pixels);
        // SDL gives the pitch in bytes; divided by 4 it is the row step in Uint32 pixels.
        int pitch = w.mCanvas->pitch / 4;
        int baseline = top + font.Ascent();
        for (size_t i = from; i < from + count && i < text.size(); ++i) {
            const Glyph& g = font.Get(static_cast<unsigned char>(text[i]));
            for (int gy = 0; gy < g.mHeight; ++gy) {
                int py = baseline - g.mTop + gy;
                // Pixels are written without SDL's own clipping, so the canvas bounds are checked
                // as well as the clip rectangle; a glyph may reach beyond either.
                if (py < clip.y || py >= clip.y + clip.h || py < 0 || py >= w.mCanvas->h) continue;
                for (int gx = 0; gx < g.mWidth; ++gx) {
                    int px = x + g.mLeft + gx;
                    if (px < clip.x || px >= clip.x + clip.w || px < 0 || px >= w.mCanvas->w) continue;
                    unsigned a = g.mAlpha[static_cast<size_t>(gy * g.mWidth + gx)];
                    if (a == 0) continue;
                    Uint32& d = pixels[py * pitch + px];
                    // Blends one channel by coverage. Black on the face grey 0xF0 with a = 128
                    // gives (0 * 128 + 240 * 127) / 255 = 119.
                    auto mix = [a](Uint32 dst, Uint32 src, int shift) {
                        unsigned dc = (dst >> shift) & 0xFF, sc = (src >> shift) & 0xFF;
                        return ((sc * a + dc * (255 - a)) / 255) << shift;
                    };
                    d = 0xFF000000u | mix(d, color, 16) | mix(d, color, 8) | mix(d, color, 0);
                }
            }
            x += g.mAdvance;
        }
    }

    void DrawControl(Window& w, int index) {
        Control& c = w.mControls[static_cast<size_t>(index)];
        bool focused = index == w.mFocus;
        switch (c.mKind) {
        case Control::kButton: {
            bool down = index == w.mPressed;
            Fill(w, c.mRect, kFaceColor);
            SDL_Rect inner = c.mRect;
            // The focus shows as a dark outer frame, and the bevel moves one pixel inwards to make
            // room for it.
            if (focused) {
                Frame(w, inner, kDarkColor, kDarkColor);
                inner = {inner.x + 1, inner.y + 1, inner.w - 2, inner.h - 2};
            }
            if (down)
                Frame(w, inner, kShadowColor, kShadowColor);
            else
                Frame(w, inner, kLightColor, kDarkColor);
            int width = c.mFont->Width(c.mText, 0, c.mText.size());
            // A pressed button's label moves one pixel right and down, together with the flat
            // frame, to look pushed in.
            int x = c.mRect.x + (c.mRect.w - width) / 2 + (down ? 1 : 0);
            int y = c.mRect.y + (c.mRect.h - c.mFont->LineHeight()) / 2 + (down ? 1 : 0);
            Text(w, *c.mFont, x, y, c.mText, 0, c.mText.size(), c.mEnabled ? kTextColor : kDisabledText,
                 c.mRect);
            break;
        }
        case Control::kLabel: {
            Fill(w, c.mRect, kFaceColor);
            Text(w, *c.mFont, c.mRect.x + 2, c.mRect.y + (c.mRect.h - c.mFont->LineHeight()) / 2, c.mText, 0,
                 c.mText.size(), kTextColor, c.mRect);
            break;
        }
        // Covers kStatic, kText and kInput: all three wrap their text, but only the last two have
        // a border and a scroll bar.
        default: {
            bool editable = c.mKind == Control::kInput;
            Fill(w, c.mRect, editable ? kEditColor : kFaceColor);
            if (c.HasScrollBar()) {
                Frame(w, c.mRect, kBorderColor, kBorderColor);
                DrawScrollBar(w, c);
            }
            SDL_Rect area = c.TextArea();
            std::vector<Line> lines = Wrap(*c.mFont, c.mText, area.w);
            int lineHeight = c.mFont->LineHeight();
            for (int i = c.mScroll; i < static_cast<int>(lines.size()); ++i) {
                int top = area.y + (i - c.mScroll) * lineHeight;
                // A line that starts inside the area but does not fit is still drawn, and Text
                // clips it.
                if (top >= area.y + area.h) break;
                const Line& l = lines[static_cast<size_t>(i)];
                Text(w, *c.mFont, area.x, top, c.mText, l.mStart, l.mLength, kTextColor, area);
            }
            if (editable && focused && w.mCaretOn) {
                int line = CaretLine(lines, c.mCaret);
                const Line& l = lines[static_cast<size_t>(line)];
                // CaretLine picks a line starting at or before the caret, so this unsigned
                // difference cannot wrap.
                int x = area.x + c.mFont->Width(c.mText, l.mStart, c.mCaret - l.mStart);
                int top = area.y + (line - c.mScroll) * lineHeight;
                // The caret is left out when its line has been scrolled out of view; one pixel of
                // overhang at the bottom is accepted.
                if (line >= c.mScroll && top + lineHeight <= area.y + area.h + 1)
                    Fill(w, {x, top, 1, lineHeight}, kTextColor);
            }
            break;
        }
        }
    }

    // The scroll bar: an arrow box at each end, the track between, and the thumb.
    void ScrollGeometry(Control& c, int* lineCount, int* trackTop, int* trackHeight, int* thumbTop,
                        int* thumbHeight) {
        // Results are in window coordinates. With a track of 130 pixels, 40 lines, 10 of them
        // visible, and mScroll 15, the thumb is 130 * 10 / 40 = 32 high and starts (130 - 32) * 15
        // / 30 = 49 below the top of the track.
        SDL_Rect bar = c.ScrollBar();
        *lineCount = static_cast<int>(Wrap(*c.mFont, c.mText, c.TextArea().w).size());
        *trackTop = bar.y + kScrollBarWidth;
        *trackHeight = std::max(0, bar.h - 2 * kScrollBarWidth);
        int visible = c.VisibleLines();
        // Counting at least the visible lines makes the thumb fill the track, and no more, when
        // the text is short.
        int total = std::max(*lineCount, visible);
        *thumbHeight = std::max(8, *trackHeight * visible / total);
        // At least 1, because it divides below and a text that fits has nothing to scroll.
        int range = std::max(1, total - visible);
        *thumbTop = *trackTop + (*trackHeight - *thumbHeight) * c.mScroll / range;
    }

    void DrawScrollBar(Window& w, Control& c) {
        SDL_Rect bar = c.ScrollBar();
        Fill(w, bar, kTrackColor);
        int lines, trackTop, trackHeight, thumbTop, thumbHeight;
        ScrollGeometry(c, &lines, &trackTop, &trackHeight, &thumbTop, &thumbHeight);
        // When all lines fit, the bar stays in place with grey arrows and no thumb, so the wrap
        // width does not depend on the length of the text.
        bool scrolls = lines > c.VisibleLines();
        for (int end = 0; end < 2; ++end) {
            SDL_Rect box{bar.x, end == 0 ? bar.y : bar.y + bar.h - kScrollBarWidth, kScrollBarWidth,
                         kScrollBarWidth};
            Fill(w, box, kFaceColor);
            Frame(w, box, kLightColor, kShadowColor);
            Uint32 arrow = scrolls ? kTextColor : kDisabledText;
            // Four rows of 1, 3, 5 and 7 pixels around column 8, the middle of the 17-pixel box.
            // The upper arrow widens downwards from row 6, the lower one upwards from row 10.
            for (int row = 0; row < 4; ++row) {
                int y = end == 0 ? box.y + 6 + row : box.y + 10 - row;
                Fill(w, {box.x + 8 - row, y, 2 * row + 1, 1}, arrow);
            }
        }
        if (scrolls) {
            SDL_Rect thumb{bar.x, thumbTop, kScrollBarWidth, thumbHeight};
            Fill(w, thumb, kThumbColor);
            Frame(w, thumb, kLightColor, kShadowColor);
        }
    }

    // Takes the last line that starts at or before the caret, relying on Wrap's ascending order.
    // With lines starting at 0 and 6, a caret at 6 belongs to the second line.
    static int CaretLine(const std::vector<Line>& lines, size_t caret) {
        int line = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].mStart <= caret) line = static_cast<int>(i);
        }
        return line;
    }

    void Draw(Window& w) {
        Fill(w, {0, 0, w.mCanvas->w, w.mCanvas->h}, kFaceColor);
        for (size_t i = 0; i < w.mControls.size(); ++i)
            DrawControl(w, static_cast<int>(i));
        // Fetched anew for each draw, because SDL invalidates a window's surface when the window
        // is resized.
        SDL_Surface* screen = SDL_GetWindowSurface(w.mWindow);
        if (screen) {
            SDL_BlitSurface(w.mCanvas, nullptr, screen, nullptr);
            SDL_UpdateWindowSurface(w.mWindow);
        }
        w.mDirty = false;
    }

    // ---- input ----

    void ScrollBy(Control& c, int lines) {
        // Positive moves down. The clamp lets callers pass any step, and stops where the last line
        // reaches the bottom of the field.
        int count = static_cast<int>(Wrap(*c.mFont, c.mText, c.TextArea().w).size());
        c.mScroll = std::clamp(c.mScroll + lines, 0, std::max(0, count - c.VisibleLines()));
    }

    void ShowCaret(Control& c) {
        std::vector<Line> lines = Wrap(*c.mFont, c.mText, c.TextArea().w);
        int line = CaretLine(lines, c.mCaret);
        int visible = c.VisibleLines();
        if (line < c.mScroll) c.mScroll = line;
        if (line >= c.mScroll + visible) c.mScroll = line - visible + 1;
    }

    // Shared by typing, Return and pasting. Text beyond mMaxLength is cut off rather than refused
    // as a whole. The caret must lie within the text, as std::string::insert throws beyond its
    // end.
    void Insert(Control& c, const std::string& text) {
        std::string accepted;
        for (char ch : text) {
            if (static_cast<int>(c.mText.size() + accepted.size()) >= c.mMaxLength) break;
            // The cast matters where char is signed: Windows-1252 letters from 0x80 up would be
            // negative and be dropped as control characters.
            if (static_cast<unsigned char>(ch) >= 32 || ch == '\r' || ch == '\n' || ch == '\t')
                accepted += ch;
        }
        c.mText.insert(c.mCaret, accepted);
        c.mCaret += accepted.size();
        ShowCaret(c);
    }

    // Pressing a button means no more than storing its action; Run sees the changed mResult and
    // ends.
    void Activate(Window& w, int index) {
        Control& c = w.mControls[static_cast<size_t>(index)];
        if (c.mKind == Control::kButton && c.mEnabled) w.mResult = c.mAction;
    }

    // Step is 1 or -1. Up to n places are tried, so the search comes back to the current control
    // if no other can take the focus.
    void MoveFocus(Window& w, int step) {
        int n = static_cast<int>(w.mControls.size());
        for (int k = 1; k <= n; ++k) {
            // Adding n * n keeps the sum from going negative, where % would give a negative index.
            // In a window of 4 with focus 1 and step -1, k = 1 gives the static text at 0, which
            // is skipped, and k = 2 gives (1 - 2 + 16) % 4 = 3.
            int i = ((w.mFocus < 0 ? 0 : w.mFocus) + step * k + n * n) % n;
            if (w.mControls[static_cast<size_t>(i)].Focusable()) {
                w.mFocus = i;
                break;
            }
        }
        UpdateTextInput(w);
    }

    void KeyDown(Window& w, const SDL_Keysym& key) {
        // Escape and Tab are handled ahead of the focused control, so they work even when nothing
        // has the focus.
        if (key.sym == SDLK_ESCAPE) {
            w.mResult = kActionClose;
            return;
        }
        if (key.sym == SDLK_TAB) {
            MoveFocus(w, (key.mod & KMOD_SHIFT) ? -1 : 1);
            return;
        }
        if (w.mFocus < 0) return;
        Control& c = w.mControls[static_cast<size_t>(w.mFocus)];
        if (c.mKind == Control::kButton) {
            if (key.sym == SDLK_RETURN || key.sym == SDLK_SPACE || key.sym == SDLK_KP_ENTER)
                Activate(w, w.mFocus);
            return;
        }
        int page = c.VisibleLines();
        if (key.sym == SDLK_PAGEUP) ScrollBy(c, -page);
        if (key.sym == SDLK_PAGEDOWN) ScrollBy(c, page);
        if (c.mKind == Control::kText) {
            if (key.sym == SDLK_UP) ScrollBy(c, -1);
            if (key.sym == SDLK_DOWN) ScrollBy(c, 1);
            return;
        }
        if (c.mKind != Control::kInput) return;
        // The field stores a line break as "\r\n"; the keys below treat the pair as one character
        // so that the caret steps over it whole.
        auto isBreak = [&](size_t at) {
            return at + 2 <= c.mText.size() && c.mText[at] == '\r' && c.mText[at + 1] == '\n';
        };
        switch (key.sym) {
        case SDLK_BACKSPACE:
            // The length is tested first because the caret is unsigned, and caret - 2 would wrap
            // near the start of the text.
            if (c.mCaret >= 2 && isBreak(c.mCaret - 2))
                c.mText.erase(c.mCaret -= 2, 2);
            else if (c.mCaret > 0)
                c.mText.erase(--c.mCaret, 1);
            break;
        case SDLK_DELETE:
            if (isBreak(c.mCaret))
                c.mText.erase(c.mCaret, 2);
            else if (c.mCaret < c.mText.size())
                c.mText.erase(c.mCaret, 1);
            break;
        case SDLK_LEFT:
            if (c.mCaret >= 2 && isBreak(c.mCaret - 2))
                c.mCaret -= 2;
            else if (c.mCaret > 0)
                --c.mCaret;
            break;
        case SDLK_RIGHT:
            if (isBreak(c.mCaret))
                c.mCaret += 2;
            else if (c.mCaret < c.mText.size())
                ++c.mCaret;
            break;
        case SDLK_HOME:
            // Home and End go by the wrapped line on screen; with Ctrl they go to the ends of the
            // whole text.
            c.mCaret = (key.mod & KMOD_CTRL) ? 0 : LineStart(c);
            break;
        case SDLK_END:
            c.mCaret = (key.mod & KMOD_CTRL) ? c.mText.size() : LineEnd(c);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            Insert(c, "\r\n");
            break;
        case SDLK_v:
            if (key.mod & KMOD_CTRL) {
                if (char* utf8 = SDL_GetClipboardText()) {
                    std::string text = Utf8ToAnsi(utf8);
                    // The clipboard string is allocated by SDL and must go back through SDL_free;
                    // the converted copy is what gets used.
                    SDL_free(utf8);
                    // Line breaks arrive as "\n" from the desktop; the field keeps "\r\n".
                    std::string converted;
                    for (size_t i = 0; i < text.size(); ++i) {
                        // Adds the '\r' only where it is lacking: "a\nb" becomes "a\r\nb", while
                        // "a\r\nb" stays as it is.
                        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
                        converted += text[i];
                    }
                    Insert(c, converted);
                }
            }
            break;
        default:
            break;
        }
        ShowCaret(c);
    }

    size_t LineStart(Control& c) {
        std::vector<Line> lines = Wrap(*c.mFont, c.mText, c.TextArea().w);
        return lines[static_cast<size_t>(CaretLine(lines, c.mCaret))].mStart;
    }
    size_t LineEnd(Control& c) {
        std::vector<Line> lines = Wrap(*c.mFont, c.mText, c.TextArea().w);
        const Line& l = lines[static_cast<size_t>(CaretLine(lines, c.mCaret))];
        return l.mStart + l.mLength;
    }

    // The first focusable control under the pointer takes the focus and the click. A click on a
    // disabled button or on plain text leaves the focus where it was.
    void MouseDown(Window& w, int x, int y) {
        for (size_t i = 0; i < w.mControls.size(); ++i) {
            Control& c = w.mControls[i];
            if (!Inside(c.mRect, x, y) || !c.Focusable()) continue;
            w.mFocus = static_cast<int>(i);
            UpdateTextInput(w);
            if (c.mKind == Control::kButton) {
                // Only remembered here; the action follows on release, so the user can still slide
                // off the button to cancel.
                w.mPressed = static_cast<int>(i);
            } else if (Inside(c.ScrollBar(), x, y)) {
                SDL_Rect bar = c.ScrollBar();
                int lines, trackTop, trackHeight, thumbTop, thumbHeight;
                ScrollGeometry(c, &lines, &trackTop, &trackHeight, &thumbTop, &thumbHeight);
                // The order decides the part that was hit: arrow boxes first, then the track above
                // and below the thumb for a page, and what remains is the thumb itself.
                if (y < bar.y + kScrollBarWidth)
                    ScrollBy(c, -1);
                else if (y >= bar.y + bar.h - kScrollBarWidth)
                    ScrollBy(c, 1);
                else if (y < thumbTop)
                    ScrollBy(c, -c.VisibleLines());
                else if (y >= thumbTop + thumbHeight)
                    ScrollBy(c, c.VisibleLines());
                else {
                    w.mDragging = static_cast<int>(i);
                    w.mDragOffset = y - thumbTop;
                }
            } else if (c.mKind == Control::kInput) {
                PlaceCaret(c, x, y);
            }
            return;
        }
    }

    void PlaceCaret(Control& c, int x, int y) {
        SDL_Rect area = c.TextArea();
        std::vector<Line> lines = Wrap(*c.mFont, c.mText, area.w);
        // Clamped because the click may fall in the border or below the last line; the upper limit
        // is at least 0, as Wrap returns at least one line.
        int line = std::clamp(c.mScroll + (y - area.y) / std::max(1, c.mFont->LineHeight()), 0,
                              static_cast<int>(lines.size()) - 1);
        const Line& l = lines[static_cast<size_t>(line)];
        size_t caret = l.mStart;
        int left = area.x;
        while (caret < l.mStart + l.mLength) {
            int advance = c.mFont->Get(static_cast<unsigned char>(c.mText[caret])).mAdvance;
            // Passing the middle of a character puts the caret behind it: for an advance of 6
            // starting at 12, x = 14 stays before it and x = 15 goes after it.
            if (left + advance / 2 > x) break;
            left += advance;
            ++caret;
        }
        c.mCaret = caret;
    }

    void DragThumb(Window& w, int y) {
        Control& c = w.mControls[static_cast<size_t>(w.mDragging)];
        int lines, trackTop, trackHeight, thumbTop, thumbHeight;
        ScrollGeometry(c, &lines, &trackTop, &trackHeight, &thumbTop, &thumbHeight);
        int range = std::max(0, lines - c.VisibleLines());
        int travel = std::max(1, trackHeight - thumbHeight);
        c.mScroll = std::clamp((y - w.mDragOffset - trackTop) * range / travel, 0, range);
    }

    void HandleEvent(Window& w, const SDL_Event& e) {
        // Only one of these windows is open at a time; an event bound to no window is its.
        Uint32 window = SDL_GetWindowID(w.mWindow);
        auto mine = [window](Uint32 id) { return id == window || id == 0; };
        switch (e.type) {
        case SDL_QUIT:
            w.mResult = kActionClose;
            break;
        case SDL_WINDOWEVENT:
            if (!mine(e.window.windowID)) break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) w.mResult = kActionClose;
            // Set for other window events too, as being shown or uncovered calls for a repaint.
            w.mDirty = true;
            break;
        case SDL_KEYDOWN:
            if (mine(e.key.windowID)) KeyDown(w, e.key.keysym);
            w.mDirty = true;
            break;
        case SDL_TEXTINPUT:
            if (mine(e.text.windowID) && w.mFocus >= 0) {
                Control& c = w.mControls[static_cast<size_t>(w.mFocus)];
                // SDL sends typed text as UTF-8; it becomes Windows-1252 before it enters the
                // field, where one byte is one character.
                if (c.mKind == Control::kInput) Insert(c, Utf8ToAnsi(e.text.text));
            }
            w.mDirty = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (mine(e.button.windowID) && e.button.button == SDL_BUTTON_LEFT)
                MouseDown(w, e.button.x, e.button.y);
            w.mDirty = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            // The button acts only if the release happens over the button that was pressed.
            if (w.mPressed >= 0 && mine(e.button.windowID) &&
                Inside(w.mControls[static_cast<size_t>(w.mPressed)].mRect, e.button.x, e.button.y))
                Activate(w, w.mPressed);
            // Cleared wherever the release happens, so no button stays down and no thumb stays
            // held.
            w.mPressed = -1;
            w.mDragging = -1;
            w.mDirty = true;
            break;
        case SDL_MOUSEMOTION:
            if (w.mDragging >= 0 && mine(e.motion.windowID)) {
                DragThumb(w, e.motion.y);
                w.mDirty = true;
            }
            break;
        case SDL_MOUSEWHEEL:
            if (mine(e.wheel.windowID)) {
                int mx, my;
                SDL_GetMouseState(&mx, &my);
                // The wheel goes to the field under the pointer, not to the focused one. SDL
                // counts turns away from the user as positive, hence the minus; each step moves
                // three lines.
                for (Control& c : w.mControls) {
                    if (c.HasScrollBar() && Inside(c.mRect, mx, my)) ScrollBy(c, -3 * e.wheel.y);
                }
                w.mDirty = true;
            }
            break;
        default:
            break;
        }
    }

    // Runs the window until a button or the close box ends it; tick (when set) runs about
    // every 20 ms and may end the window too by setting mResult.
    int Run(Window& w, const std::function<void(Window&)>& tick = {}) {
        // Reset on entry so that the same window can be run again after a button ended it, as the
        // progress window does.
        w.mResult = kActionNone;
        Uint32 lastTick = SDL_GetTicks();
        while (w.mResult == kActionNone) {
            Uint32 now = SDL_GetTicks();
            // Unsigned subtraction keeps the interval right even when the millisecond counter
            // wraps round.
            if (now - w.mCaretTick >= 500) {
                w.mCaretOn = !w.mCaretOn;
                w.mCaretTick = now;
                w.mDirty = true;
            }
            if (tick && now - lastTick >= 20) {
                lastTick = now;
                tick(w);
                if (w.mResult != kActionNone) break;
            }
            if (w.mDirty) Draw(w);
            SDL_Event e;
            // Waits at most 20 ms, so the caret and the tick go on without any input.
            if (SDL_WaitEventTimeout(&e, 20)) {
                HandleEvent(w, e);
                // Takes all pending events before the next repaint, but stops at the one that ends
                // the window.
                while (w.mResult == kActionNone && SDL_PollEvent(&e))
                    HandleEvent(w, e);
            }
        }
        return w.mResult;
    }

    // Scroll, caret and length limit keep their defaults; the caller sets the limit for an input
    // field.
    Control Make(Control::Kind kind, SDL_Rect rect, Font* font, const std::string& text,
                 int action = kActionNone, bool enabled = true) {
        Control c;
        c.mKind = kind;
        c.mRect = rect;
        c.mFont = font;
        c.mText = text;
        c.mAction = action;
        c.mEnabled = enabled;
        return c;
    }
};

SdlCrashWindows::SdlCrashWindows() : mImpl(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, because the unique_ptr needs the full type to delete it.
SdlCrashWindows::~SdlCrashWindows() = default;

bool SdlCrashWindows::Ready() const {
    return mImpl->Ready();
}

// A window that cannot be opened counts as closed, and any result other than the send button
// becomes kClose.
CrashWindows::Choice SdlCrashWindows::RunCrashWindow(const std::string& header, const std::string& report,
                                                     bool showSend, bool sendEnabled) {
    Impl& m = *mImpl;
    Window w;
    w.mControls.push_back(m.Make(Control::kStatic, {8, 8, 384, 84}, m.mArial9Bold.get(), header));
    w.mControls.push_back(m.Make(Control::kText, {8, 92, 384, 168}, m.mCourier8.get(), report));
    if (showSend) {
        w.mControls.push_back(m.Make(Control::kButton, {8, 268, 188, 24}, m.mArial9Bold.get(), "Send Report",
                                     kActionSend, sendEnabled));
        w.mControls.push_back(
            m.Make(Control::kButton, {204, 268, 188, 24}, m.mArial9Bold.get(), "Close Now", kActionCloseNow));
    } else {
        w.mControls.push_back(
            m.Make(Control::kButton, {8, 268, 384, 24}, m.mArial9Bold.get(), "Close Now", kActionCloseNow));
    }
    // The last control is "Close Now" in both layouts, so a stray Return or Space closes the
    // window and does not send the report.
    w.mFocus = static_cast<int>(w.mControls.size()) - 1;
    int result = m.Open(w, "Fatal Error!", 64, 64, 400, 300) ? m.Run(w) : kActionClose;
    m.Close(w);
    return result == kActionSend ? kSendReport : kClose;
}

CrashWindows::Choice SdlCrashWindows::RunDetailsWindow(const std::string& header, bool continueEnabled,
                                                       int maxLength, std::string* userText) {
    Impl& m = *mImpl;
    Window w;
    w.mControls.push_back(m.Make(Control::kStatic, {8, 8, 384, 84}, m.mArial9Bold.get(), header));
    Control input = m.Make(Control::kInput, {8, 92, 384, 168}, m.mTahoma8.get(), "");
    // Must be set before the field is copied into the list, since Make leaves the limit at 0.
    input.mMaxLength = maxLength;
    w.mControls.push_back(input);
    w.mControls.push_back(m.Make(Control::kButton, {8, 268, 188, 24}, m.mArial9Bold.get(), "Continue",
                                 kActionContinue, continueEnabled));
    w.mControls.push_back(
        m.Make(Control::kButton, {204, 268, 188, 24}, m.mArial9Bold.get(), "Abort", kActionAbort));
    // No focus is set, so Open gives it to the input field. The text is then read from control 1
    // before the result is looked at, so the caller receives it after an abort too; the index
    // depends on the order of the push_backs above.
    int result = m.Open(w, "Error Details", 80, 80, 400, 300) ? m.Run(w) : kActionClose;
    *userText = w.mControls[1].mText;
    m.Close(w);
    return result == kActionContinue ? kContinue : kAbort;
}

// Returns only after poll has reported the end of the work by returning false, whether or not a
// window could be shown.
void SdlCrashWindows::RunProgressWindow(const PollFunction& poll, const std::function<std::string(int)>& text,
                                        const std::function<void()>& abort) {
    Impl& m = *mImpl;
    Window w;
    w.mControls.push_back(m.Make(Control::kLabel, {24, 10, 224, 24}, m.mTahoma10Bold.get(), text(0)));
    w.mControls.push_back(
        m.Make(Control::kButton, {72, 36, 96, 22}, m.mTahoma8.get(), "Abort", kActionAbort));
    // Index of the "Abort" button, the only control here that can take the focus; the tick below
    // relies on the label being index 0.
    w.mFocus = 1;
    if (!m.Open(w, "Submitting Report", 64, 64, 240, 64)) {
        // With no window the user could not stop the transfer, so it is aborted at once and polled
        // until it has ended.
        abort();
        while (poll())
            SDL_Delay(20);
        m.Close(w);
        return;
    }
    int count = 0;
    bool ended = false;
    Uint32 textTick = SDL_GetTicks();
    // A second loop around Run, because "Abort" ends Run before the transfer has ended. The window
    // then runs again until poll returns false; pressing the button once more calls abort again.
    while (!ended) {
        m.Run(w, [&](Window& win) {
            if (!poll()) {
                // Set together with mResult: the result ends Run, and the flag keeps the code
                // after it from aborting work that is already done.
                ended = true;
                win.mResult = kActionClose;
                return;
            }
            if (SDL_GetTicks() - textTick >= 1000) {
                // Advancing by 1000 instead of taking the current time avoids drift: a tick at
                // 1010 ms leaves the next one due at 2000, not 2010.
                textTick += 1000;
                win.mControls[0].mText = text(++count);
                win.mDirty = true;
            }
        });
        // "Abort" or the close box asks the transfer to stop; the poll then sees it end.
        if (!ended) abort();
    }
    m.Close(w);
}

bool SdlCrashWindows::AskRetry(const std::string& text) {
    // The numbers are the ids SDL reports back; Return chooses 1 and Escape chooses 0.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Retry"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
    };
    // SDL expects UTF-8. The string is a named variable because box.message points into it until
    // the box has closed.
    std::string utf8 = AnsiToUtf8(text);
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = "Connection Failed";
    box.message = utf8.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int answer = 0;
    // A box that cannot be shown counts as "Cancel", as does one closed without choosing a button,
    // so only a real "Retry" returns true.
    if (SDL_ShowMessageBox(&box, &answer) != 0) return false;
    return answer == 1;
}
