// Print records and the printer table over the system's printers.
#include "platform/printer_access.h"

#include <cstring>
#include <set>
#include <string>

#include "platform/graphics_port.h"
#include "system/dialogs/file_dialog.h"
#include "system/dialogs/print_dialog.h"

namespace {

Handle gPrinterTable = kNoHandle;
std::int16_t gPrintError = 0;
constexpr std::int32_t kTableGrowth = 2048;
constexpr char kDevModeMarker[2] = {'T', 'K'};

// --- print records -------------------------------------------------------

struct RecordLayout {
    std::string device, driver, port;
    std::int32_t namesEnd = kPrintRecordFixedSize;  // offset after the three strings
    bool valid = false;
};

// Reads the three names; a record cut short inside them reads as empty names.
RecordLayout ReadLayout(Handle record) {
    RecordLayout layout;
    std::int32_t size = GetHandleSize(record);
    const char* data = DerefHandleAs<const char>(record);
    if (!data || size < kPrintRecordFixedSize) return layout;
    std::int32_t at = kPrintRecordFixedSize;
    std::string* names[3] = {&layout.device, &layout.driver, &layout.port};
    for (std::string* name : names) {
        const void* end = at < size ? std::memchr(data + at, 0, static_cast<size_t>(size - at)) : nullptr;
        if (!end) {
            layout.device.clear();
            layout.driver.clear();
            layout.port.clear();
            layout.namesEnd = size;
            return layout;
        }
        std::int32_t length = static_cast<std::int32_t>(static_cast<const char*>(end) - (data + at));
        name->assign(data + at, static_cast<size_t>(length));
        at += length + 1;
    }
    layout.namesEnd = at;
    layout.valid = true;
    return layout;
}

void CopyName(char* out, const std::string& name) {
    if (!out) return;
    std::size_t n = std::min<std::size_t>(name.size(), kPrinterNameSize - 1);
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

PrintRecordFixed ReadFixed(Handle record) {
    PrintRecordFixed fixed{};
    if (GetHandleSize(record) >= kPrintRecordFixedSize)
        std::memcpy(&fixed, DerefHandle(record), sizeof fixed);
    return fixed;
}

void WriteFixed(Handle record, const PrintRecordFixed& fixed) {
    if (GetHandleSize(record) >= kPrintRecordFixedSize) std::memcpy(DerefHandle(record), &fixed, sizeof fixed);
}

// --- the printer table ---------------------------------------------------

PrinterTableHeader* TableHeader() { return DerefHandleAs<PrinterTableHeader>(gPrinterTable); }

// Appends bytes (4-byte aligned when asked); the offset, or 0 when the table
// cannot grow.
std::uint32_t AppendToTable(Handle table, const void* bytes, std::uint32_t size, bool align) {
    auto* header = DerefHandleAs<PrinterTableHeader>(table);
    std::uint32_t at = header->bytesUsed;
    if (align) at = (at + 3) & ~3u;
    std::uint32_t needed = at + size;
    if (needed > header->bytesAllocated) {
        std::uint32_t allocated = header->bytesAllocated;
        while (allocated < needed) allocated += kTableGrowth;
        if (!ResizeHandle(table, static_cast<std::int32_t>(allocated))) return 0;
        header = DerefHandleAs<PrinterTableHeader>(table);
        header->bytesAllocated = allocated;
    }
    auto* data = DerefHandleAs<std::uint8_t>(table);
    std::memset(data + header->bytesUsed, 0, at - header->bytesUsed);
    std::memcpy(data + at, bytes, size);
    header->bytesUsed = needed;
    return at;
}

Handle BuildPrinterTable() {
    Handle table = AllocateHandleClear(kTableGrowth);
    if (table == kNoHandle) return kNoHandle;
    auto* header = DerefHandleAs<PrinterTableHeader>(table);
    header->bytesUsed = sizeof(PrinterTableHeader);
    header->bytesAllocated = kTableGrowth;
    for (const sys::PrinterInfo& printer : sys::EnumeratePrinters()) {
        PrinterTableEntry entry{};
        entry.deviceOffset = AppendToTable(table, printer.name.c_str(), static_cast<std::uint32_t>(printer.name.size() + 1), false);
        entry.driverOffset = AppendToTable(table, printer.driver.c_str(), static_cast<std::uint32_t>(printer.driver.size() + 1), false);
        entry.portOffset = AppendToTable(table, printer.port.c_str(), static_cast<std::uint32_t>(printer.port.size() + 1), false);
        entry.nextEntry = DerefHandleAs<PrinterTableHeader>(table)->firstEntry;
        std::uint32_t at = entry.deviceOffset && entry.driverOffset && entry.portOffset
                               ? AppendToTable(table, &entry, sizeof entry, true)
                               : 0;
        if (!at) {
            FreeHandle(table);
            return kNoHandle;
        }
        DerefHandleAs<PrinterTableHeader>(table)->firstEntry = at;
    }
    header = DerefHandleAs<PrinterTableHeader>(table);
    ResizeHandle(table, static_cast<std::int32_t>(header->bytesUsed));
    DerefHandleAs<PrinterTableHeader>(table)->bytesAllocated = DerefHandleAs<PrinterTableHeader>(table)->bytesUsed;
    return table;
}

bool EnsurePrinterTable() {
    if (gPrinterTable != kNoHandle) return true;
    gPrinterTable = BuildPrinterTable();
    return gPrinterTable != kNoHandle;
}

PrinterTableEntry* EntryAt(std::int32_t index) {
    if (index < 0 || !EnsurePrinterTable()) return nullptr;
    auto* data = DerefHandleAs<std::uint8_t>(gPrinterTable);
    std::uint32_t size = static_cast<std::uint32_t>(GetHandleSize(gPrinterTable));
    std::uint32_t at = TableHeader()->firstEntry;
    for (std::int32_t i = 0; at && at + sizeof(PrinterTableEntry) <= size; ++i) {
        auto* entry = reinterpret_cast<PrinterTableEntry*>(data + at);
        if (i == index) return entry;
        at = entry->nextEntry;
    }
    return nullptr;
}

const char* TableString(std::uint32_t offset) {
    return DerefHandleAs<const char>(gPrinterTable) + offset;
}

std::int32_t CountPrinters() {
    std::int32_t count = 0;
    while (EntryAt(count)) ++count;
    return count;
}

}  // namespace

// --- sessions and the error word ----------------------------------------

void OpenPrintSession() {
    gPrintError = 0;
    ReleaseCommentBuffer();
    if (gPrinterTable != kNoHandle && TableHeader()->stale && TableHeader()->openCount == 0) FreePrinterTable();
    if (!EnsurePrinterTable() || CountPrinters() == 0) {
        gPrintError = kPrintNoPrinters;
        return;
    }
    ++TableHeader()->openCount;
}

void ClosePrintSession() {
    if (gPrinterTable != kNoHandle && TableHeader()->openCount > 0) --TableHeader()->openCount;
    ReleaseCommentBuffer();
}

std::int16_t GetPrintError() { return gPrintError; }
void SetPrintError(std::int16_t error) { gPrintError = error; }

void MarkPrinterTableStale() {
    if (gPrinterTable != kNoHandle) TableHeader()->stale = 1;
}

void FreePrinterTable() { DisposeHandleAndClear(&gPrinterTable); }

Handle GetPrinterTable() { return gPrinterTable; }

// --- print records ---------------------------------------------------------

void SetPrintRecordDefaults(Handle record) {
    if (!ResizeHandle(record, kPrintRecordFixedSize + 3)) return;
    std::memset(DerefHandle(record), 0, kPrintRecordFixedSize + 3);
    PrintRecordFixed fixed{};
    fixed.firstPage = 1;
    fixed.lastPage = 9999;
    fixed.copies = 1;
    fixed.alwaysOne = 1;
    fixed.paperSource = 1;
    fixed.paperSize = 1;
    fixed.scale = kFixedOne;
    WriteFixed(record, fixed);
}

void CopyPrintSettings(Handle from, Handle to) {
    if (GetHandleSize(from) < kPrintRecordFixedSize || GetHandleSize(to) < kPrintRecordFixedSize) return;
    PrintRecordFixed source = ReadFixed(from), target = ReadFixed(to);
    target.firstPage = source.firstPage;
    target.lastPage = source.lastPage;
    target.copies = source.copies;
    target.flags = source.flags;
    WriteFixed(to, target);
}

void GetRecordPrinterNames(Handle record, char* device, char* driver, char* port) {
    RecordLayout layout = ReadLayout(record);
    CopyName(device, layout.device);
    CopyName(driver, layout.driver);
    CopyName(port, layout.port);
}

void SetRecordPrinterNames(Handle record, const char* device, const char* driver, const char* port) {
    std::string names[3] = {device ? device : "", driver ? driver : "", port ? port : ""};
    std::int32_t size = kPrintRecordFixedSize;
    for (const std::string& n : names) size += static_cast<std::int32_t>(n.size()) + 1;
    if (GetHandleSize(record) < kPrintRecordFixedSize) return;
    if (!ResizeHandle(record, size)) return;
    char* at = DerefHandleAs<char>(record) + kPrintRecordFixedSize;
    for (const std::string& n : names) {
        std::memcpy(at, n.c_str(), n.size() + 1);
        at += n.size() + 1;
    }
}

bool GetRecordDevMode(Handle record, sys::DeviceMode* mode) {
    RecordLayout layout = ReadLayout(record);
    if (!layout.valid) return false;
    std::int32_t size = GetHandleSize(record);
    const auto* data = DerefHandleAs<const std::uint8_t>(record);
    std::int32_t at = layout.namesEnd;
    if (size < at + 2 + static_cast<std::int32_t>(sizeof(sys::DeviceMode))) return false;
    if (std::memcmp(data + at, kDevModeMarker, 2) != 0) return false;
    sys::DeviceMode stored;
    std::memcpy(&stored, data + at + 2, sizeof stored);
    if (stored.size < sizeof(sys::DeviceMode) ||
        size < at + 2 + static_cast<std::int32_t>(stored.size) + stored.driverExtra)
        return false;
    if (mode) *mode = stored;
    return true;
}

void SetRecordDevMode(Handle record, const sys::DeviceMode* mode) {
    RecordLayout layout = ReadLayout(record);
    if (!layout.valid || !mode) return;
    // Only our own record is stored; driver data of another system is not.
    sys::DeviceMode copy = *mode;
    copy.size = sys::kDeviceModeSize;
    copy.driverExtra = 0;
    std::int32_t size = layout.namesEnd + 2 + static_cast<std::int32_t>(sizeof copy);
    if (!ResizeHandle(record, size)) return;
    auto* data = DerefHandleAs<std::uint8_t>(record);
    std::memcpy(data + layout.namesEnd, kDevModeMarker, 2);
    std::memcpy(data + layout.namesEnd + 2, &copy, sizeof copy);
}

Handle CopyRecordDevMode(Handle record) {
    sys::DeviceMode mode;
    if (!GetRecordDevMode(record, &mode)) return kNoHandle;
    Handle copy = kNoHandle;
    CopyBytesToNewHandle(&mode, &copy, sizeof mode);
    return copy;
}

void RecordToDevMode(Handle record, sys::DeviceMode* mode) {
    if (!mode) return;
    PrintRecordFixed fixed = ReadFixed(record);
    RecordLayout layout = ReadLayout(record);
    std::memset(mode, 0, sizeof *mode);
    std::strncpy(mode->deviceName, layout.device.c_str(), sys::kDeviceNameSize - 1);
    mode->specVersion = sys::kDeviceModeSpecVersion;
    mode->size = sys::kDeviceModeSize;
    mode->fields = 0x7F1F;
    mode->orientation = (fixed.flags & kPrintFlagLandscape) ? sys::kOrientationLandscape : sys::kOrientationPortrait;
    mode->paperSize = fixed.paperSize;
    mode->paperLength = fixed.paperLength;
    mode->paperWidth = fixed.paperWidth;
    mode->scale = 100;
    mode->copies = fixed.copies;
    mode->defaultSource = fixed.paperSource;
    mode->printQuality = sys::kPrintQualityHigh;
    mode->color = (fixed.flags & kPrintFlagColor) ? sys::kColorColor : sys::kColorMonochrome;
    mode->duplex = sys::kDuplexSimplex;
}

bool ValidatePrintRecord(Handle record) {
    if (GetHandleSize(record) < kPrintRecordFixedSize) return false;
    RecordLayout layout = ReadLayout(record);
    PrintRecordFixed fixed = ReadFixed(record);
    if (!layout.device.empty()) {
        std::int32_t index = FindPrinterIndex(layout.device.c_str());
        if (index < 0) {
            SetRecordPrinterNames(record, "", "", "");
        } else {
            char device[kPrinterNameSize], driver[kPrinterNameSize], port[kPrinterNameSize];
            GetPrinterEntry(index, device, driver, port);
            sys::DeviceMode mode;
            bool keep = layout.driver == driver && GetRecordDevMode(record, &mode);
            SetRecordPrinterNames(record, device, driver, port);
            if (keep) SetRecordDevMode(record, &mode);
            fixed.printerKind = IsPostScriptPrinter(index) ? kPrinterKindPostScript : kPrinterKindOther;
        }
    }
    layout = ReadLayout(record);
    if (layout.device.empty()) {
        char buffer[3 * kPrinterNameSize];
        char *device = nullptr, *driver = nullptr, *port = nullptr;
        if (GetDefaultPrinterNames(buffer, sizeof buffer, &device, &driver, &port)) {
            std::int32_t index = FindPrinterIndex(device);
            if (index >= 0) {
                char d[kPrinterNameSize], r[kPrinterNameSize], p[kPrinterNameSize];
                GetPrinterEntry(index, d, r, p);
                SetRecordPrinterNames(record, d, r, p);
                fixed.printerKind = IsPostScriptPrinter(index) ? kPrinterKindPostScript : kPrinterKindOther;
            } else {
                SetRecordPrinterNames(record, device, driver, port);
                fixed.printerKind = kPrinterKindOther;
            }
        }
    }
    layout = ReadLayout(record);
    if (!layout.device.empty() && !GetRecordDevMode(record, nullptr)) {
        sys::DeviceMode mode;
        if (sys::GetPrinterDefaultDeviceMode(layout.device, mode)) SetRecordDevMode(record, &mode);
    }
    std::memset(fixed.reserved0, 0, sizeof fixed.reserved0);
    std::memset(fixed.reserved8, 0, sizeof fixed.reserved8);
    WriteFixed(record, fixed);
    return false;
}

// --- the printer table -----------------------------------------------------

std::int32_t FindPrinterIndex(const char* device) {
    if (!device || !*device) return -1;
    for (std::int32_t i = 0;; ++i) {
        PrinterTableEntry* entry = EntryAt(i);
        if (!entry) return -1;
        if (std::strcmp(TableString(entry->deviceOffset), device) == 0) return i;
    }
}

bool GetPrinterEntry(std::int32_t index, char* device, char* driver, char* port) {
    PrinterTableEntry* entry = EntryAt(index);
    if (!entry) return false;
    CopyName(device, TableString(entry->deviceOffset));
    CopyName(driver, TableString(entry->driverOffset));
    CopyName(port, TableString(entry->portOffset));
    return true;
}

bool IsPostScriptPrinter(std::int32_t index) {
    PrinterTableEntry* entry = EntryAt(index);
    if (!entry) return false;
    if (entry->flags & kPrinterPostScriptTested) return (entry->flags & kPrinterTakesPostScript) != 0;
    std::string device = TableString(entry->deviceOffset), driver = TableString(entry->driverOffset),
                port = TableString(entry->portOffset);
    bool postScript = false;
    sys::DeviceContext dc = sys::CreatePrinterContext(device, driver, port, nullptr, true);
    if (!dc) dc = sys::CreatePrinterContext(device, driver, port, nullptr, false);
    if (dc) {
        for (std::int32_t escape : {sys::kEscapePostScriptPassThrough, sys::kEscapePostScriptData}) {
            if (sys::PrinterEscape(dc, sys::kEscapeQuerySupport, 4, &escape, 0, nullptr) > 0) {
                postScript = true;
                break;
            }
        }
        sys::DeletePrinterContext(dc);
    }
    entry = EntryAt(index);  // the table does not move, but look again after the calls
    if (entry) entry->flags |= kPrinterPostScriptTested | (postScript ? kPrinterTakesPostScript : 0);
    return postScript;
}

bool GetDefaultPrinterNames(char* buffer, std::int32_t size, char** device, char** driver, char** port) {
    if (!buffer || size <= 0) return false;
    sys::PrinterInfo printer = sys::GetDefaultPrinter();
    std::string text = printer.name + "," + printer.driver + "," + printer.port;
    if (static_cast<std::int32_t>(text.size()) + 1 > size || printer.name.empty()) {
        buffer[0] = 0;
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    // Split at the commas that end the name and the driver; the port keeps
    // any comma of its own.
    char* first = buffer + printer.name.size();
    char* second = first + 1 + printer.driver.size();
    *first = 0;
    *second = 0;
    if (device) *device = buffer;
    if (driver) *driver = first + 1;
    if (port) *port = second + 1;
    return true;
}

sys::DeviceContext CreatePrinterDC(Handle record, bool informationOnly) {
    RecordLayout layout = ReadLayout(record);
    sys::DeviceMode mode;
    bool hasMode = GetRecordDevMode(record, &mode);
    sys::DeviceContext dc = 0;
    if (!layout.device.empty()) {
        if (informationOnly)
            dc = sys::CreatePrinterContext(layout.device, layout.driver, layout.port, hasMode ? &mode : nullptr, true);
        if (!dc)
            dc = sys::CreatePrinterContext(layout.device, layout.driver, layout.port, hasMode ? &mode : nullptr, false);
    }
    gPrintError = dc ? 0 : 1;
    return dc;
}

void DeletePrinterDC(sys::DeviceContext dc) { sys::DeletePrinterContext(dc); }

// --- printer ports ---------------------------------------------------------

namespace {

std::set<GraphicsPort*>& AllocatedPorts() {
    static std::set<GraphicsPort*> ports;
    return ports;
}

int EscapeThroughPrinter(sys::DeviceContext dc, int escape, int count, const void* data) {
    // The pass-through escapes other than 4115 count only the data, which
    // follows its 16-bit length word.
    int size = escape == sys::kEscapePostScriptPassThrough ? count : count + 2;
    return sys::PrinterEscape(dc, escape, size, data, 0, nullptr);
}

std::int16_t MapPageFailure(int result) {
    int code = result | 0x4000;  // the not-reported bit does not matter
    if (code == (sys::kSpoolOutOfMemory | 0x4000)) return kPrintNoContext;
    if (code == (sys::kSpoolOutOfDisk | 0x4000)) return kPrintOutOfDisk;
    return kPrintPageFailed;
}

}  // namespace

GraphicsPort* OpenPrinterPort(Handle record, GraphicsPort* port) {
    gPrintError = 0;
    SetPrinterEscapeProc(EscapeThroughPrinter);
    bool allocated = false;
    if (!port) {
        port = static_cast<GraphicsPort*>(AllocatePointerClear(sizeof(GraphicsPort)));
        if (!port) {
            gPrintError = kPrintNoContext;
            return nullptr;
        }
        allocated = true;
    }
    sys::DeviceContext dc = CreatePrinterDC(record, false);
    if (!dc) {
        gPrintError = kPrintNoContext;
        if (allocated) FreePointer(port);
        return nullptr;
    }
    gPrintError = 0;
    OpenGraphicsPort(port);
    AttachPortToDeviceContext(port, dc);
    if (allocated) AllocatedPorts().insert(port);
    if (sys::StartPrintDocument(dc, {"Flarimo", ""}) <= 0) gPrintError = kPrintNotStarted;
    return port;
}

void ClosePrinterPort(GraphicsPort* port) {
    if (!port) return;
    sys::DeviceContext dc = port->dc;
    if (gPrintError == 0) sys::EndPrintDocument(dc);
    else sys::AbortPrintDocument(dc);
    if (port->drawingProcs) {
        FreePointer(port->drawingProcs);
        port->drawingProcs = nullptr;
    }
    if (CurrentPort() == port) SetCurrentPort(nullptr);
    CloseGraphicsPort(port);
    DeletePrinterDC(dc);
    if (AllocatedPorts().erase(port)) FreePointer(port);
}

void BeginPrintPage(GraphicsPort* port) {
    gPrintError = 0;
    if (!port) return;
    sys::DeviceContext dc = port->dc;
    sys::DrawObject pen = sys::GetCurrentDrawingObject(dc, sys::kObjectPen);
    int result = sys::StartPrintPage(dc);
    if (result <= 0) {
        gPrintError = MapPageFailure(result);
        return;
    }
    sys::SetMapMode(dc, sys::kMapText);
    sys::SetWindowOrigin(dc, port->portRect.left, port->portRect.top);
    sys::SetTextAlign(dc, sys::kAlignBaseline);
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    sys::SetRop2(dc, sys::kRop2CopyPen);
    sys::SetStretchMode(dc, sys::kStretchDeleteScans);
    sys::SetTextColor(dc, port->foreSystemColor);
    sys::SetBackgroundColor(dc, port->backSystemColor);
    if (pen) sys::SelectDrawingObject(dc, pen);
    SetCurrentPort(port);
    if (port->drawingProcs) FreePointer(port->drawingProcs);
    port->drawingProcs = static_cast<DrawingProcs*>(AllocatePointer(sizeof(DrawingProcs)));
    if (port->drawingProcs) InitDrawingProcs(port->drawingProcs);
}

void EndPrintPage(GraphicsPort* port) {
    if (!port) return;
    if (port->drawingProcs) {
        FreePointer(port->drawingProcs);
        port->drawingProcs = nullptr;
    }
    if (gPrintError != 0) return;
    sys::DrawObject pen = sys::GetCurrentDrawingObject(port->dc, sys::kObjectPen);
    int result = sys::EndPrintPage(port->dc);
    if (result <= 0) gPrintError = MapPageFailure(result);
    if (pen) sys::SelectDrawingObject(port->dc, pen);
}

// --- the print dialogs -----------------------------------------------------

namespace {
std::string gPrintToFilePath;

// The print dialogs belong to the program's main window (a palette that
// is active belongs to it too): it waits while they are up and has the
// keys again when they close.
sys::WindowHandle PrintDialogOwner() {
    sys::WindowHandle owner = sys::GetActiveWindow();
    while (const sys::WindowHandle next = owner ? sys::GetOwnerWindow(owner) : 0) owner = next;
    return owner;
}
}  // namespace

std::string TakePrintToFilePath() {
    std::string path;
    path.swap(gPrintToFilePath);
    return path;
}

bool RunPrintDialogForRecord(Handle record) {
    gPrintToFilePath.clear();
    if (GetHandleSize(record) < kPrintRecordFixedSize) return false;
    PrintRecordFixed fixed = ReadFixed(record);
    sys::PrintDialogRequest request;
    // The record's own device mode when it has one, so that the printer's
    // settings are shown as they stand.
    if (!GetRecordDevMode(record, &request.mode)) RecordToDevMode(record, &request.mode);
    request.hasMode = true;
    // The dialog opens on the record's printer; a record without one on the
    // system's default printer.
    const RecordLayout layout = ReadLayout(record);
    char buffer[3 * kPrinterNameSize];
    char *device = nullptr, *driver = nullptr, *port = nullptr;
    if (layout.valid && !layout.device.empty()) request.device = layout.device;
    else if (GetDefaultPrinterNames(buffer, sizeof buffer, &device, &driver, &port)) request.device = device;
    std::uint16_t last = static_cast<std::uint16_t>(fixed.lastPage > 0 ? fixed.lastPage : 1);
    std::uint16_t first = static_cast<std::uint16_t>(fixed.firstPage > 0 ? std::min(fixed.firstPage, fixed.lastPage) : 1);
    request.fromPage = first;
    request.toPage = last;
    request.minPage = 1;
    request.maxPage = last;
    request.copies = static_cast<std::uint16_t>(request.mode.copies > 0 ? request.mode.copies : 1);
    request.owner = PrintDialogOwner();
    if (!sys::ShowPrintDialog(request)) return false;
    std::string file;
    if ((request.flags & sys::kPrintToFile) && !sys::AskPrintOutputFile(request.owner, "", &file)) return false;
    // The printer chosen and its settings (the copies among them) are the
    // record's now: the job prints where and as the user asked.
    if (request.device != layout.device)
        SetRecordPrinterNames(record, request.device.c_str(), request.driver.c_str(), request.port.c_str());
    SetRecordDevMode(record, &request.mode);
    fixed = ReadFixed(record);
    fixed.firstPage = static_cast<std::int16_t>(request.fromPage);
    fixed.lastPage = static_cast<std::int16_t>(request.toPage);
    fixed.copies = request.mode.copies;
    fixed.flags = static_cast<std::uint16_t>(request.mode.orientation == sys::kOrientationLandscape
                                                 ? fixed.flags | kPrintFlagLandscape
                                                 : fixed.flags & ~kPrintFlagLandscape);
    WriteFixed(record, fixed);
    gPrintToFilePath = file;
    return true;
}

bool PrinterPropertiesForRecord(Handle record, sys::WindowHandle owner) {
    RecordLayout layout = ReadLayout(record);
    if (!layout.valid || layout.device.empty()) return false;
    sys::PrintDialogRequest request;
    request.flags = sys::kPrintSetup;
    request.device = layout.device;
    request.hasMode = GetRecordDevMode(record, &request.mode);
    request.owner = owner && sys::IsWindow(owner) ? owner : PrintDialogOwner();
    if (!sys::ShowPrintDialog(request)) return false;
    if (request.device != layout.device) SetRecordPrinterNames(record, request.device.c_str(), request.driver.c_str(), request.port.c_str());
    SetRecordDevMode(record, &request.mode);
    PrintRecordFixed fixed = ReadFixed(record);
    fixed.flags = static_cast<std::uint16_t>(request.mode.orientation == sys::kOrientationLandscape
                                                 ? fixed.flags | kPrintFlagLandscape
                                                 : fixed.flags & ~kPrintFlagLandscape);
    fixed.paperSize = request.mode.paperSize;
    fixed.paperWidth = request.mode.paperWidth;
    fixed.paperLength = request.mode.paperLength;
    WriteFixed(record, fixed);
    return true;
}
