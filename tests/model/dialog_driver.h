// Dialogs driven on the headless display as a user would: each time the
// dialog waits, the next step types into its fields and presses a button;
// the alerts it raises are answered and kept. A dialog still open after the
// steps is cancelled.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/preference_records.h"
#include "model_fixture.h"
#include "platform/graphics_device.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"

inline std::vector<std::function<void(sys::WindowHandle)>> gSteps;
inline std::size_t gNextStep = 0;
inline std::vector<std::string> gAlerts;
inline std::string gFocusAfterAlert;

inline void DriveDialog(void*) {
    const sys::WindowHandle dialog = sys::GetActiveWindow();
    if (!dialog || !sys::IsDialogWindow(dialog) || sys::GetDialogItem(dialog, sys::kIdOk) == 0) return;
    if (sys::GetWindowProperty(dialog, "test.busy")) return;
    sys::SetWindowProperty(dialog, "test.busy", 1);
    if (gNextStep < gSteps.size()) gSteps[gNextStep++](dialog);
    else sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
    sys::SetWindowProperty(dialog, "test.busy", 0);
}

inline std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.push_back(question.text ? question.text : "");
    return 1;
}

inline void PressButton(sys::WindowHandle dialog, std::uint32_t id) {
    sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(id, sys::kButtonClicked),
                           sys::GetDialogItem(dialog, id));
}
inline void PressOk(sys::WindowHandle dialog) { PressButton(dialog, sys::kIdOk); }

// The step that types the texts into their fields and presses OK.
inline std::function<void(sys::WindowHandle)> Type(std::vector<std::pair<std::uint32_t, std::string>> fields) {
    return [fields](sys::WindowHandle dialog) {
        for (const auto& [item, text] : fields) sys::SetDialogItemText(dialog, item, text);
        PressOk(dialog);
        // Where the focus went when OK was refused.
        const sys::WindowHandle focus = sys::GetFocusWindow();
        gFocusAfterAlert = focus ? std::to_string(sys::GetWindowId(focus)) : "";
    };
}

inline std::string Text(sys::WindowHandle dialog, std::uint32_t item) { return sys::GetDialogItemText(dialog, item); }

class DialogDriverTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        ASSERT_TRUE(sys::RegisterStandardControls());
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_TRUE(LoadApplicationPreferences());
        ASSERT_TRUE(LoadDefaultDocumentPreferences());
        gSteps.clear();
        gNextStep = 0;
        gAlerts.clear();
        gFocusAfterAlert.clear();
        sys::SetIdleHook(DriveDialog, nullptr);
        previousHook = SetAlertAnswerHook(RecordAlert);
    }
    void TearDown() override {
        SetAlertAnswerHook(previousHook);
        sys::SetIdleHook(nullptr, nullptr);
        sys::ResetWindowSystem();
        ForgetPreferenceRecords();
        CloseAllResourceFiles();
        ModelTest::TearDown();
    }
    AlertAnswerHook previousHook = nullptr;
};
