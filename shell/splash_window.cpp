#include "shell/splash_window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/control_resources.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "system/controls/control_support.h"
#include "system/controls/dialog.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "ui/framework.h"
#include "ui/interface_resources.h"
#include "ui/modeless_slots.h"
#include "ui/palette.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"

namespace {

constexpr FourCharCode kLayoutType = MakeFourCharCode("XYOF");
constexpr FourCharCode kOwnerTextType = MakeFourCharCode("CUST");
constexpr std::int16_t kOverlayPicture = 165;
constexpr std::int16_t kOverlayPictureMono = 166;
constexpr int kOwnerLineWidth = 200;

int gScreenDepth = 32;

struct SplashState {
    sys::DrawObject picture = 0;
    std::int16_t layout[12] = {};
    bool hasLayout = false;
    sys::WindowProcedure previous = nullptr;  // the splash is a subclassed palette
};
std::map<sys::WindowHandle, SplashState> gWindows;

SplashState* StateOf(sys::WindowHandle window) {
    auto it = gWindows.find(window);
    return it == gWindows.end() ? nullptr : &it->second;
}

std::string OwnerLine(sys::DeviceContext dc, std::string line) {
    sys::DrawSize size{}, n{};
    if (!sys::GetTextExtentOf(dc, line.c_str(), static_cast<int>(line.size()), &size) ||
        size.cx <= kOwnerLineWidth)
        return line;
    // Too wide: as many characters as 200 pixels hold letters "n".
    if (sys::GetTextExtentOf(dc, "n", 1, &n) && n.cx > 0)
        line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(kOwnerLineWidth / n.cx)));
    return line;
}

void DrawOwnerText(sys::DeviceContext dc, const SplashState& state) {
    Handle owner = LoadResourceByType(kOwnerTextType, 0);
    if (owner == kNoHandle) return;
    std::string text;
    std::int32_t size = GetHandleSize(owner);
    if (size > 4) {
        const char* bytes = DerefHandleAs<const char>(owner) + 4;
        text.assign(bytes, strnlen(bytes, static_cast<std::size_t>(std::min(size - 4, 64))));
    }
    ReleaseResourceHandle(owner);
    std::string first = text, second;
    std::size_t cr = text.find('\r');
    if (cr != std::string::npos && cr + 1 < text.size()) {
        first = text.substr(0, cr);
        second = text.substr(cr + 1);
    } else if (cr != std::string::npos) {
        first = text.substr(0, cr);
    }
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    sys::SetTextColor(dc, sys::MakeColorRef(0, 0, 0));
    sys::DrawObject oldFont = sys::SelectDrawingObject(dc, GetInterfaceResources().dialogFont);
    sys::TextMetrics metrics;
    sys::GetContextTextMetrics(dc, &metrics);
    std::int32_t x = state.hasLayout ? state.layout[0] : 0, y = state.hasLayout ? state.layout[1] : 0;
    first = OwnerLine(dc, first);
    sys::DrawTextOut(dc, x, y, first.c_str(), static_cast<int>(first.size()));
    if (!second.empty()) {
        second = OwnerLine(dc, second);
        sys::DrawTextOut(dc, x, y + metrics.ascent + metrics.descent, second.c_str(), static_cast<int>(second.size()));
    }
    sys::SelectDrawingObject(dc, oldFont);
}

// Builds the off-screen picture and sizes the window to it.
void OpenPicture(sys::WindowHandle window) {
    SplashState& state = gWindows[window];
    std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    sys::DrawObject picture = LoadBitmapFromResource(SplashPictureId(gScreenDepth));
    SetCurrentResourceFile(current);
    if (picture == 0) return;
    sys::BitmapInfo info;
    sys::GetBitmapInfo(picture, &info);
    const int frameWidth = sys::GetSystemMetric(sys::kMetricDialogFrameWidth);
    const int frameHeight = sys::GetSystemMetric(sys::kMetricDialogFrameHeight);
    sys::SetWindowPosition(window, 0, 0, 0, info.width + 2 * frameWidth + 1, info.height + 2 * frameHeight + 1,
                           sys::kPosNoMove | sys::kPosNoZOrder | sys::kPosNoActivate);
    CenterWindowOverParent(window);

    Handle layout = LoadResourceByType(kLayoutType, 1);
    if (layout != kNoHandle && GetHandleSize(layout) >= 24) {
        std::memcpy(state.layout, DerefHandle(layout), 24);
        state.hasLayout = true;
    }
    if (layout != kNoHandle) ReleaseResourceHandle(layout);

    sys::DeviceContext screen = sys::NewScreenInformationContext();
    state.picture = sys::NewCompatibleBitmap(screen, info.width, info.height);
    sys::DeviceContext memory = sys::NewMemoryContext(screen);
    sys::DeviceContext source = sys::NewMemoryContext(screen);
    sys::DrawObject oldTarget = sys::SelectDrawingObject(memory, state.picture);
    sys::DrawObject oldSource = sys::SelectDrawingObject(source, picture);
    sys::TransferBlock(memory, 0, 0, info.width, info.height, source, 0, 0, sys::kRopSourceCopy);
    sys::SelectDrawingObject(source, oldSource);
    sys::DeleteContext(source);
    sys::DeleteDrawingObject(picture);
    if (state.hasLayout && gScreenDepth != 1)
        DrawBitmapResource(memory, state.layout[4], state.layout[5], kOverlayPicture, 0, sys::kRopSourceAnd);
    else if (state.hasLayout)
        DrawBitmapResource(memory, state.layout[4], state.layout[5], kOverlayPictureMono, 0, sys::kRopSourceAnd);
    DrawOwnerText(memory, state);
    sys::SelectDrawingObject(memory, oldTarget);
    sys::DeleteContext(memory);
    sys::DeleteContext(screen);
}

void PaintPicture(sys::WindowHandle window) {
    sys::PaintInfo paint;
    sys::DeviceContext dc = static_cast<sys::DeviceContext>(sys::BeginPaint(window, &paint));
    SplashState* state = StateOf(window);
    if (dc != 0 && state != nullptr && state->picture != 0) {
        sys::BitmapInfo info;
        sys::GetBitmapInfo(state->picture, &info);
        sys::DeviceContext memory = sys::NewMemoryContext(dc);
        sys::DrawObject old = sys::SelectDrawingObject(memory, state->picture);
        sys::TransferBlock(dc, 0, 0, info.width, info.height, memory, 0, 0, sys::kRopSourceCopy);
        sys::SelectDrawingObject(memory, old);
        sys::DeleteContext(memory);
    }
    sys::EndPaint(window, paint);
}

// The status line: the old and the new text's area is restored from the
// picture, then the new text is drawn over it.
void ShowStatus(sys::WindowHandle window, const char* text) {
    SplashState* state = StateOf(window);
    if (state == nullptr || state->picture == 0 || text == nullptr) return;
    sys::DeviceContext dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(window));
    if (dc == 0) return;
    sys::DrawObject oldFont = sys::SelectDrawingObject(dc, GetInterfaceResources().dialogFont);
    std::string previous = sys::GetWindowText(window).substr(0, 255);
    sys::DrawSize a{}, b{};
    sys::GetTextExtentOf(dc, previous.c_str(), static_cast<int>(previous.size()), &a);
    sys::GetTextExtentOf(dc, text, static_cast<int>(std::strlen(text)), &b);
    const std::int32_t width = std::max(a.cx, b.cx), height = std::max(a.cy, b.cy);
    const std::int32_t x = state->hasLayout ? state->layout[2] : 0, y = state->hasLayout ? state->layout[3] : 0;
    if (width > 0 && height > 0) {
        sys::DrawObject area = sys::NewCompatibleBitmap(dc, width, height);
        sys::DeviceContext work = sys::NewMemoryContext(dc);
        sys::DeviceContext picture = sys::NewMemoryContext(dc);
        sys::DrawObject oldArea = sys::SelectDrawingObject(work, area);
        sys::DrawObject oldPicture = sys::SelectDrawingObject(picture, state->picture);
        sys::TransferBlock(work, 0, 0, width, height, picture, x, y, sys::kRopSourceCopy);
        sys::SelectDrawingObject(work, GetInterfaceResources().dialogFont);
        sys::SetBackgroundMode(work, sys::kBackgroundTransparent);
        sys::DrawTextOut(work, 0, 0, text, static_cast<int>(std::strlen(text)));
        sys::TransferBlock(dc, x, y, width, height, work, 0, 0, sys::kRopSourceCopy);
        sys::SelectDrawingObject(picture, oldPicture);
        sys::SelectDrawingObject(work, oldArea);
        sys::DeleteContext(picture);
        sys::DeleteContext(work);
        sys::DeleteDrawingObject(area);
    }
    sys::SelectDrawingObject(dc, oldFont);
    sys::ReleaseWindowDeviceContext(window, dc);
}

void Forget(sys::WindowHandle window) {
    SplashState* state = StateOf(window);
    if (state == nullptr) return;
    if (state->picture != 0) sys::DeleteDrawingObject(state->picture);
    gWindows.erase(window);
}

bool IsClosingInput(std::uint32_t message, sys::WParam wParam) {
    switch (message) {
        case sys::kMessageKeyDown:
        case sys::kMessageSysKeyDown:
        case sys::kMessageSysCommand:
        case sys::kMessageLeftButtonDown:
        case sys::kMessageRightButtonDown:
        case sys::kMessageMiddleButtonDown: return true;
        case sys::kMessageCommand: return (wParam & 0xFFFF) == 1 || (wParam & 0xFFFF) == 3;
        default: return false;
    }
}

// The user closes either window with a key, a click or a command: the
// splash asks the frame, the About box ends.
void CloseByUser(sys::WindowHandle window) {
    SplashState* state = StateOf(window);
    if ((state != nullptr && state->previous != nullptr) || IsFloatingPalette(window)) {
        if (sys::WindowHandle frame = GetFrameWindow()) sys::PostWindowMessage(frame, kMessageCloseSplash, 0, 0);
    } else {
        sys::EndDialog(window, 1);
    }
}

sys::LResult SplashWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                              sys::LParam lParam) {
    SplashState* state = StateOf(window);
    sys::WindowProcedure previous = state ? state->previous : nullptr;
    if (message == sys::kMessagePaint) {
        PaintPicture(window);
        return 1;
    }
    if (message == sys::kMessageSetText) ShowStatus(window, reinterpret_cast<const char*>(lParam));
    if (IsClosingInput(message, wParam)) {
        CloseByUser(window);
        return 1;
    }
    if (message == sys::kMessageCommand && (wParam & 0xFFFF) == 2) return 1;
    if (message == sys::kMessageNcDestroy) Forget(window);
    return previous ? sys::CallWindowProcedure(previous, window, message, wParam, lParam)
                    : sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

intptr_t AboutDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenPicture(dialog); return 1;
        case sys::kMessagePaint: PaintPicture(dialog); return 1;
        case sys::kMessageNcDestroy: Forget(dialog); return 0;
        default: break;
    }
    if (message == sys::kMessageCommand && (wParam & 0xFFFF) == 2) return 1;
    if (IsClosingInput(message, wParam)) {
        CloseByUser(dialog);
        return 1;
    }
    (void)lParam;
    return 0;
}

void SplashCallback(DialogEventRecord* event) {
    if (event->event == kEventTemplateQuery) {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
        answer->templateId = kSplashTemplate;
        answer->kind = kWindowPalette;
        event->result = kEventHandled;
        return;
    }
    if (event->event != kEventInitialise) return;
    std::uint32_t id = 0;
    GetCurrentWindowId(&id);
    sys::WindowHandle window = GetFrameworkSystemWindow(id);
    if (window == 0 || gWindows.count(window)) return;
    OpenPicture(window);
    gWindows[window].previous = sys::SetWindowProcedure(window, SplashWindowProc);
}

}  // namespace

std::int16_t SplashPictureId(int screenBitsPerPixel) {
    if (screenBitsPerPixel == 1) return 150;
    if (screenBitsPerPixel == 4) return 151;
    return 149;
}

void SetSplashScreenDepth(int bitsPerPixel) { gScreenDepth = bitsPerPixel; }

bool OpenSplashWindow() { return OpenModelessWindowSlot(0, SplashCallback, kSplashTemplate) == 1; }

void CloseSplashWindow() {
    if (GetModelessSlotWindow(0) != 0) OpenModelessWindowSlot(0, nullptr, 0);
}

sys::WindowHandle GetSplashWindow() {
    std::uint32_t id = GetModelessSlotWindow(0);
    return id == 0 ? 0 : GetFrameworkSystemWindow(id);
}

void SetSplashStatus(const char* text) {
    if (sys::WindowHandle splash = GetSplashWindow()) sys::SetWindowText(splash, text ? text : "");
}

std::intptr_t RunAboutBox(sys::WindowHandle owner) {
    return RunModalDialog(0, owner, AboutDialogProc, kAboutTemplate, kAboutTemplate);
}

int DrawBitmapResource(sys::DeviceContext dc, std::int32_t left, std::int32_t top, std::int16_t id,
                       std::uint32_t, std::uint32_t rop) {
    sys::DrawObject bitmap = LoadBitmapFromResource(id);
    if (bitmap == 0) return 0;
    sys::BitmapInfo info;
    sys::GetBitmapInfo(bitmap, &info);
    sys::DeviceContext memory = sys::NewMemoryContext(dc);
    sys::DrawObject old = sys::SelectDrawingObject(memory, bitmap);
    bool drawn = sys::TransferBlock(dc, left, top, info.width, info.height, memory, 0, 0, rop);
    sys::SelectDrawingObject(memory, old);
    sys::DeleteContext(memory);
    sys::DeleteDrawingObject(bitmap);
    return drawn ? 1 : 0;
}

sys::DrawObject GetSplashPicture(sys::WindowHandle window) {
    SplashState* state = StateOf(window);
    return state ? state->picture : 0;
}
