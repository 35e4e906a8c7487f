// Window placements kept between runs: a WLOC record of the preferences
// file, or a setting's text "(left,top)-(right,bottom) flags", restored onto
// the work area for a top-level window and inside its parent for a child.
// The first byte chooses the source; the rest is the record or the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/settings.h"
#include "system/display/display.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/window_placement.h"

namespace {

constexpr FourCharCode kPlacementType = MakeFourCharCode("WLOC");
constexpr std::int16_t kPlacementId = 191;

struct Windows {
    sys::WindowHandle top = 0, child = 0;
};

Windows MakeWindows() {
    Windows w;
    if (!sys::SelectDisplay("headless")) return w;
    sys::WindowClass c;
    c.name = "FuzzPlacement";
    c.procedure = sys::DefaultWindowProcedure;
    if (!sys::RegisterWindowClass(c)) return w;
    w.top = sys::CreateWindowWithClass(0, "FuzzPlacement", "", sys::kStyleOverlappedWindow | sys::kStyleVisible, 10, 10,
                                       300, 200, 0, 0, 0, nullptr);
    w.child = sys::CreateWindowWithClass(0, "FuzzPlacement", "", sys::kStyleChild | sys::kStyleVisible, 5, 5, 80, 60,
                                         w.top, 0, 0, nullptr);
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::OverlayResources overlay;
    static const Windows windows = [] {
        const std::string root = fuzz::ScratchPath("placement");
        std::filesystem::remove(root);
        std::filesystem::create_directories(root);
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        SetPlacementResourceFile(overlay.Reference());
        return MakeWindows();
    }();
    if (size < 1 || size > 4096 || !windows.top) return 0;
    Handle placement = kNoHandle;
    if (data[0] & 1) {
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        if (SettingsWrite(0, SettingName(), "Fuzz Placement", text.c_str(), static_cast<std::uint32_t>(text.size() + 1),
                          sys::kSettingString) != 0)
            return 0;
        placement = LoadWindowPlacement(kPlacementId, sys::Point{10, 10}, sys::Point{200, 300}, 0, "Fuzz Placement");
    } else {
        overlay.Set(kPlacementType, kPlacementId, data + 1, size - 1);
        placement = LoadWindowPlacement(kPlacementId, sys::Point{10, 10}, sys::Point{200, 300}, 0, nullptr);
    }
    if (placement == kNoHandle) return 0;
    PlaceSavedWindow(windows.top, placement, 0, true);
    PlaceSavedWindow(windows.child, placement, 0, true);
    PlaceSavedWindow(windows.child, placement, 0, false);
    sys::MoveWindow(windows.top, 10, 10, 300, 200, false);
    sys::MoveWindow(windows.child, 5, 5, 80, 60, false);
    DisposeWindowPlacement(placement);
    return 0;
}
