/*
 * Checks that constructing a MyLocalization fills the global table gLocalizedTexts from two XML
 * files, the second overriding the first, and that with no files the table stays as it was and no
 * error is reported.
 */
#include "game/shell/MyLocalization.h"

#include "tests/game/shell/GameDataFixture.h"

TEST(MyLocalization, TheExtrasFileBesideTheProgramWinsAndEveryFormTakesLineBreaks) {
    GameDataFixture data("localization-extras", {{"localization.xml", R"(<localization>
  <id tag="objective" value="Find[br]these"/>
  <pair tag="skip" title="Skip" text="Skip it?[br]Sure?"/>
  <help>Look[br]closely</help>
</localization>)"},
                                                 {"/localization-extras.xml", R"(<localization>
  <id tag="objective" value="Find these things"/>
  <pair tag="skip" title="Skip now"/>
</localization>)"}});
    MyLocalization texts;
    // The second file's pair has no text attribute, so skip_text ends up empty instead of keeping
    // the first file's question. help is absent there and keeps its first value.
    const std::map<std::string, std::string> expected = {{"objective", "Find these things"},
                                                         {"skip_title", "Skip now"},
                                                         {"skip_text", ""},
                                                         {"help", "Look\nclosely"}};
    EXPECT_EQ(gLocalizedTexts, expected);
}

TEST(MyLocalization, MissingFilesKeepTheTable) {
    GameDataFixture data("localization-missing", {});
    gLocalizedTexts["quit_title"] = "Quit";
    EXPECT_EQ(data.Errors([] { MyLocalization texts; }), "");
    EXPECT_EQ(gLocalizedTexts, (std::map<std::string, std::string>{{"quit_title", "Quit"}}));
}
