#pragma once

#include "framework/ButtonListener.h"
#include "framework/RemovalListener.h"
#include "framework/Widget.h"

#include <functional>
#include <memory>
#include <string>

class Font;
class Image;

// The lookups a button makes in the engine's data tables. The engine installs them; an
// unset lookup, like a name the table lacks, yields the empty value (null, 0, 0.0, "").
struct ButtonTables {
    std::function<Image*(const std::string&)> image;
    std::function<int(const std::string&)> sound;
    std::function<Font*(const std::string&)> font;
    std::function<double(const std::string&)> real;
    std::function<int(const std::string&)> integer;
    std::function<std::string(const std::string&)> localized;
};

// The clickable image-and-label control: up, over, down and disabled images with a timed
// cross-fade from up to over, a word-wrapped label with one font per state, the highlight
// and press sounds, an optional per-pixel hit test and events to a ButtonListener.
class ButtonWidget : public Widget, public RemovalWidget {
public:
    using Widget::MouseUp;

    enum State : int { kStateNormal = 0, kStateOver = 1, kStateDown = 2, kStateDisabled = 3 };

    explicit ButtonWidget(ButtonListener* listener = nullptr);
    // Note the image order: down before over.
    static ButtonWidget* ButtonWidgetWithImages(const std::string& label, int x, int y, Image* up,
                                                Image* down, Image* over, Image* disabled);
    // The images named base + "Up", "Over", "Down" and "Disabled"; the label is a key of the
    // localized texts when localize is set.
    static ButtonWidget* ButtonWidgetFromAssets(int x, int y, const std::string& baseName,
                                                const std::string& label, bool localize);
    ~ButtonWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    bool IsPointVisible(float x, float y) override;
    void AddedToParent(WidgetContainer* parent) override;
    void RemovedFromParent(WidgetContainer* parent) override;
    virtual void SetFont(Font* font);
    virtual bool IsButtonDown();

    // Defaults again, the table's font "button", then the label and images. x is the
    // horizontal centre; the size is the first image's, else the label's in the font.
    void SetLabelAndImages(Image* up, const std::string& label, int x, int y, Image* down, Image* over,
                           Image* disabled);
    // Owns a duplicate of the font (null clears it).
    void SetStateFont(Font* font, int state);
    void UpdateState();
    void InitDefaults();

    // Installs the engine's lookups; the cached opacity threshold is read again afterwards.
    static void SetTables(ButtonTables tables);
    static const ButtonTables& Tables();

    std::string mLabel;
    int mJustification = 0;       // 0 centred, 1 right, other left
    Font* mCurrentFont = nullptr; // the current state's font (or the fallback); not owned
    Font* mStateFonts[4] = {};    // normal, over, down, disabled; owned
    Image* mUpImage = nullptr;    // the four images are not owned
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    ButtonListener* mListener = nullptr; // not owned
    double mFade = 0;                    // 0..1: how far the over image has faded in
    double mFadeOutStep = 0;             // per update
    double mFadeInStep = 0;              // per update
    bool mSoundsOn = true;
    int mHighlightSound = 0;
    int mPressSound = 0;
    int mWrapWidth = 0; // < 0: 4096; 0: the widget's width
    int mLabelOffsetX = 0;
    int mLabelOffsetY = 0;
    int mPressedLabelShiftX = 1;
    int mPressedLabelShiftY = 1;
    int mPressedImageShift = 1; // up or over image offset while pressed without a down image
    bool mPerPixelHitTest = false;
    int mState = kStateNormal;

private:
    void DrawCrossFade(Graphics* g, int overX, int overY);
    void ClearStateFonts();

    // The font made for a label that has none; owned so that it does not outlive the button.
    std::unique_ptr<Font> mFallbackFont;
};
