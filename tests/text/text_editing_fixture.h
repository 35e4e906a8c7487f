// Boxes composed by the program's own line composer in an installed font
// (Liberation Sans), for the character walk, the keystroke handler and the
// mouse selection.
#pragma once

#include <string>

#include "composition_fixture.h"
#include "geometry/tool_state.h"
#include "model/document_slots.h"
#include "platform/font_table.h"
#include "text/font_measure.h"
#include "text/style_records.h"
#include "text/text_formats.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

class EditingTest : public CompositionTest {
protected:
    void SetUp() override {
        CompositionTest::SetUp();
        SetLineComposer(nullptr);
        SetFontMetricsSource(nullptr);
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        font_ = FontNumberOfName("Liberation Sans");
        ASSERT_GT(font_, 0) << "Liberation Sans is not installed";
        CurrentDocument = GetDocumentRecord(slot_);
        CurrentDocumentSlot = slot_;
        DocumentSettings& settings = CurrentDocument->settings;
        settings.viewScale = kFixedOne;
        settings.defaultTabInterval = Pt(36);
        settings.autoLeading = 0x3333;
    }
    void TearDown() override {
        CurrentTextBox = nullptr;
        DisposeComposerBuffer();
        ResetCurrentFormats();
        FreeFontTable();
        ForgetFaceMetrics();
        CompositionTest::TearDown();
    }

    // A box of one column with the text in 12 pt Liberation Sans, composed;
    // it becomes the current text box.
    TextBoxRecord* EditBox(const std::string& text, double width = 200, double depth = 300) {
        TextBoxRecord* box = Box(width, depth, text);
        story_ = box->content;
        Chars(0, static_cast<std::int32_t>(text.size()), [&](CharAttributeSet& a) {
            a.font = font_;
            a.size = Pt(12);
            a.scale = kFixedOne;
        });
        DerefStory(story_)->insertionChar.font = font_;
        DerefStory(story_)->insertionChar.size = Pt(12);
        DerefStory(story_)->insertionChar.scale = kFixedOne;
        Compose(box);
        CurrentTextBox = box;
        return box;
    }

    template <typename Edit>
    void Chars(std::int32_t start, std::int32_t end, Edit edit) {
        for (std::int32_t at = start; at < end;) {
            std::int32_t index = 0, runStart = 0;
            const std::int32_t format = FindCharRunAt(story_, at, &index, &runStart, true);
            const std::int32_t runEnd = std::min(end, runStart + GetCharRuns(story_)[index].length);
            CharFormatRecord record{};
            ASSERT_TRUE(GetCharFormatRecord(slot_, format, &record));
            edit(record.attributes);
            bool added = false;
            const std::int32_t made = FindOrAddCharFormatIn(slot_, record, &added);
            ASSERT_GE(made, 0);
            ASSERT_EQ(SetCharRunFormat(story_, at, runEnd, made), 0);
            ReleaseCharFormatIn(slot_, made, false);
            at = runEnd;
        }
        ResetCurrentFormats();
    }
    template <typename Edit>
    void Paras(Edit edit) {
        std::int32_t index = 0, runStart = 0;
        const std::int32_t format = FindParaRunAt(story_, 0, &index, &runStart);
        ParaFormatRecord record{};
        ASSERT_TRUE(GetParaFormatRecord(slot_, format, &record));
        edit(record.attributes);
        bool added = false;
        const std::int32_t made = FindOrAddParaFormatIn(slot_, record, &added);
        ASSERT_GE(made, 0);
        ASSERT_EQ(SetParaRunFormat(story_, 0, DerefStory(story_)->length, made), 0);
        ReleaseParaFormatIn(slot_, made, false);
        ResetCurrentFormats();
    }
    void Recompose(TextBoxRecord* box) {
        MarkBoxForReflow(box);
        Compose(box);
    }
    std::string StoryText() const { return Text(story_); }
    StoryRecord* Rec() const { return DerefStory(story_); }

    Handle story_ = kNoHandle;
    std::int16_t font_ = 0;
};
