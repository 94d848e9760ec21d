// The font tool writes the same glyph sheets and descriptors on every run, and they are the ones
// the content holds (scripts/make-content.sh remakes them after a change of the tool).
#include "tests/support/RunTool.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kTool = std::string(BW_TOOLS_DIR) + "/fontgen";
const std::string kContentFonts = std::string(BW_SOURCE_DIR) + "/content/data/fonts/";
const char* const kFiles[] = {"brindle17.png", "brindle17.txt", "brindle22.png",
                              "brindle22.txt", "brindle36.png", "brindle36.txt"};

TEST(FontGen, TwoRunsWriteTheSameFilesAsTheContentHolds) {
    const std::string first = MakeTestFolder("fontgen-first"), second = MakeTestFolder("fontgen-second");
    const RunResult a = RunTool(kTool, {first}), b = RunTool(kTool, {second});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadTestFile(first + "/" + file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == ReadTestFile(second + "/" + file));
        EXPECT_TRUE(bytes == ReadTestFile(kContentFonts + file)) << "run scripts/make-content.sh";
    }
}

TEST(FontGen, AFontThatCannotBeReadFailsWithAMessage) {
    const std::string folder = MakeTestFolder("fontgen-missing");
    const RunResult run = RunTool(kTool, {folder, folder + "/no-such-font.ttf"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read the font"), std::string::npos) << run.err;
    const RunResult usage = RunTool(kTool, {});
    EXPECT_EQ(usage.status, 2);
}

} // namespace
