#include "shell/resource_tables.h"

#include <cstring>

#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "typography/language_block.h"

namespace {

constexpr FourCharCode kUtilityType = MakeFourCharCode("UTIL");
constexpr FourCharCode kAdjustmentType = MakeFourCharCode("ITAD");
constexpr FourCharCode kHyphenationType = MakeFourCharCode("HYPH");
constexpr FourCharCode kSpecialRulesType = MakeFourCharCode("HYSP");
constexpr FourCharCode kConversionType = MakeFourCharCode("HCNV");
constexpr FourCharCode kPolygonType = MakeFourCharCode("POLY");
constexpr std::int32_t kPageSizePartOffsets[4] = {0, 20, 40, 52};

struct Tables {
    Handle escapeLetters = kNoHandle, escapeCodes = kNoHandle, pageSizes = kNoHandle, adjustments = kNoHandle;
    Handle bitCounts = kNoHandle;
    Handle specialCharacters = kNoHandle, selectionValues = kNoHandle;
    Handle lineTemplates[kLineTemplateCount] = {};
};
Tables gTables;
TextDrawingRange gDrawingRange{0, 0, kNoDrawingLimit, kNoDrawingLimit};

Handle TakeLocked(FourCharCode type, std::int16_t id) {
    Handle handle = LoadResourceByType(type, id);
    if (handle != kNoHandle) LockHandle(handle);
    return handle;
}

const std::uint8_t* DataOfAtLeast(Handle handle, std::int32_t size) {
    if (handle == kNoHandle || GetHandleSize(handle) < size) return nullptr;
    return DerefHandleAs<const std::uint8_t>(handle);
}

// The slot of the language block's array that holds the table of a language.
std::uint8_t* Slot(HyphenationTable table, int language) {
    std::uint8_t* block = GetLanguageTableBlock();
    if (block == nullptr || language < 0 || language >= kHyphenationLanguageCount) return nullptr;
    std::int32_t offset = 0;
    switch (table) {
        case HyphenationTable::kStandardPatterns: offset = kBlockHyphenationRules; break;
        // The Enhanced patterns follow the Standard ones in one 200-entry array.
        case HyphenationTable::kEnhancedPatterns: offset = kBlockHyphenationRules + 4 * kHyphenationLanguageCount; break;
        case HyphenationTable::kSpecialRules: offset = kBlockHyphenationSpecials; break;
        case HyphenationTable::kConversion: offset = kBlockHyphenationConversions; break;
    }
    return block + offset + 4 * language;
}

void PutSlot(HyphenationTable table, int language, Handle handle) {
    if (std::uint8_t* slot = Slot(table, language)) std::memcpy(slot, &handle, sizeof handle);
}

}  // namespace

void TakeTextResourceTables() {
    gTables.escapeLetters = TakeLocked(kUtilityType, 8);
    gTables.escapeCodes = TakeLocked(kUtilityType, 9);
    gTables.pageSizes = TakeLocked(kUtilityType, 12);
    gTables.adjustments = TakeLocked(kAdjustmentType, 0);
    gDrawingRange = TextDrawingRange{0, 0, kNoDrawingLimit, kNoDrawingLimit};
}

const std::uint8_t* GetEscapeLetters() { return DataOfAtLeast(gTables.escapeLetters, kEscapeTableSize); }
const std::uint8_t* GetEscapeCodes() { return DataOfAtLeast(gTables.escapeCodes, kEscapeTableSize); }

const std::uint8_t* GetPageSizeTablePart(int part) {
    if (part < 0 || part > 3) return nullptr;
    // A part the table does not reach is no part: nothing reads past its end.
    const std::int32_t end = part == 3 ? kPageSizePartOffsets[3] + 1 : kPageSizePartOffsets[part + 1];
    const std::uint8_t* data = DataOfAtLeast(gTables.pageSizes, end);
    return data == nullptr ? nullptr : data + kPageSizePartOffsets[part];
}

const std::uint8_t* GetCompositionAdjustments() { return DataOfAtLeast(gTables.adjustments, 1); }
std::int32_t GetCompositionAdjustmentsSize() {
    return gTables.adjustments == kNoHandle ? 0 : GetHandleSize(gTables.adjustments);
}

TextDrawingRange& GetTextDrawingRange() { return gDrawingRange; }

void TakeCommandResourceTables() {
    gTables.specialCharacters = TakeLocked(kUtilityType, 11);
    gTables.selectionValues = TakeLocked(kUtilityType, 3);
}

const std::uint8_t* GetSpecialCharacterCommands() {
    return DataOfAtLeast(gTables.specialCharacters, kSpecialCharacterCount);
}

std::uint16_t GetSelectionValueCount() {
    const std::uint8_t* data = DataOfAtLeast(gTables.selectionValues, 2);
    if (data == nullptr) return 0;
    std::uint16_t count;
    std::memcpy(&count, data, 2);
    const auto held = static_cast<std::uint16_t>((GetHandleSize(gTables.selectionValues) - 2) / 2);
    return count < held ? count : held;
}

const std::uint16_t* GetSelectionValues() {
    const std::uint8_t* data = DataOfAtLeast(gTables.selectionValues, 2);
    return data == nullptr ? nullptr : reinterpret_cast<const std::uint16_t*>(data + 2);
}

void TakeHyphenationResourceTables() {
    const bool autoLoad = GetResourceAutoLoad();
    SetResourceAutoLoad(false);
    for (int n = 0; n < kHyphenationLanguageCount; ++n) {
        const auto id = static_cast<std::int16_t>(n);
        PutSlot(HyphenationTable::kStandardPatterns, n, LoadResourceByType(kHyphenationType, 300 + id));
        PutSlot(HyphenationTable::kEnhancedPatterns, n, LoadResourceByType(kHyphenationType, 400 + id));
        PutSlot(HyphenationTable::kSpecialRules, n, LoadResourceByType(kSpecialRulesType, 1000 + id));
        PutSlot(HyphenationTable::kConversion, n, LoadResourceByType(kConversionType, 300 + id));
    }
    gTables.bitCounts = LoadResourceByType(kUtilityType, 100);
    SetResourceAutoLoad(true);
    for (int i = 0; i < kLineTemplateCount; ++i)
        gTables.lineTemplates[i] = TakeLocked(kPolygonType, static_cast<std::int16_t>(i + 1));
    SetResourceAutoLoad(autoLoad);
}

Handle GetHyphenationTable(HyphenationTable table, int language) {
    const std::uint8_t* slot = Slot(table, language);
    Handle handle = kNoHandle;
    if (slot != nullptr) std::memcpy(&handle, slot, sizeof handle);
    return handle;
}

void SetHyphenationTable(HyphenationTable table, int language, Handle handle) { PutSlot(table, language, handle); }

Handle LoadHyphenationTable(HyphenationTable table, int language) {
    Handle handle = GetHyphenationTable(table, language);
    if (handle != kNoHandle && GetHandleSize(handle) <= 0) ReloadResourceData(handle);
    if (handle == kNoHandle || GetHandleSize(handle) <= 0) return kNoHandle;
    // Kept while the hyphenator uses it; MakeHyphenationTablesPurgeable
    // lets the memory layer drop it again.
    MakeHandleUnpurgeable(handle);
    return handle;
}

const std::uint8_t* GetBitCountTable() {
    // Taken without its data: read on first use, and again after a purge.
    if (gTables.bitCounts != kNoHandle && GetHandleSize(gTables.bitCounts) <= 0) ReloadResourceData(gTables.bitCounts);
    return DataOfAtLeast(gTables.bitCounts, 256);
}

Handle GetLineTemplate(int index) {
    return index < 0 || index >= kLineTemplateCount ? kNoHandle : gTables.lineTemplates[index];
}

void ForgetResourceTables() {
    gTables = Tables{};
    gDrawingRange = TextDrawingRange{0, 0, kNoDrawingLimit, kNoDrawingLimit};
}
