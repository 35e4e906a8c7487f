// What the benchmarks of the document window start from: the headless
// display at 32 bits, the program's resources and preferences, the colour
// models and the document table, then a new letter-sized document with
// half-inch margins, and a window that paints it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "colour/colour_conversion.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "model/document.h"
#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/fixed.h"
#include "platform/font_table.h"
#include "platform/graphics_device.h"
#include "platform/resource_manager.h"
#include "shell/document_paint.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/mdi.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace bench {

constexpr Fixed Pt(int points) { return static_cast<Fixed>(points) << 16; }

// A folder of this run's own under TMPDIR, which becomes the run's TMPDIR
// (so that the scratch files go there too) and is removed with what it holds
// when the run ends; "" when it cannot be made. The path is kept in a plain
// buffer: the removal runs at exit, after strings may have been destroyed.
inline std::string MakeRunFolder(const char* name) {
    static char made[4096];
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/" + name + "-XXXXXX";
    if (pattern.size() >= sizeof made || !::mkdtemp(pattern.data())) return std::string();
    std::strcpy(made, pattern.c_str());
    setenv("TMPDIR", made, 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return pattern;
}

// The time this thread has run: other work on the machine does not count.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The middle value of a run's times, which other work on the machine moves least.
inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Everything up to and with the new document (facing pages or not); its
// slot, or -1 when a step failed. For text, the font table is built and the
// document gets an automatic text box.
inline std::int16_t StartWithNewDocument(bool facing, bool withText = false) {
    if (!sys::SelectDisplay("headless")) return -1;
    sys::ResetWindowSystem();
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    if (InitResourceManager(sys::GetProgramModulePath().c_str()) <= 0) return -1;
    if (!LoadApplicationPreferences()) return -1;
    // Items draw in their colour list's colours, as after start-up.
    InitColorModelRegistry();
    LoadColorCurves();
    GetDefaultColorList();
    InitDocumentTable();
    if (withText && !BuildFontTable(0, false, "Liberation Serif")) return -1;
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    MasterGuidesMode = true;
    const std::int16_t slot = ApplyDocumentSetup(true, nullptr, Pt(792), Pt(612), margins, facing, 1, Pt(12), withText, 1);
    MasterGuidesMode = false;
    return slot;
}

inline sys::LResult DocumentWindowProcedure(sys::WindowHandle window, std::uint32_t message, sys::WParam w,
                                            sys::LParam l) {
    if (message == sys::kMessagePaint) return PaintDocumentWindow(window);
    if (message == sys::kMessageEraseBackground) return 1;
    return sys::DefaultWindowProcedure(window, message, w, l);
}

// A visible window of the class named, width by height, showing the
// document of the slot through its port, which is made current; 0 when it
// could not be made.
inline sys::WindowHandle OpenDocumentWindow(std::int16_t slot, const char* windowClass, int width, int height) {
    sys::WindowClass wc;
    wc.name = windowClass;
    wc.procedure = DocumentWindowProcedure;
    wc.background = sys::ClassBackground::Color(0x00FFFFFF);
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle window = sys::CreateWindowWithClass(0, windowClass, "Document1", sys::kStyleVisible, 0, 0,
                                                                width, height, 0, 0, 0, nullptr);
    if (!window || !OpenDocumentPort(slot, window) || !UseCurrentDocumentPort()) return 0;
    return window;
}

inline sys::LResult FrameWindowProcedure(sys::WindowHandle frame, std::uint32_t message, sys::WParam w, sys::LParam l) {
    sys::LResult result = 0;
    if (MainFrameProc(frame, message, w, l, &result)) return result;
    return sys::DefaultFrameProcedure(frame, GetMdiClientWindow(), message, w, l);
}

// The slot's document window as the program opens it: inside a frame and
// its MDI client, with the window's own procedure, so that it takes the
// screen invalidation hooks, scroll bars and rulers the program's windows
// have; its port is made current and it is width by height. 0 when it
// could not be made.
inline sys::WindowHandle OpenProgramDocumentWindow(std::int16_t slot, int width, int height) {
    sys::WindowClass wc;
    wc.name = "VennarBenchFrame";
    wc.procedure = FrameWindowProcedure;
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle frame = sys::CreateWindowWithClass(0, "VennarBenchFrame", "Vennar", sys::kStyleVisible, 0, 0,
                                                               width + 64, height + 128, 0, 0, 0, nullptr);
    if (!frame || GetMdiClientWindow() == 0) return 0;
    const sys::WindowHandle window = CreateDocumentMdiChild(slot, "Document1");
    if (!window) return 0;
    ShowDocumentWindow(slot);
    sys::MoveWindow(window, 0, 0, width, height, true);
    if (!OpenDocumentPort(slot, window) || !UseCurrentDocumentPort()) return 0;
    return window;
}

}  // namespace bench
