// Presses of the mouse in a document window of the real program: a press
// selects the item under it, Shift adds a second one, a press on nothing
// clears, a press on the selection drags it and one on a handle reshapes,
// a press beside every spread changes nothing, and the context menu selects
// before it offers the view and edit commands. With the Content tool a press
// that selects a box of another story places the caret there, and one that
// selects a line drags it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/content_click.h"
#include "shell/document_press.h"
#include "shell/frame_window.h"
#include "shell/item_menu_mask.h"
#include "shell/mouse_location.h"
#include "shell/view_zoom.h"
#include "system/menu/menu_tracking.h"
#include "system/window/input.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text_steps.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/menu_utilities.h"

namespace e2e {
namespace {

class DocumentPressTest : public ScriptedProgramTest {
protected:
    // Two 100-point boxes side by side on the first page.
    void AddBoxes() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        for (int i = 0; i < 2; i++) {
            ItemRecord* item = AllocItemRecord(kItemPlain, true);
            ASSERT_NE(item, nullptr);
            item->kind = kItemPlain;
            item->shape = kShapeRectangle;
            const Fixed left = page.left + IntToFixed(72 + 150 * i), top = page.top + IntToFixed(72);
            item->geometry.box = {top, left, top + IntToFixed(100), left + IntToFixed(100)};
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(item, i == 0 ? static_cast<ItemRecord*>(spread) : boxes[0]);
            boxes[i] = item;
        }
        sys::UpdateWindow(GetActiveDocumentWindow());
    }
    // The screen pixel of a point of the box, (0, 0) its top-left corner.
    static sys::Point ScreenOf(const ItemRecord* box, int h, int v) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedPoint p = ScalePointToView(box->geometry.box.top + IntToFixed(v), box->geometry.box.left + IntToFixed(h));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return {q.h, q.v};
    }
    static void Press(sys::Point at, std::vector<sys::Point> path = {}) {
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::Point last = at;
        for (sys::Point p : path) sys::InjectMouseMove(last = p);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, last);
    }
    static void ShiftPress(sys::Point at) {
        sys::InjectKey(sys::kKeyShift, true);
        Press(at);
        sys::InjectKey(sys::kKeyShift, false);
    }
    static std::vector<ItemRecord*> Selected() {
        std::vector<ItemRecord*> items;
        if (GroupRecord* group = AsGroup(CurrentItem); group && (group->groupFlags & kGroupTemporary)) {
            for (std::int16_t i = 0; i < group->memberCount; i++) items.push_back(GetGroupMember(group, i));
        } else if (CurrentItem) {
            items.push_back(CurrentItem);
        }
        return items;
    }
    // A screen point in the view below the spread, where no spread lies.
    static bool FindPointBesideSpreads(const ItemRecord* box, sys::Point* out) {
        const sys::Point column = ScreenOf(box, 50, 50);
        QueueEventRecord& event = GetCurrentEvent();
        const QueueEventRecord saved = event;
        bool found = false;
        EXPECT_TRUE(UseCurrentDocumentPort());
        ShortRect view;
        ResetViewOrigin();
        GetDocViewRect(&view);
        ShortPoint bottom{view.left, static_cast<std::int16_t>(view.bottom - 2)};
        PortPointToScreen(&bottom);
        for (int v = column.y; v < bottom.v && !found; v += 4) {
            event.h = static_cast<std::int16_t>(column.x);
            event.v = static_cast<std::int16_t>(v);
            if (!LocateSpreadUnderMouse(false)) {
                *out = {column.x, v};
                found = true;
            }
        }
        event = saved;
        ResetViewOrigin();
        return found;
    }
    ItemRecord* boxes[2] = {};
};

TEST_F(DocumentPressTest, PressesSelectExtendClearDragAndReshape) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FixedRect moved{}, reshaped{};
    steps.push_back([this] {
        AddBoxes();
        CurrentTool = kToolItem;
        Press(ScreenOf(boxes[0], 50, 50));
    });
    steps.push_back([this] {
        EXPECT_EQ(Selected(), std::vector<ItemRecord*>{boxes[0]});
        ShiftPress(ScreenOf(boxes[1], 50, 50));
    });
    steps.push_back([this] {
        EXPECT_EQ(Selected(), (std::vector<ItemRecord*>{boxes[0], boxes[1]})) << "Shift adds the second box";
        Press(ScreenOf(boxes[1], 400, 50));  // the pasteboard right of the page
    });
    steps.push_back([this, &moved] {
        EXPECT_EQ(CurrentItem, nullptr) << "a press on nothing clears";
        moved = boxes[0]->geometry.box;
        const sys::Point from = ScreenOf(boxes[0], 50, 50);
        Press(from, {{from.x + 10, from.y + 5}, {from.x + 40, from.y + 20}});
    });
    steps.push_back([this, &moved, &reshaped] {
        EXPECT_EQ(CurrentItem, boxes[0]);
        const FixedRect now = boxes[0]->geometry.box;
        EXPECT_GT(now.left, moved.left) << "the drag moved the box right";
        EXPECT_GT(now.top, moved.top) << "and down";
        EXPECT_EQ(now.right - now.left, moved.right - moved.left);
        reshaped = now;
        // The bottom-right handle, a point beyond the corner.
        const sys::Point corner = ScreenOf(boxes[0], 101, 101);
        Press(corner, {{corner.x + 10, corner.y + 10}, {corner.x + 30, corner.y + 30}});
    });
    steps.push_back([this, &reshaped] {
        EXPECT_EQ(CurrentItem, boxes[0]);
        const FixedRect now = boxes[0]->geometry.box;
        EXPECT_EQ(now.left, reshaped.left);
        EXPECT_GT(now.right - now.left, reshaped.right - reshaped.left) << "the handle drag widened the box";
        sys::Point beside{};
        ASSERT_TRUE(FindPointBesideSpreads(boxes[0], &beside));
        Press(beside);
    });
    steps.push_back([this] {
        EXPECT_EQ(CurrentItem, boxes[0]) << "a press beside every spread changes nothing";
        CurrentDocument->changeFlags = 0;  // closes without asking to save the moves
    });
    RunScript(std::move(steps));
}

TEST_F(DocumentPressTest, TheContentToolMovesAnEmptyBoxOnlyOnceItIsSelected) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FixedRect before{};
    auto drag = [this](std::vector<std::function<void()>>& into, FixedRect* from) {
        into.push_back([this, from] {
            *from = boxes[0]->geometry.box;
            const sys::Point at = ScreenOf(boxes[0], 50, 50);
            Press(at, {{at.x + 10, at.y}, {at.x + 30, at.y}});
        });
    };
    steps.push_back([this] {
        AddBoxes();
        CurrentTool = kToolContent;
    });
    drag(steps, &before);
    steps.push_back([this, &before] {
        EXPECT_EQ(CurrentItem, boxes[0]);
        EXPECT_EQ(boxes[0]->geometry.box, before) << "the press that selects does not move";
    });
    drag(steps, &before);
    steps.push_back([this, &before] {
        EXPECT_GT(boxes[0]->geometry.box.left, before.left) << "a press on the selected empty box drags it";
        CurrentDocument->changeFlags = 0;
        CurrentTool = kToolItem;
    });
    RunScript(std::move(steps));
}

TEST_F(DocumentPressTest, ControlRoutesAContentToolPressAsTheItemToolsChoosingTheWholeGroup) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    GroupRecord* group = nullptr;
    steps.push_back([this, &group] {
        AddBoxes();
        SetCurrentItem(nullptr);
        group = NewGroupItem(GetSpreadByIndex(1));
        ASSERT_NE(group, nullptr);
        for (ItemRecord* box : boxes) AddItemToGroup(box, false);
        group->groupFlags &= static_cast<std::uint16_t>(~kGroupTemporary);
        UpdateGroupGeometry(group);
        SetCurrentItem(nullptr);
        CurrentTool = kToolContent;
        Press(ScreenOf(boxes[0], 50, 50));
    });
    steps.push_back([this] {
        EXPECT_EQ(CurrentItem, boxes[0]) << "the Content tool takes the member";
        Press(ScreenOf(boxes[1], 400, 50));  // the pasteboard right of the page
        sys::InjectKey(sys::kKeyControl, true);
        Press(ScreenOf(boxes[0], 50, 50));
        sys::InjectKey(sys::kKeyControl, false);
    });
    steps.push_back([&group] {
        EXPECT_EQ(CurrentItem, group) << "with Control the press selects as the Item tool";
        EXPECT_EQ(CurrentTool, kToolContent) << "and the tool stays";
        CurrentTool = kToolItem;
    });
    RunScript(std::move(steps));
}

int gModifyCommands = 0;

TEST_F(DocumentPressTest, ASecondPressOpensModifyAndLockedViewFieldAndAltPressesDoNotSelect) {
    gModifyCommands = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        // After the program's own handlers, so that this one wins.
        RegisterCommandHandler(kCommandModifyItem, kCommandModifyItem,
                               [](std::uint16_t, CommandOutcome*) { gModifyCommands++; }, false, false);
        AddBoxes();
        CurrentTool = kToolItem;
        Press(ScreenOf(boxes[0], 50, 50));
        Press(ScreenOf(boxes[0], 51, 50));
    });
    steps.push_back([this] {
        EXPECT_EQ(CurrentItem, boxes[0]);
        EXPECT_EQ(gModifyCommands, 1) << "the double click ran Item > Modify";
        for (int key : {sys::kKeyShift, sys::kKeyControl, sys::kKeyMenu}) sys::InjectKey(key, true);
        Press(ScreenOf(boxes[0], 50, 50));
        Press(ScreenOf(boxes[0], 50, 50));
        for (int key : {sys::kKeyShift, sys::kKeyControl, sys::kKeyMenu}) sys::InjectKey(key, false);
        sys::InjectKeyStroke(sys::kKeyEscape);  // the menu bar that Alt's release opens
    });
    steps.push_back([this] {
        EXPECT_EQ(gModifyCommands, 1) << "Shift, Control and Alt together make no double click";
        // Under the modules' editing lock a press changes nothing.
        CurrentDocument->settings.optionFlags |= 0x0080;
        Press(ScreenOf(boxes[1], 50, 50));
    });
    steps.push_back([this] {
        EXPECT_NE(CurrentItem, boxes[1]);
        CurrentDocument->settings.optionFlags &= ~0x0080u;
        // A press while the page field is typed in only applies the field.
        const sys::WindowHandle bar = sys::GetDialogItemWindow(GetActiveDocumentWindow(), 5);
        const sys::WindowHandle pageField = sys::GetDialogItemWindow(bar, 7);
        ASSERT_NE(pageField, 0u);
        sys::SetFocusWindow(pageField);
        Press(ScreenOf(boxes[1], 50, 50));
    });
    steps.push_back([this] {
        EXPECT_NE(CurrentItem, boxes[1]);
        // An Alt press is a zoom, not a selection.
        sys::InjectKey(sys::kKeyMenu, true);
        Press(ScreenOf(boxes[1], 50, 50));
        sys::InjectKey(sys::kKeyMenu, false);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_NE(CurrentItem, boxes[1]);
        Press(ScreenOf(boxes[1], 50, 50));
    });
    steps.push_back([this] { EXPECT_EQ(CurrentItem, boxes[1]) << "a plain press selects again"; });
    RunScript(std::move(steps));
}

// A second press completes a double click only within the system's time
// and distance and while Item > Modify is available.
TEST_F(DocumentPressTest, ADoubleClickNeedsTimeDistanceAndModify) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    const std::uint32_t doubleClickTime = sys::GetDoubleClickTime();
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int height = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    struct Case { const char* what; int dh, dv; bool late, greyModify, opens; };
    const Case cases[] = {
        {"close and soon", 1, 1, false, false, true},
        {"as far as the width", width, 0, false, false, false},
        {"as far as the height", 0, height, false, false, false},
        {"after the double-click time", 0, 0, true, false, false},
        {"with Modify greyed", 0, 0, false, true, false},
    };
    steps.push_back([this] {
        RegisterCommandHandler(kCommandModifyItem, kCommandModifyItem,
                               [](std::uint16_t, CommandOutcome*) { gModifyCommands++; }, false, false);
        AddBoxes();
        CurrentTool = kToolItem;
    });
    for (const Case& c : cases) {
        steps.push_back([this, c] {
            gModifyCommands = 0;
            SetCurrentItem(nullptr);
            // A completed double click keeps its first press: the case before
            // would make this case's first press a double click of its own.
            HandleItemDoubleClick(true);
            sys::SetDoubleClickTime(c.late ? 40 : 2000);
            Press(ScreenOf(boxes[0], 50, 50));
        });
        steps.push_back([this, c] {
            ASSERT_EQ(CurrentItem, boxes[0]) << c.what;
            if (c.greyModify) sys::EnableMenuItem(GetMainMenuBar(), kCommandModifyItem, sys::kMenuGrayed);
            if (c.late) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Press(ScreenOf(boxes[0], 50 + c.dh, 50 + c.dv));
        });
        steps.push_back([c] { EXPECT_EQ(gModifyCommands, c.opens ? 1 : 0) << c.what; });
    }
    steps.push_back([doubleClickTime] { sys::SetDoubleClickTime(doubleClickTime); });
    RunScript(std::move(steps));
    sys::SetDoubleClickTime(doubleClickTime);
}

// The system's millisecond count wraps after 49.7 days; two presses that
// straddle the wrap are still a double click.
TEST_F(DocumentPressTest, ADoubleClickAcrossTheMillisecondWrapOpensModify) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    const std::uint32_t doubleClickTime = sys::GetDoubleClickTime();
    steps.push_back([this] {
        RegisterCommandHandler(kCommandModifyItem, kCommandModifyItem,
                               [](std::uint16_t, CommandOutcome*) { gModifyCommands++; }, false, false);
        AddBoxes();
        CurrentTool = kToolItem;
        gModifyCommands = 0;
        SetCurrentItem(nullptr);
        sys::SetDoubleClickTime(2000);
        // 100 ms before the 32-bit count wraps.
        sys::AdvanceManualClock(0xFFFFFFFFu - sys::GetTickCount() - 100);
        Press(ScreenOf(boxes[0], 50, 50));
    });
    steps.push_back([this] {
        ASSERT_EQ(CurrentItem, boxes[0]);
        sys::AdvanceManualClock(300);
        ASSERT_LT(sys::GetTickCount(), 1000u) << "the count has wrapped";
        Press(ScreenOf(boxes[0], 50, 50));
    });
    steps.push_back([] { EXPECT_EQ(gModifyCommands, 1); });
    steps.push_back([doubleClickTime] { sys::SetDoubleClickTime(doubleClickTime); });
    RunScript(std::move(steps));
    sys::SetDoubleClickTime(doubleClickTime);
}

// A handle takes the press before a double click is looked for: a click on
// it soon after the press that selected the box is no double click.
TEST_F(DocumentPressTest, APressOnAHandleSoonAfterTheSelectingPressIsTheHandlesAlone) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    const std::uint32_t doubleClickTime = sys::GetDoubleClickTime();
    static FixedRect before{};
    steps.push_back([this] {
        RegisterCommandHandler(kCommandModifyItem, kCommandModifyItem,
                               [](std::uint16_t, CommandOutcome*) { gModifyCommands++; }, false, false);
        AddBoxes();
        CurrentTool = kToolItem;
        gModifyCommands = 0;
        SetCurrentItem(nullptr);
        sys::SetDoubleClickTime(2000);
        // Within the double-click distance of the handle it shows.
        Press(ScreenOf(boxes[0], 98, 50));
    });
    steps.push_back([this] {
        ASSERT_EQ(CurrentItem, boxes[0]);
        before = boxes[0]->geometry.box;
        // The handle in the middle of the right edge, just inside the box.
        Press(ScreenOf(boxes[0], 99, 50));
    });
    steps.push_back([this] {
        EXPECT_EQ(gModifyCommands, 0) << "a click on the handle opens nothing";
        EXPECT_EQ(boxes[0]->geometry.box, before);
        const sys::Point from = ScreenOf(boxes[0], 99, 50);
        Press(from, {{from.x + 10, from.y}, {from.x + 30, from.y}});
    });
    steps.push_back([this] {
        EXPECT_EQ(gModifyCommands, 0);
        EXPECT_GT(boxes[0]->geometry.box.right, before.right) << "the handle's drag widened the box";
        EXPECT_EQ(boxes[0]->geometry.box.left, before.left);
        CurrentDocument->changeFlags = 0;
    });
    steps.push_back([doubleClickTime] { sys::SetDoubleClickTime(doubleClickTime); });
    RunScript(std::move(steps));
    sys::SetDoubleClickTime(doubleClickTime);
}

// The Item menu's state is worked out again after every press in the view:
// one that leaves nothing selected leaves no item's state behind.
TEST_F(DocumentPressTest, ThePressLeavesTheItemMenuStateOfWhatItSelected) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        AddBoxes();
        CurrentTool = kToolItem;
        Press(ScreenOf(boxes[0], 50, 50));
    });
    steps.push_back([this] {
        ASSERT_EQ(CurrentItem, boxes[0]);
        EXPECT_NE(ItemMenuMask, 0xFFFFFFFFu) << "a box's state";
        Press(ScreenOf(boxes[1], 400, 50));  // the pasteboard right of the page
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentItem, nullptr);
        EXPECT_EQ(ItemMenuMask, 0xFFFFFFFFu) << "no item's state";
    });
    RunScript(std::move(steps));
}

// Under auto-constrain a creating tool's press selects the box under it
// first: the item drawn there joins that box, not the one selected before.
TEST_F(DocumentPressTest, UnderAutoConstrainTheBoxUnderACreatingPressTakesTheNewItem) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([this] {
        AddBoxes();
        CurrentDocument->settings.layoutFlags |= kLayoutAutoConstrain;
        SetCurrentItem(boxes[0]);
        CurrentTool = kToolRectangleTextBox;
        const sys::Point from = ScreenOf(boxes[1], 20, 20);
        Press(from, {{from.x + 10, from.y + 10}, {from.x + 40, from.y + 40}});
    });
    steps.push_back([this] {
        ItemRecord* made = nullptr;
        for (ItemRecord* at = GetNextItem(GetSpreadByIndex(1), false); at && !made; at = GetNextItem(at, false))
            if (at->kind == kItemTextBox && at->geometry.box.left > boxes[1]->geometry.box.left) made = at;
        ASSERT_NE(made, nullptr) << "the press drew a text box";
        EXPECT_EQ(GetConstrainingBox(made), boxes[1]);
        CurrentTool = kToolItem;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The first press on a text box of another story selects the box and
// places the caret where it lies; a press back in the first story does the
// same there.
TEST_F(DocumentPressTest, AContentToolPressIntoAnotherStoryPlacesTheCaret) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static TextBoxRecord* text = nullptr;
    static ItemRecord* other = nullptr;
    auto selection = [](const ItemRecord* box) {
        const StoryRecord* story = DerefStory(box->content);
        return std::make_pair(story->selectionStart, story->selectionEnd);
    };
    steps.push_back([] {
        DispatchMenuCommand(kCommandActualSize);
        PressIntoAutomaticBox(&text);
    });
    steps.push_back([] {
        ASSERT_EQ(CurrentItem, text);
        TypeKeys("alpha beta gamma");
    });
    steps.push_back([selection] {
        ASSERT_EQ(selection(text), std::make_pair(16, 16));
        // A text box of its own story, drawn over the page below the text.
        SetCurrentTool(kToolRectangleTextBox, 0);
        const sys::Point from = ScreenOf(text, 40, 200);
        Press(from, {{from.x + 60, from.y + 40}, {from.x + 120, from.y + 80}});
    });
    steps.push_back([] {
        other = CurrentItem;
        ASSERT_NE(other, nullptr);
        ASSERT_NE(other, text);
        ASSERT_EQ(other->kind, kItemTextBox);
        ASSERT_NE(other->content, text->content);
        SetCurrentTool(kToolContent, 0);
        e2e::Press(ScreenOfOffset(text, 7));
    });
    steps.push_back([selection] {
        EXPECT_EQ(CurrentItem, text);
        EXPECT_EQ(CurrentTextBox, text);
        EXPECT_EQ(selection(text), std::make_pair(7, 7)) << "the press that selected the box placed the caret";
        const sys::Point in = ScreenOf(other, 20, 20);
        e2e::Press(in);
    });
    steps.push_back([selection] {
        EXPECT_EQ(CurrentItem, other);
        EXPECT_EQ(CurrentTextBox, AsTextBox(other)) << "typing goes to the box pressed";
        EXPECT_EQ(selection(text), std::make_pair(7, 7));
        CurrentDocument->changeFlags = 0;
        SetCurrentTool(kToolItem, 0);
    });
    RunScript(std::move(steps));
}

// An unlocked line that a Content-tool press selects is dragged at once; a
// locked one, like a box, only becomes selected.
TEST_F(DocumentPressTest, TheContentToolDragsALineItSelectsUnlessItIsLocked) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    for (const bool locked : {false, true}) {
        steps.push_back([this, locked] {
            SpreadRecord* spread = GetSpreadByIndex(1);
            const FixedRect page = GetPageEntry(spread, 0)->rect;
            ItemRecord* line = AllocItemRecord(kItemPlain, true);
            ASSERT_NE(line, nullptr);
            line->kind = kItemPlain;
            line->shape = kShapeLine;
            line->frameWidth = IntToFixed(4);
            line->geometry.ends[0] = {page.top + IntToFixed(100), page.left + IntToFixed(100)};
            line->geometry.ends[1] = {page.top + IntToFixed(100), page.left + IntToFixed(300)};
            if (locked) line->flags |= kItemFlagLocked;
            line->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(line, spread);
            boxes[0] = line;
            SetCurrentItem(nullptr);
            CurrentTool = kToolContent;
            sys::UpdateWindow(GetActiveDocumentWindow());
            ShortPoint q{};
            {
                EXPECT_TRUE(UseCurrentDocumentPort());
                SetSpreadOrigin(1);
                const FixedPoint p = ScalePointToView(page.top + IntToFixed(100), page.left + IntToFixed(200));
                q = {static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
                PortPointToScreen(&q);
                ResetViewOrigin();
            }
            const sys::Point from{q.h, q.v};
            Press(from, {{from.x + 10, from.y + 10}, {from.x + 30, from.y + 40}});
        });
        steps.push_back([this, locked] {
            ItemRecord* line = boxes[0];
            EXPECT_EQ(CurrentItem, line) << locked;
            const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
            if (locked) EXPECT_EQ(line->geometry.ends[0].h, page.left + IntToFixed(100)) << "a locked line stays";
            else EXPECT_GT(line->geometry.ends[0].h, page.left + IntToFixed(100)) << "the drag moved the line right";
            CurrentDocument->changeFlags = 0;
        });
    }
    steps.push_back([] { CurrentTool = kToolItem; });
    RunScript(std::move(steps));
}

struct MenuEntry {
    std::uint32_t id;
    bool separator, greyed;
    std::string text;
};
std::vector<MenuEntry> EntriesOf(sys::MenuHandle menu) {
    std::vector<MenuEntry> entries;
    for (int i = 0; i < sys::GetMenuItemCount(menu); i++) {
        const std::int32_t state = sys::GetMenuState(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
        entries.push_back({static_cast<std::uint32_t>(sys::GetMenuItemId(menu, i)), (state & sys::kMenuSeparator) != 0,
                           (state & sys::kMenuGrayed) != 0,
                           sys::GetMenuString(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition)});
    }
    return entries;
}

TEST_F(DocumentPressTest, TheContextMenuSelectsUnderTheMouseAndOffersTenEntries) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    std::vector<MenuEntry> onItem, onNothing;
    auto rightClick = [](sys::Point at) {
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kRight, true, at);
        sys::InjectMouseButton(sys::MouseButton::kRight, false, at);
    };
    auto takeMenu = [](std::vector<MenuEntry>* into) {
        ASSERT_TRUE(sys::IsTrackingMenu());
        ASSERT_NE(GetPendingContextMenu(), 0u);
        *into = EntriesOf(GetPendingContextMenu());
        sys::EndMenuTracking();
    };
    steps.push_back([this, rightClick] {
        AddBoxes();
        rightClick(ScreenOf(boxes[1], 50, 50));
    });
    steps.push_back([takeMenu, &onItem] { takeMenu(&onItem); });
    steps.push_back([this, rightClick] {
        EXPECT_EQ(CurrentItem, boxes[1]) << "the right click selected the box";
        rightClick(ScreenOf(boxes[1], 400, 50));  // the pasteboard right of the page
    });
    steps.push_back([takeMenu, &onNothing] { takeMenu(&onNothing); });
    steps.push_back([this, rightClick] {
        EXPECT_EQ(CurrentItem, boxes[1]) << "a right click on nothing keeps the selection";
        EXPECT_EQ(GetPendingContextMenu(), 0u) << "the menu is gone once it closed";
        // With the Item tool and Shift the item joins the selection.
        CurrentTool = kToolItem;
        sys::InjectKey(sys::kKeyShift, true);
        rightClick(ScreenOf(boxes[0], 50, 50));
    });
    steps.push_back([](){ sys::EndMenuTracking(); });
    steps.push_back([this] {
        sys::InjectKey(sys::kKeyShift, false);
        EXPECT_EQ(Selected(), (std::vector<ItemRecord*>{boxes[1], boxes[0]}));
    });
    RunScript(std::move(steps));

    const std::vector<std::string> texts = {"&Fit in Window", "&Actual Size", "T&humbnails", "", "&Modify...", "",
                                            "Cu&t",           "&Copy",        "&Paste",      "Cle&ar"};
    ASSERT_EQ(onItem.size(), 10u);
    ASSERT_EQ(onNothing.size(), 10u);
    for (std::size_t i = 0; i < 10; i++) {
        EXPECT_EQ(onItem[i].separator, i == 3 || i == 5) << i;
        if (onItem[i].separator) continue;
        EXPECT_EQ(onItem[i].id, kContextMenuCommands[i]);
        EXPECT_EQ(onItem[i].text, texts[i]);
    }
    EXPECT_FALSE(onItem[4].greyed) << "Modify is offered for the item hit";
    EXPECT_TRUE(onNothing[4].greyed) << "and greyed when nothing was hit";
}

// With the Content tool a right click in a text box places the caret where
// it was made, unless it lies in the selection, which the menu's Cut and
// Copy then take.
TEST_F(DocumentPressTest, AContentToolRightClickPlacesTheCaretOutsideTheSelection) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    auto rightClick = [](sys::Point at) {
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kRight, true, at);
        sys::InjectMouseButton(sys::MouseButton::kRight, false, at);
    };
    auto selection = [&] {
        std::int32_t start = -1, end = -1;
        EXPECT_TRUE(GetStorySelection(box, nullptr, &start, &end, nullptr));
        return std::pair<std::int32_t, std::int32_t>{start, end};
    };
    steps.push_back([&] {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemTextBox, true);
        item->kind = kItemTextBox;
        item->shape = kShapeRectangle;
        const Fixed left = page.left + IntToFixed(72), top = page.top + IntToFixed(72);
        item->geometry.box = {top, left, top + IntToFixed(200), left + IntToFixed(300)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        box = AsTextBox(item);
        ASSERT_EQ(CreateBoxStory(box, 0), 0);
        const char text[] = "Words to place a caret in";
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text, sizeof text - 1), 0);
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        SetStorySelection(box->content, 0, 0);
        sys::UpdateWindow(GetActiveDocumentWindow());
        // Far right on the first line: after the last character.
        rightClick(ScreenOf(box, 290, 8));
    });
    steps.push_back([&] {
        sys::EndMenuTracking();
        const auto [start, end] = selection();
        EXPECT_GT(start, 0) << "the caret moved to the click";
        EXPECT_EQ(start, end);
        SetStorySelection(box->content, 0, GetStoryLength(box->content));
        rightClick(ScreenOf(box, 8, 8));
    });
    steps.push_back([&] {
        sys::EndMenuTracking();
        EXPECT_EQ(selection(), (std::pair<std::int32_t, std::int32_t>{0, GetStoryLength(box->content)}))
            << "a click in the selection keeps it";
        EXPECT_EQ(CurrentItem, box);
        CurrentTool = kToolItem;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
