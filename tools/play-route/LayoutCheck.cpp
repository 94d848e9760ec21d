#include "tools/play-route/LayoutCheck.h"

#include "base/Utilities.h"
#include "engine/Animator.h"
#include "engine/Constants.h"
#include "engine/DynamicWidget.h"
#include "engine/Fonts.h"
#include "engine/GameApp.h"
#include "engine/PassiveWidget.h"
#include "engine/TextLabel.h"
#include "framework/ButtonWidget.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "game/minigames/Rune.h"
#include "game/minigames/RuneSurface.h"
#include "game/scenes/CharacterSelect.h"
#include "game/scenes/CharacterSurface.h"
#include "game/scenes/ConstructPanel.h"
#include "game/scenes/HudPanel.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/InventorySurface.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "tools/play-route/TargetKinds.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

constexpr int kGrid = 4;
// A text may reach this far past its box: the box's own edge.
constexpr int kBoxSlack = 2;

void VisitShown(WidgetContainer* container, const std::function<void(Widget*)>& visit) {
    for (Widget* widget : container->mChildren) {
        if (!widget->mVisible) continue;
        visit(widget);
        VisitShown(widget, visit);
    }
}

bool IsShown(const Widget* widget) {
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (const auto* shown = dynamic_cast<const Widget*>(at); shown && !shown->mVisible) return false;
    return widget->mManager != nullptr;
}

// The widget as a report names it: its class, and its name in the script that made it.
std::string Describe(GameApp* app, const Widget* widget) {
    std::string name = ClassName(widget);
    std::string scriptName;
    VisitShown(app->mWidgetManager, [&](Widget* candidate) {
        auto* script = dynamic_cast<Animator*>(candidate);
        if (!script || !scriptName.empty()) return;
        const auto object = script->mObjectsById.find(widget->mId);
        if (object != script->mObjectsById.end() && object->second.first == widget) {
            scriptName = "'" + object->second.second + "' of the script " +
                         (script->mScript ? "'" + script->mScript->mName + "'" : std::string("-"));
            return;
        }
        for (const auto& [buttonName, event] : script->mButtonsByName)
            if (static_cast<const Widget*>(event.mButton) == widget)
                scriptName = "button '" + buttonName + "' of the script " +
                             (script->mScript ? "'" + script->mScript->mName + "'" : std::string("-"));
    });
    if (!scriptName.empty()) return name + " " + scriptName;
    // No script's: named by what holds it (a portrait's button by the party panel).
    for (const WidgetContainer* at = widget->mParent; at; at = at->mParent)
        if (const auto* holder = dynamic_cast<const Widget*>(at)) return name + " in " + ClassName(holder);
    return name;
}

// A text on its way in or out (sliding, fading) is read once it stands.
bool IsMovingNow(const Widget* widget) {
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (const auto* dynamic = dynamic_cast<const DynamicWidget*>(at); dynamic && dynamic->IsMoving())
            return true;
    return false;
}

// The HUD's panels cover only where their pictures are opaque, as a player sees them.
bool IsPanel(const Widget* widget) {
    return dynamic_cast<const HudPanel*>(widget) || dynamic_cast<const ConstructPanel*>(widget) ||
           dynamic_cast<const Inventory*>(widget) || dynamic_cast<const CharacterSelect*>(widget);
}

bool OpaqueAt(Widget* panel, float x, float y) {
    Image* image = nullptr;
    int cel = 0;
    if (auto* dynamic = dynamic_cast<DynamicWidget*>(panel)) {
        image = dynamic->mImage;
        cel = dynamic->mImageStrip.frame;
    } else if (auto* passive = dynamic_cast<PassiveWidget*>(panel)) {
        image = passive->mImage;
    }
    if (!image) return false;
    const Rect rect = image->GetCelRect(cel);
    const int px = rect.x + static_cast<int>(x);
    const int py = rect.y + static_cast<int>(y);
    if (x < 0 || y < 0 || px >= rect.x + rect.width || py >= rect.y + rect.height || px >= image->mWidth ||
        py >= image->mHeight)
        return false;
    const std::uint32_t* bits = image->GetBits();
    if (!bits) return true;
    const int alpha = static_cast<int>(
        bits[static_cast<size_t>(py) * static_cast<size_t>(image->mWidth) + static_cast<size_t>(px)] >> 24);
    return alpha > GetConstantInt("opacity_threshold");
}

// The surfaces that carry what the player holds: a drop looks past them.
std::vector<Widget*> HeldSurfaces(GameApp* app) {
    std::vector<Widget*> held;
    if (Widget* item = InventorySurface::GetCurrent()) held.push_back(item);
    if (Widget* member = CharacterSurface::GetCurrent()) held.push_back(member);
    VisitShown(app->mWidgetManager, [&](Widget* widget) {
        if (dynamic_cast<RuneSurface*>(widget)) held.push_back(widget);
    });
    return held;
}

struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
};

Box AbsoluteBox(Widget* widget, const Rect& rect) {
    const WidgetPoint from = widget->LocalToAbsolute(static_cast<float>(rect.x), static_cast<float>(rect.y));
    const WidgetPoint to = widget->LocalToAbsolute(static_cast<float>(rect.x + rect.width),
                                                   static_cast<float>(rect.y + rect.height));
    return {std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y)};
}

// How far the extent leaves the box on each side it leaves by more than slack, or empty.
std::string Leaves(const Box& extent, const Box& box, float slack) {
    std::string sides;
    const auto side = [&](float by, const char* where) {
        if (by > slack) sides += FormatString("%s%.0f px %s", sides.empty() ? "" : ", ", by, where);
    };
    side(box.left - extent.left, "to the left");
    side(extent.right - box.right, "to the right");
    side(box.top - extent.top, "above");
    side(extent.bottom - box.bottom, "below");
    return sides;
}

// The measured extent of a wrapped text in the widget's coordinates: the widest line, and
// the lines times the line height, placed in the wrap as its justification places the lines.
Rect WrappedExtent(Font* font, const std::string& text, const Rect& wrap, int justification) {
    Graphics measure;
    measure.SetFont(font);
    int widest = 0;
    const int height = measure.GetWordWrappedHeight(wrap.width, text, -1, &widest);
    const int spacing = std::max(1, font->GetLineSpacing());
    const int first = font->GetAscent() - font->GetAscentPadding() + font->GetDescent();
    const int lines = 1 + std::max(0, (height - first + spacing / 2) / spacing);
    int x = wrap.x;
    if (justification == kJustifyCentre) x += (wrap.width - widest) / 2;
    if (justification == kJustifyRight) x += wrap.width - widest;
    return Rect{x, wrap.y, widest, lines * spacing};
}

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

std::string LayoutCheck::Covered(GameApp* app, const TargetSpot& spot) {
    const TargetArea& area = spot.mArea;
    if (!spot.mFound || !area.mWidget || !area.mOwn || !area.mReaches) return "";
    std::vector<Widget*> held = HeldSurfaces(app);
    std::vector<bool> shown;
    for (Widget* surface : held) {
        shown.push_back(surface->mVisible);
        surface->mVisible = false;
    }
    int own = 0;
    int covered = 0;
    std::map<Widget*, int> byWhat;
    for (int y = area.mBox.y + kGrid / 2; y < area.mBox.y + area.mBox.height; y += kGrid)
        for (int x = area.mBox.x + kGrid / 2; x < area.mBox.x + area.mBox.width; x += kGrid) {
            const float lx = static_cast<float>(x);
            const float ly = static_cast<float>(y);
            if (!area.mOwn(lx, ly)) continue;
            ++own;
            const WidgetPoint at = area.mWidget->LocalToAbsolute(lx, ly);
            float hitX = 0, hitY = 0;
            Widget* hit = app->mWidgetManager->GetWidgetAt(at.x, at.y, &hitX, &hitY);
            if (!hit || area.mReaches(hit)) continue;
            if (IsPanel(hit) && !OpaqueAt(hit, hitX, hitY)) continue;
            ++covered;
            ++byWhat[hit];
        }
    for (size_t i = 0; i < held.size(); ++i)
        held[i]->mVisible = shown[i];
    if (covered * 4 <= own) return "";
    std::vector<std::pair<int, Widget*>> order;
    for (const auto& [widget, count] : byWhat)
        order.emplace_back(count, widget);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string what;
    for (const auto& [count, widget] : order)
        what += FormatString("%s%s (%d)", what.empty() ? "" : ", ", Describe(app, widget).c_str(), count);
    return FormatString("%d of its %d points (%d%%) lie under %s", covered, own, covered * 100 / own,
                        what.c_str());
}

std::vector<std::string> LayoutCheck::Texts(GameApp* app) {
    std::vector<std::string> found;
    const Box screen{0, 0, static_cast<float>(app->mWidth), static_cast<float>(app->mHeight)};
    std::vector<Widget*> order;
    VisitShown(app->mWidgetManager, [&](Widget* widget) { order.push_back(widget); });
    const std::set<const Widget*> live(order.begin(), order.end());
    const auto report = [&](const std::string& text, const Box& extent, const std::string& problem) {
        const std::string key = FormatString("%s %.0f %.0f %.0f %.0f ", text.c_str(), extent.left, extent.top,
                                             extent.right, extent.bottom) +
                                problem;
        if (mReported.insert(key).second) found.push_back(problem);
    };
    const auto onScreen = [&](const std::string& text, const Box& extent, const std::string& who) {
        const std::string sides = Leaves(extent, screen, 0);
        if (!sides.empty())
            report(text, extent,
                   FormatString("the text %s (%s, %.0f x %.0f px at %.0f, %.0f) leaves the screen: %s",
                                Quoted(text).c_str(), who.c_str(), extent.right - extent.left,
                                extent.bottom - extent.top, extent.left, extent.top, sides.c_str()));
    };
    for (Widget* widget : order) {
        if (auto* label = dynamic_cast<TextLabel*>(widget)) {
            Font* font = FindFont(label->mFontName);
            if (!font || !(label->mOpacity > 0.0f) || label->mText.empty() || IsMovingNow(label)) continue;
            const Box extent =
                AbsoluteBox(label, Rect{0, 0, font->StringWidth(label->mText), font->GetLineSpacing()});
            onScreen(label->mText, extent, Describe(app, label));
            continue;
        }
        auto* script = dynamic_cast<Animator*>(widget);
        if (!script || script->mTexts.empty()) continue;
        // The pictures of the script that can hold a text: none of its own texts' objects.
        std::set<const Widget*> textObjects;
        for (const AnimatorText& text : script->mTexts)
            if (!text.mOnOther) textObjects.insert(text.mWidget);
        for (const AnimatorText& text : script->mTexts) {
            auto* shower = dynamic_cast<DynamicWidget*>(text.mWidget);
            if (!live.count(text.mWidget) || !shower || shower->mId != text.mWidgetId || !IsShown(shower) ||
                !(shower->mOpacity > 0.0f) || !text.mFont || IsMovingNow(shower))
                continue;
            const Box extent =
                AbsoluteBox(shower, WrappedExtent(text.mFont, text.mText, text.mWrap, text.mJustification));
            const std::string who = Describe(app, shower);
            onScreen(text.mText, extent, who);
            const WidgetPoint anchor =
                shower->LocalToAbsolute(static_cast<float>(text.mAnchorX), static_cast<float>(text.mAnchorY));
            DynamicWidget* holder = nullptr;
            Box held;
            float area = 0;
            const auto consider = [&](DynamicWidget* picture) {
                if (!picture || !picture->mImage || !IsShown(picture)) return;
                const Box box = AbsoluteBox(picture, Rect{0, 0, picture->mWidth, picture->mHeight});
                if (anchor.x < box.left || anchor.x >= box.right || anchor.y < box.top ||
                    anchor.y >= box.bottom)
                    return;
                const float size = (box.right - box.left) * (box.bottom - box.top);
                if (holder && size >= area) return;
                holder = picture;
                held = box;
                area = size;
            };
            if (text.mOnOther) consider(shower);
            for (const auto& [id, object] : script->mObjectsById)
                if (live.count(object.first) && !textObjects.count(object.first))
                    consider(dynamic_cast<DynamicWidget*>(object.first));
            if (!holder || IsMovingNow(holder)) continue;
            const std::string sides = Leaves(extent, held, kBoxSlack);
            if (!sides.empty())
                report(
                    text.mText, extent,
                    FormatString("the text %s (%s, %.0f x %.0f px at %.0f, %.0f) leaves its box (%s, %.0f x "
                                 "%.0f px at %.0f, %.0f): %s",
                                 Quoted(text.mText).c_str(), who.c_str(), extent.right - extent.left,
                                 extent.bottom - extent.top, extent.left, extent.top,
                                 Describe(app, holder).c_str(), held.right - held.left,
                                 held.bottom - held.top, held.left, held.top, sides.c_str()));
        }
    }
    return found;
}
