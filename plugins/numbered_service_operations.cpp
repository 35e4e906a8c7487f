#include "plugins/numbered_service_operations.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "callbacks/host_api_table.h"
#include "editing/rulers.h"
#include "editing/space_align.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "platform/measurement.h"
#include "plugins/item_entries.h"
#include "plugins/numbered_single_operations.h"
#include "plugins/preference_field_entries.h"
#include "plugins/published_shapes.h"
#include "plugins/service_entries.h"
#include "plugins/module_manager.h"
#include "plugins/module_status.h"
#include "platform/file_manager.h"
#include "shell/document_window.h"
#include "shell/tool_defaults.h"
#include "shell/tools.h"
#include "geometry/tool_state.h"
#include "system/module/module.h"
#include "files/file_kinds.h"
#include "files/library/library_file.h"
#include "print/opi_comments.h"
#include "print/postscript_framing.h"
#include "print/postscript_stream.h"
#include "shell/frame_window.h"
#include "shell/language_modules.h"
#include "shell/main_initialisation.h"
#include "shell/spread_guides.h"
#include "ui/menu_handle_table.h"

namespace {

std::int32_t gUtilitiesEntries = 0;
std::int32_t gPictureStyleEntries = 0;

constexpr std::uint32_t kPictureLockTag = MakeTag("ZPLK");

// The modes, unit and largest space of each side as the dialog offers them.
struct SideRule {
    std::int16_t percentage, measure, distribute, measureUnit;
};
constexpr SideRule kRules[2] = {{4, 5, 6, kUnitDocumentHorizontal}, {9, 10, 11, kUnitDocumentVertical}};
constexpr Fixed kLargestSpace = 720 * 65536;
constexpr Fixed kLargestPercentage = 10 * 65536;

bool SideIsSound(const PublishedSpaceAlign::Side& s, const SideRule& rule) {
    if (s.mode != rule.percentage && s.mode != rule.measure && s.mode != rule.distribute) return false;
    if (s.between < kSpaceBetweenItems || s.between > kSpaceBetweenTrailing) return false;
    const bool percent = s.mode == rule.percentage;
    if (s.unit != (percent ? kUnitPercent : rule.measureUnit)) return false;
    return s.space >= 0 && s.space <= (percent ? kLargestPercentage : kLargestSpace);
}

}  // namespace

namespace {

// Insertions (not appends) into the Utilities and picture Style menus are
// counted as those menus' module entries.
std::int32_t AddModuleMenuEntry(sys::MenuHandle menu, const char* text, std::int32_t position, bool insert) {
    if (text == nullptr || !sys::IsMenu(menu)) return 0;
    const std::int32_t id = AllocateMenuCommandId();
    if (id < 0) return -1;
    const auto command = static_cast<std::uint64_t>(id);
    const bool added = insert && position >= 1
                           ? sys::InsertMenuItem(menu, static_cast<std::uint32_t>(position - 1), sys::kMenuByPosition,
                                                 command, text)
                           : sys::AppendMenuItem(menu, sys::kMenuString, command, text);
    if (!added) return 0;
    if (insert && menu == GetMenuSlot(kMenuSlotUtilities)) gUtilitiesEntries++;
    if (insert && menu == GetMenuSlot(kMenuSlotPictureStyle)) gPictureStyleEntries++;
    return id;
}

}  // namespace

std::int32_t AppendModuleMenuEntry(sys::MenuHandle menu, const char* text) {
    return AddModuleMenuEntry(menu, text, -1, false);
}

std::int32_t InsertModuleMenuEntry(sys::MenuHandle menu, const char* text, std::int32_t position) {
    return AddModuleMenuEntry(menu, text, position, true);
}

std::int32_t CountModuleUtilitiesEntries() { return gUtilitiesEntries; }
std::int32_t CountModulePictureStyleEntries() { return gPictureStyleEntries; }

sys::MenuHandle GetModuleMenu(std::int32_t which) {
    if (which == 1) return GetMenuSlot(kMenuSlotLineStyleList);
    if (which == 2) return GetMenuSlot(kMenuSlotArrowheads);
    return 0;
}

std::uint32_t GetSpaceAlignSettings(PublishedSpaceAlign* out) {
    if (out == nullptr) return kHostErrorNullResult;
    const SpaceAlignSettings& kept = KeptSpaceAlignSettings();
    PublishedSpaceAlign record{};
    for (int i = 0; i < 2; i++) {
        const SpaceAlignSide& s = kept.side[i];
        record.side[i] = {static_cast<std::uint16_t>(s.enabled ? 1 : 0), s.mode, s.between, s.unit, s.space};
    }
    std::memcpy(out, &record, sizeof record);
    return 0;
}

std::uint32_t SetSpaceAlignSettings(const PublishedSpaceAlign* record) {
    if (record == nullptr) return kHostErrorNullResult;
    PublishedSpaceAlign given;
    std::memcpy(&given, record, sizeof given);
    for (int i = 0; i < 2; i++)
        if (!SideIsSound(given.side[i], kRules[i])) return kHostErrorOutOfRange;
    SpaceAlignSettings& kept = KeptSpaceAlignSettings();
    for (int i = 0; i < 2; i++) {
        const PublishedSpaceAlign::Side& s = given.side[i];
        kept.side[i] = {s.enabled != 0, s.mode, s.between, s.unit, s.space};
    }
    return 0;
}

std::int32_t SetPictureLinkMark(ItemRecord* item, std::int32_t on) {
    if (item == nullptr) item = CurrentItem;
    if (item == nullptr || !IsValidItem(item)) return 0;
    PictureBoxRecord* box = AsPictureBox(item);
    if (box == nullptr) return 0;
    const TaggedObject object = TaggedItem(box);
    if (on == 0) {
        SetTaggedData(object, kTaggedContent, kPictureLockTag, kNoHandle);
        return on;
    }
    if (HasTaggedData(object, kTaggedContent, kPictureLockTag)) return on;
    const std::uint16_t one = 1;
    Handle data = kNoHandle;
    if (CopyBytesToNewHandle(&one, &data, sizeof one) != 0) return 0;
    const std::int16_t stored = SetTaggedData(object, kTaggedContent, kPictureLockTag, data);
    FreeHandle(data);  // the entry holds a copy
    return stored == kTaggedDone ? on : 0;
}

std::int32_t HostGetLastPageNumber() {
    if (!HostDocumentIsOpen()) return 0;
    const std::int32_t last = GetLastPageNumber();
    return last > 0 ? last - CountPendingDocumentPages() : 0;
}

std::int32_t CountDocumentSpreads() {
    if (!HostDocumentIsOpen()) return 0;
    const std::int16_t spreads = CurrentDocument->settings.documentSpreadCount;
    return CountPendingDocumentPages() > 0 && spreads > 0 ? spreads - 1 : spreads;
}

const PublishedTransform* GetPublishedTextContentInverseTransform(ItemRecord* box) {
    static PublishedTransform block;
    if (box == nullptr || !IsValidItem(box) || !AsTextBox(box)) return nullptr;
    const TransformRecord* inverse = GetTextContentInverseTransform(box);
    if (inverse == nullptr) return nullptr;
    PublishTransform(*inverse, &block);
    return &block;
}

std::int32_t SetGuideColor(std::uint32_t key, const RGBColor* colour) {
    if (colour == nullptr) return SetGuideColourOverride(key, nullptr) ? 1 : 0;
    RGBColor copy;
    std::memcpy(&copy, colour, sizeof copy);
    return SetGuideColourOverride(key, &copy) ? 1 : 0;
}

void SpreadPointToPage(Fixed* h, Fixed* v) {
    if (h == nullptr || v == nullptr || !HostDocumentIsOpen()) return;
    PasteboardToPagePoint(h, v);
}

std::int32_t IsPathValid(Handle path) { return path != kNoHandle && ValidatePathRecord(path) == 0 ? 1 : 0; }

namespace {

void CopyText(const std::string& text, char* out, std::size_t size) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

const char* GetDocumentTitle() {
    static char title[kHostStringBytes];
    CopyText(HostDocumentIsOpen() ? GetDocumentWindowTitle(CurrentDocumentSlot) : std::string(), title, sizeof title);
    return title;
}

std::uint32_t GetProgramFolderReference(std::uint32_t* out) {
    if (out == nullptr) return kHostErrorNullResult;
    std::int16_t volume = 0;
    *out = static_cast<std::uint16_t>(RegisterPath(sys::GetProgramFolder(), -1, &volume, false));
    return 0;
}

void GetModuleFolderNamesEntry(char* enabled, char* disabled) {
    std::string on, off;
    GetModuleFolderNames(enabled ? &on : nullptr, disabled ? &off : nullptr);
    if (enabled) CopyText(on, enabled, kHostStringBytes);
    if (disabled) CopyText(off, disabled, kHostStringBytes);
}

namespace {

constexpr std::uint32_t kToolDefaultsHeader = 40;
constexpr std::int32_t kToolDefaultsHeaderSize = 4;

std::int32_t ToolRecordSize(std::int16_t tool) {
    return tool == kToolZoom ? static_cast<std::int32_t>(sizeof(ZoomToolRecord)) : kItemRecordSize[GetToolItemKind(tool)];
}

// Hands the read block (the host's, freed here unless handed on) to the
// module in the published layout.
std::uint32_t HandOut(void** result, std::int16_t tool, void* block) {
    *result = nullptr;
    if (block == nullptr) return 0;
    if (tool == kToolZoom) {
        *result = block;
        return 0;
    }
    const std::int32_t size = GetPointerSize(block);
    auto* out = static_cast<std::uint8_t*>(AllocatePointer(kToolDefaultsHeaderSize + size));
    if (out == nullptr) {
        FreePointer(block);
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(kMemoryFull));
    }
    std::memcpy(out, &kToolDefaultsHeader, kToolDefaultsHeaderSize);
    std::memcpy(out + kToolDefaultsHeaderSize, block, static_cast<std::size_t>(size));
    FreePointer(block);
    *result = out;
    return 0;
}

}  // namespace

std::uint32_t GetToolDefaultsCopy(void** result, std::int32_t tool, std::int32_t source) {
    if (result == nullptr) return kHostErrorNullResult;
    const std::int16_t from = source == 0   ? kToolDefaultsFromDocument
                              : source == 1 ? kToolDefaultsFromPreferences
                                            : kToolDefaultsFactory;
    const auto t = static_cast<std::int16_t>(tool);
    return HandOut(result, t, ReadToolDefaultItem(t, from));
}

std::uint32_t GetToolDefaultsCopy2(void** result, std::int32_t tool) {
    if (result == nullptr) return kHostErrorNullResult;
    const auto t = static_cast<std::int16_t>(tool);
    return HandOut(result, t, GetToolDefaultsRecord(t));
}

std::int32_t SaveToolDefaultsEntry(void* block, std::int32_t tool, std::int32_t freeBlock) {
    const auto t = static_cast<std::int16_t>(tool);
    const std::int32_t header = t == kToolZoom ? 0 : kToolDefaultsHeaderSize;
    if (!IsLivePointer(block) || GetPointerSize(block) < header + ToolRecordSize(t)) return kErrorBadParameter;
    SaveToolDefaults(static_cast<std::uint8_t*>(block) + header, t, false);
    if (freeBlock) FreePointer(block);
    return 0;
}

void ShowModuleAboutEntry(ModuleRecord* module) {
    if (module != nullptr && ModuleSlotOf(module) >= 1) ShowModuleAbout(module);
}

void RegisterNumberedServiceOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {1063, HostAddress<&AppendModuleMenuEntry>()}, {1064, HostAddress<&InsertModuleMenuEntry>()},
        {1065, HostAddress<&GetModuleMenu>()},         {870, HostAddress<&GetSpaceAlignSettings>()},
        {871, HostAddress<&SetSpaceAlignSettings>()},  {1185, HostAddress<&SetPictureLinkMark>()},
        {1134, HostAddress<&HostGetLastPageNumber>()}, {1700, HostAddress<&CountDocumentSpreads>()},
        {785, HostAddress<&DrawPublishedPolygon>()},   {804, HostAddress<&GetPublishedTextContentInverseTransform>()},
        {896, HostAddress<&SetGuideColor>()},         {1697, HostAddress<&SpreadPointToPage>()},
        {1616, HostAddress<&IsPathValid>()},           {494, HostAddress<&GetDocumentTitle>()},
        {530, HostAddress<&GetProgramFolderReference>()}, {2551, HostAddress<&GetModuleFolderNamesEntry>()},
        {1440, HostAddress<&GetToolDefaultsCopy>()},   {1441, HostAddress<&GetToolDefaultsCopy2>()},
        {1442, HostAddress<&SaveToolDefaultsEntry>()}, {2547, HostAddress<&ShowModuleAboutEntry>()},
        {2550, HostAddress<&AddAboutRow>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
    // Numbers that stand for an operation of their area, as paired here:
    // questions the program answers without arguments or with a document
    // slot it checks.
    static const Entry areaEntries[] = {
        // Other operations of the application shell.
        {1034, HostAddress<&GetLanguageModuleCount>()},
        {2253, HostAddress<&IsContextHelpMode>()},
        {2488, HostAddress<&GetKeyboardLanguage>()},
        // Other operations of document files, libraries, books and text filters.
        {1083, HostAddress<&CountFileKinds>()},
        {1084, HostAddress<&IsAutoLibrarySaveOn>()},
        // Other operations of printing and PostScript output.
        {1446, HostAddress<&GetOpiSetting>()},
        {1447, HostAddress<&GetPsStreamError>()},
        {1941, HostAddress<&PsExportingEps>()},
    };
    for (const Entry& e : areaEntries) RegisterHostFunction(e.number, e.address);
}
