#include "plugins/published_records.h"
#include "pictures/picture_box.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/memory.h"

namespace {

constexpr std::int16_t kToolOutsideInterface = 14;

// Tools whose numbers are the same in both layouts.
bool SameInBoth(std::int16_t tool) {
    switch (tool) {
    case 17: case 18: case 21: case 23: case 24: case 26: case 27: case 30: case 31: return true;
    default: return tool >= 0 && tool <= 15;
    }
}

template <typename T>
std::int32_t CountOf(Handle h) {
    return std::max(0, GetHandleSize(h)) / static_cast<std::int32_t>(sizeof(T));
}

// Locks both handles for a conversion and gives them their states back after.
class Locked {
public:
    Locked(Handle a, Handle b) : a_(a), b_(b), stateA_(GetHandleState(a)), stateB_(GetHandleState(b)) {
        LockHandle(a_);
        LockHandle(b_);
    }
    ~Locked() {
        SetHandleState(b_, stateB_);
        SetHandleState(a_, stateA_);
    }

private:
    Handle a_, b_;
    std::uint8_t stateA_, stateB_;
};

// Sizes a destination handle; 0 or the memory error.
std::int16_t Size(Handle h, std::int64_t size) {
    if (size > 0x7FFFFFFF) return kMemoryFull;
    if (GetHandleSize(h) <= 0) {
        // An empty handle already holds a record of no entries.
        if (size == 0) return 0;
        // An empty handle takes a block of its own.
        ReallocateHandleData(h, static_cast<std::int32_t>(size));
        return GetHandleSize(h) == size ? 0 : (GetMemoryError() ? GetMemoryError() : kMemoryFull);
    }
    if (!ResizeHandle(h, static_cast<std::int32_t>(size))) {
        const std::int16_t error = GetMemoryError();
        return error ? error : kMemoryFull;
    }
    return 0;
}

}  // namespace

std::uint8_t PublishColorId(std::int16_t id) { return id < 240 ? static_cast<std::uint8_t>(id & 0xFF) : 1; }
std::uint16_t ColorIdFromPublished(std::uint8_t id) { return id; }
std::uint16_t PublishStyleIndex(std::uint16_t index) { return index < 128 ? index : 127; }
std::uint16_t PublishFormatIndex(std::int32_t index) {
    return static_cast<std::uint16_t>(std::min<std::int32_t>(index, kLargestPublishedFormatIndex));
}
std::int32_t FormatIndexFromPublished(std::int16_t index) { return index; }

std::int16_t PublishToolNumber(std::int16_t tool) {
    if (SameInBoth(tool)) return tool;
    if (tool == 32) return 16;
    if (tool == 39) return 22;
    return kToolOutsideInterface;
}

std::int16_t ToolNumberFromPublished(std::int16_t tool) {
    if (SameInBoth(tool)) return tool;
    if (tool == 16) return 32;
    if (tool == 22) return 39;
    return kToolOutsideInterface;
}

char* CopyStringLimited(char* destination, const char* source, std::int32_t size) {
    if (!destination || !source || size <= 0) return destination;
    // Never read past size characters: a module's field may lack its NUL.
    const std::size_t length = strnlen(source, static_cast<std::size_t>(size));
    const std::size_t copied = length >= static_cast<std::size_t>(size) ? static_cast<std::size_t>(size - 1) : length;
    std::memcpy(destination, source, copied);
    destination[copied] = '\0';
    return destination;
}

void PublishLine(const LineRecord& line, PublishedLineRecord* out) {
    out->end = line.start;
    out->flags = line.flags;
    out->flags2 = line.flags2;
    out->secondPair[0] = line.wordSpace;
    out->secondPair[1] = line.letterSpace;
    out->firstPair[0] = line.left;
    out->firstPair[1] = line.right;
    out->byte1 = line.indentCountdown;
    out->byte2 = line.dropCapChars;
    out->short1 = line.indent;
    out->short2 = line.dropCapScale;
    out->middle[0] = line.kind;
    out->middle[1] = line.descent;
    out->middle[2] = line.inkDepth;
    out->middle[3] = line.advance;
    out->last[0] = line.baseline;
    out->last[1] = line.top;
    out->last[2] = line.bottom;
    out->last[3] = line.alignmentShift;
}

void LineFromPublished(const PublishedLineRecord& p, LineRecord* out) {
    out->start = p.end;
    out->flags = p.flags;
    out->flags2 = p.flags2;
    out->wordSpace = p.secondPair[0];
    out->letterSpace = p.secondPair[1];
    out->left = p.firstPair[0];
    out->right = p.firstPair[1];
    out->indentCountdown = p.byte1;
    out->dropCapChars = p.byte2;
    out->startHyphenChange = 0;
    out->endHyphenChange = 0;
    out->indent = p.short1;
    out->dropCapScale = p.short2;
    out->kind = p.middle[0];
    out->descent = p.middle[1];
    out->inkDepth = p.middle[2];
    out->advance = p.middle[3];
    out->baseline = p.last[0];
    out->top = p.last[1];
    out->bottom = p.last[2];
    out->alignmentShift = p.last[3];
}

std::int16_t PublishLineTable(Handle lines, Handle destination) {
    const std::int32_t count = CountOf<LineRecord>(lines);
    if (const std::int16_t error = Size(destination, count * static_cast<std::int32_t>(sizeof(PublishedLineRecord)))) return error;
    Locked locked(lines, destination);
    const auto* from = DerefHandleAs<const LineRecord>(lines);
    auto* to = DerefHandleAs<PublishedLineRecord>(destination);
    for (std::int32_t i = 0; i < count; i++) PublishLine(from[i], &to[i]);
    return 0;
}

std::int16_t LineTableFromPublished(Handle published, Handle destination) {
    const std::int32_t count = CountOf<PublishedLineRecord>(published);
    if (const std::int16_t error = Size(destination, count * static_cast<std::int32_t>(sizeof(LineRecord)))) return error;
    Locked locked(published, destination);
    const auto* from = DerefHandleAs<const PublishedLineRecord>(published);
    auto* to = DerefHandleAs<LineRecord>(destination);
    for (std::int32_t i = 0; i < count; i++) LineFromPublished(from[i], &to[i]);
    return 0;
}

std::int16_t PublishTextRuns(Handle runs, std::int32_t count, Handle destination, std::int16_t* outCount) {
    // Never more runs than the handle holds.
    count = std::clamp<std::int32_t>(count, 0, std::min(CountOf<InternalTextRun>(runs), kLargestPublishedRunCount));
    if (const std::int16_t error = Size(destination, count * static_cast<std::int32_t>(sizeof(PublishedTextRun)))) return error;
    Locked locked(runs, destination);
    const auto* from = DerefHandleAs<const InternalTextRun>(runs);
    auto* to = DerefHandleAs<PublishedTextRun>(destination);
    for (std::int32_t i = 0; i < count; i++) to[i] = {PublishFormatIndex(from[i].formatIndex), from[i].length};
    if (outCount) *outCount = static_cast<std::int16_t>(count);
    return 0;
}

std::int16_t CopyFileSpecFromPublished(Handle published, Handle internal) {
    if (GetHandleSize(published) < static_cast<std::int32_t>(sizeof(PublishedFileSpec))) return kErrorBadPublishedRecord;
    if (const std::int16_t error = Size(internal, sizeof(PublishedFileSpec))) return error;
    const auto* from = DerefHandleAs<const PublishedFileSpec>(published);
    auto* to = DerefHandleAs<PublishedFileSpec>(internal);
    to->volume = from->volume;
    to->reserved = from->reserved;
    to->directory = from->directory;
    CopyStringLimited(to->name, from->name, sizeof to->name);
    return 0;
}

void PublishFontInfo(const FontInfoRecord& info, PublishedFontInfo* out) {
    std::memset(out, 0, sizeof *out);
    const std::uint8_t* raw = reinterpret_cast<const std::uint8_t*>(&info);
    std::uint16_t flags = 0, flags2 = 0;
    std::memcpy(&flags, raw, 2);
    std::memcpy(&flags2, raw + 2, 2);
    out->flags = flags & 0xF002;    // bits 1, 12, 13, 14 and 15
    out->flags2 = flags2 & 0x003E;  // bits 1 to 5
    std::memcpy(out->values, raw + 4, sizeof out->values);
    std::memcpy(out->bytes, raw + 10, sizeof out->bytes);
}

void PublishGuide(const GuideEntry& guide, PublishedGuide* out) {
    std::memset(out, 0, sizeof *out);
    out->position = guide.position;
    out->colorKey = guide.viewWords[0];
    out->value = guide.viewWords[1];
    out->flags = guide.flags & 0x0003;
}

void GuideFromPublished(const PublishedGuide& published, GuideEntry* out) {
    std::memset(out, 0, sizeof *out);
    out->position = published.position;
    out->viewWords[0] = published.colorKey;
    out->viewWords[1] = published.value;
    out->flags = published.flags & 0x0003;
}

namespace {

// The number of guides a list's counts promise, or -1 when they are
// negative or pass the list's size.
template <typename Header>
std::int32_t GuidesIn(Handle list, std::int16_t Header::*first, std::int16_t Header::*second) {
    const std::int32_t size = GetHandleSize(list);
    if (size < static_cast<std::int32_t>(sizeof(Header))) return -1;
    Header header;
    std::memcpy(&header, DerefHandle(list), sizeof header);
    const std::int32_t a = header.*first, b = header.*second;
    if (a < 0 || b < 0) return -1;
    if (static_cast<std::int64_t>(a + b) * 14 > size - static_cast<std::int32_t>(sizeof(Header))) return -1;
    return a + b;
}

}  // namespace

std::int16_t PublishGuideList(Handle guides, Handle destination) {
    const std::int32_t count =
        GuidesIn<GuideListHeader>(guides, &GuideListHeader::verticalCount, &GuideListHeader::horizontalCount);
    if (count < 0) return kErrorBadPublishedRecord;
    if (const std::int16_t error = Size(destination, 4 + count * static_cast<std::int32_t>(sizeof(PublishedGuide)))) return error;
    Locked locked(guides, destination);
    const auto* header = DerefHandleAs<const GuideListHeader>(guides);
    auto* out = DerefHandleAs<PublishedGuideListHeader>(destination);
    out->count1 = header->verticalCount;
    out->count2 = header->horizontalCount;
    const auto* from = reinterpret_cast<const GuideEntry*>(header + 1);
    auto* to = reinterpret_cast<PublishedGuide*>(out + 1);
    for (std::int32_t i = 0; i < count; i++) PublishGuide(from[i], &to[i]);
    return 0;
}

std::int16_t GuideListFromPublished(Handle published, Handle destination) {
    const std::int32_t count = GuidesIn<PublishedGuideListHeader>(published, &PublishedGuideListHeader::count1,
                                                                  &PublishedGuideListHeader::count2);
    if (count < 0) return kErrorBadPublishedRecord;
    if (const std::int16_t error = Size(destination, 4 + count * static_cast<std::int32_t>(sizeof(GuideEntry)))) return error;
    Locked locked(published, destination);
    const auto* header = DerefHandleAs<const PublishedGuideListHeader>(published);
    auto* out = DerefHandleAs<GuideListHeader>(destination);
    out->verticalCount = header->count1;
    out->horizontalCount = header->count2;
    const auto* from = reinterpret_cast<const PublishedGuide*>(header + 1);
    auto* to = reinterpret_cast<GuideEntry*>(out + 1);
    for (std::int32_t i = 0; i < count; i++) GuideFromPublished(from[i], &to[i]);
    return 0;
}

void PublishPageLocation(const PageLocation& l, PublishedPageLocation* out) {
    *out = {{l.spreadIndex, l.column, l.pageIndex, l.pageNumber, l.sectionNumber}};
}
void PageLocationFromPublished(const PublishedPageLocation& p, PageLocation* out) {
    *out = {p.fields[0], p.fields[1], p.fields[2], p.fields[3], p.fields[4]};
}
void PublishGridLine(const GridLineLook& line, PublishedGridLine* out) {
    *out = {line.width, line.style, line.color, line.shade};
}
void GridLineFromPublished(const PublishedGridLine& p, GridLineLook* out) { *out = {p.width, p.style, p.color, p.shade}; }

void GridSpecFromPublished(const PublishedGridSpec& p, std::uint8_t out[9]) {
    std::memcpy(out, &p.a, 2);
    std::memcpy(out + 2, &p.b, 2);
    out[4] = p.c;
    std::memcpy(out + 5, &p.d, 2);
    std::memcpy(out + 7, &p.e, 2);
}

std::uint64_t LanguageSetFromPublished(const PublishedLanguageSet& p) {
    return (static_cast<std::uint64_t>(p.high) << 32) | p.low;
}
std::uint16_t ReportOptionsFromPublished(std::uint16_t options) { return options & 0xFFFE; }

void PublishCharAttributes(const std::uint8_t* attributes, std::uint8_t* published) {
    std::memset(published, 0, 38);
    std::memcpy(published, attributes, 12);  // font id, type style, size, attribute A
    std::int16_t colour = 0;
    std::uint16_t shade = 0;
    std::memcpy(&colour, attributes + 12, 2);
    std::memcpy(&shade, attributes + 14, 2);
    published[12] = PublishColorId(colour);
    published[13] = static_cast<std::uint8_t>((shade & 0x03) | (((shade >> 2) & 0x07) << 5));
    std::memcpy(published + 14, attributes + 16, 24);  // attributes B to G
}

std::int16_t ReplaceHandleWithCopy(Handle* destination, Handle source) {
    Handle copy = source;
    if (const std::int16_t error = CloneHandleInPlace(&copy)) return error;
    if (*destination != kNoHandle) FreeHandle(*destination);
    *destination = copy;
    return 0;
}

std::int16_t PublishPictureFileRecord(Handle record, Handle* out) {
    *out = kNoHandle;
    const PictureFileRecordHead head = GetPictureFileRecordHead(record);
    const char* path = GetPictureFileRecordPath(record);
    const auto length = static_cast<std::int32_t>(std::strlen(path));
    Handle published = AllocateHandleClear(static_cast<std::int32_t>(sizeof(PublishedPictureRecord)));
    Handle pathHandle = AllocateHandleClear(length + 1);
    if (published == kNoHandle || pathHandle == kNoHandle) {
        FreeHandle(published);
        FreeHandle(pathHandle);
        return kMemoryFull;
    }
    std::memcpy(DerefHandle(pathHandle), path, static_cast<std::size_t>(length));
    auto* to = DerefHandleAs<PublishedPictureRecord>(published);
    // The first 32 bytes are the same in both records.
    std::memcpy(to, &head, 32);
    to->pathHandle = pathHandle;
    *out = published;
    return 0;
}

std::int16_t PictureFileRecordFromPublished(Handle published, Handle* out) {
    *out = kNoHandle;
    if (GetHandleSize(published) < static_cast<std::int32_t>(sizeof(PublishedPictureRecord)))
        return kErrorBadPublishedRecord;
    const PublishedPictureRecord record = *DerefHandleAs<const PublishedPictureRecord>(published);
    const std::int32_t pathSize = GetHandleSize(record.pathHandle);
    if (pathSize < 1) return kErrorBadPublishedRecord;
    const std::string path(DerefHandleAs<const char>(record.pathHandle), static_cast<std::size_t>(pathSize));
    if (path.find('\0') == std::string::npos) return kErrorBadPublishedRecord;
    PictureFileRecordHead head{};
    std::memcpy(&head, &record, 32);
    head.importInformation = 0;
    *out = NewPictureFileRecord(head, path.c_str());
    return *out == kNoHandle ? kMemoryFull : 0;
}

void DisposePublishedPictureRecord(Handle published) {
    if (GetHandleSize(published) >= static_cast<std::int32_t>(sizeof(PublishedPictureRecord)))
        FreeHandle(DerefHandleAs<const PublishedPictureRecord>(published)->pathHandle);
    FreeHandle(published);
}
