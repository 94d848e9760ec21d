#pragma once

// Shared by the small-control tests (check box, slider, icons): the widget fixture with solid
// test images, a recorder of what one Draw sends to its destination, and the button tables
// cleared afterwards.

#include "framework/ButtonWidget.h"
#include "tests/framework/WidgetTestSupport.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

class ControlFixture : public WidgetFixture {
protected:
    void TearDown() override {
        WidgetFixture::TearDown();
        ButtonWidget::SetTables({});
    }

    Image* MakeImage(int width, int height, std::uint32_t argb = 0xFF808080) {
        auto& image = mImages.emplace_back(std::make_unique<Image>());
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width * height), argb);
        image->SetBits(height, width, pixels.data(), false);
        return image.get();
    }

    static std::vector<SlotCall> DrawCalls(Widget* widget) {
        RecordingImage target(800, 600);
        {
            Graphics g(&target);
            widget->Draw(&g);
        }
        return target.TakeCalls();
    }

    std::vector<std::unique_ptr<Image>> mImages;
};
