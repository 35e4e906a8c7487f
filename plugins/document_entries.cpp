#include "plugins/document_entries.h"

#include "callbacks/callback_registry.h"
#include "callbacks/host_function_address.h"

#include <cstring>
#include <string>
#include <vector>

#include "callbacks/host_api_table.h"
#include "editing/ruler_guides.h"
#include "editing/rulers.h"
#include "editing/window_drop.h"
#include "files/library/library_file.h"
#include "files/library/library_labels.h"
#include "files/file_kinds.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/document_view_hooks.h"
#include "model/layout_palette.h"
#include "model/master_page_view.h"
#include "model/page_sections.h"
#include "model/page_numbering.h"
#include "model/spread_layout.h"
#include "model/tagged_data.h"
#include "model/text_reflow_hooks.h"
#include "model/view_state.h"
#include "plugins/numbered_service_operations.h"
#include "plugins/preference_field_entries.h"
#include "plugins/published_records.h"
#include "platform/graphics_port.h"
#include "shell/screen_invalidation.h"
#include "system/window/window.h"
#include "ui/document_windows.h"
#include "ui/menu_handle_table.h"

namespace {

constexpr std::int32_t kHeader = static_cast<std::int32_t>(sizeof(GuideListHeader));
constexpr std::int32_t kGuide = static_cast<std::int32_t>(sizeof(GuideEntry));

struct GuidePlace {
    SpreadRecord* spread = nullptr;
    std::uint16_t pageIndex = 0;
};

// The spread and page index of a module's page argument; false without a
// document or for a page or spread that does not exist.
bool Place(std::int32_t page, std::int32_t spreadFlag, GuidePlace* out) {
    if (!HostDocumentIsOpen() || page < 0 || page > 0x7FFF) return false;
    if (spreadFlag) {
        out->spread = GetSpreadByIndex(static_cast<std::int16_t>(page));
        out->pageIndex = kPasteboardPage;
        return out->spread != nullptr;
    }
    PageLocation location{};
    if (!FindPageEntry(static_cast<std::int16_t>(page), true)) return false;
    LocatePage(&location, static_cast<std::int16_t>(page), true);
    // The located page's document spread, also while the masters are shown.
    out->spread = GetSpreadListEntry(CurrentDocument->settings.masterSpreadCount + location.spreadIndex - 1);
    out->pageIndex = location.pageIndex;
    return out->spread != nullptr;
}

// The list of the place, checked: its counts never pass its size.
Handle ListOf(std::int32_t page, std::int32_t spreadFlag, GuideListHeader* header) {
    GuidePlace place;
    if (!Place(page, spreadFlag, &place)) return kNoHandle;
    const Handle list = GetGuideList(place.spread, place.pageIndex);
    if (list == kNoHandle || GetHandleSize(list) < kHeader) return kNoHandle;
    std::memcpy(header, DerefHandle(list), sizeof *header);
    const std::int32_t room = (GetHandleSize(list) - kHeader) / kGuide;
    if (header->verticalCount < 0 || header->horizontalCount < 0 ||
        header->verticalCount + header->horizontalCount > room)
        return kNoHandle;
    return list;
}

std::int16_t Orientation(std::int32_t vertical) { return vertical ? kGuideVertical : kGuideHorizontal; }

// The byte offset of a guide of the list, or -1 when there is none.
std::int32_t GuideOffset(const GuideListHeader& header, std::int32_t vertical, std::int32_t index) {
    const std::int32_t count = vertical ? header.verticalCount : header.horizontalCount;
    if (index < 0 || index >= count) return -1;
    return kHeader + kGuide * (vertical ? index : header.verticalCount + index);
}

// The bytes of a handle, to tell whether a module wrote into it.
std::vector<std::uint8_t> BytesOf(Handle handle) {
    std::int32_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(DerefHandleWithSize(handle, &size));
    return data && size > 0 ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

// A list handed to a module in its order, made from one of the document's
// lists.
struct ModuleGuideList {
    Handle document;  // the document's list it was made from
    Handle module;
    std::vector<std::uint8_t> handedOut;
};
std::vector<ModuleGuideList> gModuleLists;

// Fills the module's handle from the document's list, in the module's order.
bool FillModuleList(Handle document, Handle module) {
    if (CopyHandleData(document, module) != 0) return false;
    return SwapGuideGroups(module);
}

}  // namespace

bool SwapGuideGroups(Handle list) {
    std::int32_t size = 0;
    auto* data = static_cast<std::uint8_t*>(DerefHandleWithSize(list, &size));
    if (!data || size < kHeader) return false;
    std::int16_t counts[2];
    std::memcpy(counts, data, sizeof counts);
    const std::int32_t first = counts[0], second = counts[1];
    if (first < 0 || second < 0 || (first + second) * kGuide > size - kHeader) return false;
    std::vector<std::uint8_t> guides(data + kHeader, data + kHeader + (first + second) * kGuide);
    const std::int16_t swapped[2] = {counts[1], counts[0]};
    std::memcpy(data, swapped, sizeof swapped);
    // The second group, then the first.
    if (second > 0) std::memcpy(data + kHeader, guides.data() + first * kGuide, static_cast<std::size_t>(second * kGuide));
    if (first > 0) std::memcpy(data + kHeader + second * kGuide, guides.data(), static_cast<std::size_t>(first * kGuide));
    return true;
}

Handle GetDocumentGuideList(std::int32_t page, std::int32_t spreadFlag) {
    GuideListHeader header;
    return ListOf(page, spreadFlag, &header);
}

void TakeBackModuleGuideLists() {
    for (std::size_t i = 0; i < gModuleLists.size();) {
        ModuleGuideList& entry = gModuleLists[i];
        if (GetHandleSize(entry.document) <= 0) {
            // The list went with its page or its document: the module's
            // handle has nothing to go back into. A list whose page moved,
            // or whose document is not current now, still takes it back.
            FreeHandle(entry.module);
            gModuleLists.erase(gModuleLists.begin() + static_cast<std::ptrdiff_t>(i));
            if (gModuleLists.empty()) SetCallEndHook(nullptr);
            continue;
        }
        std::vector<std::uint8_t> now = BytesOf(entry.module);
        if (now != entry.handedOut) {
            Handle ordered = kNoHandle;
            // Counts that pass the module's handle change nothing.
            if (!now.empty() && CopyBytesToNewHandle(now.data(), &ordered, static_cast<std::int32_t>(now.size())) == 0 &&
                SwapGuideGroups(ordered))
                CopyHandleData(ordered, entry.document);
            if (ordered != kNoHandle) FreeHandle(ordered);
            entry.handedOut = std::move(now);
        }
        i++;
    }
}

void ReleaseModuleGuideLists() {
    for (const ModuleGuideList& entry : gModuleLists) FreeHandle(entry.module);
    gModuleLists.clear();
    SetCallEndHook(nullptr);
}

std::int32_t CountGuidesEntry(std::int32_t page, std::int32_t vertical, std::int32_t spreadFlag) {
    TakeBackModuleGuideLists();
    GuideListHeader header;
    if (ListOf(page, spreadFlag, &header) == kNoHandle) return 0;
    return vertical ? header.verticalCount : header.horizontalCount;
}

Handle GetGuideListEntry(std::int32_t page, std::int32_t spreadFlag) {
    TakeBackModuleGuideLists();
    const Handle document = GetDocumentGuideList(page, spreadFlag);
    if (document == kNoHandle) return kNoHandle;
    for (ModuleGuideList& entry : gModuleLists) {
        if (entry.document != document) continue;
        if (!FillModuleList(document, entry.module)) return kNoHandle;
        entry.handedOut = BytesOf(entry.module);
        return entry.module;
    }
    const Handle module = AllocateEmptyHandle();
    if (module == kNoHandle) return kNoHandle;
    if (!FillModuleList(document, module)) {
        FreeHandle(module);
        return kNoHandle;
    }
    gModuleLists.push_back({document, module, BytesOf(module)});
    // What the module writes into the list reaches the document as soon as
    // its call ends.
    SetCallEndHook(&TakeBackModuleGuideLists);
    return module;
}

std::int16_t CopyGuideList(std::int32_t page, std::int32_t spreadFlag, Handle destination) {
    TakeBackModuleGuideLists();
    const Handle list = GetDocumentGuideList(page, spreadFlag);
    if (list == kNoHandle) return kErrorBadPublishedRecord;
    if (const MemoryError error = CopyHandleData(list, destination)) return error;
    SwapGuideGroups(destination);
    return 0;
}

std::uint32_t GetGuide(std::int32_t page, std::int32_t vertical, std::int32_t index, PublishedGuide* out,
                       std::int32_t spreadFlag) {
    TakeBackModuleGuideLists();
    if (!out) return kHostErrorNullResult;
    GuideListHeader header;
    const Handle list = ListOf(page, spreadFlag, &header);
    const std::int32_t at = list == kNoHandle ? -1 : GuideOffset(header, vertical, index);
    if (at < 0) return kHostErrorNoObject;
    GuideEntry stored;
    std::memcpy(&stored, DerefHandleAs<std::uint8_t>(list) + at, sizeof stored);
    PublishGuide(stored, out);
    out->position = stored.position - kStoredGuideOffset;
    return 0;
}

std::uint32_t SetGuide(std::int32_t page, std::int32_t vertical, std::int32_t index, const PublishedGuide* guide,
                       std::int32_t spreadFlag) {
    TakeBackModuleGuideLists();
    if (!guide) return kHostErrorNullResult;
    GuideListHeader header;
    const Handle list = ListOf(page, spreadFlag, &header);
    const std::int32_t at = list == kNoHandle ? -1 : GuideOffset(header, vertical, index);
    if (at < 0) return kHostErrorNoObject;
    GuideEntry stored;
    std::memcpy(&stored, DerefHandleAs<std::uint8_t>(list) + at, sizeof stored);
    stored.position = guide->position + kStoredGuideOffset;
    stored.viewWords[0] = guide->colorKey;
    stored.viewWords[1] = guide->value;
    stored.flags = static_cast<std::uint16_t>((stored.flags & ~0x0003) | (guide->flags & 0x0003));
    std::memcpy(DerefHandleAs<std::uint8_t>(list) + at, &stored, sizeof stored);
    return 0;
}

std::uint32_t AddGuide(std::int32_t page, std::int32_t vertical, const PublishedGuide* guide,
                       std::int32_t spreadFlag) {
    TakeBackModuleGuideLists();
    if (!guide) return kHostErrorNullResult;
    GuidePlace place;
    if (!Place(page, spreadFlag, &place)) return 0;
    GuideEntry stored;
    GuideFromPublished(*guide, &stored);
    stored.position = guide->position + kStoredGuideOffset;
    const std::int32_t before = CountGuidesEntry(page, vertical, spreadFlag);
    AddRulerGuide(Orientation(vertical), place.spread, place.pageIndex, stored);
    if (CountGuidesEntry(page, vertical, spreadFlag) > before) return 1;
    // Not added: 1 only when the list holds a guide at that place already
    // (the ruler adds none where the view does not show the page, or past
    // the most guides a list takes).
    GuideListHeader header;
    const Handle list = ListOf(page, spreadFlag, &header);
    const std::int32_t count = vertical ? header.verticalCount : header.horizontalCount;
    for (std::int32_t i = 0; list != kNoHandle && i < count; i++) {
        GuideEntry held;
        std::memcpy(&held, DerefHandleAs<std::uint8_t>(list) + GuideOffset(header, vertical, i), sizeof held);
        if (held.position == stored.position) return 1;
    }
    return 0;
}

std::uint32_t DeleteGuide(std::int32_t page, std::int32_t vertical, std::int32_t index, std::int32_t spreadFlag) {
    TakeBackModuleGuideLists();
    GuidePlace place;
    if (!Place(page, spreadFlag, &place)) return 0;
    GuideListHeader header;
    const Handle list = ListOf(page, spreadFlag, &header);
    const std::int32_t at = list == kNoHandle ? -1 : GuideOffset(header, vertical, index);
    if (at < 0) return 0;
    GuideEntry stored;
    std::memcpy(&stored, DerefHandleAs<std::uint8_t>(list) + at, sizeof stored);
    RemoveRulerGuide(list, Orientation(vertical), static_cast<std::int16_t>(index));
    InvalidateGuideLine(place.spread, Orientation(vertical), stored.position);
    return 1;
}

std::int32_t CountOpenDocuments() { return OpenDocumentWindowCount - 1; }
std::int32_t GetMaxDocuments() { return kMaxOpenDocuments; }

std::int32_t GetOpenDocumentSlot(std::int32_t n) {
    if (n < 0) return -1;
    for (std::int16_t slot = 0; slot < kMaxOpenDocuments; slot++)
        if (IsDocumentSlotInUse(slot) && n-- == 0) return slot;
    return -1;
}

void ClearDocumentChanged() {
    if (HostDocumentIsOpen()) CurrentDocument->changeFlags = 0;
}

std::int32_t RegisterFileType(std::uint32_t type, std::uint32_t creator, const char* name) {
    if (CountFileKinds() >= kMaxFileKinds) return 0;
    std::string own = name ? std::string(name, strnlen(name, 255)) : std::string();
    std::int32_t result = -1;
    if (!own.empty() && static_cast<unsigned char>(own.back()) == 0xC9) {
        own.pop_back();
        // The entry "<name>..." of the module file menu (File > New): its
        // command id, or 0 when it could not be added.
        result = AppendModuleMenuEntry(GetMenuSlot(kMenuSlotNew), (own + "...").c_str());
    }
    AddFileKind(type, creator, own);
    return result;
}

std::int32_t CountMasterSpreads() { return HostDocumentIsOpen() ? CurrentDocument->settings.masterSpreadCount : 0; }

std::int32_t GetMasterPageCount() { return HostDocumentIsOpen() ? CurrentDocument->settings.masterPageCount : 0; }

namespace {

const PageEntry* LocatedPage(const PageLocation* location) {
    if (!location || !HostDocumentIsOpen()) return nullptr;
    const SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location->spreadIndex));
    if (!spread || location->pageIndex >= CountSpreadPages(spread)) return nullptr;
    return GetPageEntry(spread, location->pageIndex);
}

bool LibraryOpen(std::int32_t library) {
    if (library < 0 || library > 0x7FFF) return false;
    const auto slot = static_cast<std::int16_t>(library);
    return IsDocumentSlotInUse(slot) && IsLibrarySlot(slot);
}

}  // namespace

void PagePointToSpread(const PageLocation* location, Fixed* h, Fixed* v) {
    const PageEntry* page = LocatedPage(location);
    if (!page) return;
    if (h) *h += page->rect.left;
    if (v) *v += page->rect.top;
}

void PageRectToSpread(const PageLocation* location, FixedRect* rect) {
    const PageEntry* page = LocatedPage(location);
    if (!page || !rect) return;
    rect->left += page->rect.left;
    rect->right += page->rect.left;
    rect->top += page->rect.top;
    rect->bottom += page->rect.top;
}

void SpreadRectToPage(FixedRect* rect) {
    if (!rect || !HostDocumentIsOpen()) return;
    Fixed h = rect->left, v = rect->top;
    PasteboardToPagePoint(&h, &v);
    const Fixed dh = h - rect->left, dv = v - rect->top;
    rect->left += dh;
    rect->right += dh;
    rect->top += dv;
    rect->bottom += dv;
}

Handle GetSpreadPageNumbers(std::int32_t spreadIndex) {
    // The document spreads, also while the masters are shown.
    if (!HostDocumentIsOpen() || spreadIndex < 1 || spreadIndex > CurrentDocument->settings.documentSpreadCount)
        return kNoHandle;
    const SpreadRecord* spread = GetSpreadListEntry(CurrentDocument->settings.masterSpreadCount + spreadIndex - 1);
    if (!spread) return kNoHandle;
    const std::int32_t pages = CountSpreadPages(spread);
    const Handle numbers = pages > 0 ? AllocateHandle(pages * 2) : AllocateEmptyHandle();
    if (numbers == kNoHandle) return kNoHandle;
    auto* out = DerefHandleAs<std::int16_t>(numbers);
    for (std::int32_t i = 0; i < pages; i++) out[i] = static_cast<std::int16_t>(spread->firstPageNumber + i);
    return numbers;
}

std::uint32_t SetSection(std::int32_t page, std::int32_t start, std::int32_t format, const char* prefix) {
    if (!HostDocumentIsOpen()) return 0;
    // A module's prefix is read no further than its fifth character.
    if (prefix && strnlen(prefix, 5) > 4) return 0;
    bool (*const setSection)(std::int32_t, std::int32_t, std::int16_t, const char*) = &::SetSection;
    if (!setSection(page, start, static_cast<std::int16_t>(format < 0 || format > 5 ? -1 : format), prefix)) return 0;
    InvalidateLayoutPalette();
    return 1;
}

std::uint32_t ShowMasterPage(std::int32_t master) {
    if (!HostDocumentIsOpen() || master < 0 || master + 2 > CurrentDocument->settings.masterSpreadCount) return 0;
    return RequestMasterPageView(static_cast<std::int16_t>(master), true) == kMasterViewDone ? 1 : 0;
}

void RedrawDocument() {
    if (!HostDocumentIsOpen() || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot) return;
    const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
    if (window == 0) return;
    GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot);
    if (!port || port->window != window) port = OpenDocumentPort(CurrentDocumentSlot, window);
    if (!port) return;
    // The content rectangle is asked in the window's own port; the caller's
    // port is put back.
    GraphicsPort* const saved = CurrentPort();
    SetCurrentPort(port);
    ShortRect content;
    GetDocViewRect(&content);
    const ShortRect frame = port->portRect;
    SetCurrentPort(saved);
    if (content.right <= content.left || content.bottom <= content.top) return;
    const sys::Rect rect{content.left - frame.left, content.top - frame.top, content.right - frame.left,
                         content.bottom - frame.top};
    sys::InvalidateWindowRect(window, &rect, false);
}

std::uint32_t IsLibraryOpen(std::int32_t library) { return LibraryOpen(library) ? 1 : 0; }

std::int32_t CountLibraryEntriesOf(std::int32_t library) {
    if (!LibraryOpen(library)) return 0;
    const std::int16_t previous = CurrentDocumentSlot;
    if (library != previous) SetCurrentDocument(static_cast<std::int16_t>(library | kDocumentWindowWordBit));
    const std::int32_t count = CountLibraryEntries();
    if (library != previous && previous >= 0) SetCurrentDocument(static_cast<std::int16_t>(previous | kDocumentWindowWordBit));
    return count;
}

std::uint32_t GetLibraryEntryLabel(std::int32_t library, std::int32_t entry, char* out) {
    if (!out || entry < 1 || entry > CountLibraryEntriesOf(library)) return 0;
    const std::string label = GetEntryLabel(static_cast<std::int16_t>(library), static_cast<std::int16_t>(entry));
    const std::size_t n = label.size() < 255 ? label.size() : 255;
    std::memcpy(out, label.data(), n);
    out[n] = 0;
    return 1;
}

std::uint32_t SetLibraryEntryLabel(std::int32_t library, std::int32_t entry, const char* label) {
    if (entry < 1 || entry > CountLibraryEntriesOf(library)) return 0;
    const std::string text = label ? std::string(label, strnlen(label, 256)) : std::string();
    return SetEntryLabel(static_cast<std::int16_t>(library), static_cast<std::int16_t>(entry), text) != kNoHandle ? 1 : 0;
}

std::int32_t GetCurrentLibrary() { return CurrentLibraryIndex; }

void RegisterDocumentEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {891, HostAddress<&CountGuidesEntry>()}, {897, HostAddress<&GetGuideListEntry>()}, {890, HostAddress<&CopyGuideList>()},
        {892, HostAddress<&GetGuide>()},         {893, HostAddress<&SetGuide>()},          {894, HostAddress<&AddGuide>()},
        {895, HostAddress<&DeleteGuide>()},      {553, HostAddress<&CountOpenDocuments>()}, {554, HostAddress<&GetMaxDocuments>()},
        {824, HostAddress<&GetOpenDocumentSlot>()}, {823, HostAddress<&ClearDocumentChanged>()},
        {550, HostAddress<&RegisterFileType>()},
        {1014, HostAddress<&CountMasterSpreads>()}, {1015, HostAddress<&GetMasterPageCount>()},
        {1701, HostAddress<&PagePointToSpread>()}, {1702, HostAddress<&PageRectToSpread>()},
        {1704, HostAddress<&GetSpreadPageNumbers>()}, {1703, HostAddress<&SpreadRectToPage>()},
        {1003, HostAddress<&IsLibraryOpen>()},    {999, HostAddress<&CountLibraryEntriesOf>()},
        {1000, HostAddress<&GetLibraryEntryLabel>()}, {1001, HostAddress<&SetLibraryEntryLabel>()},
        {1002, HostAddress<&GetCurrentLibrary>()}, {1699, HostAddress<static_cast<std::uint32_t (*)(std::int32_t, std::int32_t, std::int32_t, const char*)>(&SetSection)>()},
        {1012, HostAddress<&ShowMasterPage>()},   {1133, HostAddress<&RedrawDocument>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
