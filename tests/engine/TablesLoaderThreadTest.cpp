#include "engine/Constants.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "graphics/Font.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

class GameLocalization : public Localization {
public:
    GameLocalization() { LoadFile("localization.xml"); }
};

// Enough entries that the maps rebalance many times while the main thread walks them.
std::string Entries(const char* format, int count) {
    std::string text;
    char line[160];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, format, i, i);
        text += line;
    }
    return text;
}

} // namespace

// The loading thread fills the constants, fonts and texts while the main thread already looks
// them up, as the start-up screens do. Run under ThreadSanitizer by the test command: a lookup
// that entered a missing name, or read a table without its lock, is a reported race.
TEST(EngineTables, LoaderThreadFillsTheTablesWhileTheMainThreadLooksUp) {
    const std::string folder = MakeTestFolder("tables-loader-thread");
    ASSERT_TRUE(WriteTestFile(folder + "/properties/constants.xml",
                              "<constants>" + Entries("<int tag=\"i%d\" value=\"%d\"/>", 300) +
                                  Entries("<real tag=\"r%d\" value=\"%d.5\"/>", 300) + "</constants>"));
    ASSERT_TRUE(WriteTestFile(folder + "/properties/fonts.xml",
                              "<fonts>" + Entries("<font name=\"f%d\" face=\"Arial\" size=\"1%d\"/>", 20) +
                                  Entries("<alias name=\"a%d\" font=\"f%d\"/>", 20) + "</fonts>"));
    ASSERT_TRUE(WriteTestFile(folder + "/properties/localization.xml",
                              "<texts>" + Entries("<id tag=\"t%d\" value=\"%d\"/>", 300) + "</texts>"));
    InFolder in(folder);
    gIntConstants.clear();
    gRealConstants.clear();
    gLocalizedTexts.clear();
    Fonts::ReleaseAll();

    std::atomic<bool> done{false};
    std::thread loader([&done] {
        for (int pass = 0; pass < 3; ++pass) {
            Fonts fonts(false);
            Constants constants;
            GameLocalization texts;
        }
        done = true;
    });
    long seen = 0;
    while (!done) {
        for (int i = 0; i < 300; i += 7) {
            const std::string n = std::to_string(i);
            seen += GetConstantInt("i" + n) + GetConstantInt("missing" + n);
            seen += static_cast<long>(GetConstantReal("r" + n) + GetConstantReal("missing" + n));
            seen +=
                static_cast<long>(GetLocalizedString("t" + n).size() + GetLocalizedString("none" + n).size());
            if (Font* font = FindFont("a" + std::to_string(i % 20))) seen += font->mColor.a;
            seen += FindFont("missing") != nullptr;
        }
    }
    loader.join();
    EXPECT_GE(seen, 0);

    EXPECT_EQ(gIntConstants.size(), 300u);
    EXPECT_EQ(gRealConstants.size(), 300u);
    EXPECT_EQ(gLocalizedTexts.size(), 300u);
    EXPECT_EQ(GetConstantInt("i299"), 299);
    EXPECT_EQ(GetConstantReal("r12"), 12.5f);
    EXPECT_EQ(GetLocalizedString("t42"), "42");
    ASSERT_NE(FindFont("a19"), nullptr);
    EXPECT_NE(FindFont("a19"), FindFont("f19"));
    EXPECT_EQ(gFonts.size(), 41u); // 20 fonts, 20 aliases and the default
    gIntConstants.clear();
    gRealConstants.clear();
    gLocalizedTexts.clear();
    Fonts::ReleaseAll();
}
