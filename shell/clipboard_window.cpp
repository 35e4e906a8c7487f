#include "shell/clipboard_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/view_state.h"
#include "pictures/metafile_import.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "shell/application.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/spread_painting.h"
#include "system/clipboard/clipboard.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/mdi.h"
#include "system/window/messages.h"
#include "ui/palette.h"
#include "ui/program_frame.h"

std::int16_t ClipboardContentState = 0;

namespace {

constexpr std::uint16_t kClipboardWindowWord = kClipboardDocumentSlot | kDocumentWindowWordBit;

sys::WindowHandle gShown = 0;
sys::WindowHandle gHidden = 0;
sys::WindowHandle gNextViewer = 0;
// Set while the window joins the viewer chain: the draw-clipboard message
// sent during the call is not a change of the clipboard.
bool gJoining = false;
// Where the window was last, in MDI client coordinates; empty before it was
// ever shown.
sys::Rect gRemembered{};

bool IsClipboardDocumentReady() {
    const DocumentRecord* record = GetDocumentRecord(kClipboardDocumentSlot);
    return record && record->self != 0;
}

void MakeHiddenWindow() {
    if (gHidden != 0 && sys::IsWindow(gHidden)) return;
    gHidden = sys::CreateWindowWithClass(0, kHiddenShellWindowClass, "", sys::kStylePopup, 0, 0, 1, 1, 0, 0,
                                         GetProgramInstance(), nullptr);
    if (gHidden == 0) return;
    sys::SetWindowWordValue(gHidden, 0, kClipboardWindowWord);
    if (IsClipboardDocumentReady()) OpenDocumentPort(kClipboardDocumentSlot, gHidden);
}

void RememberRectangle(sys::WindowHandle window) {
    const sys::WindowHandle client = GetMdiClientWindow();
    const sys::Rect r = sys::GetWindowRect(window);
    const sys::Point topLeft = sys::ScreenToClient(client, sys::Point{r.left, r.top});
    gRemembered = {topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)};
}

// The foreign clipboard's text, lines broken only at line ends, from 2, 2.
void DrawForeignText(sys::DeviceContext dc) {
    std::vector<std::uint8_t> bytes;
    if (!sys::OpenClipboard(GetFrameWindow())) return;
    const bool read = sys::GetClipboardData(sys::kClipboardText, &bytes);
    sys::CloseClipboard();
    if (!read) return;
    std::string text(bytes.begin(), bytes.end());
    if (const std::size_t end = text.find('\0'); end != std::string::npos) text.resize(end);
    sys::LogicalFont font{};
    const double ratio = static_cast<double>(GetScreenRatio()) / 65536.0;
    font.height = -static_cast<std::int32_t>(std::lround(12.0 * (ratio > 0 ? ratio : 1.0)));
    font.weight = 400;
    const sys::DrawObject made = sys::NewFontFromRecord(font);
    const sys::DrawObject old = made != 0 ? sys::SelectDrawingObject(dc, made) : 0;
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    sys::TextMetrics metrics{};
    sys::GetContextTextMetrics(dc, &metrics);
    const int lineHeight = metrics.height > 0 ? metrics.height : 16;
    int y = 2;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') stop--;
        if (stop > start) sys::DrawTextOut(dc, 2, y, text.data() + start, static_cast<int>(stop - start));
        y += lineHeight;
        start = end + 1;
    }
    if (old != 0) sys::SelectDrawingObject(dc, old);
    if (made != 0) sys::DeleteDrawingObject(made);
}

// What another program left on the clipboard, by the first format it offers
// that the window can show: 1 text, 2 a picture, 0 nothing.
std::int16_t ForeignClipboardKind() {
    if (!sys::OpenClipboard(GetFrameWindow())) return 0;
    std::int16_t kind = 0;
    for (std::uint32_t format = sys::EnumClipboardFormats(0); format != 0 && kind == 0;
         format = sys::EnumClipboardFormats(format)) {
        if (format == sys::kClipboardText || format == sys::kClipboardUnicodeText) kind = 1;
        else if (format == sys::kClipboardMetafilePicture || format == sys::kClipboardDib ||
                 format == sys::kClipboardBitmap)
            kind = 2;
    }
    sys::CloseClipboard();
    return kind;
}

// A metafile picture at 2, 2, its extents turned into screen pixels.
void DrawMetafilePicture(sys::WindowHandle window, const std::vector<std::uint8_t>& data) {
    if (data.size() <= sizeof(ClipboardMetafilePicture) || !UseCurrentDocumentPort()) return;
    // The port follows the window's present size.
    AttachPortToWindow(CurrentPort(), window);
    ClipboardMetafilePicture head;
    std::memcpy(&head, data.data(), sizeof head);
    std::int32_t width = head.width, height = head.height;
    const std::int32_t units = MetafileUnitsPerInch(head.mappingMode, &width, &height);
    if (units <= 0 || width <= 0 || height <= 0) return;
    Handle picture = ImportMetafilePicture(data.data() + sizeof head, data.size() - sizeof head, units, width, height);
    if (picture == kNoHandle) return;
    const double resolution = static_cast<double>(GetScreenRatio()) / 65536.0 * 72.0;
    auto pixels = [&](std::int32_t extent) {
        return static_cast<std::int16_t>(std::clamp<double>(std::lround(extent * resolution / units), 1, 32000));
    };
    ResetViewOrigin();
    DrawPictureData(picture, ShortRect{2, 2, static_cast<std::int16_t>(2 + pixels(width)),
                                       static_cast<std::int16_t>(2 + pixels(height))});
    FreeHandle(picture);
}

// A packed device-independent bitmap at 2, 2 at its own size.
void DrawPackedBitmap(sys::DeviceContext dc, const std::vector<std::uint8_t>& data) {
    sys::DibDescription dib;
    std::size_t consumed = 0;
    if (!sys::ReadDibDescription(data.data(), data.size(), dib, &consumed) || consumed > data.size()) return;
    const std::int32_t height = std::abs(dib.header.height);
    // A bitmap whose pixels are not all there is not drawn in part.
    const std::size_t available = data.size() - consumed;
    const bool packed = dib.header.compression == sys::kCompressionRle8 || dib.header.compression == sys::kCompressionRle4;
    const std::uint64_t needed = packed ? dib.header.sizeImage
                                        : std::uint64_t(sys::DibRowBytes(dib.header.width, dib.header.bitCount)) * height;
    if (dib.header.width <= 0 || height == 0 || needed == 0 || needed > available) return;
    sys::SetDibPixelsToDevice(dc, 2, 2, dib.header.width, height, 0, 0, 0, static_cast<std::uint32_t>(height),
                              data.data() + consumed, data.size() - consumed, dib, 0);
}

// A bitmap copied at 0, 0 at its own size.
void DrawBitmapHandle(sys::DeviceContext dc, const std::vector<std::uint8_t>& data) {
    sys::DrawObject bitmap = 0;
    if (data.size() < sizeof bitmap) return;
    std::memcpy(&bitmap, data.data(), sizeof bitmap);
    sys::BitmapInfo info;
    if (!sys::GetBitmapInfo(bitmap, &info)) return;
    sys::DeviceContext source = sys::NewMemoryContext(dc);
    if (!source) return;
    const sys::DrawObject previous = sys::SelectDrawingObject(source, bitmap);
    sys::TransferBlock(dc, 0, 0, info.width, info.height, source, 0, 0, sys::kRopSourceCopy);
    sys::SelectDrawingObject(source, previous);
    sys::DeleteContext(source);
}

// Another program's picture: the first of metafile, packed bitmap and
// bitmap that the clipboard offers. Data that cannot be read draws nothing.
void DrawForeignPicture(sys::WindowHandle window, sys::DeviceContext dc) {
    if (!sys::OpenClipboard(GetFrameWindow())) return;
    std::vector<std::uint8_t> data;
    for (const std::uint32_t format : {sys::kClipboardMetafilePicture, sys::kClipboardDib, sys::kClipboardBitmap}) {
        if (!sys::IsClipboardFormatAvailable(format)) continue;
        if (sys::GetClipboardData(format, &data)) {
            if (format == sys::kClipboardMetafilePicture) DrawMetafilePicture(window, data);
            else if (format == sys::kClipboardDib) DrawPackedBitmap(dc, data);
            else DrawBitmapHandle(dc, data);
        }
        break;
    }
    sys::CloseClipboard();
}

sys::LResult Paint(sys::WindowHandle window) {
    sys::PaintInfo info;
    const std::uintptr_t dc = sys::BeginPaint(window, &info);
    if (dc != 0 && !info.paint.IsEmpty()) {
        const auto context = static_cast<sys::DeviceContext>(dc);
        // What the system left unerased gets the class's background colour.
        if (info.erase) {
            const sys::DrawObject background = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindow));
            sys::FillRectWithBrush(context, {info.paint.left, info.paint.top, info.paint.right, info.paint.bottom},
                                   background);
            sys::DeleteDrawingObject(background);
        }
        if (ClipboardContentState == 0) {
            const std::int16_t kind = ForeignClipboardKind();
            if (kind == 1) DrawForeignText(context);
            else if (kind == 2) DrawForeignPicture(window, context);
        } else if (UseCurrentDocumentPort() && CountSpreadListEntries() > 0) {
            // The program's own copy: the items of the clipboard document's
            // one spread, 2 pixels in from the corner less its 8-pixel margin.
            AttachPortToWindow(CurrentPort(), window);
            ViewStateRecord state;
            SaveViewState(&state);
            ResetViewOrigin();
            const ShortRect port = CurrentPort()->portRect;
            SetPortOrigin(static_cast<std::int16_t>(port.left - 2 + 8), static_cast<std::int16_t>(port.top - 2 + 8));
            DrawSpread(1);
            ResetViewOrigin();
            RestoreViewState(state);
        }
    }
    sys::EndPaint(window, info);
    return 0;
}

void Create(sys::WindowHandle window) {
    if (gHidden != 0) {
        CloseDocumentPort(kClipboardDocumentSlot);
        sys::DestroyWindow(gHidden);
        gHidden = 0;
    }
    gShown = window;
    sys::SetWindowWordValue(window, 0, kClipboardWindowWord);
    if (IsClipboardDocumentReady()) {
        SetCurrentDocument(kClipboardDocumentSlot);
        OpenDocumentPort(kClipboardDocumentSlot, window);
    }
    sys::SetFocusWindow(window);
    gJoining = true;
    gNextViewer = sys::SetClipboardViewer(window);
    gJoining = false;
}

void Destroy(sys::WindowHandle window) {
    sys::ChangeClipboardChain(window, gNextViewer);
    gNextViewer = 0;
    CloseDocumentPort(kClipboardDocumentSlot);
    gShown = 0;
    MakeHiddenWindow();
}

void NoDocumentCurrent(std::int16_t* restoreSlot) {
    *restoreSlot = -1;
    AdjustMenus(0);
    QueueUpdateBroadcast(1);
}

}  // namespace

sys::LResult ClipboardWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                 sys::LParam lParam) {
    std::int16_t restoreSlot = CurrentDocumentSlot;
    DocumentRecord* restoreDocument = CurrentDocument;
    ItemRecord* restoreItem = CurrentItem;
    switch (message) {
        case sys::kMessagePaint: case sys::kMessageClose: case sys::kMessageDestroy: case sys::kMessageActivate:
        case sys::kMessageSize:
            if (IsClipboardDocumentReady()) SetCurrentDocument(kClipboardDocumentSlot);
            break;
        default: break;
    }
    bool finished = false;
    sys::LResult result = 0;
    switch (message) {
        case sys::kMessageNcCreate:
            sys::SetWindowLongValue(window, sys::kLongExStyle,
                                    sys::GetWindowLongValue(window, sys::kLongExStyle) | sys::kExStyleClientEdge);
            break;
        case sys::kMessageCreate:
            Create(window);
            // The clipboard document stays current after the message.
            restoreSlot = CurrentDocumentSlot;
            restoreDocument = CurrentDocument;
            restoreItem = CurrentItem;
            break;
        case sys::kMessageDestroy:
            if (restoreSlot == kClipboardDocumentSlot) restoreSlot = -1;
            Destroy(window);
            result = 1;
            finished = true;
            break;
        case sys::kMessageMove:
            RememberRectangle(window);
            break;
        case sys::kMessageSize:
            if (wParam == sys::kSizeMinimized) {
                NoDocumentCurrent(&restoreSlot);
            } else if (wParam == sys::kSizeRestored || wParam == sys::kSizeMaximized) {
                if (IsClipboardDocumentReady() && UseCurrentDocumentPort())
                    SetPortSize(static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF));
                RememberRectangle(window);
            }
            break;
        case sys::kMessageActivate:
            if ((wParam & 0xFFFF) != 0) NoDocumentCurrent(&restoreSlot);
            finished = true;
            break;
        case sys::kMessagePaint:
            result = Paint(window);
            finished = true;
            break;
        case sys::kMessageDrawClipboard:
            if (gNextViewer != 0) sys::SendWindowMessage(gNextViewer, message, wParam, lParam);
            sys::InvalidateWindowRect(window, nullptr, true);
            if (!gJoining) ClipboardContentState = 0;
            finished = true;
            break;
        case sys::kMessageChangeClipboardChain:
            if (static_cast<sys::WindowHandle>(wParam) == gNextViewer) gNextViewer = static_cast<sys::WindowHandle>(lParam);
            else if (gNextViewer != 0) sys::SendWindowMessage(gNextViewer, message, wParam, lParam);
            finished = true;
            break;
        case sys::kMessageQueryNewPalette:
            sys::InvalidateWindowRect(window, nullptr, false);
            result = 1;
            finished = true;
            break;
        case sys::kMessagePaletteChanged:
            if (static_cast<sys::WindowHandle>(wParam) != window && !sys::IsIconic(window))
                sys::InvalidateWindowRect(window, nullptr, false);
            finished = true;
            break;
        default: break;
    }
    RestoreCurrentDocument(restoreSlot, restoreDocument, restoreItem);
    if (finished) return result;
    return sys::DefaultMdiChildProcedure(window, message, wParam, lParam);
}

sys::WindowHandle ShowClipboardWindow() {
    const sys::WindowHandle client = GetMdiClientWindow();
    if (client == 0) return 0;
    const auto topmost = static_cast<sys::WindowHandle>(sys::SendWindowMessage(client, sys::kMessageMdiGetActive));
    if (gShown != 0 && sys::IsWindow(gShown) && sys::IsWindowVisible(gShown)) {
        // A second Show Clipboard hides the window when it is in front.
        if (topmost == gShown) {
            sys::SendWindowMessage(client, sys::kMessageMdiDestroy, gShown, 0);
            return 0;
        }
        if (sys::IsIconic(gShown))
            sys::SendWindowMessage(client, sys::kMessageMdiRestore, gShown, 0);
        else
            sys::SendWindowMessage(client, sys::kMessageMdiActivate, gShown, 0);
        return gShown;
    }
    sys::MdiCreateInfo info;
    info.className = kClipboardWindowClass;
    const std::string title = GetIndexedString(500, 280);
    info.title = title.c_str();
    info.instance = GetProgramInstance();
    if (topmost != 0 && sys::IsZoomed(topmost)) info.style |= sys::kStyleMaximize;
    if (gRemembered.right > gRemembered.left && gRemembered.bottom > gRemembered.top) {
        info.x = gRemembered.left;
        info.y = gRemembered.top;
        info.width = gRemembered.right - gRemembered.left;
        info.height = gRemembered.bottom - gRemembered.top;
    } else {
        // The lower third of the client, across its width.
        const sys::Rect area = sys::GetClientRect(client);
        const int width = area.right - area.left, height = area.bottom - area.top;
        info.x = 2;
        info.y = height * 2 / 3 + 2;
        info.width = std::max(width - 4, 171) + 2;
        info.height = std::max(height / 3 - 4, 80);
    }
    return static_cast<sys::WindowHandle>(
        sys::SendWindowMessage(client, sys::kMessageMdiCreate, 0, reinterpret_cast<sys::LParam>(&info)));
}

sys::WindowHandle GetClipboardWindow() { return gShown != 0 && sys::IsWindow(gShown) ? gShown : 0; }

sys::WindowHandle GetClipboardHiddenWindow() {
    if (GetClipboardWindow() != 0) return 0;
    MakeHiddenWindow();
    return gHidden;
}

sys::WindowHandle GetNextClipboardViewer() { return gNextViewer; }

void DestroyClipboardDocumentWindow() {
    // The place is remembered for the run: the next run shows it first again.
    gRemembered = {};
    if (gShown != 0 && sys::IsWindow(gShown)) {
        const sys::WindowHandle shown = gShown;
        sys::ChangeClipboardChain(shown, gNextViewer);
        gNextViewer = 0;
        gShown = 0;
        CloseDocumentPort(kClipboardDocumentSlot);
        sys::DestroyWindow(shown);
    }
    if (gHidden != 0) {
        CloseDocumentPort(kClipboardDocumentSlot);
        if (sys::IsWindow(gHidden)) sys::DestroyWindow(gHidden);
        gHidden = 0;
    }
}
