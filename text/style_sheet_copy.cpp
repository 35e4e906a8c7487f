#include "text/style_sheet_copy.h"

#include <cstring>
#include <vector>

#include "model/document.h"
#include "platform/memory.h"
#include "text/character_classes.h"
#include "text/text_formats.h"
#include "text/text_records.h"

namespace {

constexpr std::int32_t kMostStyleSheets = 1999;
// The mark of a style sheet that could not be added.
constexpr std::uint16_t kNotAdded = 2000;

struct CopyMaps {
    DocumentRecord* source;
    DocumentRecord* target;
    std::vector<std::uint16_t> para, chars;  // by source number; 0 not mapped yet
};

Handle& TableOf(DocumentRecord* document, bool para) {
    return para ? document->paragraphStyles : document->characterStyles;
}

std::int32_t RecordSize(bool para) { return para ? kParaStyleRecordSize : kCharStyleRecordSize; }

std::int32_t CountRecords(DocumentRecord* document, bool para) {
    const Handle table = TableOf(document, para);
    return table ? GetHandleSize(table) / RecordSize(para) : 0;
}

std::int16_t Word16(const std::uint8_t* record, std::int32_t at) {
    std::int16_t value = 0;
    std::memcpy(&value, record + at, 2);
    return value;
}

void SetWord16(std::uint8_t* record, std::int32_t at, std::int16_t value) { std::memcpy(record + at, &value, 2); }

bool SameName(const std::uint8_t* a, const std::uint8_t* b) {
    const std::uint8_t* lower = GetLowerCaseTable();
    for (std::int32_t i = 0; i < kStyleNameLength; i++) {
        if (lower[a[i]] != lower[b[i]]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

constexpr std::int32_t kHJRecordBytes = 112;
constexpr std::int32_t kHJName = 48;

std::int16_t MapHJ(DocumentRecord* source, DocumentRecord* target, std::int16_t index) {
    if (index <= 0) return index;
    const std::int32_t sourceCount = source->hjList ? GetHandleSize(source->hjList) / kHJRecordBytes : 0;
    if (index >= sourceCount) return 0;
    std::uint8_t record[kHJRecordBytes];
    std::memcpy(record, DerefHandleAs<std::uint8_t>(source->hjList) + index * kHJRecordBytes, sizeof record);
    const std::int32_t targetCount = target->hjList ? GetHandleSize(target->hjList) / kHJRecordBytes : 0;
    for (std::int32_t i = 0; i < targetCount; i++) {
        if (SameName(record + kHJName, DerefHandleAs<std::uint8_t>(target->hjList) + i * kHJRecordBytes + kHJName))
            return static_cast<std::int16_t>(i);
    }
    if (targetCount >= kMostStyleSheets) return 0;
    if (!target->hjList) target->hjList = AllocateEmptyHandle();
    if (!target->hjList || !ResizeHandle(target->hjList, (targetCount + 1) * kHJRecordBytes)) return 0;
    SetWord16(record, 0, 0);  // the working number of an edited copy
    std::memcpy(DerefHandleAs<std::uint8_t>(target->hjList) + targetCount * kHJRecordBytes, record, sizeof record);
    return static_cast<std::int16_t>(targetCount);
}

std::uint16_t Map(CopyMaps& maps, bool para, std::uint16_t number) {
    if (number == 0 || number >= kConvertedStyleSheet) return number;
    const std::int32_t size = RecordSize(para);
    const std::int32_t sourceCount = CountRecords(maps.source, para);
    if (number > sourceCount) return 0;
    std::vector<std::uint16_t>& map = para ? maps.para : maps.chars;
    if (map.size() <= number) map.resize(static_cast<std::size_t>(sourceCount) + 1, 0);
    if (map[number] != 0) return map[number];
    std::vector<std::uint8_t> record(static_cast<std::size_t>(size));
    std::memcpy(record.data(), DerefHandleAs<std::uint8_t>(TableOf(maps.source, para)) + (number - 1) * size,
                static_cast<std::size_t>(size));
    const std::int32_t targetCount = CountRecords(maps.target, para);
    for (std::int32_t i = 0; i < targetCount; i++) {
        const std::uint8_t* other = DerefHandleAs<std::uint8_t>(TableOf(maps.target, para)) + i * size;
        if (SameName(record.data(), other)) return map[number] = static_cast<std::uint16_t>(i + 1);
    }
    if (targetCount >= kMostStyleSheets) return map[number] = kNotAdded;
    // Appended before its references are mapped, so that a style sheet based
    // on itself (through others) ends the walk.
    Handle& table = TableOf(maps.target, para);
    if (!table) table = AllocateEmptyHandle();
    if (!table || !ResizeHandle(table, (targetCount + 1) * size)) return map[number] = kNotAdded;
    const auto added = static_cast<std::uint16_t>(targetCount + 1);
    map[number] = added;
    SetWord16(record.data(), kStyleWorkingNumber, 0);
    // A keyboard equivalent the target already uses is not taken over.
    for (std::int32_t i = 0; i < targetCount; i++) {
        const std::uint8_t* other = DerefHandleAs<std::uint8_t>(table) + i * size;
        if (std::memcmp(other + kStyleKeyEquivalent, record.data() + kStyleKeyEquivalent, 3) == 0 &&
            (Word16(record.data(), kStyleKeyEquivalent) != 0 || record[kStyleKeyEquivalent + 2] != 0)) {
            std::memset(record.data() + kStyleKeyEquivalent, 0, 4);
            break;
        }
    }
    if (para) {
        // Its own copy of the tab stops.
        Handle stops = kNoHandle;
        Handle sourceStops = kNoHandle;
        std::memcpy(&sourceStops, record.data() + kParaStyleTabList, sizeof sourceStops);
        if (sourceStops && GetHandleSize(sourceStops) > 0)
            CopyBytesToNewHandle(DerefHandle(sourceStops), &stops, GetHandleSize(sourceStops));
        std::memcpy(record.data() + kParaStyleTabList, &stops, sizeof stops);
        if (!stops) SetWord16(record.data(), kParaStyleTabCount, 0);
        ParaAttributeSet attributes;
        std::memcpy(&attributes, record.data() + kParaStyleAttributes, sizeof attributes);
        attributes.hjIndex = MapHJ(maps.source, maps.target, attributes.hjIndex);
        std::memcpy(record.data() + kParaStyleAttributes, &attributes, sizeof attributes);
        const std::int16_t charStyle = Word16(record.data(), kParaStyleCharStyle);
        if (charStyle > 0) {
            const std::uint16_t mapped = Map(maps, false, static_cast<std::uint16_t>(charStyle));
            SetWord16(record.data(), kParaStyleCharStyle, mapped == kNotAdded ? 0 : static_cast<std::int16_t>(mapped));
        }
    }
    const std::int16_t basedOn = Word16(record.data(), kStyleBasedOn);
    if (basedOn > 0) {
        const std::uint16_t mapped = Map(maps, para, static_cast<std::uint16_t>(basedOn));
        SetWord16(record.data(), kStyleBasedOn, mapped == kNotAdded ? 0 : static_cast<std::int16_t>(mapped));
    }
    const std::int16_t next = Word16(record.data(), kStyleNextStyle);
    if (next > 0) {
        const std::uint16_t mapped = Map(maps, true, static_cast<std::uint16_t>(next));
        SetWord16(record.data(), kStyleNextStyle, static_cast<std::int16_t>(mapped == kNotAdded || mapped == 0 ? added : mapped));
    }
    std::memcpy(DerefHandleAs<std::uint8_t>(TableOf(maps.target, para)) + (added - 1) * size, record.data(),
                static_cast<std::size_t>(size));
    return added;
}

std::uint16_t MapForCopy(std::int16_t sourceSlot, std::int16_t targetSlot, std::uint16_t number, bool para) {
    DocumentRecord* source = GetDocumentRecord(sourceSlot);
    DocumentRecord* target = GetDocumentRecord(targetSlot);
    if (sourceSlot == targetSlot || !source || !target) return number;
    CopyMaps maps{source, target, {}, {}};
    const std::uint16_t mapped = Map(maps, para, number);
    return mapped == kNotAdded ? kNoStyleSheet : mapped;
}

}  // namespace

std::uint16_t MapParaStyleSheetForCopy(std::int16_t sourceSlot, std::int16_t targetSlot, std::uint16_t number) {
    return MapForCopy(sourceSlot, targetSlot, number, true);
}

std::uint16_t MapCharStyleSheetForCopy(std::int16_t sourceSlot, std::int16_t targetSlot, std::uint16_t number) {
    return MapForCopy(sourceSlot, targetSlot, number, false);
}

std::int16_t MapHJIndexForCopy(std::int16_t sourceSlot, std::int16_t targetSlot, std::int16_t index) {
    DocumentRecord* source = GetDocumentRecord(sourceSlot);
    DocumentRecord* target = GetDocumentRecord(targetSlot);
    if (sourceSlot == targetSlot || !source || !target) return index;
    return MapHJ(source, target, index);
}
