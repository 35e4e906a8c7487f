// The real program driven by a script: one step at each tick of the
// application timer (also while a modal dialog is up), then the frame
// closes. File > New > Document is two steps.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "shell/command_dispatch.h"
#include "system/controls/dialog.h"
#include "system/display/headless_display.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "ui/program_frame.h"

namespace e2e {

class ScriptedProgramTest : public ProgramTest {
protected:
    void RunScript(std::vector<std::function<void()>> steps) {
        script = std::move(steps);
        Rec().ticks = 0;  // each run counts its own ticks
        // Room for a whole page at 100 %.
        sys::SetHeadlessScreenSize(1800, 1600);
        Rec().onTick = [this](int tick) {
            if (static_cast<std::size_t>(tick) <= script.size()) script[static_cast<std::size_t>(tick) - 1]();
            else if (static_cast<std::size_t>(tick) == script.size() + 1)
                sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        };
        EXPECT_EQ(Run(), 0);
        Rec().onTick = nullptr;
    }
    void NewDocumentSteps(std::vector<std::function<void()>>& steps,
                          std::function<void(sys::WindowHandle)> inDialog = nullptr) {
        steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandNewDocument, 0); });
        steps.push_back([inDialog] {
            const sys::WindowHandle dialog = sys::GetActiveWindow();
            ASSERT_TRUE(sys::IsDialogWindow(dialog));
            EXPECT_EQ(sys::GetWindowText(dialog), "New Document");
            if (inDialog) inDialog(dialog);
            sys::InjectKeyStroke(sys::kKeyReturn);
        });
    }
    // A pixel of the window's client area as the screen shows it.
    static std::uint32_t Pixel(sys::WindowHandle window, int x, int y) {
        sys::WindowSurface surface;
        sys::Point origin{};
        if (!sys::GetWindowSurface(window, &surface, &origin)) return 0xFFFFFFFF;
        return sys::GetSurfacePixel(sys::GetTopLevelWindow(window), origin.x + x, origin.y + y);
    }
    std::vector<std::function<void()>> script;
};

}  // namespace e2e
