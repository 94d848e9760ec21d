// The map screen, opened through the real HUD and the screens: the badge of every visited place
// by what waits there, the current place's marker, a map worked out afresh at each opening,
// the panels hidden while it is up, a click on it that changes nothing, and what the data may
// lack.
#include "game/scenes/Map.h"

#include "game/scenes/ScreenService.h"
#include "tests/game/scenes/HudTestSupport.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using hudtest::HudFixture;

constexpr int kMapX = 140; // the HUD's Map and Back
constexpr int kButtonY = 50;

const char* const kMapLibrary = R"(
<animation name='map_marker_cleared'><persist/></animation>
<animation name='map_marker_hog'><persist/></animation>
<animation name='map_marker_goal'><persist/></animation>
<animation name='map_marker_idle'><persist/></animation>
<animation name='map_location_marker'><persist/></animation>
<animation name='map_legend'><persist/></animation>
)";

// One place of the map per case of the badge, at x = 100 * n. "bare" has no point, "unvisited"
// is never visited and "undefined" names no scene.
const char* const kMapScenes = R"(
<scene name='map'><scene-state name='chart' background='wide'/>
  <object name='search'><object-state name='here' x='100' y='100'/></object>
  <object name='done'><object-state name='here' x='200' y='100'/></object>
  <object name='needs'><object-state name='here' x='300' y='100'/></object>
  <object name='popup'><object-state name='here' x='400' y='100'/></object>
  <object name='talk'><object-state name='here' x='500' y='100'/></object>
  <object name='hidden'><object-state name='here' x='600' y='100'/></object>
  <object name='offset'><object-state name='here' x='700' y='100'/></object>
  <object name='gone'><object-state name='here' x='800' y='100'/></object>
  <object name='unvisited'><object-state name='here' x='900' y='100'/></object>
  <object name='undefined'><object-state name='here' x='1000' y='100'/></object>
  <object name='bare'/>
</scene>
<scene name='search'><scene-state name='day' background='bg'/>
  <object name='s_talk'><object-state name='a' image='red'><interaction action='hello' action-type='3'/></object-state></object>
  <object name='s_box'><object-state name='a' image='red'><interaction action='pic' action-type='1'/></object-state></object>
</scene>
<scene name='done'><scene-state name='day' background='bg'/>
  <object name='d_box'><object-state name='a' image='red'><interaction action='pic' action-type='1'/></object-state></object>
</scene>
<scene name='needs'><scene-state name='day' background='bg'/>
  <object name='n_door'><object-state name='shut' image='red'>
    <interaction inventory='rope' action='hello' action-type='3'><effect name='n_door' state='open'/></interaction>
  </object-state></object>
</scene>
<scene name='popup'><scene-state name='day' background='bg'/>
  <trigger name='p_post'><point x='0' y='0'/><point x='9' y='0'/><point x='9' y='9'/>
    <trigger-state name='up'><interaction action='tide' action-type='2'/></trigger-state></trigger>
</scene>
<scene name='talk'><scene-state name='day' background='bg'/>
  <object name='t_cat'><object-state name='a' image='red'>
    <interaction inventory='rope' action='hello' action-type='4'/>
    <interaction action='hello' action-type='3'/>
  </object-state></object>
</scene>
<scene name='hidden'><scene-state name='day' background='bg'/><scene-state name='night' background='bg'/>
  <object name='h_box'><exclude state='night'/><object-state name='a' image='red'><interaction action='pic' action-type='1'/></object-state></object>
</scene>
<scene name='offset'><scene-state name='day' background='bg'/>
  <object name='o_box'><object-state name='a' image='red'><interaction action='pic' action-type='1'/></object-state></object>
</scene>
<scene name='gone'><scene-state name='day' background='bg'/>
  <object name='g_box'><object-state name='a' image='red'><interaction action='pic' action-type='1'/></object-state></object>
  <object name='g_gift'><object-state name='a' image='red'><interaction action='rope' action-type='8'/></object-state></object>
</scene>
<scene name='unvisited'><scene-state name='day' background='bg'/></scene>
<scene name='bare'><scene-state name='day' background='bg'/></scene>
)";

class MapFixture : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        Start("", "", hudtest::kHudConstants, std::string(hudtest::kHudLibrary) + kMapLibrary, kMapScenes);
        ScreenService::Install();
        mUniverse.mMapScenes = {"search", "done",   "needs", "popup", "talk",
                                "hidden", "offset", "gone",  "bare",  "undefined"};
        mUniverse.mCleared = {"done"};
        mUniverse.mEntityStates["hidden"] = {"day", 1};  // the scene-state "night"
        mUniverse.mEntityStates["o_box"] = {"a", 5};     // beyond its one state
        mUniverse.mEntityStates["offset"] = {"day", -3}; // no scene-state: nothing excluded
        mUniverse.mEntityStates["g_box"] = {Universe::kGone, 0};
        Enter("search");
    }

    Map* OpenByHud() {
        Click(kMapX, kButtonY);
        return Map::GetCurrent();
    }
    // The map's children that run scripts, as "script@x,y", in order.
    static std::vector<std::string> Badges(const Map& map) {
        std::vector<std::string> badges;
        for (const Widget* child : map.mChildren)
            if (const auto* badge = dynamic_cast<const AnimationWidget*>(child); badge && badge->mScript)
                badges.push_back(badge->mScript->mName + "@" + std::to_string(static_cast<int>(badge->mX)) +
                                 "," + std::to_string(static_cast<int>(badge->mY)));
        return badges;
    }
    static const PassiveWidget* Background(const Map& map) {
        for (const Widget* child : map.mChildren)
            if (const auto* passive = dynamic_cast<const PassiveWidget*>(child);
                passive && !dynamic_cast<const AnimationWidget*>(child))
                return passive;
        return nullptr;
    }
};

const std::vector<std::string> kBadges = {
    "map_marker_goal@800,100",    // a gift, past the removed hidden-object box
    "map_marker_idle@700,100",    // the box's offset leaves its list
    "map_marker_idle@600,100",    // the box is not part of the scene-state "night"
    "map_marker_idle@500,100",    // an item taken without a change, and talk
    "map_marker_goal@400,100",    // a trigger's minigame
    "map_marker_goal@300,100",    // an item that changes a state
    "map_marker_cleared@200,100", // cleared wins over its hidden-object screen
    "map_marker_hog@100,100",     // the second entity's hidden-object screen
    "map_location_marker@100,100", "map_legend@0,0",
};

} // namespace

TEST_F(MapFixture, EachVisitedPlaceShowsWhatWaitsThereAndTheCurrentOneIsMarked) {
    Map* map = OpenByHud();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mParent, mHostWidget);
    EXPECT_EQ(map->mZOrder, 2);
    EXPECT_TRUE(GetGameScreens()->IsMapOpen());
    EXPECT_EQ(PlayedCount("open_map"), 1);
    EXPECT_EQ(Badges(*map), kBadges);
    const PassiveWidget* background = Background(*map);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->mZOrder, -1);
    EXPECT_EQ(background->mImage, GetImageByName("wide"));
    // A click on a place lands on the map, not on a badge or the scene below.
    EXPECT_EQ(Manager()->GetWidgetAt(300, 100, nullptr, nullptr), map);
}

TEST_F(MapFixture, TheMapIsWorkedOutAfreshAtEachOpeningAndHidesThePanelsWhileUp) {
    Hud* hud = TheHud();
    ASSERT_NE(OpenByHud(), nullptr);
    EXPECT_FALSE(hud->GetPanel()->mVisible);
    Update(20);
    // The hint over the map, and Back closing it.
    Click(60, kButtonY);
    EXPECT_EQ(HostChildren("map_hint").size(), 1u);
    Update(10);
    Click(kMapX, kButtonY);
    EXPECT_EQ(Map::GetCurrent(), nullptr);
    EXPECT_FALSE(GetGameScreens()->IsMapOpen());
    EXPECT_TRUE(hud->GetPanel()->mVisible);
    EXPECT_EQ(hud->GetScreenCount(), 0);

    mUniverse.mCleared.insert("search");
    mUniverse.mEntityStates["g_box"] = {"a", 0};
    mUniverse.mMapScenes.erase("talk");
    Update(20);
    Map* again = OpenByHud();
    ASSERT_NE(again, nullptr);
    std::vector<std::string> expected = kBadges;
    expected[0] = "map_marker_hog@800,100";
    expected.erase(expected.begin() + 3);
    expected[6] = "map_marker_cleared@100,100";
    EXPECT_EQ(Badges(*again), expected);

    // Another full screen takes the map away at once.
    mHostWidget->AddWidget(new FullScreen());
    EXPECT_EQ(Map::GetCurrent(), nullptr);
    EXPECT_FALSE(GetGameScreens()->IsMapOpen());
    EXPECT_TRUE(hud->GetPanel()->mVisible);
}

TEST_F(MapFixture, AClickOnAPlaceOrBesideItChangesNothing) {
    Map* map = OpenByHud();
    ASSERT_NE(map, nullptr);
    const std::vector<std::string> badges = Badges(*map);
    mHost.mCalls.clear();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {300, 100},  // a place with something to do
             {330, 130},  // beside it
             {100, 100},  // where the player stands
             {1000, 100}, // no badge: an undefined place
         }) {
        Click(x, y);
        Click(x, y, 2);
    }
    Update(10);
    EXPECT_TRUE(mHost.mCalls.empty());
    EXPECT_EQ(Map::GetCurrent(), map);
    EXPECT_TRUE(GetGameScreens()->IsMapOpen());
    EXPECT_FALSE(map->IsClosing());
    EXPECT_EQ(Badges(*map), badges);
}

TEST_F(MapFixture, WithoutItsSceneStateOrItsSceneTheMapLeavesOutWhatIsMissing) {
    auto found = std::find_if(gSceneDefinitions.begin(), gSceneDefinitions.end(),
                              [](const SceneRecord& record) { return record.mName == "map"; });
    ASSERT_NE(found, gSceneDefinitions.end());
    found->mStates.clear();
    auto pictureless = std::make_unique<Map>();
    EXPECT_EQ(Background(*pictureless), nullptr);
    EXPECT_EQ(Badges(*pictureless), kBadges);

    // Renamed in place: the scene shown keeps its record where it is.
    found->mName = "chart";
    auto empty = std::make_unique<Map>();
    EXPECT_EQ(Background(*empty), nullptr);
    EXPECT_EQ(Badges(*empty), std::vector<std::string>{"map_legend@0,0"});
    EXPECT_TRUE(empty->GetLocations().empty());
}
