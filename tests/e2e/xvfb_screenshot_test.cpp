// On a real X server (Xvfb) with the SDL backend: the program starts,
// File > New > Document is chosen with the keyboard, and the new window
// shows its spread. The test runs itself again under xvfb-run; it is
// skipped where xvfb-run is not installed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "model/document.h"
#include "program_fixture.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "system/display/surface.h"
#include "system/window/input.h"

namespace e2e {
namespace {

constexpr const char* kChildVariable = "VENNAR_XVFB_CHILD";

fs::path ScreenshotPath() { return fs::path(VENNAR_TEST_OUTPUT_DIR) / "xvfb" / "file_new_by_keyboard.png"; }

bool XvfbRunAvailable() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / "xvfb-run";
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

using XvfbScreenshot = ProgramTest;

TEST_F(XvfbScreenshot, FileNewByKeyboardShowsTheSpread) {
    if (std::getenv(kChildVariable) == nullptr) {
        if (!XvfbRunAvailable()) GTEST_SKIP() << "xvfb-run is not installed";
        fs::remove(ScreenshotPath());
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string command = std::string(kChildVariable) + "=1 xvfb-run -a -s '-screen 0 1600x1300x24' '" + self +
                                    "' --gtest_filter=XvfbScreenshot.* > '" + (root / "child.log").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(root / "child.log");
        EXPECT_TRUE(fs::exists(ScreenshotPath()));
        return;
    }

    // The child, on the X server.
    setenv("VENNAR_DISPLAY", "sdl", 1);
    ASSERT_TRUE(sys::SelectDisplay("sdl")) << "SDL cannot reach the X server";
    bool shown = false;
    Rec().onTick = [&](int tick) {
        if (tick == 1) {
            // Alt+F opens the File menu, N its New sub-menu, D Document.
            sys::InjectKeyStroke('F', 4);
            sys::InjectKeyStroke('N');
            sys::InjectKeyStroke('D');
        } else if (tick == 2 || tick == 3) {
            const sys::WindowHandle active = sys::GetActiveWindow();
            if (sys::IsDialogWindow(active) && sys::GetWindowText(active) == "New Document" &&
                !sys::GetWindowProperty(active, "e2e.ok")) {
                sys::SetWindowProperty(active, "e2e.ok", 1);
                sys::InjectKeyStroke(sys::kKeyReturn);
            }
        } else if (tick == 4) {
            const sys::WindowHandle window = GetActiveDocumentWindow();
            shown = window != 0 && sys::GetWindowText(window) == "Document1" && sys::IsWindowVisible(window);
            if (window != 0) sys::UpdateWindow(window);
            fs::create_directories(ScreenshotPath().parent_path());
            EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), ScreenshotPath().string()));
            // Some of the page is drawn: its black edge on the middle row.
            sys::WindowSurface surface;
            sys::Point origin{};
            bool edge = false;
            if (window != 0 && sys::GetWindowSurface(window, &surface, &origin)) {
                const sys::Rect client = sys::GetClientRect(window);
                for (int x = 0; x < client.right && !edge; x++)
                    edge = sys::GetSurfacePixel(GetFrameWindow(), origin.x + x, origin.y + client.bottom / 2) == 0;
            }
            EXPECT_TRUE(edge);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(shown) << "File > New > Document by keyboard opened Document1";
}

}  // namespace
}  // namespace e2e
