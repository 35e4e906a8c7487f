#include "print/printer_setup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/preference_records.h"
#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "print/print_dialog.h"
#include "print/print_document.h"
#include "print/printer_description.h"
#include "system/print/print.h"
#include "ui/list_control.h"
#include "ui/framework.h"
#include "ui/pending_error.h"
#include "ui/tab_control.h"

namespace {

PrinterSetupHooks gHooks;

constexpr Fixed kTwoHundredths = 1311;  // 0.02
constexpr Fixed kSmallestFit = kFixedOne / 4;
constexpr Fixed kLargestFit = kFixedOne * 4;
constexpr std::int16_t kErrorBadPageNumber = -50;

PrintSettingsRecord& S() { return *PrintSettings(); }

std::int32_t WholePoints(Fixed value) { return value >> 16; }

bool PostScript() { return S().printerFlags & kPrinterPostScript; }

bool RecordDevMode(Handle record, sys::DeviceMode* mode) {
    if (record == kNoHandle) return false;
    if (GetRecordDevMode(record, mode)) return true;
    RecordToDevMode(record, mode);
    return true;
}

std::int16_t Clamp16(std::int64_t v) {
    return std::int16_t(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

// v × 72 ÷ resolution, to the nearest point.
std::int16_t ToPoints(std::int64_t v, std::int32_t resolution) {
    if (resolution <= 0) return Clamp16(v);
    const double points = double(v) * 72.0 / double(resolution);
    return Clamp16(std::llround(points));
}

ShortRect16 Rect(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    return {Clamp16(l), Clamp16(t), Clamp16(r), Clamp16(b)};
}

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The driver-name prefix that marks the PostScript driver of the system
// (string list 1042, string 1).
std::string PostScriptDriverPrefix() {
    const std::string text = GetIndexedString(1042, 1);
    return text.empty() ? "ADOBEPS" : text;
}

bool PrinterNamesOf(Handle record, char* device, char* driver, char* port) {
    if (record == kNoHandle) return false;
    GetRecordPrinterNames(record, device, driver, port);
    return device[0] != 0;
}

struct RegistrationMarks {
    std::int32_t length, offset;
};
RegistrationMarks RegistrationMarkValues() {
    RegistrationMarks marks{6, 24};
    if (const auto* prefs = DerefHandleAs<const ApplicationPreferences>(GetApplicationPreferencesHandle())) {
        if (prefs->printValues[0] > 0) marks.length = prefs->printValues[0];
        if (prefs->printValues[1] > 0) marks.offset = prefs->printValues[1];
    }
    return marks;
}

}  // namespace

void SetPrinterSetupHooks(const PrinterSetupHooks& hooks) { gHooks = hooks; }
PrinterSetupHooks GetPrinterSetupHooks() { return gHooks; }

namespace {
std::uint32_t gPrintDialog = 0;
std::int32_t gPrintDialogTabs = 0;
}  // namespace

void SetPrintDialogPanes(std::uint32_t dialogId, std::int32_t tabItem) {
    gPrintDialog = dialogId;
    gPrintDialogTabs = tabItem;
}

// ---- the printer pop-up ------------------------------------------------------------

namespace {
std::int32_t CurrentPrinterIndex() {
    char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
    if (!PrinterNamesOf(S().printerRecord, device, driver, port)) return -1;
    return FindPrinterIndex(device);
}
}  // namespace

void FillPrinterPopup(std::int32_t control) {
    const std::int32_t current = CurrentPrinterIndex();
    std::int32_t selected = -1;
    char device[kPrinterNameSize], driver[kPrinterNameSize], port[kPrinterNameSize];
    for (std::int32_t index = 0; GetPrinterEntry(index, device, driver, port); ++index) {
        std::int32_t row = -1;
        if (InsertListRow(control, kPositionLast, &row) != 0) return;
        SetListRowText(control, row, -1, device);
        SetListRowData(control, row, sizeof index, &index);
        if (index == current) selected = row;
    }
    SelectListRow(control, selected);
}

std::int32_t FindPrinterPopupRow(std::int32_t control) {
    const std::int32_t current = CurrentPrinterIndex();
    if (current < 0) return -1;
    std::int32_t count = 0;
    GetListRowCount(control, &count);
    for (std::int32_t row = 0; row < count; ++row) {
        std::int32_t data = -1, length = 0;
        if (GetListRowData(control, row, sizeof data, &data, &length) == 0 && length == sizeof data && data == current)
            return row;
    }
    return -1;
}

void SelectPrinterFromPopup(std::int32_t control, bool* changed, bool* kindChanged) {
    std::int32_t selected = -1;
    GetListSelection(control, &selected);
    const bool differs = selected != FindPrinterPopupRow(control);
    if (changed) *changed = differs;
    if (kindChanged) *kindChanged = false;
    if (!differs) return;
    const bool wasPostScript = PostScript();
    const Handle record = S().printerRecord;
    ReleasePrinterRecord(record);
    std::int32_t index = -1, length = 0;
    GetListRowData(control, selected, sizeof index, &index, &length);
    char device[kPrinterNameSize], driver[kPrinterNameSize], port[kPrinterNameSize];
    sys::DeviceMode mode{};
    // A printer that cannot be opened leaves the record on the previous one.
    if (record != kNoHandle && length == sizeof index && GetPrinterEntry(index, device, driver, port) &&
        sys::GetPrinterDefaultDeviceMode(device, mode)) {
        SetRecordPrinterNames(record, device, driver, port);
        SetRecordDevMode(record, &mode);
    }
    SetupPrinterRecord(record);
    if (kindChanged) *kindChanged = PostScript() != wasPostScript;
    SyncPrintSettingsWithPrinter(0);
}

bool ShowPrinterProperties() {
    const Handle record = S().printerRecord;
    char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
    if (!PrinterNamesOf(record, device, driver, port) || FindPrinterIndex(device) < 0) return false;
    if (!GetRecordDevMode(record, nullptr)) return false;
    SyncPrintSettingsWithPrinter(1);
    // The driver's dialog is owned by the current window (the Print dialog
    // that asked for it).
    std::uint32_t current = 0;
    sys::WindowHandle owner = 0;
    if (GetCurrentWindowId(&current) == 0 && current != 0) GetCurrentWindowHandle(&owner);
    if (PrinterPropertiesForRecord(record, owner)) SyncPrintSettingsWithPrinter(0);
    return true;
}

// ---- settings and the printer record -----------------------------------------------------

void SyncPrintSettingsWithPrinter(std::int16_t direction) {
    PrintSettingsRecord& s = S();
    if (direction == 0) {
        LoadPrinterRecordSettings(s.printerRecord);
        ComputePrinterPageMetrics();
        s.copies = s.driverCopies;
        s.jobFlags = (s.printerState & kStatePortrait) ? s.jobFlags | kJobPortrait : s.jobFlags & ~kJobPortrait;
        s.scale = s.driverScale;
        if (PostScript())
            s.jobFlags = (s.jobFlags & ~(kJobFlipHorizontal | kJobFlipVertical | kJobNegative)) |
                         ((s.printerState & kStateFlipNegativeMask) << 18);
        if (gPrintDialog != 0) {
            SendDialogEvent(gPrintDialog, kPrintPanesRefreshEvent, 0, 0, 0, nullptr);
            if (PushCurrentWindow(gPrintDialog) == kFrameworkOk) {
                SendEventToTabPages(gPrintDialogTabs, kAllTabPages, kPrintPanesRefreshEvent, 0, 0, 0, nullptr);
                PopCurrentWindow();
            }
        }
        return;
    }
    std::uint16_t mask = kDevModeOrientation | kDevModeCopies;
    if (s.copies > 0) s.driverCopies = s.copies;
    else mask = kDevModeOrientation;
    s.printerState = (s.jobFlags & kJobPortrait) ? s.printerState | kStatePortrait : s.printerState & ~kStatePortrait;
    if (PostScript()) {
        s.printerState = (s.printerState & ~kStateFlipNegativeMask) |
                         ((s.jobFlags >> 18) & kStateFlipNegativeMask);
        s.driverScale = s.scale;
        mask = s.copies > 0 ? 0x3F : 0x1F;
    }
    StorePrinterRecordSettings(s.printerRecord);
    WriteDevModeFields(mask);
}

bool RunPrintDialog(PrintSettingsRecord* settings, std::int16_t mode) {
    PrintSettingsRecord& s = settings ? *settings : S();
    s.jobOptions &= ~(kOptionKeepPrinterChanges | kOptionPrintChosen);
    const Handle record = s.printerRecord;
    if (record == kNoHandle) return false;
    const Handle copy = AllocateHandle(GetHandleSize(record));
    if (copy == kNoHandle) return false;
    CopyHandleData(record, copy);
    // The program's own dialog: it sets the accept and print-now options.
    // Any mode but the first opens it on its second pane.
    RunProgramPrintDialog(mode != 1 ? 1 : 0);
    if (!(s.jobOptions & kOptionKeepPrinterChanges)) {
        // The user cancelled: the record goes back to what it was.
        const std::int32_t size = GetHandleSize(copy);
        if (ResizeHandle(record, size)) std::memcpy(DerefHandle(record), DerefHandle(copy), std::size_t(size));
    }
    FreeHandle(copy);
    return s.jobOptions & kOptionPrintChosen;
}

void SetupPrinterRecord(Handle record) {
    PrintSettingsRecord& s = S();
    if (record == kNoHandle) return;
    ValidatePrintRecord(record);
    char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
    GetRecordPrinterNames(record, device, driver, port);
    const std::string prefix = PostScriptDriverPrefix();
    const bool adobe = Upper(std::string(driver).substr(0, prefix.size())) == Upper(prefix);
    s.printerFlags = adobe ? s.printerFlags | kPrinterAdobeDriver : s.printerFlags & ~kPrinterAdobeDriver;
    s.printerRecord = record;
    PrintRecordFixed fixed{};
    std::memcpy(&fixed, DerefHandle(record), sizeof fixed);
    const bool postScript = (std::uint16_t(fixed.printerKind) >> 8) == 3;
    s.printerFlags = postScript ? s.printerFlags | kPrinterPostScript : s.printerFlags & ~kPrinterPostScript;
    LoadPrinterRecordSettings(record);
    ComputePrinterPageMetrics();
}

void ReleasePrinterRecord(Handle record) {
    if (record != kNoHandle) StorePrinterRecordSettings(record);
    S().printerRecord = kNoHandle;
}

void LoadPrinterRecordSettings(Handle record) {
    if (record == kNoHandle || GetHandleSize(record) < kPrintRecordFixedSize) return;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(record);
    PrintSettingsRecord& s = S();
    std::memcpy(&s.recordPrintable, bytes, 8);
    std::memcpy(&s.recordPaper, bytes + 8, 8);
    std::memcpy(s.recordValues, bytes + 18, 4);
}

void StorePrinterRecordSettings(Handle record) {
    if (record == kNoHandle || GetHandleSize(record) < kPrintRecordFixedSize) return;
    auto* bytes = DerefHandleAs<std::uint8_t>(record);
    const PrintSettingsRecord& s = S();
    std::memcpy(bytes, &s.recordPrintable, 8);
    std::memcpy(bytes + 8, &s.recordPaper, 8);
    std::memcpy(bytes + 18, s.recordValues, 4);
}

void ApplyPrinterRecordToSettings(Handle record) {
    SetupPrinterRecord(record);
    SyncPrintSettingsWithPrinter(0);
}

void ConfigurePrinterCopies(std::uint16_t flags) {
    StorePrinterRecordSettings(S().printerRecord);
    WriteDevModeFields(flags);
}

// ---- page metrics ------------------------------------------------------------------

void ComputePrinterPageMetrics() {
    PrintSettingsRecord& s = S();
    const Handle record = s.printerRecord;
    char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
    if (record != kNoHandle) GetRecordPrinterNames(record, device, driver, port);
    sys::DeviceMode mode{};
    RecordDevMode(record, &mode);
    const bool postScript = PostScript();

    s.printerFlags &= ~kPrinterDocumentPerPage;
    s.printerFlags = IsNonDevicePort(port) ? s.printerFlags | kPrinterNonDevicePort : s.printerFlags & ~kPrinterNonDevicePort;
    s.printerState = mode.orientation == sys::kOrientationPortrait ? s.printerState | kStatePortrait
                                                                     : s.printerState & ~kStatePortrait;
    s.driverScale = mode.scale > 0 ? FixedDivide(IntToFixed(100), IntToFixed(mode.scale)) : kFixedOne;
    const double f = postScript ? FixedToDouble(s.driverScale) : 1.0;
    s.driverCopies = mode.copies;

    sys::PrinterGeometry g{};
    bool colour = mode.color == sys::kColorColor;
    if (record != kNoHandle) {
        if (const sys::DeviceContext ic = CreatePrinterDC(record, true)) {
            sys::GetPrinterGeometry(ic, g);
            if (!postScript && sys::QueryDeviceCaps(ic, sys::kCapsPlanes) == 1 &&
                sys::QueryDeviceCaps(ic, sys::kCapsBitsPixel) == 1 && sys::QueryDeviceCaps(ic, sys::kCapsNumColors) < 3)
                colour = false;
            DeletePrinterDC(ic);
        }
    }
    s.printerFlags = colour ? s.printerFlags | kPrinterColour : s.printerFlags & ~kPrinterColour;
    if (postScript) {
        s.printerState = (s.printerState & ~kStateFlipNegativeMask) | ((s.jobFlags >> 18) & kStateFlipNegativeMask);
        s.printerFlags &= ~kPrinterDriverBits;
    }

    const bool portrait = s.printerState & kStatePortrait;
    std::int32_t hres, vres;
    if (postScript && mode.yResolution > 0 && mode.printQuality > 0) {
        hres = portrait ? mode.printQuality : mode.yResolution;
        vres = portrait ? mode.yResolution : mode.printQuality;
    } else {
        hres = std::int32_t(std::lround(g.dpiX * f));
        vres = std::int32_t(std::lround(g.dpiY * f));
    }
    s.horizontalResolution = Clamp16(hres);

    auto scaled = [f](std::int32_t v) { return std::int64_t(std::llround(v * f)); };
    std::int64_t paper[4] = {-scaled(g.offsetX), -scaled(g.offsetY), scaled(g.physicalWidth) - scaled(g.offsetX),
                             scaled(g.physicalHeight) - scaled(g.offsetY)};
    std::int64_t printable[4] = {0, 0, scaled(g.printableWidth), scaled(g.printableHeight)};
    if (postScript) {
        for (int i = 0; i < 4; ++i) {
            const std::int32_t res = (i % 2 == 0) ? hres : vres;
            paper[i] = ToPoints(paper[i], res);
            printable[i] = ToPoints(printable[i], res);
        }
    }
    s.paperRect = Rect(paper[0], paper[1], paper[2], paper[3]);
    s.printableRect = Rect(printable[0], printable[1], printable[2], printable[3]);

    // As the user sees the page: turned for landscape.
    const std::int32_t rightMargin = g.physicalWidth - g.printableWidth - g.offsetX;
    auto h = [&](std::int64_t v) { return ToPoints(v, g.dpiX); };
    auto v = [&](std::int64_t x) { return ToPoints(x, g.dpiY); };
    if (portrait) {
        s.userPaperRect = Rect(h(-g.offsetX), v(-g.offsetY), h(g.physicalWidth - g.offsetX), v(g.physicalHeight - g.offsetY));
        s.userPrintableRect = Rect(0, 0, h(g.printableWidth), v(g.printableHeight));
    } else {
        s.userPaperRect = Rect(v(-g.offsetY), h(-rightMargin), v(g.physicalHeight - g.offsetY), h(g.physicalWidth - rightMargin));
        s.userPrintableRect = Rect(0, 0, v(g.printableHeight), h(g.printableWidth));
    }
}

void WriteDevModeFields(std::uint16_t mask) {
    PrintSettingsRecord& s = S();
    const Handle record = s.printerRecord;
    sys::DeviceMode mode{};
    if (!RecordDevMode(record, &mode)) return;
    if (PostScript()) {
        if (mask & kDevModeScale) {
            mode.scale = std::int16_t(std::lround(100.0 / FixedToDouble(s.driverScale ? s.driverScale : kFixedOne)));
            mode.fields |= sys::kDeviceModeScale;
        }
        if (mask & kDevModePaper) {
            const sys::DeviceMode kept = mode;
            mode.fields |= sys::kDeviceModePaperSize | sys::kDeviceModePaperLength | sys::kDeviceModePaperWidth;
            mode.paperSize = 0;
            // The paper rectangle is in points; the device mode keeps tenths
            // of a millimetre.
            auto tenthsOfMillimetre = [](std::int32_t points) {
                return Clamp16(std::llround(points * 254.0 / 72.0));
            };
            mode.paperWidth = tenthsOfMillimetre(s.paperRect.right - s.paperRect.left);
            mode.paperLength = tenthsOfMillimetre(s.paperRect.bottom - s.paperRect.top);
            SetRecordDevMode(record, &mode);
            const sys::DeviceContext dc = CreatePrinterDC(record, true);
            if (!dc) {
                mode.fields = kept.fields;
                mode.paperSize = kept.paperSize;
                mode.paperLength = kept.paperLength;
                mode.paperWidth = kept.paperWidth;
            } else {
                DeletePrinterDC(dc);
            }
            std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(record);
            std::memcpy(bytes + 8, &s.paperRect, 8);
            std::memcpy(bytes, &s.printableRect, 8);
        }
    }
    if (mask & kDevModeOrientation) {
        mode.orientation = (s.printerState & kStatePortrait) ? sys::kOrientationPortrait : sys::kOrientationLandscape;
        mode.fields |= sys::kDeviceModeOrientation;
    }
    if (mask & kDevModeCopies) {
        mode.copies = s.driverCopies;
        mode.fields |= sys::kDeviceModeCopies;
    }
    SetRecordDevMode(record, &mode);
    if (mask & (kDevModeOrientation | kDevModeScale)) {
        ComputePrinterPageMetrics();
        // The driver holds whole percents: the page is drawn at the scale it
        // will print at.
        if (mask & kDevModeScale) s.scale = s.driverScale;
    }
}

void GetPrintPageSize(std::int32_t* width, std::int32_t* height) {
    const PrintSettingsRecord& s = S();
    ShortRect16 area = s.userPrintableRect;
    if (PostScript() && !(s.descriptionFlags & 0x1)) {
        ShortRect16 described{};
        if ((s.descriptionFlags & 0x2) && s.paperSizeIndex == 0) {
            area = {0, 0, Clamp16(WholePoints(s.paperWidth)),
                    Clamp16((s.positioning & kPaperHeightAutomatic) ? 0 : WholePoints(s.paperHeight))};
        } else if (gHooks.imageableArea) {
            if (gHooks.imageableArea(s.paperSizeIndex, &described)) area = described;
        } else {
            // The selected description's imageable area for the paper size.
            std::int16_t index = static_cast<std::int16_t>(s.paperSizeIndex), paper[4], imageable[4];
            if (PageSizeInfo(0, &index, nullptr, paper, imageable) == 0)
                area = {imageable[0], imageable[1], imageable[2], imageable[3]};
        }
    }
    std::int32_t w = area.right - area.left;
    std::int32_t h = area.bottom == 0 ? 0 : area.bottom - area.top;
    if (!(s.jobFlags & kJobPortrait)) std::swap(w, h);
    if (width) *width = w;
    if (height) *height = h;
}

Fixed ComputeFitScale(std::int32_t pageWidth, std::int32_t pageHeight) {
    const PrintSettingsRecord& s = S();
    std::int32_t w = 0, h = 0;
    GetPrintPageSize(&w, &h);
    const std::int32_t bleed = 2 * WholePoints(s.bleed);
    if (bleed < w) w -= bleed;
    if (bleed < h) h -= bleed;
    if (s.jobFlags & kJobRegistrationMask) {
        const RegistrationMarks marks = RegistrationMarkValues();
        const std::int32_t room = 2 * (marks.length + marks.offset);
        w = w > room ? w - room : 0;
        h = h > room ? h - room : 0;
    }
    const Fixed sx = pageWidth > 0 ? FixedRatio(Clamp16(w), Clamp16(pageWidth)) : 0;
    const Fixed sy = pageHeight > 0 ? FixedRatio(Clamp16(h), Clamp16(pageHeight)) : 0;
    Fixed scale = (sx != 0 && (sy == 0 || sy >= sx)) ? sx : sy;
    if (scale > kTwoHundredths) scale -= kTwoHundredths;
    scale = std::clamp(scale, kSmallestFit, kLargestFit);
    return FixedDivide(kFixedOne, scale);
}

std::int32_t RegistrationMarkRoom() {
    const RegistrationMarks marks = RegistrationMarkValues();
    return marks.length + marks.offset;
}

// ---- page ranges ------------------------------------------------------------------------

namespace {
constexpr std::int32_t kRangeHeader = 4;

PageRange* Ranges(Handle list) {
    return reinterpret_cast<PageRange*>(DerefHandleAs<std::uint8_t>(list) + kRangeHeader);
}

// The page text as an absolute page number.
bool ParsePage(const char* text, std::int16_t* page) {
    while (*text == ' ') ++text;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return false;
    while (*end == ' ') ++end;
    if (*end != 0 || value < 1 || value > INT16_MAX) return false;
    *page = std::int16_t(value);
    return true;
}
}  // namespace

Handle NewPageRangeList() { return AllocateHandleClear(kRangeHeader); }

std::int16_t CountPageRanges(Handle list) {
    if (list == kNoHandle || GetHandleSize(list) < kRangeHeader) return 0;
    std::int16_t count = 0;
    std::memcpy(&count, DerefHandle(list), 2);
    const std::int32_t room = (GetHandleSize(list) - kRangeHeader) / std::int32_t(sizeof(PageRange));
    return std::int16_t(std::clamp<std::int32_t>(count, 0, room));
}

void StepPageRange(Handle list, std::int16_t* first, std::int16_t* last, bool backwards, std::int16_t* index) {
    const std::int16_t count = CountPageRanges(list);
    if (*index < 0) return;
    if (!backwards) {
        if (*index >= count) {
            *index = -1;
            return;
        }
        const PageRange range = Ranges(list)[*index];
        *first = range.first;
        *last = range.last;
        ++*index;
        return;
    }
    // Backwards the cursor counts from the last range: 0 is the last one.
    const std::int32_t at = count - 1 - *index;
    if (at < 0) {
        *index = -1;
        return;
    }
    const PageRange range = Ranges(list)[at];
    *first = range.last;
    *last = range.first;
    ++*index;
}

std::int16_t AddPageRangeEntry(Handle list, const char* text, bool continues, std::int32_t argument) {
    std::int16_t page = 0;
    if (list == kNoHandle || !text) return kErrorBadPageNumber;
    if (gHooks.parsePageNumber) {
        page = gHooks.parsePageNumber(text, static_cast<std::int16_t>(argument));
        if (const std::int16_t error = GetPendingErrorCode()) return error;
        if (page < 1) return kErrorBadPageNumber;
    } else if (!ParsePage(text, &page)) {
        return kErrorBadPageNumber;
    }
    std::int16_t count = CountPageRanges(list);
    if (continues && count > 0) {
        Ranges(list)[count - 1].last = page;
        return 0;
    }
    if (!ResizeHandle(list, kRangeHeader + (count + 1) * std::int32_t(sizeof(PageRange))))
        return GetMemoryError() ? GetMemoryError() : -108;
    Ranges(list)[count] = {page, page};
    ++count;
    std::memcpy(DerefHandle(list), &count, 2);
    return 0;
}

std::int16_t ParsePageRangeText(Handle list, const char* text, char through, char separator) {
    std::string piece;
    bool continues = false;
    for (const char* p = text;; ++p) {
        if (*p == through || *p == separator || *p == 0) {
            if (!piece.empty() || *p != 0) {
                if (const std::int16_t error = AddPageRangeEntry(list, piece.c_str(), continues, 0)) return error;
            }
            continues = *p == through;
            piece.clear();
            if (*p == 0) break;
        } else {
            piece += *p;
        }
    }
    return 0;
}
