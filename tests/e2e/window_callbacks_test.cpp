// What modules hear of a document window: a module subscribed to the
// document-window callback is told of paints, activation, sizing, the
// minimum-size query, ticks (which it may stop) and closing, as the first
// module that takes it; the module owning the selected item hears of
// activation, deactivation and ticks. Nothing of the first kind is sent
// while no module subscribes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "editing/current_tool.h"
#include "editing/point_types.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "plugins/include/vennar_plugin.h"
#include "scripted_program.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "tests/callback_subscriber.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/framework_errors.h"

namespace e2e {
namespace {

struct Heard {
    std::int16_t target;
    std::int16_t callback;
    std::int16_t kind;            // the window event; -1 for the item callbacks
    sys::WindowHandle window;
    std::intptr_t parameter;
    ItemRecord* item;
    bool operator==(const Heard&) const = default;
};

std::vector<Heard> gHeard;
bool gStopTicks = false;
bool gTakeCursor = false;
std::vector<std::int16_t> gCursorRequests;

std::uint32_t CursorModule(void* record) {
    gCursorRequests.push_back(static_cast<CursorRequestRecord*>(record)->cursorId);
    return 0;
}
bool gPaintBegun = false;

std::uint32_t Module(void* record) {
    const auto callback = static_cast<std::int16_t>(test_callbacks::CallbackIdOf(record));
    const std::int16_t target = test_callbacks::RunningTarget();
    if (callback == kCallbackDocumentWindow) {
        auto* r = static_cast<DocumentWindowCallbackRecord*>(record);
        EXPECT_EQ(r->callback, kCallbackDocumentWindow);
        // Only a tick and a press in the content may be stopped.
        EXPECT_EQ(r->goOn, r->kind == kWindowEventTick || r->kind == kWindowEventCursor ? 1 : 0) << r->kind;
        gHeard.push_back({target, callback, r->kind, r->window, r->parameter, nullptr});
        if (r->kind == kWindowEventTick && gStopTicks) r->goOn = 0;
        if (r->kind == kWindowEventCursor && gTakeCursor) r->goOn = 0;
        // The paint is told once its drawing has begun: the window's update area is taken.
        sys::Rect left{};
        if (r->kind == kWindowEventPaint) gPaintBegun = !sys::GetUpdateRect(r->window, &left, false);
        return 0;
    }
    if (callback >= kCallbackModuleItemActivated && callback <= kCallbackModuleItemTick) {
        auto* r = static_cast<ModuleItemWindowRecord*>(record);
        gHeard.push_back({target, callback, -1, 0, 0, r->item});
    }
    return 0;
}

// A fresh registry in which the test hears the item callbacks and, when
// asked, the window's own.
void Listen(bool windowEvents) {
    test_callbacks::StartHost();
    for (std::int32_t id = kCallbackModuleItemActivated; id <= kCallbackModuleItemTick; ++id)
        test_callbacks::Subscribe(id, Module);
    if (windowEvents) test_callbacks::Subscribe(kCallbackDocumentWindow, Module);
}

std::vector<std::int16_t> Kinds(std::int16_t callback = kCallbackDocumentWindow) {
    std::vector<std::int16_t> kinds;
    for (const Heard& h : gHeard)
        if (h.callback == callback) kinds.push_back(h.kind);
    return kinds;
}
std::vector<std::int16_t> Callbacks() {
    std::vector<std::int16_t> callbacks;
    for (const Heard& h : gHeard) callbacks.push_back(h.callback);
    return callbacks;
}

class WindowCallbackTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        gHeard.clear();
        gStopTicks = false;
        gTakeCursor = false;
        gCursorRequests.clear();
    }
    void TearDown() override {
        ScriptedProgramTest::TearDown();
    }
};

TEST_F(WindowCallbackTest, ASubscribedModuleHearsTheWindowsEventsAndMayStopATick) {
    sys::WindowHandle window = 0;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&window] {
        Listen(true);
        window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        gHeard.clear();
        const sys::Rect client = sys::GetClientRect(window);
        sys::SendWindowMessage(window, sys::kMessageSize, sys::kSizeRestored, (client.bottom << 16) | client.right);
        sys::MinMaxInfo info{};
        sys::SendWindowMessage(window, sys::kMessageGetMinMaxInfo, 0, reinterpret_cast<sys::LParam>(&info));
        EXPECT_GT(info.minTrackSize.x, 0) << "the window's own minimum comes first";
        sys::InvalidateWindowRect(window, nullptr, false);
        gPaintBegun = false;
        sys::UpdateWindow(window);
        EXPECT_TRUE(gPaintBegun);
        sys::SendWindowMessage(window, sys::kMessageNcActivate, 1, 0);
        const std::vector<Heard> expected{
            {kTargetFirstEligible, kCallbackDocumentWindow, kWindowEventSize, window, sys::kSizeRestored, nullptr},
            {kTargetFirstEligible, kCallbackDocumentWindow, kWindowEventMinimumSize, window,
             reinterpret_cast<std::intptr_t>(&info), nullptr},
            {kTargetFirstEligible, kCallbackDocumentWindow, kWindowEventPaint, window, 0, nullptr},
            {kTargetFirstEligible, kCallbackDocumentWindow, kWindowEventActivated, window, 0, nullptr},
            {kTargetFirstEligible, kCallbackDocumentWindow, kWindowEventAfterActivation, window, 0, nullptr}};
        EXPECT_EQ(gHeard, expected);
        gHeard.clear();
    });
    // The frame forwards its tick to the active document window.
    steps.push_back([&window] {
        EXPECT_EQ(Kinds(), std::vector<std::int16_t>{kWindowEventTick});
        ASSERT_FALSE(gHeard.empty());
        EXPECT_EQ(gHeard[0].window, window);

        // A stopped tick goes no further: the selected module item hears nothing.
        ItemRecord* item = AllocItemRecord(kItemModule, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemModule;
        DocumentRecord* document = GetDocumentRecord(static_cast<std::int16_t>(sys::GetWindowWordValue(window, 0) & 0xFF));
        ASSERT_NE(document, nullptr);
        document->currentItem = RefOf(item);
        gHeard.clear();
        sys::SendWindowMessage(window, sys::kMessageTimer, kApplicationTimerId, 0);
        EXPECT_EQ(Callbacks(), (std::vector<std::int16_t>{kCallbackDocumentWindow, kCallbackModuleItemTick}));
        EXPECT_EQ(gHeard.back().item, item);
        EXPECT_EQ(gHeard.back().target, kTargetEveryone) << "every module hears of its item";
        gStopTicks = true;
        gHeard.clear();
        sys::SendWindowMessage(window, sys::kMessageTimer, kApplicationTimerId, 0);
        EXPECT_EQ(Callbacks(), std::vector<std::int16_t>{kCallbackDocumentWindow});
        gStopTicks = false;

        // Without subscribers the window events are not sent; the item's still are.
        Listen(false);
        gHeard.clear();
        sys::SendWindowMessage(window, sys::kMessageTimer, kApplicationTimerId, 0);
        EXPECT_EQ(Callbacks(), std::vector<std::int16_t>{kCallbackModuleItemTick});
        Listen(true);

        // Activation under the Content tool tells the item's module; under the Item tool not.
        struct Case {
            std::int16_t tool;
            sys::WParam active;
            std::vector<std::int16_t> callbacks;
        };
        const Case cases[] = {
            {kToolContent, 0, {kCallbackModuleItemDeactivated}},
            {kToolContent, 1,
             {kCallbackDocumentWindow, kCallbackModuleItemActivated, kCallbackDocumentWindow}},
            {kToolItem, 0, {}},
            {kToolItem, 1, {kCallbackDocumentWindow, kCallbackDocumentWindow}},
        };
        const std::int16_t tool = CurrentTool;
        for (const Case& c : cases) {
            CurrentTool = c.tool;
            gHeard.clear();
            sys::SendWindowMessage(window, sys::kMessageNcActivate, c.active, 0);
            EXPECT_EQ(Callbacks(), c.callbacks) << "tool " << c.tool << " active " << c.active;
        }
        CurrentTool = tool;
        document->currentItem = kNoItem;
        if (CurrentItem == item) CurrentItem = nullptr;
        FreeItemRecord(item);

        gHeard.clear();
        DispatchMenuCommand(kCommandClose);
        EXPECT_FALSE(sys::IsWindow(window));
        EXPECT_EQ(Kinds(), std::vector<std::int16_t>{kWindowEventClose});
    });
    RunScript(std::move(steps));
}

// The cursor over the view is offered to a module first: one that answers
// has set it, and the program asks for none of its own.
TEST_F(WindowCallbackTest, AModuleMayTakeTheCursorOfTheView) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        Listen(true);
        test_callbacks::Subscribe(kCallbackCursorRequest, CursorModule);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        for (const bool take : {false, true}) {
            gTakeCursor = take;
            gHeard.clear();
            gCursorRequests.clear();
            sys::SendWindowMessage(window, sys::kMessageSetCursor, window, sys::MakeLong(sys::kHitClient, 512));
            const std::vector<std::int16_t> kinds = Kinds();
            EXPECT_NE(std::find(kinds.begin(), kinds.end(), kWindowEventCursor), kinds.end());
            EXPECT_EQ(gCursorRequests.empty(), take) << (take ? "taken by the module" : "the program's own");
        }
        gTakeCursor = false;
    });
    RunScript(std::move(steps));
}

// Alt over the page gives the grabber, but not over a point of the runaround
// path the document's edit mode shows: that press edits the point. The
// handles are tested at the mouse: over a corner handle the cursor resizes.
TEST_F(WindowCallbackTest, AltOverAnEditedRunaroundPointIsNoGrabber) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        Listen(false);
        test_callbacks::Subscribe(kCallbackCursorRequest, CursorModule);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const Fixed top = page.top + IntToFixed(100), left = page.left + IntToFixed(100);
        ItemRecord* box = AllocItemRecord(kItemPlain, true);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        box->geometry.box = {top, left, top + IntToFixed(100), left + IntToFixed(100)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        // A runaround path of its own, a little outside the box.
        const FixedPoint corners[] = {{top - IntToFixed(20), left - IntToFixed(20)},
                                      {top - IntToFixed(20), left + IntToFixed(120)},
                                      {top + IntToFixed(120), left + IntToFixed(120)},
                                      {top + IntToFixed(120), left - IntToFixed(20)},
                                      {top - IntToFixed(20), left - IntToFixed(20)}};
        box->runaroundType = 2;
        box->runaroundPath = NewEmptyPath();
        ASSERT_EQ(PathAddSubPathWithPoints(box->runaroundPath, corners, 5, 5, 0, 0), 0);
        PathData(box->runaroundPath)->flags |= kPathClosed;
        SetCurrentItem(box);
        CurrentTool = kToolItem;
        auto cursorAt = [&](FixedPoint p, std::uint16_t keys = kModifierAlt) {
            ASSERT_TRUE(UseCurrentDocumentPort());
            SetSpreadOrigin(1);
            const FixedPoint view = ScalePointToView(p.v, p.h);
            ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(view.h)), static_cast<std::int16_t>(FixedRoundToInt(view.v))};
            PortPointToScreen(&q);
            ResetViewOrigin();
            ModifierWord() = keys;
            GetCurrentEvent().h = q.h;
            GetCurrentEvent().v = q.v;
            sys::SetCursorPosition({q.h, q.v});
            gCursorRequests.clear();
            sys::SendWindowMessage(window, sys::kMessageSetCursor, window, sys::MakeLong(sys::kHitClient, 512));
        };
        const FixedPoint onPoint = corners[1], beside = {top + IntToFixed(50), left + IntToFixed(150)};
        CurrentDocument->settings.editFlags |= kEditModeRunaround;
        cursorAt(onPoint);
        ASSERT_FALSE(gCursorRequests.empty());
        EXPECT_NE(gCursorRequests.back(), 3) << "the point is edited, not the view grabbed";
        cursorAt(onPoint, 0);
        ASSERT_FALSE(gCursorRequests.empty());
        EXPECT_EQ(gCursorRequests.back(), 40) << "the hand over a corner point";
        cursorAt(onPoint, kModifierAlt | kModifierShift);
        ASSERT_FALSE(gCursorRequests.empty());
        EXPECT_EQ(gCursorRequests.back(), 15) << "Alt and Shift over a runaround point";
        cursorAt(beside);
        ASSERT_FALSE(gCursorRequests.empty());
        EXPECT_EQ(gCursorRequests.back(), 3) << "away from the points";
        CurrentDocument->settings.editFlags &= static_cast<std::uint16_t>(~kEditModeRunaround);
        cursorAt(onPoint);
        ASSERT_FALSE(gCursorRequests.empty());
        EXPECT_EQ(gCursorRequests.back(), 3) << "a runaround path not being edited";
        // Without Alt the box's own corner handle resizes it.
        cursorAt({top, left}, 0);
        ASSERT_FALSE(gCursorRequests.empty());
        EXPECT_EQ(gCursorRequests.back(), 4) << "the resize cursor over a handle";
        ModifierWord() = 0;
        SetCurrentItem(nullptr);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}


// The Content tool over the current picture box grabs the picture when the
// box holds one, also when its data is on disk only (purged, or not yet
// read from the document file); over an empty box it is the arrow.
TEST_F(WindowCallbackTest, TheContentToolGrabsAPictureWhoseDataIsOnDisk) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        Listen(false);
        test_callbacks::Subscribe(kCallbackCursorRequest, CursorModule);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const Fixed top = page.top + IntToFixed(100), left = page.left + IntToFixed(100);
        auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
        ASSERT_NE(box, nullptr);
        box->kind = kItemPictureBox;
        box->shape = kShapeRectangle;
        box->geometry.box = {top, left, top + IntToFixed(100), left + IntToFixed(100)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        SetCurrentItem(box);
        const std::int16_t tool = CurrentTool;
        CurrentTool = kToolContent;
        const Handle data = AllocateHandle(16);
        ASSERT_NE(data, kNoHandle);
        const struct {
            const char* what;
            Handle content;
            std::int32_t reference;
            std::int16_t cursor;
        } cases[] = {
            {"data in memory", data, 0, 3},
            {"data on disk only", kNoHandle, 5, 3},
            {"no picture", kNoHandle, 0, 0},
        };
        for (const auto& c : cases) {
            box->content = c.content;
            box->contentReference = c.reference;
            ASSERT_TRUE(UseCurrentDocumentPort());
            SetSpreadOrigin(1);
            const FixedPoint view = ScalePointToView(top + IntToFixed(50), left + IntToFixed(50));
            ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(view.h)), static_cast<std::int16_t>(FixedRoundToInt(view.v))};
            PortPointToScreen(&q);
            ResetViewOrigin();
            ModifierWord() = 0;
            GetCurrentEvent().h = q.h;
            GetCurrentEvent().v = q.v;
            sys::SetCursorPosition({q.h, q.v});
            gCursorRequests.clear();
            sys::SendWindowMessage(window, sys::kMessageSetCursor, window, sys::MakeLong(sys::kHitClient, 512));
            ASSERT_FALSE(gCursorRequests.empty()) << c.what;
            EXPECT_EQ(gCursorRequests.back(), c.cursor) << c.what;
        }
        box->content = kNoHandle;
        box->contentReference = 0;
        FreeHandle(data);
        CurrentTool = tool;
        SetCurrentItem(nullptr);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

std::vector<LockedViewCursorRecord> gLockedOffers;
bool gTakeLockedCursor = true;
std::uint32_t LockedCursorModule(void* record) {
    auto* r = static_cast<LockedViewCursorRecord*>(record);
    gLockedOffers.push_back(*r);
    if (gTakeLockedCursor) r->answer = 0;
    return 0;
}
std::vector<ItemRecord*> gModuleItemCursors;
std::uint32_t ModuleItemCursorModule(void* record) {
    gModuleItemCursors.push_back(static_cast<ModuleItemCursorRecord*>(record)->item);
    return 0;
}

// While modules lock the document the cursor is offered to them; over an
// item of a module under the Content tool the modules set the cursor.
TEST_F(WindowCallbackTest, LockedDocumentsAndModuleItemsLeaveTheCursorToModules) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        Listen(false);
        test_callbacks::Subscribe(kCallbackCursorRequest, CursorModule);
        test_callbacks::Subscribe(kCallbackLockedViewCursor, LockedCursorModule);
        test_callbacks::Subscribe(kCallbackModuleItemCursor, ModuleItemCursorModule);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const Fixed top = page.top + IntToFixed(100), left = page.left + IntToFixed(100);
        auto* item = static_cast<ModuleItemRecord*>(AllocItemRecord(kItemModule, true));
        item->kind = kItemModule;
        item->shape = kShapeRectangle;
        item->geometry.box = {top, left, top + IntToFixed(100), left + IntToFixed(100)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        item->moduleIndex = 0;
        RelinkItemAfter(item, spread);
        SetCurrentItem(item);
        CurrentTool = kToolContent;
        auto cursorAtCentre = [&] {
            ASSERT_TRUE(UseCurrentDocumentPort());
            SetSpreadOrigin(1);
            const FixedPoint view = ScalePointToView(top + IntToFixed(50), left + IntToFixed(50));
            ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(view.h)), static_cast<std::int16_t>(FixedRoundToInt(view.v))};
            PortPointToScreen(&q);
            ResetViewOrigin();
            ModifierWord() = 0;
            GetCurrentEvent().h = q.h;
            GetCurrentEvent().v = q.v;
            sys::SetCursorPosition({q.h, q.v});
            gCursorRequests.clear();
            gLockedOffers.clear();
            gModuleItemCursors.clear();
            sys::SendWindowMessage(window, sys::kMessageSetCursor, window, sys::MakeLong(sys::kHitClient, 512));
        };
        cursorAtCentre();
        EXPECT_TRUE(gLockedOffers.empty()) << "no lock, no offer";
        ASSERT_EQ(gModuleItemCursors.size(), 1u);
        EXPECT_EQ(gModuleItemCursors[0], item);
        EXPECT_TRUE(gCursorRequests.empty()) << "the modules set it";

        item->moduleIndex = -1;
        cursorAtCentre();
        EXPECT_TRUE(gModuleItemCursors.empty()) << "an item without its module";
        ASSERT_FALSE(gCursorRequests.empty());
        EXPECT_EQ(gCursorRequests.back(), 0);

        CurrentDocument->settings.optionFlags |= 0x0080;
        cursorAtCentre();
        ASSERT_EQ(gLockedOffers.size(), 1u);
        EXPECT_EQ(gLockedOffers[0].inView, 1);
        EXPECT_EQ(gLockedOffers[0].onSpread, 1);
        EXPECT_TRUE(gCursorRequests.empty()) << "the module took it";
        gTakeLockedCursor = false;
        cursorAtCentre();
        EXPECT_EQ(gLockedOffers.size(), 1u);
        EXPECT_FALSE(gCursorRequests.empty()) << "not taken: the program chooses";
        gTakeLockedCursor = true;
        CurrentDocument->settings.optionFlags &= ~0x0080u;
        SetCurrentItem(nullptr);
        CurrentTool = kToolItem;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}


std::uint32_t TakeCreation(void* record) {
    static_cast<CreationPressRecord*>(record)->taken = 1;
    return 0;
}

// The Content tool tells a module when its item is selected and left; a
// creation press is offered to modules first, and one that takes it leaves
// no item of the program's.
TEST_F(WindowCallbackTest, ModulesHearTheirItemSelectedUnderTheContentToolAndMayTakeACreationPress) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        Listen(false);
        SpreadRecord* spread = GetSpreadByIndex(1);
        ItemRecord* item = AllocItemRecord(kItemModule, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemModule;
        item->shape = kShapeRectangle;
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        item->geometry.box = {page.top + IntToFixed(50), page.left + IntToFixed(50), page.top + IntToFixed(90),
                              page.left + IntToFixed(90)};
        RelinkItemAfter(item, spread);
        const std::int16_t tool = CurrentTool;
        CurrentTool = kToolContent;
        SelectItem(nullptr);
        gHeard.clear();
        SelectItem(item);
        SelectItem(nullptr);
        EXPECT_EQ(Callbacks(), (std::vector<std::int16_t>{kCallbackModuleItemActivated, kCallbackModuleItemDeactivated}));
        CurrentTool = kToolItem;
        gHeard.clear();
        SelectItem(item);
        SelectItem(nullptr);
        EXPECT_TRUE(Callbacks().empty()) << "the Item tool edits no module content";
        CurrentTool = tool;
        ASSERT_EQ(ItemAt(spread->next), item) << "the module's item stands in front";

        // A module that takes the creation press: no box of the program's.
        test_callbacks::Subscribe(kCallbackCreationPress, TakeCreation);
        CurrentTool = ReturnTool = kToolRectangleTextBox;
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedPoint p = ScalePointToView(page.top + IntToFixed(300), page.left + IntToFixed(300));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        sys::InjectMouseMove({q.h, q.v});
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {q.h, q.v});
        sys::InjectMouseMove({static_cast<std::int16_t>(q.h + 40), static_cast<std::int16_t>(q.v + 40)});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {static_cast<std::int16_t>(q.h + 40), static_cast<std::int16_t>(q.v + 40)});
        gHeard.clear();
    });
    steps.push_back([] {
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(ItemAt(spread->next), nullptr);
        EXPECT_EQ(ItemAt(spread->next)->kind, kItemModule) << "no new text box was put in front";
        CurrentTool = ReturnTool = kToolItem;
        test_callbacks::StopHost();
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

struct ContentPress {
    ItemRecord* item;
    Fixed viewScale;
    std::int16_t rect[4];
};
std::vector<ContentPress> gContentPresses;

std::uint32_t HearContentPress(void* record) {
    const auto* r = static_cast<ModuleItemContentPressRecord*>(record);
    ContentPress press{r->item, r->viewScale, {}};
    std::copy(r->insideFrameRect, r->insideFrameRect + 4, press.rect);
    gContentPresses.push_back(press);
    return 0;
}

// A Content-tool press on a module's selected item hands the module the view
// scale and the item's rectangle inside its frame, in view pixels; the press
// that selects the item is not handed on.
TEST_F(WindowCallbackTest, AContentPressOnAModuleItemGivesItsRectangleInsideTheFrame) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ItemRecord* item = nullptr;
    static const auto PressItemMiddle = [] {
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedRect& box = item->geometry.box;
        const FixedPoint p = ScalePointToView((box.top + box.bottom) / 2, (box.left + box.right) / 2);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        sys::InjectMouseMove({q.h, q.v});
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {q.h, q.v});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {q.h, q.v});
    };
    steps.push_back([] {
        test_callbacks::StartHost();
        test_callbacks::Subscribe(kCallbackModuleItemContentPress, HearContentPress);
        SpreadRecord* spread = GetSpreadByIndex(1);
        item = AllocItemRecord(kItemModule, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemModule;
        item->shape = kShapeRectangle;
        item->frameWidth = IntToFixed(4);
        // Near the page's centre, where a zoom keeps it in view.
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        const Fixed v = (page.top + page.bottom) / 2, h = (page.left + page.right) / 2;
        item->geometry.box = {v - IntToFixed(20), h - IntToFixed(20), v + IntToFixed(20), h + IntToFixed(20)};
        RelinkItemAfter(item, spread);
        CurrentTool = ReturnTool = kToolContent;
        SetCurrentItem(nullptr);
        gContentPresses.clear();
        PressItemMiddle();
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentItem, item);
        EXPECT_TRUE(gContentPresses.empty()) << "the press that selects the item is not the module's";
    });
    for (const std::uint16_t zoomCommand : {0, 705}) {  // as it opens, 200 %
        steps.push_back([zoomCommand] {
            if (zoomCommand) DispatchMenuCommand(zoomCommand);
        });
        steps.push_back([] {
            gContentPresses.clear();
            SelectItem(item);
            PressItemMiddle();
        });
        steps.push_back([zoomCommand] {
            ASSERT_EQ(gContentPresses.size(), 1u) << zoomCommand;
            const ContentPress& press = gContentPresses[0];
            EXPECT_EQ(press.item, item);
            EXPECT_EQ(press.viewScale, CurrentDocument->settings.viewScale);
            static Fixed opened = 0;
            if (!zoomCommand) opened = press.viewScale;
            else EXPECT_EQ(press.viewScale, 2 * opened) << "200 %";
            // The item's shape at the view scale, less its 4-point frame on each side.
            const long frame = std::lround(4 * FixedToDouble(CurrentDocument->settings.viewScale));
            ASSERT_TRUE(UseCurrentDocumentPort());
            SetSpreadOrigin(1);
            ShortRect shape{};
            GetItemShapeScreenRect(item, &shape, false);
            ResetViewOrigin();
            const long expected[4] = {shape.left + frame, shape.top + frame, shape.right - frame, shape.bottom - frame};
            EXPECT_TRUE(std::equal(expected, expected + 4, press.rect))
                << zoomCommand << ": " << press.rect[0] << "," << press.rect[1] << "," << press.rect[2] << ","
                << press.rect[3] << " frame " << frame;
        });
    }
    steps.push_back([] {
        SetCurrentItem(nullptr);
        CurrentTool = ReturnTool = kToolItem;
        test_callbacks::StopHost();
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
