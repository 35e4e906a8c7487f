// The current event's ticks and the order in which the loop offers a
// message: modules, the modeless window, style sheet keys, the tables, dispatch.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/geometry_work.h"
#include "model/document.h"
#include "shell/message_loop.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "tests/callback_subscriber.h"
#include "ui/current_event.h"
#include "ui/framework_errors.h"

namespace {

TEST(QueueEventRecord, TimesAreTicksOfASixtiethOfASecond) { EXPECT_EQ(MillisecondsToTicks(1000), 60u); }

std::vector<std::uint32_t> gCommands;
std::vector<std::uint32_t> gKeys;
std::uint16_t gKeyModifiers = 0;
bool gModuleSwallows = false;
std::vector<StyleSheetKey> gStyleKeys;

sys::LResult RecordingProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                sys::LParam lParam) {
    if (message == sys::kMessageCommand) gCommands.push_back(static_cast<std::uint32_t>(wParam & 0xFFFF));
    if (message == sys::kMessageKeyDown && wParam >= 'A' && wParam <= 'Z') {
        gKeys.push_back(static_cast<std::uint32_t>(wParam));
        gKeyModifiers = GetCurrentEvent().modifiers;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

bool SwallowingModules(std::int16_t callback, void* record) {
    QueueEventRecord* event = static_cast<ModuleEventRecord*>(record)->event;
    if (callback != kCallbackEvent || !gModuleSwallows || event->message == sys::kMessagePaint) return false;
    event->message = 0;
    return true;
}

int StyleKeys(StyleSheetKey* keys, int capacity) {
    int n = 0;
    for (const StyleSheetKey& key : gStyleKeys)
        if (n < capacity) keys[n++] = key;
    return n;
}

sys::AcceleratorHandle Table(std::uint16_t key, std::uint16_t flags, std::uint16_t command) {
    return sys::NewAcceleratorTable({sys::AcceleratorEntry{
        static_cast<std::uint16_t>(flags | sys::kAcceleratorVirtualKey | sys::kAcceleratorLast), key, command, 0}});
}

class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        sys::WindowClass windowClass;
        windowClass.name = "Loop Test";
        windowClass.procedure = RecordingProcedure;
        ASSERT_NE(sys::RegisterWindowClass(windowClass), 0);
        frame = sys::CreateWindowWithClass(0, "Loop Test", "frame", sys::kStyleOverlapped | sys::kStyleVisible, 0, 0, 300, 200, 0, 0, 0,
                                           nullptr);
        other = sys::CreateWindowWithClass(0, "Loop Test", "palette", sys::kStylePopup | sys::kStyleVisible, 10, 10, 50, 50, frame, 0, 0,
                                           nullptr);
        ASSERT_NE(frame, 0u);
        MessageLoopTables tables;
        tables.frame = frame;
        tables.main = Table('B', sys::kAcceleratorControl, 100);
        tables.style = Table('B', sys::kAcceleratorControl | sys::kAcceleratorShift, 300);
        tables.functionKeys = Table(sys::kKeyF1 + 4, 0, 500);
        SetMessageLoopTables(tables);
        test_callbacks::Listen({kCallbackEvent}, SwallowingModules);
        SetStyleSheetKeySource(StyleKeys);
        gCommands.clear();
        gKeys.clear();
        gModuleSwallows = false;
        gStyleKeys.clear();
    }
    void TearDown() override {
        SetMessageLoopTables({});
        test_callbacks::StopHost();
        SetStyleSheetKeySource(nullptr);
        OpenDocumentWindowCount = savedCount;
        CurrentDocumentSlot = savedSlot;
        sys::ResetWindowSystem();
    }
    // Presses a key on a window and answers how the loop routed its key-down.
    MessageRoute Press(sys::WindowHandle window, int key, int modifiers) {
        sys::SetFocusWindow(window);
        sys::InjectKeyStroke(key, modifiers);
        MessageRoute route = MessageRoute::kWheel;
        sys::QueuedMessage message;
        while (sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekRemove)) {
            MessageRoute r = RouteQueuedMessage(message);
            if (message.message == sys::kMessageKeyDown && message.wParam == static_cast<sys::WParam>(key)) route = r;
        }
        return route;
    }
    sys::WindowHandle frame = 0, other = 0;
    std::int32_t savedCount = OpenDocumentWindowCount;
    std::int16_t savedSlot = CurrentDocumentSlot;
};

TEST_F(MessageLoopTest, EachStageTakesWhatItOwns) {
    struct Case { const char* what; bool onFrame; int key; int modifiers; MessageRoute route; std::uint32_t command; };
    const Case cases[] = {
        {"main table on the frame", true, 'B', 2, MessageRoute::kMainTable, 100},
        {"no main table for other windows", false, 'B', 2, MessageRoute::kDispatched, 0},
        {"style table for any window", false, 'B', 3, MessageRoute::kStyleTable, 300},
        {"function keys for any window", false, sys::kKeyF1 + 4, 0, MessageRoute::kFunctionKeyTable, 500},
        {"a plain key is dispatched", true, 'Q', 0, MessageRoute::kDispatched, 0},
    };
    for (const Case& c : cases) {
        gCommands.clear();
        EXPECT_EQ(Press(c.onFrame ? frame : other, c.key, c.modifiers), c.route) << c.what;
        if (c.command != 0) {
            ASSERT_EQ(gCommands.size(), 1u) << c.what;
            EXPECT_EQ(gCommands[0], c.command) << c.what;
        } else {
            EXPECT_TRUE(gCommands.empty()) << c.what;
        }
    }
}

TEST_F(MessageLoopTest, AModuleThatConsumesTheEventSwallowsIt) {
    gModuleSwallows = true;
    EXPECT_EQ(Press(frame, 'B', 2), MessageRoute::kModule);
    EXPECT_TRUE(gCommands.empty());
    EXPECT_TRUE(gKeys.empty());
}

TEST_F(MessageLoopTest, AStyleSheetKeySkipsTheAcceleratorTables) {
    OpenDocumentWindowCount = 2;
    CurrentDocumentSlot = 0;
    gStyleKeys = {StyleSheetKey{'B', 0, kModifierShift | kModifierControl}};
    EXPECT_EQ(Press(frame, 'B', 3), MessageRoute::kDispatched);
    EXPECT_TRUE(gCommands.empty());
    EXPECT_EQ(gKeys, std::vector<std::uint32_t>{'B'});
    EXPECT_EQ(gKeyModifiers, kModifierShift | kModifierControl);
    // The modifier set must be equal: Control alone is not the style sheet's key.
    EXPECT_EQ(Press(frame, 'B', 2), MessageRoute::kMainTable);
    // Without a document no key is a style sheet's.
    CurrentDocumentSlot = -1;
    EXPECT_EQ(Press(frame, 'B', 3), MessageRoute::kStyleTable);
}

TEST(EventTicks, KeepGrowingPastSixteenDays) {
    // Milliseconds times 3 leave 32 bits after 16.5 days of uptime.
    const std::uint32_t days[] = {1'000'000'000u, 1'500'000'000u, 2'000'000'000u, 4'000'000'000u};
    std::uint32_t previous = 0;
    for (std::uint32_t ms : days) {
        EXPECT_GT(MillisecondsToTicks(ms), previous) << ms;
        EXPECT_EQ(MillisecondsToTicks(ms), static_cast<std::uint32_t>(std::uint64_t{ms} * 3 / 50)) << ms;
        previous = MillisecondsToTicks(ms);
    }
}

TEST_F(MessageLoopTest, AStyleSheetKeyAnswersKeyDownsOnly) {
    OpenDocumentWindowCount = 2;
    CurrentDocumentSlot = 0;
    // A keypad 1 equivalent (virtual key 0x61) must not take every typed "a".
    gStyleKeys = {StyleSheetKey{0x61, 0x4F, 0}};
    QueueEventRecord event{};
    event.wParam = 0x61;
    event.lParam = 0x4F0001;
    event.message = sys::kMessageKeyDown;
    EXPECT_TRUE(IsStyleSheetShortcut(event));
    event.message = sys::kMessageChar;
    EXPECT_FALSE(IsStyleSheetShortcut(event));
}

TEST_F(MessageLoopTest, LeftPressesAreCountedAndTheEventFilled) {
    std::uint16_t before = GetMousePressCount();
    gModuleSwallows = true;
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, sys::Point{20, 30});
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, sys::Point{20, 30});
    sys::QueuedMessage message;
    while (sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekRemove)) RouteQueuedMessage(message);
    EXPECT_EQ(GetMousePressCount(), before + 1);
    // The press counter is the edit buffer's recapture counter.
    EXPECT_EQ(static_cast<std::uint16_t>(EditRecaptureCounter()), GetMousePressCount());
    EXPECT_EQ(GetCurrentEvent().h, 20);
    EXPECT_EQ(GetCurrentEvent().v, 30);
}

// The old wheel driver's message goes up from the focus as a standard wheel
// message until a window answers; the current event keeps the last message.
std::vector<std::pair<sys::WindowHandle, sys::WParam>> gWheels;
sys::LResult WheelProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageMouseWheel) {
        gWheels.push_back({window, wParam});
        return sys::GetWindowId(window) == 7 ? 1 : 0;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

TEST_F(MessageLoopTest, TheOldWheelMessageClimbsFromTheFocusUntilAnswered) {
    sys::WindowClass wheelClass;
    wheelClass.name = "Wheel Test";
    wheelClass.procedure = WheelProcedure;
    ASSERT_NE(sys::RegisterWindowClass(wheelClass), 0);
    const sys::WindowHandle answering = sys::CreateWindowWithClass(
        0, "Wheel Test", "", sys::kStyleChild | sys::kStyleVisible, 0, 0, 100, 100, frame, 7, 0, nullptr);
    const sys::WindowHandle middle = sys::CreateWindowWithClass(
        0, "Wheel Test", "", sys::kStyleChild | sys::kStyleVisible, 0, 0, 50, 50, answering, 8, 0, nullptr);
    const sys::WindowHandle field = sys::CreateWindowWithClass(
        0, "Wheel Test", "", sys::kStyleChild | sys::kStyleVisible, 0, 0, 20, 20, middle, 9, 0, nullptr);
    MessageLoopTables tables = GetMessageLoopTables();
    tables.wheelMessage = 0xC123;
    SetMessageLoopTables(tables);
    sys::SetFocusWindow(field);
    GetCurrentEvent().message = 0x1234;
    gWheels.clear();
    sys::QueuedMessage message{};
    message.window = field;
    message.message = 0xC123;
    message.wParam = 0xABCDFF88;  // the distance is the low 16 bits: -120
    message.lParam = 0x00500040;
    EXPECT_EQ(RouteQueuedMessage(message), MessageRoute::kWheel);
    const sys::WParam expected = sys::WParam{0xFF88} << 16;
    const std::vector<std::pair<sys::WindowHandle, sys::WParam>> climbed = {
        {field, expected}, {middle, expected}, {answering, expected}};
    EXPECT_EQ(gWheels, climbed) << "stops at the window that answers";
    EXPECT_EQ(GetCurrentEvent().message, 0x1234) << "the current event is left as it was";
}

}  // namespace
