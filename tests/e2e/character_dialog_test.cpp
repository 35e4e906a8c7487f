// Style > Character... and its kin over the selected text of the running
// program: a selection whose runs differ opens with mixed values, the
// baseline shift is bounded by the smallest size, each Apply sets only what
// changed, Cancel takes every Apply back, a caret kerns the pair before it,
// and an unknown font is refused. Also the Edit Character Style Sheet
// dialog cancelled after its undo toggle stored a new style sheet.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/measurements_requests.h"
#include "page_points.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text_steps.h"
#include "typography/character_dialog.h"
#include "typography/style_edit.h"
#include "typography/style_keys.h"
#include "typography/edit_char_style_dialog.h"
#include "typography/paragraph_dialog.h"
#include "text/style_records.h"
#include "text/undo_record.h"
#include "model/undo_recording.h"
#include "platform/font_table.h"
#include "ui/alert_answers.h"
#include "ui/command_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"

namespace e2e {
namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }
constexpr std::uint16_t kCharacterCommand = 309, kKernTrackCommand = 307;

std::vector<std::string> gAlerts;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

sys::WindowHandle Dialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}
bool CharacterDialogShown() { return Dialog() && sys::GetWindowText(Dialog()) == "Character Attributes"; }

std::intptr_t CheckOf(std::uint32_t item) { return sys::SendDialogItemMessage(Dialog(), item, sys::kButtonGetCheck, 0, 0); }

// The dialog item that has the keyboard focus (the edit part of a pop-up
// counts as the pop-up).
std::uint32_t FocusedItem() {
    sys::WindowHandle w = sys::GetFocusWindow();
    while (w && sys::GetParentWindow(w) && sys::GetParentWindow(w) != Dialog()) w = sys::GetParentWindow(w);
    return w ? sys::GetWindowId(w) : 0;
}

// The row the dialog's pop-up shows.
std::int32_t PopupRow(std::int32_t item) {
    std::int32_t row = -2;
    if (PushCurrentWindow(FindWindowIdForSystemWindow(Dialog())) != kFrameworkOk) return row;
    GetListSelection(item, &row);
    PopCurrentWindow();
    return row;
}

// An installed font other than the one given.
std::string OtherFontName(std::int16_t font, std::int16_t* number) {
    for (std::int16_t n = 1; n <= CountFontFamilies(); n++)
        if (n != font) {
            char name[256] = {};
            GetFontNameByNumber(n, name);
            *number = n;
            return name;
        }
    return "";
}

// A field's text as if typed: leaving it then reports the change.
void TypeInto(std::uint32_t item, const char* text) {
    sys::SetDialogItemText(Dialog(), item, text);
    sys::SendDialogItemMessage(Dialog(), item, sys::kEditSetModify, 1, 0);
}

// Apply by the keyboard: the button focused, Space pressed.
void PressApplyByKeys() {
    sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 3));
    sys::InjectKeyStroke(' ');
}

CharAttributeSet At(Handle story, std::int32_t offset) {
    std::int32_t index = 0, start = 0;
    CharFormatRecord format{};
    GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, offset, &index, &start, true), &format);
    return format.attributes;
}

std::string Png(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "character_dialog_e2e";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

class CharacterDialogTest : public ScriptedProgramTest {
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
    // "abcdef" in the automatic box: "abc" bold at 12 points, "def" plain at 9.
    void MixedTextSteps(std::vector<std::function<void()>>& steps) {
        NewDocumentSteps(steps);
        steps.push_back([this] {
            box_ = FirstAutomaticBox();
            ASSERT_NE(box_, nullptr);
            CurrentTool = kToolContent;
            SetCurrentItem(box_);
            CurrentTextBox = box_;
            SetStorySelection(box_->content, 0, 0);
            InsertStoryText(0, 6, "abcdef");
            SetStorySelection(box_->content, 0, 3);
            SetSelectionCharAttribute(2, 0x0001);  // Bold
            SetSelectionCharAttribute(3, Pt(12));
            SetStorySelection(box_->content, 3, 6);
            SetSelectionCharAttribute(3, Pt(9));
            SetStorySelection(box_->content, 0, 6);
            ASSERT_EQ(StoryText(box_->content), "abcdef");
            ASSERT_EQ(At(box_->content, 0).style & 1, 1);
            ASSERT_EQ(At(box_->content, 4).size, Pt(9));
            CurrentDocument->changeFlags = 0;
        });
    }
    TextBoxRecord* box_ = nullptr;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(CharacterDialogTest, AMixedSelectionIsShownMixedAppliedByChangeAndCancelledAtOnce) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0); });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_TRUE(sys::SaveWindowAsPng(Dialog(), Png("mixed.png")));
        EXPECT_EQ(CheckOf(14), sys::kCheckIndeterminate) << "Bold in some runs";
        EXPECT_EQ(CheckOf(13), sys::kCheckIndeterminate) << "Plain in the others";
        EXPECT_EQ(CheckOf(15), sys::kCheckUnchecked) << "Italic in none";
        EXPECT_EQ(sys::GetDialogItemText(Dialog(), 6), "") << "sizes 12 and 9";
        EXPECT_EQ(sys::GetDialogItemText(Dialog(), 33), "Track A&mount:");
        // Three times the smallest size, 9 points: 28 is too far.
        sys::SetDialogItemText(Dialog(), 12, "28");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        ASSERT_TRUE(CharacterDialogShown()) << "refused";
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("Value must be between"), std::string::npos) << gAlerts[0];
        EXPECT_NE(gAlerts[0].find("27"), std::string::npos) << gAlerts[0];
        EXPECT_EQ(At(box_->content, 0).baselineShift, 0) << "nothing applied";
        sys::SetDialogItemText(Dialog(), 12, "6");
        PressApplyByKeys();
    });
    steps.push_back([this] {
        ASSERT_TRUE(CharacterDialogShown());
        const Handle story = box_->content;
        EXPECT_EQ(GetSelectionBaselineShift(story), Pt(6)) << "every run shifted";
        EXPECT_EQ(At(story, 0).style & 1, 1) << "the mixed Bold untouched";
        EXPECT_EQ(At(story, 4).style & 1, 0);
        EXPECT_EQ(At(story, 0).size, Pt(12)) << "the mixed sizes untouched";
        EXPECT_EQ(At(story, 4).size, Pt(9));
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "marked changed";
        // Bold: mixed, then on for every run.
        sys::SendDialogItemMessage(Dialog(), 14, sys::kButtonClick, 0, 0);
        EXPECT_EQ(CheckOf(14), sys::kCheckChecked);
        EXPECT_EQ(CheckOf(13), sys::kCheckUnchecked);
        PressApplyByKeys();
    });
    steps.push_back([this] {
        EXPECT_EQ(At(box_->content, 4).style & 1, 1) << "Bold on everywhere";
        EXPECT_EQ(GetSelectionBaselineShift(box_->content), Pt(6));
        // The undo toggle: the values (and the text) from before that Apply.
        sys::InjectKeyStroke('Z', 3);
    });
    steps.push_back([this] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(CheckOf(14), sys::kCheckIndeterminate);
        EXPECT_EQ(At(box_->content, 4).style & 1, 0) << "the text follows the toggle";
        EXPECT_EQ(GetSelectionBaselineShift(box_->content), Pt(6)) << "the Apply before stays";
        sys::InjectKeyStroke('Z', 3);
    });
    steps.push_back([this] {
        EXPECT_EQ(CheckOf(14), sys::kCheckChecked);
        EXPECT_EQ(At(box_->content, 4).style & 1, 1);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_FALSE(CharacterDialogShown());
        const Handle story = box_->content;
        EXPECT_EQ(At(story, 0).baselineShift, 0) << "every Apply taken back";
        EXPECT_EQ(At(story, 4).baselineShift, 0);
        EXPECT_EQ(At(story, 0).style & 1, 1);
        EXPECT_EQ(At(story, 4).style & 1, 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The Measurements palette shows the text's size: an Apply brings it up to date.
int gMeasurementsUpdates = 0;
MeasurementsRequestHooks gProgramMeasurements;
void CountMeasurementsUpdate(std::int16_t request) {
    ++gMeasurementsUpdates;
    if (gProgramMeasurements.updateMeasurements) gProgramMeasurements.updateMeasurements(request);
}

TEST_F(CharacterDialogTest, AnApplyRefreshesTheMeasurementsPalette) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    steps.push_back([] {
        gProgramMeasurements = GetMeasurementsRequestHooks();
        MeasurementsRequestHooks counting = gProgramMeasurements;
        counting.updateMeasurements = CountMeasurementsUpdate;
        counting.isPaletteShown = [] { return true; };
        SetMeasurementsRequestHooks(counting);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        gMeasurementsUpdates = 0;
        sys::SetDialogItemText(Dialog(), 6, "14");
        PressApplyByKeys();
    });
    steps.push_back([this] {
        EXPECT_EQ(At(box_->content, 4).size, Pt(14));
        EXPECT_GT(gMeasurementsUpdates, 0);
        SetMeasurementsRequestHooks(gProgramMeasurements);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// A size the Size menu lists shows its row chosen: Down steps to the next size.
TEST_F(CharacterDialogTest, TheSizeShowsItsRowAndDownStepsToTheNext) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    steps.push_back([this] {
        SetStorySelection(box_->content, 0, 3);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(sys::GetDialogItemText(Dialog(), 6), "12 pt");
        EXPECT_EQ(sys::SendDialogItemMessage(Dialog(), 6, sys::kComboGetCurSel, 0, 0), 3) << "7, 9, 10, 12";
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 6));
        sys::InjectKeyStroke(sys::kKeyDown);
    });
    steps.push_back([] {
        EXPECT_EQ(sys::GetDialogItemText(Dialog(), 6), "14 pt");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// Size > Other... opens with the size field's text selected for typing over.
TEST_F(CharacterDialogTest, SizeOtherOpensWithTheSizeSelected) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    steps.push_back([this] {
        SetStorySelection(box_->content, 0, 3);
        AdjustMenus(0);  // as when the Style menu opens
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 2201, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown()) << sys::GetWindowText(sys::GetActiveWindow());
        EXPECT_EQ(FocusedItem(), 6u);
        const auto selection = static_cast<std::uint32_t>(sys::SendDialogItemMessage(Dialog(), 6, sys::kComboGetEditSel, 0, 0));
        EXPECT_EQ(selection, sys::MakeLong(0, 5)) << "all of \"12 pt\"";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// Italic set over runs that differ in Bold leaves each run's Bold as it
// was; Alt+Apply turns continuous apply on, so that a field left changes the
// text at once (a baseline shift out of bounds refused first); Cancel takes
// all of it back.
TEST_F(CharacterDialogTest, ContinuousApplyOverMixedStylesAndCancel) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0); });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        sys::SendDialogItemMessage(Dialog(), 15, sys::kButtonClick, 0, 0);  // Italic
        EXPECT_EQ(CheckOf(15), sys::kCheckChecked);
        EXPECT_EQ(CheckOf(14), sys::kCheckIndeterminate) << "Bold still mixed";
        sys::InjectKeyStroke('A', 4);  // Alt+A: Apply with Alt held
    });
    steps.push_back([this] {
        ASSERT_TRUE(CharacterDialogShown());
        const Handle story = box_->content;
        EXPECT_EQ(At(story, 0).style & 3, 3) << "bold and now italic";
        EXPECT_EQ(At(story, 4).style & 3, 2) << "italic, still not bold";
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 12));
        TypeInto(12, "30");
        sys::InjectKeyStroke(sys::kKeyTab);
    });
    steps.push_back([this] {
        ASSERT_TRUE(CharacterDialogShown());
        ASSERT_EQ(gAlerts.size(), 1u) << "three times 9 points at most";
        EXPECT_NE(gAlerts[0].find("27"), std::string::npos) << gAlerts[0];
        EXPECT_EQ(GetSelectionBaselineShift(box_->content), 0) << "refused, not applied";
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 12));
        TypeInto(12, "3");
        sys::InjectKeyStroke(sys::kKeyTab);
    });
    steps.push_back([this] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(GetSelectionBaselineShift(box_->content), Pt(3)) << "applied as the field was left";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_FALSE(CharacterDialogShown());
        const Handle story = box_->content;
        EXPECT_EQ(At(story, 0).style & 3, 1) << "Italic taken back";
        EXPECT_EQ(At(story, 4).style & 3, 0);
        EXPECT_EQ(At(story, 0).baselineShift, 0) << "the continuous change too";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// At a caret the dialog sets the insertion format; Cancel after Apply puts
// it back.
TEST_F(CharacterDialogTest, CancelAfterApplyAtACaretRestoresTheInsertionFormat) {
    Fixed before = 0;
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    steps.push_back([&, this] {
        SetStorySelection(box_->content, 2, 2);
        before = DerefStory(box_->content)->insertionChar.size;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        sys::SetDialogItemText(Dialog(), 6, "20");
        PressApplyByKeys();
    });
    steps.push_back([this] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(DerefStory(box_->content)->insertionChar.size, Pt(20));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([&, this] {
        EXPECT_FALSE(CharacterDialogShown());
        EXPECT_EQ(DerefStory(box_->content)->insertionChar.size, before);
        EXPECT_EQ(StoryText(box_->content), "abcdef");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(CharacterDialogTest, ACaretKernsThePairBeforeItAndAnUnknownFontIsRefused) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    steps.push_back([this] {
        SetStorySelection(box_->content, 2, 2);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kKernTrackCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(sys::GetDialogItemText(Dialog(), 33), "Kern A&mount:");
        EXPECT_EQ(sys::GetWindowId(sys::GetFocusWindow()), 11u) << "Kern/Track focuses the field";
        sys::SetDialogItemText(Dialog(), 11, "-20");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        EXPECT_FALSE(CharacterDialogShown());
        const Handle story = box_->content;
        EXPECT_EQ(At(story, 1).kern, Pt(-20)) << "the character before the caret";
        EXPECT_EQ(At(story, 2).kern, 0);
        EXPECT_EQ(DerefStory(story)->selectionStart, 2) << "the caret stays";
        EXPECT_EQ(DerefStory(story)->selectionEnd, 2);
        UndoLastOperation();
        EXPECT_EQ(At(story, 1).kern, 0) << "one step for Undo";
        // At the start of the story there is no pair to kern.
        SetStorySelection(story, 0, 0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(Dialog(), 11)));
        sys::SetDialogItemText(Dialog(), 4, "No Such Face");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown()) << "refused";
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "This font does not exist.");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_FALSE(CharacterDialogShown());
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The Font field is checked as it is left: a name no installed font has is
// said at once and the focus stays. Under continuous apply a row chosen in
// the Size or Font pop-up changes the text at once, without Apply.
TEST_F(CharacterDialogTest, TheFontIsCheckedOnLeavingAndRowsChosenApplyAtOnce) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    std::int16_t otherFont = 0;
    std::string otherName;
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0); });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 4));
        sys::SetDialogItemText(Dialog(), 4, "No Such Face");
        sys::InjectKeyStroke(sys::kKeyTab);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        ASSERT_EQ(gAlerts.size(), 1u) << "said as the field is left";
        EXPECT_EQ(gAlerts[0], "This font does not exist.");
        EXPECT_EQ(FocusedItem(), 4u) << "the focus stays in the font field";
        // Left again unchanged: asked again, the name is still wrong.
        sys::InjectKeyStroke(sys::kKeyTab);
    });
    steps.push_back([&, this] {
        ASSERT_EQ(gAlerts.size(), 2u);
        EXPECT_EQ(FocusedItem(), 4u);
        otherName = OtherFontName(At(box_->content, 0).font, &otherFont);
        ASSERT_FALSE(otherName.empty());
        sys::SetDialogItemText(Dialog(), 4, "");
        sys::InjectKeyStroke('A', 4);  // Alt+A: continuous apply on
    });
    steps.push_back([this] {
        ASSERT_TRUE(CharacterDialogShown());
        ASSERT_EQ(gAlerts.size(), 2u);
        // Sizes 12 and 9: no row shown; Down chooses the first row.
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 6));
        sys::InjectKeyStroke(sys::kKeyDown);
    });
    steps.push_back([&, this] {
        ASSERT_TRUE(CharacterDialogShown());
        const Fixed first = StyleMenuRows(kSizeOtherCommand).at(0).second;
        EXPECT_EQ(At(box_->content, 0).size, first) << "applied as the row was chosen";
        EXPECT_EQ(At(box_->content, 4).size, first);
        // The font by name, typed and left: continuous apply sets it too.
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 4));
        sys::SetDialogItemText(Dialog(), 4, otherName);
        sys::InjectKeyStroke(sys::kKeyTab);
    });
    steps.push_back([&, this] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(gAlerts.size(), 2u);
        EXPECT_EQ(At(box_->content, 0).font, otherFont);
        EXPECT_EQ(At(box_->content, 4).font, otherFont);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([&, this] {
        EXPECT_FALSE(CharacterDialogShown());
        EXPECT_NE(At(box_->content, 0).font, otherFont) << "Cancel takes it all back";
        EXPECT_EQ(At(box_->content, 0).size, Pt(12));
        EXPECT_EQ(At(box_->content, 4).size, Pt(9));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The font list dropped from the keyboard: a typed letter goes to the next
// font whose name starts with it (again: the one after), and Return takes
// that font into the field.
TEST_F(CharacterDialogTest, ALetterTypedInTheDroppedFontListGoesToTheNextFontWithIt) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    std::string want;
    auto combo = [] { return sys::GetDialogItem(Dialog(), 4); };
    auto rowText = [&](sys::LResult row) {
        char name[256] = {};
        sys::SendWindowMessage(combo(), sys::kComboGetListText, static_cast<sys::WParam>(row), reinterpret_cast<sys::LParam>(name));
        return std::string(name);
    };
    auto upper = [](const std::string& t) { return t.empty() ? 0 : std::toupper(static_cast<unsigned char>(t[0])); };
    int letter = 0;
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0); });
    steps.push_back([&] {
        ASSERT_TRUE(CharacterDialogShown());
        sys::SetFocusWindow(combo());
        sys::InjectKeyStroke(sys::kKeyDown, 4);  // Alt+Down drops the list
    });
    steps.push_back([&] {
        ASSERT_TRUE(CharacterDialogShown());
        ASSERT_NE(sys::SendWindowMessage(combo(), sys::kComboGetDroppedState, 0, 0), 0) << "dropped";
        // A letter that two fonts start with; the row two steps on from the one shown.
        const auto count = sys::SendWindowMessage(combo(), sys::kComboGetCount, 0, 0);
        const auto shown = sys::SendWindowMessage(combo(), sys::kComboGetCurSel, 0, 0);
        for (sys::LResult a = 0; a < count && !letter; a++)
            for (sys::LResult b = a + 1; b < count && !letter; b++)
                if (upper(rowText(a)) == upper(rowText(b))) letter = upper(rowText(a));
        ASSERT_NE(letter, 0) << "two fonts of one letter";
        sys::LResult at = shown;
        for (int times = 0; times < 2; times++)
            for (sys::LResult k = 1; k <= count; k++)
                if (upper(rowText((at + k + count) % count)) == letter) {
                    at = (at + k + count) % count;
                    break;
                }
        want = rowText(at);
        sys::InjectKeyStroke(letter);
        sys::InjectKeyStroke(letter);
    });
    steps.push_back([&] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(rowText(sys::SendWindowMessage(combo(), sys::kComboGetCurSel, 0, 0)), want) << "the dropped list's row";
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([&] {
        ASSERT_TRUE(CharacterDialogShown()) << "Return closes the list, not the dialog";
        EXPECT_EQ(sys::SendWindowMessage(combo(), sys::kComboGetDroppedState, 0, 0), 0);
        EXPECT_EQ(sys::GetDialogItemText(Dialog(), 4), want);
        EXPECT_TRUE(gAlerts.empty());
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// The dialog's undo step is a Font Change when only the font changed and a
// Style Change otherwise; the undo toggle takes the text back and starts a
// Style Change over it. While the dialog is open the story is locked.
TEST_F(CharacterDialogTest, TheUndoStepIsAFontChangeOnlyForTheFontAndTheStoryStaysLocked) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    std::int16_t font = 0, otherFont = 0;
    std::string otherName;
    steps.push_back([&, this] {
        font = At(box_->content, 0).font;
        otherName = OtherFontName(font, &otherFont);
        ASSERT_FALSE(otherName.empty());
        EXPECT_FALSE(IsHandleLocked(box_->content));
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0);
    });
    steps.push_back([&, this] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_TRUE(IsHandleLocked(box_->content)) << "locked from opening";
        sys::SetDialogItemText(Dialog(), 4, otherName);
        PressApplyByKeys();
    });
    steps.push_back([&, this] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(At(box_->content, 4).font, otherFont);
        EXPECT_EQ(UndoState.recorded, kUndoFontChange);
        // A size too, in a second Apply: still the one step begun.
        sys::SetDialogItemText(Dialog(), 6, "20");
        PressApplyByKeys();
    });
    steps.push_back([this] {
        EXPECT_EQ(At(box_->content, 4).size, Pt(20));
        EXPECT_EQ(UndoState.recorded, kUndoFontChange);
        sys::InjectKeyStroke('Z', 3);  // the undo toggle
    });
    steps.push_back([&, this] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(At(box_->content, 4).size, Pt(9)) << "the text taken back to before the last Apply";
        EXPECT_EQ(At(box_->content, 4).font, otherFont) << "the Apply before it stays";
        EXPECT_EQ(UndoState.recorded, kUndoStyleChange);
        EXPECT_EQ(UndoState.undone, 0);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([&, this] {
        EXPECT_FALSE(CharacterDialogShown());
        EXPECT_FALSE(IsHandleLocked(box_->content)) << "unlocked as it closed";
        EXPECT_EQ(At(box_->content, 0).font, font) << "Cancel took every Apply back";
        EXPECT_EQ(At(box_->content, 4).size, Pt(9));
        // A Style Change of the story just before: the dialog's step is its own.
        SetStorySelection(box_->content, 0, 2);
        ASSERT_TRUE(PrepareTextUndo(kUndoStyleChange));
        SetSelectionCharAttribute(2, 0x0002);  // Italic
        SetStorySelection(box_->content, 0, 6);
        // Other attributes than the font: a Style Change.
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        sys::SetDialogItemText(Dialog(), 6, "20");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        EXPECT_FALSE(CharacterDialogShown());
        EXPECT_EQ(At(box_->content, 0).size, Pt(20));
        EXPECT_EQ(UndoState.recorded, kUndoStyleChange);
        EXPECT_FALSE(IsHandleLocked(box_->content));
        UndoLastOperation();
        EXPECT_EQ(At(box_->content, 0).size, Pt(12)) << "Undo takes the dialog's change back";
        EXPECT_EQ(At(box_->content, 0).style & 2, 2) << "and only that: the italic set before stays";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// For a vertical story the scale kind rows mean the other kind, both as the
// dialog shows the text's scale and as it applies the one chosen.
TEST_F(CharacterDialogTest, AVerticalStorysScaleKindRowsSwap) {
    struct Case {
        std::int32_t row;        // the row chosen
        const char* scale;
        bool verticalScale;      // the text's scale kind after OK
    };
    const Case cases[] = {{1, "150%", false}, {0, "80%", true}};
    for (const Case& c : cases) {
        std::vector<std::function<void()>> steps;
        MixedTextSteps(steps);
        steps.push_back([this] {
            DerefStory(box_->content)->flagByte |= kStoryVertical;
            ASSERT_EQ(At(box_->content, 0).flags & kCharScaleVertical, 0) << "a horizontal scale";
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0);
        });
        steps.push_back([&c] {
            ASSERT_TRUE(CharacterDialogShown());
            EXPECT_EQ(PopupRow(36), 1) << "the horizontal scale of a vertical story shows as the second row";
            // The row chosen by the keyboard: Home the first, End the last.
            sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 36));
            sys::InjectKeyStroke(c.row == 0 ? sys::kKeyHome : sys::kKeyEnd);
        });
        steps.push_back([&c] {
            EXPECT_EQ(PopupRow(36), c.row);
            sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 10));
            sys::SetDialogItemText(Dialog(), 10, c.scale);
            sys::InjectKeyStroke(sys::kKeyReturn);
        });
        steps.push_back([&c, this] {
            EXPECT_FALSE(CharacterDialogShown());
            const CharAttributeSet a = At(box_->content, 4);
            EXPECT_EQ((a.flags & kCharScaleVertical) != 0, c.verticalScale) << c.row;
            EXPECT_NEAR(a.scale, c.row == 1 ? FixedRatio(150, 100) : FixedRatio(80, 100), 1) << c.row;
            CurrentDocument->changeFlags = 0;
        });
        RunScript(std::move(steps));
    }
}

// Inside a drop cap the size is a share of the text's size after it, within
// 10% and 400%; White leaves no shade to choose.
TEST_F(CharacterDialogTest, ADropCapsSizeIsAShareAndWhiteTakesTheShadeAway) {
    std::vector<std::function<void()>> steps;
    MixedTextSteps(steps);
    steps.push_back([this] {
        SetStorySelection(box_->content, 0, 0);
        SetParaAttribute(box_->content, 20, 1, nullptr);
        SetParaAttribute(box_->content, 19, 3, nullptr);
        SetStorySelection(box_->content, 0, 1);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCharacterCommand, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(CharacterDialogShown());
        EXPECT_EQ(sys::GetDialogItemText(Dialog(), 6), "100%") << "the drop cap is as large as the text";
        sys::SetDialogItemText(Dialog(), 6, "500%");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        ASSERT_TRUE(CharacterDialogShown()) << "refused";
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("400%"), std::string::npos) << gAlerts[0];
        sys::SetDialogItemText(Dialog(), 6, "200%");
        // The colour pop-up by the keyboard: Home, then Down until White.
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 35));
        sys::InjectKeyStroke(sys::kKeyHome);
    });
    for (int row = 0; row < 12; row++)
        steps.push_back([] {
            if (sys::IsWindowEnabled(sys::GetDialogItem(Dialog(), 8))) sys::InjectKeyStroke(sys::kKeyDown);
        });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(Dialog(), 8))) << "White chosen, Shade disabled";
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 12));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([this] {
        EXPECT_FALSE(CharacterDialogShown());
        EXPECT_EQ(At(box_->content, 0).size, Pt(24)) << "twice the 12 points after it";
        EXPECT_EQ(At(box_->content, 0).color, 0) << "White";
        EXPECT_EQ(At(box_->content, 1).size, Pt(12));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A style sheet's own attributes in the titled dialog: its caption names
// the style sheet, OK and Cancel stand centred where the three buttons were,
// and OK writes the set it was given.
TEST_F(CharacterDialogTest, TheTitledDialogEditsTheSetItIsGiven) {
    CharAttributeSet set{};
    set.font = 1;
    set.size = Pt(10);
    set.scale = kFixedOne;
    set.shade = kFixedOne;
    set.color = 1;
    bool accepted = false;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        CharDialogParameters parameters;
        parameters.target = &set;
        parameters.titled = 1;
        std::strncpy(parameters.name, "Caption", sizeof parameters.name - 1);
        accepted = RunCharacterAttributesDialog(parameters);
    });
    steps.push_back([] {
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(sys::GetWindowText(Dialog()), "Character Attributes of Caption");
        EXPECT_TRUE(sys::SaveWindowAsPng(Dialog(), Png("titled.png")));
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(Dialog(), 3))) << "no Apply";
        const sys::Rect ok = sys::GetWindowRect(sys::GetDialogItem(Dialog(), 1));
        const sys::Rect apply = sys::GetWindowRect(sys::GetDialogItem(Dialog(), 3));
        EXPECT_GT(ok.left, apply.left) << "OK moved into the room Apply leaves, centred";
        EXPECT_LT(ok.left, apply.right);
        sys::SetDialogItemText(Dialog(), 6, "14");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_TRUE(accepted);
        EXPECT_EQ(set.size, Pt(14));
        EXPECT_EQ(set.font, 1);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The undo toggle of Edit Character Style Sheet stores what was changed
// while the opening values were shown; Cancel afterwards leaves the style
// sheets as they were before the dialog.
TEST_F(CharacterDialogTest, CancelAfterTheToggleStoredANewStyleSheetLeavesNone) {
    std::int32_t before = -1, after = -1;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        BeginStyleEdit();
        before = GetHandleSize(GetStyleEditState().charTable);
        PrepareStyleWorkRecord(kPrepareNew, "", true);
        // Runs until the dialog ends; the next steps act in it.
        EXPECT_FALSE(RunEditCharStyleDialog());
        after = GetHandleSize(GetStyleEditState().charTable);
        EXPECT_EQ(GetStyleEditState().charCount, before / kCharStyleBytes);
        EndStyleEdit();
    });
    steps.push_back([] {
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(sys::GetDialogItemText(Dialog(), 5), "New Style Sheet");
        sys::InjectKeyStroke('Z', 3);  // the opening values
    });
    steps.push_back([] {
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 5));
        sys::InjectKeyStroke('X');  // a change while they are shown
    });
    steps.push_back([] { sys::InjectKeyStroke('Z', 3); });  // stored, the opening values again
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyEscape); });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_EQ(after, before) << "no style sheet left behind";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The name fields of Edit Character and Edit Paragraph Style Sheet take
// what a name may hold and refuse the rest with "Invalid character", the
// field keeping its text.
TEST_F(CharacterDialogTest, StyleSheetNamesRefuseCharactersNamesCannotHold) {
    for (const bool character : {true, false}) {
        SCOPED_TRACE(character ? "character" : "paragraph");
        gAlerts.clear();
        std::vector<std::function<void()>> steps;
        NewDocumentSteps(steps);
        steps.push_back([character] {
            BeginStyleEdit();
            PrepareStyleWorkRecord(kPrepareNew, "", character);
            EXPECT_FALSE(character ? RunEditCharStyleDialog() : RunEditParagraphStyleDialog());
            EndStyleEdit();
        });
        steps.push_back([] {
            ASSERT_TRUE(Dialog());
            sys::WindowHandle field = sys::GetDialogItem(Dialog(), 5);
            sys::SetFocusWindow(field);
            sys::SetDialogItemText(Dialog(), 5, "");
            // Taken: letters, accented letters, the no-break space; refused: the
            // multiplication sign, the soft hyphen, DEL.
            for (unsigned code : {0x41u, 0xE9u, 0xD7u, 0xA0u, 0xADu, 0x7Fu, 0x62u})
                sys::SendWindowMessage(field, sys::kMessageChar, code, 1);
            EXPECT_EQ(sys::GetDialogItemText(Dialog(), 5), "A\xE9\xA0" "b");
            ASSERT_EQ(gAlerts.size(), 3u);
            EXPECT_EQ(gAlerts[0], "Invalid character \"\xD7\".");
            EXPECT_EQ(gAlerts[1], "Invalid character \"\xAD\".");
            EXPECT_EQ(gAlerts[2], "Invalid character \"\x7F\".");
            sys::InjectKeyStroke(sys::kKeyEscape);
        });
        steps.push_back([] {});
        steps.push_back([] { CurrentDocument->changeFlags = 0; });
        RunScript(std::move(steps));
    }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A changed keyboard equivalent that another style sheet holds is refused on
// OK, the focus going to the key field; an unchanged one is taken.
TEST_F(CharacterDialogTest, AnEquivalentAnotherStyleSheetHoldsIsRefusedOnOk) {
    constexpr int kF5 = sys::kKeyF1 + 4;
    constexpr std::uint32_t kKeyField = 7;
    const char* kText = "This keyboard equivalent is already used by another style sheet. Please use a different equivalent.";
    bool newAccepted = true, ownAccepted = false;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        CharStyleRecord& first = DerefHandleAs<CharStyleRecord>(CurrentDocument->characterStyles)[0];
        first.header.keyCode = kF5;
        first.header.keyScanCode = 0x3F;
        const std::string firstName = first.header.name;
        BeginStyleEdit();
        ASSERT_TRUE(IsKeyEquivalentInUse(kF5, StyleModifierWord(first.header)));
        PrepareStyleWorkRecord(kPrepareNew, "", true);
        newAccepted = RunEditCharStyleDialog();
        // The style sheet that holds F5 keeps it through OK.
        PrepareStyleWorkRecord(kPrepareEdit, firstName.c_str(), true);
        ownAccepted = RunEditCharStyleDialog();
        EndStyleEdit();
    });
    steps.push_back([&] {
        ASSERT_TRUE(Dialog());
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), kKeyField));
        sys::InjectKeyStroke(kF5);
    });
    steps.push_back([&] {
        EXPECT_TRUE(gAlerts.empty());
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 5));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([&] {
        ASSERT_TRUE(Dialog()) << "refused, the dialog stays";
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], kText);
        EXPECT_EQ(FocusedItem(), kKeyField);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        ASSERT_TRUE(Dialog());
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_FALSE(newAccepted);
        EXPECT_TRUE(ownAccepted);
        EXPECT_EQ(gAlerts.size(), 1u) << "the unchanged equivalent is not refused";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The same in Edit Paragraph Style Sheet, whose key field is on the General
// page.
TEST_F(CharacterDialogTest, AnEquivalentAnotherParagraphStyleSheetHoldsIsRefusedOnOk) {
    constexpr int kF5 = sys::kKeyF1 + 4;
    constexpr std::uint32_t kTabControl = 4, kKeyField = 4;
    bool newAccepted = true, ownAccepted = false;
    // The key field of the page shown.
    auto keyField = [] {
        std::uint32_t pane = 0;
        std::int32_t page = -1;
        if (PushCurrentWindow(FindWindowIdForSystemWindow(Dialog())) != kFrameworkOk) return sys::WindowHandle{0};
        GetCurrentTabPage(kTabControl, &page, &pane);
        PopCurrentWindow();
        const sys::WindowHandle paneWindow = pane ? GetFrameworkSystemWindow(pane) : 0;
        return paneWindow ? sys::GetDialogItem(paneWindow, kKeyField) : sys::WindowHandle{0};
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ParaStyleRecord& first = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
        first.header.keyCode = kF5;
        first.header.keyScanCode = 0x3F;
        const std::string firstName = first.header.name;
        BeginStyleEdit();
        ASSERT_TRUE(IsKeyEquivalentInUse(kF5, StyleModifierWord(first.header)));
        PrepareStyleWorkRecord(kPrepareNew, "", false);
        newAccepted = RunEditParagraphStyleDialog();
        PrepareStyleWorkRecord(kPrepareEdit, firstName.c_str(), false);
        ownAccepted = RunEditParagraphStyleDialog();
        EndStyleEdit();
    });
    steps.push_back([&] {
        ASSERT_TRUE(Dialog());
        ASSERT_NE(keyField(), sys::WindowHandle{0});
        sys::SetFocusWindow(keyField());
        sys::InjectKeyStroke(kF5);
    });
    steps.push_back([&] {
        EXPECT_TRUE(gAlerts.empty());
        sys::SetFocusWindow(sys::GetDialogItem(Dialog(), 5));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([&] {
        ASSERT_TRUE(Dialog()) << "refused, the dialog stays";
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0],
                  "This keyboard equivalent is already used by another style sheet. Please use a different equivalent.");
        EXPECT_EQ(sys::GetFocusWindow(), keyField());
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        ASSERT_TRUE(Dialog());
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_FALSE(newAccepted);
        EXPECT_TRUE(ownAccepted);
        EXPECT_EQ(gAlerts.size(), 1u) << "the unchanged equivalent is not refused";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
