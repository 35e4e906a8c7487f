// A person works the lists of the real program on an X server of its own
// (Xvfb) with the SDL backend and XTEST input: Edit > Lists by the menu
// keys, a new list named and given a style sheet and its numbering in Edit
// List by the keyboard, a name taken already refused, Save marking the
// document changed; View > Show Lists showing the entries, Find selecting
// one, Build writing the list into the text box and asking, at the next
// Build, whether to insert another or replace both. Each stage is kept as
// a picture (test output folder e2e_lists). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "shell/palette_shortcuts.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/menu/menu_tracking.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text_steps.h"
#include "typography/apply_style_sheet.h"
#include "typography/list_building.h"
#include "typography/lists_dialog.h"
#include "typography/lists_palette.h"
#include "ui/alert_answers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

sys::WindowHandle Active() { return sys::GetActiveWindow(); }
sys::WindowHandle Item(std::uint32_t id) { return sys::GetDialogItem(Active(), id); }
std::string ItemText(std::uint32_t id) { return sys::GetDialogItemText(Active(), id); }

bool ListsShown() {
    const sys::WindowHandle w = Active();
    return w && sys::IsDialogWindow(w) && sys::GetWindowText(w).rfind("Lists for ", 0) == 0;
}

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

// A framework list's rows, asked of the window that holds it.
std::vector<std::string> Rows(std::uint32_t window, std::int32_t list) {
    std::vector<std::string> rows;
    if (window == 0 || PushCurrentWindow(window) != kFrameworkOk) return rows;
    std::int32_t count = 0;
    GetListRowCount(list, &count);
    for (std::int32_t r = 0; r < count; r++) {
        char text[256] = {};
        GetListRowText(list, r, sizeof text, text, nullptr);
        rows.emplace_back(text);
    }
    PopCurrentWindow();
    return rows;
}

std::int32_t SelectedRow(std::uint32_t window, std::int32_t list) {
    std::int32_t row = -1;
    if (window == 0 || PushCurrentWindow(window) != kFrameworkOk) return row;
    GetListSelection(list, &row);
    PopCurrentWindow();
    return row;
}

// The question whether to replace the built list or insert another.
bool QuestionShown() {
    const sys::WindowHandle w = Active();
    return w && sys::IsDialogWindow(w) && sys::GetDialogItemText(w, 3).rfind("A version of list", 0) == 0;
}

std::uint32_t ActiveWindowId() { return FindWindowIdForSystemWindow(Active()); }
std::uint32_t PaletteId() { return GetShortcutWindowId(kShortcutListsPalette); }

std::int32_t CountBuiltLists() {
    std::int16_t spread = 1;
    ItemRecord* item = nullptr;
    std::int32_t offset = 0, end = 0, count = 0;
    bool fromStart = true;
    while (FindBuiltList(&spread, &item, &offset, &end, "Contents", fromStart)) {
        count++;
        fromStart = false;
        offset = end;
    }
    return count;
}

std::vector<std::string> gMessages;
// Messages of the error reporter are read and answered OK; alerts of their own are shown.
std::int16_t RecordMessage(const AlertQuestion& question) {
    if (question.code == 0) return -1;
    gMessages.emplace_back(question.text);
    return 1;
}

class XtestLists : public XtestProgramTest {
protected:
    XtestLists() : XtestProgramTest("e2e_lists") {}
    void ClickItemOf(sys::WindowHandle window, std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(window, item));
        Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    sys::WindowHandle Palette() { return GetFrameworkSystemWindow(PaletteId()); }
};

// A paragraph style sheet "Heading" given to the second and third paragraphs.
void StyleHeadings(TextBoxRecord* box) {
    const std::int32_t count = GetHandleSize(CurrentDocument->paragraphStyles) / kParaStyleBytes;
    ParaStyleRecord record = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
    std::memset(record.header.name, 0, sizeof record.header.name);
    std::strcpy(record.header.name, "Heading");
    record.header.flags = 0;
    record.tabs = kNoHandle;
    ASSERT_TRUE(SetTableSize(&CurrentDocument->paragraphStyles, (count + 1) * kParaStyleBytes));
    DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[count] = record;
    const std::string text = StoryText(box->content);
    const std::size_t first = text.find("First"), second = text.find("Second");
    ASSERT_NE(second, std::string::npos);
    for (std::size_t at : {first, second}) {
        SetStorySelection(box->content, static_cast<std::int32_t>(at), static_cast<std::int32_t>(at));
        ApplyParaStyleSheet(static_cast<std::uint16_t>(count + 1), false, true);
    }
    const std::int32_t end = DerefStory(box->content)->length;
    SetStorySelection(box->content, end, end);
}

TEST_F(XtestLists, ListsAreDefinedShownAndBuiltByTheKeysAndTheMouse) {
    TextBoxRecord* box = nullptr;
    const AlertAnswerHook previous = SetAlertAnswerHook(&RecordMessage);
    std::vector<Step> steps = NewDocumentByKeys();
    std::vector<Step> more = {
        {"click into the automatic text box", [&] { PressIntoAutomaticBox(&box); },
         [&] { return box && CurrentTextBox == box; }},
        {"three paragraphs typed", [this] { Type("Intro\rFirst part\rSecond part"); },
         [&] { return StoryText(box->content) == "Intro\rFirst part\rSecond part"; }},
        {"two of them headings", [&] { StyleHeadings(box); }, nullptr},
        {"Alt+E", [this] { Key(XK_e, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        // Paste Special takes the first S; Lists the second.
        {"S twice and Return for Lists",
         [this] {
             Key(XK_s);
             Key(XK_s);
             Key(XK_Return);
         },
         ListsShown},
        {"a moment for the paint", nullptr, After(20)},
        {"the empty Lists dialog", nullptr,
         [this] {
             EXPECT_FALSE(sys::IsWindowEnabled(Item(kListsEdit)));
             EXPECT_FALSE(sys::IsWindowEnabled(Item(kListsDelete)));
             KeepScreen("lists_empty.png");
             return true;
         }},
        {"Alt+N: New", [this] { Key(XK_n, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Edit List"); }},
        {"a moment for the paint", nullptr, After(20)},
        {"New List and the available style sheets", nullptr,
         [this] {
             EXPECT_EQ(ItemText(kEditListName), "New List");
             EXPECT_EQ(Rows(ActiveWindowId(), kEditListAvailable), (std::vector<std::string>{"Heading", "Normal"}));
             EXPECT_FALSE(sys::IsWindowEnabled(Item(kEditListMoveIn)));
             KeepScreen("edit_list_new.png");
             return true;
         }},
        {"Contents typed over the name", [this] { Type("Contents"); }, [] { return ItemText(kEditListName) == "Contents"; }},
        {"Alt+A to the available styles", [this] { Key(XK_a, {XK_Alt_L}); },
         [] { return sys::GetFocusWindow() == Item(kEditListAvailable); }},
        {"Home selects Heading", [this] { Key(XK_Home); },
         [] { return SelectedRow(ActiveWindowId(), kEditListAvailable) == 0 && sys::IsWindowEnabled(Item(kEditListMoveIn)); }},
        {"Tab to the move button", [this] { Key(XK_Tab); }, [] { return sys::GetFocusWindow() == Item(kEditListMoveIn); }},
        {"Space moves it into the list", [this] { Key(XK_space); },
         [] { return Rows(ActiveWindowId(), kEditListChosen) == std::vector<std::string>{"Heading"}; }},
        {"Alt+N, Tab, Tab to the Numbering header",
         [this] {
             Key(XK_n, {XK_Alt_L});
             Key(XK_Tab);
             Key(XK_Tab);
         },
         [] { return sys::GetFocusWindow() == Item(kEditListNumberingHeader); }},
        {"Space opens the numbering", [this] { Key(XK_space); }, [] { return sys::IsTrackingMenu(); }},
        {"the numbering menu", nullptr, [this] { KeepScreen("edit_list_numbering.png"); return true; }},
        {"Down", [this] { Key(XK_Down); }, After(5)},
        {"Down", [this] { Key(XK_Down); }, After(5)},
        {"Return chooses Text ...Page#", [this] { Key(XK_Return); }, [] { return !sys::IsTrackingMenu(); }},
        {"a moment for the paint", nullptr, After(10)},
        {"the chosen style with its numbering", nullptr,
         [this] {
             KeepScreen("edit_list_chosen.png");
             return true;
         }},
        {"Alt+N to the name, Return for OK",
         [this] {
             Key(XK_n, {XK_Alt_L});
             Key(XK_Return);
         },
         ListsShown},
        {"a moment for the paint", nullptr, After(20)},
        {"the new list with its description", nullptr,
         [this] {
             EXPECT_EQ(Rows(ActiveWindowId(), kListsRows), std::vector<std::string>{"Contents"});
             EXPECT_NE(ItemText(kListsDescription).find("Heading"), std::string::npos) << ItemText(kListsDescription);
             EXPECT_TRUE(sys::IsWindowEnabled(Item(kListsEdit)));
             KeepScreen("lists_contents.png");
             return true;
         }},
        {"Alt+U: Duplicate", [this] { Key(XK_u, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Edit List"); }},
        {"the copy's name", nullptr,
         [] {
             EXPECT_EQ(ItemText(kEditListName), "Copy of Contents");
             EXPECT_EQ(Rows(ActiveWindowId(), kEditListChosen), std::vector<std::string>{"Heading"});
             return true;
         }},
        {"CONTENTS typed", [this] { Type("CONTENTS"); }, [] { return ItemText(kEditListName) == "CONTENTS"; }},
        // The message is the system's box; it is read and answered here. The
        // dialog stays, with the name selected for typing over.
        {"Return is refused: 151", [&] { Key(XK_Return); },
         [&] { return !gMessages.empty() && IsActiveDialogTitled("Edit List"); }},
        {"the message", nullptr,
         [] {
             EXPECT_EQ(gMessages, std::vector<std::string>{"This List name is already in use. Please use a different name."});
             return true;
         }},
        {"a moment for the paint", nullptr, After(10)},
        {"still in Edit List", nullptr, [this] { KeepScreen("name_taken.png"); return true; }},
        {"Escape leaves Edit List", [this] { Key(XK_Escape); }, ListsShown},
        {"one list still", nullptr, [] { return Rows(ActiveWindowId(), kListsRows).size() == 1; }},
        {"Alt+S saves", [this] { Key(XK_s, {XK_Alt_L}); }, [] { return !sys::IsDialogWindow(Active()); }},
        {"the document has the list and is changed", nullptr,
         [] {
             EXPECT_EQ(GetHandleSize(CurrentDocument->listStyles), kListDefinitionSize);
             EXPECT_NE(CurrentDocument->changeFlags, 0);
             return true;
         }},
        {"Alt+V", [this] { Key(XK_v, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }},
        {"L for Show Lists", [this] { Key(XK_l); }, [] { return PaletteId() != 0; }},
        {"the palette moved off the text", [this] {
             const sys::Rect r = sys::GetWindowRect(Palette());
             sys::MoveWindow(Palette(), 700, 120, r.right - r.left, r.bottom - r.top, true);
         }, nullptr},
        {"a moment for the paint", nullptr, After(30)},
        {"the palette with the entries", nullptr,
         [this] {
             EXPECT_EQ(Rows(PaletteId(), kListsPaletteNames), std::vector<std::string>{"Contents"});
             EXPECT_EQ(Rows(PaletteId(), kListsPaletteEntries), (std::vector<std::string>{"First part", "Second part"}));
             EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(Palette(), kListsPaletteBuild)));
             KeepScreen("lists_palette.png");
             return true;
         }},
        {"a click into Find", [this] { ClickItemOf(Palette(), kListsPaletteFind); },
         [this] { return sys::GetFocusWindow() == sys::GetDialogItem(Palette(), kListsPaletteFind); }},
        {"sec typed", [this] { Type("sec"); }, [] { return SelectedRow(PaletteId(), kListsPaletteEntries) == 1; }},
        {"the entry found", nullptr, [this] { KeepScreen("lists_palette_find.png"); return true; }},
        {"Tab to Update, Space", [this] {
             Key(XK_Tab);
             Key(XK_space);
         },
         [] { return Rows(PaletteId(), kListsPaletteEntries).size() == 2; }},
        {"a click on Build", [this] { ClickItemOf(Palette(), kListsPaletteBuild); }, [] { return CountBuiltLists() == 1; }},
        {"the built list", nullptr,
         [&] {
             const std::string text = StoryText(box->content);
             EXPECT_NE(text.find("First part\t1"), std::string::npos);
             return true;
         }},
        {"a moment for the paint", nullptr, After(30)},
        {"the list in the box", nullptr, [this] { KeepScreen("built_list.png"); return true; }},
        {"Build again asks", [this] { ClickItemOf(Palette(), kListsPaletteBuild); },
         [] { return QuestionShown(); }},
        {"a moment for the paint", nullptr, After(20)},
        {"the question", nullptr,
         [this] {
             EXPECT_NE(ItemText(3).find("\"Contents\""), std::string::npos) << ItemText(3);
             KeepScreen("replace_or_insert.png");
             return true;
         }},
        {"Alt+I inserts another", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return !QuestionShown() && CountBuiltLists() == 2; }},
        {"Build a third time", [this] { ClickItemOf(Palette(), kListsPaletteBuild); },
         [] { return QuestionShown(); }},
        {"a moment for the paint", nullptr, After(20)},
        {"Alt+R replaces both", [this] { Key(XK_r, {XK_Alt_L}); }, [] { return !QuestionShown(); }},
        {"two lists still", nullptr,
         [&] {
             EXPECT_EQ(CountBuiltLists(), 2) << ::testing::PrintToString(StoryText(box->content));
             return true;
         }},
        {"a moment for the paint", nullptr, After(20)},
        {"both lists", nullptr, [this] { KeepScreen("built_twice.png"); return true; }},
        {"unchanged for the close", nullptr, [] { CurrentDocument->changeFlags = 0; return true; }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
    SetAlertAnswerHook(previous);
}

}  // namespace
}  // namespace e2e
