// The real program's Trap Information palette: View > Show Trap Information
// shows one row per coloured part of the current item (a frameless picture
// box, the same box framed, an EPS box, lines of no width and of one
// point, the selected text of a text box); a pop-up choice is one undoable
// change that marks the document changed; typed values are read as the
// words or as points within 36; the help button's window explains a row
// left at Default; with trapping off every row reads Knockout and nothing
// is stored. Pictures of the palette are kept beside the test output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "colour/colour_list.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/custom_trap_data.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "page_points.h"
#include "scripted_program.h"
#include "shell/palette_shortcuts.h"
#include "shell/trap_info_palette.h"
#include "system/controls/control_messages.h"
#include "system/display/png_writer.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "ui/alert_answers.h"
#include "ui/application_preferences.h"
#include "ui/command_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/palette.h"

namespace e2e {
namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "trap_info_palette";
    fs::create_directories(folder);
    return (folder / name).string();
}

sys::WindowHandle Palette() { return GetFrameworkSystemWindow(GetShortcutWindowId(kShortcutTrapInfoPalette)); }
sys::WindowHandle Control(std::int32_t id) { return sys::GetDialogItem(Palette(), static_cast<std::uint32_t>(id)); }

// What a row shows: 'e' enabled, 'd' shown disabled, 'h' hidden.
char StateOf(std::int32_t id) {
    const sys::WindowHandle w = Control(id);
    if (!w || !sys::IsWindowVisible(w)) return 'h';
    return sys::IsWindowEnabled(w) ? 'e' : 'd';
}
// Each row's pop-up state, e.g. "deddddh".
std::string PopupStates() {
    std::string s;
    for (std::int32_t k = 0; k < kTrapRowCount; k++) s += StateOf(kTrapRowPopup + k);
    return s;
}
std::string Label(std::int32_t k) { return sys::GetWindowText(Control(kTrapRowLabel + k)); }
std::string Field(std::int32_t k) { return sys::GetWindowText(Control(kTrapRowField + k)); }
// The palette's pop-ups are the framework's: asked in the palette's window.
struct InPalette {
    InPalette() { PushCurrentWindow(GetShortcutWindowId(kShortcutTrapInfoPalette)); }
    ~InPalette() { PopCurrentWindow(); }
};
std::int32_t PopupRow(std::int32_t k) {
    InPalette in;
    std::int32_t row = -1;
    GetListSelection(kTrapRowPopup + k, &row);
    return row;
}
std::string PopupText(std::int32_t k, std::int32_t row) {
    InPalette in;
    char text[80] = {};
    std::int32_t length = 0;
    GetListRowText(kTrapRowPopup + k, row, sizeof text, text, &length);
    return text;
}

// A person's choice in a row's pop-up, as its menu makes it.
void Choose(std::int32_t k, std::int32_t row) {
    InPalette in;
    SelectListRow(kTrapRowPopup + k, row);
}
// Text typed into a row's field and Return pressed in it.
void Enter(std::int32_t k, const char* text) {
    const sys::WindowHandle field = Control(kTrapRowField + k);
    sys::SetFocusWindow(field);
    sys::SetWindowText(field, text);
    sys::SendWindowMessage(field, sys::kEditSetModify, 1, 0);
    sys::PostWindowMessage(field, sys::kMessageKeyDown, sys::kKeyReturn, 0);
}

// Edit > Undo as a person chooses it: the menu adjusted as it opens, then the command.
void Undo() {
    AdjustMenus(0);
    DispatchMenuCommand(kCommandUndo);
}

void Update() {
    QueueUpdateBroadcast(kUpdateGeneral);
    BroadcastPendingUpdates();
}

std::vector<std::string> gAlerts;
std::int16_t Answer(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

class TrapInfoPaletteTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous = SetAlertAnswerHook(&Answer);
        gAlerts.clear();
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        ScriptedProgramTest::TearDown();
    }
    AlertAnswerHook previous = nullptr;
    static ItemRecord* AddItem(std::uint8_t kind, std::uint8_t shape, int top) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kind, true);
        item->kind = kind;
        item->shape = shape;
        if (ShapeInMask(shape, kLineShapeMask)) {
            item->geometry.ends[0] = {page.top + Pt(top), page.left + Pt(72)};
            item->geometry.ends[1] = {page.top + Pt(top), page.left + Pt(216)};
            item->frameColor = kColorBlack;
            item->frameShade = static_cast<std::uint32_t>(kFixedOne);
        } else {
            item->geometry.box = {page.top + Pt(top), page.left + Pt(72), page.top + Pt(top + 72), page.left + Pt(216)};
            item->backgroundColor = kColorCyan;
            item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        }
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        SetCurrentItem(item);
        CurrentTool = kToolItem;
        return item;
    }
    // A picture box holding a picture of the file type.
    static PictureBoxRecord* AddPicture(std::uint32_t fileType, int top) {
        PictureBoxRecord* box = AsPictureBox(AddItem(kItemPictureBox, kShapeRectangle, top));
        PictureFileRecordHead head{};
        head.fileType = fileType;
        box->pictureRecord = NewPictureFileRecord(head, "/nowhere/picture");
        return box;
    }
    static void Show() {
        if (!Palette()) DispatchMenuCommand(kCommandTrapInfoPalette);
        Update();
    }
    static void SavePicture(const std::string& name) {
        sys::UpdateWindow(Palette());
        EXPECT_TRUE(sys::SaveWindowAsPng(Palette(), OutputPath(name)));
    }
    static std::uint32_t OptionOfPicture(ItemRecord* item) { return AsPictureBox(item)->pictureTrapCode & 7; }
    static void Unmodified() {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    }
};

TEST_F(TrapInfoPaletteTest, TheCommandShowsAndHidesThePalette) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        DispatchMenuCommand(kCommandTrapInfoPalette);
        ASSERT_NE(Palette(), 0u) << "View > Show Trap Information opens the palette";
        EXPECT_EQ(sys::GetWindowText(Palette()), "Trap Information");
        EXPECT_NE(GetApplicationPreferences()->flags174 & 0x04, 0) << "the preferences keep it shown";
        EXPECT_EQ(PopupText(0, 0), "Default");
        EXPECT_EQ(PopupText(0, 5), "Custom");
        EXPECT_EQ(PopupStates(), "hhhhhhh") << "no item: every row hidden";
        DispatchMenuCommand(kCommandTrapInfoPalette);
        EXPECT_EQ(Palette(), 0u);
        EXPECT_EQ(GetApplicationPreferences()->flags174 & 0x04, 0);
    });
    RunScript(steps);
}

// The rows of the kinds of item: which apply, what they are called, what
// the fields read.
TEST_F(TrapInfoPaletteTest, RowsFollowTheItemsParts) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        PictureBoxRecord* box = AddPicture(kPictureTypeTiff, 72);
        Show();
        ASSERT_NE(Palette(), 0u);
        EXPECT_EQ(PopupStates(), "eddddde") << "a frameless picture box: Background and Picture";
        EXPECT_EQ(Label(0), "Background:");
        EXPECT_EQ(Label(6), "Picture:");
        EXPECT_TRUE(Field(6) == "Knockout" || Field(6) == "Overprint") << Field(6);
        EXPECT_EQ(StateOf(kTrapRowField + 6), 'd') << "the picture's value is shown, not edited";
        EXPECT_EQ(StateOf(kTrapRowHelp + 0), 'e') << "a Default row has its help button";
        SavePicture("frameless_picture_box.png");

        // A solid one-point frame: the frame's inside and outside, no middle nor gaps.
        box->frameWidth = Pt(2);
        box->frameColor = kColorBlack;
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        Update();
        EXPECT_EQ(PopupStates(), "dededde");
        EXPECT_EQ(Label(1), "Frame Inside:");
        EXPECT_EQ(Label(3), "Frame Outside:");
        EXPECT_EQ(Field(2), "") << "rows that do not apply are empty";
        EXPECT_EQ(StateOf(kTrapRowHelp + 2), 'h');
        SavePicture("framed_picture_box.png");

        AddPicture(kPictureTypeEpsf, 200);
        Update();
        EXPECT_EQ(PopupStates(), "eddddd" "d") << "an EPS picture has no Picture row";
        EXPECT_EQ(Field(6), "") << "nor a distance";

        ItemRecord* line = AddItem(kItemPlain, kShapeLine, 320);
        line->frameWidth = 0;
        Update();
        EXPECT_EQ(PopupStates(), "dddhhhh") << "a line of no width: no line rows";
        EXPECT_EQ(Label(0), "Line:");
        EXPECT_EQ(Label(2), "Gap:");
        line->frameWidth = Pt(1);
        Update();
        EXPECT_EQ(PopupStates(), "eddhhhh") << "a solid line: its Line row";
        SavePicture("line.png");

        // Two lines with different Line settings, grouped: the pop-up says so.
        ItemRecord* other = AddItem(kItemPlain, kShapeLine, 360);
        other->frameWidth = Pt(1);
        other->trapWord = 1 << 6;  // Overprint
        GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
        AddItemToGroup(line, false);
        AddItemToGroup(other, false);
        SetCurrentItem(group);
        Update();
        EXPECT_EQ(PopupStates(), "eddhhhh");
        EXPECT_EQ(PopupRow(0), 0);
        EXPECT_EQ(PopupText(0, 0), "Multiple");
        EXPECT_EQ(StateOf(kTrapRowHelp + 0), 'h') << "no help for a mixed row";
        SavePicture("group_of_lines.png");
        Choose(0, 3);  // Knockout, below the mixed row
        EXPECT_EQ((line->trapWord >> 6) & 7, 2) << "every member takes the choice";
        EXPECT_EQ((other->trapWord >> 6) & 7, 2);
        EXPECT_EQ(PopupText(0, 0), "Default") << "the members agree again";
        EXPECT_EQ(PopupRow(0), 2);

        // A member of no width counts with the others.
        line->frameWidth = 0;
        line->trapWord = 1 << 6;  // Overprint
        Update();
        EXPECT_EQ(PopupText(0, 0), "Multiple") << "its Overprint differs from the other's Knockout";
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// A choice is one change Undo takes back, and the document is changed.
TEST_F(TrapInfoPaletteTest, AChoiceIsOneUndoableChange) {
    std::vector<std::function<void()>> steps;
    ItemRecord* box = nullptr;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        box = AddItem(kItemPictureBox, kShapeRectangle, 72);
        Show();
        Unmodified();
        Choose(0, 1);  // Overprint
        EXPECT_EQ((box->trapWord >> 6) & 7, 1);
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is changed";
        EXPECT_EQ(PopupRow(0), 1);
        EXPECT_EQ(StateOf(kTrapRowField + 0), 'h') << "Overprint needs no value";
        EXPECT_EQ(StateOf(kTrapRowHelp + 0), 'h') << "nor help";

        Undo();
        EXPECT_EQ((box->trapWord >> 6) & 7, 0) << "Undo takes the choice back";
        Update();
        EXPECT_EQ(PopupRow(0), 0);
        Undo();
        EXPECT_EQ((box->trapWord >> 6) & 7, 1) << "and Redo makes it again";

        // Custom stores 0 until a value is typed; another choice removes it.
        Choose(0, 5);
        Fixed value = -1;
        EXPECT_TRUE(ReadCustomTrapData(0, box, &value));
        EXPECT_EQ(value, 0);
        EXPECT_EQ(StateOf(kTrapRowField + 0), 'e') << "the field takes a custom value";
        EXPECT_EQ(Field(0), "Knockout");
        Choose(0, 2);
        EXPECT_FALSE(ReadCustomTrapData(0, box, &value));
        Choose(0, 5);
    });
    steps.push_back([] { Enter(0, "knockout"); });
    steps.push_back([&] {
        Fixed value = -1;
        EXPECT_TRUE(ReadCustomTrapData(0, box, &value));
        EXPECT_EQ(value, 0) << "the word, in lower case";
        Enter(0, "Overprint");
    });
    steps.push_back([&] {
        Fixed value = -1;
        ReadCustomTrapData(0, box, &value);
        EXPECT_EQ(value, kTrapOverprint);
        Enter(0, "2 pt");
    });
    steps.push_back([&] {
        Fixed value = -1;
        ReadCustomTrapData(0, box, &value);
        EXPECT_EQ(value, Pt(2));
        Unmodified();
        Undo();
        ReadCustomTrapData(0, box, &value);
        EXPECT_EQ(value, kTrapOverprint) << "a typed value is one change too";
        Undo();
        Update();
        Enter(0, "50");
    });
    steps.push_back([&] {
        ASSERT_EQ(gAlerts.size(), 1u) << "the value out of range is reported";
        EXPECT_NE(gAlerts[0].find("36"), std::string::npos) << gAlerts[0];
        Fixed value = -1;
        ReadCustomTrapData(0, box, &value);
        EXPECT_EQ(value, Pt(2)) << "50 pt is refused";
        EXPECT_EQ(sys::GetFocusWindow(), Control(kTrapRowField + 0)) << "the field keeps the focus";
        Unmodified();
    });
    RunScript(steps);
}

// Undo of what lies outside the item's own record: the members' settings
// after a choice on a group of lines, and a picture's custom value, which
// its content keeps.
TEST_F(TrapInfoPaletteTest, UndoTakesBackMembersAndThePicturesValue) {
    std::vector<std::function<void()>> steps;
    ItemRecord* line = nullptr;
    ItemRecord* other = nullptr;
    ItemRecord* picture = nullptr;
    auto value = [](ItemRecord* item, std::int16_t slot) {
        Fixed v = -1;
        return ReadCustomTrapData(slot, item, &v) ? v : Fixed{-1};
    };
    NewDocumentSteps(steps);
    steps.push_back([&] {
        line = AddItem(kItemPlain, kShapeLine, 320);
        line->frameWidth = Pt(1);
        other = AddItem(kItemPlain, kShapeLine, 360);
        other->frameWidth = Pt(1);
        other->trapWord = 1 << 6;  // Overprint
        GroupRecord* group = NewGroupItem(GetSpreadByIndex(1));
        AddItemToGroup(line, false);
        AddItemToGroup(other, false);
        SetCurrentItem(group);
        Show();
        Choose(0, 3);  // Knockout, below the mixed row
        ASSERT_EQ((line->trapWord >> 6) & 7, 2);
        Undo();
        EXPECT_EQ((line->trapWord >> 6) & 7, 0) << "each member gets its own setting back";
        EXPECT_EQ((other->trapWord >> 6) & 7, 1);
        Undo();
        EXPECT_EQ((line->trapWord >> 6) & 7, 2) << "and Redo makes the choice again";
        EXPECT_EQ((other->trapWord >> 6) & 7, 2);
        Update();
        Choose(0, 5);  // Custom
        EXPECT_EQ(value(line, 0), 0);
        EXPECT_EQ(value(other, 0), 0);
    });
    steps.push_back([&] { Enter(0, "1 pt"); });
    steps.push_back([&] {
        EXPECT_EQ(value(line, 0), Pt(1));
        EXPECT_EQ(value(other, 0), Pt(1));
        Undo();
        EXPECT_EQ(value(line, 0), 0) << "the members' typed value is taken back";
        EXPECT_EQ(value(other, 0), 0);
        Undo();
        EXPECT_EQ(value(other, 0), Pt(1));

        picture = AddPicture(kPictureTypeTiff, 72);
        Update();
        Choose(6, 5);  // Custom
        EXPECT_EQ(value(picture, 5), 0);
    });
    steps.push_back([&] { Enter(6, "2 pt"); });
    steps.push_back([&] {
        EXPECT_EQ(value(picture, 5), Pt(2));
        Undo();
        EXPECT_EQ(value(picture, 5), 0) << "the picture's typed value is taken back";
        Undo();
        EXPECT_EQ(value(picture, 5), Pt(2)) << "and comes again";
        Choose(6, 1);  // Overprint removes it
        EXPECT_EQ(value(picture, 5), -1);
        Undo();
        EXPECT_EQ(value(picture, 5), Pt(2)) << "Undo of a choice puts it back";
        EXPECT_EQ(OptionOfPicture(picture), 5);
        Unmodified();
    });
    RunScript(steps);
}

// The value typed last is shown again, selected, when the field is asked
// to reload.
TEST_F(TrapInfoPaletteTest, AFieldShowsTheValueTypedLastAgain) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        AddItem(kItemPictureBox, kShapeRectangle, 72);
        Show();
        Choose(0, 5);  // Custom
        const sys::WindowHandle field = Control(kTrapRowField + 0);
        sys::SetFocusWindow(field);
        sys::SetWindowText(field, "3 pt");
        sys::SetWindowText(field, "3 p?");  // not a value: the last one stays remembered
        SendDialogEvent(GetShortcutWindowId(kShortcutTrapInfoPalette), 26, kTrapRowField + 0, 0, 0, nullptr);
        EXPECT_EQ(Field(0), "3 pt");
        const auto selection = static_cast<std::uint32_t>(sys::SendWindowMessage(field, sys::kEditGetSel, 0, 0));
        EXPECT_EQ(selection & 0xFFFF, 0u);
        EXPECT_EQ(selection >> 16, 4u) << "the text is selected";
        sys::SetWindowText(field, "overprint");
        sys::SetWindowText(field, "40 pt");  // beyond the range: not a value either
        SendDialogEvent(GetShortcutWindowId(kShortcutTrapInfoPalette), 26, kTrapRowField + 0, 0, 0, nullptr);
        EXPECT_EQ(Field(0), "Overprint") << "a word typed is remembered too";
        Unmodified();
    });
    RunScript(steps);
}

// The Text row of a text box: the selected text's trap, set through the
// text's attributes and taken back by Undo.
TEST_F(TrapInfoPaletteTest, TheTextRowSetsTheSelectedText) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        CurrentTextBox = box;
        SetStorySelection(box->content, 0, 0);
        InsertStoryText(0, 5, "words");
        Show();
        EXPECT_EQ(Label(6), "Text:");
        EXPECT_EQ(StateOf(kTrapRowPopup + 6), 'd') << "a caret selects no text";
        SetStorySelection(box->content, 0, 5);
        Update();
        EXPECT_EQ(StateOf(kTrapRowPopup + 6), 'e');
        EXPECT_EQ(Field(6), "Overprint") << "black text overprints";
        SavePicture("text.png");
        Choose(6, 2);
        EXPECT_EQ(GetCharAttribute(box->content, 6, nullptr, false), 2);
        EXPECT_NE(CurrentDocument->changeFlags, 0);
        Undo();
        EXPECT_EQ(GetCharAttribute(box->content, 6, nullptr, false), 0) << "Undo takes it back";

        // Text of two colours: the row says so and takes no choice nor value.
        SetStorySelection(box->content, 0, 2);
        SetSelectionCharAttribute(5, kColorCyan);
        SetStorySelection(box->content, 0, 5);
        Update();
        EXPECT_EQ(PopupRow(6), 0);
        EXPECT_EQ(PopupText(6, 0), "Multi-color range");
        EXPECT_EQ(StateOf(kTrapRowPopup + 6), 'd');
        EXPECT_EQ(StateOf(kTrapRowField + 6), 'd');
        EXPECT_EQ(Field(6), "");
        EXPECT_EQ(StateOf(kTrapRowHelp + 6), 'h');
        SetStorySelection(box->content, 2, 5);
        Update();
        EXPECT_EQ(PopupText(6, 0), "Default") << "one colour again: the extra row goes";
        EXPECT_EQ(StateOf(kTrapRowPopup + 6), 'e');
        SetStorySelection(box->content, 0, 2);
        SetSelectionCharAttribute(5, kColorBlack);  // the text is of one colour again

        // The box made a text path: the line rows, and the text's below them
        // while the Content tool edits it.
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        box->shape = kShapeLine;
        box->geometry.ends[0] = {page.top + Pt(300), page.left + Pt(100)};
        box->geometry.ends[1] = {page.top + Pt(100), page.left + Pt(400)};
        box->frameWidth = Pt(1);
        InvalidateItemCaches(box, kChangeAll);
        SetStorySelection(box->content, 0, 5);
        Update();
        EXPECT_EQ(PopupStates(), "eddehhh");
        EXPECT_EQ(Label(3), "Text:");
        CurrentTool = kToolItem;
        Update();
        EXPECT_EQ(PopupStates(), "eddhhhh") << "with the Item tool the text is not edited";
        Unmodified();
    });
    RunScript(steps);
}

// The help button, held, shows where a Default value comes from.
TEST_F(TrapInfoPaletteTest, TheHelpButtonExplainsADefaultRow) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        AddItem(kItemPictureBox, kShapeRectangle, 72);
        Show();
        const sys::WindowHandle help = Control(kTrapRowHelp + 0);
        ASSERT_TRUE(sys::IsWindowVisible(help));
        sys::SendWindowMessage(help, sys::kMessageLeftButtonDown, 1, 0);
        const std::uint32_t id = GetTrapExplanationWindowId();
        ASSERT_NE(id, 0u) << "pressed, the help button opens the explanation";
        const sys::WindowHandle window = GetFrameworkSystemWindow(id);
        EXPECT_EQ(sys::GetDialogItemText(window, kTrapObjectColorItem), "Cyan") << "the background's colour";
        EXPECT_EQ(sys::GetDialogItemText(window, kTrapUnderneathColorItem), "White") << "the paper";
        EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(window, 7))) << "the value comes from the preferences";
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(window, 6))) << "not from Edit Trap";
        sys::UpdateWindow(window);
        EXPECT_TRUE(sys::SaveWindowAsPng(window, OutputPath("explanation.png")));
        sys::SendWindowMessage(help, sys::kMessageLeftButtonUp, 0, 0);
        EXPECT_EQ(GetTrapExplanationWindowId(), 0u) << "released, it closes";
        EXPECT_FALSE(sys::IsWindow(window));
    });
    steps.push_back(Unmodified);
    RunScript(steps);
}

// With the document's trapping off every row reads Knockout and a choice changes nothing.
TEST_F(TrapInfoPaletteTest, TrappingOffShowsKnockoutAndStoresNothing) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ItemRecord* box = AddItem(kItemPictureBox, kShapeRectangle, 72);
        auto* settings = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
        settings[244] |= 0x10;
        Show();
        for (std::int32_t k = 0; k < kTrapRowCount; k++) EXPECT_EQ(PopupRow(k), 2) << k;
        EXPECT_EQ(StateOf(kTrapRowPopup + 0), 'd');
        EXPECT_EQ(StateOf(kTrapRowField + 0), 'h');
        EXPECT_EQ(StateOf(kTrapRowHelp + 0), 'h');
        Unmodified();
        Choose(0, 1);
        EXPECT_EQ(box->trapWord, 0);
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
        EXPECT_EQ(PopupRow(0), 2);
    });
    RunScript(steps);
}

}  // namespace
}  // namespace e2e
