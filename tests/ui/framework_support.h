// Shared fixture of the framework tests: a started framework on the headless
// display with a manual clock, the program's texts and the fixture templates
// in the resource chain, a recording event callback, and a message filter
// that reads and answers the message boxes the framework shows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "tests/callback_subscriber.h"
#include "tests/program_resources.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/pending_error.h"

constexpr std::int16_t kTestTemplate = 9001;

struct EventSeen {
    std::uint32_t event;
    std::int32_t item;
    std::intptr_t data1;
    std::intptr_t data2;
};

struct TestWindow {
    std::int16_t kind = kWindowModal;
    std::vector<EventSeen> events;
    // Answers an event (the default answers the template query); may act on the window.
    std::function<std::int32_t(DialogEventRecord*)> answer;
    std::vector<std::string> boxes;  // texts of the message boxes shown
};

inline TestWindow& Rec() {
    static TestWindow window;
    return window;
}

inline void RecordingCallback(DialogEventRecord* e) {
    TestWindow& t = Rec();
    t.events.push_back({e->event, e->item, e->data1, e->data2});
    if (e->event == kEventTemplateQuery) {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(e->data1);
        answer->templateId = kTestTemplate;
        answer->kind = t.kind;
        e->result = kEventHandled;
    }
    if (t.answer) {
        std::int32_t r = t.answer(e);
        if (r >= 0) e->result = r;
    }
}

inline std::vector<std::uint32_t> EventCodes() {
    std::vector<std::uint32_t> codes;
    for (const EventSeen& e : Rec().events) codes.push_back(e.event);
    return codes;
}

// Reads the text of an open message box and presses its first button.
inline sys::MessageFilter gFrameworkFilter = nullptr;
inline bool BoxAnsweringFilter(int code, sys::QueuedMessage& m) {
    sys::WindowHandle active = sys::GetActiveWindow();
    if (active && sys::IsDialogWindow(active) && sys::GetDialogItem(active, sys::kIdStatic) &&
        !sys::GetWindowProperty(active, "test.answered")) {
        sys::SetWindowProperty(active, "test.answered", 1);
        Rec().boxes.push_back(sys::GetDialogItemText(active, sys::kIdStatic));
        sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
    }
    return gFrameworkFilter && gFrameworkFilter(code, m);
}

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        ASSERT_TRUE(sys::RegisterStandardControls());
        // Opened once; again when a test of the same program closed the chain.
        static std::int16_t fixture = 0;
        if (fixture == 0 || GetProgramResourceFile() == 0 || !FindResourceMapByRef(fixture)) {
            ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
            fixture = OpenResourceFileOnVolume(UI_FIXTURE, 0, kPermissionRead);
            ASSERT_GT(fixture, 0);
        }
        Rec() = TestWindow{};
        ClearPendingError();
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        gFrameworkFilter = sys::SetMessageFilter(BoxAnsweringFilter);
    }
    void TearDown() override {
        Rec().answer = nullptr;
        StopDialogFramework();
        DisposeWindowDataTable();
        test_callbacks::StopHost();
        sys::ResetWindowSystem();
    }
    // Opens a non-modal window of the test template.
    std::uint32_t OpenModeless(std::int16_t kind = kWindowModeless, std::intptr_t parameter = 0) {
        Rec().kind = kind;
        std::uint32_t id = 0;
        EXPECT_EQ(OpenDialogFromCallback(RecordingCallback, parameter, &id), 0u);
        EXPECT_NE(id, 0u);
        Pump();
        return id;
    }
    static void Pump() {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove)) {
            if (m.message == sys::kMessageQuit) break;
            if (sys::CallMessageFilter(sys::kFilterDialog, m)) continue;
            if (RouteFrameworkWindowMessage(m)) continue;
            sys::TranslateWindowMessage(m);
            sys::DispatchWindowMessage(m);
        }
    }
    static void Type(const std::string& text) {
        for (char c : text) {
            int scan = sys::KeyScanForCharacter(static_cast<char16_t>(c));
            sys::InjectKeyStroke(scan & 0xFF, (scan >> 8) & 7);
        }
    }
};
