#include "print/print_document.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/control_resources.h"
#include "platform/dates.h"
#include "platform/memory.h"
#include "pictures/raster_print_proxy.h"
#include "print/picture_proxies.h"
#include "platform/printer_access.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "print/print_status.h"
#include "system/controls/dialog.h"
#include "system/draw/text.h"
#include "system/print/print.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/current_event.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"

namespace {
constexpr std::int32_t kSpoolerOutOfDisk = -4;
constexpr std::int32_t kSpoolerOutOfMemory = -5;
constexpr std::int32_t kSpoolerNotReported = 0x4000;
}  // namespace

bool IsNonDevicePort(const char* portName) {
    if (!portName) return true;
    std::string head;
    for (int i = 0; i < 4 && portName[i]; ++i) head += char(std::toupper(static_cast<unsigned char>(portName[i])));
    if (head == "FILE") return true;
    if (head.size() == 4 && head.compare(0, 3, "LPT") == 0 && head[3] >= '1' && head[3] <= '3') return false;
    if (head.size() == 4 && head.compare(0, 3, "COM") == 0 && head[3] >= '1' && head[3] <= '4') return false;
    if (head.compare(0, 3, "EPT") == 0 || head.compare(0, 3, "PRN") == 0) return false;
    return true;
}

void SetPrintErrorFromGdi(std::int32_t result) {
    if (result >= 0) return;
    // The not-reported bit is set on the magnitude of the negative code.
    const std::int32_t code = -((-result) & ~kSpoolerNotReported);
    if (code == kSpoolerOutOfMemory) SetPrintError(-108);
    else if (code == kSpoolerOutOfDisk) SetPrintError(-34);
    else SetPrintError(-27);
}

namespace {

PrintDocumentState gDocument;
std::string (*gTitle)() = nullptr;

constexpr std::int32_t kJobOptionsOffset = 400;
constexpr std::uint32_t kJobDetailedStatus = 0x4;
constexpr std::int32_t kPrinterFlagsOffset = 504;
constexpr std::uint32_t kPrinterPostScript = 0x10;
constexpr std::int32_t kPaperRectOffset = 560;
constexpr std::int32_t kPrinterRecordOffset = 568;
constexpr std::int16_t kStatusTemplate = 1002;
constexpr std::int16_t kDetailedStatusTemplate = 1004;
constexpr std::int16_t kCancelled = -27;

template <typename T>
T Field(std::int32_t offset) {
    T value{};
    if (const auto* r = DerefHandleAs<const std::uint8_t>(GetPrintSettingsRecord())) std::memcpy(&value, r + offset, sizeof value);
    return value;
}

bool PostScriptPrinter() { return Field<std::uint32_t>(kPrinterFlagsOffset) & kPrinterPostScript; }

void EnableMainWindow(bool enable) {
    if (const sys::WindowHandle frame = GetFrameWindow()) sys::EnableWindow(frame, enable);
}

std::string WithoutFolder(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

intptr_t PrintStatusDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam, sys::LParam) {
    if (message == sys::kMessageInitDialog) {
        sys::SetDialogItemText(dialog, 10, WithoutFolder(gDocument.documentName));
        char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
        const Handle record = Field<Handle>(kPrinterRecordOffset);
        if (record != kNoHandle) GetRecordPrinterNames(record, device, driver, port);
        sys::SetDialogItemText(dialog, 11, port);
        CenterWindowOverParent(dialog);
        return 1;
    }
    if (message == sys::kMessageCommand) {
        gDocument.printCancelled = 1;
        SetPrintError(kCancelled);
        SetPsStreamError(kCancelled);
        EnableMainWindow(true);
        ForgetPrintStatusWindow();
        sys::DestroyWindow(dialog);
        gDocument.statusWindow = 0;
        return 1;
    }
    if (message == sys::kMessagePaint) PaintPrintStatusBars();
    return 0;
}

void OpenStatusWindow() {
    const std::int16_t id = (Field<std::uint32_t>(kJobOptionsOffset) & kJobDetailedStatus) ? kDetailedStatusTemplate
                                                                                             : kStatusTemplate;
    void* copy = LoadDialogTemplate(id);
    if (!copy) return;
    const std::int32_t size = GetPointerSize(copy);
    gDocument.statusWindow = sys::CreateDialogFromTemplateData(static_cast<const std::uint8_t*>(copy), std::size_t(size),
                                                               GetFrameWindow(), PrintStatusDialogProc, 0);
    FreePointer(copy);
    if (gDocument.statusWindow && id == kDetailedStatusTemplate) InitPrintStatusWindow(gDocument.statusWindow);
    if (gDocument.statusWindow) {
        sys::ShowWindow(gDocument.statusWindow, sys::kShowNormal);
        sys::UpdateWindow(gDocument.statusWindow);
    }
}

}  // namespace

PrintDocumentState& GetPrintDocumentState() { return gDocument; }
void SetPrintDocumentTitleSource(std::string (*title)()) { gTitle = title; }
std::string GetPrintDocumentTitle() { return gTitle ? gTitle() : std::string(); }

GraphicsPort* OpenPrintDocument(const ShortRect* pageRect, GraphicsPort* port) {
    SetPrintError(0);
    gDocument.documentStarted = 0;
    gDocument.printCancelled = 0;
    // A picture's print proxy keeps the interface answering while it reads,
    // stops at the job's cancel and shows its rows
    // on the picture line of the status window while that line is shown.
    SetPrintProxyHooks({[] { return CheckPrintAbort(); },
                        [](std::int32_t row, std::int32_t rows) {
                            if (PrintStatusPictureOption()) UpdatePictureProgress(row, rows);
                        }});
    gDocument.statusWindow = 0;
    gDocument.portAllocated = false;
    if (!gDocument.printer) {
        SetPrintError(-1);
        return nullptr;
    }
    if (!port) {
        port = static_cast<GraphicsPort*>(AllocatePointer(sizeof(GraphicsPort)));
        if (!port) {
            SetPrintError(-108);
            return nullptr;
        }
        std::memset(static_cast<void*>(port), 0, sizeof(GraphicsPort));
        gDocument.portAllocated = true;
    }
    OpenGraphicsPort(port);
    AttachPortToDeviceContext(port, gDocument.printer);
    ShortRect rect{};
    if (pageRect && pageRect->left < pageRect->right && pageRect->top < pageRect->bottom) {
        rect = *pageRect;
    } else if (PostScriptPrinter()) {
        rect = Field<ShortRect>(kPaperRectOffset);
    }
    if (rect.left < rect.right && rect.top < rect.bottom) {
        port->portRect = rect;
        sys::SetRectRegion(port->visibleRegion, rect.left, rect.top, rect.right, rect.bottom);
    }
    const int abort = sys::SetPrintAbortProc(gDocument.printer, PrintAbortProc);
    if (abort < 0) {
        SetPrintErrorFromGdi(abort);
        return port;
    }
    const std::string title = WithoutFolder(gTitle ? gTitle() : std::string());
    std::snprintf(gDocument.documentName, sizeof gDocument.documentName, "%s", title.c_str());
    const int started = sys::StartPrintDocument(gDocument.printer, sys::PrintDocumentInfo{title, TakePrintToFilePath()});
    if (started < 0) {
        SetPrintErrorFromGdi(started);
        return port;
    }
    gDocument.documentStarted = 1;
    gDocument.port = port;
    EnableMainWindow(false);
    OpenStatusWindow();
    if (gDocument.coverPageMode == 1 && !PostScriptPrinter()) PrintCoverPage();
    SetPrintError(0);
    return port;
}

std::int16_t ClosePrintDocument(GraphicsPort* port) {
    if (gDocument.coverPageMode == 2 && GetPrintError() == 0) {
        if (PostScriptPrinter()) FinishPsOutput();
        else PrintCoverPage();
    }
    if (gDocument.documentStarted) {
        // A cancelled or failed document is aborted: a half-printed job
        // must not reach the printer as if it were whole.
        if (!gDocument.printCancelled && GetPrintError() == 0) SetPrintErrorFromGdi(sys::EndPrintDocument(gDocument.printer));
        else sys::AbortPrintDocument(gDocument.printer);
        gDocument.documentStarted = 0;
    }
    EnableMainWindow(true);
    if (gDocument.statusWindow) {
        ForgetPrintStatusWindow();
        sys::DestroyWindow(gDocument.statusWindow);
        gDocument.statusWindow = 0;
    }
    gDocument.port = nullptr;
    if (port) {
        CloseGraphicsPort(port);
        if (gDocument.portAllocated) FreePointer(port);
        gDocument.portAllocated = false;
    }
    const std::int16_t error = GetPrintError();
    SetPrintError(0);
    return error;
}

bool PrintAbortProc(sys::DeviceContext, int) {
    GraphicsPort* saved = CurrentPort();
    sys::QueuedMessage message;
    while (!gDocument.printCancelled && sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekRemove)) {
        if (gDocument.statusWindow && sys::HandleDialogMessage(gDocument.statusWindow, message)) continue;
        // Handlers reached from here read the message as the current event.
        FillCurrentEvent(message);
        sys::TranslateWindowMessage(message);
        sys::DispatchWindowMessage(message);
    }
    SetCurrentPort(saved);
    if (gDocument.printCancelled) SetPrintError(kCancelled);
    return !gDocument.printCancelled;
}

bool CheckPrintAbort() {
    sys::QueuedMessage message;
    if (sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekNoRemove)) {
        GraphicsPort* saved = CurrentPort();
        while (!gDocument.printCancelled && sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekRemove)) {
            if (gDocument.statusWindow && sys::HandleDialogMessage(gDocument.statusWindow, message)) continue;
            FillCurrentEvent(message);
            sys::TranslateWindowMessage(message);
            sys::DispatchWindowMessage(message);
        }
        SetCurrentPort(saved);
    }
    return gDocument.printCancelled != 0;
}

void PrintCoverPage() {
    const sys::DeviceContext dc = gDocument.printer;
    if (!dc) return;
    const std::int32_t w = sys::QueryDeviceCaps(dc, sys::kCapsHorzRes), h = sys::QueryDeviceCaps(dc, sys::kCapsVertRes);
    const std::int32_t step = sys::QueryDeviceCaps(dc, sys::kCapsLogPixelsY) / 2;
    // The page is written in the port's font 0 at 50 points, plain, with a
    // fresh pen; the port gets back what it had when the page is done.
    GraphicsPort* port = CurrentPort();
    PenState pen{};
    std::uint16_t font = 0, face = 0, size = 0;
    sys::DrawObject oldFont = 0;
    if (port) {
        font = port->textFont, face = port->textFace, size = port->textSize;
        GetPenState(&pen);
        port->textFont = 0, port->textFace = 0, port->textSize = 50;
        ResetPen();
        if (port->dc == dc) oldFont = SelectPortFont(port);
    }
    sys::SetTextColor(dc, 0);
    char date[300] = {}, time[300] = {};
    const std::uint32_t now = GetCurrentDateSeconds();
    FormatDateString(now, 1, date);
    FormatTimeString(now, true, time);
    char device[kPrinterNameSize] = {};
    const Handle record = Field<Handle>(kPrinterRecordOffset);
    if (record != kNoHandle) GetRecordPrinterNames(record, device, nullptr, nullptr);
    const std::string lines[5][2] = {{"Application:", "ZovakVennar\xAE"},
                                     {"Document:", WithoutFolder(gDocument.documentName).substr(0, 256)},
                                     {"Date:", date},
                                     {"Time:", time},
                                     {"Printer:", device}};
    sys::StartPrintPage(dc);
    std::int32_t y = h / 3;
    for (const auto& line : lines) {
        sys::DrawTextOut(dc, w / 4, y, line[0].c_str(), int(line[0].size()));
        sys::DrawTextOut(dc, w / 2, y, line[1].c_str(), int(line[1].size()));
        y += step;
    }
    sys::EndPrintPage(dc);
    if (port) {
        if (port->dc == dc) {
            const sys::DrawObject coverFont = sys::SelectDrawingObject(dc, oldFont);
            if (coverFont && coverFont != oldFont) sys::DeleteDrawingObject(coverFont);
        }
        port->textFont = font, port->textFace = face, port->textSize = size;
        SetPenState(&pen);
    }
}

// A picture box prints through a proxy made at the printer's resolution;
// the picture comes back once it has been drawn whole (not across a band
// edge of the printer's clip).
void BeginNonPostScriptItem(ItemRecord* item) { UsePictureProxy(item); }
void EndNonPostScriptItem(ItemRecord* item) {
    const GraphicsPort* port = CurrentPort();
    sys::DrawRect box{};
    if (port && port->dc && sys::GetClipBox(port->dc, &box) > sys::kRegionNull) {
        const ShortRect clip{std::int16_t(box.left), std::int16_t(box.top), std::int16_t(box.right),
                             std::int16_t(box.bottom)};
        EndPictureProxy(item, &clip);
    } else {
        EndPictureProxy(item, nullptr);
    }
}

void BeginPrinterPage(std::int16_t, bool) {}
void EndPrinterPage() {}
