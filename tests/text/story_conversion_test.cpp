// Stories read from the other platform: their characters are mapped run by
// run, except where the bytes are symbols of a font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "text/story_conversion.h"
#include "text_fixture.h"

namespace {

class StoryConversionTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        config_ = temp_ + "/config";
        std::filesystem::create_directories(config_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        ASSERT_GE(CountFontFamilies(), 2);
    }
    void TearDown() override {
        CloseAllResourceFiles();
        TextTest::TearDown();
    }
    // A character format of the story's first one, changed.
    std::int32_t Format(Handle story, std::int16_t font, std::uint32_t doNotConvert) {
        CharFormatRecord f;
        EXPECT_TRUE(GetCharFormatRecord(slot_, GetCharRuns(story)[0].format, &f));
        f.useCount = 0;
        f.attributes.font = font;
        f.attributes.doNotConvert = doNotConvert;
        return FindOrAddCharFormatIn(slot_, f, nullptr);
    }
    std::string config_;
};

TEST_F(StoryConversionTest, RunsInKeptFontsAndMarkedRunsKeepTheirBytes) {
    char kept[kFontFamilyNameSize];
    GetFontNameByNumber(2, kept);
    const std::string preference = std::string("Nothing Such; ") + kept + " ,Other";
    ASSERT_EQ(SettingsWrite(0, kSettingPreferences, kSettingDoNotTranslate, preference.c_str(),
                            static_cast<std::uint32_t>(preference.size() + 1), sys::kSettingString),
              0);

    // Mac 0x8A is a with diaeresis (0xE4), 0x8E e acute (0xE9).
    Handle story = MakeStory("a\x8A" "b\x8A" "c\x8A" "d\x8E");
    ASSERT_EQ(SetCharRunFormat(story, 0, 8, Format(story, 1, 0)), 0);
    ASSERT_EQ(SetCharRunFormat(story, 2, 4, Format(story, 2, 0)), 0);  // a font named in the preference
    ASSERT_EQ(SetCharRunFormat(story, 4, 6, Format(story, 1, 1)), 0);  // marked not to be converted
    const Handle runs = DerefStory(story)->charRuns;
    LockHandle(runs);
    const Handle pool = FormatDocument(slot_)->charFormatPool;
    ASSERT_FALSE(IsHandleLocked(pool));

    ASSERT_EQ(ConvertStoryText(story), 0);
    EXPECT_EQ(Text(story), "a\xE4" "b\x8A" "c\x8A" "d\xE9");
    EXPECT_TRUE(IsHandleLocked(runs));  // lock states as they were
    EXPECT_FALSE(IsHandleLocked(pool));
    EXPECT_TRUE(StoryProblems(story).empty());
}

TEST_F(StoryConversionTest, SymbolAndDingbatFontsAreNamedByTheProgram) {
    EXPECT_EQ(GetIndexedString(503, 1), "ZapfDingbats");
    // Without a preference every run of an ordinary font is converted.
    Handle story = MakeStory("\x8A\x8A");
    ASSERT_EQ(SetCharRunFormat(story, 1, 2, Format(story, 1, 0)), 0);
    ASSERT_EQ(ConvertStoryText(story), 0);
    EXPECT_EQ(Text(story), "\xE4\xE4");
    EXPECT_EQ(ConvertStoryText(kNoHandle), kTextErrorBadArgument);
}

}  // namespace
