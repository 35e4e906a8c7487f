// Shared fixture of the dialog and control tests: a fresh window system on
// the headless display with a manual clock, the fixture module's dialogs,
// and helpers that type and click.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/window.h"

inline std::vector<uint8_t> LoadFixtureDialog(uint16_t id) {
    sys::ModuleResourceTable table;
    EXPECT_EQ(sys::ReadModuleResources(CONTROLS_FIXTURE, table), sys::ModuleError::kNone);
    const sys::ModuleResourceEntry* e =
        sys::FindModuleResource(table, sys::ResourceKey::Id(sys::kResourceTypeDialog), sys::ResourceKey::Id(id));
    std::vector<uint8_t> data;
    if (e) {
        EXPECT_TRUE(sys::LoadModuleResource(table, *e, data));
    }
    return data;
}

inline sys::DialogTemplate FixtureTemplate(uint16_t id) {
    std::vector<uint8_t> data = LoadFixtureDialog(id);
    sys::DialogTemplate t;
    EXPECT_EQ(sys::ParseDialogTemplate(data.data(), data.size(), t), sys::DialogTemplateError::kNone);
    return t;
}

// What a test dialog's procedure saw.
struct DialogLog {
    std::vector<uint32_t> commands;       // low word: id, high word: code
    std::vector<int32_t> notifications;  // notification codes of kMessageNotify
    std::vector<std::pair<uint32_t, uint32_t>> scrolls;  // message, code
    int initCount = 0;
};

inline DialogLog& TheLog() {
    static DialogLog log;
    return log;
}

// Ends on OK and Cancel; records everything.
inline intptr_t RecordingDialogProc(sys::WindowHandle w, uint32_t m, sys::WParam wp, sys::LParam lp) {
    switch (m) {
        case sys::kMessageInitDialog: ++TheLog().initCount; return 1;
        case sys::kMessageCommand:
            TheLog().commands.push_back(static_cast<uint32_t>(wp));
            if (sys::LowWord(wp) == sys::kIdOk || sys::LowWord(wp) == sys::kIdCancel) sys::EndDialog(w, sys::LowWord(wp));
            return 1;
        case sys::kMessageNotify:
            TheLog().notifications.push_back(reinterpret_cast<const sys::NotifyHeader*>(lp)->code);
            return 1;
        case sys::kMessageHScroll:
        case sys::kMessageVScroll: TheLog().scrolls.push_back({m, sys::LowWord(wp)}); return 1;
    }
    return 0;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        ASSERT_TRUE(sys::RegisterStandardControls());
        TheLog() = DialogLog{};
    }
    void TearDown() override { sys::ResetWindowSystem(); }

    void Pump(sys::WindowHandle dialog = 0) {
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove)) {
            if (m.message == sys::kMessageQuit) break;
            if (dialog && sys::IsWindow(dialog) && sys::HandleDialogMessage(dialog, m)) continue;
            sys::TranslateWindowMessage(m);
            sys::DispatchWindowMessage(m);
        }
    }
    sys::WindowHandle Open(uint16_t id) {
        sys::DialogTemplate t = FixtureTemplate(id);
        t.style |= sys::kStyleVisible;
        sys::WindowHandle d = sys::CreateDialogFromTemplate(t, 0, RecordingDialogProc, 0);
        EXPECT_NE(d, 0u);
        sys::SetActiveWindow(d);
        Pump(d);
        return d;
    }
    static void Key(int vk, int modifiers = 0) { sys::InjectKeyStroke(vk, modifiers); }
    static void Type(const std::string& text) {
        for (char c : text) {
            int scan = sys::KeyScanForCharacter(static_cast<char16_t>(c));
            sys::InjectKeyStroke(scan & 0xFF, (scan >> 8) & 7);
        }
    }
    static void Click(sys::WindowHandle control, int x = -1, int y = -1, int modifiers = 0) {
        sys::Rect r = sys::GetWindowRect(control);
        sys::Point p{x < 0 ? (r.left + r.right) / 2 : r.left + x, y < 0 ? (r.top + r.bottom) / 2 : r.top + y};
        if (modifiers & 1) sys::InjectKey(sys::kKeyShift, true);
        if (modifiers & 2) sys::InjectKey(sys::kKeyControl, true);
        sys::InjectMouseMove(p);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, p);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, p);
        if (modifiers & 2) sys::InjectKey(sys::kKeyControl, false);
        if (modifiers & 1) sys::InjectKey(sys::kKeyShift, false);
    }
    static std::string OutputPath(const std::string& name) {
        std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/system_controls";
        std::system(("mkdir -p '" + dir + "'").c_str());
        return dir + "/" + name;
    }
};
