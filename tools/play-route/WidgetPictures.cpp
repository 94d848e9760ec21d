/*
 * Picks the image that stands for a widget by its class, and tests single points of it against the
 * image's alpha. The opacity test goes through WidgetPicture, so both answer for the same cel.
 */
#include "tools/play-route/WidgetPictures.h"

#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/DynamicWidget.h"
#include "engine/PassiveWidget.h"
#include "framework/ButtonWidget.h"
#include "game/scenes/HudPanel.h"
#include "game/scenes/Inventory.h"
#include "graphics/Image.h"

#include <cstdint>

Image* WidgetPicture(const Widget* widget, Rect* cel) {
    Image* image = nullptr;
    int frame = 0;
    if (const auto* panel = dynamic_cast<const HudPanel*>(widget)) {
        // As HudPanel::Draw draws.
        const Widget* top = panel->GetTopContent();
        if (top && top != Inventory::GetCurrent()) image = GetImageByName("UI_hudpanel_hog");
    } else if (const auto* button = dynamic_cast<const ButtonWidget*>(widget)) {
        // The first image that is set wins, so a button without an up image is measured by its
        // over image.
        for (Image* state :
             {button->mUpImage, button->mOverImage, button->mDownImage, button->mDisabledImage})
            if (!image) image = state;
    } else if (const auto* dynamic = dynamic_cast<const DynamicWidget*>(widget)) {
        image = dynamic->mImage;
        frame = dynamic->mImageStrip.frame;
    } else if (const auto* passive = dynamic_cast<const PassiveWidget*>(widget)) {
        image = passive->mImage;
    }
    // On null, cel is left untouched. A frame outside the grid takes the whole image: 2 rows of 3
    // columns accept frames 0 to 5.
    if (!image || image->mWidth <= 0 || image->mHeight <= 0) return nullptr;
    *cel = image->mRows > 0 && image->mColumns > 0 && frame >= 0 && frame < image->mRows * image->mColumns
               ? image->GetCelRect(frame)
               : Rect{0, 0, image->mWidth, image->mHeight};
    return image;
}

bool WidgetPictureOpaqueAt(const Widget* widget, float x, float y) {
    Rect cel;
    Image* image = WidgetPicture(widget, &cel);
    // Negatives go before the casts, which cut towards zero and would turn -0.5 into pixel 0.
    if (!image || x < 0 || y < 0) return false;
    const int px = cel.x + static_cast<int>(x);
    const int py = cel.y + static_cast<int>(y);
    if (px >= cel.x + cel.width || py >= cel.y + cel.height || px >= image->mWidth || py >= image->mHeight)
        return false;
    const std::uint32_t* bits = image->GetBits();
    // Without pixel data the whole cel counts as opaque.
    if (!bits) return true;
    const int alpha = static_cast<int>(
        bits[static_cast<size_t>(py) * static_cast<size_t>(image->mWidth) + static_cast<size_t>(px)] >> 24);
    // Alpha equal to the threshold is not yet opaque.
    return alpha > GetConstantInt("opacity_threshold");
}
