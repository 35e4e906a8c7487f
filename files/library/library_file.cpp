// Library files: entry records, previews, creating, opening, saving,
// writability, unused style sheets and the list of open libraries.
#include "files/library/library_file.h"
#include "files/library/library_palette_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "files/document/document_file.h"
#include "files/document/document_header.h"
#include "files/document_opening.h"
#include "files/document_saving.h"
#include "files/file_kinds.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/page_moves.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "text/style_records.h"
#include "typography/style_edit.h"
#include "typography/style_tables.h"
#include "ui/application_preferences.h"
#include "ui/busy_cursor.h"
#include "ui/file_type_lists.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "system/dialogs/file_dialog.h"
#include "system/window/messages.h"
#include "ui/preferences_store.h"
#include "ui/program_frame.h"

namespace {

namespace fs = std::filesystem;

LibraryWindowHooks gHooks;

constexpr FourCharCode kLibraryListType = MakeFourCharCode("LIBO");
constexpr std::uint16_t kAppAutoLibrarySave = 0x0800;  // flags26
constexpr std::uint16_t kWindowStateBits = 0x000C;     // editFlags (offset 264)
constexpr std::int16_t kLibraryFileTypeList = 616;
// The texts of New Library's Save dialog: its title and its OK button.
constexpr std::int16_t kLibraryStrings = 552;
constexpr std::int16_t kStringNewLibrary = 1;
constexpr std::int16_t kStringCreate = 2;
// Previews are small pictures of a cell; anything beyond this is damage.
constexpr std::int32_t kMostPreviewSide = 4096;
constexpr std::int32_t kBitmapInfoSize = 40;

std::int32_t Long(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void PutLong(std::vector<std::uint8_t>& out, std::int32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutWord(std::vector<std::uint8_t>& out, std::int16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::int16_t Report(std::int16_t error) {
    if (error) AlertErrorCode(error);
    return error;
}

// The library's own path: its window title.
std::string LibraryPath(std::int16_t slot) {
    const char* name = GetDocumentWindowName(slot);
    return name ? name : "";
}

void RestoreCurrent(std::int16_t slot) {
    if (slot >= 0 && IsDocumentSlotInUse(slot)) SetCurrentDocument(slot);
    else SetCurrentDocument(kClipboardDocumentSlot);
}

// A library slot is marked so page re-pairing and the window code pass it
// over; the palette replaces the mark with its window.
void MarkAsLibrary(std::int16_t slot) {
    const sys::WindowHandle hidden = GetHiddenDocumentWindow(slot);
    MarkLibrarySlot(slot, hidden != 0 ? static_cast<std::uint32_t>(hidden) : 1u);
}

bool ShowPalette(std::int16_t slot, const std::string& title) {
    return !gHooks.openPalette || gHooks.openPalette(slot, title.c_str());
}

// A library whose palette could not be made would hold its slot with no
// way to reach or close it: it is closed again (nothing of it has changed
// since it was read or first saved), and the lack of memory is the error.
std::int16_t ClosePaletteless(std::int16_t slot) {
    CloseLibrary(slot);
    return kMemoryFull;
}

}  // namespace

void SetLibraryWindowHooks(const LibraryWindowHooks& hooks) { gHooks = hooks; }

void ClearHiddenLibrarySelection(std::int16_t slot) {
    if (gHooks.clearHiddenSelection) gHooks.clearHiddenSelection(slot);
    // While the palette is busy (its label dialog runs) it moves nothing:
    // the selection goes all the same.
    LibrarySelection& selection = GetLibrarySelection();
    if (selection.library == slot) selection.position = 0;
}

// --- Entries -----------------------------------------------------------------

std::int16_t CountLibraryEntries() {
    if (!CurrentDocument) return 0;
    const std::int32_t spreads = CountSpreadListEntries() - CurrentDocument->settings.masterSpreadCount;
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(spreads, 0, kMaxLibraryEntries));
}

SpreadRecord* GetLibraryEntrySpread(std::int16_t entry) {
    if (!CurrentDocument || entry < 1 || entry > CountLibraryEntries()) return nullptr;
    return GetSpreadListEntry(CurrentDocument->settings.masterSpreadCount + entry - 1);
}

LibraryEntryRecord* GetLibraryEntryRecord(std::int16_t entry) {
    SpreadRecord* spread = GetLibraryEntrySpread(entry);
    if (!spread || spread->spareWord == 0) return nullptr;
    const Handle record = static_cast<Handle>(spread->spareWord);
    if (GetHandleSize(record) < static_cast<std::int32_t>(sizeof(LibraryEntryRecord))) return nullptr;
    return DerefHandleAs<LibraryEntryRecord>(record);
}

LibraryEntryRecord* EnsureLibraryEntryRecord(std::int16_t entry) {
    if (LibraryEntryRecord* record = GetLibraryEntryRecord(entry)) return record;
    SpreadRecord* spread = GetLibraryEntrySpread(entry);
    if (!spread) return nullptr;
    const Handle handle = AllocateHandle(sizeof(LibraryEntryRecord));
    if (handle == kNoHandle) return nullptr;
    if (spread->spareWord != 0) FreeHandle(static_cast<Handle>(spread->spareWord));
    spread->spareWord = handle;
    LibraryEntryRecord* record = DerefHandleAs<LibraryEntryRecord>(handle);
    *record = {kNoHandle, kNoHandle, kNewEntryLabelWord};
    return record;
}

void FreeLibraryEntryRecord(Handle handle) {
    if (handle == kNoHandle) return;
    if (GetHandleSize(handle) >= static_cast<std::int32_t>(sizeof(LibraryEntryRecord))) {
        const LibraryEntryRecord record = *DerefHandleAs<LibraryEntryRecord>(handle);
        if (record.preview) FreeHandle(record.preview);
        if (record.label) FreeHandle(record.label);
    }
    FreeHandle(handle);
}

ItemRecord* GetLibraryEntryItem(std::int16_t entry) {
    if (!GetLibraryEntrySpread(entry)) return nullptr;
    return GetSpreadFirstObject(entry);
}

// --- Previews ----------------------------------------------------------------

bool ReadLibraryPreview(const std::uint8_t* data, std::int32_t size, LibraryPreview* out) {
    if (!data || size <= 0) return false;
    LibraryPreview p;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') p.infoOffset = 14;
    if (size - p.infoOffset < kBitmapInfoSize) return false;
    const std::uint8_t* info = data + p.infoOffset;
    const std::int32_t infoSize = Long(info);
    if (infoSize < kBitmapInfoSize || infoSize > size - p.infoOffset) return false;
    p.width = Long(info + 4);
    p.height = Long(info + 8);
    p.depth = static_cast<std::int16_t>(Word(info + 14));
    const std::int32_t compression = Long(info + 16);
    if (Word(info + 12) != 1 || compression != 0) return false;
    if (p.width < 1 || p.height < 1 || p.width > kMostPreviewSide || p.height > kMostPreviewSide) return false;
    if (p.depth != 1 && p.depth != 4 && p.depth != 8 && p.depth != 16 && p.depth != 24 && p.depth != 32) return false;
    p.colourCount = p.depth <= 8 ? 1 << p.depth : 0;
    p.colourOffset = p.infoOffset + infoSize;
    p.rowsOffset = p.colourOffset + p.colourCount * 4;
    p.rowBytes = static_cast<std::int32_t>((static_cast<std::int64_t>(p.width) * p.depth + 31) / 32 * 4);
    const std::int64_t end = p.rowsOffset + static_cast<std::int64_t>(p.rowBytes) * p.height;
    if (end > size) return false;
    *out = p;
    return true;
}

bool ReadLibraryPreview(Handle preview, LibraryPreview* out) {
    if (preview == kNoHandle) return false;
    return ReadLibraryPreview(DerefHandleAs<std::uint8_t>(preview), GetHandleSize(preview), out);
}

std::int16_t LibraryCellSize(std::int32_t screenHeight) {
    const LibraryEntryRecord* first = CountLibraryEntries() > 0 ? GetLibraryEntryRecord(1) : nullptr;
    LibraryPreview preview;
    if (!first || !ReadLibraryPreview(first->preview, &preview)) return kDefaultLibraryCellSize;
    if (preview.height > screenHeight) return kDefaultLibraryCellSize;
    return static_cast<std::int16_t>(preview.height);
}

// --- Writability ---------------------------------------------------------------

std::string LibraryTestFileName(const std::string& path) {
    if (path.empty()) return "~";
    if (path.back() == '.') return path + "~";
    return path.substr(0, path.size() - 1) + "~";
}

bool IsLibraryPathWritable(const std::string& path, std::int16_t* error) {
    if (error) *error = 0;
    // Read-only is the file's attribute (its write bits, as a lock sets
    // them), which holds for every user; a file the user may not write is
    // refused the same way. The library's own open reference stays as it is.
    std::error_code failed;
    const fs::file_status status = fs::status(path, failed);
    const bool exists = !failed && fs::exists(status);
    const bool locked =
        exists && ((status.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
                       fs::perms::none ||
                   access(path.c_str(), W_OK) != 0);
    if (locked) {
        if (error) *error = kErrorPermission;
        return false;
    }
    // A name of our own: an existing file of the test name is never
    // replaced or deleted.
    const std::string base = LibraryTestFileName(path);
    for (int attempt = 0; attempt < 100; attempt++) {
        const std::string name = attempt == 0 ? base : base + "." + std::to_string(attempt);
        const std::int16_t created = CreateEmptyFile(0, kRootDirectoryId, name.c_str(), 0, 0);
        if (created == kErrorFileExists) continue;
        if (created != 0) break;
        DeleteFileByName(0, kRootDirectoryId, name.c_str());
        return true;
    }
    if (error) *error = kErrorWritePermission;
    return false;
}

bool IsLibraryReadOnly(std::int16_t slot, bool report) {
    std::int16_t error = 0;
    if (IsLibraryPathWritable(LibraryPath(slot), &error)) return false;
    if (report) AlertErrorCode(error);
    return true;
}

// --- Saving -------------------------------------------------------------------

bool IsAutoLibrarySaveOn() {
    const ApplicationPreferences* app = GetApplicationPreferences();
    return app && (app->flags26 & kAppAutoLibrarySave) != 0;
}

bool SaveLibrary(std::int16_t slot) {
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!record || !IsDocumentSlotInUse(slot)) return true;
    if ((record->changeFlags & kChangedPrompt) != kChangedPrompt) return true;
    if (IsLibraryReadOnly(slot, false)) return true;
    // A library never keeps a window placement.
    SetHeaderWord(record->settings, 264,
                  static_cast<std::uint16_t>(HeaderWord(record->settings, 264) & ~kWindowStateBits));
    const std::string path = LibraryPath(slot);
    if (const std::int16_t error = WriteDocumentToPath(slot, path, true, false)) {
        AlertErrorCode(error);
        return false;
    }
    record->changeFlags = 0;
    if (const std::int16_t error = FlushVolume(path.c_str(), 0)) AlertErrorCode(error);
    return true;
}

// --- New, Open and Close ---------------------------------------------------------

std::int16_t CreateLibraryAtPath(const std::string& path) {
    std::int16_t error = CreateEmptyFile(0, kRootDirectoryId, path.c_str(), 0, 0);
    if (error == kErrorFileExists) {
        // The Save dialog has asked whether to replace it.
        DeleteFileByName(0, kRootDirectoryId, path.c_str());
        error = CreateEmptyFile(0, kRootDirectoryId, path.c_str(), 0, 0);
    }
    if (error) return Report(error);
    std::int16_t reference = 0;
    error = OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &reference);
    if (!error) error = SetFileLength(reference, kNewLibraryFileSize);
    if (!error) error = SetFilePosition(reference, 1, kNewLibraryFileSize - 4);
    if (!error) {
        const std::uint8_t zero[4] = {};
        std::int32_t count = 4;
        error = WriteToFile(reference, &count, zero);
    }
    if (error) {
        if (reference) CloseFileReference(reference);
        return Report(error);
    }

    const std::int16_t previous = CurrentDocumentSlot;
    const std::int32_t windows = OpenDocumentWindowCount;
    QuietDocumentRead = true;
    const bool hidden = HiddenDocumentMode;
    HiddenDocumentMode = true;
    const Fixed margins[4] = {0, 0, 0, 0};
    const Fixed side = 3456 << 16;
    const std::int16_t slot = ApplyDocumentSetup(true, path.c_str(), side, side, margins, false, 1, 0, false, 1);
    HiddenDocumentMode = hidden;
    QuietDocumentRead = false;
    if (slot < 0) {
        CloseFileReference(reference);
        OpenDocumentWindowCount = windows;
        DeleteFileByName(0, kRootDirectoryId, path.c_str());
        RestoreCurrent(previous);
        return Report(-108);
    }
    SetCurrentDocument(slot);
    // The new file is the library's own file from now on: it stays open
    // while the library is.
    CurrentDocument->openedFromDirectory = 0;
    CurrentDocument->documentDirectory = 0;
    CurrentDocument->documentFileRef = static_cast<std::uint16_t>(reference);
    CurrentDocument->documentFlags = static_cast<std::uint16_t>(CurrentDocument->documentFlags & ~kDocumentFlagNoFile);
    MarkDocumentModified();
    MarkAsLibrary(slot);
    RehomePasteboardItems(1, 1, false);
    if (!SaveLibrary(slot)) {
        DisposeDocument(GetDocumentRecord(slot));
        MarkLibrarySlot(slot, 0);
        OpenDocumentWindowCount = windows;
        RestoreCurrent(previous);
        DeleteFileByName(0, kRootDirectoryId, path.c_str());
        return kErrorWritePermission;  // already alerted by the save
    }
    OpenDocumentWindowCount = windows;
    RestoreCurrent(previous);
    // The file is a whole empty library by now and stays.
    if (!ShowPalette(slot, path)) return Report(ClosePaletteless(slot));
    return 0;
}

namespace {

// The Save dialog of a new library: its OK button reads "Create" and the
// dialog is centred once it is set up.
intptr_t NewLibraryDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam, sys::LParam lParam) {
    if (message != sys::kMessageNotify || !lParam) return 0;
    const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
    if (notify->header.code != sys::kFileNotifyInitDone) return 0;
    const sys::WindowHandle dialog = sys::GetParentWindow(page);
    const std::string create = GetIndexedString(kLibraryStrings, kStringCreate);
    sys::SendWindowMessage(dialog, sys::kFileDialogSetControlText, 1, reinterpret_cast<sys::LParam>(create.c_str()));
    CenterWindowOverParent(dialog);
    return 0;
}

// The library file type list of the interface language ("Libraries;ZVL;zvl"),
// or that text itself before the lists are built.
FileTypeList* LibraryFileTypes(FileTypeList* fallback) {
    if (FileTypeList* list = GetFileTypeList(kLibraryFileTypeList)) return list;
    AddFileTypeEntries(fallback, {"Libraries;ZVL;zvl"});
    return fallback;
}

}  // namespace

void NewLibrary() {
    FileTypeList fallback;
    FileTypeList* types = LibraryFileTypes(&fallback);
    FileDialogReply reply{};
    const std::string title = GetIndexedString(kLibraryStrings, kStringNewLibrary);
    if (!RunSaveFileDialog(GetFrameWindow(), 0, title.c_str(), types, &NewLibraryDialogHook, nullptr, &reply, nullptr, ""))
        return;
    if (reply.good == 0) return;
    CreateLibraryAtPath(reply.path);
}

std::int16_t OpenLibrary(const FileDialogReply* given) {
    FileDialogReply chosen{};
    if (!given) {
        FileTypeList fallback;
        if (!RunOpenFileDialog(GetFrameWindow(), 0, nullptr, LibraryFileTypes(&fallback), nullptr, nullptr, &chosen, nullptr, nullptr) ||
            chosen.good == 0)
            return 0;
        chosen.fileType = kLibraryFileType;
        given = &chosen;
    }
    SetCursorById(-1);
    const std::int16_t previous = CurrentDocumentSlot;
    const std::int32_t windows = OpenDocumentWindowCount;
    QuietDocumentRead = true;
    std::int16_t result = kErrorNotLibraryFile;
    if (given->fileType == kLibraryFileType) {
        // 25 documents and libraries fill every slot: one more is refused.
        if (CountOpenDocumentSlots() >= kMaxOpenDocumentsAndLibraries) {
            result = kMessageTooManyOpen;
        } else {
            const bool hidden = HiddenDocumentMode;
            HiddenDocumentMode = true;
            result = DocumentOpen(given->path, 0, 0, kKindLibrary);
            HiddenDocumentMode = hidden;
        }
    }
    OpenDocumentWindowCount = windows;
    if (result == 0) {
        const std::int16_t slot = CurrentDocumentSlot;
        MarkAsLibrary(slot);
        RestoreCurrent(previous);
        if (!ShowPalette(slot, given->path)) result = ClosePaletteless(slot);
    }
    if (result != 0) AlertErrorCode(result);
    QuietDocumentRead = false;
    return result;
}

bool CloseLibrary(std::int16_t slot) {
    if (!IsLibrarySlot(slot)) return true;
    SetCursorById(-1);
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(slot);
    if (!SaveLibrary(slot)) {
        RestoreCurrent(previous);
        return false;
    }
    const std::string path = LibraryPath(slot);
    FlushVolume(path.c_str(), 0);
    MarkLibrarySlot(slot, 0);
    // The entry records hang from spare words the document does not free.
    for (std::int16_t entry = 1; entry <= CountLibraryEntries(); entry++) {
        SpreadRecord* spread = GetLibraryEntrySpread(entry);
        FreeLibraryEntryRecord(static_cast<Handle>(spread->spareWord));
        spread->spareWord = 0;
    }
    // The library never counted as a document window: disposing of its
    // document leaves the count as it was.
    const std::int32_t windows = OpenDocumentWindowCount;
    DisposeDocument(GetDocumentRecord(slot));
    OpenDocumentWindowCount = windows;
    RestoreCurrent(previous == slot ? -1 : previous);
    return true;
}

std::int16_t CountOpenDocumentSlots() {
    std::int16_t open = 0;
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++)
        if (IsDocumentSlotInUse(slot)) open++;
    return open;
}

std::vector<std::int16_t> OpenLibrarySlots() {
    std::vector<std::int16_t> slots;
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++)
        if (IsDocumentSlotInUse(slot) && IsLibrarySlot(slot)) slots.push_back(slot);
    return slots;
}

// --- Unused style sheets --------------------------------------------------------

void RemoveUnusedLibraryStyles() {
    DocumentRecord* d = CurrentDocument;
    if (!d || d->paragraphStyles == kNoHandle) return;
    const std::int32_t count = GetHandleSize(d->paragraphStyles) / kParaStyleBytes;
    if (count < 2) return;
    std::vector<ParaStyleRecord> styles(static_cast<std::size_t>(count));
    std::memcpy(styles.data(), DerefHandle(d->paragraphStyles), static_cast<std::size_t>(count) * kParaStyleBytes);
    std::vector<bool> marked(static_cast<std::size_t>(count) + 1, false);
    for (std::int16_t n = 1; n <= count; n++) marked[n] = IsStyleSheetUsed(n, false);
    for (bool changed = true; changed;) {
        changed = false;
        for (std::int32_t n = 1; n <= count; n++) {
            if (!marked[n]) continue;
            for (const std::int16_t other : {styles[n - 1].header.basedOn, styles[n - 1].header.nextStyle})
                if (other >= 1 && other <= count && !marked[other]) marked[other] = changed = true;
        }
    }
    // Old 1-based number -> new one (0 removed).
    std::vector<std::uint16_t> renumber(static_cast<std::size_t>(count) + 1, 0);
    std::vector<ParaStyleRecord> kept;
    for (std::int32_t n = 1; n <= count; n++) {
        if (n == 1 || marked[n]) {
            kept.push_back(styles[n - 1]);
            renumber[n] = static_cast<std::uint16_t>(kept.size());
        } else if (styles[n - 1].tabs != kNoHandle) {
            FreeHandle(styles[n - 1].tabs);
        }
    }
    if (static_cast<std::int32_t>(kept.size()) == count) return;
    auto mapped = [&](std::int16_t number) -> std::int16_t {
        if (number < 1 || number > count) return number;
        return static_cast<std::int16_t>(renumber[number]);
    };
    for (ParaStyleRecord& style : kept) {
        style.header.basedOn = mapped(style.header.basedOn);
        style.header.nextStyle = mapped(style.header.nextStyle);
    }
    const std::int32_t bytes = static_cast<std::int32_t>(kept.size()) * kParaStyleBytes;
    std::memcpy(DerefHandle(d->paragraphStyles), kept.data(), static_cast<std::size_t>(bytes));
    ResizeHandle(d->paragraphStyles, bytes);
    // Lists name their style sheets by number too: each number above a
    // removed style sheet moves down with it.
    if (d->listStyles != kNoHandle) {
        std::vector<std::int16_t> removed;
        for (std::int32_t n = 2; n <= count; n++)
            if (renumber[n] == 0) removed.push_back(static_cast<std::int16_t>(n));
        const std::vector<std::int16_t> none(removed.size(), 0);
        const std::int32_t bytes16 = static_cast<std::int32_t>(removed.size() * sizeof(std::int16_t));
        const Handle oldNumbers = AllocateHandle(bytes16), newNumbers = AllocateHandle(bytes16);
        if (oldNumbers != kNoHandle && newNumbers != kNoHandle) {
            std::memcpy(DerefHandle(oldNumbers), removed.data(), static_cast<std::size_t>(bytes16));
            std::memcpy(DerefHandle(newNumbers), none.data(), static_cast<std::size_t>(bytes16));
            RenumberListStyleReferences(d->listStyles, oldNumbers, newNumbers);
        }
        if (oldNumbers != kNoHandle) FreeHandle(oldNumbers);
        if (newNumbers != kNoHandle) FreeHandle(newNumbers);
    }
    if (d->paraFormatPool != kNoHandle) {
        const std::int32_t formats = GetHandleSize(d->paraFormatPool) / static_cast<std::int32_t>(sizeof(ParaFormatRecord));
        ParaFormatRecord* pool = DerefHandleAs<ParaFormatRecord>(d->paraFormatPool);
        for (std::int32_t f = 0; f < formats; f++) {
            const std::uint16_t number = pool[f].styleSheet;
            if (number >= 1 && number <= count && renumber[number] != 0) pool[f].styleSheet = renumber[number];
        }
    }
}

// --- The list of open libraries ------------------------------------------------------

std::vector<std::uint8_t> EncodeLibraryList(const std::vector<LibraryListRecord>& records) {
    std::vector<std::uint8_t> out;
    for (const LibraryListRecord& record : records) {
        PutLong(out, 0);
        PutLong(out, 0);
        PutWord(out, record.folderRef);
        PutLong(out, record.directoryId);
        out.insert(out.end(), record.name.begin(), record.name.end());
        out.push_back(0);
        if ((record.name.size() + 1) % 2) out.push_back(0);
    }
    return out;
}

std::vector<LibraryListRecord> DecodeLibraryList(const std::uint8_t* data, std::int32_t size) {
    std::vector<LibraryListRecord> records;
    std::int32_t at = 0;
    while (data && size - at >= 15) {
        const std::uint8_t* record = data + at;
        const std::uint8_t* name = record + 14;
        const void* end = std::memchr(name, 0, static_cast<std::size_t>(size - at - 14));
        if (!end) break;
        const std::int32_t length = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - name);
        LibraryListRecord decoded;
        decoded.folderRef = static_cast<std::int16_t>(Word(record + 8));
        decoded.directoryId = Long(record + 10);
        decoded.name.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(length));
        const std::int32_t padded = (length + 2) / 2 * 2;
        if (padded > size - at - 14) {
            // The name is whole; only its padding is missing at the end.
            if (length > 0) records.push_back(std::move(decoded));
            break;
        }
        if (length > 0) records.push_back(std::move(decoded));
        at += 14 + padded;
    }
    return records;
}

void SaveOpenLibraryList() {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return;
    std::vector<LibraryListRecord> records;
    std::vector<std::int16_t> slots = OpenLibrarySlots();
    for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot) {
        // The full path stands for the folder, so a list reads back in any run.
        records.push_back({0, kRootDirectoryId, LibraryPath(*slot)});
    }
    const std::vector<std::uint8_t> bytes = EncodeLibraryList(records);
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    Handle list = LoadResourceFromCurrentFile(kLibraryListType, 1);
    if (bytes.empty()) {
        if (list != kNoHandle) {
            RemoveResource(list);
            UpdateResourceFile(preferences);
        }
    } else {
        const bool isNew = list == kNoHandle;
        if (isNew) list = AllocateHandle(0);
        if (list != kNoHandle && ResizeHandle(list, static_cast<std::int32_t>(bytes.size()))) {
            std::memcpy(DerefHandle(list), bytes.data(), bytes.size());
            if (isNew) AddResource(list, kLibraryListType, 1, "");
            else MarkResourceChanged(list);
            WriteResourceData(list);
            UpdateResourceFile(preferences);
            ReleaseResourceHandle(list);
        }
    }
    SetCurrentResourceFile(previous);
}

void ReopenLibraries() {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return;
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    const Handle list = LoadResourceFromCurrentFile(kLibraryListType, 1);
    std::vector<LibraryListRecord> records;
    if (list != kNoHandle) records = DecodeLibraryList(DerefHandleAs<std::uint8_t>(list), GetHandleSize(list));
    SetCurrentResourceFile(previous);
    // Libraries of the list open read only; their saves write a new file.
    const std::int16_t permission = CurrentOpenPermission;
    CurrentOpenPermission = kPermissionRead;
    for (const LibraryListRecord& record : records) {
        // Walked while 25 or fewer are open: a library past the limit is
        // refused by OpenLibrary with its own message.
        if (CountOpenDocumentSlots() > kMaxOpenDocumentsAndLibraries) break;
        std::string path;
        if (BuildFullPath(record.folderRef, record.directoryId, record.name.c_str(), path) != 0) continue;
        bool already = false;
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot && !already; slot++)
            already = IsDocumentSlotInUse(slot) && path == LibraryPath(slot);
        if (already) continue;
        FileDialogReply& reply = LastFileDialogReply();
        reply = {};
        reply.good = 1;
        reply.fileType = kLibraryFileType;
        std::snprintf(reply.path, sizeof reply.path, "%s", path.c_str());
        const FileDialogReply copy = reply;
        OpenLibrary(&copy);
    }
    CurrentOpenPermission = permission;
}
