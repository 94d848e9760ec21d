#include "tools/play-route/DrawnTexts.h"

#include "base/Utilities.h"
#include "engine/Animator.h"
#include "engine/DynamicWidget.h"
#include "engine/GameApp.h"
#include "engine/TextLabel.h"
#include "framework/ButtonWidget.h"
#include "framework/Widget.h"
#include "framework/WidgetDrawWatch.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"
#include "tools/play-route/TargetKinds.h"
#include "tools/play-route/WidgetPictures.h"

#include <algorithm>
#include <functional>

namespace {

// A text may reach this far past its widget: the widget's own edge, as for a script's box.
constexpr float kSlack = 2;

// How far the extent leaves the box on each side it leaves by more than slack, or empty.
std::string Leaves(const FRect& extent, const FRect& box, float slack) {
    std::string sides;
    const auto side = [&](float by, const char* where) {
        if (by > slack) sides += FormatString("%s%.0f px %s", sides.empty() ? "" : ", ", by, where);
    };
    side(box.x - extent.x, "to the left");
    side(extent.x + extent.width - (box.x + box.width), "to the right");
    side(box.y - extent.y, "above");
    side(extent.y + extent.height - (box.y + box.height), "below");
    return sides;
}

// Not seen as it stands: on its way in or out, or drawn at no opacity.
bool Unsettled(const Widget* widget) {
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (const auto* dynamic = dynamic_cast<const DynamicWidget*>(at))
            if (dynamic->IsMoving() || !(dynamic->mOpacity > 0.0f)) return true;
    return false;
}

FRect AbsoluteBox(Widget* widget, const Rect& rect) {
    const WidgetPoint from = widget->LocalToAbsolute(static_cast<float>(rect.x), static_cast<float>(rect.y));
    const WidgetPoint to = widget->LocalToAbsolute(static_cast<float>(rect.x + rect.width),
                                                   static_cast<float>(rect.y + rect.height));
    const float left = std::min(from.x, to.x), top = std::min(from.y, to.y);
    return {left, top, std::max(from.x, to.x) - left, std::max(from.y, to.y) - top};
}

// The widget as a finding names it: its class, its name in the script that made it, else
// what holds it.
std::string Describe(GameApp* app, const Widget* widget) {
    const std::string name = ClassName(widget);
    std::string named;
    const std::function<void(WidgetContainer*)> visit = [&](WidgetContainer* container) {
        for (Widget* candidate : container->mChildren) {
            if (!named.empty()) return;
            if (auto* script = dynamic_cast<Animator*>(candidate)) {
                const std::string of =
                    " of the script " +
                    (script->mScript ? "'" + script->mScript->mName + "'" : std::string("-"));
                for (const auto& [buttonName, event] : script->mButtonsByName)
                    if (static_cast<const Widget*>(event.mButton) == widget)
                        named = "button '" + buttonName + "'" + of;
                for (const auto& [objectName, object] : script->mObjects)
                    if (named.empty() && objectName != "self" && object == widget)
                        named = "'" + objectName + "'" + of;
            }
            visit(candidate);
        }
    };
    visit(app->mWidgetManager);
    if (!named.empty()) return name + " " + named;
    for (const WidgetContainer* at = widget->mParent; at; at = at->mParent)
        if (const auto* holder = dynamic_cast<const Widget*>(at)) return name + " in " + ClassName(holder);
    return name;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

DrawnTexts::DrawnTexts(GameApp* app) : mApp(app), mThread(std::this_thread::get_id()) {
    Graphics::SetTextListener(this);
    WidgetDrawWatch::SetOn(true);
}

DrawnTexts::~DrawnTexts() {
    Stop();
}

void DrawnTexts::Stop() {
    if (!mApp) return;
    WidgetDrawWatch::SetOn(false);
    Graphics::SetTextListener(nullptr);
    mApp = nullptr;
}

void DrawnTexts::TextDrawn(const Line& line) {
    if (std::this_thread::get_id() != mThread || !mApp) return;
    WidgetContainer* drawing = WidgetDrawWatch::Current();
    if (!drawing || line.mText.empty() || line.mColor.a <= 0) return;
    auto* drawer = dynamic_cast<Widget*>(drawing); // null: the manager, between widgets
    if (drawer && Unsettled(drawer)) return;
    const FRect seen = line.mExtent.Intersection(line.mClip);
    if (!(seen.width > 0) || !(seen.height > 0)) return;
    // A text label is its text alone: what holds it is the widget it stands on, and the
    // screen is LayoutCheck's to measure it against.
    const bool label = drawer && dynamic_cast<TextLabel*>(drawer);
    Widget* holder = label ? dynamic_cast<Widget*>(drawer->mParent) : drawer;
    // The screen's draw leaves the game rectangle's offset out; the widgets' places have it.
    const Rect& game = mApp->mWidgetManager->mMouseGameRect;
    const FRect extent(line.mExtent.x + static_cast<float>(game.x),
                       line.mExtent.y + static_cast<float>(game.y), line.mExtent.width, line.mExtent.height);
    const auto found = [&](const std::string& where, const FRect& box, const std::string& sides) {
        // One place leaving one box on the same sides is one finding, whatever it reads now
        // (a count going down, a name typed letter by letter).
        std::string key = FormatString("%.0f %.0f %s %.0f %.0f %.0f %.0f", extent.x, extent.y, where.c_str(),
                                       box.x, box.y, box.width, box.height);
        for (const char* side : {"left", "right", "above", "below"})
            if (sides.find(side) != std::string::npos) key += std::string(" ") + side;
        if (!mReported.insert(key).second) return;
        mFindings.push_back(FormatString(
            "the text %s drawn by %s (%.0f x %.0f px at %.0f, %.0f) leaves %s: %s",
            Quoted(line.mText).c_str(), drawer ? Describe(mApp, drawer).c_str() : "the screen's draw",
            extent.width, extent.height, extent.x, extent.y, where.c_str(), sides.c_str()));
    };
    if (!label) {
        const FRect screen(0, 0, static_cast<float>(mApp->mWidth), static_cast<float>(mApp->mHeight));
        const std::string sides = Leaves(extent, screen, 0);
        if (!sides.empty()) found("the screen", screen, sides);
    }
    // A container of no size and no picture of its own (the inventory, which holds the bar's
    // parts) stands on its own holder in turn.
    Rect rect;
    bool image = false;
    for (; holder; holder = dynamic_cast<Widget*>(holder->mParent)) {
        rect = Rect{0, 0, holder->mWidth, holder->mHeight};
        Rect cel;
        image = WidgetPicture(holder, &cel) != nullptr;
        // The picture lies at the widget's origin.
        if (image) rect = Rect{0, 0, cel.width, cel.height};
        if (image || (rect.width > 0 && rect.height > 0)) break;
    }
    if (!holder) return;
    const FRect box = AbsoluteBox(holder, rect);
    const std::string sides = Leaves(extent, box, kSlack);
    if (sides.empty()) return;
    found(FormatString("%s%s (%.0f x %.0f px at %.0f, %.0f)", image ? "the picture of " : "",
                       holder == drawer ? "its widget" : Describe(mApp, holder).c_str(), box.width,
                       box.height, box.x, box.y),
          box, sides);
}

std::vector<std::string> DrawnTexts::TakeFindings() {
    std::vector<std::string> found;
    found.swap(mFindings);
    return found;
}
