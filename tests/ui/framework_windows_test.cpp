// Framework windows from a compiled template: the event sequence of every
// window kind, modal runs, closing and validation, timers, the current-window
// stack, start and stop.
#include "framework_support.h"
#include "tests/callback_subscriber.h"

#include <cstring>

namespace {

TEST_F(FrameworkTest, EveryKindHearsItsEventsInOrderWithTheCreationParameter) {
    for (std::int16_t kind : {kWindowDefault, kWindowModal, kWindowModeless, kWindowPalette}) {
        Rec() = TestWindow{};
        Rec().kind = kind;
        bool modal = kind == kWindowDefault || kind == kWindowModal;
        // A modal window is cancelled with Escape once it is up.
        Rec().answer = [&](DialogEventRecord* e) {
            if (e->event == kEventInitialise && modal) sys::InjectKeyStroke(sys::kKeyEscape);
            return -1;
        };
        std::uint32_t id = 0;
        ASSERT_EQ(OpenDialogFromCallback(RecordingCallback, 0x1234, &id), 0u) << kind;
        std::vector<std::uint32_t> opening{kEventTemplateQuery, kEventAfterCreation, kEventCreateControls,
                                           kEventInitialise};
        std::vector<std::uint32_t> codes = EventCodes();
        ASSERT_GE(codes.size(), 4u);
        EXPECT_EQ(std::vector<std::uint32_t>(codes.begin(), codes.begin() + 4), opening) << kind;
        EXPECT_EQ(Rec().events[0].data2, 0x1234) << kind;
        auto* rect = reinterpret_cast<InitialRectangle*>(Rec().events[3].data1);
        EXPECT_NE(rect, nullptr);
        std::int32_t exists = 0;
        WindowExists(id, &exists);
        if (modal) {
            // Only closed does a modal window return; Cancel asked first, then ended.
            EXPECT_EQ(exists, -1) << kind;
            std::vector<std::uint32_t> closing{kEventItemHit, kEventCloseRequest, kEventCancel, kEventWindowEnds};
            EXPECT_EQ(std::vector<std::uint32_t>(codes.begin() + 4, codes.end()), closing) << kind;
            EXPECT_EQ(GetLastDialogResult(), 1);
        } else {
            EXPECT_EQ(exists, static_cast<std::int32_t>(id)) << kind;
            EXPECT_EQ(codes.size(), 4u) << kind;
            ASSERT_EQ(PushCurrentWindow(id), 0u);
            bool closed = false;
            EXPECT_EQ(CloseCurrentDialog(kCloseAtOnce, 7, &closed), 0u);
            EXPECT_TRUE(closed);
            PopCurrentWindow();
            EXPECT_EQ(Rec().events.back().event, kEventWindowEnds);
            EXPECT_EQ(Rec().events.back().data1, 7);
        }
    }
}

TEST_F(FrameworkTest, CloseModesAskValidateAndKeepARefusingWindow) {
    std::uint32_t refuse = 0;
    Rec().answer = [&](DialogEventRecord* e) { return e->event == refuse ? kEventRefused : -1; };
    std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    struct Case {
        std::int16_t mode;
        std::uint32_t refused;  // the event the callback refuses, 0 none
        std::vector<std::uint32_t> events;
        bool closed;
    };
    std::vector<Case> cases{
        {kCloseCancel, kEventCloseRequest, {kEventCloseRequest}, false},
        {kCloseAccept, kEventValidate, {kEventValidate}, false},
        {kCloseAccept, kEventBeforeAccept, {kEventValidate, kEventBeforeAccept}, false},
        {kCloseAccept, 0, {kEventValidate, kEventBeforeAccept, kEventAccept, kEventWindowEnds}, true},
    };
    for (const Case& c : cases) {
        refuse = c.refused;
        Rec().events.clear();
        bool closed = true;
        EXPECT_EQ(CloseCurrentDialog(c.mode, 0, &closed), 0u);
        EXPECT_EQ(closed, c.closed) << c.mode << " " << c.refused;
        EXPECT_EQ(EventCodes(), c.events) << c.mode << " " << c.refused;
    }
    EXPECT_EQ(GetLastDialogResult(), 2);
    std::int32_t exists = 0;
    WindowExists(id, &exists);
    EXPECT_EQ(exists, -1);
    PopCurrentWindow();
}

TEST_F(FrameworkTest, ModalOkValidatesAndARefusalKeepsTheWindowUp) {
    int validations = 0;
    Rec().answer = [&](DialogEventRecord* e) {
        if (e->event == kEventInitialise) sys::InjectKeyStroke(sys::kKeyReturn);
        if (e->event == kEventValidate && ++validations == 1) {
            sys::InjectKeyStroke(sys::kKeyReturn);  // a second try is accepted
            return kEventRefused;
        }
        return -1;
    };
    std::uint32_t id = 0;
    ASSERT_EQ(OpenDialogFromCallback(RecordingCallback, 0, &id), 0u);
    EXPECT_EQ(validations, 2);
    EXPECT_EQ(GetLastDialogResult(), 2);
    std::vector<std::uint32_t> codes = EventCodes();
    EXPECT_EQ(codes.back(), kEventWindowEnds);
    EXPECT_EQ(codes[codes.size() - 2], kEventAccept);
}

TEST_F(FrameworkTest, AOneShotTimerFiresAgainOnlyWhenRearmed) {
    int fired = 0;
    Rec().answer = [&](DialogEventRecord* e) {
        if (e->event == kEventInitialise) {
            std::uint32_t timer = 0;
            EXPECT_EQ(StartWindowTimer(100, 42, &timer), 0u);
        }
        if (e->event == kEventTimer) {
            auto* data = reinterpret_cast<TimerEventData*>(e->data1);
            EXPECT_EQ(data->data, 42);
            if (++fired < 3) data->rearm = 50;
            else EndCurrentDialog(5);  // the third time ends the modal run
        }
        return -1;
    };
    std::uint32_t id = 0;
    ASSERT_EQ(OpenDialogFromCallback(RecordingCallback, 0, &id), 0u);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(GetLastDialogResult(), 5);

    // Without a re-arm a timer fires once.
    fired = 0;
    Rec().answer = [&](DialogEventRecord* e) {
        if (e->event == kEventTimer) ++fired;
        return -1;
    };
    std::uint32_t modeless = OpenModeless();
    PushCurrentWindow(modeless);
    std::uint32_t timer = 0;
    StartWindowTimer(30, 1, &timer);
    PopCurrentWindow();
    for (int i = 0; i < 10; ++i) {
        sys::AdvanceManualClock(20);
        Pump();
    }
    EXPECT_EQ(fired, 1);
}

TEST_F(FrameworkTest, ATimerStoppedFromItsOwnEventStopsWithoutAnError) {
    int fired = 0;
    std::uint32_t stopResult = 99;
    Rec().answer = [&](DialogEventRecord* e) {
        if (e->event == kEventTimer) {
            ++fired;
            reinterpret_cast<TimerEventData*>(e->data1)->rearm = 20;  // a periodic timer ...
            if (fired == 2) stopResult = StopWindowTimer(static_cast<std::uint32_t>(e->data2));  // ... stopped
        }
        return -1;
    };
    std::uint32_t modeless = OpenModeless();
    PushCurrentWindow(modeless);
    std::uint32_t timer = 0;
    StartWindowTimer(20, 2, &timer);
    PopCurrentWindow();
    for (int i = 0; i < 10; ++i) {
        sys::AdvanceManualClock(20);
        Pump();
    }
    EXPECT_EQ(stopResult, 0u);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(StopWindowTimer(timer), kFrameworkOutOfRange) << "it is gone";
}

TEST_F(FrameworkTest, StartAndStopTwiceAreHarmlessAndStopCancelsOpenWindows) {
    std::int32_t classes = CountControlClasses();
    EXPECT_GT(classes, 0);
    EXPECT_EQ(StartDialogFramework(), 0u);
    EXPECT_EQ(CountControlClasses(), classes);
    std::uint32_t id = OpenModeless();
    Rec().events.clear();
    EXPECT_EQ(StopDialogFramework(), 0u);
    std::vector<std::uint32_t> expected{kEventCloseRequest, kEventCancel, kEventWindowEnds};
    EXPECT_EQ(EventCodes(), expected);
    EXPECT_FALSE(IsDialogFrameworkStarted());
    EXPECT_EQ(CountControlClasses(), 0);
    EXPECT_EQ(StopDialogFramework(), 0u);
    EXPECT_EQ(GetFrameworkSystemWindow(id), 0u);
    // A window that refuses to close is still destroyed, without looping.
    ASSERT_EQ(StartDialogFramework(), 0u);
    Rec().answer = [](DialogEventRecord* e) { return e->event == kEventCloseRequest ? kEventRefused : -1; };
    std::uint32_t stubborn = OpenModeless();
    sys::WindowHandle w = GetFrameworkSystemWindow(stubborn);
    EXPECT_EQ(StopDialogFramework(), 0u);
    EXPECT_FALSE(sys::IsWindow(w));
    ASSERT_EQ(StartDialogFramework(), 0u);
}

TEST_F(FrameworkTest, StopFlagsDestroyAtOnceOrPassOverWithoutAsking) {
    std::uint32_t plain = OpenModeless();
    std::uint32_t atOnce = OpenModeless();
    std::uint32_t passedOver = OpenModeless();
    ASSERT_EQ(SetWindowRecordFlags(atOnce, kWindowDestroyAtStop | kWindowPassOverAtStop, kWindowDestroyAtStop), 0u);
    ASSERT_EQ(PushCurrentWindow(passedOver), 0u);
    ASSERT_EQ(SetWindowRecordFlags(0, kWindowPassOverAtStop, 0xFFFFFFFF), 0u);  // the current window
    PopCurrentWindow();
    std::uint32_t flags = 0;
    ASSERT_EQ(GetWindowRecordFlags(passedOver, &flags), 0u);
    EXPECT_EQ(flags, kWindowPassOverAtStop);
    EXPECT_EQ(SetWindowRecordFlags(9999, kWindowDestroyAtStop, kWindowDestroyAtStop), kFrameworkNoWindow);

    std::vector<std::pair<std::uint32_t, std::uint32_t>> heard;  // (window, event)
    Rec().answer = [&heard](DialogEventRecord* e) {
        std::uint32_t id = 0;
        GetCurrentWindowId(&id);
        heard.push_back({id, e->event});
        return -1;
    };
    EXPECT_EQ(StopDialogFramework(), 0u);
    auto asked = [&heard](std::uint32_t id) {
        for (auto [w, event] : heard)
            if (w == id && event == kEventCloseRequest) return true;
        return false;
    };
    EXPECT_TRUE(asked(plain));
    EXPECT_FALSE(asked(atOnce));
    EXPECT_FALSE(asked(passedOver));
    for (std::uint32_t id : {plain, atOnce, passedOver}) EXPECT_EQ(GetFrameworkSystemWindow(id), 0u);
    Rec().answer = nullptr;
    ASSERT_EQ(StartDialogFramework(), 0u);
}

TEST_F(FrameworkTest, ControlTabArrivesAsTheTabPageCommand) {
    std::uint32_t id = OpenModeless();
    (void)id;
    sys::InjectKeyStroke(sys::kKeyTab, 2);
    sys::InjectKeyStroke(sys::kKeyTab, 3);
    Pump();
    std::vector<std::int32_t> commands;
    for (const EventSeen& e : Rec().events)
        if (e.event == kEventItemHit) commands.push_back(e.item);
    std::vector<std::int32_t> expected{kCommandNextTabPage, kCommandPreviousTabPage};
    EXPECT_EQ(commands, expected);
}

// Every failing call sets the pair and offers it to the modules once; the
// pair survives a module that itself calls a failing function.
int gOffers = 0;
bool CountingDispatcher(std::int16_t callback, void* record) {
    if (callback != kCallbackFrameworkError) return false;
    ++gOffers;
    EXPECT_NE(static_cast<FrameworkErrorCallbackRecord*>(record)->code, 0u);
    std::uint32_t* none = nullptr;
    FindWindowRecord(none, nullptr);  // fails again inside the offer
    return true;
}

TEST_F(FrameworkTest, EveryFailureSetsThePairAndIsOfferedOnce) {
    test_callbacks::Listen({kCallbackFrameworkError}, CountingDispatcher);
    std::uint32_t missing = 999;
    struct Case {
        const char* name;
        std::function<std::uint32_t()> call;
        std::uint32_t code;
    };
    std::vector<Case> cases{
        {"null out", [] { return GetCurrentWindowId(nullptr); }, kFrameworkBadArgument},
        {"no record", [&] { return FindWindowRecord(&missing, nullptr); }, kFrameworkNoWindow},
        {"empty stack", [] { return PopCurrentWindow(); }, kFrameworkNoWindow},
        {"no window", [] { return CreateEditField(10, 0, 0, 4, 0, 1, 27); }, kFrameworkNoWindow},
        {"free entry", [] {
             DataContainer c = kNoHandle;
             NewDataContainer(0, &c);
             void* p = nullptr;
             std::uint32_t code = GetContainerEntryPtr(c, 3, &p);
             LastErrorPair pair = GetLastFrameworkError();
             DisposeDataContainer(c);
             RestoreFrameworkError(pair);
             return code;
         }, kFrameworkFreeEntry},
    };
    for (const Case& c : cases) {
        gOffers = 0;
        EXPECT_EQ(c.call(), c.code) << c.name;
        EXPECT_EQ(GetLastFrameworkError().code, c.code) << c.name;
        EXPECT_EQ(gOffers, 1) << c.name;
    }
    // A call that succeeds clears the pair.
    std::uint32_t id = 0;
    EXPECT_EQ(GetCurrentWindowId(&id), 0u);
    EXPECT_EQ(GetLastFrameworkError().code, 0u);
}

TEST_F(FrameworkTest, ContainerEntriesKeepTheirDataAndSizes) {
    DataContainer c = kNoHandle;
    ASSERT_EQ(NewDataContainer(0, &c), 0u);
    std::uint32_t a = 0, b = 0;
    void* pa = nullptr;
    ASSERT_EQ(AllocContainerEntry(c, 5, &a, &pa), 0u);
    std::memcpy(pa, "abcd", 5);
    ASSERT_EQ(AllocContainerEntry(c, 300, &b, nullptr), 0u);
    std::int32_t size = 0;
    GetContainerEntrySize(c, a, &size);
    EXPECT_EQ(size, 8);  // rounded up to 4 bytes
    char read[5] = {};
    EXPECT_EQ(EditContainerEntryBytes(c, a, 0, kEntryRead, 5, read), 0u);
    EXPECT_STREQ(read, "abcd");
    EXPECT_EQ(EditContainerEntryBytes(c, a, 6, kEntryRead, 5, read), kFrameworkOutOfRange);
    EXPECT_EQ(FreeContainerEntry(c, a), 0u);
    EXPECT_EQ(GetContainerEntrySize(c, a, &size), kFrameworkFreeEntry);
    std::uint32_t again = 0;
    ASSERT_EQ(AllocContainerEntry(c, 4, &again, nullptr), 0u);
    EXPECT_EQ(again, a);  // the free entry is reused
    EXPECT_EQ(DisposeDataContainer(c), 0u);
}

}  // namespace

namespace {

TEST_F(FrameworkTest, ApplyAndAcceptKeepTheWindowAndRevertComesFromTheKeyboard) {
    std::uint32_t id = OpenModeless();
    PushCurrentWindow(id);
    Rec().events.clear();
    EXPECT_EQ(PressApplyButton(), 0u);
    EXPECT_EQ(AcceptWithoutClosing(), 0u);
    std::vector<std::uint32_t> expected{kEventValidate, kEventBeforeAccept, kEventApply, kEventBeforeAccept,
                                        kEventAccept};
    EXPECT_EQ(EventCodes(), expected);
    PopCurrentWindow();
    std::int32_t exists = 0;
    WindowExists(id, &exists);
    EXPECT_EQ(exists, static_cast<std::int32_t>(id));
    Rec().events.clear();
    sys::InjectKeyStroke('Z', 3);  // Control+Shift+Z
    sys::InjectKeyStroke('Z', 2);  // Control+Z alone is not the framework's
    Pump();
    // Each press and release of Control and Shift is told as it happens.
    std::vector<std::uint32_t> others;
    int modifierChanges = 0;
    for (std::uint32_t code : EventCodes()) {
        if (code == kEventModifiersChanged) modifierChanges++;
        else others.push_back(code);
    }
    EXPECT_EQ(others, std::vector<std::uint32_t>{kEventRevert});
    EXPECT_EQ(modifierChanges, 6);
}

TEST_F(FrameworkTest, WindowMouseTrackingReportsMovesAndTheRelease) {
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventDoubleClick) BeginWindowMouseTracking(9);
        return -1;
    };
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    PushCurrentWindow(id);
    EXPECT_EQ(BeginWindowMouseTracking(9), 0u);
    PopCurrentWindow();
    sys::WindowHandle check = sys::GetDialogItem(dialog, 12);
    sys::Rect r = sys::GetWindowRect(check);
    sys::Point over{r.left + 2, r.top + 2};
    sys::Point inside = sys::ClientToScreen(dialog, {2, 2});
    sys::InjectMouseMove(over);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, over);
    sys::InjectMouseMove(inside);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, inside);
    Pump();
    std::vector<EventSeen> seen;
    for (const EventSeen& e : Rec().events)
        if (e.event == kEventMouseTracked || e.event == kEventTrackingEnded) seen.push_back(e);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().event, kEventMouseTracked);
    EXPECT_EQ(seen.front().item, 12);
    EXPECT_EQ(seen.front().data2, 9);
    EXPECT_EQ(seen.back().event, kEventTrackingEnded);
    EXPECT_EQ(seen.back().item, -1);
    EXPECT_EQ(seen.back().data1, static_cast<std::intptr_t>(sys::MakeLong(2, 2)));
    EXPECT_EQ(sys::GetCaptureWindow(), 0u);
}

TEST_F(FrameworkTest, AStartThatRunsOutOfMemoryLeavesTheFrameworkStopped) {
    StopDialogFramework();
    std::int32_t handles = CountLiveHandles();
    for (std::int64_t successes : {0, 1, 2, 3, 4, 5}) {
        FailAllocationsAfter(successes);
        std::uint32_t code = StartDialogFramework();
        StopFailingAllocations();
        EXPECT_EQ(code, kFrameworkMemoryShort) << successes;
        EXPECT_EQ(GetLastFrameworkError().detail, static_cast<std::uint16_t>(kMemoryFull)) << successes;
        EXPECT_FALSE(IsDialogFrameworkStarted()) << successes;
        EXPECT_EQ(CountLiveHandles(), handles) << successes;  // nothing half-made is kept
    }
    EXPECT_EQ(StartDialogFramework(), 0u);
}

}  // namespace

// A window that asks is told which of its controls took the focus; one
// that does not ask hears nothing.
TEST_F(FrameworkTest, AWindowThatAsksHearsWhichControlTookTheFocus) {
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    sys::WindowHandle check = sys::GetDialogItem(dialog, 12);
    sys::WindowHandle ok = sys::GetDialogItem(dialog, sys::kIdOk);
    ASSERT_NE(check, 0u);
    ASSERT_NE(ok, 0u);
    auto focusEvents = [] {
        std::vector<std::pair<std::int32_t, std::intptr_t>> seen;
        for (const EventSeen& e : Rec().events)
            if (e.event == kEventControlFocused) seen.emplace_back(e.item, e.data1);
        return seen;
    };
    Rec().events.clear();
    sys::SetFocusWindow(check);
    EXPECT_TRUE(focusEvents().empty());

    ASSERT_EQ(SetWindowRecordFlags(id, kWindowFocusEvents, kWindowFocusEvents), 0u);
    sys::SetFocusWindow(ok);
    sys::SetFocusWindow(ok);  // no move, nothing told
    sys::SetFocusWindow(check);
    using Seen = std::vector<std::pair<std::int32_t, std::intptr_t>>;
    EXPECT_EQ(focusEvents(), (Seen{{sys::kIdOk, kFocusGained}, {12, kFocusGained}}));
}
