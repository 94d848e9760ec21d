// The words that make what a script shows (buttons, image objects, rectangles, texts, framed
// text boxes and counters) and the words that start other scripts beside it ("play") or over
// the whole screen ("overlay").

#include "engine/AnimationWidget.h"
#include "engine/Localization.h"
#include "engine/NumericalTextWidget.h"
#include "engine/OverlayAnimation.h"
#include "engine/ScriptServices.h"
#include "engine/ScriptWords.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"

#include <algorithm>
#include <array>

namespace {

using R = WordResult;

// What ButtonWidget's label measuring means by "no wrap".
constexpr int kNoWrap = 1073741824;

// -1 for "left" (or nothing), 0 for the centre word, 1 for the far one.
int Anchor(const Animator& a, const char* attribute, const char* farWord) {
    // A missing or misspelled word ends up at -1 like "left" or "top", so callers need no check of
    // their own. "center" serves both axes; the far word is "right" across and "bottom" down.
    const std::string value = a.GetAttribute(attribute);
    if (value == "center") return 0;
    if (value == farWord) return 1;
    return -1;
}

// How far an object of that extent moves back for its anchor.
int AnchorShift(int anchor, int extent) {
    // The half is an integer division: an extent of 25 moves back 12 for the centre word and 25
    // for the far one.
    return anchor == 1 ? extent : anchor == 0 ? extent / 2 : 0;
}

// A script's picture holds at most this many pixels (64 MB), several screens' worth.
constexpr long long kMaxPixels = 4096LL * 4096LL;

// A blank image of that size, or null for a size no image can have.
Image* NewImage(int width, int height) {
    // The sides are checked before the product, and the product is taken in long long so that two
    // large sides cannot overflow an int. A picture of 5000 by 4000 has 20,000,000 pixels, more
    // than the 16,777,216 allowed, and gives null whatever the side limit says.
    if (width <= 0 || height <= 0 || width > ImageData::kMaxSide || height > ImageData::kMaxSide ||
        static_cast<long long>(width) * height > kMaxPixels)
        return nullptr;
    // The image is handed over to the caller, who must give it an owner; the callers below do so
    // by setting mOwnsImage on the object that shows it.
    auto* image = new Image(false);
    image->Create(width, height);
    image->Clear();
    return image;
}

// A channel of 0..1 as 0..255, cut off below and above; a value too large to be a
// number, or none, is cut off too rather than converted, which would be undefined.
int ChannelOf(float unit) {
    // Both comparisons are false for a value that is not a number, so it ends as 0. The fraction
    // is dropped: 0.5 gives 127.5 and so 127.
    const float v = unit * 255.0f;
    return v >= 255.0f ? 255 : v > 0.0f ? static_cast<int>(v) : 0;
}

// White, with each channel the command names replaced by its value (0..1) times 255.
Color ColorAttribute(const Animator& a) {
    Color color = Color::White;
    // The two arrays run in step: the name at an index fills the channel at the same index, so
    // they must keep the same order.
    int* channels[] = {&color.r, &color.g, &color.b, &color.a};
    const char* names[] = {"red", "green", "blue", "alpha"};
    for (int i = 0; i < 4; ++i)
        if (a.HasAttribute(names[i])) *channels[i] = ChannelOf(a.GetAttributeFloat(names[i]));
    return color;
}

// A missing picture counts as zero wide, which lets the frame arithmetic below work with parts
// left out.
int WidthOf(const Image* image) {
    return image != nullptr ? image->mWidth : 0;
}

int HeightOf(const Image* image) {
    return image != nullptr ? image->mHeight : 0;
}

// A part that has no picture comes back as null rather than as an error, so a box style need not
// supply all nine.
Image* BoxPart(const std::string& box, const char* suffix) {
    return Assets::FindImage(box + suffix).value_or(nullptr);
}

// Buttons ------------------------------------------------------------------------------------

ButtonWidget* MakeButton(Animator& a, const std::string& type, int x, int y) {
    // An "image" attribute wins over the type. This is also the one branch that looks the text up
    // itself; the other two pass the attribute on as it stands. State pictures the command does
    // not name are left to whatever GetImageAttribute gives for them.
    if (a.HasAttribute("image")) {
        ButtonWidget* button = ButtonWidget::ButtonWidgetWithImages(
            GetLocalizedString(a.GetAttribute("text")), x, y, a.GetImageAttribute("image"),
            a.GetImageAttribute("down-image"), a.GetImageAttribute("over-image"), nullptr);
        button->mDisabledImage = a.GetImageAttribute("disabled-image");
        return button;
    }
    if (type == "menu") {
        ScriptServices* services = GetScriptServices();
        // Without services there is nobody to make a menu button; AddButton takes the null as a
        // reason to do nothing at all.
        return services != nullptr ? services->CreateButton(x, y, a.GetAttribute("text")) : nullptr;
    }
    return ButtonWidget::ButtonWidgetFromAssets(x, y, type, a.GetAttribute("text"), true);
}

// Makes a button in an order that matters: the fonts, label and wrap width are settled first,
// because the size may be measured from them; the position follows from the size; the event record
// is built last and filed under both the name and the widget's id.
void AddButton(Animator& a) {
    const std::string type = a.GetAttribute("type");
    const int x = a.GetAttributeInt("x");
    const int y = a.GetAttributeInt("y");
    ButtonWidget* button = MakeButton(a, type, x, y);
    if (button == nullptr) return;

    // The fonts and the raw label must be in place before the measuring below, which uses the
    // button's current font and label.
    if (a.HasAttribute("font")) button->SetFont(a.GetFontAttribute("font"));
    const char* stateFonts[] = {"font-over", "font-down", "font-disabled"};
    // State numbers start at 1 (over, down, disabled), hence the index one lower; the plain font
    // was set just above.
    for (int state = 1; state <= 3; ++state)
        if (a.HasAttribute(stateFonts[state - 1]))
            button->SetStateFont(a.GetFontAttribute(stateFonts[state - 1]), state);
    // With lookup off, the label becomes the attribute's own text, replacing whatever the maker of
    // the button put there.
    if (!a.GetAttributeBoolOr("lookup", true)) button->mLabel = a.GetAttribute("text");

    // The wrap width comes from "width", or else stays as the button was made. A variable named
    // after the type overrides both: with type "big", a "big-margin" of 10 and a button 200 wide,
    // the label wraps at 180.
    int wrap = a.GetAttributeIntOr("width", button->mWrapWidth);
    if (!type.empty()) {
        const auto margin = a.mVariables.find(type + "-margin");
        if (margin != a.mVariables.end()) wrap = button->mWidth - 2 * ReadScriptInt(margin->second);
    }
    button->mWrapWidth = wrap;

    float left = button->mX;
    // A button without an up or over picture has no size of its own, so it takes that of its
    // wrapped label and is centred on x: a label 60 wide at x 100 starts at 70. A wrap width below
    // 1 means one unbroken line here.
    if (button->mUpImage == nullptr && button->mOverImage == nullptr) {
        Graphics g;
        g.SetFont(button->mCurrentFont);
        int widest = 0;
        const int height = g.GetWordWrappedHeight(wrap < 1 ? kNoWrap : wrap, button->mLabel, -1, &widest);
        button->Resize(button->mX, button->mY, widest, height);
        left = static_cast<float>(x - widest / 2);
    }
    // No "align" at all counts as left, so x is then the left edge. The centre word keeps the left
    // found above: the centred label, or the place the button was given when it was made.
    const int align = Anchor(a, "align", "right");
    if (align == -1)
        left = static_cast<float>(x);
    else if (align == 1)
        left = static_cast<float>(x - button->mWidth);
    // The height is read after the resize above, so that a button made only of text is anchored by
    // its measured height.
    const float top = static_cast<float>(y - AnchorShift(Anchor(a, "valign", "bottom"), button->mHeight));
    button->Move(left, top);
    button->mZOrder = a.GetAttributeIntOr("depth", button->mZOrder);

    // Clicks reach the script through its dispatch object, which is both set as the listener and
    // told of the button.
    button->mListener = &a.mDispatch;
    a.mDispatch.Attach(button);
    button->mPerPixelHitTest = a.GetAttributeBoolOr("check-pixels", false);
    button->mLabelOffsetX = a.GetAttributeIntOr("text-offset-x", 0);
    button->mLabelOffsetY = a.GetAttributeIntOr("text-offset-y", 0);
    button->mHandCursor = a.GetAttributeBoolOr("do-finger", true);
    button->mSoundsOn = a.GetAttributeBoolOr("sound", true);
    button->mPressSound =
        a.HasAttribute("sound-down") ? a.GetSoundAttribute("sound-down") : GetSoundId("Button");
    button->mHighlightSound =
        a.HasAttribute("sound-over") ? a.GetSoundAttribute("sound-over") : GetSoundId("Highlight");
    // This must be read before the up picture stands in for a missing down picture below.
    // Afterwards the label would shift on a press even for a button that has no down picture of
    // its own.
    const int shift = button->mDownImage != nullptr ? 1 : 0;
    button->mPressedLabelShiftX = shift;
    button->mPressedLabelShiftY = shift;
    button->mPressedImageShift = a.GetAttributeIntOr("down-button-offset", 1);
    // From here on a button with an up picture has a down picture too, which also decides
    // mOnDepress further down.
    if (button->mDownImage == nullptr) button->mDownImage = button->mUpImage;

    AnimatorEvent record;
    record.mButton = button;
    record.mName = a.GetAttribute("button");
    record.mHoverScript = a.GetAttribute("hover");
    record.mLeaveScript = a.GetAttribute("leave");
    const std::pair<const char*, int> kinds[] = {{"launch", AnimatorEvent::kRunScript},
                                                 {"call", AnimatorEvent::kCallScript},
                                                 {"action", AnimatorEvent::kAction}};
    // The first of launch, call and action with a target wins and the rest are ignored: with both
    // "call" and "action" given, the record says call. With none of them, target and kind keep the
    // record's defaults.
    for (const auto& [attribute, kind] : kinds) {
        const std::string target = a.GetAttribute(attribute);
        if (target.empty()) continue;
        record.mTarget = target;
        record.mKind = kind;
        break;
    }
    record.mParameter = a.GetAttribute("parameter");
    record.mObject = a.GetAttributeInt("object");
    record.mOnDepress = a.GetAttributeBool("depress") || button->mDownImage != nullptr;
    // The record is copied into both maps, so a later change to one copy does not show in the
    // other. A second button of the same name replaces the first under the name, while each keeps
    // its own entry under its id.
    a.mButtonsByName[record.mName] = record;
    a.mButtonsById[button->mId] = record;
    if (a.mLayer != nullptr) a.mLayer->AddWidget(button);
    // The hook gets the copy held in the map, not the local record, which is gone when this
    // function returns.
    a.OnButtonAdded(a.mButtonsById[button->mId]);
}

// Image objects, rectangles and counters ----------------------------------------------------------

void AddImageObject(Animator& a) {
    // An empty "image" attribute still leads here from Add and gives an object without a picture,
    // which can be named and placed like the others.
    Image* image = a.GetAttribute("image").empty() ? nullptr : a.GetImageAttribute("image");
    auto* object = new DynamicWidget(a.GetAttributeInt("x"), a.GetAttributeInt("y"), image,
                                     a.GetAttributeFloatOr("opacity", 1.0f));
    object->mZOrder = a.GetAttributeInt("depth");
    object->mZ = a.GetAttributeFloat("z");
    a.AddObject(a.GetAttribute("id"), object);
    // The shift needs the size of the finished object, so it is applied after construction: an
    // object 100 wide at x 300 with "right" moves to 200. An absent attribute of the two shifts by
    // 0.
    if (a.HasAttribute("align") || a.HasAttribute("valign")) {
        object->SetPos(
            object->mX - static_cast<float>(AnchorShift(Anchor(a, "align", "right"), object->mWidth)),
            object->mY - static_cast<float>(AnchorShift(Anchor(a, "valign", "bottom"), object->mHeight)));
    }
}

// Draws a filled rectangle into an image of its own. Unlike the text colour, which starts from
// white, a channel left out here is black, and alpha is full.
void AddRect(Animator& a) {
    const int width = a.GetAttributeInt("width");
    const int height = a.GetAttributeInt("height");
    // A size no image can have gives an object without one.
    Image* image = NewImage(width, height);
    if (image != nullptr) {
        Graphics g(image);
        const auto channel = [&](const char* name, float value) {
            return ChannelOf(a.GetAttributeFloatOr(name, value));
        };
        g.SetColor(Color(channel("red", 0.0f), channel("green", 0.0f), channel("blue", 0.0f),
                         channel("alpha", 1.0f)));
        g.FillRect(0, 0, width, height);
    }
    // The anchor uses the size the command asks for, so the position is worked out the same way
    // when no image could be made.
    const int x = a.GetAttributeInt("x") - AnchorShift(Anchor(a, "align", "right"), width);
    const int y = a.GetAttributeInt("y") - AnchorShift(Anchor(a, "valign", "bottom"), height);
    auto* object = new DynamicWidget(x, y, image, a.GetAttributeFloatOr("opacity", 1.0f));
    // The image was made for this object alone, so the object must own it; without an image there
    // is nothing to own.
    object->mOwnsImage = image != nullptr;
    object->mZOrder = a.GetAttributeInt("depth");
    a.AddObject(a.GetAttribute("id"), object);
}

void AddCounter(Animator& a) {
    std::string format = a.GetAttribute("template");
    // The lookup is skipped for an empty template, and "lookup" set to false keeps the template as
    // written.
    if (!format.empty() && a.GetAttributeBoolOr("lookup", true)) format = GetLocalizedString(format);
    // The widget is given the horizontal anchor to apply itself. The vertical one is applied
    // below, once the widget exists and its height can be read.
    auto* counter = new NumericalTextWidget(a.GetAttributeInt("x"), a.GetAttributeInt("y") - 4,
                                            Anchor(a, "align", "right"), a.GetAttribute("font"), format,
                                            a.GetAttributeInt("integer"), a.GetAttributeIntOr("speed", 1));
    counter->mZOrder = a.GetAttributeInt("depth");
    a.AddObject(a.GetAttribute("id"), counter);
    if (a.HasAttribute("valign"))
        counter->SetPos(counter->mX, counter->mY - static_cast<float>(AnchorShift(
                                                       Anchor(a, "valign", "bottom"), counter->mHeight)));
}

// Texts ---------------------------------------------------------------------------------------

struct BoxParts {
    // Columns l, c, r by rows t, c, b.
    std::array<std::array<Image*, 3>, 3> parts{};

    // The part names are the box name, an underscore, the column letter and the row letter, so
    // parts[2][0] is the box name with "_rt". The column is the first index throughout.
    BoxParts(const std::string& box) {
        const char columns[] = "lcr";
        const char rows[] = "tcb";
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                parts[c][r] = BoxPart(box, (std::string("_") + columns[c] + rows[r]).c_str());
    }
    // The widest part sets the column's width, so the middle of the box starts beyond all three.
    int ColumnWidth(int c) const {
        return std::max({WidthOf(parts[c][0]), WidthOf(parts[c][1]), WidthOf(parts[c][2])});
    }
    int ColumnHeight(int c) const {
        return HeightOf(parts[c][0]) + HeightOf(parts[c][1]) + HeightOf(parts[c][2]);
    }
};

// An extent of zero or less occurs when the corners use up the whole side; there is then no gap to
// fill.
void Stretch(Graphics& g, Image* image, int x, int y, int width, int height) {
    if (image == nullptr || width <= 0 || height <= 0) return;
    g.StretchDrawImage(image, x, y, width, height);
}

// The nine-part frame around the text, anchored at a (its left edge, centre or right edge);
// the rectangle the text was wrapped in.
Rect RenderTextBox(const std::string& box, int width, Graphics& g, int a, int height, int anchor,
                   const std::string& text, int justification, int textDy, bool forceWidth) {
    // m is the width of the left column and l that of the right; what lies between them is the
    // room for the text.
    const BoxParts parts(box);
    const int m = parts.ColumnWidth(0);
    const int l = parts.ColumnWidth(2);
    // A width of zero or less means no limit, for which 10000 stands.
    int w = width > 0 ? width : 10000;
    // A text that fits on one line shrinks the box around it: 80 of text with columns of 10 and 10
    // gives 100, if the width allowed is at least that. "force-width" keeps the full width.
    if (!text.empty() && !forceWidth && g.GetFont() != nullptr) {
        const int single = g.GetFont()->StringWidth(text) + l + m;
        if (single <= w) w = single;
    }
    // The anchor point stays put while the box shrinks: with a at 100 and w at 100, a centred box
    // starts at 50 and a right-anchored one at 0.
    const int left = anchor == 0 ? a - w / 2 : anchor == 1 ? a - w : a;
    const int innerWidth = w - l - m;
    Image* ct = parts.parts[1][0];
    Image* cb = parts.parts[1][2];
    const int innerHeight = height - HeightOf(ct) - HeightOf(cb);
    // The box is at least as tall as either side column, so corners and side pieces keep their
    // room when the asked height is small.
    const int boxHeight =
        std::max({parts.ColumnHeight(0), parts.ColumnHeight(2), innerHeight + HeightOf(ct) + HeightOf(cb)});
    const int x0 = left + m;

    Image* lt = parts.parts[0][0];
    Image* lc = parts.parts[0][1];
    Image* lb = parts.parts[0][2];
    Image* rt = parts.parts[2][0];
    Image* rc = parts.parts[2][1];
    Image* rb = parts.parts[2][2];
    // Corners are laid against the inner edge, x0 or x0 + innerWidth, not the outer one. A corner
    // narrower than its column therefore still meets the stretched middle without a gap.
    if (lt != nullptr) g.DrawImage(lt, x0 - WidthOf(lt), 0);
    if (lb != nullptr) g.DrawImage(lb, x0 - WidthOf(lb), boxHeight - HeightOf(lb));
    if (rt != nullptr) g.DrawImage(rt, x0 + innerWidth, 0);
    if (rb != nullptr) g.DrawImage(rb, x0 + innerWidth, boxHeight - HeightOf(rb));
    Stretch(g, ct, x0, 0, innerWidth, HeightOf(ct));
    Stretch(g, cb, x0, boxHeight - HeightOf(cb), innerWidth, HeightOf(cb));
    Stretch(g, lc, x0 - WidthOf(lc), HeightOf(lt), WidthOf(lc), boxHeight - HeightOf(lt) - HeightOf(lb));
    Stretch(g, rc, x0 + innerWidth, HeightOf(rt), WidthOf(rc), boxHeight - HeightOf(rt) - HeightOf(rb));
    Stretch(g, parts.parts[1][1], x0, HeightOf(ct), innerWidth, innerHeight);
    // textDy moves the text down inside the frame without changing the frame or the height of the
    // text's rectangle.
    const Rect wrap{x0, textDy + HeightOf(ct), innerWidth, innerHeight};
    if (!text.empty()) g.WriteWordWrapped(nullptr, wrap, text, -1, justification);
    return wrap;
}

// Measures the text, works out size and place, then takes one of two ways: with "to" it draws on
// the picture of an existing object, otherwise it makes a new object with a picture of its own.
// Either way the drawing happens in the text's own coordinates, and the result is noted in mTexts.
void AddTextObject(Animator& a, int textDy, int paddingBottom) {
    std::string text = a.GetAttribute("text");
    if (!text.empty() && a.GetAttributeBoolOr("lookup", true)) text = GetLocalizedString(text);
    // The player's name goes in after the lookup, so that a localized string can hold the place
    // for it as well.
    text = ReplacePlayerName(text);
    int width = a.HasAttribute("width") ? ReadScriptInt(a.GetAttribute("width")) : 10000;
    const std::string justificationWord = a.GetAttribute("justification");
    const int justification = justificationWord == "center" ? 0 : justificationWord == "right" ? 1 : -1;
    const std::string box = a.GetAttribute("textbox");
    const BoxParts parts(box.empty() ? std::string() : box);
    // Without a box there is a margin of 8 on the left and right and 4 above and below; with one,
    // the frame's own parts take that role.
    const int sides = box.empty() ? 16 : WidthOf(parts.parts[0][1]) + WidthOf(parts.parts[2][1]);
    const int extra = box.empty() ? 8 : 0;
    int height = ReadScriptInt(a.GetAttribute("height"));
    Font* font = a.GetFontAttribute("font");
    const bool forceWidth = a.GetAttributeBool("force-width");

    int total = 0;
    if (!text.empty()) {
        Graphics measure;
        measure.SetFont(font);
        int widest = 0;
        // The text is wrapped in the width less the margins, and the result then shrinks to the
        // widest line: without a box, a width of 200 wraps at 184, and a widest line of 120 gives
        // a final width of 136.
        const int textHeight = measure.GetWordWrappedHeight(width - sides, text, -1, &widest);
        total = textHeight + extra + paddingBottom;
        if (!forceWidth) width = widest;
        width += sides;
    } else {
        // A frame without text has nothing to measure, so a side the command leaves out becomes
        // 64.
        total = height;
        if (!a.HasAttribute("width")) width = 64;
        if (height == 0) total = 64;
    }
    if (!box.empty()) total += HeightOf(parts.parts[1][0]) + HeightOf(parts.parts[1][2]);
    if (height == 0) height = total;

    const int anchorX = Anchor(a, "align", "right");
    const int anchorY = Anchor(a, "valign", "bottom");
    // An anchor of -1, 0 or 1 becomes none, half or all of the size: at width 136 the left edge
    // moves by 0, 68 or 136. The upper margin is taken off y as well, so that a top-anchored text
    // without a box begins at y itself.
    const int x = a.GetAttributeInt("x") - (anchorX + 1) * width / 2;
    const int y = a.GetAttributeInt("y") - extra / 2 - (anchorY + 1) * total / 2;
    Color color = ColorAttribute(a);

    Image* image = nullptr;
    Widget* shownBy = nullptr;
    WidgetPoint offset{static_cast<float>(x), static_cast<float>(y)};
    if (a.HasAttribute("to")) {
        auto* target = dynamic_cast<DynamicWidget*>(a.GetObjectAttribute("to"));
        // Only an object with a picture of its own can take the text.
        if (target == nullptr || target->mImage == nullptr || gKivoApp == nullptr) return;
        // A picture the target does not own may be shown by others too, and drawing on it would
        // change them all. The target gets its own copy the first time; later texts are added to
        // that same copy.
        if (!target->mOwnsImage) {
            Image* copy = gKivoApp->CopyImage(target->mImage);
            if (copy == nullptr) return;
            target->mImage = copy;
            target->mOwnsImage = true;
        }
        // The picture's pixels change without any call on the target, so its manager has to be
        // told to redraw.
        if (target->mManager != nullptr) target->mManager->MarkDirty();
        image = target->mImage;
        shownBy = target;
        // The position is given in the script's layer but the drawing happens in the target's
        // picture. With the layer at 10, the target at 110 and x at 150, the text goes to 50 in
        // the picture.
        const WidgetPoint layer = a.mLayer != nullptr ? a.mLayer->GetAbsolutePosition() : WidgetPoint{};
        const WidgetPoint origin = target->GetAbsolutePosition();
        offset.x += layer.x - origin.x;
        offset.y += layer.y - origin.y;
        // There is no new object to carry the opacity, so it goes into the colour: 255 at 0.5
        // becomes 127. The clamp keeps an opacity outside 0..1 within the channel's range.
        color.a = static_cast<int>(static_cast<float>(color.a) * a.GetAttributeFloatOr("opacity", 1.0f));
        color.a = std::clamp(color.a, 0, 255);
    } else {
        image = NewImage(width, total);
        auto* object = new DynamicWidget(x, y, image, a.GetAttributeFloatOr("opacity", 1.0f));
        object->mOwnsImage = image != nullptr;
        object->mZOrder = ReadScriptInt(a.GetAttribute("depth"));
        object->mZ = a.GetAttributeFloat("z");
        // The object is added even when its size allows no image, so that later commands can still
        // find it by its id; there is then just nothing to draw.
        a.AddObject(a.GetAttribute("id"), object);
        shownBy = object;
        // A new object's picture starts at the object's own corner, so the position is already in
        // the object and must not be added again while drawing.
        offset = WidgetPoint{};
        if (image == nullptr) return;
    }

    Graphics g(image);
    g.Translate(offset.x, offset.y);
    g.SetColor(color);
    g.SetFont(font);
    Rect wrap{sides / 2, extra / 2, width - sides, total - extra};
    if (!box.empty()) {
        wrap = RenderTextBox(box, width, g, (anchorX + 1) * width / 2, height, anchorX, text, justification,
                             textDy, forceWidth);
    } else {
        g.WriteWordWrapped(nullptr, wrap, text, -1, justification);
    }
    // A frame without text leaves no record in mTexts.
    if (text.empty()) return;
    AnimatorText drawn;
    drawn.mWidget = shownBy;
    drawn.mWidgetId = shownBy->mId;
    drawn.mOnOther = a.HasAttribute("to");
    drawn.mText = text;
    drawn.mFont = font;
    const int dx = static_cast<int>(offset.x);
    const int dy = static_cast<int>(offset.y);
    // The wrap rectangle was worked out before the translation, so the offset is added to give its
    // place in the picture itself.
    drawn.mWrap = Rect{wrap.x + dx, wrap.y + dy, wrap.width, wrap.height};
    drawn.mJustification = justification;
    // The anchor point is kept in picture coordinates too: a centred text 136 wide at x 300 has
    // its left edge at 232, so in a new picture the anchor lies at 68.
    drawn.mAnchorX = a.GetAttributeInt("x") - x + dx;
    drawn.mAnchorY = a.GetAttributeInt("y") - y + dy;
    a.mTexts.push_back(std::move(drawn));
}

// The order of the tests decides the kind: a command with both "button" and "image" is a button
// with pictures, and one with "image" and "text" is an image object.
R Add(Animator& a, const ScriptCommand&, Widget*) {
    if (a.HasAttribute("button")) {
        AddButton(a);
    } else if (a.HasAttribute("image")) {
        AddImageObject(a);
    } else if (a.HasAttribute("text") || a.HasAttribute("textbox")) {
        AddTextObject(a, a.GetAttributeInt("text-dy"), a.GetAttributeInt("padding-bottom"));
    } else if (a.HasAttribute("template")) {
        AddCounter(a);
    } else {
        return R::kNotTaken; // the arithmetic "add"
    }
    return R::kNext;
}

R AddRectWord(Animator& a, const ScriptCommand&, Widget*) {
    AddRect(a);
    return R::kNext;
}

// Play and overlay ------------------------------------------------------------------------------

// Every attribute but those named becomes a variable of the new script, as the caller reads it.
void PassVariables(Animator& a, const ScriptCommand& command, Animator& to,
                   std::initializer_list<std::string_view> except) {
    // The names left out are those the word has used for itself, such as the position; passing
    // them on would define variables of those names in the new script.
    for (const auto& [name, text] : command.mAttributes)
        if (std::find(except.begin(), except.end(), name) == except.end())
            to.SetVariable(name, a.GetAttribute(name));
}

// The caller's host hears how the new script goes.
void ListenTo(Animator& a, Animator& played) {
    // A caller that is not an AnimationListener is left alone, and the new script then runs
    // without reporting to it.
    if (auto* host = dynamic_cast<AnimationListener*>(&a)) host->Attach(&played);
}

// Starts another script as a widget beside this one and goes straight on. Its layer, borrowed
// objects and variables are all set before the widget joins the tree.
R Play(Animator& a, const ScriptCommand& command, Widget*) {
    if (a.mLayer == nullptr) return R::kNext;
    auto* played =
        new AnimationWidget(a.GetAttribute("animation"), a.GetAttributeInt("x"), a.GetAttributeInt("y"), 0);
    played->mRemoveWhenFinished = true;
    played->mZOrder = a.GetAttributeInt("depth");
    a.mRunningPlays[played->mId] = played;
    ListenTo(a, *played);
    // With "same-layer" the new script works on the caller's layer and can reach the caller's
    // named objects.
    if (a.GetAttributeBool("same-layer")) {
        played->mLayer = a.mLayer;
        played->BorrowObjects(a.mObjects);
    }
    PassVariables(a, command, *played, {"id", "animation", "x", "y", "depth", "same-layer"});
    // A named play goes through AddObject like any other object with an id; an unnamed one is put
    // on the layer directly.
    if (a.HasAttribute("id"))
        a.AddObject(a.GetAttribute("id"), played);
    else
        a.mLayer->AddWidget(played);
    return R::kNext;
}

R Overlay(Animator& a, const ScriptCommand& command, Widget*) {
    WidgetContainer* top = a.GetPauseOwner();
    if (top == nullptr) {
        // Without a pause owner the overlay goes to the top of the owner's tree.
        if (auto* owner = dynamic_cast<Widget*>(&a)) top = owner->mManager;
    }
    // The container is found before anything is created, so with no place for the overlay nothing
    // has to be undone.
    if (top == nullptr) return R::kNext;
    auto* overlay = new OverlayAnimation(a.GetAttribute("animation"));
    a.mDispatch.Attach(overlay);
    a.mRunningPlays[overlay->mId] = overlay;
    ListenTo(a, *overlay);
    PassVariables(a, command, *overlay, {"id", "animation"});
    // Just the name is entered here, replacing any earlier object of that id. The overlay is
    // placed in the top container below, not on the script's layer.
    if (a.HasAttribute("id")) a.mObjects[a.GetAttribute("id")] = overlay;
    top->AddWidget(overlay);
    return R::kNext;
}

} // namespace

// All handlers share one signature so that they fit the table. "add" is the one here that may
// decline its command, by returning kNotTaken.
const ScriptWordTable kAddWords = {
    {"add", Add},
    {"add-rect", AddRectWord},
    {"play", Play},
    {"overlay", Overlay},
};
