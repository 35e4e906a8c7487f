// The command table in the real program: every command of the Item, Page,
// View, Utilities, Window and Help menus and every keyboard-only command
// reaches a handler; the keys that type into text act only in a text box
// with the Content tool; the special fonts beep when they are not
// installed; Content > Text refuses a box too small for text and Content
// converts the item after asking for its text; Edit > Shape, Runaround and
// Clipping Path switch the path-editing mode; Modify and Frame of a
// module's item ask the module first; commands adjust the menus and
// broadcast the update as their rows say; the Style menu's sizes, type
// styles, alignments, style sheets, colours, shades, flips and line styles
// change the selection; Select All; Shift+F4 without a master page beeps;
// Close All stops at the first Cancel; Tile and Cascade with Control or Alt
// zoom every window; Help Topics says there is no help viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/program_resources.h"
#include "editing/current_tool.h"
#include "editing/edit_commands.h"
#include "editing/measurements.h"
#include "editing/undo_state.h"
#include "geometry/stroke/dash_stripe.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/measurements_requests.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "page_points.h"
#include "pictures/picture_box.h"
#include "platform/font_table.h"
#include "platform/menus.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/document_menus.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/item_commands.h"
#include "shell/keyboard_commands.h"
#include "shell/page_commands.h"
#include "shell/palette_shortcuts.h"
#include "shell/style_commands.h"
#include "shell/view_zoom.h"
#include "system/display/surface.h"
#include "system/font/font.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text_steps.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/text_keys.h"
#include "text/undo_record.h"
#include "typography/font_lists.h"
#include "ui/alert_answers.h"
#include "ui/command_handlers.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/field_edit_commands.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::int16_t FontAt(Handle story, std::int32_t offset) {
    std::int32_t index = 0, start = 0;
    CharFormatRecord format{};
    if (!GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, offset, &index, &start, true), &format))
        return 0;
    return format.attributes.font;
}

// The automatic text box, current and ready for typing with the Content tool.
TextBoxRecord* TypeIntoAutomaticBox() {
    TextBoxRecord* box = FirstAutomaticBox();
    EXPECT_NE(box, nullptr);
    if (!box) return nullptr;
    CurrentTool = kToolContent;
    SetCurrentItem(box);
    CurrentTextBox = box;
    SetStorySelection(box->content, 0, 0);
    return box;
}

// A picture box of the size on the first page, the current item.
PictureBoxRecord* AddPictureBox(Fixed width, Fixed height) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    item->kind = kItemPictureBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72), page.top + IntToFixed(72) + height,
                          page.left + IntToFixed(72) + width};
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    SetCurrentItem(item);
    return AsPictureBox(item);
}

// A 2 pt line on the first page, the current item.
ItemRecord* AddLine() {
    ItemRecord* line = AddPictureBox(IntToFixed(100), IntToFixed(1));
    if (!line) return nullptr;
    line->kind = kItemPlain;
    line->shape = kShapeLine;
    line->geometry.ends[1] = line->geometry.ends[0];
    line->geometry.ends[1].h += IntToFixed(100);
    line->frameWidth = IntToFixed(2);
    SetCurrentItem(line);
    return line;
}

struct Alert {
    std::int16_t code;
    std::string text;
};
std::vector<Alert> gAlerts;
std::int16_t gAnswer = 1;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.push_back({question.code, question.text ? question.text : ""});
    return gAnswer;
}

class MenuCommandsTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        gAlerts.clear();
        gAnswer = 1;
        previous_ = SetAlertAnswerHook(RecordAlert);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(MenuCommandsTest, EveryCommandOfTheMenusAndKeysHasItsHandler) {
    struct Range {
        std::uint16_t first, last;
    };
    const Range ranges[] = {
        // Item
        {501, 504}, {506, 508}, {510, 513}, {517, 521}, {1301, 1309}, {1401, 1403}, {1501, 1503}, {1505, 1506},
        {1601, 1607}, {1701, 1702}, {1801, 1803},
        // Page, with Display > Document and the first master
        {601, 603}, {605, 606}, {608, 612}, {11200, 11201},
        // View, but for the palette toggles served before the table
        {701, 706}, {708, 712}, {715, 718}, {720, 720},
        // Utilities
        {2001, 2003}, {802, 803}, {805, 806}, {808, 808}, {810, 811},
        // Window and Help
        {2701, 2705}, {2600, 2600}, {2602, 2602},
        // Keyboard-only, the first font and the modules' commands
        {29001, 29002}, {29005, 29017}, {29019, 29021}, {29027, 29028}, {29031, 29031}, {29033, 29033},
        {29038, 29038}, {30000, 30010}, {11556, 11556}, {23000, 23000}, {28000, 28000},
    };
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        for (const Range& range : ranges)
            for (std::uint32_t id = range.first; id <= range.last; id++)
                EXPECT_TRUE(HasCommandHandler(static_cast<std::uint16_t>(id))) << id;
        for (std::uint16_t id : {714, 719, 29003, 29004, 29029, 29030, 29036, 29037, 29039})
            EXPECT_FALSE(HasCommandHandler(id)) << id << " is a palette shortcut, served before the table";
        // What's This? is the frame's; the Window menu's documents the MDI client's.
        EXPECT_FALSE(HasCommandHandler(kCommandWhatsThis));
        EXPECT_FALSE(HasCommandHandler(kFirstWindowListCommand));
    });
    RunScript(std::move(steps));
}

// Every entry of the menu bar and of the picture and line Style menus runs
// a handler: those whose dialogs are not built yet beep when they are
// chosen, so that the user hears that nothing happened.
TEST_F(MenuCommandsTest, EveryMenuEntryHasAHandlerAndTheUnbuiltOnesBeep) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        std::vector<std::uint16_t> ids;
        std::function<void(sys::MenuHandle)> collect = [&](sys::MenuHandle menu) {
            for (int i = 0; i < sys::GetMenuItemCount(menu); i++) {
                if (const sys::MenuHandle sub = sys::GetSubMenu(menu, i)) collect(sub);
                else if (const std::int32_t id = sys::GetMenuItemId(menu, i); id > 0) ids.push_back(static_cast<std::uint16_t>(id));
            }
        };
        for (std::int16_t menuId : {1, 2}) {
            const sys::MenuHandle menu = LoadMenuResource(menuId);
            ASSERT_NE(menu, 0u) << menuId;
            collect(menu);
            sys::DestroyMenu(menu);
        }
        // What's This? and Story Language are the frame's; Show and Hide of
        // the palettes are served before the table.
        const std::vector<std::uint16_t> beforeTheTable = {kCommandWhatsThis, 323, 714, 719};
        for (std::uint16_t id : ids)
            if (std::find(beforeTheTable.begin(), beforeTheTable.end(), id) == beforeTheTable.end())
                EXPECT_TRUE(HasCommandHandler(id)) << "menu entry " << id << " does nothing";

        const std::uint16_t notBuilt[] = {116, 211, 1201};
        TextBoxRecord* box = TypeIntoAutomaticBox();
        ASSERT_NE(box, nullptr);
        InsertStoryText(0, 5, "words");
        SetStorySelection(box->content, 0, 5);
        for (std::uint16_t id : notBuilt) {
            const std::uint32_t beeps = sys::GetMessageBeepCount();
            const std::int32_t flags = GetMenuEntryFlags(GetMainMenuBar(), id, false);
            if (flags != -1 && !IsMenuEntryAvailable(flags)) continue;  // greyed: nothing to hear
            DispatchMenuCommand(id);
            EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1) << id;
            EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow())) << id;
        }
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// UTIL 11's characters are typed by 29007 to 29017 only into a text box
// with the Content tool; elsewhere the keys do nothing.
TEST_F(MenuCommandsTest, TypographicKeysTypeOnlyWithContentInATextBox) {
    const std::string typed = "\x91\x92\x93\x94\x95\xB6\xA7\x99\x86\xAE\xA9";
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* box = TypeIntoAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolItem;
        DispatchMenuCommand(kCommandFirstTypographicChar);
        EXPECT_EQ(StoryText(box->content), "") << "with the Item tool";
        CurrentTool = kToolContent;
        SetCurrentItem(AddPictureBox(IntToFixed(100), IntToFixed(100)));
        DispatchMenuCommand(kCommandFirstTypographicChar);
        EXPECT_EQ(StoryText(box->content), "") << "in a picture box";

        TypeIntoAutomaticBox();
        for (std::uint16_t id = kCommandFirstTypographicChar; id <= kCommandLastTypographicChar; id++)
            DispatchMenuCommand(id);
        EXPECT_EQ(StoryText(box->content), typed);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Ctrl+F9 and Shift+Ctrl+F9 step the insertion point's font through the
// font list; beyond either end nothing happens.
TEST_F(MenuCommandsTest, NextAndPreviousFontStopAtTheEndsOfTheList) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* box = TypeIntoAutomaticBox();
        ASSERT_NE(box, nullptr);
        const std::int16_t count = GetFontListCount(GetInstalledFontNameList());
        ASSERT_GE(count, 2);
        auto font = [&] { return GetCharAttribute(box->content, 1, nullptr, false); };
        struct Case {
            std::int16_t from;
            std::uint16_t command;
            std::int16_t to;
        };
        const Case cases[] = {{1, kCommandPreviousFont, 1},
                              {1, kCommandNextFont, 2},
                              {count, kCommandNextFont, count},
                              {count, kCommandPreviousFont, static_cast<std::int16_t>(count - 1)}};
        for (const Case& c : cases) {
            SetSelectionCharAttribute(1, c.from);
            ASSERT_EQ(font(), c.from);
            DispatchMenuCommand(c.command);
            EXPECT_EQ(font(), c.to) << c.from << " " << c.command;
        }
        CurrentTool = kToolItem;
        SetSelectionCharAttribute(1, 1);
        DispatchMenuCommand(kCommandNextFont);
        EXPECT_EQ(font(), 1) << "without the Content tool";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Content > Text asks the text box tool's defaults for the smallest box:
// a smaller picture box gets message 43 and stays a picture box.
TEST_F(MenuCommandsTest, ContentTextOnASmallBoxSaysItIsTooSmall) {
    struct Case {
        Fixed width, height;
        bool tooSmall;
    };
    const Case cases[] = {{IntToFixed(2), IntToFixed(2), true},
                          {IntToFixed(200), IntToFixed(1), true},
                          {IntToFixed(200), IntToFixed(100), false}};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        CurrentTool = kToolItem;
        for (const Case& c : cases) {
            PictureBoxRecord* box = AddPictureBox(c.width, c.height);
            ASSERT_NE(box, nullptr);
            gAlerts.clear();
            DispatchMenuCommand(kCommandContentText);
            const bool told = !gAlerts.empty() && gAlerts[0].code == kMessageBoxTooSmall;
            EXPECT_EQ(told, c.tooSmall) << FixedRoundToInt(c.width) << " x " << FixedRoundToInt(c.height);
            ASSERT_NE(CurrentItem, nullptr);
            EXPECT_EQ(CurrentItem->kind, c.tooSmall ? kItemPictureBox : kItemTextBox);
        }
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Item > Content gives the current item the new content kind in its place;
// a box whose text would go asks first, and Cancel keeps it.
TEST_F(MenuCommandsTest, ContentCommandsConvertTheItemAfterAskingForItsText) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        PictureBoxRecord* picture = AddPictureBox(IntToFixed(200), IntToFixed(100));
        ASSERT_NE(picture, nullptr);
        CurrentTool = kToolItem;
        const std::uint32_t number = picture->itemNumber;
        DispatchMenuCommand(kCommandContentText);
        TextBoxRecord* text = AsTextBox(CurrentItem);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->itemNumber, number) << "the same item, of the new kind";
        EXPECT_TRUE(CurrentDocument->changeFlags & 1);
        CurrentTextBox = text;
        InsertStoryText(0, 4, "kept");

        gAnswer = 2;
        gAlerts.clear();
        DispatchMenuCommand(kCommandContentNone);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].text, "This conversion will delete the box's content. OK to continue?");
        ASSERT_EQ(CurrentItem, text) << "Cancel keeps the text box";
        EXPECT_EQ(StoryText(text->content), "kept");

        gAnswer = 1;
        DispatchMenuCommand(kCommandContentNone);
        ASSERT_NE(CurrentItem, nullptr);
        EXPECT_EQ(CurrentItem->kind, kItemPlain);
        EXPECT_EQ(UndoState.recorded, kUndoNothing) << "the content cannot come back";
        gAlerts.clear();
        DispatchMenuCommand(kCommandContentPicture);
        ASSERT_NE(CurrentItem, nullptr);
        EXPECT_EQ(CurrentItem->kind, kItemPictureBox);
        EXPECT_TRUE(gAlerts.empty()) << "an empty item has nothing to lose";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// 1401 to 1403 switch the document's path-editing mode word.
TEST_F(MenuCommandsTest, EditShapeRunaroundAndClippingSwitchTheEditingMode) {
    struct Case {
        std::uint16_t before, command, after;
    };
    const Case cases[] = {
        {0x0010, kCommandEditClippingPath, 0x0090}, {0x00D0, kCommandEditClippingPath, 0x0050},
        {0x0090, kCommandEditClippingPath, 0x0010}, {0x0090, kCommandEditRunaround, 0x0050},
        {0x0050, kCommandEditRunaround, 0x0010},    {0x0050, kCommandEditShape, 0x0020},
        {0x0090, kCommandEditShape, 0x0020},        {0x0010, kCommandEditShape, 0x0020},
        {0x0020, kCommandEditShape, 0x0010},        {0x0030, kCommandEditShape, 0x0010},
        {0x0100, kCommandEditShape, 0x0120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextPathEditingMode(c.before, c.command), c.after) << std::hex << c.before << " " << std::dec << c.command;

    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        PictureBoxRecord* box = AddPictureBox(IntToFixed(100), IntToFixed(100));
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolItem;
        std::uint16_t& mode = CurrentDocument->settings.editFlags;
        mode = 0x0010;
        DispatchMenuCommand(kCommandEditClippingPath);
        EXPECT_EQ(mode & 0x00F0, 0x0090);
        DispatchMenuCommand(kCommandEditShape);
        EXPECT_EQ(mode & 0x00F0, 0x0020);
        // A box being drawn keeps the mode.
        box->itemFlags |= kItemBusy;
        DispatchMenuCommand(kCommandEditRunaround);
        EXPECT_EQ(mode & 0x00F0, 0x0020);
        box->itemFlags &= static_cast<std::uint16_t>(~kItemBusy);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Shift+F4 on a page without a master page of the user's beeps; choosing
// Display > Document while the pages are shown beeps too.
TEST_F(MenuCommandsTest, ShiftF4WithoutAMasterPageBeeps) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    std::uint32_t beeps = 0;
    steps.push_back([&] {
        ASSERT_NE(CurrentDocument, nullptr);
        // The new document's page has the blank master 1 or 2.
        const PageEntry* page = FindPageEntry(1, false);
        ASSERT_NE(page, nullptr);
        for (std::uint16_t i = 0; PageEntry* each = FindPageEntry(static_cast<std::int16_t>(1 + i), false); i++)
            each->master = 1;
        sys::InjectKey(sys::kKeyShift, true);
        sys::InjectKey(sys::kKeyF1 + 3, true);
    });
    steps.push_back([&] {
        ASSERT_TRUE(sys::GetKeyState(sys::kKeyF1 + 3) & 0x8000);
        beeps = sys::GetMessageBeepCount();
        GetCurrentEvent().modifiers = kModifierShift;
        DispatchMenuCommand(kCommandFirstDisplayEntry);
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1) << "no master page to show";
        EXPECT_EQ(CurrentDocument->masterView, 0);
        sys::InjectKey(sys::kKeyF1 + 3, false);
        sys::InjectKey(sys::kKeyShift, false);
    });
    steps.push_back([&] {
        beeps = sys::GetMessageBeepCount();
        GetCurrentEvent().modifiers = 0;
        DispatchMenuCommand(kCommandFirstDisplayEntry);
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1) << "the pages are shown already";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Close All goes through the windows until one refuses: the ones before it
// are closed, it and the ones after it stay.
TEST_F(MenuCommandsTest, CloseAllStopsAtTheFirstCancel) {
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 3; i++) NewDocumentSteps(steps);
    steps.push_back([&] {
        const sys::WindowHandle client = GetMdiClientWindow();
        const std::vector<sys::WindowHandle> windows = sys::GetChildWindows(client);
        ASSERT_EQ(windows.size(), 3u);
        // The changed window comes second in the close order (the z-order).
        const sys::WindowHandle changed = windows[2], first = windows[1];
        sys::SendWindowMessage(client, sys::kMessageMdiActivate, changed, 0);
        MarkDocumentModified();
        sys::SendWindowMessage(client, sys::kMessageMdiActivate, first, 0);
        const std::vector<sys::WindowHandle> order = sys::GetChildWindows(client);
        ASSERT_EQ(order[0], first);
        ASSERT_EQ(order[1], changed);
        gAnswer = 2;
        gAlerts.clear();
        DispatchMenuCommand(kCommandCloseAll);
        EXPECT_EQ(gAlerts.size(), 1u) << "one question, cancelled";
        EXPECT_FALSE(sys::IsWindow(first)) << "closed before the refusal";
        EXPECT_TRUE(sys::IsWindow(changed));
        EXPECT_TRUE(sys::IsWindow(order[2])) << "not reached";
        sys::SendWindowMessage(client, sys::kMessageMdiActivate, changed, 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The Style menu's Size, Type Style and Alignment entries change the
// selected text of a text box with the Content tool, and nothing else.
TEST_F(MenuCommandsTest, SizeTypeStyleAndAlignmentChangeTheSelectedText) {
    struct Case {
        std::uint16_t command;
        std::int16_t attribute;  // negative: a paragraph attribute
        std::int32_t expected;
    };
    constexpr std::int16_t kSize = 3, kStyle = 2, kAlignment = -18;
    const Case cases[] = {
        {kCommandFirstSize + 3, kSize, IntToFixed(12)}, {kCommandLastSize, kSize, IntToFixed(72)},
        {kCommandPlain + 1, kStyle, kStyleBold},        {kCommandPlain + 2, kStyle, kStyleBold | kStyleItalic},
        {kCommandPlain + 1, kStyle, kStyleItalic},      {kCommandPlain + 10, kStyle, kStyleItalic | kStyleSuperscript},
        {kCommandPlain + 11, kStyle, kStyleItalic | kStyleSubscript},
        {kCommandPlain, kStyle, 0},                     {kCommandAlignLeft + 2, kAlignment, 2},
        {kCommandAlignForced, kAlignment, 4},
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* box = TypeIntoAutomaticBox();
        ASSERT_NE(box, nullptr);
        InsertStoryText(0, 5, "words");
        SetStorySelection(box->content, 0, 5);
        auto value = [&](std::int16_t attribute) {
            return attribute < 0 ? GetParaAttribute(box->content, static_cast<std::int16_t>(-attribute), nullptr)
                                 : GetCharAttribute(box->content, attribute, nullptr, false) & (attribute == kStyle ? 0xFF7F : -1);
        };
        for (const Case& c : cases) {
            AdjustMenus(0);
            DispatchMenuCommand(c.command);
            EXPECT_EQ(value(c.attribute), c.expected) << c.command;
        }
        CurrentTool = kToolItem;
        const std::int32_t size = value(kSize);
        DispatchMenuCommand(kCommandFirstSize);
        EXPECT_EQ(value(kSize), size) << "not with the Item tool";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A size chosen from the menu bar sets the selected text again at once, as
// the keys do: the box's lines and its pixels follow before any repaint.
TEST_F(MenuCommandsTest, ASizeFromTheMenuBarSetsTheTextAgainAtOnce) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    auto ink = [&] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const FixedRect& r = box->geometry.box;
        const sys::Point a = sys::ScreenToClient(window, ScreenOfPage(box, {r.top, r.left}));
        const sys::Point b = sys::ScreenToClient(window, ScreenOfPage(box, {r.top + IntToFixed(100), r.left + IntToFixed(300)}));
        sys::WindowSurface surface;
        sys::Point origin{};
        int n = 0;
        if (!sys::GetWindowSurface(window, &surface, &origin)) return -1;
        for (int y = a.y + 2; y < b.y; ++y)
            for (int x = a.x + 2; x < b.x; ++x)
                n += (sys::GetSurfacePixel(sys::GetTopLevelWindow(window), origin.x + x, origin.y + y) & 0xFF) < 0x80;
        return n;
    };
    int before = 0;
    Fixed lineDepth = 0;
    steps.push_back([&] {
        box = TypeIntoAutomaticBox();
        ASSERT_NE(box, nullptr);
        InsertStoryText(0, 5, "words");
        ReflowChangedText(0);
        SetStorySelection(box->content, 0, 5);
        sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
        sys::UpdateWindow(GetActiveDocumentWindow());
        before = ink();
        lineDepth = GetBoxLines(box)[0].bottom - GetBoxLines(box)[0].top;
        UpdateMeasurements(kMeasureForcedCurrentItem);
        ASSERT_EQ(sys::GetDialogItemText(GetMeasurementsPalette().window, 51), "12 pt");
        AdjustMenus(0);
        // The menu bar's own drawing leaves no document port current.
        SetCurrentPort(nullptr);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandLastSize, 0);
        EXPECT_EQ(sys::GetDialogItemText(GetMeasurementsPalette().window, 51), "72 pt") << "the palette follows at once";
    });
    steps.push_back([&] {
        EXPECT_EQ(GetCharAttribute(box->content, 3, nullptr, false), IntToFixed(72));
        EXPECT_GT(GetBoxLines(box)[0].bottom - GetBoxLines(box)[0].top, 3 * lineDepth) << "composed again at 72 pt";
        EXPECT_GT(ink(), 4 * before) << "and drawn again";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Style > Paragraph and Character Style Sheet give the selected text the
// style sheet of the entry (the first entry is No Style).
TEST_F(MenuCommandsTest, StyleSheetEntriesGiveTheSelectedTextTheirStyleSheet) {
    constexpr std::int16_t kParaStyleSheet = 55, kCharStyleSheet = 20;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* box = TypeIntoAutomaticBox();
        ASSERT_NE(box, nullptr);
        InsertStoryText(0, 5, "words");
        SetStorySelection(box->content, 1, 3);
        ASSERT_EQ(GetParaAttribute(box->content, kParaStyleSheet, nullptr), 1) << "Normal";
        struct Case {
            std::uint16_t command;
            std::int16_t attribute;
            std::int32_t expected;
        };
        const Case cases[] = {{kCommandFirstParagraphStyleSheet, kParaStyleSheet, static_cast<std::int16_t>(kNoStyleSheet)},
                              {kCommandFirstParagraphStyleSheet + 1, kParaStyleSheet, 1},
                              {kCommandFirstCharacterStyleSheet + 1, kCharStyleSheet, 1}};
        for (const Case& c : cases) {
            AdjustMenus(0);
            DispatchMenuCommand(c.command);
            EXPECT_EQ(c.attribute == kParaStyleSheet ? GetParaAttribute(box->content, c.attribute, nullptr)
                                                     : GetCharAttribute(box->content, c.attribute, nullptr, false),
                      c.expected)
                << c.command;
            const StoryRecord* story = DerefStory(box->content);
            EXPECT_EQ(story->selectionStart, 1);
            EXPECT_EQ(story->selectionEnd, 3) << "the selection stays";
            // The menu, opened again, checks the style sheet of the text.
            AdjustMenus(0);
            EXPECT_TRUE(sys::GetMenuState(GetMainMenuBar(), c.command, 0) & sys::kMenuChecked) << c.command;
        }
        AdjustMenus(0);
        EXPECT_FALSE(sys::GetMenuState(GetMainMenuBar(), kCommandFirstParagraphStyleSheet, 0) & sys::kMenuChecked)
            << "one paragraph style sheet is checked";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Style > Line Style gives the current line the document's dash or stripe
// record of the entry; an entry beyond the list does nothing.
TEST_F(MenuCommandsTest, LineStyleEntriesGiveTheLineTheirDashOrStripe) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        // Without the defaults of a preferences file the document starts with none.
        if (CountDashStyles(CurrentDocument->dashStyles) < 2) {
            if (CurrentDocument->dashStyles != kNoHandle) FreeHandle(CurrentDocument->dashStyles);
            CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
        }
        const Handle list = CurrentDocument->dashStyles;
        const std::int32_t count = list ? GetHandleSize(list) / static_cast<std::int32_t>(sizeof(DashStyleRecord)) : 0;
        ASSERT_GE(count, 2);
        ItemRecord* line = AddLine();
        ASSERT_NE(line, nullptr);
        CurrentTool = kToolItem;
        AdjustMenus(0);
        const std::uint16_t second = DerefHandleAs<DashStyleRecord>(list)[1].id;
        DispatchMenuCommand(kCommandFirstLineStyle + 1);
        EXPECT_EQ(line->frameStyle, second);
        DispatchMenuCommand(static_cast<std::uint16_t>(kCommandFirstLineStyle + count));
        EXPECT_EQ(line->frameStyle, second) << "beyond the list";
        DispatchMenuCommand(kCommandFirstLineStyle);
        EXPECT_EQ(line->frameStyle, DerefHandleAs<DashStyleRecord>(list)[0].id);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Style > Color and Shade colour the selected text with the Content tool in
// a text box, and a line.
TEST_F(MenuCommandsTest, ColorAndShadeEntriesColourTheTextOrThePicture) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        RebuildDocumentMenus();
        ASSERT_GE(ColorMenuEntryCount(), 2);
        const std::int32_t k = ColorMenuEntryCount() - 1;
        const std::uint16_t colour = static_cast<std::uint16_t>(ColorMenuIdAt(k));
        TextBoxRecord* box = TypeIntoAutomaticBox();
        ASSERT_NE(box, nullptr);
        InsertStoryText(0, 5, "words");
        SetStorySelection(box->content, 0, 5);
        AdjustMenus(0);
        DispatchMenuCommand(static_cast<std::uint16_t>(kCommandFirstColor + k));
        EXPECT_EQ(GetCharAttribute(box->content, 5, nullptr, false), colour);
        DispatchMenuCommand(kCommandFirstShade + 8);
        EXPECT_EQ(GetCharAttribute(box->content, 7, nullptr, false), (8 * 65536 + 5) / 10) << "80 %";

        ItemRecord* line = AddLine();
        ASSERT_NE(line, nullptr);
        CurrentTool = kToolItem;
        AdjustMenus(0);
        DispatchMenuCommand(static_cast<std::uint16_t>(kCommandFirstColor + k));
        EXPECT_EQ(line->frameColor, colour);
        DispatchMenuCommand(kCommandFirstShade + 3);
        EXPECT_EQ(static_cast<Fixed>(line->frameShade), (3 * 65536 + 5) / 10) << "30 %";
        DispatchMenuCommand(kCommandLastShade);
        EXPECT_EQ(static_cast<Fixed>(line->frameShade), kFixedOne) << "100 %";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Flip Horizontal and Flip Vertical flip a text box's content from the text
// Style menu and a picture box's from the picture Style menu; each flip
// undoes.
TEST_F(MenuCommandsTest, FlipEntriesFlipTheBoxContent) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        constexpr std::uint16_t kBoth = kItemFlipHorizontal | kItemFlipVertical;
        TextBoxRecord* box = TypeIntoAutomaticBox();
        ASSERT_NE(box, nullptr);
        AdjustMenus(0);
        DispatchMenuCommand(kCommandFlipTextHorizontal);
        EXPECT_EQ(box->itemFlags & kBoth, kItemFlipHorizontal);
        DispatchMenuCommand(kCommandFlipTextVertical);
        EXPECT_EQ(box->itemFlags & kBoth, kBoth);
        DispatchMenuCommand(kCommandFlipPictureHorizontal);
        EXPECT_EQ(box->itemFlags & kBoth, kBoth) << "the picture entries leave a text box alone";

        PictureBoxRecord* picture = AddPictureBox(IntToFixed(100), IntToFixed(100));
        ASSERT_NE(picture, nullptr);
        CurrentTool = kToolItem;
        AdjustMenus(0);
        DispatchMenuCommand(kCommandFlipPictureVertical);
        EXPECT_EQ(picture->itemFlags & kBoth, kItemFlipVertical);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Select All (Ctrl+A) takes every item of the page with the Item tool,
// and the whole story with the Content tool in a text box.
TEST_F(MenuCommandsTest, SelectAllTakesTheItemsOrTheWholeStory) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        TextBoxRecord* box = TypeIntoAutomaticBox();
        ASSERT_NE(box, nullptr);
        InsertStoryText(0, 5, "words");
        SetStorySelection(box->content, 2, 2);
        AdjustMenus(0);  // as the click into the text would
        DispatchMenuCommand(kCommandSelectAll);
        const StoryRecord* story = DerefStory(box->content);
        EXPECT_EQ(story->selectionStart, 0);
        EXPECT_EQ(story->selectionEnd, 5);

        CurrentTool = kToolItem;
        ItemRecord* picture = AddPictureBox(IntToFixed(100), IntToFixed(100));
        ASSERT_NE(picture, nullptr);
        SelectItem(picture);
        AdjustMenus(0);
        DispatchMenuCommand(kCommandSelectAll);
        ASSERT_NE(CurrentItem, nullptr);
        EXPECT_EQ(CurrentItem->kind, kItemGroup) << "the text box and the picture box together";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Tile and Cascade with Control held fit every document window in its
// window, with Alt show thumbnails, with both show the actual size; the
// window that was active is active again.
TEST_F(MenuCommandsTest, TileWithControlFitsEveryWindow) {
    constexpr std::uint16_t kFit = 0x0080, kThumbnails = 0x0200;
    struct Case {
        std::uint16_t command, modifiers, flags;
        Fixed chosen;  // -1: left as it was
    };
    const Case cases[] = {
        {kCommandTileVertically, kModifierControl, kFit, 0},
        {kCommandCascade, kModifierAlt, kThumbnails, -1},
        {kCommandTileHorizontally, kModifierControl | kModifierAlt, 0, kFixedOne},
    };
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 2; i++) NewDocumentSteps(steps);
    steps.push_back([&] {
        const std::vector<sys::WindowHandle> windows = sys::GetChildWindows(GetMdiClientWindow());
        ASSERT_EQ(windows.size(), 2u);
        const sys::WindowHandle active = GetActiveDocumentWindow();
        for (const Case& c : cases) {
            for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
                if (GetDocumentWindowHandle(slot) == 0) continue;
                sys::SendWindowMessage(GetMdiClientWindow(), sys::kMessageMdiActivate, GetDocumentWindowHandle(slot), 0);
                DispatchMenuCommand(kCommandActualSize - 2);
                EXPECT_FALSE(CurrentDocument->settings.displayFlags & (kFit | kThumbnails));
            }
            sys::SendWindowMessage(GetMdiClientWindow(), sys::kMessageMdiActivate, active, 0);
            GetCurrentEvent().modifiers = c.modifiers;
            DispatchMenuCommand(c.command);
            GetCurrentEvent().modifiers = 0;
            if (c.command != kCommandCascade) {
                const sys::Rect a = sys::GetWindowRect(windows[0]), b = sys::GetWindowRect(windows[1]);
                EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
                    << c.command << " tiled";
            }
            for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
                if (GetDocumentWindowHandle(slot) == 0) continue;
                EXPECT_EQ(GetDocumentRecord(slot)->settings.displayFlags & (kFit | kThumbnails), c.flags)
                    << c.command << " slot " << slot;
                EXPECT_EQ(GetChosenZoom(slot), c.chosen == -1 ? kFixedOne / 2 : c.chosen) << c.command << " slot " << slot;
            }
            EXPECT_EQ(GetActiveDocumentWindow(), active) << "the window that was active is active again";
        }
    });
    RunScript(std::move(steps));
}

// Modify and Frame on a module's item ask the modules first (callbacks 160
// and 169): the program's dialog is wanted for Modify only when a module
// cleared the value, for Frame unless a module set it. The dialog is not in
// the program, so wanting it beeps; any other item wants it at once.
struct ModifyRecord {
    std::int32_t callback, result;
    ItemRecord* item;
    std::int16_t value;
};
struct Asked {
    std::int16_t callback;
    ItemRecord* item;
    std::int16_t value;
};
std::vector<Asked> gAsked;
std::int16_t gAnswerValue = -1;  // what the module writes into the value; -1 leaves it
void ModifyModule(std::int16_t callback, void* record) {
    auto* r = static_cast<ModifyRecord*>(record);
    gAsked.push_back({callback, r->item, r->value});
    if (gAnswerValue >= 0) r->value = gAnswerValue;
}

// The Modify dialog, when it opens, is noted and cancelled.
int gModifyOpened = 0;
void CancelModify(void*) {
    const sys::WindowHandle active = sys::GetActiveWindow();
    if (!active || !sys::IsDialogWindow(active) || sys::GetWindowText(active) != "Modify" ||
        sys::GetWindowProperty(active, "e2e.answered"))
        return;
    sys::SetWindowProperty(active, "e2e.answered", 1);
    gModifyOpened++;
    sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
}

TEST_F(MenuCommandsTest, ModifyAndFrameOfAModuleItemAskTheModuleFirst) {
    struct Case {
        std::uint16_t command;
        std::int16_t answer;
        std::int16_t callback, offered;
        bool dialogWanted;
    };
    const Case cases[] = {
        {501, -1, kCallbackModuleModify, 1, false}, {501, 0, kCallbackModuleModify, 1, true},
        {502, -1, kCallbackModuleFrame, 0, true},   {502, 1, kCallbackModuleFrame, 0, false},
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        CurrentTool = kToolItem;
        SpreadRecord* spread = GetSpreadByIndex(1);
        ItemRecord* item = AllocItemRecord(kItemModule, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemModule;
        item->shape = kShapeModuleRect;
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        SetCurrentItem(item);
        test_callbacks::Listen({kCallbackModuleModify, kCallbackModuleFrame}, ModifyModule);
        sys::SetIdleHook(CancelModify, nullptr);
        for (const Case& c : cases) {
            gAsked.clear();
            gAnswerValue = c.answer;
            gModifyOpened = 0;
            DispatchMenuCommand(c.command);
            // The dialog asks again, with the context 1, which of its pages the module keeps.
            ASSERT_EQ(gAsked.size(), c.dialogWanted ? 3u : 1u) << c.command;
            EXPECT_EQ(gAsked[0].callback, c.callback);
            EXPECT_EQ(gAsked[0].item, item);
            EXPECT_EQ(gAsked[0].value, c.offered);
            EXPECT_EQ(gModifyOpened, c.dialogWanted ? 1 : 0) << c.command << " " << c.answer;
        }
        gAsked.clear();
        gAnswerValue = -1;
        gModifyOpened = 0;
        SetCurrentItem(AddPictureBox(IntToFixed(100), IntToFixed(100)));
        DispatchMenuCommand(501);
        EXPECT_TRUE(gAsked.empty()) << "only a module's item is offered";
        EXPECT_EQ(gModifyOpened, 1);
        sys::SetIdleHook(AnswerBoxes, nullptr);
        test_callbacks::StopHost();
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Each command's row says whether the menus are adjusted after it and
// whether the palettes hear the update broadcast: the zooms and Fit in
// Window with Alt adjust only when the fit state changes, and Close All
// broadcasts (the closing windows adjust the menus themselves). The
// keyboard copy of items adjusts them, so that Paste and its key work at
// once.
int gAdjustments = 0;
MenuAdjustment gRealAdjustment = nullptr;
void CountAdjustment(std::int16_t mode) {
    gAdjustments++;
    if (gRealAdjustment) gRealAdjustment(mode);
}

TEST_F(MenuCommandsTest, CommandsAdjustAndBroadcastAsTheirRowsSay) {
    struct Case {
        std::uint16_t command;
        int adjusted;  // -1: not the row's to say
        bool broadcast;
    };
    // 703 first leaves the fitted view, so that 704 and 705 change no fit state.
    const Case cases[] = {
        {kCommandActualSize, 0, true},
        {kCommandActualSize + 1, 0, true},
        {kCommandCopyItems, 1, true},
        {kCommandFitAsWithAlt, 1, true},
        {kCommandCloseAll, -1, true},
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ASSERT_NE(AddPictureBox(IntToFixed(100), IntToFixed(100)), nullptr);
        CurrentTool = kToolItem;
        DispatchMenuCommand(kCommandActualSize - 1);
        CurrentDocument->changeFlags = 0;
        gRealAdjustment = GetMenuAdjustment();
        SetMenuAdjustment(CountAdjustment);
        for (const Case& c : cases) {
            BroadcastPendingUpdates();
            gAdjustments = 0;
            GetCurrentEvent().modifiers = 0;
            DispatchMenuCommand(c.command);
            if (c.adjusted >= 0) { EXPECT_EQ(gAdjustments > 0, c.adjusted == 1) << c.command; }
            EXPECT_EQ(GetPendingUpdates() != 0, c.broadcast) << c.command;
        }
        SetMenuAdjustment(gRealAdjustment);
        EXPECT_TRUE(sys::GetChildWindows(GetMdiClientWindow()).empty()) << "Close All closed the document";
    });
    RunScript(std::move(steps));
}

// The rows whose handlers open a dialog or run a whole operation: the
// outcome each starts with is what its row says (none of them changes it).
TEST_F(MenuCommandsTest, DialogRowsStartWithTheOutcomeTheirRowsSay) {
    struct Case {
        std::uint16_t command;
        bool adjust, update;
    };
    const Case cases[] = {
        {107, true, false},    // Revert to Saved: Adjust, no update
        {117, false, false},   // Print: no update
        {405, false, false},   // Contrast: no update
        {406, false, false},   // Halftone: no update
        {1901, false, true},   // Preferences > Application
        {1902, false, true},   // Preferences > Document
        {29020, false, true},  // Document Preferences on tab 1
        {29021, false, true},  // and on tab 4
        {1202, false, true},   // Width > Hairline
        {1208, false, true},   // Width > 12 pt
        {2500, false, true},   // Arrowheads
        {225, false, true},    // Program Language
        {501, true, true},     // Modify
        {506, true, true},     // Duplicate: Adjust
        {507, false, true},    // Step and Repeat
        {1501, false, true},   // Point/Segment Type
        {1506, false, true},
        {601, false, true},    // Insert, Delete, Move Pages, Section
        {603, false, true},
        {606, false, true},
        {612, true, true},     // Go to: Adjust
        {708, false, true},    // Guides, Baseline Grid, Rulers
        {709, false, true},
        {711, false, true},
        {715, false, false},   // Measurements: no update
        {716, false, false},   // Document Layout: no update
        {806, false, false},   // Hyphenation Exceptions: no update
        {808, false, true},    // Usage
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        for (const Case& c : cases) {
            const RegisteredCommand* entry = FindRegisteredCommand(c.command);
            ASSERT_NE(entry, nullptr) << c.command;
            EXPECT_EQ(entry->adjust, c.adjust) << c.command;
            EXPECT_EQ(entry->update, c.update) << c.command;
        }
    });
    RunScript(std::move(steps));
}

TEST_F(MenuCommandsTest, PasteTakesTheItemsCopiedWithCtrlAltCAtOnce) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&] {
        ASSERT_NE(AddPictureBox(IntToFixed(100), IntToFixed(100)), nullptr);
        CurrentTool = kToolItem;
        AdjustMenus(0);
        ASSERT_FALSE(IsMenuEntryAvailable(GetMenuEntryFlags(GetMainMenuBar(), kCommandPaste, false)))
            << "nothing to paste yet";
        auto items = [] {
            int count = 0;
            for (ItemRecord* item = GetNextItem(GetSpreadByIndex(1), false); item; item = GetNextItem(item, false))
                count++;
            return count;
        };
        const int before = items();
        DispatchMenuCommand(kCommandCopyItems);
        DispatchMenuCommand(kCommandPaste);
        EXPECT_EQ(items(), before + 1);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(MenuCommandsTest, HelpTopicsSaysThereIsNoHelpViewer) {
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        DispatchMenuCommand(kCommandHelpTopics);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0].text,
                  "The help file \"Vennar Help.hlp\" cannot be shown: this system has no viewer for it.");
    });
    RunScript(std::move(steps));
}

// Shift+Ctrl+Q and Shift+Ctrl+Z choose the font of the next typed
// character when "Symbol" and "ZapfDingbats" are installed, and beep when
// they are not: the font configuration names a folder with or without the
// URW equivalents of fonts-urw-base35.
class SpecialFontsTest : public MenuCommandsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        MenuCommandsTest::SetUp();
        const fs::path fonts = root / "fonts";
        fs::create_directories(fonts);
        std::error_code error;
        for (const char* face : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                 "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"})
            fs::create_symlink(fs::path("/usr/share/fonts/truetype/liberation") / face, fonts / face, error);
        std::ofstream conf(root / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << fonts.string() << "</dir>\n  <cachedir>" << (root / "fc-cache").string() << "</cachedir>\n"
             << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d/30-metric-aliases.conf</include>\n";
        if (GetParam()) {
            for (const char* face : {"StandardSymbolsPS.otf", "D050000L.otf"})
                fs::create_symlink(fs::path("/usr/share/fonts/opentype/urw-base35") / face, fonts / face, error);
            // fonts-urw-base35 makes its faces the equals of "Symbol" and
            // "Zapf Dingbats"; the program asks for "ZapfDingbats".
            conf << "  <include ignore_missing=\"yes\">/usr/share/fontconfig/conf.avail/urw-standard-symbols-ps.conf"
                    "</include>\n"
                 << "  <alias binding=\"same\"><family>ZapfDingbats</family><accept><family>D050000L</family>"
                    "</accept></alias>\n";
        }
        conf << "</fontconfig>\n";
        conf.close();
        setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
        sys::ReloadInstalledFonts();
    }
    void TearDown() override {
        unsetenv("FONTCONFIG_FILE");
        sys::ReloadInstalledFonts();
        MenuCommandsTest::TearDown();
    }
};

TEST_P(SpecialFontsTest, TheNextCharacterIsSetInTheSpecialFontOrTheKeyBeeps) {
    const bool installed = GetParam();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    std::int16_t textFont = 0;
    int checked = 0;
    struct Key {
        std::uint16_t command;
        const char* family;
    };
    const Key keys[] = {{kCommandNextCharSymbol, "Standard Symbols PS"}, {kCommandNextCharDingbats, "D050000L"}};
    for (const Key& key : keys) {
        steps.push_back([&, key] {
            box = TypeIntoAutomaticBox();
            ASSERT_NE(box, nullptr);
            textFont = DerefStory(box->content)->insertionChar.font;
            const std::uint32_t beeps = sys::GetMessageBeepCount();
            DispatchMenuCommand(key.command);
            EXPECT_EQ(sys::GetMessageBeepCount(), beeps + (installed ? 0 : 1)) << key.command;
            sys::SetFocusWindow(GetActiveDocumentWindow());
            sys::InjectKeyStroke('A');
            sys::InjectKeyStroke('B');
        });
        steps.push_back([&, key] {
            ASSERT_EQ(StoryText(box->content).substr(0, 2), "ab");
            const std::int16_t special = FontNumberOfName(key.family);
            if (installed) { ASSERT_GT(special, 0) << key.family; }
            ASSERT_GT(textFont, 0);
            EXPECT_EQ(FontAt(box->content, 0), installed ? special : textFont) << key.command << " the first character";
            EXPECT_EQ(FontAt(box->content, 1), textFont) << "the second is in the text's font again";
            DeleteStoryRange(box->content, 0, GetStoryLength(box->content));
            CurrentDocument->changeFlags = 0;
            checked++;
        });
    }
    RunScript(std::move(steps));
    EXPECT_EQ(checked, 2) << "both keys were tried";
}

INSTANTIATE_TEST_SUITE_P(UrwFonts, SpecialFontsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Installed") : std::string("Missing");
                         });

}  // namespace
}  // namespace e2e
