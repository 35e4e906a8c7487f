#include "print/print_job.h"

#include "files/books/book_printing.h"

#include "colour/item_trap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "callbacks/host_options.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "print/collect_output.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "model/document_view_hooks.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/picture_display.h"
#include "platform/graphics_port.h"
#include "platform/printer_access.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "print/description_table.h"
#include "print/item_drawing.h"
#include "print/page_output.h"
#include "print/page_survey.h"
#include "print/picture_output.h"
#include "print/plates.h"
#include "print/postscript_framing.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "print/ppd_reader.h"
#include "print/print_document.h"
#include "print/print_records.h"
#include "print/print_status.h"
#include "print/printer_description.h"
#include "print/printer_setup.h"
#include "print/raster_printing.h"
#include "print/roll_height.h"
#include "shell/document_window.h"
#include "system/print/print.h"
#include "ui/busy_cursor.h"
#include "ui/command_handlers.h"
#include "ui/command_line_services.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"
#include "ui/progress.h"

namespace {

PrintJobServices gServices;
std::int16_t gRequestState = 0;
std::uint8_t gSheetMode = 0;

// The printed document's port storage, kept for the whole job.
GraphicsPort gJobPort{};
GraphicsPort* gOpenPort = nullptr;
Fixed gSavedViewScale = 0;

constexpr std::int16_t kCallbackPrintStart = 132;
constexpr std::int16_t kCallbackJobBegins = 389;
constexpr std::int16_t kCallbackJobEnds = 390;
constexpr std::int16_t kCallbackSheetList = 41;
constexpr std::int16_t kCallbackTakeJob = 133;
constexpr std::int16_t kCallbackJobAccepted = 101;
constexpr std::int16_t kCallbackOpiChoice = 53;
constexpr std::int16_t kCallbackDocumentOpens = 164;
constexpr std::int16_t kCallbackDocumentEnds = 194;
constexpr std::int16_t kCallbackDocumentClosed = 166;
constexpr std::int16_t kCancelled = -27;
constexpr std::int16_t kAllPagesLast = 9999;
constexpr std::int32_t kSheetHeaderSize = 26;
constexpr std::int32_t kSheetEntrySize = 36;
constexpr std::uint16_t kSheetEndsSheet = 0x40;

PrintSettingsRecord& S() { return *PrintSettings(); }

struct PointerRecord {
    CallbackHeader header;
    void* first;
    void* second;
};
struct ValueRecord {
    CallbackHeader header;
    std::uint32_t value;
};

void Send(std::int16_t callback, void* record = nullptr) {
    CallbackHeader empty{};
    DispatchModuleCallback(kTargetEveryone, callback, record ? record : &empty);
}

PrintRecordFixed PrinterFixed(Handle record) {
    PrintRecordFixed fixed{};
    if (record != kNoHandle && GetHandleSize(record) >= kPrintRecordFixedSize)
        std::memcpy(&fixed, DerefHandle(record), sizeof fixed);
    return fixed;
}
void StorePrinterRange(Handle record, std::int16_t first, std::int16_t last) {
    if (record == kNoHandle || GetHandleSize(record) < kPrintRecordFixedSize) return;
    std::memcpy(DerefHandleAs<std::uint8_t>(record) + 22, &first, 2);
    std::memcpy(DerefHandleAs<std::uint8_t>(record) + 24, &last, 2);
}
bool PostScriptDriver(Handle record) { return (std::uint16_t(PrinterFixed(record).printerKind) >> 8) == 3; }

Handle DocumentPrinterRecord() { return CurrentDocument ? CurrentDocument->printHandle : kNoHandle; }

void FreeSettingsHandle(Handle& field) {
    if (field != kNoHandle) FreeHandle(field);
    field = kNoHandle;
}

// The range the job prints: the whole document when a range list is held,
// a bound is 0, last < first or last lies beyond the document.
void WholeRangeUnlessValid(std::int16_t* first, std::int16_t* last) {
    const std::int32_t lastPage = GetViewLastPageNumber();
    if (S().pageRanges != kNoHandle || *first == 0 || *last == 0 || *last < *first || *last > lastPage) {
        *first = 1;
        *last = std::int16_t(std::clamp<std::int32_t>(lastPage, 0, INT16_MAX));
    }
}

// ---- the job services' defaults ---------------------------------------------------

std::int16_t CountPagesToPrint(std::int16_t first, std::int16_t last, std::int16_t, bool check) {
    S().jobPageCount = first == -2 ? CountModuleSheets() : std::int16_t(std::abs(last - first) + 1);
    if (check) PrintRequestState() = 1;
    return 0;
}

int EscapeToPrinter(sys::DeviceContext dc, int escape, int count, const void* data) {
    const int size = escape == sys::kEscapePostScriptPassThrough ? count : count + 2;
    return sys::PrinterEscape(dc, escape, size, data, 0, nullptr);
}

// The settings' plates: the spot plates of the document's colours and the
// plates of its process model.
void SyncJobPlates(std::uint16_t flags) {
    if (CurrentDocument)
        SyncPlatesWithColors(std::int16_t(flags), CurrentDocument->colorList, MakeFourCharCode("ZCMK"), kNoHandle);
}

const PrintJobServices& Services() {
    // The page output over plates and tiles, unless a caller put its own.
    if (!gServices.printPage) InstallPageOutput();
    static PrintJobServices resolved;
    resolved = gServices;
    if (!resolved.preparePrintPages) resolved.preparePrintPages = CountPagesToPrint;
    if (!resolved.syncPlatesWithColors) resolved.syncPlatesWithColors = SyncJobPlates;
    if (!resolved.writeDescriptionCode) resolved.writeDescriptionCode = WriteDescriptionCode;
    return resolved;
}


// ---- the job's printer description --------------------------------------------------

constexpr std::uint32_t kGenericBlackWhite = 0;
constexpr std::uint32_t kGenericColour = 1;

bool DescriptionAvailable(const std::string& name) {
    return !name.empty() && LoadNamedResource(kDescriptionResourceType, name.c_str()) != kNoHandle;
}

// The name of a built-in description, as the program's own resources give it.
std::string BuiltInDescriptionName(std::uint32_t id) {
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    const Handle record = LoadResourceFromCurrentFile(kDescriptionResourceType, std::int16_t(id));
    std::string name;
    if (record != kNoHandle) {
        std::int16_t resourceId = 0;
        FourCharCode type = 0;
        GetResourceInfo(record, &resourceId, &type, &name);
    }
    SetCurrentResourceFile(current);
    return name;
}

// The description the printer's own PPD file gives (a CUPS queue's), when
// the descriptions the program holds include it; empty otherwise.
std::string PrinterOwnDescription(Handle record) {
    char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
    if (record == kNoHandle || GetHandleSize(record) < kPrintRecordFixedSize) return {};
    GetRecordPrinterNames(record, device, driver, port);
    if (!device[0]) return {};
    const std::string file = sys::GetPrinterDriverFile(device);
    if (file.empty()) return {};
    PpdReadResult result;
    ReadPpdFileAtPath(file, result, nullptr);
    if (result.record != kNoHandle) PoolDispose(result.record);
    if (result.code != 0 || result.name.empty()) return {};
    if (!DescriptionAvailable(result.name) && GetPreferencesFileReference() > 0) {
        // A queue added since the PPD folders were last read: the table (in
        // the preferences file) is brought up to date; unchanged files are
        // not read again.
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        ScanPpdFolders();
        SetCurrentResourceFile(current);
    }
    return DescriptionAvailable(result.name) ? result.name : std::string();
}

// Where the settings choose no page size, the printer's own description
// prints on the printer's paper (a queue set to Letter stays on Letter)
// rather than on the first size its PPD file lists, or on a custom page of
// no width.
void UsePrintersPaperSize() {
    const PrintSettingsRecord& s = S();
    const std::int32_t width = s.userPaperRect.right - s.userPaperRect.left;
    const std::int32_t height = s.userPaperRect.bottom - s.userPaperRect.top;
    if (width <= 0 || height <= 0) return;
    DescriptionSettingsRecord d = LoadDescriptionSettings();
    for (std::int16_t index = 1; index <= d.pageSizeCount; ++index) {
        std::int16_t at = index, paper[4] = {}, imageable[4] = {};
        if (PageSizeInfo(0, &at, nullptr, paper, imageable) != 0) continue;
        const std::int32_t w = paper[2] - paper[0], h = paper[3] - paper[1];
        const bool same = (std::abs(w - width) <= 1 && std::abs(h - height) <= 1) ||
                          (std::abs(w - height) <= 1 && std::abs(h - width) <= 1);
        if (!same) continue;
        d.pageSize = index;
        d.customHeight = 0;
        d.automaticHeight = true;
        StoreDescriptionSettings(d);
        return;
    }
}

// The job prints with the description the settings name, when that is one
// the program has and not one of the two generic ones: a user's explicit
// choice stands. Otherwise the printer's own PPD file decides when it has
// one; else the printer's colour capability chooses between the generic
// ones, so that a colour printer chosen in the Print dialog does not lose
// the colour the settings ask for.
void SelectJobDescription(Handle printerRecord) {
    PrintSettingsRecord& s = S();
    const std::string stored(s.descriptionName, strnlen(s.descriptionName, sizeof s.descriptionName));
    const std::uint32_t id = (s.blockFlags & kSettingsBuiltInIdMask) >> kSettingsBuiltInShift;
    const bool builtIn = s.blockFlags & kSettingsBuiltIn;
    const bool generic = (builtIn && (id == kGenericBlackWhite || id == kGenericColour)) ||
                         stored == BuiltInDescriptionName(kGenericBlackWhite) ||
                         stored == BuiltInDescriptionName(kGenericColour);
    std::string name, own;
    if (!stored.empty() && !generic && DescriptionAvailable(stored)) {
        name = stored;
    } else {
        own = PrinterOwnDescription(printerRecord);
        name = own;
        if (!own.empty()) {
            s.blockFlags &= ~(kSettingsBuiltIn | kSettingsBuiltInIdMask);
        } else {
            const std::uint32_t chosen = (s.printerFlags & kPrinterColour) ? kGenericColour : kGenericBlackWhite;
            name = BuiltInDescriptionName(chosen);
            s.blockFlags = (s.blockFlags & ~kSettingsBuiltInIdMask) | kSettingsBuiltIn | (chosen << kSettingsBuiltInShift);
        }
    }
    // Index 0 with no custom width: the settings choose no size at all.
    const bool sizeChosen = s.paperSizeIndex != 0 || s.paperWidth != 0;
    SelectPrinterDescription(name.empty() ? nullptr : name.c_str());
    if (!own.empty() && !sizeChosen) UsePrintersPaperSize();
}

// ---- the device and the printed document ------------------------------------------

bool BeginDeviceJob(bool postScript) {
    PrintSettingsRecord& s = S();
    gSavedViewScale = CurrentDocument ? CurrentDocument->settings.viewScale : 0;
    if (postScript) {
        SetRollHeightProvider(ComputeRollHeight);
        // The job header writes the description's job codes and page size.
        PsJobHeaderHooks hooks = GetPsJobHeaderHooks();
        hooks.writeDescriptionCode = WriteDescriptionCode;
        hooks.writePageSetupCode = WritePageSetupCode;
        SetPsJobHeaderHooks(hooks);
        if (!BeginPsOutput()) return false;
        SelectJobDescription(DocumentPrinterRecord());
        s.printerState = (s.printerState & ~(kStatePortrait | kStateFlipNegativeMask)) |
                         ((s.jobFlags & kJobPortrait) ? kStatePortrait : 0) |
                         ((s.jobFlags >> 18) & kStateFlipNegativeMask);
        if (s.jobFlags & kJobFitInPrintArea && CurrentDocument) {
            const DocumentSettings& d = CurrentDocument->settings;
            s.scale = ComputeFitScale(d.pageSize[0] >> 16, d.pageSize[1] >> 16);
        }
        if (s.scale == 0) s.scale = kFixedOne;
        s.driverScale = s.scale;
        // The description's page size (or the custom one, with the roll's
        // height) at the job's scale.
        SetPaperRectangle();
    }
    // Items print in points: the view at one unit per point.
    if (CurrentDocument) SetDocViewScale(kFixedOne);
    return true;
}

void EndDeviceJob(bool postScript) {
    if (postScript) EndPsOutput();
    if (CurrentDocument && gSavedViewScale > 0) SetDocViewScale(gSavedViewScale);
}

std::int16_t BeginPrintDocument() {
    const bool postScript = PrintDeviceKind() == kDevicePostScript;
    gOpenPort = nullptr;
    ValueRecord opens{{}, std::uint32_t(DocumentPrinterRecord())};
    Send(kCallbackDocumentOpens, &opens);
    if (postScript) {
        if (GetPsStreamError() != 0) return GetPsStreamError();
        if (const std::int16_t error = BeginPsJob(0)) {
            SetPsStreamError(error);
            return error;
        }
    }
    gJobPort = GraphicsPort{};
    gOpenPort = OpenPrintDocument(nullptr, &gJobPort);
    if (gOpenPort && GetPsStreamError() == 0 && GetPrintError() == 0 && GetPrintDocumentState().documentStarted)
        return 0;
    if (GetPsStreamError() == 0) SetPsStreamError(GetPrintError() ? GetPrintError() : std::int16_t(-1));
    if (gOpenPort) ClosePrintDocument(gOpenPort);
    gOpenPort = nullptr;
    if (postScript) EndPsJob();
    Send(kCallbackDocumentClosed);
    return GetPsStreamError();
}

std::int16_t FinishPrintDocument() {
    const bool postScript = PrintDeviceKind() == kDevicePostScript;
    if (postScript) {
        Send(kCallbackDocumentEnds);
        Services().writeDescriptionCode(8);
        if (gOpenPort) SetCurrentPort(gOpenPort);
        FinishPsOutput();
    }
    // The error of ending the document counts: that is where the file is
    // delivered or the queue takes the job.
    // Once the job's error is set the stream writes nothing more: the rest
    // of the job is missing, and the document is aborted rather than
    // delivered as if it were whole.
    if (GetPsStreamError() != 0 && GetPrintError() == 0) SetPrintError(GetPsStreamError());
    std::int16_t printError = GetPrintError();
    if (gOpenPort) printError = ClosePrintDocument(gOpenPort);
    gOpenPort = nullptr;
    if (postScript) EndPsJob();
    if (GetPsStreamError() == 0 && printError != 0) SetPsStreamError(printError);
    Send(kCallbackDocumentClosed);
    return GetPsStreamError();
}

void TakePrintError() {
    if (GetPsStreamError() == 0 && GetPrintError() != 0) SetPsStreamError(GetPrintError());
}

}  // namespace

void SetPrintJobServices(const PrintJobServices& services) { gServices = services; }

void NewJobPlates() {
    FreeSettingsHandle(S().plateList);
    S().plateList = AllocateHandleClear(4);
    Services().syncPlatesWithColors(kSyncSpotPlates | kSyncModelPlates);
}

void SyncJobPlateList(std::uint16_t flags) {
    if (S().plateList == kNoHandle) S().plateList = AllocateHandleClear(4);
    Services().syncPlatesWithColors(flags);
}
const PrintJobServices& GetPrintJobServices() { return gServices; }
std::int16_t& PrintRequestState() { return gRequestState; }
std::uint8_t& ModuleSheetMode() { return gSheetMode; }

// ---- module sheets ----------------------------------------------------------------

namespace {
Handle SheetList() { return gServices.moduleSheetList ? gServices.moduleSheetList() : kNoHandle; }
std::int32_t SheetEntryCount(Handle list) {
    const std::int32_t size = GetHandleSize(list);
    return size > kSheetHeaderSize ? (size - kSheetHeaderSize) / kSheetEntrySize : 0;
}
const std::uint8_t* SheetEntry(Handle list, std::int32_t index) {
    return DerefHandleAs<const std::uint8_t>(list) + kSheetHeaderSize + index * kSheetEntrySize;
}
}  // namespace

bool ValidateModuleSheetList() {
    const Handle list = SheetList();
    // A list without its whole header gives no sheet size: no list at all.
    if (list == kNoHandle || GetHandleSize(list) < kSheetHeaderSize) return false;
    const std::int32_t lastPage = GetViewLastPageNumber();
    for (std::int32_t i = 0, n = SheetEntryCount(list); i < n; ++i) {
        std::int16_t page = 0;
        std::memcpy(&page, SheetEntry(list, i) + 26, 2);
        if (page < 1 || page > lastPage) {
            ClearPendingError();
            AlertErrorCode(kMessageBadSheetPage);
            return false;
        }
    }
    return true;
}

std::int16_t CountModuleSheets() {
    const Handle list = SheetList();
    if (list == kNoHandle) return 0;
    const std::int32_t n = SheetEntryCount(list);
    std::int32_t sheets = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint16_t flags = 0;
        std::memcpy(&flags, SheetEntry(list, i) + 24, 2);
        if (flags & kSheetEndsSheet) ++sheets;
        else if (i == n - 1) ++sheets;
    }
    return std::int16_t(std::min<std::int32_t>(sheets, INT16_MAX));
}

bool CheckModuleSheetList(bool takeOrigin) {
    std::uint32_t work = 0;
    std::uint8_t answer = 0;
    PointerRecord record{{}, &work, &answer};
    Send(kCallbackSheetList, &record);
    gSheetMode = answer;
    if (!gSheetMode) return true;
    if (!ValidateModuleSheetList()) {
        gSheetMode = 0;
        return false;
    }
    if (takeOrigin) {
        const auto* header = DerefHandleAs<const std::uint8_t>(SheetList());
        std::memcpy(&S().paperWidth, header + 2, 4);
        std::memcpy(&S().paperHeight, header + 6, 4);
    }
    return true;
}

bool IsPageBlank(std::int16_t page) {
    return gServices.pageNeedsPlates ? !gServices.pageNeedsPlates(page) : false;
}

void InitPrintState() {
    PrintDeviceKind() = 0;
    gSheetMode = 0;
    gRequestState = 0;
    SetPsStreamError(0);
    if (PrintSettingsRecord* s = PrintSettings()) {
        s->styleIndex = 0xFFFF;
        s->printerRecord = kNoHandle;
        s->descriptionRecord = kNoHandle;
        s->screenSetTable = kNoHandle;
    }
}

// ---- the command ---------------------------------------------------------------------

bool RunPrintCommand(std::int16_t mode, Handle printerRecord, const std::int16_t* pageRect) {
    SetCursorById(kCursorIdArrow);
    {
        std::uint8_t flag = 0;
        std::int16_t value = -1;
        PointerRecord record{{}, &flag, &value};
        Send(kCallbackPrintStart, &record);
    }
    // A job at once prints the copies a caller put into the settings before
    // the call (a module's published settings), else the printer's. The
    // count is that job's alone: whatever way the command ends, the next
    // caller starts from none asked (the Print dialog always shows the
    // printer's count).
    struct CopiesAsked {
        ~CopiesAsked() {
            if (PrintSettingsRecord* after = PrintSettings()) after->copies = 0;
        }
    } forget;
    PrintSettingsRecord* settings = PrintSettings();
    const Handle documentRecord = DocumentPrinterRecord();
    if (!settings || !CurrentDocument || documentRecord == kNoHandle) {
        EndPrintJob(false);
        return false;
    }
    PrintSettingsRecord& s = *settings;
    const std::int16_t askedCopies = s.copies;
    OpenPrintSession();
    if (const std::int16_t error = GetPrintError()) {
        if (error != kCancelled) AlertErrorCode(kMessagePrintingUnavailable);
        EndPrintJob(false);
        return false;
    }
    // A document that has never printed holds an empty printer record: it
    // takes the defaults of the system's printer.
    if (GetHandleSize(documentRecord) < kPrintRecordFixedSize) {
        SetPrintRecordDefaults(documentRecord);
        ValidatePrintRecord(documentRecord);
    }
    if (printerRecord != kNoHandle && GetHandleSize(printerRecord) >= kPrintRecordFixedSize) {
        const auto* from = DerefHandleAs<const std::uint8_t>(printerRecord);
        auto* to = DerefHandleAs<std::uint8_t>(documentRecord);
        std::memcpy(to + 22, from + 22, 6);  // first page, last page, copies
        std::memcpy(to + 32, from + 32, 2);
    }
    s.rangeThrough = '-';
    s.rangeList = ',';
    s.copies = 1;

    bool accepted = false;
    if (mode == kPrintAtOnce) {
        NewJobPlates();
        const PrintRecordFixed kept = PrinterFixed(documentRecord);
        ApplyPrinterRecordToSettings(documentRecord);
        if (askedCopies > 0) s.copies = askedCopies;
        StorePrinterRange(documentRecord, kept.firstPage, kept.lastPage);
        accepted = true;
    } else if (mode == kPrintDialogFirstTab || mode == kPrintDialogSecondTab) {
        ApplyPrinterRecordToSettings(documentRecord);
        const PrintRecordFixed before = PrinterFixed(documentRecord);
        accepted = RunPrintDialog(&s, mode);
        // The dialog made the plates its Output pane edits; the job takes them.
        if (accepted && s.plateList == kNoHandle) NewJobPlates();
        // The dialog's pages become the job's range list; the record itself
        // goes back to all pages.
        if (accepted) {
            const PrintRecordFixed chosen = PrinterFixed(documentRecord);
            if (chosen.firstPage != before.firstPage || chosen.lastPage != before.lastPage) {
                FreeSettingsHandle(s.pageRanges);
                s.pageRanges = NewPageRangeList();
                const std::string text = std::to_string(chosen.firstPage) + "-" + std::to_string(chosen.lastPage);
                ParsePageRangeText(s.pageRanges, text.c_str(), '-', ',');
            }
        }
        StorePrinterRange(documentRecord, 1, kAllPagesLast);
    }
    ClosePrintSession();
    SetCursorById(kCursorIdWait);

    if (accepted) {
        ValueRecord begins{{}, PostScriptDriver(documentRecord) ? 3u : 4u};
        Send(kCallbackJobBegins, &begins);
        s.jobOptions |= kOptionEndCallbackOwed;
        if (CurrentDocument->printSettings != kNoHandle &&
            GetHandleSize(CurrentDocument->printSettings) >= kPrintSettingsBlockSize)
            std::memcpy(&s, DerefHandle(CurrentDocument->printSettings), kPrintSettingsBlockSize);
        if (s.paperHeight == 0) s.positioning |= kPaperHeightAutomatic;
        // The orientation is the printer's (the Print dialog gives it the
        // one its Setup pane chose).
        s.jobFlags = (s.jobFlags & ~kJobPortrait) | ((s.printerState & kStatePortrait) ? kJobPortrait : 0);
            accepted = CheckModuleSheetList(false);
    }
    if (accepted) {
        if (pageRect) std::memcpy(&s.explicitPageRect, pageRect, sizeof s.explicitPageRect);
        s.jobOptions &= ~kOptionExplicitPageRect;
        // The job flags, reconciled in this order.
        std::uint32_t& f = s.jobFlags;
        if (!(s.printerFlags & kPrinterPostScript)) {
            f |= kJobGreyConversion;
            s.blockFlags = (s.printerFlags & kPrinterColour) ? s.blockFlags | kBlockCompositeColour
                                                             : s.blockFlags & ~kBlockCompositeColour;
            f &= ~(kJobCollate | kJobThumbnails);
        }
        if (gSheetMode) f &= ~kJobSpreads;
        if ((f & (kJobSeparations | kJobSpreads)) || gSheetMode) f &= ~kJobThumbnails;
        if ((f & (kJobSpreads | kJobThumbnails)) || gSheetMode) f &= ~(kJobPageSequenceMask | kJobBackToFront);
        if ((f & kJobThumbnails) || gSheetMode) {
            f &= ~(kJobTilingMask | kJobRegistrationMask);
            f |= kJobIncludeBlankPages;
        }
        std::uint8_t taken = 0;
        PointerRecord take{{}, &taken, nullptr};
        Send(kCallbackTakeJob, &take);
        if (taken) {
            accepted = false;
        } else {
            std::int16_t first = -2, last = -2;
            if (!gSheetMode) {
                const PrintRecordFixed fixed = PrinterFixed(documentRecord);
                first = fixed.firstPage;
                last = fixed.lastPage;
                WholeRangeUnlessValid(&first, &last);
            }
            accepted = Services().preparePrintPages(first, last, PostScriptDriver(documentRecord) ? 1 : 0, true) == 0;
        }
    }
    if (!accepted) {
        EndPrintJob(false);
        return false;
    }
    Send(kCallbackJobAccepted);
    if (PrintRequestState() == 1) PrintJobLoop();
    else EndPrintJob(false);
    return true;
}

// ---- the job loop ------------------------------------------------------------------

bool PrintJobLoop() {
    PrintSettingsRecord& s = S();
    const Handle documentRecord = DocumentPrinterRecord();
    const PrintJobServices& services = Services();
    UseCurrentDocumentPort();
    OpenPrintSession();
    UpdatePrintStatus(nullptr, -2);
    SetCursorById(kCursorIdWait);
    const bool postScript = PostScriptDriver(documentRecord);
    const std::int16_t deviceKind = postScript ? kDevicePostScript : kDeviceOtherPrinter;
    PrintDeviceKind() = deviceKind;
    // Every printer here is on a port that is not a local device (a file or
    // a queue), so a PostScript job is never refused for its port; a printer
    // that takes no PostScript prints through raster printing.

    std::int16_t first = 0, last = 0;
    {
        const PrintRecordFixed fixed = PrinterFixed(documentRecord);
        first = fixed.firstPage;
        last = fixed.lastPage;
        WholeRangeUnlessValid(&first, &last);
    }
    {
        ValueRecord opi{{}, (s.jobFlags & kJobOpiMask) >> kJobOpiShift};
        Send(kCallbackOpiChoice, &opi);
        s.jobFlags = (s.jobFlags & ~kJobOpiMask) | ((opi.value & 3u) << kJobOpiShift);
    }
    StorePrinterRange(documentRecord, 1, kAllPagesLast);
    if (!CheckModuleSheetList(true)) {
        ClosePrintSession();
        EndPrintJob(false);
        return false;
    }
    PrintDeviceKind() = 0;
    if (gSheetMode) first = last = -2;
    if (services.preparePrintPages(first, last, postScript ? 1 : 0, false) != 0) {
        ClosePrintSession();
        PrintDeviceKind() = deviceKind;
        EndPrintJob(false);
        return false;
    }
    if (gSheetMode) {
        first = 0;
        last = CountModuleSheets();
    }
    const bool collate = s.jobFlags & kJobCollate;
    const std::int16_t copies = std::max<std::int16_t>(1, s.copies);
    const std::int16_t loops = collate ? copies : 1;
    s.driverCopies = collate ? 1 : copies;
    ConfigurePrinterCopies(0x20);
    PrintDeviceKind() = deviceKind;

    bool success = false;
    if (BeginDeviceJob(postScript)) {
        sys::DeviceContext dc = CreatePrinterDC(documentRecord, false);
        if (!dc) {
            AlertErrorCode(kMessagePrintingUnavailable);
        } else {
            // The document windows are painted now: the printing code draws
            // through their ports and pumps messages while the job runs, and a
            // window left to paint would be drawn with the printer's settings.
            for (std::int16_t slot = 0; slot < 25; ++slot)
                if (const sys::WindowHandle window = GetDocumentWindowHandle(slot)) sys::UpdateWindow(window);
            GetPrintDocumentState().printer = dc;
            SetPrinterEscapeProc(EscapeToPrinter);
            if (gSheetMode) s.printerFlags &= ~kPrinterDocumentPerPage;
            UseCurrentDocumentPort();
            SetPsStreamError(0);
            // A printer that takes no PostScript is drawn on at its own
            // resolution: the view, the pictures' proxies and the offscreen
            // device follow it until the job ends.
            const std::uint16_t savedResolution = s.resolution;
            if (!postScript) {
                s.resolution = std::uint16_t(sys::QueryDeviceCaps(dc, sys::kCapsLogPixelsX));
                BeginRasterPrinting();
                PreparePrinterPatterns(true);
            }
            const bool perPage = s.printerFlags & kPrinterDocumentPerPage;
            bool firstPage = true;
            if (!perPage) BeginPrintDocument();
            const bool backwards = s.jobFlags & kJobBackToFront;
            const std::uint32_t sequence = (s.jobFlags & kJobPageSequenceMask) >> kJobPageSequenceShift;
            const bool spreads = (s.jobFlags & kJobSpreads) && !(s.jobFlags & kJobThumbnails) && !gSheetMode;
            const bool includeBlank = s.jobFlags & kJobIncludeBlankPages;
            bool swapped = false;
            for (std::int16_t copy = 1; copy <= loops && GetPsStreamError() == 0; ++copy) {
                const bool useList = s.pageRanges != kNoHandle && !gSheetMode;
                std::int16_t cursor = 0;
                while (GetPsStreamError() == 0) {
                    std::int16_t rangeFirst = first, rangeLast = last;
                    if (useList) {
                        StepPageRange(s.pageRanges, &rangeFirst, &rangeLast, backwards, &cursor);
                        if (cursor < 0) break;
                    } else {
                        if (cursor != 0) break;
                        cursor = 1;
                        if (backwards && !swapped) {
                            std::swap(first, last);
                            swapped = true;
                        }
                        rangeFirst = first;
                        rangeLast = last;
                    }
                    std::int32_t remaining = gSheetMode ? rangeLast - rangeFirst : std::abs(rangeLast - rangeFirst) + 1;
                    std::int16_t page = rangeFirst;
                    const std::int16_t direction = backwards ? -1 : 1;
                    bool rangeFailed = false;
                    while (remaining > 0 && GetPsStreamError() == 0) {
                        PageLocation location{};
                        if (!gSheetMode && LocatePage(&location, page, false) && sequence != 0) {
                            // Odd and even go by the number the page prints as, so a
                            // section starting at 2 prints its odd-numbered pages.
                            const bool odd = location.sectionNumber % 2 == 1;
                            if ((sequence == 1 && !odd) || (sequence == 2 && odd)) {
                                page = std::int16_t(page + direction);
                                --remaining;
                                continue;
                            }
                        }
                        std::int16_t n = 1;
                        if (spreads) {
                            if (SpreadRecord* spread = GetSpreadByIndex(std::int16_t(location.spreadIndex))) {
                                const std::int32_t toEnd = CountSpreadPages(spread) - location.pageIndex;
                                const std::int32_t limit = std::abs(rangeLast - page) + 1;
                                n = std::int16_t(std::max<std::int32_t>(1, std::min(toEnd, limit)));
                            }
                        }
                        if (!includeBlank && !gSheetMode && IsPageBlank(page)) {
                            page = std::int16_t(page + direction * n);
                            remaining -= n;
                            continue;
                        }
                        if (perPage) {
                            if (BeginPrintDocument() != 0) {
                                rangeFailed = true;
                                break;
                            }
                            firstPage = true;
                        }
                        UseCurrentDocumentPort();
                        ResetViewOrigin();
                        // The window's page field follows the page being printed.
                        if (!gSheetMode) ViewUpdatePageField(std::uint16_t(page));
                        const std::int16_t before = page;
                        services.printPage(&firstPage, &page, rangeLast);
                        // The detailed status window ends the page: its picture bar
                        // is cleared for the next one.
                        UpdatePrintStatus(nullptr, before);
                        TakePrintError();
                        if (perPage && FinishPrintDocument() != 0) {
                            rangeFailed = true;
                            break;
                        }
                        if (page != before) {
                            remaining -= std::abs(page - before);
                        } else {
                            page = std::int16_t(page + direction * n);
                            remaining -= n;
                        }
                    }
                    if (rangeFailed) break;
                }
            }
            if (!perPage) FinishPrintDocument();
            TakePrintError();
            if (!postScript) {
                EndRasterPrinting();
                s.resolution = savedResolution;
            }
            success = GetPsStreamError() == 0;
            GetPrintDocumentState().printer = 0;
            DeletePrinterDC(dc);
        }
        EndDeviceJob(postScript);
        PrintDeviceKind() = 0;
        UseCurrentDocumentPort();
        const std::int16_t error = GetPsStreamError();
        if (error < 0 && error != kCancelled) AlertErrorCode(error);
        ViewUpdateScrollBars();
        ViewUpdatePageField(0);
    }
    PrintDeviceKind() = 0;
    ClosePrintSession();
    EndPrintJob(success);
    return success;
}

void EndPrintJob(bool success) {
    // A module's print request ends with the job, whatever became of it.
    if (const HostOptionRecord* options = GetHostOptionRecord(); options && options->cell2) *options->cell2 = 0;
    PrintSettingsRecord* settings = PrintSettings();
    if (settings) {
        PrintSettingsRecord& s = *settings;
        FreeSettingsHandle(s.pageRanges);
        FreeSettingsHandle(s.plateList);
        FreeSettingsHandle(s.jobFonts);
        FreeSettingsHandle(s.missingScreenFonts);
        FreeSettingsHandle(s.plateColorIds);
        FreeSettingsHandle(s.fourthList);
    }
    FreePageResourceRecords();
    FreeTrapCaches();
    ClearPrintJobRecord();
    if (settings && (settings->jobOptions & kOptionEndCallbackOwed)) {
        settings->jobOptions &= ~kOptionEndCallbackOwed;
        Send(kCallbackJobEnds);
    }
    // The printer set-up forgets the document's printer record: the settings
    // outlive the document, whose closing frees the record.
    if (settings) settings->printerRecord = kNoHandle;
    // The page check's progress may still stand over the page field when the
    // job stopped before the pages were collected.
    UpdateProgressBar(100, 0);
    SetCursorById(kCursorIdArrow);
    const bool book = settings && (settings->jobOptions & kOptionBookChapter);
    if (book && success) {
        PrintRequestState() = 3;
    } else if (book) {
        // A chapter's job that did not complete ends the book's printing.
        ContinueBookPrinting(1);
        PrintRequestState() = 0;
    }
    else if (PrintRequestState() > 0) PrintRequestState() = 0;
    PrintDeviceKind() = 0;
    gSheetMode = 0;
}

// ---- commands -----------------------------------------------------------------------

namespace {
void PrintCommand(std::uint16_t command, CommandOutcome*) {
    if (!CurrentDocument) return;
    RunPrintCommand(command == kCommandPrintSecondTab ? kPrintDialogSecondTab : kPrintDialogFirstTab, kNoHandle,
                    nullptr);
}
// Alt as the command was chosen: the modifiers of the event that chose it.
void CollectCommand(std::uint16_t, CommandOutcome*) {
    if (CurrentDocument) CollectForOutputCommand((GetCurrentEvent().modifiers & kModifierAlt) != 0);
}
void PrintFromCommandLine() {
    if (CurrentDocument) RunPrintCommand(kPrintDialogFirstTab, kNoHandle, nullptr);
}
}  // namespace

void InstallPrintCommands() {
    // The printed document takes the document window's title.
    SetPrintDocumentTitleSource([] {
        return CurrentDocument ? GetDocumentWindowTitle(CurrentDocumentSlot) : std::string();
    });
    RegisterCommandHandler(kCommandPrint, kCommandPrint, &PrintCommand, false, false);
    RegisterCommandHandler(kCommandPrintSecondTab, kCommandPrintSecondTab, &PrintCommand, true, true);
    RegisterCommandHandler(kCommandCollectForOutput, kCommandCollectForOutput, &CollectCommand, true, true);
    SetPostScriptPictureWriter(&WritePictureToPostScript);
    CommandLineServices services = GetCommandLineServices();
    if (!services.printCurrentDocument) services.printCurrentDocument = &PrintFromCommandLine;
    SetCommandLineServices(services);
}
