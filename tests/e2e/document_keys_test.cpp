// Keystrokes in a document window of the real program: the arrows nudge
// the selected item (Alt by a tenth, other modifiers refused with a beep),
// an arrow without a selection beeps, Tab with the Item tool deselects, and
// the page keys go to pages by their modifiers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/content_click.h"
#include "shell/frame_window.h"
#include "shell/key_routing.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "text/text_chain.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

namespace e2e {
namespace {

constexpr int kShift = 1, kControl = 2, kAlt = 4;

class DocumentKeysTest : public ScriptedProgramTest {
protected:
    ItemRecord* AddBox(std::uint8_t kind = kItemPlain) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        EXPECT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kind, true);
        item->kind = kind;
        item->shape = kShapeRectangle;
        const Fixed left = page.left + IntToFixed(72), top = page.top + IntToFixed(72);
        item->geometry.box = {top, left, top + IntToFixed(100), left + IntToFixed(100)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        return item;
    }
    static void Key(int key, int modifiers = 0) {
        sys::SetFocusWindow(GetActiveDocumentWindow());
        sys::InjectKeyStroke(key, modifiers);
    }
};

TEST_F(DocumentKeysTest, ArrowsNudgeTabDeselectsAndRefusalsBeep) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    Fixed nudge = 0;
    std::int32_t beeps = 0;
    FixedRect before{};
    struct Case { const char* what; int key; int modifiers; int tenthsH; int tenthsV; bool beeps; };
    static const Case cases[] = {
        {"right by the nudge distance", sys::kKeyRight, 0, 10, 0, false},
        {"down", sys::kKeyDown, 0, 0, 10, false},
        {"Alt left by a tenth", sys::kKeyLeft, kAlt, -1, 0, false},
        {"Alt up by a tenth", sys::kKeyUp, kAlt, 0, -1, false},
        {"Shift refuses", sys::kKeyLeft, kShift, 0, 0, true},
        {"Shift with Alt refuses", sys::kKeyUp, kShift | kAlt, 0, 0, true},
    };
    steps.push_back([&] {
        box = AddBox();
        CurrentTool = kToolItem;
        SetCurrentItem(box);
        nudge = GetApplicationPreferences()->nudgeDistance;
        ASSERT_GT(nudge, 0);
    });
    for (const Case& c : cases) {
        steps.push_back([&, c] {
            before = box->geometry.box;
            beeps = CountSystemBeeps();
            Key(c.key, c.modifiers);
        });
        steps.push_back([&, c] {
            // 10 tenths are the whole distance, 1 a tenth of it by integer division.
            auto distance = [&](int tenths) {
                const Fixed d = tenths == 0 ? 0 : (tenths == 10 || tenths == -10 ? nudge : nudge / 10);
                return tenths < 0 ? -d : d;
            };
            EXPECT_EQ(box->geometry.box.left - before.left, distance(c.tenthsH)) << c.what;
            EXPECT_EQ(box->geometry.box.top - before.top, distance(c.tenthsV)) << c.what;
            EXPECT_EQ(CountSystemBeeps() > beeps, c.beeps) << c.what;
        });
    }
    steps.push_back([&] { Key(sys::kKeyTab); });
    steps.push_back([&] {
        EXPECT_EQ(CurrentItem, nullptr) << "Tab with the Item tool deselects";
        beeps = CountSystemBeeps();
        Key(sys::kKeyLeft);
    });
    steps.push_back([&] {
        EXPECT_GT(CountSystemBeeps(), beeps) << "an arrow without a selection beeps";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// An item that sits in text moves and goes with its text: with the Item
// tool the keys neither nudge nor delete it, and say so with a beep.
TEST_F(DocumentKeysTest, AnAnchoredItemIsNeitherNudgedNorDeleted) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    ItemRecord* owner = nullptr;
    FixedRect before{};
    std::int32_t beeps = 0;
    steps.push_back([&] {
        // The anchored item stands just before the text box that holds it.
        owner = AddBox(kItemTextBox);
        box = AddBox();
        box->anchorId = 1;
        AsTextBox(owner)->anchoredCount = 1;
        ASSERT_EQ(FindAnchorOwnerBox(box), owner);
        CurrentTool = kToolItem;
        SetCurrentItem(box);
        before = box->geometry.box;
    });
    for (int key : {sys::kKeyRight, sys::kKeyDelete}) {
        steps.push_back([&, key] {
            beeps = CountSystemBeeps();
            Key(key);
        });
        steps.push_back([&, key] {
            EXPECT_GT(CountSystemBeeps(), beeps) << "key " << key;
            EXPECT_EQ(CurrentItem, box) << "key " << key;
            EXPECT_EQ(box->geometry.box.left, before.left) << "key " << key;
        });
    }
    steps.push_back([&] {
        box->anchorId = 0;
        AsTextBox(owner)->anchoredCount = 0;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(DocumentKeysTest, PageKeysGoToPagesByTheirModifiers) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    std::int32_t beeps = 0;
    struct Case { const char* what; int key; int modifiers; std::int16_t page; };
    static const Case cases[] = {
        {"Shift+Page Down the next page", sys::kKeyNext, kShift, 2},
        {"Control+Page Down the last page", sys::kKeyNext, kControl, 4},
        {"Shift+Page Down stays on the last", sys::kKeyNext, kShift, 4},
        {"Shift+Page Up the previous page", sys::kKeyPrior, kShift, 3},
        {"Control+Page Up page 1", sys::kKeyPrior, kControl, 1},
        {"Shift+Page Up stays on page 1", sys::kKeyPrior, kShift, 1},
    };
    steps.push_back([] { ASSERT_TRUE(InsertPages(1, 3, 0, nullptr)); });
    for (const Case& c : cases) {
        steps.push_back([c] { Key(c.key, c.modifiers); });
        steps.push_back([c] { EXPECT_EQ(GetCurrentPageIndex(), c.page) << c.what; });
    }
    // Without modifiers and with Alt alone the keys scroll by the page step,
    // never before the top.
    std::int32_t step = 0;
    steps.push_back([] { Key(sys::kKeyPrior, kControl); });
    steps.push_back([] {
        ASSERT_GT(CurrentDocument->scrollV, 0) << "page 1 stands below the pasteboard's top";
        Key(sys::kKeyPrior);
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentDocument->scrollV, 0) << "Page Up goes no further than the top";
        Key(sys::kKeyNext);
    });
    steps.push_back([&] {
        step = CurrentDocument->scrollV;
        EXPECT_GT(step, 0) << "Page Down scrolls a page step";
        Key(sys::kKeyPrior, kAlt);
    });
    steps.push_back([&] {
        EXPECT_EQ(CurrentDocument->scrollV, 0) << "Alt+Page Up scrolls the same step back";
        Key(sys::kKeyNext, kAlt);
    });
    steps.push_back([&] { EXPECT_EQ(CurrentDocument->scrollV, step) << "Alt+Page Down scrolls the page step"; });
    steps.push_back([&] {
        CurrentDocument->masterView = 1;
        beeps = CountSystemBeeps();
        Key(sys::kKeyNext, kShift);
    });
    steps.push_back([&] {
        EXPECT_GT(CountSystemBeeps(), beeps) << "page keys with modifiers beep in master view";
        CurrentDocument->masterView = 0;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

std::vector<std::uint32_t> gTextKeys;
int gTextPresses = 0;

TEST_F(DocumentKeysTest, TextBoxKeysAndPressesGoToTheTextHandlers) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    // The text code's own handlers are put back afterwards.
    const auto textKey = GetItemKeyHandlers().textKey;
    const TextPressHandler textPress = GetTextPressHandler();
    steps.push_back([&] {
        box = AddBox(kItemTextBox);
        ASSERT_EQ(CreateBoxStory(AsTextBox(box), 0), 0);
        gTextKeys.clear();
        gTextPresses = 0;
        GetItemKeyHandlers().textKey = [](const QueueEventRecord& event) { gTextKeys.push_back(event.wParam); };
        SetTextPressHandler([](bool) { gTextPresses++; });
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        Key('A');
        Key(sys::kKeyLeft);
        Key(sys::kKeyTab);
    });
    steps.push_back([&] {
        // The character of A, the key-down of Left and the character of Tab.
        EXPECT_EQ(gTextKeys, (std::vector<std::uint32_t>{'a', sys::kKeyLeft, '\t'}));
        EXPECT_EQ(CurrentItem, box) << "Tab is typed, not a deselection";
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedRect& r = box->geometry.box;
        const FixedPoint p = ScalePointToView((r.top + r.bottom) / 2, (r.left + r.right) / 2);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        sys::InjectMouseMove({q.h, q.v});
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {q.h, q.v});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {q.h, q.v});
    });
    steps.push_back([&] {
        EXPECT_EQ(gTextPresses, 1) << "a press in the current text box goes to the text selection";
        GetItemKeyHandlers().textKey = textKey;
        SetTextPressHandler(textPress);
        CurrentTool = kToolItem;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Control with the space bar held is the zoom tool for the moment: its
// keys change the cursor and reach neither the text nor the item.
TEST_F(DocumentKeysTest, ControlAndTheSpaceBarZoomWithoutTyping) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    const auto textKey = GetItemKeyHandlers().textKey;
    std::int32_t beeps = 0;
    steps.push_back([&] {
        ItemRecord* box = AddBox(kItemTextBox);
        ASSERT_EQ(CreateBoxStory(AsTextBox(box), 0), 0);
        gTextKeys.clear();
        GetItemKeyHandlers().textKey = [](const QueueEventRecord& event) { gTextKeys.push_back(event.wParam); };
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        sys::SetFocusWindow(GetActiveDocumentWindow());
        sys::InjectKey(sys::kKeyControl, true);
        sys::InjectKey(sys::kKeySpace, true);
        sys::InjectKey(sys::kKeySpace, true);  // held: the key repeats
    });
    steps.push_back([&] {
        sys::InjectKey(sys::kKeySpace, false);
        sys::InjectKey(sys::kKeyControl, false);
    });
    steps.push_back([&] {
        EXPECT_TRUE(gTextKeys.empty()) << "nothing was typed";
        // The same with the Item tool on a plain box: no beep for the space.
        ItemRecord* plain = AddBox();
        CurrentTool = kToolItem;
        SetCurrentItem(plain);
        beeps = CountSystemBeeps();
        sys::SetFocusWindow(GetActiveDocumentWindow());
        sys::InjectKey(sys::kKeyControl, true);
        sys::InjectKey(sys::kKeySpace, true);
    });
    steps.push_back([&] {
        sys::InjectKey(sys::kKeySpace, false);
        sys::InjectKey(sys::kKeyControl, false);
    });
    steps.push_back([&] {
        EXPECT_EQ(CountSystemBeeps(), beeps) << "the item was not offered the space";
        GetItemKeyHandlers().textKey = textKey;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
