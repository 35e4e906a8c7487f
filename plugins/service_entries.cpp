#include "plugins/service_entries.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "callbacks/host_api_table.h"
#include "colour/colour_helpers.h"
#include "editing/duplicate.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/item_caches.h"
#include "model/selection.h"
#include "model/spread.h"
#include "platform/transform.h"
#include "files/document/document_tables.h"
#include "model/document.h"
#include "model/group.h"
#include "model/published_text_records.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "plugins/preference_field_entries.h"
#include "plugins/published_records.h"
#include "shell/keyboard_commands.h"
#include "shell/tool_defaults.h"
#include "text/style_records.h"
#include "typography/default_para_styles.h"

namespace {

std::int32_t gNextModuleNumber = kFirstModuleNumber;
std::int32_t gNextMenuCommand = kFirstModuleCommand;
std::int32_t gNextPopupId = kFirstModulePopupId;

std::int32_t Take(std::int32_t* next, std::int32_t last) {
    if (*next > last) return -1;
    return (*next)++;
}

std::uint32_t AlwaysTrue(std::uint32_t) { return 1; }
std::uint32_t AlwaysFalse() { return 0; }
std::uint8_t GetConstantOne(std::uint32_t) { return 1; }
void Reserved763(std::uint32_t, std::uint32_t, std::uint32_t) {}

// Declared with the arguments modules pass; none is looked at.
std::int32_t Unavailable5(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    return kHostErrorUnavailable;
}
std::int32_t Unavailable6(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    return kHostErrorUnavailable;
}
std::int32_t Unavailable1(std::uint32_t) { return kHostErrorUnavailable; }
std::int32_t Unavailable2(std::uint32_t, std::uint32_t) { return kHostErrorUnavailable; }
std::int32_t Unavailable4(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    return kHostErrorUnavailable;
}

void Inset(FixedRect* r, Fixed d) {
    r->top += d;
    r->left += d;
    r->bottom -= d;
    r->right -= d;
}
void Offset(FixedRect* r, Fixed d) {
    r->top += d;
    r->left += d;
    r->bottom += d;
    r->right += d;
}

struct TableKind {
    std::int32_t kind;
    DocumentTable table;
    FourCharCode defaultType;
    std::int16_t defaultId;
};
constexpr TableKind kTableKinds[] = {
    {1, kTableColours, MakeFourCharCode("CEST"), 1000}, {2, kTableParaStyles, MakeFourCharCode("STYP"), 1},
    {3, kTableHJs, MakeFourCharCode("HJHL"), 1},         {10, kTableParaStyles, MakeFourCharCode("STYP"), 1},
    {11, kTableCharStyles, MakeFourCharCode("STYT"), 1},
};
constexpr std::int32_t kToolDefaultsKind = 4;

const TableKind* FindKind(std::int32_t kind) {
    for (const TableKind& k : kTableKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

bool CopiesNothing(std::int32_t kind) { return kind == 0 || (kind >= 5 && kind <= 9); }

#pragma pack(push, 2)
struct ToolDefaultsEntry {
    std::uint16_t tool;
    std::uint16_t size;
};
#pragma pack(pop)

std::int32_t MakeToolDefaultsBlock(Handle* variable) {
    Handle ids = ListToolDefaultIds();
    if (ids == kNoHandle || GetHandleSize(ids) < 2) {
        FreeHandle(ids);
        return -1;
    }
    const auto* words = DerefHandleAs<const std::uint16_t>(ids);
    const std::uint16_t count = std::min<std::uint16_t>(words[0], static_cast<std::uint16_t>((GetHandleSize(ids) - 2) / 2));
    std::vector<std::uint8_t> block(4 + 4 * static_cast<std::size_t>(count));
    std::memcpy(block.data(), &kToolDefaultsBlockVersion, 2);
    std::memcpy(block.data() + 2, &count, 2);
    for (std::uint16_t i = 0; i < count; i++) {
        const std::uint16_t tool = words[1 + i];
        const void* record = GetToolDefaultsRecord(static_cast<std::int16_t>(tool));
        const std::int32_t size = record ? GetPointerSize(record) : 0;
        const ToolDefaultsEntry entry{tool, static_cast<std::uint16_t>(size > 0 && size <= 0xFFFF ? size : 0)};
        std::memcpy(block.data() + 4 + 4 * i, &entry, 4);
        if (entry.size) block.insert(block.end(), static_cast<const std::uint8_t*>(record),
                                     static_cast<const std::uint8_t*>(record) + entry.size);
    }
    FreeHandle(ids);
    Handle out = kNoHandle;
    if (const std::int16_t error = CopyBytesToNewHandle(block.data(), &out, static_cast<std::int32_t>(block.size())))
        return error;
    *variable = out;
    return 0;
}

std::int32_t StoreToolDefaultsBlock(Handle block) {
    const std::int32_t size = GetHandleSize(block);
    if (size < 4) return kErrorBadPublishedRecord;
    std::vector<std::uint8_t> bytes(DerefHandleAs<const std::uint8_t>(block), DerefHandleAs<const std::uint8_t>(block) + size);
    std::uint16_t version = 0, count = 0;
    std::memcpy(&version, bytes.data(), 2);
    std::memcpy(&count, bytes.data() + 2, 2);
    if (version != kToolDefaultsBlockVersion) return 0;
    // Every entry and every record lies inside the block, or nothing is stored.
    const std::int64_t records = 4 + 4 * static_cast<std::int64_t>(count);
    if (records > size) return kErrorBadPublishedRecord;
    std::int64_t total = records;
    for (std::uint16_t i = 0; i < count; i++) {
        ToolDefaultsEntry entry;
        std::memcpy(&entry, bytes.data() + 4 + 4 * i, 4);
        total += entry.size;
    }
    if (total > size) return kErrorBadPublishedRecord;
    std::int64_t at = records;
    for (std::uint16_t i = 0; i < count; i++) {
        ToolDefaultsEntry entry;
        std::memcpy(&entry, bytes.data() + 4 + 4 * i, 4);
        if (entry.size) {
            void* record = AllocatePointer(entry.size);
            if (!record) return GetMemoryError();
            std::memcpy(record, bytes.data() + at, entry.size);
            SaveToolDefaults(record, static_cast<std::int16_t>(entry.tool), true);
        }
        at += entry.size;
    }
    return 0;
}

// Paragraph style sheets hold a tab list handle each (offset 92), owned by
// the table that holds the record. A table crosses to or from a module as a
// deep copy: the receiver gets tab list handles of its own, so that neither
// side frees a handle the other still holds.
constexpr std::int32_t kTabStopBytes = 8;

bool IsParaStyleKind(const TableKind* k) { return k->table == kTableParaStyles; }

Handle TabListAt(const std::vector<std::uint8_t>& records, std::int32_t index) {
    return ReadRecordField<Handle>(records.data() + index * kParaStyleRecordSize, kStyleTabList);
}
void SetTabListAt(std::vector<std::uint8_t>& records, std::int32_t index, Handle tabs) {
    WriteRecordField<Handle>(records.data() + index * kParaStyleRecordSize, kStyleTabList, tabs);
}

void FreeTabLists(const std::vector<Handle>& lists) {
    for (Handle h : lists)
        if (h != kNoHandle) FreeHandle(h);
}

// Each record's tab list replaced by a new copy of it (none stays none);
// the copies go to `made` too. On a memory error every copy is freed.
std::int16_t CopyTabLists(std::vector<std::uint8_t>& records, std::vector<Handle>& made) {
    const std::int32_t count = static_cast<std::int32_t>(records.size()) / kParaStyleRecordSize;
    for (std::int32_t i = 0; i < count; i++) {
        const Handle tabs = TabListAt(records, i);
        if (tabs == kNoHandle) continue;
        const std::int32_t size = GetHandleSize(tabs);
        Handle copy = kNoHandle;
        std::int16_t error = 0;
        if (size > 0) {
            error = CopyBytesToNewHandle(DerefHandle(tabs), &copy, size);
        } else {
            copy = AllocateEmptyHandle();
            if (copy == kNoHandle) error = GetMemoryError() ? GetMemoryError() : kMemoryFull;
        }
        if (error) {
            FreeTabLists(made);
            made.clear();
            return error;
        }
        made.push_back(copy);
        SetTabListAt(records, i, copy);
    }
    return 0;
}

// A module's paragraph style table: whole records, and each tab list none or
// a live handle of whole tab stops, at least as many as the record counts.
bool IsValidParaStyleTable(const std::vector<std::uint8_t>& records) {
    if (records.size() % kParaStyleRecordSize != 0) return false;
    const std::int32_t count = static_cast<std::int32_t>(records.size()) / kParaStyleRecordSize;
    if (count > kMostTableEntries) return false;
    for (std::int32_t i = 0; i < count; i++) {
        const Handle tabs = TabListAt(records, i);
        const std::uint16_t stops = ReadRecordField<std::uint16_t>(records.data() + i * kParaStyleRecordSize, kStyleTabCount);
        if (tabs == kNoHandle) continue;
        const std::int32_t size = GetHandleSize(tabs);
        if (GetMemoryError() != kMemoryOk) return false;
        if (size % kTabStopBytes != 0 || size / kTabStopBytes < stops) return false;
    }
    return true;
}

std::vector<std::uint8_t> HandleBytes(Handle h) {
    const std::int32_t size = GetHandleSize(h);
    if (size <= 0) return {};
    const auto* data = DerefHandleAs<const std::uint8_t>(h);
    return std::vector<std::uint8_t>(data, data + size);
}

std::int16_t StoreBytes(const std::vector<std::uint8_t>& bytes, Handle destination) {
    if (!ResizeHandle(destination, static_cast<std::int32_t>(bytes.size())))
        return GetMemoryError() ? GetMemoryError() : kMemoryFull;
    if (!bytes.empty()) std::memcpy(DerefHandle(destination), bytes.data(), bytes.size());
    return 0;
}

// Get: the document's paragraph style sheets (or the defaults) into the
// module's handle, with tab lists the module owns.
std::int32_t GetParaStyleTable(Handle variable) {
    if (GetHandleSize(variable) < 0 || GetMemoryError() != kMemoryOk) return kNilHandle;
    std::vector<std::uint8_t> records;
    std::vector<Handle> made;
    if (HostDocumentIsOpen()) {
        records = HandleBytes(GetDocumentTable(CurrentDocument, kTableParaStyles));
        records.resize(records.size() / kParaStyleRecordSize * kParaStyleRecordSize);
        if (const std::int16_t error = CopyTabLists(records, made)) return error;
    } else {
        // The defaults' tab lists are loaded from their resources into new
        // handles, which become the module's.
        const Handle defaults = LoadDefaultParaStyles(true, false);
        if (defaults == kNoHandle) return 0;
        records = HandleBytes(defaults);
        records.resize(records.size() / kParaStyleRecordSize * kParaStyleRecordSize);
        const std::int32_t count = static_cast<std::int32_t>(records.size()) / kParaStyleRecordSize;
        for (std::int32_t i = 0; i < count; i++) {
            if (TabListAt(records, i) != kNoHandle) made.push_back(TabListAt(records, i));
            WriteRecordField<Handle>(DerefHandleAs<std::uint8_t>(defaults) + i * kParaStyleRecordSize, kStyleTabList,
                                     kNoHandle);
        }
        ReleaseDefaultParaStyles(defaults, false, false);
    }
    if (const std::int16_t error = StoreBytes(records, variable)) {
        FreeTabLists(made);
        return error;
    }
    return 0;
}

// Set: copies of the module's records and of what its tab lists hold
// replace the table, whose own tab lists are then freed. A table that fails
// the checks, or a copy that cannot be made, changes nothing.
std::int32_t SetParaStyleTable(Handle table) {
    const std::int32_t size = GetHandleSize(table);
    if (GetMemoryError() != kMemoryOk) return kErrorBadPublishedRecord;
    std::vector<std::uint8_t> records = HandleBytes(table);
    if (size <= 0) records.clear();
    if (!IsValidParaStyleTable(records)) return kErrorBadPublishedRecord;
    std::vector<Handle> made;
    if (HostDocumentIsOpen()) {
        const Handle own = GetDocumentTable(CurrentDocument, kTableParaStyles);
        if (own == kNoHandle) return static_cast<std::int32_t>(kHostErrorNoObject);
        if (const std::int16_t error = CopyTabLists(records, made)) return error;
        const std::vector<std::uint8_t> old = HandleBytes(own);
        if (const std::int16_t error = StoreBytes(records, own)) {
            FreeTabLists(made);
            return error;
        }
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(old.size()) / kParaStyleRecordSize; i++) {
            const Handle tabs = TabListAt(old, i);
            if (tabs != kNoHandle) FreeHandle(tabs);
        }
        // Not built: the menus that show the table are not rebuilt here yet.
        MarkDocumentModified();
        return 0;
    }
    // The defaults hold tab lists as resources: the copies are handed to
    // the release, which stores each in its record's list resource.
    const Handle defaults = LoadDefaultParaStyles(false, false);
    if (defaults == kNoHandle) return GetResourceError();
    if (const std::int16_t error = CopyTabLists(records, made)) {
        ReleaseDefaultParaStyles(defaults, false, false);
        return error;
    }
    if (const std::int16_t error = StoreBytes(records, defaults)) {
        // The release frees the tab handles the table holds: none here.
        ReleaseDefaultParaStyles(defaults, false, false);
        FreeTabLists(made);
        return error;
    }
    MarkResourceChanged(defaults);
    ReleaseDefaultParaStyles(defaults, true, true);
    return 0;
}

}  // namespace

std::int32_t AllocateModuleNumber() { return Take(&gNextModuleNumber, kLastModuleNumber); }
std::int32_t AllocateMenuCommandId() { return Take(&gNextMenuCommand, kLastModuleCommand); }
std::int32_t AllocatePopupId() { return Take(&gNextPopupId, kLastModulePopupId); }

void ResetModuleIdentifierCounters() {
    gNextModuleNumber = kFirstModuleNumber;
    gNextMenuCommand = kFirstModuleCommand;
    gNextPopupId = kFirstModulePopupId;
}

void ShrinkFixedRectByTwo(FixedRect* rect) {
    if (!rect) return;
    Inset(rect, kFixedOne);
    Offset(rect, -kFixedOne);
}

void GrowFixedRectByTwo(FixedRect* rect) {
    if (!rect) return;
    Offset(rect, kFixedOne);
    Inset(rect, -kFixedOne);
}

ItemRecord* GetGroupMemberEntry(ItemRecord* item, std::int32_t index) {
    const GroupRecord* group = AsGroup(item);
    if (!group || index < 0 || index >= CountGroupMembers(group)) return nullptr;
    return GetGroupMember(group, static_cast<std::int16_t>(index));
}

std::uint32_t RebuildGroupMembersEntry(ItemRecord* item) {
    GroupRecord* group = AsGroup(item);
    return group && RebuildGroupMembers(group) ? 1 : 0;
}

std::int32_t GetDocumentTableEntry(std::int32_t kind, Handle* variable) {
    if (CopiesNothing(kind)) return 0;
    if (!variable) return static_cast<std::int32_t>(kHostErrorNullResult);
    if (kind == kToolDefaultsKind) return MakeToolDefaultsBlock(variable);
    const TableKind* k = FindKind(kind);
    if (!k) return 1;
    if (IsParaStyleKind(k)) return GetParaStyleTable(*variable);
    const Handle source = HostDocumentIsOpen() ? GetDocumentTable(CurrentDocument, k->table)
                                               : LoadResourceByType(k->defaultType, k->defaultId);
    if (source == kNoHandle) return 0;
    return CopyHandleData(source, *variable);
}

std::int32_t SetDocumentTableEntry(std::int32_t kind, Handle table) {
    if (CopiesNothing(kind)) return 0;
    if (kind == kToolDefaultsKind) return StoreToolDefaultsBlock(table);
    const TableKind* k = FindKind(kind);
    if (!k) return 1;
    if (IsParaStyleKind(k)) return SetParaStyleTable(table);
    if (GetHandleSize(table) < 0) return kErrorBadPublishedRecord;
    if (HostDocumentIsOpen()) {
        Handle own = GetDocumentTable(CurrentDocument, k->table);
        if (own == kNoHandle) return static_cast<std::int32_t>(kHostErrorNoObject);
        if (const std::int16_t error = CopyHandleData(table, own)) return error;
        // Not built: the menus that show the table (colours, style sheets,
        // H&Js) are not rebuilt here yet.
        MarkDocumentModified();
        return 0;
    }
    const Handle resource = LoadResourceByType(k->defaultType, k->defaultId);
    if (resource == kNoHandle) return GetResourceError();
    if (const std::int16_t error = CopyHandleData(table, resource)) return error;
    MarkResourceChanged(resource);
    return 0;
}

namespace {

// Points, rectangles and page locations through the caller's records.
std::uint32_t ScalePointToViewEntry(const FixedPoint* point, FixedPoint* out) {
    if (!point || !out) return kPluginNullResult;
    *out = ScalePointToView(point->v, point->h);
    return 0;
}
std::uint32_t ScalePointFromViewEntry(const FixedPoint* point, FixedPoint* out) {
    if (!point || !out) return kPluginNullResult;
    *out = ScalePointFromView(point->v, point->h);
    return 0;
}
std::uint32_t TransformPointEntry(const FixedPoint* point, const TransformRecord* transform, FixedPoint* out) {
    if (!point || !transform || !out) return kPluginNullResult;
    *out = TransformPoint(point->v, point->h, transform);
    return 0;
}
std::uint32_t GetTransformedRectBoundsEntry(const FixedRect* rect, const TransformRecord* transform, FixedRect* out) {
    if (!rect || !transform || !out) return kPluginNullResult;
    FixedRect bounds{};
    GetTransformedRectBounds(&bounds, rect->top, rect->left, rect->bottom, rect->right, transform);
    *out = bounds;
    return 0;
}
std::uint32_t LocatePageEntry(std::int32_t page, std::int32_t allPages, PageLocation* out) {
    if (!out) return kPluginNullResult;
    if (!HostDocumentIsOpen()) return kPluginLimitBelowCount;
    LocatePage(out, static_cast<std::int16_t>(page), allPages != 0);
    return 0;
}
std::uint32_t LocateItemPageEntry(ItemRecord* item, std::int32_t outermost, PageLocation* out) {
    if (!out) return kPluginNullResult;
    if (!item) item = CurrentItem;
    if (!item || !HostDocumentIsOpen()) return kPluginLimitBelowCount;
    LocateItemPage(out, item, outermost != 0);
    return 0;
}

// The current tool, the selection and Duplicate's offsets.
std::int32_t GetCurrentToolEntry() { return CurrentTool; }
void SetCurrentToolEntry(std::int32_t tool) { CurrentTool = static_cast<std::int16_t>(tool); }
std::uint32_t GetCurrentToolState(std::uint32_t* out) {
    if (!out) return kPluginNullResult;
    *out = static_cast<std::uint32_t>(static_cast<std::int32_t>(CurrentTool));
    return 0;
}
std::uint32_t SelectItemEntry(ItemRecord* item) { return item && HostDocumentIsOpen() && SelectItem(item) ? 1 : 0; }
void GetDuplicateOffset(Fixed* first, Fixed* second) {
    if (first) *first = DuplicateOffsets.v;
    if (second) *second = DuplicateOffsets.h;
}
void SetDuplicateOffset(Fixed first, Fixed second) { DuplicateOffsets = {first, second}; }

// Colours and modules.
std::uint32_t GetColorRgbEntry(std::uint32_t colorId, std::int32_t shade, std::uint16_t* out) {
    if (!out) return kPluginNullResult;
    GetColorRgbById(out, static_cast<ColorId>(colorId), shade);
    return 0;
}
std::int32_t GetModuleFieldByCreator(std::uint32_t creator) {
    const std::uint16_t index = FindModuleByCreator(creator);
    const ModuleRecord* module = index == kNoModule ? nullptr : GetModuleRecord(static_cast<std::int16_t>(index));
    return module ? module->reserved[0] : -1;
}

// Items, the program and modules.
std::int32_t GetItemKindAndShape(ItemRecord* item, std::int32_t* outShape) {
    if (!item) item = CurrentItem;
    if (!item) return 0;
    if (outShape) *outShape = item->shape;
    return item->kind;
}
std::uint32_t GetProgramVersion(std::uint32_t* out) {
    if (!out) return kPluginNullResult;
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    const Handle vers = LoadResourceFromCurrentFile(MakeFourCharCode("vers"), 1);
    SetCurrentResourceFile(current);
    *out = 0;
    if (vers == kNoHandle || GetHandleSize(vers) < 4) return vers != kNoHandle ? 1 : 0;
    const auto* b = DerefHandleAs<std::uint8_t>(vers);
    *out = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | b[3];
    return 1;
}
std::uint32_t GetModuleIdentity(std::int32_t index, std::uint32_t* creator, std::uint32_t* order,
                                std::uint16_t* resourceFile) {
    if (index < 0 || index >= GetModuleCount()) return 0;
    const ModuleRecord* module = GetModuleRecord(static_cast<std::int16_t>(index));
    if (!module) return 0;
    if (creator) *creator = GetModuleCreator(static_cast<std::int16_t>(index));
    if (order) *order = module->order;
    if (resourceFile) *resourceFile = module->resourceFile;
    return 1;
}
// Bits 7 to 11 of the flag word +6 of the current document's preferences.
std::uint32_t GetDocTextFlags(std::uint16_t* a, std::uint16_t* b, std::uint16_t* c, std::uint16_t* d,
                              std::uint16_t* e) {
    if (!HostDocumentIsOpen()) return 0;
    std::uint16_t word = 0;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&CurrentDocument->settings) + 6, 2);
    std::uint16_t* outs[5] = {a, b, c, d, e};
    for (int i = 0; i < 5; i++)
        if (outs[i]) *outs[i] = (word >> (7 + i)) & 1;
    return 1;
}

}  // namespace

void RegisterServiceEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {2042, HostAddress<&AllocateModuleNumber>()}, {1041, HostAddress<&AllocateMenuCommandId>()},
        {1042, HostAddress<&AllocatePopupId>()},      {2515, HostAddress<&AlwaysTrue>()},
        {1915, HostAddress<&AlwaysFalse>()},          {1889, HostAddress<&GetConstantOne>()},
        {763, HostAddress<&Reserved763>()},           {2046, HostAddress<&Unavailable5>()},
        {2047, HostAddress<&Unavailable6>()},         {2048, HostAddress<&Unavailable1>()},
        {2049, HostAddress<&Unavailable1>()},         {2050, HostAddress<&Unavailable2>()},
        {2051, HostAddress<&Unavailable4>()},         {2052, HostAddress<&Unavailable4>()},
        {761, HostAddress<&ShrinkFixedRectByTwo>()},  {762, HostAddress<&GrowFixedRectByTwo>()},
        {887, HostAddress<&GetGroupMemberEntry>()},   {888, HostAddress<&RebuildGroupMembersEntry>()},
        {1884, HostAddress<&GetDocumentTableEntry>()}, {1885, HostAddress<&SetDocumentTableEntry>()},
        {810, HostAddress<&ScalePointToViewEntry>()}, {811, HostAddress<&ScalePointFromViewEntry>()},
        {812, HostAddress<&TransformPointEntry>()},   {813, HostAddress<&GetTransformedRectBoundsEntry>()},
        {1138, HostAddress<&LocatePageEntry>()},      {2493, HostAddress<&LocateItemPageEntry>()},
        {1886, HostAddress<&GetCurrentToolEntry>()},  {1890, HostAddress<&SetCurrentToolEntry>()},
        {153, HostAddress<&GetCurrentToolState>()},   {1881, HostAddress<&SelectItemEntry>()},
        {1887, HostAddress<&GetDuplicateOffset>()},   {1888, HostAddress<&SetDuplicateOffset>()},
        {331, HostAddress<&GetColorRgbEntry>()},      {229, HostAddress<&GetModuleFieldByCreator>()},
        {2494, HostAddress<&GetItemKindAndShape>()},  {1882, HostAddress<&GetProgramVersion>()},
        {2542, HostAddress<&GetModuleIdentity>()},    {818, HostAddress<&GetDocTextFlags>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
