#include "plugins/style_sheet_entries.h"

#include <cstring>

#include "callbacks/host_api_table.h"
#include "model/document.h"
#include "text/style_records.h"
#include "typography/apply_style_sheet.h"
#include "typography/style_tables.h"

namespace {

std::int32_t RecordSize(bool isParagraph) { return isParagraph ? kParaStyleBytes : kCharStyleBytes; }

// Copies the record out; a paragraph style's copy gets its own tab list.
bool CopyOut(const std::uint8_t* record, void* out, bool isParagraph) {
    if (!out) return true;
    std::memcpy(out, record, static_cast<std::size_t>(RecordSize(isParagraph)));
    if (isParagraph) {
        auto* copy = static_cast<ParaStyleRecord*>(out);
        Handle tabs = kNoHandle;
        std::memcpy(&tabs, reinterpret_cast<std::uint8_t*>(copy) + offsetof(ParaStyleRecord, tabs), sizeof tabs);
        if (tabs != kNoHandle && CloneHandleInPlace(&tabs) != 0) tabs = kNoHandle;
        std::memcpy(reinterpret_cast<std::uint8_t*>(copy) + offsetof(ParaStyleRecord, tabs), &tabs, sizeof tabs);
    }
    return true;
}

template <bool Paragraph>
std::uint32_t AddOfKind(std::int16_t* outIndex, Handle record) {
    return AddStyleSheetEntry(outIndex, record, Paragraph);
}
template <bool Paragraph>
std::uint32_t GetOfKind(std::int32_t index, void* out) {
    return GetStyleSheetEntry(index, out, Paragraph);
}
template <bool Paragraph>
std::uint32_t FindOfKind(const char* name, void* out, std::int16_t* outIndex) {
    return FindStyleSheetEntry(name, out, outIndex, Paragraph);
}
template <bool Paragraph>
std::uint32_t ApplyOfKind(std::int32_t index, std::uint32_t redraw) {
    return ApplyStyleSheetEntry(index, Paragraph, redraw);
}
template <bool Paragraph>
std::int32_t CountOfKind() {
    return CountStyleSheets(Paragraph);
}
template <bool Paragraph>
std::uint32_t UsedOfKind(std::int32_t number) {
    return IsStyleSheetUsed(static_cast<std::int16_t>(number), !Paragraph) ? 1 : 0;
}

template <typename F>
HostFunctionAddress Address(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

}  // namespace

// Not built: a language byte of 255 in a paragraph style taking the
// current language setting.
std::uint32_t AddStyleSheetEntry(std::int16_t* outIndex, Handle record, std::uint32_t isParagraph) {
    const bool paragraph = isParagraph != 0;
    if (record == kNoHandle || GetHandleSize(record) < RecordSize(paragraph)) return 0;
    return AddStyleSheet(outIndex, DerefHandle(record), paragraph) ? 1 : 0;
}

std::uint32_t GetStyleSheetEntry(std::int32_t index, void* out, std::uint32_t isParagraph) {
    const bool paragraph = isParagraph != 0;
    std::uint8_t* record = nullptr;
    if (index < 0 || index > 0x7FFF ||
        !GetStyleSheetByIndex(static_cast<std::int16_t>(index), &record, kNoHandle, paragraph) || !record)
        return 0;
    return CopyOut(record, out, paragraph) ? 1 : 0;
}

std::uint32_t FindStyleSheetEntry(const char* name, void* out, std::int16_t* outIndex, std::uint32_t isParagraph) {
    const bool paragraph = isParagraph != 0;
    if (!name) return 0;
    char own[kStyleNameBytes] = {};
    std::strncpy(own, name, sizeof own - 1);
    std::uint8_t* record = nullptr;
    std::int16_t index = 0;
    const bool found = FindStyleSheetByName(own, &record, &index, kNoHandle, paragraph) && record;
    if (outIndex) *outIndex = found ? index : static_cast<std::int16_t>(CountStyleSheets(paragraph));
    return found && CopyOut(record, out, paragraph) ? 1 : 0;
}

std::uint32_t ApplyStyleSheetEntry(std::int32_t index, std::uint32_t isParagraph, std::uint32_t redraw) {
    if (!CurrentItem || index < 0 || index >= CountStyleSheets(isParagraph != 0)) return 0;
    return ApplyParaStyleSheet(static_cast<std::uint16_t>(index + 1), redraw == 0, isParagraph != 0) ? 1 : 0;
}

void RegisterStyleSheetEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {1840, Address(&AddStyleSheetEntry)},   {1849, Address(&AddOfKind<true>)},
        {1857, Address(&AddOfKind<false>)},     {1841, Address(&GetStyleSheetEntry)},
        {1846, Address(&GetOfKind<true>)},      {1854, Address(&GetOfKind<false>)},
        {1863, Address(&FindStyleSheetEntry)},  {1845, Address(&FindOfKind<true>)},
        {1853, Address(&FindOfKind<false>)},    {1862, Address(&ApplyStyleSheetEntry)},
        {1852, Address(&ApplyOfKind<true>)},    {1860, Address(&ApplyOfKind<false>)},
        {1850, Address(&CountOfKind<true>)},    {1858, Address(&CountOfKind<false>)},
        {1851, Address(&UsedOfKind<true>)},     {1859, Address(&UsedOfKind<false>)},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
