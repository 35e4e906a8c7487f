#include "plugins/numbered_single_operations.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#include <string>

#include "callbacks/host_api_table.h"
#include "geometry/tool_state.h"
#include "model/page_dialogs.h"
#include "model/selection.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "text/text_selection_display.h"
#include "ui/document_windows.h"
#include "ui/preferences_store.h"
#include "files/append/append_merge.h"
#include "plugins/document_entries.h"
#include "files/library/library_palette_state.h"
#include "files/library/library_file.h"
#include "editing/library_edit.h"
#include "files/append/append_request.h"
#include "files/books/book_printing.h"
#include "files/books/books.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/spread.h"
#include "text/special_text.h"
#include "text/story.h"
#include "model/stacking_order.h"
#include "callbacks/callback_registry.h"
#include "plugins/include/vennar_plugin.h"
#include "shell/auto_save.h"
#include "shell/view_scrolling.h"
#include "plugins/preference_field_entries.h"
#include "shell/document_window.h"
#include "shell/snapping.h"
#include "shell/window_commands.h"
#include "system/window/messages.h"
#include "ui/program_frame.h"
#include "model/text_records.h"
#include "model/master_pages.h"
#include "model/page_operations.h"
#include "model/picture_fields.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "pictures/picture_file.h"
#include "model/item_invalidation.h"
#include "files/text/rtf_reader.h"
#include "model/document_slots.h"
#include "model/view_state.h"
#include "model/new_document.h"
#include "plugins/item_entries.h"
#include "editing/window_drop.h"
#include "model/memory_purge.h"
#include "model/layout_palette.h"
#include "model/master_apply.h"
#include "model/view_state.h"
#include "model/page_numbering.h"
#include "platform/file_manager.h"

namespace {

bool HaveCurrentItem() { return HostDocumentIsOpen() && CurrentItem != nullptr; }

constexpr FourCharCode kBackupFolderType = MakeFourCharCode("BACK");
constexpr std::int16_t kBackupFolderId = 1000;
// A record's folder path follows its 8-byte header.
constexpr std::int32_t kBackupPathOffset = 8;
constexpr std::int16_t kStringsList = 500, kDocumentFolderText = 338;

// Whether a record names the document folder (the text Save preferences show for it).
bool NamesDocumentFolder(Handle folder) {
    const std::int32_t size = GetHandleSize(folder);
    if (size <= kBackupPathOffset) return false;
    const char* text = static_cast<const char*>(DerefHandle(folder)) + kBackupPathOffset;
    const std::string path(text, strnlen(text, static_cast<std::size_t>(size - kBackupPathOffset)));
    return path == GetIndexedString(kStringsList, kDocumentFolderText);
}

// Anchored boxes nest at most this deep in each other's text.
constexpr int kMostAnchorDepth = 16;

// The story's first box, after the text boxes anchored in the text of its chain.
void VisitStory(TextBoxRecord* first, int depth, std::vector<ItemRecord*>* order) {
    const Handle story = GetBoxStory(first);
    std::vector<std::pair<std::int32_t, TextBoxRecord*>> anchored;
    int boxes = 0;
    for (TextBoxRecord* box = first; box && boxes < 10000; box = AsTextBox(ItemAt(box->nextBox)), boxes++)
        for (ItemRecord* item : GetAnchoredItems(box))
            if (TextBoxRecord* inner = AsTextBox(item); inner && depth < kMostAnchorDepth)
                anchored.push_back({FindAnchorOffset(story, inner), inner});
    std::stable_sort(anchored.begin(), anchored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& a : anchored)
        if (a.second->previousBox == kNoItem) VisitStory(a.second, depth + 1, order);
    order->push_back(first);
}

// Every story's first box in document order.
std::vector<ItemRecord*> StoriesInOrder() {
    std::vector<ItemRecord*> order;
    const std::int16_t spreads = CountViewSpreads();
    for (std::int16_t s = 1; s <= spreads; s++)
        for (ItemRecord* item = GetSpreadFirstItem(s, true); item; item = GetNextItem(item, true))
            if (TextBoxRecord* box = AsTextBox(item); box && box->previousBox == kNoItem) VisitStory(box, 0, &order);
    return order;
}

}  // namespace

ItemRecord* GetNextStoryBox(ItemRecord* item) {
    if (!CurrentDocument) return nullptr;
    const std::vector<ItemRecord*> order = StoriesInOrder();
    if (item == nullptr) return order.empty() ? nullptr : order.front();
    // A box stands for its story's first box; another item anchored in text
    // for the box whose text holds it.
    ItemRecord* key = item;
    if (!AsTextBox(key)) key = FindAnchorOwnerBox(key);
    for (int i = 0; i < 10000; i++) {
        TextBoxRecord* box = AsTextBox(key);
        if (!box || box->previousBox == kNoItem) break;
        key = ItemAt(box->previousBox);
    }
    const auto it = std::find(order.begin(), order.end(), key);
    return it == order.end() || it + 1 == order.end() ? nullptr : *(it + 1);
}

void SetPathToRectCorners(Handle path, Fixed top, Fixed left, Fixed bottom, Fixed right) {
    SetPathToRect(path, FixedRect{top, left, bottom, right});
}

void ClearPath(Handle path) { MakePathEmpty(path); }

std::uint32_t CommandSendToBack() {
    if (!HaveCurrentItem()) return kPluginLimitBelowCount;
    SendBackwardOrToBack(false);
    return 0;
}

std::uint32_t CommandBringToFront() {
    if (!HaveCurrentItem()) return kPluginLimitBelowCount;
    BringForwardOrToFront(false);
    return 0;
}

std::uint32_t CommandSendBackward() {
    if (!HaveCurrentItem()) return kPluginLimitBelowCount;
    SendBackwardOrToBack(true);
    return 0;
}

std::uint32_t CommandBringForward() {
    if (!HaveCurrentItem()) return kPluginLimitBelowCount;
    BringForwardOrToFront(true);
    return 0;
}

std::uint32_t UngroupCurrentItem() {
    // A selection of several items is a group of the moment: nothing to dissolve.
    const GroupRecord* group = HaveCurrentItem() ? AsGroup(CurrentItem) : nullptr;
    if (group == nullptr || (group->groupFlags & kGroupTemporary)) return kPluginLimitBelowCount;
    UngroupSelection();
    return 0;
}

std::uint32_t SnapPointToGuides(FixedPoint* result, std::uint16_t mask, QueueEventRecord* event, std::int32_t snapH,
                                std::int32_t snapV, Fixed dv, Fixed dh, Fixed height, Fixed width) {
    if (result == nullptr) return kPluginNullResult;
    if (!HostDocumentIsOpen()) return kPluginLimitBelowCount;
    *result = SnapMouseToGuides(mask, event, snapH != 0, snapV != 0, dv, dh, height, width);
    return 0;
}

std::int32_t SetDocTextFlags(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint16_t e) {
    if (!HostDocumentIsOpen()) return 0;
    auto* field = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings) + 6;
    std::uint16_t word = 0;
    std::memcpy(&word, field, 2);
    const std::uint16_t values[5] = {a, b, c, d, e};
    for (int i = 0; i < 5; i++) {
        const auto bit = static_cast<std::uint16_t>(1u << (7 + i));
        word = static_cast<std::uint16_t>((values[i] & 1) ? word | bit : word & ~bit);
    }
    std::memcpy(field, &word, 2);
    if (word & (1u << 7)) {
        EndToolState();
        if (TextBoxRecord* box = AsTextBox(CurrentItem); box && CurrentTool == kToolContent) {
            HideTextSelection(box);
            SetCurrentItem(nullptr);
        }
    }
    return 1;
}

void SelectAllInPageField() {
    if (!HostDocumentIsOpen()) return;
    const sys::WindowHandle field = GetPageField(GetDocumentWindowHandle(CurrentDocumentSlot));
    if (field == 0) return;
    sys::SetFocusWindow(field);
    sys::SendWindowMessage(field, sys::kEditSetSel, 0, static_cast<sys::LParam>(-1));
}

std::int32_t GetBackupFolder(Handle* result) {
    if (result == nullptr) return kNilHandle;
    *result = kNoHandle;
    const std::int16_t file = GetPreferencesFileReference();
    if (file == 0) return kResourceFileNotOpen;
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(file);
    const Handle stored = LoadResourceFromCurrentFile(kBackupFolderType, kBackupFolderId);
    std::int32_t error = 0;
    if (stored != kNoHandle) {
        const Handle copy = AllocateHandle(GetHandleSize(stored));
        if (copy == kNoHandle || CopyHandleData(stored, copy) != 0) {
            if (copy != kNoHandle) FreeHandle(copy);
            error = kMemoryFull;
        } else {
            *result = copy;
        }
    } else if (GetResourceError() != kResourceOk && GetResourceError() != kResourceNotFound) {
        error = GetResourceError();
    }
    SetCurrentResourceFile(previous);
    return error;
}

namespace {
std::int32_t StoreBackupFolder(Handle given, bool documentFolderRemoves) {
    const std::int16_t file = GetPreferencesFileReference();
    if (file == 0) return kResourceFileNotOpen;
    // A handle that is no record is refused before the stored one is touched.
    if (given != kNoHandle && GetHandleSize(given) <= 0) return kNilHandle;
    const bool keep = given != kNoHandle && !(documentFolderRemoves && NamesDocumentFolder(given));
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(file);
    const Handle stored = LoadResourceFromCurrentFile(kBackupFolderType, kBackupFolderId);
    Handle changed = kNoHandle;
    if (!keep) {
        if (stored != kNoHandle) RemoveResource(stored);
    } else if (stored != kNoHandle) {
        if (CopyHandleData(given, stored) == 0) changed = stored;
    } else {
        // The resource map takes its own copy: the module keeps its handle.
        const Handle record = AllocateHandle(GetHandleSize(given));
        if (record != kNoHandle && CopyHandleData(given, record) == 0) {
            AddResource(record, kBackupFolderType, kBackupFolderId, "");
            changed = record;
        } else if (record != kNoHandle) {
            FreeHandle(record);
        }
    }
    SetCurrentResourceFile(previous);
    SavePreferencesFile(changed);
    return 0;
}
}  // namespace

std::int32_t SetBackupFolder(const Handle* folder) {
    return StoreBackupFolder(folder != nullptr ? *folder : kNoHandle, true);
}

std::int32_t SetBackupFolderData(Handle folder) { return StoreBackupFolder(folder, false); }

std::int32_t IsDocumentEditLocked() {
    return HostDocumentIsOpen() && (CurrentDocument->settings.optionFlags & kDocumentEditLockBit) != 0 ? 1 : 0;
}

void SetDocumentEditLocked(std::int32_t value) {
    if (!HostDocumentIsOpen()) return;
    const bool was = (CurrentDocument->settings.optionFlags & kDocumentEditLockBit) != 0;
    if (value != 0) CurrentDocument->settings.optionFlags |= kDocumentEditLockBit;
    else CurrentDocument->settings.optionFlags &= ~kDocumentEditLockBit;
    if (value != 0 && !was) {
        EndToolState();
        SelectItem(nullptr);
    }
}

namespace {

constexpr std::uint8_t kSelectionDisplayPurpose = 52;

// The document window test, which the first module that takes the offer
// may answer otherwise.
bool PassesDocumentWindowTest(sys::WindowHandle window, std::uint8_t purpose) {
    const bool own = IsDocumentWindow(window);
    if (IsCallbackSubscribed(kCallbackDocumentWindowTest) == 0) return own;
    DocumentWindowTestRecord record{};
    record.window = static_cast<std::uint32_t>(window);
    record.purpose = purpose;
    record.answer = own ? 1 : 0;
    DispatchModuleCallback(kTargetFirstEligible, kCallbackDocumentWindowTest, &record);
    return record.answer != 0;
}

}  // namespace

void SetSelectionDisplay(std::int32_t mode) {
    if (!HostDocumentIsOpen() || mode < 0 || mode > 2) return;
    const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
    if (window == 0 || !PassesDocumentWindowTest(window, kSelectionDisplayPurpose)) return;
    TextBoxRecord* box = AsTextBox(CurrentItem);
    if (box == nullptr || CurrentTool != kToolContent) return;
    StoryRecord* story = DerefStory(GetBoxStory(box));
    if (story == nullptr || story->selectionDisplayCount == 0) return;
    if (TextCaretVisible) SetTextCaretShown(false);
    if (mode == 0) {
        story->selectionDisplayCount = 1;
        HideTextSelection(box);
    } else {
        story->selectionDisplayCount = static_cast<std::uint8_t>(mode);
    }
}

void RequestQuit() {
    const sys::WindowHandle frame = GetFrameWindow();
    if (frame == 0) return;
    QuitWithoutPrompts = true;
    sys::PostWindowMessage(frame, sys::kMessageClose, 0, 0);
}

bool HostIsHJNameFree(Handle table, const char* name) { return name != nullptr && IsHJNameFreeIn(table, name); }
bool HostIsDashNameFree(Handle table, const char* name) { return name != nullptr && IsDashNameFreeIn(table, name); }
bool HostIsParaStyleNameFree(Handle table, const char* name) {
    return name != nullptr && IsParaStyleNameFreeIn(table, name);
}
bool HostIsCharStyleNameFree(Handle table, const char* name) {
    return name != nullptr && IsCharStyleNameFreeIn(table, name);
}
bool HostIsListNameFree(Handle table, const char* name) { return name != nullptr && IsListNameFreeIn(table, name); }

void HostGetIndexedString(char* buffer, std::int16_t listId, std::int16_t index) {
    if (buffer) GetIndexedString(buffer, kHostStringBytes, listId, index);
}

void HostGetPageNumberText(std::int16_t pageNumber, char* out) {
    if (!out) return;
    if (!HostDocumentIsOpen()) {
        out[0] = 0;
        return;
    }
    GetPageNumberText(pageNumber, out, kHostPageNumberTextBytes);
}

void GetPageLabelText(std::int16_t pageNumber, char* out) {
    if (!out) return;
    const bool absolute = GetPageNumberDisplayFlag();
    SetPageNumberDisplayFlag(false);
    HostGetPageNumberText(pageNumber, out);
    SetPageNumberDisplayFlag(absolute);
}

void HostGetMasterPageName(std::uint16_t master, char* out) {
    if (!out) return;
    const std::string name = HostDocumentIsOpen() ? GetMasterPageName(master) : std::string();
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(kHostMasterNameBytes - 1));
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

std::int32_t HostGetCurrentDirectoryRef(char* buffer, std::int16_t* volume, std::int32_t* directory) {
    if (!volume || !directory) return static_cast<std::int32_t>(kHostErrorNullResult);
    std::string path;
    const FileError error = GetCurrentDirectoryRef(buffer ? &path : nullptr, volume, directory);
    if (buffer) {
        const std::size_t n = std::min(path.size(), static_cast<std::size_t>(kHostPathBytes - 1));
        std::memcpy(buffer, path.data(), n);
        buffer[n] = 0;
    }
    return error;
}

Handle GetBackupFolderCopy() {
    Handle copy = kNoHandle;
    GetBackupFolder(&copy);
    return copy;
}

std::int32_t PurgeMemoryEntry(std::int32_t bytes) { return bytes > 0 ? PurgeMemory(bytes) : 0; }

Handle GetHyphenationMethodList() { return HostDocumentIsOpen() ? CurrentDocument->hyphenationMethods : kNoHandle; }

std::uint32_t GetViewPageLocation(PageLocation* out) {
    if (!out) return kHostErrorNullResult;
    if (!HostDocumentIsOpen()) return kHostErrorNoObject;
    // The page is located in the view, master or document pages as shown.
    PageLocation location{};
    LocatePage(&location, GetCurrentPageIndex(), false);
    std::memcpy(out, &location, sizeof location);
    return 0;
}

bool HostApplyMasterToPages(std::int16_t master, std::int16_t firstPage, std::int16_t lastPage) {
    if (!HostDocumentIsOpen() || master < 0 || firstPage < 1 || lastPage < firstPage ||
        lastPage > GetLastPageNumber())
        return false;
    // The text of the pages is composed once, after the last page.
    const auto recomposing = static_cast<std::int16_t>(master == 0 ? 0 : -master);
    const bool ok =
        ApplyMasterToPages(recomposing, firstPage, lastPage, static_cast<std::int16_t>(lastPage - firstPage + 1));
    if (ok) InvalidateLayoutPalette();
    return ok;
}

std::int32_t HostNewDocument(std::int32_t isNew, const char* name, Fixed pageHeight, Fixed pageWidth,
                             const Fixed* margins, std::int32_t facing, std::int32_t columns, Fixed gutter,
                             std::int32_t automaticTextBox, std::int32_t documentSpreads) {
    constexpr std::size_t kMostNameBytes = 256;
    const Fixed point = IntToFixed(1);
    if (isNew == 0 || margins == nullptr) return kErrorBadParameter;
    if (name != nullptr && strnlen(name, kMostNameBytes) == kMostNameBytes) return kErrorBadParameter;
    const Fixed widest = facing != 0 ? IntToFixed(1728) : IntToFixed(3456);
    if (pageHeight < IntToFixed(72) || pageHeight > IntToFixed(3456) || pageWidth < IntToFixed(72) ||
        pageWidth > widest)
        return kErrorBadParameter;
    if (columns < 1 || columns > 30 || gutter < IntToFixed(3) || gutter > IntToFixed(288)) return kErrorBadParameter;
    if (documentSpreads < 1 || documentSpreads > 2000) return kErrorBadParameter;
    Fixed edges[4];
    std::memcpy(edges, margins, sizeof edges);
    const Fixed top = edges[0], bottom = edges[1], inside = edges[2], outside = edges[3];
    if (top < 0 || bottom < 0 || inside < 0 || outside < 0 || top > pageHeight || bottom > pageHeight ||
        inside > pageWidth || outside > pageWidth)
        return kErrorBadParameter;
    const std::int64_t across = std::int64_t(pageWidth) - inside - outside;
    if (across < std::int64_t(columns - 1) * gutter + std::int64_t(columns) * point) return kErrorBadParameter;
    if (std::int64_t(pageHeight) - top - bottom < point) return kErrorBadParameter;
    return ApplyDocumentSetup(true, name, pageHeight, pageWidth, edges, facing != 0,
                              static_cast<std::int16_t>(columns), gutter, automaticTextBox != 0,
                              static_cast<std::int16_t>(documentSpreads));
}

Handle SetCurrentDocumentFromWindow(const GraphicsPort* port, std::int32_t keep) {
    for (std::int16_t slot = 0; port != nullptr && slot < kClipboardDocumentSlot; slot++) {
        if (!IsDocumentSlotInUse(slot) || GetDocumentPort(slot) != port) continue;
        if (!IsDocumentWindow(GetDocumentWindowHandle(slot))) break;
        SetCurrentDocument(static_cast<std::int16_t>(keep != 0 ? slot | kDocumentWindowWordBit : slot));
        if (CurrentItem == nullptr) return kNoHandle;
        SetCurrentSpreadOrigin();
        return GetBoxStory(CurrentItem);
    }
    SetCurrentDocument(-1);
    ResetViewOrigin();
    return kNoHandle;
}

std::int32_t HostRtfImportFromMemory(Handle block, Handle story, std::uint32_t convertQuotes,
                                     std::uint32_t includeStyleSheets) {
    if (!HostDocumentIsOpen() || story == kNoHandle) return kErrorBadParameter;
    // Only a story a box of the document shows is written into: a module's
    // other handle is never taken for one.
    const std::vector<ItemRecord*> stories = StoriesInOrder();
    const bool known = std::any_of(stories.begin(), stories.end(),
                                   [story](ItemRecord* box) { return GetBoxStory(box) == story; });
    if (!known) return kErrorBadParameter;
    return RtfImportFromMemory(block, story, static_cast<std::uint8_t>(convertQuotes),
                               static_cast<std::uint8_t>(includeStyleSheets));
}

Handle GetPictureTransfer(ItemRecord* item, std::uint16_t* kind, std::uint16_t* flag) {
    if (item == nullptr) item = CurrentItem;
    if (IsValidItem(item) == 0) return kNoHandle;
    PictureBoxRecord* box = AsPictureBox(item);
    if (box == nullptr) return kNoHandle;
    const std::uint8_t contrast = box->pictureSettings[picture_fields::kContrastKind];
    if (kind != nullptr) *kind = contrast;
    if (flag != nullptr) *flag = (box->pictureFlags & kPictureNegative) != 0 ? 1 : 0;
    if (contrast == 0) return kNoHandle;
    if (contrast != 3) {
        const Handle preset = LoadResourceByType(MakeFourCharCode("XFER"), contrast);
        if (preset == kNoHandle) return kNoHandle;
        const Handle copy = AllocateHandle(GetHandleSize(preset));
        if (copy != kNoHandle && CopyHandleData(preset, copy) != 0) {
            FreeHandle(copy);
            return kNoHandle;
        }
        return copy;
    }
    if (box->content == kNoHandle) LoadPictureData(box, 0);
    if (box->content == kNoHandle) return kNoHandle;
    const bool colour = box->pictureContentType != 2;
    const std::int32_t bytes =
        !colour ? 256 : box->pictureSettings[picture_fields::kContrastModel] == 3 ? 1024 : 768;
    const std::int32_t size = GetHandleSize(box->content);
    if (size < static_cast<std::int32_t>(sizeof(ConvertedPictureHeader)) + bytes) return kNoHandle;
    const Handle table = AllocateHandle(bytes);
    if (table == kNoHandle) return kNoHandle;
    std::memcpy(DerefHandle(table), DerefHandleAs<const std::uint8_t>(box->content) + size - bytes,
                static_cast<std::size_t>(bytes));
    return table;
}

std::int32_t GetPictureFileName(ItemRecord* item, char* out) {
    if (out == nullptr) return 0;
    if (item == nullptr) item = CurrentItem;
    if (IsValidItem(item) == 0) return 0;
    const PictureBoxRecord* box = AsPictureBox(item);
    if (box == nullptr) return 0;
    out[0] = 0;
    if (box->pictureRecord == kNoHandle) return 0;
    const char* path = GetPictureFileRecordPath(box->pictureRecord);
    if (path == nullptr || path[0] == 0) return 0;
    const std::size_t length = strnlen(path, kHostPathBytes - 1);
    std::memcpy(out, path, length);
    out[length] = 0;
    return 1;
}

std::int32_t GetPictureLinkInfo(ItemRecord* item, std::int32_t refreshPath) {
    if (item == nullptr) item = CurrentItem;
    if (IsValidItem(item) == 0) return kErrorBadParameter;
    PictureBoxRecord* box = AsPictureBox(item);
    if (box == nullptr) return kErrorBadParameter;
    return GetPictureLinkStatus(box, refreshPath != 0);
}

void RefreshPictureDisplay() {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (box == nullptr || !HostDocumentIsOpen()) return;
    InvalidatePictureCaches(box, 511);
    InvalidateItem(box, 0, false);
}

std::int32_t AutoSaveDocumentNow(std::int32_t slot) {
    if (slot < 0 || slot >= kClipboardDocumentSlot) return kErrorBadParameter;
    return AutoSaveDocumentIfDue(static_cast<std::int16_t>(slot));
}

std::int32_t ScrollDocumentView(std::int32_t dh, std::int32_t dv) {
    // The clipboard document stays current when no other is; it has no view.
    if (!HostDocumentIsOpen() || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot)
        return kErrorBadParameter;
    constexpr std::int32_t kFarthest = 1 << 24;
    ScrollDocView(std::clamp(dh, -kFarthest, kFarthest), std::clamp(dv, -kFarthest, kFarthest));
    return 0;
}

namespace {

// Whether the text box lies on a spread of the current document.
bool IsTextBoxOfCurrentDocument(const TextBoxRecord* box) {
    const std::int16_t spreads = CountViewSpreads();
    for (std::int16_t s = 1; s <= spreads; s++)
        for (ItemRecord* at = GetSpreadFirstItem(s, false); at; at = GetNextItem(at, false))
            if (AsTextBox(at) == box) return true;
    return false;
}

}  // namespace

std::uint32_t NewMasterPageEntry(std::uint32_t setting, std::uint32_t source, const char* name) {
    if (!HostDocumentIsOpen() || !CurrentDocument) return 0;
    DocumentSettings& settings = CurrentDocument->settings;
    const std::int32_t before = settings.masterSpreadCount;
    if (before >= kMaxMasterSpreads) return 0;
    char own[64] = {};
    if (name) std::strncpy(own, name, sizeof own - 1);
    // The master new pages take decides what the new master copies: its
    // complement makes 0 a blank single and 1 a blank facing master.
    const std::uint16_t saved = settings.newPageMaster;
    settings.newPageMaster = static_cast<std::uint16_t>(~setting);
    const bool added = AddMasterPage(source != 0);
    settings.newPageMaster = saved;
    if (!added || settings.masterSpreadCount != before + 1) return 0;
    const std::int32_t index = settings.masterSpreadCount - 1;
    if (name) SetMasterSpreadName(static_cast<std::uint16_t>(index + 1), own);
    SpreadRecord* spread = GetSpreadListEntry(index);
    if (PageArrayHeader* header = spread ? GetPageArrayHeader(spread) : nullptr) {
        header->masterOrdinal = static_cast<std::uint8_t>(index - 1);
        header->prefixNumber = 0;
        header->prefixNumber = NextFreeMasterPrefixNumber();
    }
    MarkDocumentModified();
    return 1;
}

std::uint32_t InsertPagesNow(std::int32_t position, std::int32_t count, std::uint32_t flags, TextBoxRecord* textBox,
                             std::uint32_t setting) {
    if (!HostDocumentIsOpen() || !CurrentDocument) return 0;
    if (position < 0 || position > 0x7FFF || count < -0x7FFF || count > 0x7FFF || flags > 0xFFFF) return 0;
    if (textBox && !IsTextBoxOfCurrentDocument(textBox)) return 0;
    // The setting is the master new pages take (0 none, a master's number,
    // or the complements of 0 and 1 for the blank ones); a master the
    // document lacks is refused before anything changes.
    const auto master = static_cast<std::int16_t>(static_cast<std::uint16_t>(setting));
    if (setting > 0xFFFF || master > CurrentDocument->settings.masterSpreadCount || master < -2 ||
        (master >= 1 && !GetSpreadListEntry(master - 1)))
        return 0;
    // A refused insertion leaves the document as it was, setting included.
    const std::uint16_t saved = CurrentDocument->settings.newPageMaster;
    CurrentDocument->settings.newPageMaster = static_cast<std::uint16_t>(setting);
    if (!InsertPages(static_cast<std::int16_t>(position), static_cast<std::int16_t>(count),
                     static_cast<std::uint16_t>(flags), textBox)) {
        if (CurrentDocument) CurrentDocument->settings.newPageMaster = saved;
        return 0;
    }
    MarkDocumentModified();
    InvalidateLayoutPalette();
    return 1;
}

std::uint32_t AddItemToLibrary(std::int32_t library, std::int32_t position) {
    if (!IsLibraryOpen(library) || !HostDocumentIsOpen() || !CurrentItem) return 0;
    const std::int16_t source = CurrentDocumentSlot;
    ItemRecord* item = CurrentItem;
    const auto slot = static_cast<std::int16_t>(library);
    if (slot == source || source < 0 || source >= kClipboardDocumentSlot) return 0;
    const std::int32_t count = CountLibraryEntriesOf(library);
    if (position < -1 - count || position > count || position == 0) return 0;
    SetCurrentDocument(source);
    SetCurrentItem(item);
    if (IsLibraryReadOnly(slot, false)) return 0;
    CurrentLibraryIndex = slot;
    // The palette's Paste at the position: negative inserts before entry
    // -position, positive replaces that entry.
    LibrarySelection& selection = GetLibrarySelection();
    selection = {slot, static_cast<std::int16_t>(position)};
    const bool pasted = LibraryEditCommand(kLibraryPaste, source, false);
    GetLibrarySelection().position = 0;
    SetCurrentDocument(source);
    SetCurrentItem(item);
    return pasted ? 1 : 0;
}

std::uint32_t GetUnitLabel(std::uintptr_t* out) {
    if (!out) return kPluginNullResult;
    // The label is kept by the host: a module reads it until the next call.
    static char label[256];
    *out = 0;
    if (!HostDocumentIsOpen() || !CurrentDocument) return 0;
    // The text-entry flag is taken to be the program's text-editing state:
    // no label while the text of a box is being edited.
    if (CurrentTextBox) return 0;
    switch (CurrentDocument->settings.measures[0]) {
    case kUnitMillimetres:
    case kUnitCiceros:
    case kUnitCentimetres:
    case kUnitQ:
        break;
    default:
        return 0;
    }
    GetIndexedString(label, sizeof label, 500, 128);
    *out = reinterpret_cast<std::uintptr_t>(label);
    return 0;
}

void RegisterNumberedSingleOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {171, HostAddress<&RequestQuit>()},
        {172, HostAddress<&SelectAllInPageField>()},
        {436, HostAddress<&SnapPointToGuides>()},
        {819, HostAddress<&SetDocTextFlags>()},
        {1428, HostAddress<&GetBackupFolder>()},
        {1429, HostAddress<&SetBackupFolder>()},
        {677, HostAddress<&SetBackupFolderData>()},
        {825, HostAddress<&IsDocumentEditLocked>()},
        {826, HostAddress<&SetDocumentEditLocked>()},
        {1186, HostAddress<&RefreshPictureDisplay>()},
        {1187, HostAddress<&GetPictureTransfer>()},
        {1160, HostAddress<&GetPictureFileName>()},
        {1161, HostAddress<&GetPictureLinkInfo>()},
        {740, HostAddress<&HostRtfImportFromMemory>()},
        {816, HostAddress<&SetCurrentDocumentFromWindow>()},
        {555, HostAddress<&HostNewDocument>()},
        {551, HostAddress<&AutoSaveDocumentNow>()},
        {1541, HostAddress<&ScrollDocumentView>()},
        {1475, HostAddress<&GetUnitLabel>()},
        {998, HostAddress<&AddItemToLibrary>()},
        {1016, HostAddress<&NewMasterPageEntry>()},
        {1135, HostAddress<&InsertPagesNow>()},
        {1832, HostAddress<&GetNextStoryBox>()},
        {1990, HostAddress<&SetSelectionDisplay>()},
        {879, HostAddress<&UngroupCurrentItem>()},
        {884, HostAddress<&CommandSendToBack>()},
        {885, HostAddress<&CommandBringToFront>()},
        {1544, HostAddress<&CommandSendBackward>()},
        {1545, HostAddress<&CommandBringForward>()},
        {1643, HostAddress<&PathUnion>()},
        {1644, HostAddress<&PathExclusiveOr>()},
        {1647, HostAddress<&PathsCoverSameArea>()},
        {1660, HostAddress<&SetPathToRectCorners>()},
        {1661, HostAddress<&ClearPath>()},
        {2786, HostAddress<&HostGetIndexedString>()},
        {1124, HostAddress<&HostGetPageNumberText>()},
        {1011, HostAddress<&GetPageLabelText>()},
        {1010, HostAddress<&HostGetMasterPageName>()},
        {2710, HostAddress<&HostGetCurrentDirectoryRef>()},
        {676, HostAddress<&GetBackupFolderCopy>()},
        {1029, HostAddress<&PurgeMemoryEntry>()},
        {916, HostAddress<&GetHyphenationMethodList>()},
        {1136, HostAddress<&GetViewPageLocation>()},
        {1017, HostAddress<&HostApplyMasterToPages>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
    // Other operations of document files, libraries, books and text filters.
    static const Entry fileEntries[] = {
        {189, HostAddress<&CountOpenBooks>()},
        {190, HostAddress<&IsBookPrinting>()},
        {342, HostAddress<&AppendDocumentOpen>()},
        {498, HostAddress<&HostIsHJNameFree>()},
        {499, HostAddress<&HostIsDashNameFree>()},
        {944, HostAddress<&HostIsParaStyleNameFree>()},
        {993, HostAddress<&HostIsCharStyleNameFree>()},
        {1081, HostAddress<&HostIsListNameFree>()},
    };
    for (const Entry& e : fileEntries) RegisterHostFunction(e.number, e.address);
}
