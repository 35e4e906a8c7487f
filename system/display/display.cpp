// Choosing the display backend and the headless one.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

#include "system/display/display.h"
#include "system/display/headless_display.h"

namespace sys {

void InstallWindowDrawing();

namespace {

Rect& HeadlessScreen() {
    static Rect r{0, 0, 1280, 1024};
    return r;
}

class HeadlessDisplay : public DisplayBackend {
public:
    const char* Name() const override { return "headless"; }
    Rect ScreenRect() override { return HeadlessScreen(); }
    void WaitForInput(int timeoutMs, const std::vector<int>& descriptors) override {
        std::vector<pollfd> fds;
        for (int fd : descriptors) fds.push_back(pollfd{fd, POLLIN, 0});
        poll(fds.data(), fds.size(), timeoutMs);
    }
};

std::unique_ptr<DisplayBackend>& Current() {
    static std::unique_ptr<DisplayBackend> current;
    return current;
}

}  // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

void SetHeadlessScreenSize(int32_t width, int32_t height) { HeadlessScreen() = Rect{0, 0, width, height}; }

DisplayBackend& CurrentDisplay() {
    auto& current = Current();
    static bool drawing = (InstallWindowDrawing(), true);
    (void)drawing;
    if (!current) {
        const char* chosen = std::getenv("VENNAR_DISPLAY");
        bool wantSdl = chosen ? std::strcmp(chosen, "sdl") == 0
                              : (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr);
        if (wantSdl) current = MakeSdlDisplay();
        if (!current) current = MakeHeadlessDisplay();
    }
    return *current;
}

std::string CurrentDisplayName() { return CurrentDisplay().Name(); }

bool SelectDisplay(std::string_view name) {
    std::unique_ptr<DisplayBackend> next;
    if (name == "headless")
        next = MakeHeadlessDisplay();
    else if (name == "sdl")
        next = MakeSdlDisplay();
    if (!next) return false;
    if (Current()) Current()->Shutdown();
    Current() = std::move(next);
    return true;
}

}  // namespace sys
