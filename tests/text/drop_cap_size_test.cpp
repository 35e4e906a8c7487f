#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include "model/text_records.h"
#include "text/drop_cap_size.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"

namespace {

class DropCapSizeTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
    }
};

// The drop cap is measured against the size of the text after it.
TEST_F(DropCapSizeTest, TheDropCapSizeIsTheSizeOfTheTextAfterIt) {
    TextBoxRecord* box = AddStoryBox(GetSpreadByIndex(1), {Pt(10), Pt(10), Pt(200), Pt(200)});
    ASSERT_NE(box, nullptr);
    const Handle story = GetBoxStory(box);
    ASSERT_EQ(InsertStoryBytes(story, 0, "abcdef\rxyz", 10), 0);
    const auto sized = [&](Fixed size) {
        CharFormatRecord record{};
        record.attributes = DerefStory(story)->insertionChar;
        record.attributes.size = size;
        return FindOrAddCharFormat(record, nullptr);
    };
    ASSERT_EQ(SetCharRunFormat(story, 0, 2, sized(Pt(36))), 0);
    ASSERT_EQ(SetCharRunFormat(story, 2, 10, sized(Pt(12))), 0);
    const auto select = [&](std::int32_t from, std::int32_t to) {
        DerefStory(story)->selectionStart = from;
        DerefStory(story)->selectionEnd = to;
    };
    select(0, 0);
    SetParaAttribute(story, 19, 3, nullptr);  // three lines deep
    SetParaAttribute(story, 20, 2, nullptr);  // two characters
    struct Case {
        std::int32_t from, to;
        double size;  // 0: none
    } cases[] = {{0, 0, 12}, {1, 1, 12}, {0, 2, 12}, {1, 2, 12}, {2, 2, 0}, {0, 3, 0}, {8, 8, 0}};
    for (const Case& c : cases) {
        select(c.from, c.to);
        EXPECT_EQ(GetDropCapSize(story), Pt(c.size)) << c.from << "-" << c.to;
    }
}

}  // namespace
