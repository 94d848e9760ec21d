// The circuit board: the trace from each start lamp through the sides of its colour, on boards
// made by hand (straight across, a last exit that does not face its lamp, the third colour of
// sides without a word, a lamp beyond a corner, a board of crossings that would go round for
// ever); a click's quarter turn by the button, its tile a break until "tile-rotated"; the solve
// only after a turn; the deal on every entry; and the drawing's agreement with the orientation
// rule.
#include "game/minigames/Circuitboard.h"

#include "game/scenes/ShuffleGenerator.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <array>
#include <map>

namespace {

using minigametest::MinigameFixture;

// The container of a popup minigame 400 x 300 lies at (440, 210); tile (row, col) from 0 is
// 20 x 20 at (100 + col * 20, 50 + row * 20).
constexpr int kPopupX = 440;
constexpr int kPopupY = 210;

// Draws 1, 2, 3, ...: the shuffle then swaps every word with itself, so tile i deals i mod 4.
class InOrder : public ShuffleGenerator {
public:
    int Draw() override { return ++mNext; }
    int mNext = 0;
};

// A fixed sequence of its own, as a seeded generator gives.
class Seeded : public ShuffleGenerator {
public:
    int Draw() override {
        mState = mState * 1103515245u + 12345u;
        return static_cast<int>((mState >> 16) & kMax);
    }
    unsigned mState = 7;
};

const char* const kRotate = "<animation name='mg_circuitboard_tile_rotate'>"
                            "<multiply name='turn' value1='direction' value2='90'/>"
                            "<rotate id='self' angle='turn' speed='30'/><wait/>"
                            "<signal message='tile-rotated'/></animation>";

// A board by what each tile shows on its world sides (left, up, right, down) once dealt as
// InOrder deals it; a tile left out is missing.
using TileBoard = std::map<std::pair<int, int>, std::array<const char*, 4>>;

class CircuitboardTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        SetShuffleGenerator(&mInOrder);
    }
    void TearDown() override {
        SetShuffleGenerator(nullptr);
        MinigameFixture::TearDown();
    }

    // Lamps: (name, type, colour word, row, col) as the script gives them.
    Circuitboard* Open(const TileBoard& board, const std::vector<std::array<std::string, 5>>& lamps,
                       const std::string& extraCommands = "") {
        // Content once a fixture: a board of its own starts on a fresh one.
        if (mLoaded) {
            TearDown();
            SetUp();
            mAssets.clear();
        }
        mLoaded = true;
        mInOrder.mNext = 0;
        if (mAssets.find("name='tile'") == std::string::npos) {
            AddImage("tile", 20, 20, 0xFF806040u);
            AddImage("lamp", 20, 10, 0xFFFFFFFFu);
            mAssets.replace(mAssets.find("name='lamp' path='images'"), 25,
                            "name='lamp' path='images' cols='2'");
            AddImage("glows", 24, 4, 0xFFFFFF80u);
            mAssets.replace(mAssets.find("name='glows' path='images'"), 26,
                            "name='glows' path='images' cols='6'");
        }
        std::string objects, commands;
        for (const auto& [place, world] : board) {
            const auto [row, col] = place;
            const int rotation = (row * 6 + col) % 4;
            // Stored side (w + r) mod 4 shows on world side w.
            std::array<const char*, 4> stored{};
            for (int w = 0; w < 4; ++w)
                stored[static_cast<size_t>((w + rotation) % 4)] = world[static_cast<size_t>(w)];
            const std::string name = "t" + std::to_string(row) + std::to_string(col);
            objects += "<object name='" + name + "'><object-state name='s' image='tile' x='" +
                       std::to_string(100 + col * 20) + "' y='" + std::to_string(50 + row * 20) +
                       "'/></object>";
            commands += "<tile name='" + name + "' row='" + std::to_string(row + 1) + "' col='" +
                        std::to_string(col + 1) + "'";
            const char* const sides[4] = {"left", "up", "right", "down"};
            for (int s = 0; s < 4; ++s)
                if (stored[static_cast<size_t>(s)] != nullptr)
                    commands += std::string(" ") + sides[s] + "='" + stored[static_cast<size_t>(s)] + "'";
            commands += "/>";
        }
        for (const auto& lamp : lamps) {
            objects +=
                "<object name='" + lamp[0] + "'><object-state name='s' image='lamp' x='10' y='10'/></object>";
            commands += "<light name='" + lamp[0] + "' type='" + lamp[1] + "' color='" + lamp[2] + "' row='" +
                        lamp[3] + "' col='" + lamp[4] + "'/>";
        }
        Content("<scene name='m' minigame='circuitboard' background='bg' auto-start='true'>" + objects +
                    "</scene>",
                "<minigame name='m' pause='3' glows='glows'>" + commands + extraCommands + "</minigame>",
                kRotate);
        // The content is loaded afresh, and the host with it.
        mHostWidget = nullptr;
        auto* board_ = dynamic_cast<Circuitboard*>(Popup("m"));
        EXPECT_NE(board_, nullptr);
        return board_;
    }
    // With the left button (1) or the right one (-1).
    void ClickTile(int row, int col, int button = 1) {
        const int x = kPopupX + 100 + col * 20 + 10, y = kPopupY + 50 + row * 20 + 10;
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, button);
        Manager()->MouseUp(x, y, button);
    }
    // The end lamp's frame once its cross-fade is through.
    static int EndFrame(Circuitboard* board, int colour) {
        DynamicWidget* lamp = board->GetLamp(colour + 3);
        return lamp != nullptr ? lamp->mImageStrip.frame : -1;
    }

    InOrder mInOrder;
    bool mLoaded = false;
};

// Red straight across the top row, from the lamp left of row 1 to the one right of it.
TileBoard RedAcross() {
    TileBoard board;
    for (int col = 0; col < 6; ++col)
        board[{0, col}] = {"red", "green", "red", "green"};
    return board;
}

const std::vector<std::array<std::string, 5>> kRedLamps = {{"rs", "start", "red", "1", "0"},
                                                           {"re", "end", "red", "1", "7"}};

} // namespace

TEST_F(CircuitboardTest, ACircuitConnectsOnlyWhenItsLastExitFacesItsEndLamp) {
    // Straight across: connected, every side on the way glows, and the deal reports nothing.
    Circuitboard* board = Open(RedAcross(), kRedLamps);
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->IsConnected(0));
    EXPECT_FALSE(board->IsConnected(1)); // no lamps of its own
    Update(20);
    EXPECT_EQ(EndFrame(board, 0), 0);
    for (int col = 0; col < 6; ++col) {
        const int index = col, rotation = col % 4;
        // The world's left and right sides are the stored sides (0 + r) and (2 + r).
        EXPECT_FLOAT_EQ(board->GetGlow(index, rotation % 4)->mOpacity, 1.0f) << col;
        EXPECT_FLOAT_EQ(board->GetGlow(index, (2 + rotation) % 4)->mOpacity, 1.0f) << col;
        EXPECT_FLOAT_EQ(board->GetGlow(index, (1 + rotation) % 4)->mOpacity, 0.0f) << col;
    }
    EXPECT_FALSE(board->IsSolvePending());
    mScreens.Remove();
    Update();

    // The same path with the end lamp beside the row below: the glows light, the lamp does not.
    board = Open(RedAcross(), {{"rs", "start", "red", "1", "0"}, {"re", "end", "red", "2", "7"}});
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->IsConnected(0));
    Update(20);
    EXPECT_EQ(EndFrame(board, 0), 1);
    EXPECT_FLOAT_EQ(board->GetGlow(5, (2 + 5 % 4) % 4)->mOpacity, 1.0f);
    mScreens.Remove();
    Update();

    // Turning down at the row's end, into a missing tile: a break.
    TileBoard turned = RedAcross();
    turned[{0, 5}] = {"red", "green", "green", "red"};
    board = Open(turned, kRedLamps);
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->IsConnected(0));
}

TEST_F(CircuitboardTest, SidesWithoutAWordCarryTheThirdCircuitAndACornerLampEntersFromAbove) {
    // Down the first column from a lamp above it and beyond its left (row tests first: it enters
    // from above), to a lamp below the column.
    TileBoard board;
    for (int row = 0; row < 6; ++row)
        board[{row, 0}] = {"red", nullptr, "red", "violet"};
    Circuitboard* circuit = Open(
        board,
        {{"bs", "start", "blue", "0", "0"}, {"be", "end", "", "7", "1"}, {"on", "start", "red", "3", "3"}});
    ASSERT_NE(circuit, nullptr);
    EXPECT_TRUE(circuit->IsConnected(2));
    // The lamp on the board is none: red has no start.
    EXPECT_EQ(circuit->GetLamp(0), nullptr);
    EXPECT_FALSE(circuit->IsConnected(0));
}

TEST_F(CircuitboardTest, AWalkBackOntoASideItHasPassedStops) {
    // Every side red: each tile leads every way, so a walk could go round for ever.
    TileBoard board;
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col)
            board[{row, col}] = {"red", "red", "red", "red"};
    Circuitboard* circuit = Open(board, {{"rs", "start", "red", "1", "0"}, {"re", "end", "red", "7", "7"}});
    ASSERT_NE(circuit, nullptr);
    EXPECT_EQ(circuit->GetState(), kMinigamePlaying);
    // And a board whose pieces lie off it is no board: those tiles are not made.
    mScreens.Remove();
    Update();
    circuit = Open({}, kRedLamps, "<tile name='off' row='0' col='3'/><tile name='off' row='4' col='7'/>");
    ASSERT_NE(circuit, nullptr);
    for (int i = 0; i < Circuitboard::kTiles; ++i)
        EXPECT_FALSE(circuit->HasTile(i));
    EXPECT_FALSE(circuit->IsConnected(0));
}

TEST_F(CircuitboardTest, AClickTurnsItsTileByTheButtonAndOnlyTheEndOfATurnSolves) {
    // Three circuits along the top three rows; dealt solved, which reports nothing.
    TileBoard board;
    const char* const colours[3] = {"red", "green", "blue"};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
            board[{row, col}] = {colours[row], colours[(row + 1) % 3], colours[row], colours[(row + 1) % 3]};
    board[{5, 5}] = {"red", "green", "green", "red"}; // a tile of no circuit
    Circuitboard* circuit = Open(board, {{"rs", "start", "red", "1", "0"},
                                         {"re", "end", "red", "1", "7"},
                                         {"gs", "start", "green", "2", "0"},
                                         {"ge", "end", "green", "2", "7"},
                                         {"bs", "start", "blue", "3", "0"},
                                         {"be", "end", "blue", "3", "7"}});
    ASSERT_NE(circuit, nullptr);
    EXPECT_TRUE(circuit->Trace());
    EXPECT_FALSE(circuit->IsSolvePending());

    // A left click takes a quarter turn back, a right one adds one; the word follows at once and
    // the turning tile breaks its circuit.
    const int tile = 1 * 6 + 2; // dealt at rotation 0
    ASSERT_EQ(circuit->GetRotation(tile), 0);
    ClickTile(1, 2);
    EXPECT_EQ(Manager()->mLastPressedButton, 1);
    EXPECT_EQ(circuit->GetRotation(tile), 3);
    EXPECT_EQ(circuit->GetProgress()[tile], 3u);
    EXPECT_FALSE(circuit->IsConnected(1));
    EXPECT_TRUE(circuit->IsConnected(0));
    ClickTile(1, 2, -1); // while it still turns
    EXPECT_EQ(Manager()->mLastPressedButton, -1);
    EXPECT_EQ(circuit->GetRotation(tile), 0);
    Update(20);
    EXPECT_TRUE(circuit->IsConnected(1));
    EXPECT_FLOAT_EQ(circuit->GetTileWidget(tile)->mAngle, 0.0f);
    // The end of that turn found every circuit connected: solved.
    EXPECT_TRUE(circuit->IsSolvePending());
    EXPECT_GE(UpdatesUntilComplete(circuit), 1);

    // A press whose id is no tile's turns nothing.
    mScreens.Remove();
    Update();
    circuit = Open(board, kRedLamps);
    ASSERT_NE(circuit, nullptr);
    const MinigameProgress before = circuit->GetProgress();
    circuit->ButtonPress(circuit->mId);
    Click(kPopupX + 5, kPopupY + 5);
    EXPECT_EQ(circuit->GetProgress(), before);
}

TEST_F(CircuitboardTest, EveryEntryDealsNineTilesAtEachRotationWhateverWasSaved) {
    Seeded seeded;
    SetShuffleGenerator(&seeded);
    Circuitboard* circuit = Open(RedAcross(), kRedLamps);
    ASSERT_NE(circuit, nullptr);
    std::array<int, 4> counts{};
    for (uint32_t word : circuit->GetProgress())
        ++counts.at(word);
    EXPECT_EQ(counts, (std::array<int, 4>{9, 9, 9, 9}));
    for (int col = 0; col < 6; ++col)
        EXPECT_FLOAT_EQ(circuit->GetTileWidget(col)->mAngle,
                        static_cast<float>(circuit->GetRotation(col)) * Circuitboard::kQuarterTurn);
    const MinigameProgress first = circuit->GetProgress();
    mScreens.Remove();
    Update();
    EXPECT_EQ(World().mMinigames["m"], first);

    circuit = dynamic_cast<Circuitboard*>(Popup("m"));
    ASSERT_NE(circuit, nullptr);
    EXPECT_NE(circuit->GetProgress(), first);
    EXPECT_EQ(circuit->GetProgress().size(), 36u);
}

TEST_F(CircuitboardTest, ATileTurnedAQuarterShowsItsUpperSideOnTheLeft) {
    // A tile whose top rows are red and the rest blue, dealt at rotation 1 (index 1).
    ImageData data;
    ASSERT_TRUE(data.Create(20, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            data.Bits()[y * 20 + x] = y < 6 ? 0xFFFF0000u : 0xFF0000FFu;
    std::filesystem::create_directories(mFolder + "/images");
    ASSERT_TRUE(WritePngImage(mFolder + "/images/marked.png", data));
    mAssets += "<image name='marked' path='images'/>";
    TileBoard board;
    board[{0, 1}] = {"red", "red", "red", "red"};
    Circuitboard* circuit = Open(board, {}, "");
    ASSERT_NE(circuit, nullptr);
    circuit->GetTileWidget(1)->SetImage(GetImageByName("marked"));
    ASSERT_EQ(circuit->GetRotation(1), 1);
    Update(2);
    // The whole screen: a turn is drawn about the tile's centre on the screen.
    std::unique_ptr<::Image> picture(Manager()->RenderToImage(Host()));
    const std::uint32_t* bits = picture->GetBits();
    ASSERT_NE(bits, nullptr);
    const auto at = [&](int x, int y) {
        return bits[(kPopupY + 50 + y) * picture->mWidth + kPopupX + 120 + x] & 0xFFFFFFu;
    };
    EXPECT_EQ(at(2, 10), 0xFF0000u);  // the left edge shows the stored top
    EXPECT_EQ(at(10, 2), 0x0000FFu);  // the top does not
    EXPECT_EQ(at(17, 10), 0x0000FFu); // nor the right
}
