#include "tools/play-route/LayoutCheck.h"

#include "base/Utilities.h"
#include "engine/AnimationWidget.h"
#include "engine/Animator.h"
#include "engine/Constants.h"
#include "engine/DynamicWidget.h"
#include "engine/Fonts.h"
#include "engine/GameApp.h"
#include "engine/Menu.h"
#include "engine/PassiveWidget.h"
#include "engine/TextLabel.h"
#include "framework/ButtonWidget.h"
#include "framework/Widget.h"
#include "framework/WidgetFlagsState.h"
#include "framework/WidgetManager.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Rune.h"
#include "game/minigames/RuneSurface.h"
#include "game/scenes/CharacterSelect.h"
#include "game/scenes/CharacterSurface.h"
#include "game/scenes/ConstructPanel.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/HudPanel.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/InventorySurface.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/Trigger.h"
#include "game/shell/MinigameDefinitions.h"
#include "graphics/DrawState.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "tools/play-route/PieceTurns.h"
#include "tools/play-route/TargetKinds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

constexpr int kGrid = 4;
// A text may reach this far past its box: the box's own edge.
constexpr int kBoxSlack = 2;
// A picture hides what lies under it from this alpha on.
constexpr float kOpaque = 0.5f;
// A text shown between steps is read once it has stood this many updates at its place.
constexpr int kSteadyUpdates = 5;
// A picture of a minigame that spans this much of it is its board.
constexpr float kBoardShare = 0.8f;

const char* const kOpaqueCovers = "opaque-covers";
const char* const kTextBoxes = "text-boxes";
const char* const kPassingTexts = "passing-texts";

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

bool IsWithin(const Widget* widget, const WidgetContainer* ancestor) {
    if (!ancestor) return false;
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (at == ancestor) return true;
    return false;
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

// The absolute box that holds the rectangle of the widget's coordinates, turned or not.
Box AbsoluteBox(Widget* widget, const Rect& rect) {
    const float left = static_cast<float>(rect.x), top = static_cast<float>(rect.y);
    const float right = static_cast<float>(rect.x + rect.width),
                bottom = static_cast<float>(rect.y + rect.height);
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}}) {
        const WidgetPoint at = widget->LocalToAbsolute(x, y);
        box = {std::min(box.left, at.x), std::min(box.top, at.y), std::max(box.right, at.x),
               std::max(box.bottom, at.y)};
    }
    return box;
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

// A point of the screen in the widget's own coordinates, through every parent's conversion.
WidgetPoint AbsoluteToLocal(Widget* widget, float x, float y) {
    std::vector<Widget*> chain;
    for (WidgetContainer* at = widget; at; at = at->mParent)
        if (auto* link = dynamic_cast<Widget*>(at)) chain.push_back(link);
    WidgetPoint point{x, y};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->GlobalToLocal(point.x, point.y);
    return point;
}

bool Inside(const Rect& rect, float x, float y) {
    return x >= static_cast<float>(rect.x) && x < static_cast<float>(rect.x + rect.width) &&
           y >= static_cast<float>(rect.y) && y < static_cast<float>(rect.y + rect.height);
}

bool Inside(const Box& box, float x, float y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

int Truncate(float value) {
    if (std::isnan(value)) return -1000000000;
    return static_cast<int>(std::clamp(value, -1e9f, 1e9f));
}

// The alpha (0 to 1) of the cel's pixel at the point of the cel's own coordinates; 0 outside
// it. An image without pixels to read counts as opaque, as the hit test counts it.
float CelAlpha(Image* image, int cel, float x, float y) {
    if (!image || cel < 0 || cel >= image->mRows * image->mColumns) return 0;
    const Rect rect = image->GetCelRect(cel);
    const int px = Truncate(x) + rect.x;
    const int py = Truncate(y) + rect.y;
    if (x < 0 || y < 0 || px >= rect.x + rect.width || py >= rect.y + rect.height || px >= image->mWidth ||
        py >= image->mHeight)
        return 0;
    const std::uint32_t* bits = image->GetBits();
    if (!bits) return 1;
    return static_cast<float>(
               bits[static_cast<size_t>(py) * static_cast<size_t>(image->mWidth) + static_cast<size_t>(px)] >>
               24) /
           255.0f;
}

ClipRect OwnClip(const DynamicWidget* widget) {
    const ClipRect absolute{widget->mAbsClip.x1 - widget->mX, widget->mAbsClip.y1 - widget->mY,
                            widget->mAbsClip.x2 - widget->mX, widget->mAbsClip.y2 - widget->mY};
    return ClipRect::Intersect(absolute, widget->mRelClip);
}

bool InClip(const DynamicWidget* widget, float x, float y) {
    const ClipRect clip = OwnClip(widget);
    return clip.x1 <= x && x < clip.x2 && clip.y1 <= y && y < clip.y2;
}

// How much of what lies under it a widget's opacity lets it hide: 0 for the draw modes that
// only light or tint what is there.
float Opacity(const DynamicWidget* widget) {
    const int mode = widget->mDrawMode;
    if (mode != kDrawModeNormal && mode != kDrawModeNormalStraight && mode != kDrawModeCopy) return 0;
    return std::clamp(widget->mOpacity, 0.0f, 1.0f) * std::clamp(widget->mAlpha, 0.0f, 1.0f);
}

// What the opaque walk needs of the screen: where it stops (the target), what a text object's
// box is, and what is out of the way.
struct Sight {
    GameApp* app = nullptr;
    const TargetArea* area = nullptr;
    std::map<const Widget*, Rect> words; // text objects' measured extents, in their own coordinates
    const Widget* capture = nullptr;     // what a drag holds
    const Widget* hovered = nullptr;     // the widget under the hand
    const Widget* minigame = nullptr;    // the minigame that holds the target
    float boardArea = 0;                 // what its board would span
};

// The picture of the widget at the point of its own coordinates, its alpha from 0 to 1 before
// its opacity: its image's cel, a text object's measured box, a label's line, a button's image.
float PictureAlpha(const Sight& sight, Widget* widget, float x, float y) {
    if (auto* label = dynamic_cast<TextLabel*>(widget)) {
        Font* font = FindFont(label->mFontName);
        if (font && !label->mText.empty() &&
            Inside(Rect{0, 0, font->StringWidth(label->mText), font->GetLineSpacing()}, x, y))
            return 1;
    }
    if (const auto words = sight.words.find(widget);
        words != sight.words.end() && Inside(words->second, x, y))
        return 1;
    if (auto* dynamic = dynamic_cast<DynamicWidget*>(widget)) {
        if (!dynamic->mImage || !InClip(dynamic, x, y)) return 0;
        dynamic->GetTransform();
        if (dynamic->mHasTransform && !dynamic->mUseTransform) {
            const float cx = static_cast<float>(dynamic->mWidth) * 0.5f;
            const float cy = static_cast<float>(dynamic->mHeight) * 0.5f;
            const Vector3 v = dynamic->GetInverseTransform()->TransformPoint({x - cx, y - cy, 1.0f});
            x = cx + v.x;
            y = cy + v.y;
        }
        return CelAlpha(dynamic->mImage, dynamic->mImageStrip.frame, x, y);
    }
    if (auto* button = dynamic_cast<ButtonWidget*>(widget)) {
        Image* image =
            button->mDisabled && button->mDisabledImage ? button->mDisabledImage : button->mUpImage;
        return CelAlpha(image, 0, x, y);
    }
    if (auto* passive = dynamic_cast<PassiveWidget*>(widget)) return CelAlpha(passive->mImage, 0, x, y);
    return 0;
}

float AbsoluteArea(Widget* widget, const Rect& rect) {
    const Box box = AbsoluteBox(widget, rect);
    return (box.right - box.left) * (box.bottom - box.top);
}

// A tooltip of the control under the hand, which that control shows (or the control that
// holds the button under the hand, as a round button of the HUD does): it goes as the hand
// leaves the control for another. A menu or a screen under the hand holds scripts of every
// kind: those are no tooltips.
bool IsHoverTip(const Sight& sight, const Widget* widget) {
    const Widget* hovered = sight.hovered;
    if (!hovered || widget->mMouseVisible || !dynamic_cast<const AnimationWidget*>(widget)) return false;
    const auto* owner = dynamic_cast<const Widget*>(widget->mParent);
    if (!owner ||
        (owner != hovered && !(owner == hovered->mParent && dynamic_cast<const ButtonWidget*>(hovered))))
        return false;
    return 2 * owner->mWidth * owner->mHeight < sight.app->mWidth * sight.app->mHeight;
}

// The board of the minigame that holds the target: its pieces lie on it, whatever the order.
bool IsBoard(const Sight& sight, Widget* widget) {
    return sight.minigame && !widget->mMouseVisible && IsWithin(widget, sight.minigame) &&
           AbsoluteArea(widget, Rect{0, 0, widget->mWidth, widget->mHeight}) >= kBoardShare * sight.boardArea;
}

// The point of the screen in the widget's own coordinates, or false where a clip of the widget
// or of a parent keeps its drawing from the point.
bool DrawnAt(Widget* widget, float x, float y, WidgetPoint* local) {
    std::vector<Widget*> chain;
    for (WidgetContainer* at = widget; at; at = at->mParent)
        if (auto* link = dynamic_cast<Widget*>(at)) chain.push_back(link);
    WidgetPoint point{x, y};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Widget* link = *it;
        point = link->GlobalToLocal(point.x, point.y);
        if (link->mClip && !Inside(Rect{0, 0, link->mWidth, link->mHeight}, point.x, point.y)) return false;
        auto* clipping = dynamic_cast<DynamicWidget*>(link);
        if (link != widget && clipping && clipping->mUseClip && !InClip(clipping, point.x, point.y))
            return false;
    }
    *local = point;
    return true;
}

// Where the widget's picture can reach on the screen: its rectangle, through its own turn and
// scale when it draws its image so.
Box PictureBox(Widget* widget) {
    auto* dynamic = dynamic_cast<DynamicWidget*>(widget);
    if (!dynamic) return AbsoluteBox(widget, Rect{0, 0, widget->mWidth, widget->mHeight});
    dynamic->GetTransform();
    const float cx = static_cast<float>(widget->mWidth) * 0.5f;
    const float cy = static_cast<float>(widget->mHeight) * 0.5f;
    const float w = static_cast<float>(widget->mWidth), h = static_cast<float>(widget->mHeight);
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}}) {
        WidgetPoint corner{x, y};
        if (dynamic->mHasTransform && !dynamic->mUseTransform) {
            const Vector3 v = dynamic->GetTransform()->GetMatrix().TransformPoint({x - cx, y - cy, 1.0f});
            corner = {cx + v.x, cy + v.y};
        }
        const WidgetPoint at = widget->LocalToAbsolute(corner.x, corner.y);
        box = {std::min(box.left, at.x), std::min(box.top, at.y), std::max(box.right, at.x),
               std::max(box.bottom, at.y)};
    }
    // A shake or a rounding may move it a little.
    return {box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
}

bool HasPicture(const Sight& sight, Widget* widget) {
    if (dynamic_cast<TextLabel*>(widget) || sight.words.count(widget)) return true;
    if (auto* button = dynamic_cast<ButtonWidget*>(widget)) return button->mUpImage || button->mDisabledImage;
    if (auto* passive = dynamic_cast<PassiveWidget*>(widget)) return passive->mImage != nullptr;
    return false;
}

// A widget drawn above the target that may hide part of it, the topmost first.
struct Layer {
    Widget* mWidget;
    float mOpacity; // what of its picture's alpha reaches the screen
    Box mBox;
};

// Down the tree from the top, as it is drawn the other way, up to the target (or what a click
// on it reaches): the widgets whose pictures may hide some of the target's box.
bool CollectLayers(const Sight& sight, WidgetContainer* container, int flags, float inherited,
                   const Box& target, std::vector<Layer>* layers) {
    for (auto it = container->mChildren.rbegin(); it != container->mChildren.rend(); ++it) {
        Widget* child = *it;
        if (!child->mManager || !child->mVisible) continue;
        if (IsWithin(child, sight.area->mWidget) || sight.area->mReaches(child)) return true;
        if (child == sight.capture || IsHoverTip(sight, child)) continue;
        const int childFlags = (flags | child->mFlagsAddMask) & ~child->mFlagsRemoveMask;
        auto* dynamic = dynamic_cast<DynamicWidget*>(child);
        const float own = dynamic ? inherited * Opacity(dynamic) : inherited;
        const float below = dynamic && dynamic->mGroupOpacity ? own : inherited;
        if (!child->mChildren.empty() && CollectLayers(sight, child, childFlags, below, target, layers))
            return true;
        if (!(childFlags & kWidgetFlagDraw) || own < kOpaque || !HasPicture(sight, child) ||
            IsBoard(sight, child))
            continue;
        const Box box = PictureBox(child);
        if (box.right <= target.left || box.left >= target.right || box.bottom <= target.top ||
            box.top >= target.bottom)
            continue;
        layers->push_back({child, own, box});
    }
    return false;
}

// The topmost of the layers that hides the point with an opaque picture, or none.
Widget* TopCover(const Sight& sight, const std::vector<Layer>& layers, float x, float y) {
    for (const Layer& layer : layers) {
        if (!Inside(layer.mBox, x, y)) continue;
        WidgetPoint local;
        if (DrawnAt(layer.mWidget, x, y, &local) &&
            PictureAlpha(sight, layer.mWidget, local.x, local.y) * layer.mOpacity >= kOpaque)
            return layer.mWidget;
    }
    return nullptr;
}

// The scripts' texts on the screen: the script that drew each, and the picture that shows it.
struct ShownText {
    Widget* host; // the script's widget
    Animator* script;
    const AnimatorText* text;
    DynamicWidget* shower;
};

std::vector<ShownText> ShownTexts(GameApp* app, std::vector<TextLabel*>* labels) {
    std::vector<ShownText> texts;
    VisitShown(app->mWidgetManager, [&](Widget* widget) {
        if (auto* label = dynamic_cast<TextLabel*>(widget)) {
            if (labels) labels->push_back(label);
            return;
        }
        auto* script = dynamic_cast<Animator*>(widget);
        if (!script || script->mTexts.empty()) return;
        for (const AnimatorText& text : script->mTexts) {
            if (!DynamicWidget::IsLive(text.mWidget, text.mWidgetId)) continue;
            auto* shower = dynamic_cast<DynamicWidget*>(text.mWidget);
            if (shower && IsShown(shower)) texts.push_back({widget, script, &text, shower});
        }
    });
    return texts;
}

// The dialog of a scene entity's action that holds the scene until the player clicks it
// away: it stands over the scene by design.
bool IsBlockingDialog(const Widget* host) {
    if (!host->mMouseVisible) return false;
    Scene* scene = Scene::GetCurrentScene();
    if (!scene || !SceneItem::IsInLiveTree(scene)) return false;
    for (SceneItem* item : scene->GetObjects())
        if (item->GetActionOverlay() == host) return true;
    for (SceneItem* item : scene->GetTriggers())
        if (item->GetActionOverlay() == host) return true;
    return false;
}

// What a player clicks, by the name the route gives it where it has one: every widget of the
// minigame shown that takes clicks with a picture of its own (its entities, its pieces and
// places; not its board, nor a door that opens as it is solved), then the scripts' buttons,
// the HUD's controls, the bar's items and the party's portraits. Each widget once; a script's
// named picture counts only when it takes clicks as a control does (a button, or a picture of
// its own that is no screen-wide layer, no menu and no text); what still moves is in passing.
struct Clickable {
    std::string mName; // "the piece 'mg_tile_1_1'"
    TargetArea mArea;
    bool mMoving; // on its way (fading in, sliding): read once it stands
};

bool IsControl(GameApp* app, Widget* widget, const std::set<const Widget*>& texts) {
    if (dynamic_cast<ButtonWidget*>(widget)) return true;
    auto* picture = dynamic_cast<DynamicWidget*>(widget);
    if (!picture || !picture->mImage || texts.count(widget) || dynamic_cast<Menu*>(widget)) return false;
    return AbsoluteArea(widget, Rect{0, 0, widget->mWidth, widget->mHeight}) <
           0.5f * static_cast<float>(app->mWidth) * static_cast<float>(app->mHeight);
}

// The entities a minigame's script names as its doors: they open as it is solved, and a
// click on them does nothing.
void CollectDoors(const std::vector<ScriptCommand>& commands, std::set<std::string>* doors) {
    for (const ScriptCommand& command : commands) {
        if (command.mWord == "door")
            if (const auto name = command.mAttributes.find("name"); name != command.mAttributes.end())
                doors->insert(name->second);
        CollectDoors(command.mChildren, doors);
    }
}

TargetArea AreaOf(Widget* widget, const Rect& box) {
    TargetArea area;
    area.mWidget = widget;
    area.mBox = box;
    area.mOwn = [widget](float x, float y) { return widget->IsPointVisible(x, y); };
    area.mReaches = [widget](const Widget* hit) { return IsWithin(hit, widget); };
    return area;
}

std::vector<Clickable> Clickables(GameApp* app, const std::set<const Widget*>& texts) {
    std::vector<Clickable> found;
    std::set<const Widget*> seen;
    const auto add = [&](const std::string& name, const TargetArea& area) {
        if (!area.mWidget || !area.mOwn || !area.mReaches || !area.mWidget->mMouseVisible ||
            !IsShown(area.mWidget) || !seen.insert(area.mWidget).second)
            return;
        found.push_back({name, area, IsMovingNow(area.mWidget)});
    };
    if (Minigame* minigame = GetCurrentMinigame(); minigame && IsShown(minigame)) {
        std::set<std::string> doors;
        if (const MinigameScript* script = FindMinigameScript(minigame->GetName()))
            CollectDoors(script->mCommands, &doors);
        std::map<const Widget*, std::string> names;
        for (const auto& [name, widget] : minigame->mObjects)
            if (name != "self" && !doors.count(name)) names.emplace(widget, "the place '" + name + "'");
        for (const std::string& name : TurningPieceNames(app))
            if (const PieceTurn turn = FindPieceTurn(name); turn.mWidget)
                names[turn.mWidget] = "the piece '" + name + "'";
        VisitShown(minigame, [&](Widget* widget) {
            if (auto* item = dynamic_cast<SceneItem*>(widget)) {
                if (!doors.count(item->GetName()))
                    add("the entity '" + item->GetName() + "'", AreaOf(item, item->GetLocalRect()));
                return;
            }
            auto* picture = dynamic_cast<DynamicWidget*>(widget);
            if (!picture || !picture->mImage || texts.count(widget)) return;
            const auto name = names.find(widget);
            if (name == names.end() && !widget->mMouseVisible) return;
            add(name != names.end() ? name->second : Describe(app, widget),
                AreaOf(widget, Rect{0, 0, widget->mWidth, widget->mHeight}));
        });
    }
    for (const char* kindName : {"button", "hud", "item", "party"}) {
        const TargetKind* kind = FindTargetKind(kindName);
        if (!kind) continue;
        const bool scripts = std::string(kindName) == "button";
        for (const std::string& name : kind->mList(app)) {
            const TargetSpot spot = kind->mFind(app, name);
            if (!spot.mFound || (scripts && spot.mArea.mWidget && !IsControl(app, spot.mArea.mWidget, texts)))
                continue;
            add(std::string("the ") + kind->mName + " '" + name + "'", spot.mArea);
        }
    }
    return found;
}

// With "text-boxes": what takes clicks, apart from the text's own script, under a text whose
// box grows with it. A piece under the box counts when more than a quarter of it is hidden
// there; a control drawn over the text, when it lies on its words. Only the points that take
// clicks with the text's script gone count, so a modal dialog (and whatever it holds back)
// is left alone, as is a scene entity's dialog that holds the scene until it is clicked away.
std::string OverClicks(GameApp* app, const ShownText& shown, const Rect& words, const Sight& sight,
                       const std::set<const Widget*>& texts, bool* unsettled) {
    Widget* host = shown.host;
    DynamicWidget* shower = shown.shower;
    if (IsBlockingDialog(host) || IsHoverTip(sight, host) || Opacity(shower) < kOpaque) return "";
    const Box box = AbsoluteBox(shower, Rect{0, 0, shower->mWidth, shower->mHeight});
    std::unordered_map<const Widget*, int> drawOrder;
    VisitShown(app->mWidgetManager,
               [&](Widget* widget) { drawOrder.emplace(widget, static_cast<int>(drawOrder.size())); });
    Minigame* minigame = GetCurrentMinigame();
    if (minigame && !IsShown(minigame)) minigame = nullptr;
    const float boardArea =
        minigame ? AbsoluteArea(minigame, Rect{0, 0, minigame->mWidth, minigame->mHeight}) : 0.0f;

    std::vector<Widget*> hidden = HeldSurfaces(app);
    hidden.push_back(host);
    std::vector<bool> wasShown;
    for (Widget* widget : hidden) {
        wasShown.push_back(widget->mVisible);
        widget->mVisible = false;
    }
    std::string found;
    for (const Clickable& clickable : Clickables(app, texts)) {
        const TargetArea& area = clickable.mArea;
        Widget* widget = area.mWidget;
        if (IsWithin(widget, host)) continue;
        const Rect own = area.mBox;
        if (clickable.mMoving) {
            // What comes or goes under the box is read once it stands: the box is read again.
            const Box at = AbsoluteBox(widget, own);
            if (at.right > box.left && at.left < box.right && at.bottom > box.top && at.top < box.bottom)
                *unsettled = true;
            continue;
        }
        // The board under a minigame's pieces takes clicks only to keep them from the scene.
        if (minigame && IsWithin(widget, minigame) && AbsoluteArea(widget, own) >= kBoardShare * boardArea)
            continue;
        // The candidate's grid points that can lie in the box: the box in its coordinates.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const auto& [x, y] : {std::pair{box.left, box.top},
                                   {box.right, box.top},
                                   {box.left, box.bottom},
                                   {box.right, box.bottom}}) {
            const WidgetPoint at = AbsoluteToLocal(widget, x, y);
            left = std::min(left, at.x);
            top = std::min(top, at.y);
            right = std::max(right, at.x);
            bottom = std::max(bottom, at.y);
        }
        const auto first = [](int from, float edge) {
            const int start = from + kGrid / 2;
            return edge <= static_cast<float>(start)
                       ? start
                       : start + (Truncate(edge) - start + kGrid - 1) / kGrid * kGrid;
        };
        int under = 0;
        int onWords = 0;
        for (int y = first(own.y, top); y < own.y + own.height && static_cast<float>(y) <= bottom; y += kGrid)
            for (int x = first(own.x, left); x < own.x + own.width && static_cast<float>(x) <= right;
                 x += kGrid) {
                const float lx = static_cast<float>(x);
                const float ly = static_cast<float>(y);
                if (!area.mOwn(lx, ly)) continue;
                const WidgetPoint at = widget->LocalToAbsolute(lx, ly);
                if (!Inside(box, at.x, at.y)) continue;
                const WidgetPoint inText = AbsoluteToLocal(shower, at.x, at.y);
                const bool hides = PictureAlpha(sight, shower, inText.x, inText.y) >= kOpaque;
                const bool inWords = Inside(words, inText.x, inText.y);
                if (!hides && !inWords) continue;
                // A control switched off for now (a skip that waits its time) counts as well.
                Widget* hit = app->mWidgetManager->FindWidgetAt(at.x, at.y, nullptr, nullptr);
                if (!hit || !area.mReaches(hit)) continue;
                under += hides ? 1 : 0;
                onWords += inWords ? 1 : 0;
            }
        if (under == 0 && onWords == 0) continue;
        const auto textAt = drawOrder.find(shower);
        const auto widgetAt = drawOrder.find(widget);
        const bool boxAbove =
            textAt != drawOrder.end() && widgetAt != drawOrder.end() && textAt->second > widgetAt->second;
        if (boxAbove) {
            int points = 0;
            for (int y = own.y + kGrid / 2; y < own.y + own.height; y += kGrid)
                for (int x = own.x + kGrid / 2; x < own.x + own.width; x += kGrid)
                    points += area.mOwn(static_cast<float>(x), static_cast<float>(y)) ? 1 : 0;
            if (under * 4 <= points) continue;
            found += FormatString("%s%s (%d of its %d points under it)", found.empty() ? "" : ", ",
                                  clickable.mName.c_str(), under, points);
        } else if (onWords > 0) {
            found += (found.empty() ? "" : ", ") + clickable.mName + " (drawn over its words)";
        }
    }
    for (size_t i = 0; i < hidden.size(); ++i)
        hidden[i]->mVisible = wasShown[i];
    return found;
}

} // namespace

const std::vector<std::string>& LayoutCheck::RuleNames() {
    // drawn-texts: the texts the game's code draws (DrawnTexts); points: the points a route
    // clicks and drags by their coordinates (PointCheck).
    static const std::vector<std::string> sNames = {kOpaqueCovers, kTextBoxes, kPassingTexts, "drawn-texts",
                                                    "points"};
    return sNames;
}

LayoutCheck::LayoutCheck(std::set<std::string> skipped) : mSkipped(std::move(skipped)) {}

Rect LayoutCheck::Extent(Font* font, const std::string& text, const Rect& wrap, int justification) {
    const auto key = std::make_tuple(static_cast<const Font*>(font), text, wrap.x, wrap.y, wrap.width,
                                     wrap.height, justification);
    const auto found = mExtents.find(key);
    if (found != mExtents.end()) return found->second;
    const Rect extent = WrappedExtent(font, text, wrap, justification);
    mExtents.emplace(key, extent);
    return extent;
}

std::string LayoutCheck::Covered(GameApp* app, const TargetSpot& spot) {
    const TargetArea& area = spot.mArea;
    if (!spot.mFound || !area.mWidget || !area.mOwn || !area.mReaches) return "";
    const bool opaque = Runs(kOpaqueCovers);
    Sight sight;
    sight.app = app;
    if (opaque) {
        sight.area = &area;
        for (const ShownText& shown : ShownTexts(app, nullptr))
            if (!shown.text->mOnOther && shown.text->mFont)
                sight.words[shown.shower] = Extent(shown.text->mFont, shown.text->mText, shown.text->mWrap,
                                                   shown.text->mJustification);
        sight.capture = app->mWidgetManager->mCaptureWidget;
        sight.hovered = app->mWidgetManager->mOverWidget;
        for (WidgetContainer* at = area.mWidget; at && !sight.minigame; at = at->mParent)
            if (auto* minigame = dynamic_cast<Minigame*>(at)) {
                sight.minigame = minigame;
                Widget* board = minigame->mParent ? dynamic_cast<Widget*>(minigame->mParent) : nullptr;
                sight.boardArea = AbsoluteArea(minigame, Rect{0, 0, minigame->mWidth, minigame->mHeight});
                if (board)
                    sight.boardArea = std::max(
                        sight.boardArea, AbsoluteArea(board, Rect{0, 0, board->mWidth, board->mHeight}));
            }
    }
    std::vector<Widget*> held = HeldSurfaces(app);
    std::vector<bool> shown;
    for (Widget* surface : held) {
        shown.push_back(surface->mVisible);
        surface->mVisible = false;
    }
    int own = 0;
    int covered = 0;
    std::map<Widget*, int> byWhat;
    std::map<Widget*, int> drawnOver;
    std::vector<Layer> layers;
    if (opaque)
        CollectLayers(sight, app->mWidgetManager, app->mWidgetManager->GetWidgetFlags(), 1.0f,
                      AbsoluteBox(area.mWidget, area.mBox), &layers);
    for (int y = area.mBox.y + kGrid / 2; y < area.mBox.y + area.mBox.height; y += kGrid)
        for (int x = area.mBox.x + kGrid / 2; x < area.mBox.x + area.mBox.width; x += kGrid) {
            const float lx = static_cast<float>(x);
            const float ly = static_cast<float>(y);
            if (!area.mOwn(lx, ly)) continue;
            ++own;
            const WidgetPoint at = area.mWidget->LocalToAbsolute(lx, ly);
            float hitX = 0, hitY = 0;
            Widget* hit = app->mWidgetManager->GetWidgetAt(at.x, at.y, &hitX, &hitY);
            if (hit && !area.mReaches(hit) && !(IsPanel(hit) && !OpaqueAt(hit, hitX, hitY))) {
                ++covered;
                ++byWhat[hit];
                continue;
            }
            if (Widget* cover = layers.empty() ? nullptr : TopCover(sight, layers, at.x, at.y)) {
                ++covered;
                ++drawnOver[cover];
            }
        }
    for (size_t i = 0; i < held.size(); ++i)
        held[i]->mVisible = shown[i];
    if (covered * 4 <= own) return "";
    std::vector<std::pair<int, std::string>> order;
    for (const auto& [widget, count] : byWhat)
        order.emplace_back(count, FormatString("%s (%d)", Describe(app, widget).c_str(), count));
    for (const auto& [widget, count] : drawnOver)
        order.emplace_back(count,
                           FormatString("%s (%d, drawn over it)", Describe(app, widget).c_str(), count));
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string what;
    for (const auto& entry : order)
        what += (what.empty() ? "" : ", ") + entry.second;
    return FormatString("%d of its %d points (%d%%) lie under %s", covered, own, covered * 100 / own,
                        what.c_str());
}

std::vector<std::string> LayoutCheck::Texts(GameApp* app) {
    return Read(app, false);
}

std::vector<std::string> LayoutCheck::Read(GameApp* app, bool steadyOnly) {
    std::vector<std::string> found;
    std::map<std::string, int> standing;
    // A text read at its place is not measured again; between steps, one is read once it has
    // stood there a while, as a player would read it, and not as it passes on its way out.
    const auto admit = [&](const std::string& key) {
        if (mRead.count(key)) return false;
        if (steadyOnly) {
            const auto before = mStanding.find(key);
            const int updates = standing[key] = before != mStanding.end() ? before->second + 1 : 1;
            if (updates < kSteadyUpdates) return false;
        }
        mRead.insert(key);
        return true;
    };
    const Box screen{0, 0, static_cast<float>(app->mWidth), static_cast<float>(app->mHeight)};
    std::vector<TextLabel*> labels;
    const std::vector<ShownText> texts = ShownTexts(app, &labels);
    const auto report = [&](const std::string& text, const Box& extent, const std::string& problem) {
        const std::string key = FormatString("%s %.0f %.0f %.0f %.0f ", text.c_str(), extent.left, extent.top,
                                             extent.right, extent.bottom) +
                                problem;
        if (mReported.insert(key).second) found.push_back(problem);
    };
    const auto size = [](const Box& extent) {
        return FormatString("%.0f x %.0f px at %.0f, %.0f", extent.right - extent.left,
                            extent.bottom - extent.top, extent.left, extent.top);
    };
    const auto onScreen = [&](const std::string& text, const Box& extent,
                              const std::function<std::string()>& who) {
        const std::string sides = Leaves(extent, screen, 0);
        if (!sides.empty())
            report(text, extent,
                   FormatString("the text %s (%s, %s) leaves the screen: %s", Quoted(text).c_str(),
                                who().c_str(), size(extent).c_str(), sides.c_str()));
    };
    for (TextLabel* label : labels) {
        Font* font = FindFont(label->mFontName);
        if (!font || !(label->mOpacity > 0.0f) || label->mText.empty() || IsMovingNow(label)) continue;
        const Box extent =
            AbsoluteBox(label, Rect{0, 0, font->StringWidth(label->mText), font->GetLineSpacing()});
        if (!admit(FormatString("label %d %.0f %.0f %.0f %.0f ", label->mId, extent.left, extent.top,
                                extent.right, extent.bottom) +
                   label->mText))
            continue;
        onScreen(label->mText, extent, [&] { return Describe(app, label); });
    }
    // The pictures of each script that can hold a text: none of its own texts' objects.
    std::map<const Animator*, std::set<const Widget*>> textObjects;
    std::set<const Widget*> textWidgets;
    for (const ShownText& shown : texts)
        if (!shown.text->mOnOther) {
            textObjects[shown.script].insert(shown.text->mWidget);
            textWidgets.insert(shown.text->mWidget);
        }
    Sight sight;
    sight.app = app;
    sight.hovered = app->mWidgetManager->mOverWidget;
    for (const ShownText& shown : texts) {
        const AnimatorText& text = *shown.text;
        DynamicWidget* shower = shown.shower;
        if (!(shower->mOpacity > 0.0f) || !text.mFont || IsMovingNow(shower)) continue;
        const Rect words = Extent(text.mFont, text.mText, text.mWrap, text.mJustification);
        const Box extent = AbsoluteBox(shower, words);
        const WidgetPoint anchor =
            shower->LocalToAbsolute(static_cast<float>(text.mAnchorX), static_cast<float>(text.mAnchorY));
        DynamicWidget* holder = nullptr;
        Box held;
        float area = 0;
        const auto consider = [&](DynamicWidget* picture) {
            if (!picture || !picture->mImage || !IsShown(picture)) return;
            const Box box = AbsoluteBox(picture, Rect{0, 0, picture->mWidth, picture->mHeight});
            if (anchor.x < box.left || anchor.x >= box.right || anchor.y < box.top || anchor.y >= box.bottom)
                return;
            const float size = (box.right - box.left) * (box.bottom - box.top);
            if (holder && size >= area) return;
            holder = picture;
            held = box;
            area = size;
        };
        if (text.mOnOther) consider(shower);
        const std::set<const Widget*>& own = textObjects[shown.script];
        for (const auto& [id, object] : shown.script->mObjectsById)
            if (DynamicWidget::IsLive(object.first, id) && !own.count(object.first))
                consider(dynamic_cast<DynamicWidget*>(object.first));
        std::string who;
        const auto whoIs = [&] {
            if (who.empty()) who = Describe(app, shower);
            return who;
        };
        if (holder && IsMovingNow(holder)) {
            if (!steadyOnly) onScreen(text.mText, extent, whoIs);
            continue;
        }
        // A box that grows with its text is read again once what lies under its middle changes (a
        // transition over a menu gives way to the menu's controls).
        const bool growing = !holder && !text.mOnOther && Runs(kTextBoxes);
        int under = 0;
        if (growing) {
            const Box box = AbsoluteBox(shower, Rect{0, 0, shower->mWidth, shower->mHeight});
            const bool hostShown = shown.host->mVisible;
            shown.host->mVisible = false;
            const Widget* hit = app->mWidgetManager->GetWidgetAt(
                (box.left + box.right) / 2, (box.top + box.bottom) / 2, nullptr, nullptr);
            shown.host->mVisible = hostShown;
            under = hit ? hit->mId : 0;
        }
        const std::string readKey =
            FormatString("text %d %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f %d ", shower->mId, extent.left,
                         extent.top, extent.right, extent.bottom, held.left, held.top, held.right,
                         held.bottom, under) +
            text.mText;
        if (!admit(readKey)) continue;
        onScreen(text.mText, extent, whoIs);
        if (holder) {
            const std::string sides = Leaves(extent, held, kBoxSlack);
            if (!sides.empty())
                report(text.mText, extent,
                       FormatString("the text %s (%s, %s) leaves its box (%s, %s): %s",
                                    Quoted(text.mText).c_str(), whoIs().c_str(), size(extent).c_str(),
                                    Describe(app, holder).c_str(), size(held).c_str(), sides.c_str()));
        } else if (growing) {
            sight.words[shower] = words;
            bool unsettled = false;
            const std::string over = OverClicks(app, shown, words, sight, textWidgets, &unsettled);
            if (unsettled) mRead.erase(readKey);
            if (!over.empty()) {
                const Box box = AbsoluteBox(shower, Rect{0, 0, shower->mWidth, shower->mHeight});
                report(text.mText, box,
                       FormatString("the box of the text %s (%s, %s) lies over what takes clicks: %s",
                                    Quoted(text.mText).c_str(), whoIs().c_str(), size(box).c_str(),
                                    over.c_str()));
            }
        }
    }
    if (steadyOnly) mStanding = std::move(standing);
    return found;
}

std::vector<std::string> LayoutCheck::Updated(GameApp* app) {
    if (!Runs(kPassingTexts)) return {};
    return Read(app, true);
}
