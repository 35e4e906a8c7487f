// Style > Rules... over two paragraphs whose rules differ: values that
// differ between the paragraphs are shown mixed and, left alone, stay each
// paragraph's own through OK; a Rule Above that is on in one paragraph only
// becomes on in both.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/selection.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text_steps.h"
#include "ui/alert_answers.h"

namespace e2e {
namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }
constexpr std::uint16_t kRulesCommand = 317;

std::vector<std::string> gAlerts;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

sys::WindowHandle Dialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}
bool ParagraphDialogShown() { return Dialog() && sys::GetWindowText(Dialog()) == "Paragraph Attributes"; }

// An item of the Rules page (the page that has Rule Below, item 26).
sys::WindowHandle RulesItem(std::uint32_t item) {
    for (sys::WindowHandle page : sys::GetChildWindows(Dialog()))
        if (sys::IsWindowVisible(page) && sys::GetDialogItem(page, 26) && sys::GetDialogItem(page, item))
            return sys::GetDialogItem(page, item);
    return 0;
}
std::intptr_t CheckOf(std::uint32_t item) { return sys::SendWindowMessage(RulesItem(item), sys::kButtonGetCheck, 0, 0); }

class ParagraphRulesTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        gAlerts.clear();
        previous_ = SetAlertAnswerHook(RecordAlert);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    // The value of a paragraph attribute at an offset of the story.
    std::int32_t At(std::int32_t offset, std::int16_t attribute) {
        SetStorySelection(box_->content, offset, offset);
        return GetParaAttribute(box_->content, attribute, nullptr);
    }
    TextBoxRecord* box_ = nullptr;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(ParagraphRulesTest, MixedRuleValuesStayEachParagraphsOwnThroughOk) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        box_ = FirstAutomaticBox();
        ASSERT_NE(box_, nullptr);
        CurrentTool = kToolContent;
        SetCurrentItem(box_);
        CurrentTextBox = box_;
        SetStorySelection(box_->content, 0, 0);
        InsertStoryText(0, 7, "One\rTwo");
        // Rule Below in both, at offsets 2 and 4 points, in two colours;
        // Rule Above in the first only.
        const std::pair<std::int32_t, std::int32_t> paragraphs[2] = {{0, 3}, {4, 7}};
        for (int i = 0; i < 2; i++) {
            SetStorySelection(box_->content, paragraphs[i].first, paragraphs[i].second);
            SetParaAttribute(box_->content, 7, 1, nullptr);
            SetParaAttribute(box_->content, 11, 0, nullptr);
            SetParaAttribute(box_->content, 45, Pt(2 + 2 * i), nullptr);
            SetParaAttribute(box_->content, 41, i == 0 ? 3 : 4, nullptr);
            SetParaAttribute(box_->content, 6, i == 0 ? 1 : 0, nullptr);
        }
        SetStorySelection(box_->content, 0, 7);
        ASSERT_EQ(GetParaAttribute(box_->content, 45, nullptr), kMixedValue);
        CurrentDocument->changeFlags = 0;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kRulesCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(ParagraphDialogShown());
        ASSERT_NE(RulesItem(4), 0u) << "the Rules page shown";
        EXPECT_EQ(CheckOf(4), sys::kCheckIndeterminate);
        EXPECT_EQ(sys::GetWindowText(RulesItem(31)), "") << "the offsets differ";
        // Rule Above: mixed, then on for both.
        sys::SendWindowMessage(RulesItem(4), sys::kButtonClick, 0, 0);
        EXPECT_EQ(CheckOf(4), sys::kCheckChecked);
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        EXPECT_FALSE(ParagraphDialogShown()) << "OK refused";
        EXPECT_TRUE(gAlerts.empty()) << (gAlerts.empty() ? "" : "said: " + gAlerts.front());
        EXPECT_EQ(At(0, 45), Pt(2));
        EXPECT_EQ(At(5, 45), Pt(4));
        EXPECT_EQ(At(0, 41), 3);
        EXPECT_EQ(At(5, 41), 4);
        EXPECT_EQ(At(5, 6), 1) << "Rule Above on in both";
        EXPECT_NE(CurrentDocument->changeFlags, 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Paragraphs indented 12 and 24 points from the left: a rule may start as
// far left as the smaller indent allows, and no further.
TEST_F(ParagraphRulesTest, FromLeftOverDifferentIndentsHoldsForEveryParagraph) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        box_ = FirstAutomaticBox();
        ASSERT_NE(box_, nullptr);
        CurrentTool = kToolContent;
        SetCurrentItem(box_);
        CurrentTextBox = box_;
        SetStorySelection(box_->content, 0, 0);
        InsertStoryText(0, 7, "One\rTwo");
        SetStorySelection(box_->content, 0, 7);
        SetParaAttribute(box_->content, 7, 1, nullptr);
        SetStorySelection(box_->content, 0, 3);
        SetParaAttribute(box_->content, 26, Pt(12), nullptr);
        SetStorySelection(box_->content, 4, 7);
        SetParaAttribute(box_->content, 26, Pt(24), nullptr);
        SetStorySelection(box_->content, 0, 7);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kRulesCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(ParagraphDialogShown());
        ASSERT_NE(RulesItem(29), 0u);
        sys::SetWindowText(RulesItem(29), "-13 pt");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        ASSERT_TRUE(ParagraphDialogShown()) << "past the first paragraph's indent";
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("Value must be between"), std::string::npos) << gAlerts[0];
        sys::SetWindowText(RulesItem(29), "-12 pt");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        EXPECT_FALSE(ParagraphDialogShown()) << "within both paragraphs' indents";
        EXPECT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(At(0, 43), Pt(-12));
        EXPECT_EQ(At(5, 43), Pt(-12));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// An emptied offset is refused ahead of every range message: with From
// Right past the bound that the typed From Left leaves, OK says "Improper
// number or measurement." first, with the focus in the offset.
TEST_F(ParagraphRulesTest, AnEmptiedOffsetIsTheFirstMessage) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        box_ = FirstAutomaticBox();
        ASSERT_NE(box_, nullptr);
        CurrentTool = kToolContent;
        SetCurrentItem(box_);
        CurrentTextBox = box_;
        SetStorySelection(box_->content, 0, 0);
        InsertStoryText(0, 3, "One");
        SetStorySelection(box_->content, 0, 3);
        SetParaAttribute(box_->content, 6, 1, nullptr);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kRulesCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(ParagraphDialogShown());
        ASSERT_NE(RulesItem(9), 0u);
        sys::SetWindowText(RulesItem(7), "100 pt");
        sys::SetWindowText(RulesItem(8), "450 pt");
        sys::SetWindowText(RulesItem(9), "");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        ASSERT_TRUE(ParagraphDialogShown()) << "refused";
        ASSERT_FALSE(gAlerts.empty());
        EXPECT_EQ(gAlerts[0], "Improper number or measurement.");
        EXPECT_EQ(sys::GetFocusWindow(), RulesItem(9));
        sys::SetWindowText(RulesItem(9), "0 pt");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        ASSERT_TRUE(ParagraphDialogShown()) << "From Right still past its bound";
        ASSERT_EQ(gAlerts.size(), 2u);
        EXPECT_NE(gAlerts[1].find("Value must be between"), std::string::npos) << gAlerts[1];
        EXPECT_EQ(sys::GetFocusWindow(), RulesItem(8)) << gAlerts[1];
        sys::PostWindowMessage(Dialog(), sys::kMessageCommand, 2, 0);  // Cancel
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
