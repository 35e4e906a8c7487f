// The reader of document files: prefix and header, the table sections, the
// spreads with their items and stories, the document's own tables, and the
// reconciliation with the running program. Every count, length, page and
// block number read is checked against the file: a file that does not fit
// together is refused with 70 and leaves nothing behind.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_list.h"
#include "colour/colour_validation.h"
#include "colour/packed_colours.h"
#include "colour/trap_record_copy.h"
#include "files/file_kinds.h"
#include "model/item_bounds.h"
#include "model/layout_palette.h"
#include "files/conversion_notice.h"
#include "files/document/document_check.h"
#include "files/document/document_file.h"
#include "files/document/document_header.h"
#include "files/document/document_io.h"
#include "files/document/document_reading.h"
#include "files/document/document_tables.h"
#include "files/document/required_modules.h"
#include "files/old_item_records.h"
#include "files/old_version_records.h"
#include "files/picture_check.h"
#include "files/picture_paths.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/block_stream.h"
#include "model/document.h"
#include "model/document_dispose.h"
#include "model/document_slots.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "model/memory_purge.h"
#include "model/new_document.h"
#include "model/outline_settings.h"
#include "model/page_numbering.h"
#include "model/picture_fields.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/tagged_data.h"
#include "model/text_pages.h"
#include "model/text_records.h"
#include "pictures/ole/edit_links.h"
#include "pictures/ole/ole_objects.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_file.h"
#include "pictures/raster_source.h"
#include "platform/byte_order.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "shell/tool_defaults_conversion.h"
#include "text/font_refresh.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_conversion.h"
#include "text/style_records.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/font_lists.h"
#include "ui/event_polling.h"
#include "ui/current_event.h"
#include "geometry/items/view_flags.h"
#include "model/document_view_hooks.h"
#include "ui/application_preferences.h"
#include "typography/font_reconcile.h"
#include "typography/hyphenation_methods.h"
#include "typography/kerning_tables.h"
#include "typography/list_definitions.h"
#include "typography/missing_fonts.h"
#include "typography/style_tables.h"
#include "ui/pending_error.h"
#include "ui/program_languages.h"
#include "ui/progress.h"

std::uint16_t DocumentOpenFlags = 0;
bool QuietDocumentRead = false;

namespace {

constexpr std::uint16_t kStateMacFile = 0x0200;
constexpr std::uint16_t kStateVersionFlag = 0x0020;
constexpr std::uint16_t kStateLocked = 0x0100;
// Application preferences read by document reading.
constexpr std::uint16_t kPreferencePlainVersionState = 0x0100;    // flags174
constexpr std::uint16_t kPreferenceKeepTemporaryFolder = 0x0040;  // flags216
constexpr FourCharCode kTemplateFileType = MakeFourCharCode("ZVT\0");
constexpr std::int16_t kStartupStrings = 500;
constexpr std::int16_t kConvertingMacDocument = 430;

DocumentMessageHandler MessageHandler = nullptr;
ModifierKeySource KeySource = nullptr;
DamageQuestion DamageAsker = nullptr;
PreferencesQuestion PreferencesAsker = nullptr;

// Change flags of a document just read: none of the change bits.
constexpr std::uint8_t kChangedReadUnchanged = 0x04;
constexpr std::int16_t kDocumentSeriouslyDamaged = 2;
constexpr std::int16_t kErrorUserAborted = 32767;

// Without a way to ask, a damaged document opens as it was before the check.
std::int16_t AskOnDamage(std::int16_t alert) {
    return DamageAsker ? DamageAsker(alert) : (alert == kAlertDocumentDamaged ? kDamageAnswerOpenAnyway : 1);
}

void Report(std::int16_t message) {
    if (MessageHandler) MessageHandler(message);
}
DefaultNameTranslator NameTranslator = nullptr;
void TranslateDefaultNames(DocumentRecord* document, DefaultNameTable table) {
    if (NameTranslator) NameTranslator(document, table);
}
bool Held(std::int16_t key) { return KeySource && KeySource(key); }

struct ReadState {
    std::int16_t slot = -1;
    DocumentRecord* document = nullptr;
    HeaderSummary summary{};
    std::uint16_t version = 0;
    bool big = false;
    std::int32_t fileBlocks = 0;
    ItemMask mask{};
    std::vector<ItemRecord*> loose;  // items read but not yet on a spread
    // Older picture boxes whose runaround word asked for an outline of the
    // box (bit 0): the program keeps its trap codes in that word's place.
    std::vector<ItemRecord*> outlineRunarounds;
    // The module of each creator code a module item of this document named.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> itemCreators;
};
ReadState* R = nullptr;

std::int16_t Bad() { return kErrorBadFileFormat; }
// The variant type ("VPRa") stores a few records longer than the others.
bool IsVariantFile() { return std::memcmp(&R->summary.fileType, "VPRa", 4) == 0; }

// Records of the variant type made the others' in place: a record's fixed
// part of `variantFixed` bytes becomes the pieces `keep` lists (offset,
// count), and its name follows as it is: a room of `nameRoom` bytes, or
// with `nameRoom` 0 a name of its own length (NUL-terminated, or a length
// byte and the characters), padded to even. False when a record runs past
// the list; the list is then left as it was.
bool RepackVariantRecords(Handle list, std::int32_t variantFixed,
                          const std::vector<std::pair<std::int32_t, std::int32_t>>& keep, std::int32_t nameRoom,
                          bool lengthPrefixed) {
    const std::int32_t size = GetHandleSize(list);
    const std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(list);
    std::vector<std::uint8_t> out;
    for (std::int32_t at = 0; at < size;) {
        if (size - at < variantFixed) return false;
        const std::uint8_t* name = bytes + at + variantFixed;
        const std::int32_t rest = size - at - variantFixed;
        std::int32_t room = nameRoom;
        if (room == 0) {
            std::int32_t length = 0;
            if (lengthPrefixed) {
                if (rest < 1) return false;
                length = 1 + name[0];
            } else {
                const void* end = std::memchr(name, 0, static_cast<std::size_t>(rest));
                if (!end) return false;
                length = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - name) + 1;
            }
            room = (length + 1) & ~1;
        }
        if (room > rest) return false;
        for (const auto& [from, count] : keep) out.insert(out.end(), bytes + at + from, bytes + at + from + count);
        out.insert(out.end(), name, name + room);
        at += variantFixed + room;
    }
    if (!ResizeHandle(list, static_cast<std::int32_t>(out.size()))) return false;
    if (!out.empty()) std::memcpy(DerefHandle(list), out.data(), out.size());
    return true;
}

// The variant's H&J record: 84 fixed bytes, of which 0-23 and 8 bytes each
// from 36, 56 and 76 are the others' 48.
constexpr std::int32_t kVariantHJFixedSize = 84;
const std::vector<std::pair<std::int32_t, std::int32_t>> kVariantHJPieces = {{0, 24}, {36, 8}, {56, 8}, {76, 8}};

std::int16_t Get(void* buffer, std::int32_t count) { return ReadBlockStream(kDocumentStream, count, buffer); }
std::int16_t GetHandle(Handle* out) { return ReadBlockStreamHandle(kDocumentStream, out); }
std::int32_t Long(const std::uint8_t* bytes, std::int32_t at) {
    std::int32_t value;
    std::memcpy(&value, bytes + at, 4);
    return value;
}
void SetLong(std::uint8_t* bytes, std::int32_t at, std::int32_t value) { std::memcpy(bytes + at, &value, 4); }

// A block into a handle; an empty block gives none.
std::int16_t GetOptionalHandle(Handle* out) {
    std::int16_t error = GetHandle(out);
    if (!error && *out != kNoHandle && GetHandleSize(*out) == 0) DisposeHandleAndClear(out);
    return error;
}

std::int16_t Swap(Handle handle, std::int16_t templateId) {
    if (!R->big || handle == kNoHandle) return 0;
    return SwapRecordByTemplate(DerefHandle(handle), templateId, GetHandleSize(handle), kFromFileForm) ? 0 : Bad();
}

// Replaces a table of the document with a new handle, freeing the old one.
void Replace(DocumentTable table, Handle handle) {
    Handle old = GetDocumentTable(R->document, table);
    if (old != kNoHandle && old != handle) FreeHandle(old);
    SetDocumentTable(R->document, table, handle);
}

std::int16_t ReadInto(DocumentTable table, std::int16_t templateId, std::int32_t recordSize) {
    Handle handle = kNoHandle;
    std::int16_t error = GetHandle(&handle);
    if (error) return error;
    if (recordSize > 0 && GetHandleSize(handle) % recordSize != 0) error = Bad();
    if (!error) error = Swap(handle, templateId);
    if (error) {
        FreeHandle(handle);
        return error;
    }
    Replace(table, handle);
    return 0;
}

// The type size, character scale, kerning, tracking and leading of every
// format in use are held to what the program lets a user set (2 to 720 pt;
// 25 % to 400 %; -500 to 500 in 1/200 em; a baseline shift within three
// times the size; leading
// automatic, 0 to 1,080 pt, or -1,080 to 1,080 pt when incremental), its
// indents and space before and after within the largest spread: the
// composer measures every line from them, and a format made by the
// conversion of an older file may have kept none.
void LimitFormatPools() {
    constexpr Fixed kPoint = 0x10000;
    if (const Handle pool = GetDocumentTable(R->document, kTableCharFormats)) {
        const std::int32_t count = GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(CharFormatRecord));
        for (std::int32_t i = 0; i < count; i++) {
            CharFormatRecord& f = DerefHandleAs<CharFormatRecord>(pool)[i];
            if (f.useCount == 0) continue;
            f.attributes.size = std::clamp<Fixed>(f.attributes.size, 2 * kPoint, 720 * kPoint);
            f.attributes.scale = std::clamp<Fixed>(f.attributes.scale, kPoint / 4, 4 * kPoint);
            // The shift is kept as -(shift / size): within three times the size.
            f.attributes.baselineShift = std::clamp<Fixed>(f.attributes.baselineShift, -3 * kPoint, 3 * kPoint);
            // Kerning and tracking in 1/200 em, -500 to 500 as the Character
            // dialog takes them: every advance of the line adds them.
            f.attributes.kern = std::clamp<Fixed>(f.attributes.kern, -500 * kPoint, 500 * kPoint);
            f.attributes.track = std::clamp<Fixed>(f.attributes.track, -500 * kPoint, 500 * kPoint);
        }
    }
    if (const Handle pool = GetDocumentTable(R->document, kTableParaFormats)) {
        const std::int32_t count = GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(ParaFormatRecord));
        for (std::int32_t i = 0; i < count; i++) {
            ParaFormatRecord& f = DerefHandleAs<ParaFormatRecord>(pool)[i];
            if (f.useCount == 0) continue;
            const Fixed lowest = (f.attributes.flags & kParaIncrementalLeading) ? -1080 * kPoint : 0;
            f.attributes.leading = std::clamp<Fixed>(f.attributes.leading, lowest, 1080 * kPoint);
            // Indents and the space around the paragraph within the largest
            // spread, so that a column's edges moved by them stay in reach.
            for (Fixed* value : {&f.attributes.leftIndent, &f.attributes.firstIndent, &f.attributes.rightIndent,
                                 &f.attributes.spaceBefore, &f.attributes.spaceAfter})
                *value = std::clamp<Fixed>(*value, -3456 * kPoint, 3456 * kPoint);
            // A drop cap of at most 16 lines and 127 characters, as the
            // Formats dialog takes them: the line count past 253 would run
            // into the indent countdown's marks.
            f.attributes.dropCapLines = std::min<std::uint8_t>(f.attributes.dropCapLines, 16);
            f.attributes.dropCapChars = std::min<std::uint8_t>(f.attributes.dropCapChars, 127);
            // The rules above and below as the Rules pane sets them: 0 to
            // 864 pt wide, 0 to 3,456 pt from either side, shaded 0 % to
            // 100 %, offset 0 % to 100 % or within half the widest rule
            // above the line and 1,080 pt below it.
            for (const auto& [rule, percent] : {std::pair{&f.attributes.ruleAbove, 0x0200},
                                                std::pair{&f.attributes.ruleBelow, 0x0400}}) {
                rule->width = std::clamp<Fixed>(rule->width, 0, 864 * kPoint);
                rule->shade = std::clamp<Fixed>(rule->shade, 0, kPoint);
                rule->fromLeft = std::clamp<Fixed>(rule->fromLeft, 0, 3456 * kPoint);
                rule->fromRight = std::clamp<Fixed>(rule->fromRight, 0, 3456 * kPoint);
                rule->offset = (f.attributes.flags & percent) ? std::clamp<Fixed>(rule->offset, 0, kPoint)
                                                              : std::clamp<Fixed>(rule->offset, -432 * kPoint, 1080 * kPoint);
            }
        }
    }
}

// Tab stops at 0 to 3,456 pt from the column's edge, as the Tabs pane sets
// them: the composer steps from stop to stop along the line.
void LimitTabStops(Handle stops) {
    if (stops == kNoHandle) return;
    const std::int32_t count = GetHandleSize(stops) / static_cast<std::int32_t>(sizeof(TabStop));
    for (std::int32_t i = 0; i < count; i++) {
        TabStop& stop = DerefHandleAs<TabStop>(stops)[i];
        stop.position = std::clamp<Fixed>(stop.position, 0, 3456 * kFixedOne);
    }
}

// Every H&J held to what the Edit H&J dialog lets a user set: a smallest
// word of 3 to 20 letters, 1 to 6 before a hyphen and 2 to 8 after it, at
// most 7 hyphens in a row, zones of 0 to 3,456 pt; word spaces 0 % to
// 500 % (kept less 100 %) and letter spaces -50 % to 100 %, each optimum
// between its minimum and maximum and each maximum at least the minimum.
void LimitHJRecords() {
    const Handle list = GetDocumentTable(R->document, kTableHJs);
    if (list == kNoHandle) return;
    const std::int32_t count = GetHandleSize(list) / static_cast<std::int32_t>(sizeof(HJRecord));
    for (std::int32_t i = 0; i < count; i++) {
        HJRecord& h = DerefHandleAs<HJRecord>(list)[i];
        h.smallestWord = std::clamp<std::uint8_t>(h.smallestWord, 3, 20);
        h.minBefore = std::clamp<std::uint8_t>(h.minBefore, 1, 6);
        h.minAfter = std::clamp<std::uint8_t>(h.minAfter, 2, 8);
        h.hyphensInRow = std::min<std::uint8_t>(h.hyphensInRow, 7);
        h.zone = std::clamp<Fixed>(h.zone, 0, 3456 * kFixedOne);
        h.flushZone = std::clamp<Fixed>(h.flushZone, 0, 3456 * kFixedOne);
        h.spaceMinimum = std::clamp<Fixed>(h.spaceMinimum, -kFixedOne, 4 * kFixedOne);
        h.spaceMaximum = std::clamp<Fixed>(h.spaceMaximum, h.spaceMinimum, 4 * kFixedOne);
        h.spaceOptimum = std::clamp<Fixed>(h.spaceOptimum, h.spaceMinimum, h.spaceMaximum);
        h.charMinimum = std::clamp<Fixed>(h.charMinimum, -kFixedOne / 2, kFixedOne);
        h.charMaximum = std::clamp<Fixed>(h.charMaximum, h.charMinimum, kFixedOne);
        h.charOptimum = std::clamp<Fixed>(h.charOptimum, h.charMinimum, h.charMaximum);
    }
}

// --- Values of the records ------------------------------------------------------
//
// Every later stage trusts the values an item or a page brings: a value out
// of its range is refused here, once, as damage (or limited, where limiting
// is how the program treats it elsewhere). Coordinates must lie within the
// pasteboard's reach: the largest spread is 3456 points wide, and an item
// may overhang it by nearly its own size, so no coordinate lies further than
// one spread width before it or two beyond its origin. Differences of two
// such coordinates stay well inside 32 bits.
constexpr Fixed kLargestSpread = 0x0D800000;  // 3456 points
constexpr Fixed kLeastCoordinate = -kLargestSpread;
constexpr Fixed kGreatestCoordinate = 2 * kLargestSpread;
constexpr Fixed kGreatestPageCoordinate = 3 * kLargestSpread;
constexpr Fixed kWholeTurn = 360 << 16;
constexpr Fixed kSkewLimit = 75 << 16;
constexpr Fixed kWidestFrame = 864 << 16;
constexpr Fixed kOutsetLimit = 288 << 16;
constexpr Fixed kInsetLimit = 288 << 16;
constexpr Fixed kGutterLimit = 288 << 16;
constexpr Fixed kCornerLimit = 144 << 16;
constexpr std::uint8_t kMostColumns = 30;
constexpr Fixed kLeastPictureScale = kFixedOne / 10;
constexpr Fixed kGreatestPictureScale = 10 * kFixedOne;

bool InReach(Fixed value) { return value >= kLeastCoordinate && value <= kGreatestCoordinate; }
bool InReach(const FixedPoint& point) { return InReach(point.v) && InReach(point.h); }
// A box: its edges in reach and neither side longer than the largest spread.
bool BoxInReach(const FixedRect& r) {
    if (!InReach(r.top) || !InReach(r.left) || !InReach(r.bottom) || !InReach(r.right)) return false;
    const std::int64_t width = std::int64_t{r.right} - r.left, height = std::int64_t{r.bottom} - r.top;
    return width >= -kLargestSpread && width <= kLargestSpread && height >= -kLargestSpread && height <= kLargestSpread;
}
bool Within(Fixed value, Fixed least, Fixed most) { return value >= least && value <= most; }
Fixed Limited(Fixed value, Fixed limit) { return std::clamp(value, -limit, limit); }

// A path of an item (its shape, runaround or clipping): a record that fits
// its handle, every point in reach (in this byte order, as it was read).
// Bounds the record keeps that are out of reach or inverted are damage:
// they are worked out from the points again when next asked for.
bool PathSound(Handle path) {
    if (path == kNoHandle) return true;
    if (ValidatePathRecord(path) != 0) return false;
    const auto keptBoundsSound = [](std::uint16_t flags, std::uint16_t validFlag, const FixedRect& r) {
        return !(flags & validFlag) ||
               (InReach(r.top) && InReach(r.left) && InReach(r.bottom) && InReach(r.right) && r.left <= r.right &&
                r.top <= r.bottom);
    };
    PathRecord* record = PathData(path);
    bool keptSound = keptBoundsSound(record->flags, kPathBoundsValid, record->bounds);
    for (std::int16_t i = 0; i < record->subPathCount; i++) {
        const SubPathRecord* sub = PathSubPath(path, i);
        keptSound = keptSound && keptBoundsSound(sub->flags, kSubPathBoundsValid, sub->bounds);
        const FixedPoint* points = SubPathPoints(sub);
        for (std::int16_t p = 0; p < sub->pointCount; p++)
            if (!InReach(points[p])) return false;
    }
    if (!keptSound) InvalidatePathCache(path, -1);
    return true;
}

// The values every item record carries, and those of its kind.
// A picture's bounds at 100 %, by which every drawing of the box places it:
// not inverted, and no side longer than 32,767 pt, so that differences and
// the placement's sums fit a Fixed (records of the other byte order are
// turned round as they are read).
bool PictureBoundsSound(Handle record) {
    if (record == kNoHandle) return true;
    const PictureFileRecordHead head = GetPictureFileRecordHead(record);
    const std::int64_t width = std::int64_t{head.boundsRight} - head.boundsLeft;
    const std::int64_t height = std::int64_t{head.boundsBottom} - head.boundsTop;
    constexpr std::int64_t kLongest = std::int64_t{32767} << 16;
    return width >= 0 && height >= 0 && width <= kLongest && height <= kLongest;
}

// A picture's placement in its box: its angle within a turn and its offsets
// in reach (else damage); its skew held to 75 degrees and its scales to
// 10 % to 1,000 % either way, as the program lets them be set (0 is a
// placement never set: full size).
bool LimitPicturePlacement(PictureBoxRecord* picture) {
    Fixed values[6];
    std::memcpy(values, picture->pictureSettings, sizeof values);
    const Fixed angle = values[0], offsetH = values[2], offsetV = values[3];
    if (!Within(angle, -kWholeTurn, kWholeTurn) || !InReach(offsetH) || !InReach(offsetV)) return false;
    values[1] = Limited(values[1], kSkewLimit);
    for (int i : {4, 5}) {
        Fixed& scale = values[i];
        if (scale == 0) continue;
        const Fixed size = std::clamp(scale == INT32_MIN ? INT32_MAX : std::abs(scale), kLeastPictureScale, kGreatestPictureScale);
        scale = scale < 0 ? -size : size;
    }
    std::memcpy(picture->pictureSettings, values, sizeof values);
    return true;
}

// The move along one axis that brings the span of coordinates into reach:
// false when the span is longer than what the kind allows.
bool ReachMove(std::int64_t least, std::int64_t most, std::int64_t longest, Fixed* move) {
    *move = 0;
    if (most - least > longest) return false;
    if (least < kLeastCoordinate) *move = static_cast<Fixed>(kLeastCoordinate - least);
    else if (most > kGreatestCoordinate) *move = static_cast<Fixed>(kGreatestCoordinate - most);
    return true;
}

// A line's ends or a box's edges in reach. One that lies past the reach but
// fits in it is moved into it whole: laying out the pasteboard again (pages
// added by text flowing while the document was open, the spine moved) moves
// the items of a spread with its pages, which may take an item that stood
// near the far edge of the reach past it; the file it was saved in opens.
bool BringIntoReach(ItemRecord* item) {
    Fixed dh = 0, dv = 0;
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        const FixedPoint* ends = item->geometry.ends;
        const std::int64_t longest = std::int64_t{kGreatestCoordinate} - kLeastCoordinate;
        if (!ReachMove(std::min(ends[0].h, ends[1].h), std::max(ends[0].h, ends[1].h), longest, &dh) ||
            !ReachMove(std::min(ends[0].v, ends[1].v), std::max(ends[0].v, ends[1].v), longest, &dv))
            return false;
    } else {
        const FixedRect& r = item->geometry.box;
        if (!ReachMove(std::min(r.left, r.right), std::max(r.left, r.right), kLargestSpread, &dh) ||
            !ReachMove(std::min(r.top, r.bottom), std::max(r.top, r.bottom), kLargestSpread, &dv))
            return false;
    }
    OffsetItemGeometry(item, dh, dv, false);
    return true;
}

std::int16_t CheckItemValues(ItemRecord* item) {
    if (!Within(item->angle, -kWholeTurn, kWholeTurn)) return Bad();
    item->skew = Limited(item->skew, kSkewLimit);
    if (!Within(item->frameWidth, 0, kWidestFrame)) return Bad();
    for (Fixed outset : item->runaroundOutsets)
        if (!Within(outset, -kOutsetLimit, kOutsetLimit)) return Bad();
    if (item->kind != kItemGroup) {
        if (ShapeInMask(item->shape, kOwnPathShapeMask)) {
            if (!PathSound(item->geometry.path)) return Bad();
        } else if (!BringIntoReach(item)) {
            return Bad();
        }
        if (ShapeInMask(item->shape, kBoxShapeMask) && !Within(item->cornerRadius, 0, kCornerLimit)) return Bad();
    }
    if (!PathSound(item->runaroundPath)) return Bad();
    if (TextBoxRecord* box = AsTextBox(item)) {
        if (!Within(box->textAngle, -kWholeTurn, kWholeTurn)) return Bad();
        box->textSkew = Limited(box->textSkew, kSkewLimit);
        if (box->columnCount > kMostColumns || !Within(box->gutter, 0, kGutterLimit)) return Bad();
        for (Fixed inset : box->textInsets)
            if (!Within(inset, 0, kInsetLimit)) return Bad();
        if (!Within(box->firstBaselineOffset, 0, kLargestSpread)) return Bad();
    }
    if (PictureBoxRecord* picture = AsPictureBox(item)) {
        if (!PathSound(picture->clippingPath)) return Bad();
        if (!PictureBoundsSound(picture->pictureRecord)) return Bad();
        if (!LimitPicturePlacement(picture)) return Bad();
    }
    return 0;
}

// The page geometry of the header: page sizes within the largest spread,
// offsets and spread sizes within the pasteboard's reach.
std::int16_t CheckPageGeometry(const DocumentSettings& h) {
    for (Fixed size : h.pageSize)
        if (size <= 0 || size > kLargestSpread) return Bad();
    for (Fixed offset : h.pageOffset)
        if (!Within(offset, 0, kLargestSpread)) return Bad();
    if (!Within(h.spreadWidth, 0, kGreatestCoordinate) || !Within(h.spreadHeight, 0, kGreatestCoordinate)) return Bad();
    // The columns left of the spine fit in the widest spread.
    if (h.facing < 0 || h.facing > kMaxSpreadWidth / h.pageSize[0]) return Bad();
    return 0;
}

// The header's typographic preferences every line is composed with, held to
// what the Paragraph and Character preferences let a user set: auto leading
// 0 % to 100 % (an increment of -63 pt to 63 pt without the percent flag),
// the baseline grid starting at 0 to 1,000 pt in steps of 1 to 144 pt; the
// superscript and subscript offsets 0 % to 100 %, their scales and those of
// superiors and small caps 1 % to 100 %, the flex space 1 % to 400 % (a
// scale or flex space of 0 is one never set: the composer takes its
// default), auto kerning above 2 to 720 pt while it is on.
void LimitTypographicSettings(DocumentSettings& h) {
    constexpr Fixed kPoint = 0x10000;
    h.autoLeading = (h.preferenceFlags & kAutoLeadingPercent) ? std::clamp<Fixed>(h.autoLeading, 0, kPoint)
                                                           : std::clamp<Fixed>(h.autoLeading, -63 * kPoint, 63 * kPoint);
    h.baselineGridStart = std::clamp<Fixed>(h.baselineGridStart, 0, 1000 * kPoint);
    h.baselineGridIncrement = std::clamp<Fixed>(h.baselineGridIncrement, kPoint, 144 * kPoint);
    static constexpr Fixed kOnePercent = kPoint / 100;
    const auto percent = [](Fixed& value, Fixed most) {
        if (value != 0) value = std::clamp<Fixed>(value, kOnePercent, most);
    };
    h.superscript[0] = std::clamp<Fixed>(h.superscript[0], 0, kPoint);
    h.subscript[0] = std::clamp<Fixed>(h.subscript[0], 0, kPoint);
    for (Fixed* scale : {&h.superscript[1], &h.superscript[2], &h.subscript[1], &h.subscript[2], &h.superior[0],
                         &h.superior[1], &h.smallCaps[0], &h.smallCaps[1]})
        percent(*scale, kPoint);
    percent(h.flexSpaceWidth, 4 * kPoint);
    if (h.preferenceFlags & 0x0200) h.autoKernAbove = std::clamp<Fixed>(h.autoKernAbove, 2 * kPoint, 720 * kPoint);
}

// A page of a spread: its rectangle in reach, margins within the largest
// spread, at most 30 columns (older files leave the count 0).
bool PageEntrySound(const PageEntry& page) {
    // The right page of a two-page spread of the largest pages ends beyond
    // twice the largest spread by the pasteboard's offset of the first page.
    const FixedRect& r = page.rect;
    for (Fixed edge : {r.top, r.left, r.bottom, r.right})
        if (edge < kLeastCoordinate || edge > kGreatestPageCoordinate) return false;
    const std::int64_t width = std::int64_t{r.right} - r.left, height = std::int64_t{r.bottom} - r.top;
    if (width < -kLargestSpread || width > kLargestSpread || height < -kLargestSpread || height > kLargestSpread)
        return false;
    for (Fixed margin : {page.topMargin, page.bottomMargin, page.insideMargin, page.outsideMargin})
        if (!Within(margin, 0, kLargestSpread)) return false;
    return page.columns <= kMostColumns && Within(page.gutter, 0, kGutterLimit);
}

// --- Table sections ---------------------------------------------------------------

std::int16_t ReadSavedVersionList() {
    if (R->version < 56) {
        Handle list = AllocateHandle(4);
        if (list == kNoHandle) return -108;
        const std::uint32_t entry = std::uint32_t{R->version} << 16;
        std::memcpy(DerefHandle(list), &entry, 4);
        Replace(kTableSavedBy, list);
        return 0;
    }
    return ReadInto(kTableSavedBy, kSwapAll32, 0);
}

// The print settings' lengths are held to what printing can place (the bleed,
// tile overlap, paper offset and page gap within the largest spread, the
// paper within twice its reach of a Fixed's) and the stored scale to the
// reciprocals of 25 % to 400 %: every job sums them with the page's edges.
void LimitPrintSettings(Handle setup) {
    if (setup == kNoHandle || GetHandleSize(setup) < 52) return;
    constexpr Fixed kPoint = 0x10000;
    std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(setup);
    const auto limit = [bytes](std::int32_t at, Fixed least, Fixed most) {
        Fixed value;
        std::memcpy(&value, bytes + at, 4);
        value = std::clamp(value, least, most);
        std::memcpy(bytes + at, &value, 4);
    };
    for (const std::int32_t at : {24, 28, 40, 44}) limit(at, 0, 3456 * kPoint);
    for (const std::int32_t at : {32, 36}) limit(at, 0, 16384 * kPoint);
    limit(48, kPoint / 4, 4 * kPoint);
}

std::int16_t ReadPrintSections() {
    Handle platform = kNoHandle;
    std::int16_t error = GetHandle(&platform);
    if (error) return error;
    if (R->big) {
        // The other platform's print record means nothing here.
        FreeHandle(platform);
        platform = AllocateHandleClear(82);
        if (platform == kNoHandle) return -108;
    }
    Replace(kTablePlatformPrint, platform);
    if (R->version < 64) {
        Handle name = kNoHandle;
        error = GetHandle(&name);
        if (error) return error;
        const Handle setup = GetDocumentTable(R->document, kTablePrintSetup);
        const std::int32_t size = GetHandleSize(name);
        if (setup != kNoHandle && GetHandleSize(setup) >= 212 + 32 && size > 0) {
            std::uint8_t text[256] = {};
            std::memcpy(text, DerefHandle(name), static_cast<std::size_t>(std::min<std::int32_t>(size, 255)));
            if (R->big) ConvertStringCharset(text, kFromFileForm);
            std::memcpy(DerefHandleAs<std::uint8_t>(setup) + 212, text, 31);
            DerefHandleAs<std::uint8_t>(setup)[243] = 0;
        }
        FreeHandle(name);
        return 0;
    }
    Handle setup = kNoHandle;
    error = GetHandle(&setup);
    if (error) return error;
    if (GetHandleSize(setup) < 372) {
        // Too short to be a print-setup record: the default one takes its place.
        FreeHandle(setup);
        setup = DefaultPrintSetupRecord();
        if (setup == kNoHandle) return -108;
    } else if ((error = Swap(setup, 72)) != 0) {
        FreeHandle(setup);
        return error;
    }
    LimitPrintSettings(setup);
    Replace(kTablePrintSetup, setup);
    return ReadInto(kTableSecondPrint, 73, 0);
}

std::int16_t ReadAuxDictionaryRef() {
    Handle aux = kNoHandle;
    std::int16_t error = GetOptionalHandle(&aux);
    if (!error) error = Swap(aux, 3);
    if (error) {
        if (aux) FreeHandle(aux);
        return error;
    }
    Replace(kTableAuxDictionary, aux);
    return 0;
}

// A font list; one of the other byte order has its numbers swapped and its
// names made this platform's.
std::int16_t ReadFontList(DocumentTable table, bool second) {
    Handle handle = kNoHandle;
    std::int16_t error = GetHandle(&handle);
    if (error) return error;
    if (R->big && handle != kNoHandle &&
        !(second ? SwapSecondFontList(handle, kFromFileForm) : SwapFirstFontList(R->version, handle, kFromFileForm))) {
        FreeHandle(handle);
        return Bad();
    }
    Replace(table, handle);
    return 0;
}

std::int16_t ReadFontLists() {
    std::int16_t error = ReadFontList(kTableFontList1, false);
    if (error) return error;
    Handle first = GetDocumentTable(R->document, kTableFontList1);
    if (R->version < 64 && first != kNoHandle) {
        // Older lists carry no script codes: each font gets its own.
        error = AddFontScriptCodes(&first);
        if (error) return error == -1 ? Bad() : error;
        SetDocumentTable(R->document, kTableFontList1, first);
    }
    if (R->version >= 63) {
        error = ReadFontList(kTableFontList2, true);
        if (error) return error;
        // Its records point into the first list, which has just grown.
        const Handle second = GetDocumentTable(R->document, kTableFontList2);
        std::uint16_t fonts = 0;
        if (GetHandleSize(first) >= 2) std::memcpy(&fonts, DerefHandle(first), 2);
        if (R->version == 63 && second != kNoHandle && fonts > 0 && ShiftFontListOffsets(second, fonts) != 0) return Bad();
        return 0;
    }
    Replace(kTableFontList2, AllocateHandle(0));
    return 0;
}

// An old colour table of the other byte order in this one's form: the
// header's numbers and its bitmap of ids, then per colour the fixed part
// (its size by the table's version) through the template of the file's
// version and the length-prefixed name made NUL-terminated in this
// platform's characters, in the same room. False when a colour runs past
// the table.
bool SwapOldColorTable(Handle table) {
    const std::int32_t size = GetHandleSize(table);
    auto* bytes = DerefHandleAs<std::uint8_t>(table);
    const std::int32_t head = R->version >= 64 ? 4 : 2;
    if (size < head + 32) return false;
    if (R->version >= 64) SwapRecordByTemplate(bytes + 2, kSwapAll16, 2, kFromFileForm);
    SwapRecordByTemplate(bytes + head, kSwapAll32, 32, kFromFileForm);
    const std::int16_t templateId = R->version >= 64 ? 49 : R->version == 62 ? 5 : 40;
    const std::int32_t fixed = bytes[0] == 0 ? 40 : bytes[0] <= 2 ? 48 : 50;
    std::int32_t at = head + 32;
    for (std::int32_t c = 0; c < bytes[1]; c++) {
        if (size - at < fixed + 1 || size - at - fixed < 1 + bytes[at + fixed]) return false;
        const std::int32_t room = (1 + bytes[at + fixed] + 1) & ~1;
        if (!SwapRecordByTemplate(bytes + at, templateId, fixed, kFromFileForm)) return false;
        ConvertStringCharset(bytes + at + fixed, kFromFileForm);
        at += fixed + room;
    }
    return true;
}

// An old table's header, and the 10-byte entries of its trapping block
// with their template for files of the other byte order.
constexpr std::int32_t kOldTableHeadSize = 34;
constexpr std::int32_t kOldTrapEntrySize = 10;
constexpr std::int16_t kOldTrapEntriesTemplate = 6;

std::int16_t ReadColorSection() {
    Handle colours = kNoHandle;
    std::int16_t error = GetHandle(&colours);
    if (error) return error;
    const auto isList = [](Handle h) { return GetHandleSize(h) >= 4 && std::memcmp(DerefHandle(h), "CLST", 4) == 0; };
    const bool storedList = isList(colours);
    Handle oldTable = kNoHandle;
    if (!storedList && GetHandleSize(colours) > 0) {
        // An old table becomes a colour list in its handle; one the upgrade
        // cannot take is kept as it was read, and the document keeps its colours.
        if (R->big && !SwapOldColorTable(colours)) {
            FreeHandle(colours);
            return Bad();
        }
        // The colours' links into the trapping block that follows, kept
        // from the table as stored (tables before version 3 have none).
        if (GetHandleSize(colours) >= kOldTableHeadSize && DerefHandleAs<std::uint8_t>(colours)[0] >= 3)
            CopyBytesToNewHandle(DerefHandle(colours), &oldTable, GetHandleSize(colours));
        // From version 64 an old table's header is longer than the packed
        // table's that the upgrade reads: such a table is kept as stored.
        if (R->version < 64) UpgradeColorTable(colours, false);
    }
    const bool current = isList(colours);
    Handle trapping = kNoHandle;
    if (!storedList && R->version >= 48) {
        // The trapping block of an old table: its trap entries become the
        // list's trap records.
        error = GetHandle(&trapping);
        if (!error && R->big && trapping != kNoHandle) {
            const std::int32_t whole = GetHandleSize(trapping) / kOldTrapEntrySize * kOldTrapEntrySize;
            if (whole > 0 && !SwapRecordByTemplate(DerefHandle(trapping), kOldTrapEntriesTemplate, whole, kFromFileForm))
                error = Bad();
        }
        if (error) {
            DisposeHandleAndClear(&trapping);
            DisposeHandleAndClear(&oldTable);
            FreeHandle(colours);
            return error;
        }
    }
    if (GetHandleSize(colours) == 0) DisposeHandleAndClear(&colours);
    // A list in the current form becomes the document's colours; one that
    // does not hold keeps the colours the document has, as an older table does.
    if (current && PrepareLoadedColorList(colours)) {
        DocumentRecord* d = R->document;
        if (d->colorList != kNoHandle && d->colorList != colours) DisposeColorList(d->colorList);
        d->colorList = colours;
        Replace(kTableColours, kNoHandle);
        if (oldTable != kNoHandle && trapping != kNoHandle) ImportOldTrapSpecs(colours, oldTable, trapping);
        DisposeHandleAndClear(&trapping);
        DisposeHandleAndClear(&oldTable);
        return 0;
    }
    DisposeHandleAndClear(&trapping);
    DisposeHandleAndClear(&oldTable);
    Replace(kTableColours, colours);
    return 0;
}

bool TerminateOldRecordNames(std::uint8_t* bytes, std::int32_t size, std::int32_t fixed);

constexpr std::int32_t kOldStyleFixedSize = 306;  // the published record; its name follows

// The fields older versions left stale in their style sheet records, made
// what the conversion expects, record by record (each 306 bytes and a
// NUL-terminated name, padded to even). False when a record runs past the list.
bool MendOldStyleSheetRecords(std::uint8_t* bytes, std::int32_t size) {
    std::vector<std::int32_t> starts;
    for (std::int32_t at = 0; at < size;) {
        if (size - at <= kOldStyleFixedSize) return false;
        const void* end = std::memchr(bytes + at + kOldStyleFixedSize, 0,
                                      static_cast<std::size_t>(size - at - kOldStyleFixedSize));
        if (!end) return false;
        starts.push_back(at);
        const std::int32_t length = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - (bytes + at)) + 1;
        at += (length + 1) & ~1;
    }
    const std::int16_t count = static_cast<std::int16_t>(std::min<std::size_t>(starts.size(), 0x7FFF));
    for (std::size_t r = 0; r < starts.size(); r++) {
        std::uint8_t* record = bytes + starts[r];
        const std::int16_t index = static_cast<std::int16_t>(std::min<std::size_t>(r + 1, 0x7FFF));
        if (R->version < (R->big ? 57 : 60)) SetLong(record, 32, 0);
        if (R->version >= 63) continue;
        if (!R->big && R->version == 62) {
            std::int16_t sequence;
            std::memcpy(&sequence, record + 298, 2);
            if (sequence < 0 || sequence > count) std::memcpy(record + 298, &index, 2);
        } else if (!R->big || R->version < 58) {
            // The shade bits of the character attributes moved to the top of their byte.
            record[15] = static_cast<std::uint8_t>((record[15] & 7) << 5);
            std::memcpy(record + 298, &index, 2);
        }
        std::memset(record + 300, 0, 6);
    }
    return true;
}

// Older files keep one list of style sheets in the published layout.
std::int16_t ReadOldStyleSheets() {
    Handle list = kNoHandle;
    std::int16_t error = GetHandle(&list);
    if (error) return error;
    // The variant's records keep two more bytes at 40-41.
    const bool variant = IsVariantFile();
    const std::int32_t fixed = variant ? kOldStyleFixedSize + 2 : kOldStyleFixedSize;
    const std::int16_t templateId = R->version < 58 ? (variant ? 68 : 7) : (variant ? 69 : 32);
    if (R->big && GetHandleSize(list) > 0 &&
        (!SwapRecordByTemplate(DerefHandle(list), templateId, GetHandleSize(list), kFromFileForm) ||
         !TerminateOldRecordNames(DerefHandleAs<std::uint8_t>(list), GetHandleSize(list), fixed)))
        error = Bad();
    if (!error && variant && !RepackVariantRecords(list, fixed, {{0, 40}, {42, 266}}, 0, false)) error = Bad();
    const std::int32_t size = GetHandleSize(list);
    if (!error && !MendOldStyleSheetRecords(DerefHandleAs<std::uint8_t>(list), size)) error = Bad();
    Handle characters = kNoHandle;
    if (!error && ConvertOldStyleSheets(&list, &characters) != 0) error = Bad();
    if (error) {
        if (list) FreeHandle(list);
        return error;
    }
    // Keyboard equivalents of older files are the other platform's keys.
    ConvertRecordCodes(list, kParaStyleRecordSize, 0);
    ConvertRecordCodes(characters, kCharStyleRecordSize, 0);
    const Handle old = GetDocumentTable(R->document, kTableParaStyles);
    for (std::int32_t r = 0; old != kNoHandle && r < GetHandleSize(old) / kParaStyleRecordSize; r++) {
        Handle tabs = static_cast<Handle>(Long(DerefHandleAs<std::uint8_t>(old), r * kParaStyleRecordSize + 92));
        if (tabs) FreeHandle(tabs);
    }
    Replace(kTableParaStyles, list);
    for (std::int32_t r = 0; r < GetHandleSize(list) / kParaStyleRecordSize; r++)
        LimitTabStops(static_cast<Handle>(Long(DerefHandleAs<std::uint8_t>(list), r * kParaStyleRecordSize + 92)));
    for (std::int32_t r = 0; characters && r < GetHandleSize(characters) / kCharStyleRecordSize; r++)
        DerefHandleAs<std::uint8_t>(characters)[r * kCharStyleRecordSize + 71] |= 0x20;
    Replace(kTableCharStyles, characters);
    return 0;
}

std::int16_t ReadStyleSheetSection() {
    if (R->version < 64) return ReadOldStyleSheets();
    Handle styles = kNoHandle;
    std::int16_t error = GetHandle(&styles);
    if (error) return error;
    const std::int32_t stored = R->version == 64 ? 240 : kParaStyleRecordSize;
    if (GetHandleSize(styles) % stored != 0) error = Bad();
    const std::int32_t count = error ? 0 : GetHandleSize(styles) / stored;
    if (!error && stored != kParaStyleRecordSize) {
        Handle wide = AllocateHandleClear(count * kParaStyleRecordSize);
        if (wide == kNoHandle) error = -108;
        for (std::int32_t r = 0; r < count && !error; r++) {
            auto* to = DerefHandleAs<std::uint8_t>(wide) + r * kParaStyleRecordSize;
            const auto* from = DerefHandleAs<std::uint8_t>(styles) + r * stored;
            std::memcpy(to, from, 76);
            std::memcpy(to + 80, from + 76, static_cast<std::size_t>(stored - 76));
        }
        FreeHandle(styles);
        styles = wide;
    }
    if (!error) error = Swap(styles, 47);
    // Keyboard equivalents of the other platform become this one's keys.
    if (!error && R->big) ConvertRecordCodes(styles, kParaStyleRecordSize, 0);
    // Tab lists follow, last record first; until read a record holds none.
    std::vector<bool> hasTabs(static_cast<std::size_t>(count));
    for (std::int32_t r = 0; r < count && !error; r++) {
        auto* record = DerefHandleAs<std::uint8_t>(styles) + r * kParaStyleRecordSize;
        hasTabs[static_cast<std::size_t>(r)] = Long(record, 92) != 0;
        SetLong(record, 92, 0);
    }
    for (std::int32_t r = count - 1; r >= 0 && !error; r--) {
        if (!hasTabs[static_cast<std::size_t>(r)]) continue;
        Handle tabs = kNoHandle;
        error = GetHandle(&tabs);
        if (!error) error = Swap(tabs, 62);
        if (!error && GetHandleSize(tabs) % 8 != 0) error = Bad();
        if (error) {
            if (tabs) FreeHandle(tabs);
            break;
        }
        LimitTabStops(tabs);
        SetLong(DerefHandleAs<std::uint8_t>(styles) + r * kParaStyleRecordSize, 92, static_cast<std::int32_t>(tabs));
    }
    if (error) {
        if (styles) {
            for (std::int32_t r = 0; r < GetHandleSize(styles) / kParaStyleRecordSize; r++) {
                Handle tabs = static_cast<Handle>(Long(DerefHandleAs<std::uint8_t>(styles), r * kParaStyleRecordSize + 92));
                if (tabs) FreeHandle(tabs);
            }
            FreeHandle(styles);
        }
        return error;
    }
    // The old sheets own their tab lists.
    const Handle old = GetDocumentTable(R->document, kTableParaStyles);
    for (std::int32_t r = 0; old != kNoHandle && r < GetHandleSize(old) / kParaStyleRecordSize; r++) {
        Handle tabs = static_cast<Handle>(Long(DerefHandleAs<std::uint8_t>(old), r * kParaStyleRecordSize + 92));
        if (tabs) FreeHandle(tabs);
    }
    Replace(kTableParaStyles, styles);

    Handle characters = kNoHandle;
    error = GetHandle(&characters);
    if (error) return error;
    const std::int32_t charStored = R->version == 64 ? 136 : kCharStyleRecordSize;
    if (GetHandleSize(characters) % charStored != 0) {
        FreeHandle(characters);
        return Bad();
    }
    const std::int32_t charCount = GetHandleSize(characters) / charStored;
    if (charStored != kCharStyleRecordSize) {
        Handle wide = AllocateHandleClear(charCount * kCharStyleRecordSize);
        if (wide == kNoHandle) {
            FreeHandle(characters);
            return -108;
        }
        for (std::int32_t r = 0; r < charCount; r++) {
            auto* to = DerefHandleAs<std::uint8_t>(wide) + r * kCharStyleRecordSize;
            const auto* from = DerefHandleAs<std::uint8_t>(characters) + r * charStored;
            std::memcpy(to, from, 76);
            std::memcpy(to + 80, from + 76, static_cast<std::size_t>(charStored - 76));
        }
        FreeHandle(characters);
        characters = wide;
    }
    if ((error = Swap(characters, 61)) != 0) {
        FreeHandle(characters);
        return error;
    }
    if (R->big) ConvertRecordCodes(characters, kCharStyleRecordSize, 0);
    for (std::int32_t r = 0; r < charCount; r++) DerefHandleAs<std::uint8_t>(characters)[r * kCharStyleRecordSize + 71] |= 0x20;
    Replace(kTableCharStyles, characters);
    return 0;
}

// The names of older variable records of the other byte order follow their
// fixed part as a length byte and the characters; each becomes
// NUL-terminated in the same room. False when a name runs past the list.
bool TerminateOldRecordNames(std::uint8_t* bytes, std::int32_t size, std::int32_t fixed) {
    for (std::int32_t at = 0; at < size;) {
        if (size - at < fixed + 1) return false;
        const std::int32_t length = bytes[at + fixed];
        const std::int32_t room = (1 + length + 1) & ~1;
        if (room > size - at - fixed) return false;
        std::memmove(bytes + at + fixed, bytes + at + fixed + 1, static_cast<std::size_t>(length));
        bytes[at + fixed + length] = 0;
        at += fixed + room;
    }
    return true;
}

std::int16_t ReadOldHJs() {
    Handle list = kNoHandle;
    std::int16_t error = GetHandle(&list);
    if (error) return error;
    if (IsVariantFile() && !RepackVariantRecords(list, kVariantHJFixedSize, kVariantHJPieces, 0, R->big)) error = Bad();
    if (!error && R->big && GetHandleSize(list) > 0 &&
        (!SwapRecordByTemplate(DerefHandle(list), 8, GetHandleSize(list), kFromFileForm) ||
         !TerminateOldRecordNames(DerefHandleAs<std::uint8_t>(list), GetHandleSize(list), 48)))
        error = Bad();
    if (!error && R->version <= 55 && GetHandleSize(list) > 0 && ReorderOldHJValues(list) != 0) error = Bad();
    if (!error && GetHandleSize(list) > 0 && ConvertOldHJs(&list) != 0) error = Bad();
    if (error) {
        FreeHandle(list);
        return error;
    }
    Replace(kTableHJs, list);
    return 0;
}

// The variant's H&Js from version 64: 84 fixed bytes and a name of 64.
std::int16_t ReadVariantHJs() {
    Handle list = kNoHandle;
    std::int16_t error = GetHandle(&list);
    if (error) return error;
    if (GetHandleSize(list) % (kVariantHJFixedSize + 64) != 0 ||
        !RepackVariantRecords(list, kVariantHJFixedSize, kVariantHJPieces, 64, false))
        error = Bad();
    if (!error) error = Swap(list, 48);
    if (error) {
        FreeHandle(list);
        return error;
    }
    Replace(kTableHJs, list);
    return 0;
}

std::int16_t ReadHJSection() {
    std::int16_t error = R->version < 64 ? ReadOldHJs() : IsVariantFile() ? ReadVariantHJs() : ReadInto(kTableHJs, 48, 112);
    if (error) return error;
    LimitHJRecords();
    UpdateHjUseFlag(R->document);
    return 0;
}

void FreeToolDefaults(Handle tools) {
    if (tools == kNoHandle) return;
    const std::int32_t size = GetHandleSize(tools);
    const std::int32_t count = size >= 4 ? Long(DerefHandleAs<std::uint8_t>(tools), 0) : 0;
    for (std::int32_t e = 0; e < count && 4 + (e + 1) * 8 <= size; e++) {
        Handle entry = static_cast<Handle>(Long(DerefHandleAs<std::uint8_t>(tools), 4 + e * 8 + 4));
        if (entry) FreeHandle(entry);
    }
    FreeHandle(tools);
}

// A tool's default of the other byte order, by the kind of its entry: the
// Zoom tool's three values, an item's stored head and its kind's own part
// (a group's default is kept as it is). At version 64 an item default's
// frame style word also held the arrowheads in its high bits.
bool SwapToolDefault(Handle entry, std::int16_t kind) {
    const std::int32_t size = GetHandleSize(entry);
    auto* bytes = DerefHandleAs<std::uint8_t>(entry);
    if (size <= 0) return true;
    if (kind == -1) return SwapRecordByTemplate(bytes, kSwapAll32, std::min(size, 12), kFromFileForm) != 0;
    if (kind != kItemPlain && kind != kItemTextBox && kind != kItemPictureBox && kind != kItemModule) return true;
    if (!SwapRecordByTemplate(bytes, 63, std::min(size, kItemHeadSize), kFromFileForm)) return false;
    const std::uint16_t layout = size >= kItemHeadSize ? StoredItemLayout(bytes) : 0;
    const std::int16_t partTemplate = kind == kItemTextBox ? 64 : kind == kItemPictureBox ? PictureTailTemplate(layout) : 66;
    const std::int32_t part = kind == kItemTextBox ? 68 : kind == kItemPictureBox ? 124 : 8;
    if (kind != kItemPlain && size > kItemHeadSize &&
        !SwapRecordByTemplate(bytes + kItemHeadSize, partTemplate, std::min(size - kItemHeadSize, part), kFromFileForm))
        return false;
    if (R->version == 64 && size >= 64) {
        std::uint16_t style;
        std::memcpy(&style, bytes + 62, 2);
        bytes[60] = static_cast<std::uint8_t>((bytes[60] & ~0x3C) | ((style >> 8) & 0x0F) << 2);
        const std::int16_t low = static_cast<std::int8_t>(style & 0xFF);
        std::memcpy(bytes + 62, &low, 2);
    }
    return true;
}

std::int16_t ReadToolDefaults() {
    Handle tools = kNoHandle;
    std::int16_t error = GetHandle(&tools);
    if (error) return error;
    if (R->version < 64) {
        // Older documents keep one record of tool settings: from version 48
        // it becomes the document's own tool defaults.
        if (R->version >= 48 && R->document == CurrentDocument) {
            const std::int32_t size = GetHandleSize(tools);
            // A record of another size is not taken (the conversion says so).
            if (!R->big || size != kOldToolDefaultsSize || SwapRecordByTemplate(DerefHandle(tools), 9, size, kFromFileForm))
                ConvertOldToolDefaults(R->version, tools);
        }
        FreeHandle(tools);
        return 0;
    }
    const std::int32_t size = GetHandleSize(tools);
    if (R->big && size >= 4) {
        // The count and each entry's tool and kind.
        SwapRecordByTemplate(DerefHandle(tools), kSwapAll32, 4, kFromFileForm);
        for (std::int32_t at = 4; at + 8 <= size; at += 8)
            SwapRecordByTemplate(DerefHandleAs<std::uint8_t>(tools) + at, kSwapAll16, 4, kFromFileForm);
    }
    const std::int32_t count = size >= 4 ? Long(DerefHandleAs<std::uint8_t>(tools), 0) : -1;
    if (count < 0 || std::int64_t{count} * 8 + 4 != size) {
        FreeHandle(tools);
        return Bad();
    }
    for (std::int32_t e = 0; e < count; e++) SetLong(DerefHandleAs<std::uint8_t>(tools), 4 + e * 8 + 4, 0);
    for (std::int32_t e = 0; e < count && !error; e++) {
        Handle entry = kNoHandle;
        error = GetHandle(&entry);
        if (!error && R->big) {
            std::int16_t kind;
            std::memcpy(&kind, DerefHandleAs<std::uint8_t>(tools) + 4 + e * 8 + 2, 2);
            if (!SwapToolDefault(entry, kind)) error = Bad();
        }
        if (error) {
            if (entry) FreeHandle(entry);
            break;
        }
        SetLong(DerefHandleAs<std::uint8_t>(tools), 4 + e * 8 + 4, static_cast<std::int32_t>(entry));
    }
    if (error) {
        FreeToolDefaults(tools);
        return error;
    }
    FreeToolDefaults(GetDocumentTable(R->document, kTableToolDefaults));
    SetDocumentTable(R->document, kTableToolDefaults, kNoHandle);
    if (count == 0) {
        FreeHandle(tools);
        tools = kNoHandle;
    }
    SetDocumentTable(R->document, kTableToolDefaults, tools);
    return 0;
}

void FreeSharedData(Handle table) {
    if (table == kNoHandle) return;
    for (std::int32_t e = 0; e < GetHandleSize(table) / 8; e++) {
        Handle stops = static_cast<Handle>(Long(DerefHandleAs<std::uint8_t>(table), e * 8 + 4));
        if (stops) FreeHandle(stops);
    }
    FreeHandle(table);
}

std::int16_t ReadSharedDataBlocks() {
    if (R->version < 64) {
        FreeSharedData(GetDocumentTable(R->document, kTableSharedData));
        SetDocumentTable(R->document, kTableSharedData, AllocateHandle(0));
        return 0;
    }
    Handle table = kNoHandle;
    std::int16_t error = GetHandle(&table);
    if (error) return error;
    if (GetHandleSize(table) % 8 != 0) {
        FreeHandle(table);
        return Bad();
    }
    const std::int32_t count = GetHandleSize(table) / 8;
    for (std::int32_t e = 0; e < count; e++) {
        // Each entry's two words, of the file's byte order.
        if (R->big) SwapRecordByTemplate(DerefHandleAs<std::uint8_t>(table) + e * 8, kSwapAll16, 4, kFromFileForm);
        SetLong(DerefHandleAs<std::uint8_t>(table), e * 8 + 4, 0);
    }
    for (std::int32_t e = count - 1; e >= 0 && !error; e--) {
        Handle stops = kNoHandle;
        error = GetOptionalHandle(&stops);
        if (!error) error = Swap(stops, 62);
        if (!error && stops && GetHandleSize(stops) % 8 != 0) error = Bad();
        // The entry's stop count says how many stops every use copies.
        std::uint16_t stopCount = 0;
        std::memcpy(&stopCount, DerefHandleAs<std::uint8_t>(table) + e * 8 + 2, 2);
        if (!error && std::int64_t{stopCount} * 8 > (stops ? GetHandleSize(stops) : 0)) error = Bad();
        if (!error) LimitTabStops(stops);
        if (!error) SetLong(DerefHandleAs<std::uint8_t>(table), e * 8 + 4, static_cast<std::int32_t>(stops));
        else if (stops) FreeHandle(stops);
    }
    if (error) {
        FreeSharedData(table);
        return error;
    }
    FreeSharedData(GetDocumentTable(R->document, kTableSharedData));
    SetDocumentTable(R->document, kTableSharedData, table);
    return 0;
}

// The variant type stores its older character formats in 48 bytes, two
// more than the others, at offsets 40-41: each record keeps bytes 0-39 and
// 42-47, in place.
void RepackVariantCharFormats(Handle pool) {
    constexpr std::int32_t kVariantSize = 48, kSize = 46;
    const std::int32_t count = GetHandleSize(pool) / kVariantSize;
    std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(pool);
    for (std::int32_t r = 0; r < count; r++) {
        std::memmove(bytes + r * kSize, bytes + r * kVariantSize, 40);
        std::memmove(bytes + r * kSize + 40, bytes + r * kVariantSize + 42, 6);
    }
    ResizeHandle(pool, count * kSize);
}

// Older pools hold 46-byte character (48 in the variant type) and 256-byte
// paragraph formats: each becomes a current record with its use count
// widened.
std::int16_t ReadOldFormatPool(bool characters) {
    Handle old = kNoHandle;
    std::int16_t error = GetHandle(&old);
    if (error) return error;
    const bool variant = characters && IsVariantFile();
    const std::int32_t oldSize = characters ? 46 : 256;
    const std::int32_t storedSize = variant ? 48 : oldSize;
    const std::int32_t newSize = characters ? 64 : 100;
    if (GetHandleSize(old) % storedSize != 0) {
        FreeHandle(old);
        return Bad();
    }
    const std::int16_t templateId = !characters ? 11 : R->version < 58 ? (variant ? 70 : 10) : (variant ? 71 : 31);
    if (R->big && GetHandleSize(old) > 0 && !SwapRecordByTemplate(DerefHandle(old), templateId, GetHandleSize(old), kFromFileForm)) {
        FreeHandle(old);
        return Bad();
    }
    if (variant) RepackVariantCharFormats(old);
    const std::int32_t count = GetHandleSize(old) / oldSize;
    Handle pool = AllocateHandleClear(count * newSize);
    if (pool == kNoHandle) {
        FreeHandle(old);
        return -108;
    }
    for (std::int32_t r = 0; r < count; r++) {
        const std::uint8_t* from = DerefHandleAs<std::uint8_t>(old) + r * oldSize;
        std::uint8_t* to = DerefHandleAs<std::uint8_t>(pool) + r * newSize;
        std::uint16_t uses;
        std::memcpy(&uses, from, 2);
        SetLong(to, 0, uses);
        if (characters) {
            const std::uint16_t kind = 0xFFFD;
            std::memcpy(to + 4, &kind, 2);
            std::memcpy(to + 8, from + 2, 44);
            if ((R->big && R->version <= 57) || (!R->big && R->version <= 61))
                to[8 + 13] = static_cast<std::uint8_t>((from[15] & 7) << 5);
        } else {
            const std::int16_t level = static_cast<std::int8_t>(from[250]);
            std::memcpy(to + 4, &level, 2);
            std::memcpy(to + 8, from + 2, 88);
            const std::uint32_t none = 0xFFFFFFFF;
            std::memcpy(to + 96, &none, 4);
        }
    }
    FreeHandle(old);
    Replace(characters ? kTableCharFormats : kTableParaFormats, pool);
    return 0;
}

std::int16_t ReadDocumentTaggedData() {
    Handle tags = kNoHandle;
    std::int16_t error = GetOptionalHandle(&tags);
    if (error) return error;
    if (tags && R->version < 64) {
        Handle converted = kNoHandle;
        const std::int16_t result =
            ReadTaggedDataBlock(DerefHandleAs<std::uint8_t>(tags), GetHandleSize(tags), true, &converted);
        FreeHandle(tags);
        if (result != 0) return result == -1 ? Bad() : result;
        tags = converted;
    }
    if (tags && !IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(tags), GetHandleSize(tags))) {
        FreeHandle(tags);
        return Bad();
    }
    Replace(kTableTaggedData, tags);
    return 0;
}

// --- Items --------------------------------------------------------------------------

// A path block (an item's shape, runaround or clipping path), turned into
// this byte order when the document was stored in the other; a record that
// cannot be walked is damage.
std::int16_t ReadPathBlock(Handle* field) {
    Handle path = kNoHandle;
    const std::int16_t error = GetHandle(&path);
    if (error) return error;
    if (R->big && path != kNoHandle && GetHandleSize(path) > 0 && SwapPathRecord(path) != 0) {
        FreeHandle(path);
        return Bad();
    }
    *field = path;
    return 0;
}


std::int16_t ReadRunaround(ItemRecord* item) {
    Handle path = kNoHandle;
    item->runaroundPath = 0;
    const std::int16_t error = ReadPathBlock(&path);
    if (error) return error;
    item->runaroundPath = path;
    item->runaroundReference = 0;
    R->mask.key = static_cast<std::uint16_t>(R->mask.key + 1);
    return 0;
}

// A side chain of the file (picture data, module content) into a handle.
std::int16_t ReadSideChain(std::int32_t block, Handle* out) {
    if (block <= 2 || block > R->fileBlocks) return Bad();
    const BlockStreamState saved = BlockStreams[kDocumentSideStream];
    std::int16_t error = SeekBlockStream(kDocumentSideStream, block);
    if (!error) error = ReadBlockStreamHandle(kDocumentSideStream, out);
    BlockStreams[kDocumentSideStream] = saved;
    PositionedStream = -1;
    return error;
}

// Clears what a half-read item holds, so that freeing it frees nothing twice.
void DropItem(ItemRecord* item) {
    if (!item) return;
    FreeItemAndData(item);
}

// --- Items of formats before 64 -------------------------------------------------------

std::uint16_t Word(const std::uint8_t* bytes, std::int32_t at) {
    std::uint16_t value;
    std::memcpy(&value, bytes + at, 2);
    return value;
}

// An old polygon (a 16-bit byte size, Fixed bounds, Fixed points) as a closed
// path; a block that is not such a polygon is refused.
std::int16_t ReadOldPolygon(Handle* out) {
    *out = kNoHandle;
    Handle polygon = kNoHandle;
    std::int16_t error = GetHandle(&polygon);
    if (error) return error;
    const std::int32_t size = GetHandleSize(polygon);
    auto* bytes = DerefHandleAs<std::uint8_t>(polygon);
    if (R->big && size >= 2) {
        std::swap(bytes[0], bytes[1]);
        SwapRecordByTemplate(bytes + 2, kSwapAll32, size - 2, kFromFileForm);
    }
    bool sound = size >= 18 && (size - 18) % 8 == 0 && Word(bytes, 0) == size;
    // Its bounds and points within the pasteboard's reach, as an item's.
    for (std::int32_t at = 2; sound && at + 4 <= size; at += 4) {
        Fixed value = 0;
        std::memcpy(&value, bytes + at, 4);
        sound = InReach(value);
    }
    if (!sound) {
        FreeHandle(polygon);
        return Bad();
    }
    Handle path = PolygonToPath(polygon, nullptr, false, false);
    FreeHandle(polygon);
    if (path == kNoHandle) return -108;
    *out = path;
    return 0;
}

// The old runaround record of an item: a list of polygons (runaround type
// 5 with bit 2 of the runaround word) becomes the item's runaround path; a
// rectangle running around its outline takes its four outsets from the
// record. Any other record is dropped: the runaround is made again from the
// item when it is needed.
std::int16_t ReadOldRunaround(ItemRecord* item, std::uint16_t runaroundWord) {
    item->runaroundPath = kNoHandle;
    Handle record = kNoHandle;
    std::int16_t error = GetHandle(&record);
    if (error) return error;
    const std::int32_t size = GetHandleSize(record);
    auto* bytes = DerefHandleAs<std::uint8_t>(record);
    if (item->runaroundType == 5 && (runaroundWord & 0x0004)) {
        if (size < 12) error = Bad();
        if (!error && R->big) {
            SwapRecordByTemplate(bytes, kSwapAll16, 4, kFromFileForm);
            SwapRecordByTemplate(bytes + 4, kSwapAll32, 8, kFromFileForm);
        }
        const std::int32_t count = error ? 0 : Word(bytes, 0);
        if (!error && size < 12 + 4 * count) error = Bad();
        FreeHandle(record);
        Handle path = error ? kNoHandle : NewEmptyPath();
        if (!error && path == kNoHandle) error = -108;
        for (std::int32_t n = 0; n < count && !error; n++) {
            Handle polygon = kNoHandle;
            error = ReadOldPolygon(&polygon);
            if (!error) {
                ConcatenatePaths(path, polygon, path);
                FreeHandle(polygon);
            }
        }
        if (error) {
            if (path) FreeHandle(path);
            return error;
        }
        item->runaroundPath = path;
        item->runaroundReference = 0;
        return 0;
    }
    if (size < 16) {
        FreeHandle(record);
        return Bad();
    }
    if (R->big) SwapRecordByTemplate(bytes, kSwapAll32, 16, kFromFileForm);
    if (item->shape == kShapeRectangle && item->runaroundType == 1 && item->kind != kItemGroup)
        for (int n = 0; n < 4; n++) std::memcpy(&item->runaroundOutsets[n], bytes + 4 * n, 4);
    FreeHandle(record);
    item->runaroundReference = 0;
    return 0;
}

// A tagged-data block of an older file in the current form; -1 from the
// converter (entries that do not fit the block) refuses the file.
std::int16_t ReadOldTaggedDataBlock(Handle* out, bool swap) {
    *out = kNoHandle;
    Handle tags = kNoHandle;
    std::int16_t error = GetHandle(&tags);
    if (error) return error;
    if (swap) SwapTaggedDataList(static_cast<std::int16_t>(R->version), tags, kFromFileForm);
    error = ConvertOldTaggedData(tags);
    if (!error && !IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(tags), GetHandleSize(tags))) error = -1;
    if (error) {
        FreeHandle(tags);
        return error == -1 ? Bad() : error;
    }
    if (GetHandleSize(tags) == 0) DisposeHandleAndClear(&tags);
    *out = tags;
    return 0;
}

// The byte-order template of an old kind part, by item class.
std::int16_t OldKindPartTemplate(std::uint8_t itemClass, bool boxRecord) {
    if (boxRecord) return 16;
    const bool v63 = R->version >= 63;
    switch (itemClass) {
    case 1: return v63 ? 41 : 20;
    case 2: return 18;
    case 3: return 42;
    case 4: return 37;
    case 5: return 37;
    case 6: return 19;
    default: return 0;
    }
}

// The picture record of an older file in the current form: the name moves
// from offset 32 to 38, with the fields between cleared.
// The other platform's path of a picture file record in this program's
// form; a record too short for a path is not a record.
std::int16_t MacPicturePath(Handle record) {
    const std::int16_t result = ConvertMacPicturePath(record);
    return result == -1 ? Bad() : result;
}

std::int16_t ConvertOldPictureRecord(Handle* record) {
    const std::int32_t size = GetHandleSize(*record);
    const auto* old = DerefHandleAs<const std::uint8_t>(*record);
    if (size < 33 || std::memchr(old + 32, 0, static_cast<std::size_t>(size - 32)) == nullptr) return Bad();
    const std::int32_t nameLength = static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(old + 32)));
    Handle current = AllocateHandleClear(nameLength + 39);
    if (current == kNoHandle) return -108;
    auto* bytes = DerefHandleAs<std::uint8_t>(current);
    old = DerefHandleAs<const std::uint8_t>(*record);
    std::memcpy(bytes, old, 30);
    std::memcpy(bytes + 38, old + 32, static_cast<std::size_t>(nameLength) + 1);
    FreeHandle(*record);
    *record = current;
    return 0;
}

// Whether a picture's data may stay in the file until it is wanted. A file
// of the other byte order is never read again; a template's copy (or any
// copy the program made to read from) may be deleted while its document is
// open; an older picture without a colour class is settled from its data
// while it is read.
bool LeavesPictureDataInFile(const PictureBoxRecord* picture) {
    if (R->big || (HeaderWord(R->document->settings, 4) & 0x40) || !GetTemporaryDocumentCopy(R->slot).empty()) return false;
    return !(R->version < 65 && picture->pictureContentType == 0);
}

// A chain left in the file is walked to its end, so that a damaged
// reference or link is refused now rather than when the data is wanted.
std::int16_t CheckSideChain(std::int32_t block) {
    if (block <= 2 || block > R->fileBlocks) return Bad();
    const BlockStreamState saved = BlockStreams[kDocumentSideStream];
    std::int16_t error = SeekBlockStream(kDocumentSideStream, block);
    if (!error) error = ReadBlockStreamHandle(kDocumentSideStream, nullptr);
    BlockStreams[kDocumentSideStream] = saved;
    PositionedStream = -1;
    return error ? Bad() : 0;
}

// An item's content kept in the file's side chain comes into memory, so
// that the item no longer depends on where the file keeps it; a file of the
// other byte order is never read again for it. A picture's data, which may
// be large, stays in a file of this byte order and is read when it is
// drawn, printed or otherwise needed (its reference names the chain).
std::int16_t ReadItemContentData(ItemRecord* item) {
    if (item->contentReference <= 0) return 0;
    if (PictureBoxRecord* picture = AsPictureBox(item); picture && LeavesPictureDataInFile(picture))
        return CheckSideChain(item->contentReference);
    Handle data = kNoHandle;
    const std::int16_t error = ReadSideChain(item->contentReference, &data);
    if (error) return error;
    item->content = data;
    if (R->big) {
        item->contentReference = 0;
        if (PictureBoxRecord* picture = AsPictureBox(item)) ReplaceForeignPictureData(picture);
    }
    return 0;
}

// The first box of a chain reads its story; the others get a line table of
// their own for the lines composed into them.
std::int16_t ReadStoryOrLineTable(TextBoxRecord* box) {
    if (box->previousBox == kNoItem) return ReadBoxStoryReference(box);
    constexpr std::int32_t kContinuingLineTableSize = 128;
    box->lineTable = AllocateHandleClear(kContinuingLineTableSize);
    return box->lineTable == kNoHandle ? -108 : 0;
}

constexpr std::int32_t kCallbackSwapModuleItem = 168;

// An item of a module: its content block (which the owning module puts in
// this byte order when the file has the other: callback 168), and the
// loaded module that owns it, found from the item's creator code.
std::int16_t ReadModuleItemContent(ItemRecord* item) {
    item->content = kNoHandle;
    const std::int16_t error = ReadItemContentData(item);
    if (error) return error;
    if (R->big) {
        struct {
            CallbackHeader header;
            ItemRecord* item;
        } record{{}, item};
        DispatchModuleCallback(kTargetEveryone, kCallbackSwapModuleItem, &record);
    }
    ModuleItemRecord* module = AsModuleItem(item);
    const std::uint32_t creator = module->moduleItemType;
    auto known = std::find_if(R->itemCreators.begin(), R->itemCreators.end(),
                              [creator](const auto& entry) { return entry.first == creator; });
    if (known == R->itemCreators.end()) {
        R->itemCreators.emplace_back(creator, FindModuleByCreator(creator));
        known = R->itemCreators.end() - 1;
    }
    module->moduleIndex = static_cast<std::int16_t>(known->second);
    return 0;
}

// A group's member list, when the record says one follows: one 32-bit
// reference per member, as many as the group counts.
std::int16_t ReadGroupMembers(ItemRecord* item, std::uint32_t groupMembers) {
    GroupRecord* group = AsGroup(item);
    group->activeMember = kNoItem;
    if (groupMembers == 0) return group->memberCount != 0 ? Bad() : 0;
    Handle members = kNoHandle;
    std::int16_t error = GetHandle(&members);
    if (!error && R->big) SwapRecordByTemplate(DerefHandle(members), kSwapAll32, GetHandleSize(members), kFromFileForm);
    if (!error && (group->memberCount < 0 || GetHandleSize(members) != group->memberCount * 4)) {
        FreeHandle(members);
        error = Bad();
    }
    if (!error) item->content = members;
    return error;
}

// An unclassified picture box of a file before format 65: its data is
// looked at as loading does. A metafile (other than an EPS picture's
// preview) takes the colour class the raster source gives it, as a placed
// metafile does; when its frame came out other than the stored one (an
// older metafile's frame is taken from its own extent), the box's factors
// follow the new frame and its scales the factors, so that it shows at the
// size it had.
void SettleOlderUnclassifiedPicture(PictureBoxRecord* box) {
    if (box->content != kNoHandle && GetHandleSize(box->content) >= std::int32_t(sizeof(ConvertedPictureHeader))) {
        const ShortRect before = GetPictureFrameField(box);
        RecomputeOlderMetafileFrame(box->content);
        const auto* head = DerefHandleAs<const ConvertedPictureHeader>(box->content);
        const ShortRect after{head->frameLeft, head->frameTop, head->frameRight, head->frameBottom};
        const bool metafile = head->kind == kPictureKindMetafile;
        SetPictureFrameField(box, after);
        if (metafile) {
            const PictureFileRecordHead record = GetPictureFileRecordHead(box->pictureRecord);
            if (record.fileType != kPictureTypeEpsf && record.fileType != kPictureTypeEpsp) {
                SetupRasterSource(box->content, kRasterSourceDescribe, 0, nullptr);
                box->pictureContentType = static_cast<std::uint8_t>(GetRasterSourceState().colorClass & 7);
            }
        }
        auto saturate = [](std::int64_t v) {
            return static_cast<Fixed>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
        };
        const std::int64_t oldH = before.right - before.left, oldV = before.bottom - before.top;
        const std::int64_t newH = after.right - after.left, newV = after.bottom - after.top;
        for (const bool vertical : {false, true}) {
            if (!metafile || before == after) break;
            const std::int64_t from = vertical ? oldV : oldH, to = vertical ? newV : newH;
            if (from <= 0 || to <= 0) continue;
            const Fixed factor = GetPictureResolutionFactor(box, vertical);
            const Fixed grown = saturate(std::int64_t(factor) * to / from);
            if (grown == 0) continue;
            SetPictureField(box, vertical ? picture_fields::kResolutionV : picture_fields::kResolutionH, grown);
            const Fixed scale = GetPictureScale(box, vertical);
            SetPictureField(box, vertical ? picture_fields::kScaleV : picture_fields::kScaleH,
                            saturate(std::int64_t(scale) * factor / grown));
        }
    }
    ClearRecentPictureMark();
}

std::int16_t ReadOldItemContent(ItemRecord* item, bool runaroundMarked, std::uint16_t runaroundWord, std::uint32_t groupMembers,
                                std::uint32_t pictureRecordMark, std::uint32_t contentTagsMark) {
    std::int16_t error = 0;
    const bool ownPath = IsOwnPathShape(item->shape);
    auto readPath = [&]() -> std::int16_t {
        if (!ownPath) return 0;
        Handle path = kNoHandle;
        const std::int16_t result = ReadOldPolygon(&path);
        item->geometry.path = path;
        return result;
    };
    switch (item->kind) {
    case kItemPlain:
        // A box of its own outline keeps it as a polygon, as picture boxes do.
        if (!IsLineShape(item->shape)) error = readPath();
        break;
    case kItemGroup:
        error = ReadGroupMembers(item, groupMembers);
        break;
    case kItemTextBox: {
        TextBoxRecord* box = AsTextBox(item);
        error = readPath();
        if (!error) error = ReadStoryOrLineTable(box);
        if (!error && (runaroundMarked || (item->runaroundType >= 2 && item->runaroundReference != 0)))
            error = ReadOldRunaround(item, runaroundWord);
        break;
    }
    case kItemPictureBox: {
        PictureBoxRecord* picture = AsPictureBox(item);
        error = readPath();
        const bool ole = !R->big && item->taggedData &&
                         (HasTaggedData(TaggedItem(item), kTaggedItem, MakeTag("OLE1")) ||
                          HasTaggedData(TaggedItem(item), kTaggedItem, MakeTag("OLE2")));
        if (!error && (pictureRecordMark != 0 || ole)) {
            Handle pictureRecord = kNoHandle;
            error = GetHandle(&pictureRecord);
            if (!error && (ole || item->contentReference == 0)) {
                DisposeHandleAndClear(&pictureRecord);
            } else if (!error) {
                error = Swap(pictureRecord, R->version < 63 ? 27 : 38);
                // Dates of this byte order counted from another epoch.
                if (!error && !R->big && GetHandleSize(pictureRecord) >= 10) {
                    std::uint32_t date = static_cast<std::uint32_t>(Long(DerefHandleAs<std::uint8_t>(pictureRecord), 6));
                    date += 2082830400u + (R->version == 63 ? 18000u : 0u);
                    SetLong(DerefHandleAs<std::uint8_t>(pictureRecord), 6, static_cast<std::int32_t>(date));
                }
                if (!error) error = ConvertOldPictureRecord(&pictureRecord);
                if (!error && R->big) error = MacPicturePath(pictureRecord);
                if (!error) picture->pictureRecord = pictureRecord;
                else FreeHandle(pictureRecord);
            }
        }
        const bool runaround = runaroundMarked ||
                               (!R->big && R->version < 62 && item->runaroundType >= 2 && item->runaroundType != 6);
        if (!error && runaround) error = ReadOldRunaround(item, runaroundWord);
        // The runaround reference of an older picture box names no path of
        // this program's: its picture paths are made again.
        item->runaroundReference = 0;
        if (!error && contentTagsMark != 0) {
            Handle contentTags = kNoHandle;
            error = ReadOldTaggedDataBlock(&contentTags, R->version < 63 || R->big);
            if (!error) picture->contentTaggedData = contentTags;
        }
        if (!error) error = ReadItemContentData(item);
        if (!error && picture->pictureContentType == 0) SettleOlderUnclassifiedPicture(picture);
        break;
    }
    case kItemModule:
        error = ReadModuleItemContent(item);
        if (!error && (runaroundMarked || (item->runaroundType >= 2 && item->runaroundReference != 0)))
            error = ReadOldRunaround(item, runaroundWord);
        break;
    default: break;
    }
    return error;
}

// An item record of formats 48 to 63: the common part, its tagged data and
// the kind part (or old box record) into the work record, converted into
// the current record and placed in the program's layout.
std::int16_t ReadOldItem(ItemRecord** out) {
    *out = nullptr;
    std::uint8_t work[kOldItemWorkSize] = {};
    const bool v63 = R->version >= 63;
    const std::int32_t common = v63 ? kOldItemCommonSize63 : kOldItemCommonSize;
    std::int16_t error = Get(work, common);
    if (error) return error;
    if (R->big && !SwapRecordByTemplate(work, v63 ? 34 : 1, common, kFromFileForm)) return Bad();
    if (R->version >= 56) {
        ItemMask& mask = R->mask;
        work[0] = static_cast<std::uint8_t>(work[0] ^ (mask.key & 0xFF));
        SetLong(work, 6, Long(work, 6) ^ static_cast<std::int16_t>(mask.key));
        mask.key = static_cast<std::uint16_t>(mask.key + mask.step);
    }
    std::uint8_t itemClass = work[34];
    if (!v63) {
        OldItemCode code{};
        if (!DecodeOldItemCode(work[0], &code)) return Bad();
        itemClass = code.itemClass;
        work[34] = code.itemClass;
        work[35] = code.subCode;
        work[0] = code.conversionCode;
        SetLong(work, 36, 0);
    }
    const std::int32_t kindLength = OldItemKindPartLength(itemClass);
    if (kindLength < 0) return Bad();

    Handle tags = kNoHandle;
    if (Long(work, 24) != 0) error = ReadOldTaggedDataBlock(&tags, R->big);
    // Boxes of the versions before 63 store an old box record.
    const bool box = itemClass == 4 || itemClass == 5;
    std::int32_t boxSize = 0;
    if (box && !v63) {
        if (R->version < 56) boxSize = 104;
        else if ((R->big && R->version < 60) || (!R->big && R->version < 62)) boxSize = 108;
        else if (itemClass == 5) boxSize = 112;
    }
    std::uint8_t oldBox[112] = {};
    if (!error) error = boxSize ? Get(oldBox, boxSize) : Get(work + 132, kindLength);
    if (!error && boxSize == 112 && (Word(work, 10) & 0x60) != 0x40) SetLong(oldBox, 108, 0);
    const std::int16_t templateId = OldKindPartTemplate(itemClass, boxSize != 0);
    if (!error && R->big && templateId != 0 &&
        !(boxSize ? SwapRecordByTemplate(oldBox, templateId, 112, kFromFileForm)
                  : SwapRecordByTemplate(work + 132, templateId, kindLength, kFromFileForm)))
        error = Bad();
    if (!error && itemClass == 3 && !v63) {
        if (!R->big) std::memcpy(work + 222, work + 220, 2);
        std::memset(work + 220, 0, 2);
    }
    if (!error && boxSize) ConvertOldBoxRecord(oldBox, work);
    std::uint8_t converted[kConvertedItemRecordSize] = {};
    if (!error) error = ConvertOldItemRecord(work, tags, converted);
    if (error) {
        if (tags) FreeHandle(tags);
        return error == -1 ? Bad() : error;
    }
    const std::uint8_t kind = converted[42];
    if (kind >= kItemKindCount || kind == kItemSpread) {
        if (tags) FreeHandle(tags);
        return Bad();
    }
    if (kind == kItemPictureBox && Long(converted, 108) < 0) SetLong(converted, 108, 0);
    const std::uint16_t runaroundWord = Word(converted, 100);
    std::uint8_t record[kConvertedItemRecordSize];
    PlaceConvertedItemRecord(converted, record);
    ItemRecord* item = AllocItemRecord(kind, true);
    if (!item) {
        if (tags) FreeHandle(tags);
        return -108;
    }
    if (Long(record, 12) < 0) SetLong(record, 12, 0);
    const std::uint32_t groupMembers = static_cast<std::uint32_t>(Long(record, 24));
    std::uint32_t pictureRecordMark = 0, contentTagsMark = 0;
    const bool runaroundMarked = Long(record, 96) != 0;
    SetLong(record, 24, 0);
    SetLong(record, 28, 0);
    SetLong(record, 32, 0);
    SetLong(record, 96, runaroundMarked ? 1 : 0);
    // Own-path shapes take their path from the polygon that follows.
    if (IsOwnPathShape(record[43])) std::memset(record + 112, 0, 16);
    std::memset(record + 148, 0, 148);
    record[241] |= 0x01;
    record[240] |= 0xC0;
    switch (kind) {
    case kItemPlain:
        if (record[43] >= kShapeRectangle && record[43] <= kShapeOval && (record[68] > 1 || runaroundMarked)) {
            record[68] = 0;
            SetLong(record, 96, 0);
        }
        break;
    case kItemGroup: SetLong(record, 304, 0); break;
    case kItemTextBox: std::memset(record + 364, 0, 44); break;
    case kItemPictureBox:
        pictureRecordMark = static_cast<std::uint32_t>(Long(record, kPictureRecordAt));
        contentTagsMark = static_cast<std::uint32_t>(Long(record, kContentTagsAt));
        SetLong(record, kPictureRecordAt, 0);
        SetLong(record, kClippingPathAt, 0);
        SetLong(record, kContentTagsAt, 0);
        std::memset(record + 420, 0, 32);
        break;
    case kItemModule: {
        const std::int16_t none = -1;
        std::memcpy(record + 304, &none, 2);
        break;
    }
    default: break;
    }
    std::memcpy(static_cast<void*>(item), record, static_cast<std::size_t>(kItemRecordSize[kind]));
    item->taggedData = tags;
    // Older records keep no item number unless a name attachment gave one:
    // the item is numbered as it is taken, from the document's counter.
    if (item->itemNumber == 0) item->itemNumber = ++R->document->settings.itemCounter;
    if (IsLineShape(item->shape) && item->frameStyle != 0 && (item->lineFlags & 1)) {
        item->lineFlags = static_cast<std::uint8_t>(item->lineFlags & ~1);
        item->frameColor = 1;
    }
    R->loose.push_back(item);
    *out = item;
    item->runaroundPath = kNoHandle;
    if (kind == kItemPictureBox && (runaroundWord & 0x0001)) R->outlineRunarounds.push_back(item);
    return ReadOldItemContent(item, runaroundMarked, runaroundWord, groupMembers, pictureRecordMark, contentTagsMark);
}

std::int16_t ReadItem(ItemRecord** out) {
    *out = nullptr;
    if (R->version < 64) return ReadOldItem(out);
    std::uint8_t record[452] = {};
    std::int16_t error = Get(record, kItemHeadSize);
    if (error) return error;
    // Format 64 kept the arrowheads in the frame style field's second byte:
    // the two bytes as they stand in the file, before any swapping.
    const std::uint8_t storedStyle = record[62], storedArrowheads = record[63];
    if (R->big && !SwapRecordByTemplate(record, 63, kItemHeadSize, kFromFileForm)) return Bad();
    if (R->version == 64) {
        const std::uint16_t style = storedStyle;
        std::memcpy(record + 62, &style, 2);
        record[60] = static_cast<std::uint8_t>((record[60] & ~0x3C) | ((storedArrowheads << 2) & 0x3C));
    }
    // A record stored before its runaround block became one settings record.
    const std::uint16_t storedLayout = StoredItemLayout(record);
    UpgradeStoredItemLayout(record);
    std::memset(record + offsetof(ItemRecord, recordLayout), 0, 2);
    ItemMask& mask = R->mask;
    const std::uint8_t kind = static_cast<std::uint8_t>(record[42] ^ (mask.key & 0xFF));
    for (int n = 0; n < (kind & 15); n++) mask.key = ShiftItemKey(mask.key, mask.version);
    const std::uint8_t shape = static_cast<std::uint8_t>(record[43] ^ (mask.key & 0xFF));
    const std::int32_t reference = Long(record, 12) ^ static_cast<std::int16_t>(mask.key);
    mask.key = static_cast<std::uint16_t>(mask.key + mask.step);
    for (int n = 0; n < (reference & 15); n++) mask.step = ShiftItemKey(mask.step, mask.version);
    if (kind >= kItemKindCount || kind == kItemSpread || shape > kShapeModuleRect) return Bad();
    record[42] = kind;
    record[43] = shape;
    SetLong(record, 12, reference < 0 ? 0 : reference);

    Handle image = kNoHandle;
    error = GetHandle(&image);
    if (error) return error;
    if (GetHandleSize(image) == 0) DisposeHandleAndClear(&image);
    Handle tags = kNoHandle;
    if (Long(record, 32) != 0) {
        error = GetHandle(&tags);
        // The list is judged in this byte order.
        if (!error && R->big && !SwapTaggedDataList(R->version, tags, kFromFileForm)) error = Bad();
        if (!error && !IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(tags), GetHandleSize(tags))) error = Bad();
    }
    const std::int32_t tail = kItemStoredSize[kind] - 296;
    if (!error && tail > 0) error = Get(record + 296, tail);
    if (!error && R->big && tail > 0) {
        const std::int16_t templateId = kind == kItemGroup ? 67 : kind == kItemTextBox ? 64 : kind == kItemPictureBox ? PictureTailTemplate(storedLayout) : 66;
        if (!SwapRecordByTemplate(record + 296, templateId, tail, kFromFileForm)) error = Bad();
    }
    // A picture box stored before its clipping became one settings record.
    StoredPictureTailExtras pictureExtras{};
    if (!error && kind == kItemPictureBox) pictureExtras = UpgradeStoredPictureTail(record, storedLayout);
    ItemRecord* item = error ? nullptr : AllocItemRecord(kind, true);
    if (!error && !item) error = -108;
    if (error) {
        if (image) FreeHandle(image);
        if (tags) FreeHandle(tags);
        return error;
    }
    // Run-time fields are not stored; handles come from their blocks.
    std::memset(record + 148, 0, 148);
    record[241] |= 0x01;
    record[240] |= 0xC0;
    const std::uint32_t groupMembers = static_cast<std::uint32_t>(Long(record, 24));
    const bool runaroundMarked = Long(record, 96) != 0;
    const bool pathMarked = IsOwnPathShape(shape) && Long(record, 112) != 0;
    SetLong(record, 24, 0);
    SetLong(record, 28, 0);
    SetLong(record, 32, 0);
    SetLong(record, 96, runaroundMarked ? 1 : 0);
    if (IsOwnPathShape(shape)) SetLong(record, 112, 0);
    if (kind == kItemPlain && shape >= kShapeRectangle && shape <= kShapeOval && (record[68] > 1 || runaroundMarked)) {
        record[68] = 0;
        SetLong(record, 96, 0);
    }
    std::uint32_t pictureMarks[3] = {};
    if (kind == kItemPictureBox) {
        pictureMarks[0] = static_cast<std::uint32_t>(Long(record, kPictureRecordAt));
        pictureMarks[1] = static_cast<std::uint32_t>(Long(record, kClippingPathAt));
        pictureMarks[2] = static_cast<std::uint32_t>(Long(record, kContentTagsAt));
        SetLong(record, kPictureRecordAt, 0);
        SetLong(record, kClippingPathAt, 0);
        SetLong(record, kContentTagsAt, 0);
    }
    std::memcpy(static_cast<void*>(item), record, static_cast<std::size_t>(kItemRecordSize[kind]));
    // A negative reference names a chain of the running program's scratch
    // file: one read from a file names nothing there (and freeing it would
    // free another item's data).
    if (item->contentReference < 0) item->contentReference = 0;
    if (item->runaroundReference < 0) item->runaroundReference = 0;
    if (PictureBoxRecord* box = AsPictureBox(item); box && box->clippingReference < 0) box->clippingReference = 0;
    item->embeddedObject = image;
    item->taggedData = tags;
    // A picture box's object is made again from the block stored with it.
    // A block that gives none (damaged, or of a class no server here
    // makes) leaves the box its picture and is kept as it was read, so
    // that saving the document loses nothing of it.
    if (PictureBoxRecord* box = AsPictureBox(item); box && image != kNoHandle) {
        item->embeddedObject = kNoHandle;
        if (LoadStoredItemObject(box, image)) FreeHandle(image);
        else item->embeddedObject = image;
    }
    if (PictureBoxRecord* box = AsPictureBox(item); box && pictureExtras.clipExtrasTagged) {
        AdoptStoredClipExtras(box);
        SetPictureFileIdentity(box, {pictureExtras.fileSize, pictureExtras.fileDate});
    }
    if (IsLineShape(item->shape) && item->frameStyle != 0 && (item->lineFlags & 1)) {
        item->lineFlags = static_cast<std::uint8_t>(item->lineFlags & ~1);
        item->frameColor = 1;
    }
    R->loose.push_back(item);
    *out = item;
    // A stored runaround follows where the record marks one; the file's disk
    // reference means nothing once read, whether a path followed or not (a
    // save would look for it in this session's scratch file).
    const bool runaroundWanted = runaroundMarked || item->runaroundReference != 0;
    item->runaroundPath = 0;
    item->runaroundReference = 0;
    auto runaround = [&](bool stored) -> std::int16_t {
        if (!stored) return 0;
        return ReadRunaround(item);
    };
    switch (kind) {
    case kItemPlain:
        if (pathMarked || IsOwnPathShape(item->shape)) {
            Handle path = kNoHandle;
            error = ReadPathBlock(&path);
            item->geometry.path = path;
        }
        if (!error && IsLineShape(item->shape))
            error = runaround(item->runaroundType >= 2 && runaroundWanted);
        break;
    case kItemGroup:
        error = ReadGroupMembers(item, groupMembers);
        break;
    case kItemTextBox: {
        TextBoxRecord* box = AsTextBox(item);
        std::memset(reinterpret_cast<std::uint8_t*>(box) + 364, 0, 44);
        if (IsOwnPathShape(item->shape)) {
            Handle path = kNoHandle;
            error = ReadPathBlock(&path);
            item->geometry.path = path;
        }
        if (!error) error = ReadStoryOrLineTable(box);
        if (!error) error = runaround(item->runaroundType >= 2 && runaroundWanted);
        break;
    }
    case kItemPictureBox: {
        PictureBoxRecord* picture = AsPictureBox(item);
        std::memset(reinterpret_cast<std::uint8_t*>(picture) + 420, 0, 32);
        item->content = kNoHandle;
        if (IsOwnPathShape(item->shape)) {
            Handle path = kNoHandle;
            error = ReadPathBlock(&path);
            item->geometry.path = path;
        }
        const bool ole = !R->big && tags && (HasTaggedData(TaggedItem(item), kTaggedItem, MakeTag("OLE1")) ||
                                             HasTaggedData(TaggedItem(item), kTaggedItem, MakeTag("OLE2")));
        if (!error && (pictureMarks[0] != 0 || ole)) {
            Handle pictureRecord = kNoHandle;
            error = GetHandle(&pictureRecord);
            if (!error && R->big) error = Swap(pictureRecord, R->version < 63 ? 27 : R->version == 63 ? 38 : 77);
            if (!error && R->big && !ole && item->contentReference != 0) error = MacPicturePath(pictureRecord);
            if (!error && !ole && item->contentReference != 0) picture->pictureRecord = pictureRecord;
            else if (pictureRecord) FreeHandle(pictureRecord);
        }
        if (!error) error = runaround(runaroundWanted);
        if (!error && picture->clippingType >= 2 && (pictureMarks[1] != 0 || picture->clippingReference != 0)) {
            Handle clip = kNoHandle;
            error = ReadPathBlock(&clip);
            picture->clippingPath = clip;
            picture->clippingReference = 0;
        }
        if (!error && pictureMarks[2] != 0) {
            Handle contentTags = kNoHandle;
            error = GetHandle(&contentTags);
            if (!error && R->big && !SwapTaggedDataList(R->version, contentTags, kFromFileForm)) error = Bad();
            if (!error && !IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(contentTags), GetHandleSize(contentTags))) {
                FreeHandle(contentTags);
                error = Bad();
            }
            if (!error) picture->contentTaggedData = contentTags;
        }
        if (!error) error = ReadItemContentData(item);
        if (!error && R->version < 65 && picture->pictureContentType == 0) SettleOlderUnclassifiedPicture(picture);
        break;
    }
    case kItemModule:
        error = ReadModuleItemContent(item);
        if (!error) error = runaround(item->runaroundType >= 2 && runaroundWanted);
        break;
    default: break;
    }
    return error;
}

// --- Spreads ------------------------------------------------------------------------

void FreePageArrayBlocks(Handle pages) {
    if (pages == kNoHandle || GetHandleSize(pages) < 4) return;
    const std::int32_t count = (GetHandleSize(pages) - 4) / 64;
    for (std::int32_t p = 0; p < count; p++) {
        auto* entry = DerefHandleAs<std::uint8_t>(pages) + 4 + p * 64;
        for (std::int32_t at : {16, 20}) {
            Handle handle = static_cast<Handle>(Long(entry, at));
            if (handle) FreeHandle(handle);
            SetLong(entry, at, 0);
        }
    }
}

std::int16_t ReadSpreadData(SpreadRecord* spread) {
    std::int16_t error = Get(&spread->masterItemCounter, 2);
    if (error) return error;
    Handle pages = kNoHandle;
    error = GetHandle(&pages);
    if (error) return error;
    const std::int32_t entrySize = R->version >= 64 ? 64 : 60;
    std::int32_t size = GetHandleSize(pages);
    if (R->big && size >= 4) {
        auto* bytes = DerefHandleAs<std::uint8_t>(pages);
        std::swap(bytes[0], bytes[1]);
        // Entry by entry: the template covers the current entry size.
        for (std::int32_t at = 4; at + entrySize <= size; at += entrySize)
            if (!SwapRecordByTemplate(bytes + at, 26, entrySize, kFromFileForm)) {
                FreeHandle(pages);
                return Bad();
            }
    }
    std::uint16_t count = size >= 4 ? *DerefHandleAs<std::uint16_t>(pages) : 0;
    if (size < 4 || (size - 4) != count * entrySize || count > kMaxDocumentPages) {
        FreeHandle(pages);
        return Bad();
    }
    if (entrySize != 64) {
        Handle wide = AllocateHandleClear(4 + count * 64);
        if (wide == kNoHandle) {
            FreeHandle(pages);
            return -108;
        }
        std::memcpy(DerefHandle(wide), DerefHandle(pages), 4);
        for (std::int32_t p = 0; p < count; p++)
            std::memcpy(DerefHandleAs<std::uint8_t>(wide) + 4 + p * 64, DerefHandleAs<std::uint8_t>(pages) + 4 + p * 60, 60);
        FreeHandle(pages);
        pages = wide;
    }
    for (std::int32_t p = 0; p < count; p++) {
        SetLong(DerefHandleAs<std::uint8_t>(pages) + 4 + p * 64, 16, 0);
        SetLong(DerefHandleAs<std::uint8_t>(pages) + 4 + p * 64, 20, 0);
    }
    if (spread->pageArray != kNoHandle) {
        FreePageArrayBlocks(spread->pageArray);
        FreeHandle(spread->pageArray);
    }
    spread->pageArray = pages;
    for (std::int32_t p = 0; p < count && !error; p++) {
        Handle guides = kNoHandle;
        Handle tags = kNoHandle;
        error = GetHandle(&guides);
        if (!error && R->big && !SwapHandleTemplate13(guides, kFromFileForm)) error = Bad();
        if (!error) error = GetOptionalHandle(&tags);
        if (!error && tags && !IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(tags), GetHandleSize(tags))) error = Bad();
        auto* entry = DerefHandleAs<std::uint8_t>(pages) + 4 + p * 64;
        SetLong(entry, 16, static_cast<std::int32_t>(guides));
        SetLong(entry, 20, static_cast<std::int32_t>(tags));
    }
    if (error) return error;
    Handle data = kNoHandle;
    error = GetHandle(&data);
    if (!error && R->big && !SwapHandleTemplate13(data, kFromFileForm)) {
        FreeHandle(data);
        error = Bad();
    }
    if (error) return error;
    if (spread->spreadGuides) FreeHandle(spread->spreadGuides);
    spread->spreadGuides = data;
    if (!R->big) {
        Handle entry = kNoHandle;
        error = GetOptionalHandle(&entry);
        if (error) return error;
        if (entry) {
            if (GetHandleSize(entry) < 10) {
                FreeHandle(entry);
                return Bad();
            }
            Handle preview = kNoHandle, label = kNoHandle;
            error = GetOptionalHandle(&preview);
            if (!error) error = GetOptionalHandle(&label);
            SetLong(DerefHandleAs<std::uint8_t>(entry), 0, static_cast<std::int32_t>(preview));
            SetLong(DerefHandleAs<std::uint8_t>(entry), 4, static_cast<std::int32_t>(label));
            spread->spareWord = entry;
            if (error) return error;
        }
    }
    Handle tags = kNoHandle;
    error = GetOptionalHandle(&tags);
    if (!error && tags && !IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(tags), GetHandleSize(tags))) {
        FreeHandle(tags);
        error = Bad();
    }
    if (error) return error;
    spread->taggedData = tags;
    Handle name = kNoHandle;
    error = GetHandle(&name);
    if (error) return error;
    if (R->big && GetHandleSize(name) > 0) {
        std::uint8_t text[257] = {};
        const std::int32_t length = std::min<std::int32_t>(GetHandleSize(name), 256);
        std::memcpy(text, DerefHandle(name), static_cast<std::size_t>(length));
        ConvertStringCharset(text, kFromFileForm);
        const std::int32_t converted = static_cast<std::int32_t>(std::strlen(reinterpret_cast<char*>(text))) + 1;
        ResizeHandle(name, converted);
        std::memcpy(DerefHandle(name), text, static_cast<std::size_t>(converted));
    }
    if (spread->content) FreeHandle(spread->content);
    spread->content = name;
    return 0;
}

}  // namespace

// --- Stories ---------------------------------------------------------------------

namespace {
struct PendingStory {
    std::uint8_t reference[kStoryReferenceSize];
    Handle taggedData;
};
std::map<ItemRef, PendingStory> PendingStories;
}  // namespace

// Use counts of pooled formats are the runs that refer to them: they are
// counted again from the stories read.
void CountRunUses(Handle story) {
    const StoryRecord* s = DerefStory(story);
    const Handle pools[2] = {GetDocumentTable(R->document, kTableCharFormats), GetDocumentTable(R->document, kTableParaFormats)};
    const Handle runs[2] = {s->charRuns, s->paraRuns};
    const std::int32_t counts[2] = {s->charRunCount, s->paraRunCount};
    const std::int32_t sizes[2] = {64, 100};
    for (int k = 0; k < 2; k++)
        for (std::int32_t r = 0; r < counts[k]; r++) {
            const std::int32_t format = DerefHandleAs<TextRunEntry>(runs[k])[r].format;
            if (format < 0 || format >= GetHandleSize(pools[k]) / sizes[k]) continue;
            auto* record = DerefHandleAs<std::uint8_t>(pools[k]) + format * sizes[k];
            SetLong(record, 0, Long(record, 0) + 1);
        }
}

// The free counts follow the use counts just made, never what the record
// held before (a reverted document keeps its record).
void CountFreeFormats() {
    const Handle pools[2] = {GetDocumentTable(R->document, kTableCharFormats), GetDocumentTable(R->document, kTableParaFormats)};
    const std::int32_t sizes[2] = {64, 100};
    std::uint16_t* counts[2] = {&R->document->charFormatFreeCount, &R->document->paraFormatFreeCount};
    for (int k = 0; k < 2; k++) {
        std::int32_t free = 0;
        for (std::int32_t r = 0; pools[k] && r < GetHandleSize(pools[k]) / sizes[k]; r++)
            if (Long(DerefHandleAs<std::uint8_t>(pools[k]) + r * sizes[k], 0) == 0) free++;
        *counts[k] = static_cast<std::uint16_t>(std::min<std::int32_t>(free, 65535));
    }
}

void ClearFormatUses() {
    const Handle pools[2] = {GetDocumentTable(R->document, kTableCharFormats), GetDocumentTable(R->document, kTableParaFormats)};
    const std::int32_t sizes[2] = {64, 100};
    for (int k = 0; k < 2; k++)
        for (std::int32_t r = 0; pools[k] && r < GetHandleSize(pools[k]) / sizes[k]; r++)
            SetLong(DerefHandleAs<std::uint8_t>(pools[k]) + r * sizes[k], 0, 0);
}

std::int16_t ReadBoxStoryReference(TextBoxRecord* box) {
    PendingStory pending{};
    std::int16_t error = Get(pending.reference, kStoryReferenceSize);
    if (error) return error;
    if (R->big && !SwapRecordByTemplate(pending.reference, 21, kStoryReferenceSize, kFromFileForm)) return Bad();
    pending.reference[0] = pending.reference[1] = 0;
    if (Long(pending.reference, 4) != 0) {
        Handle tags = kNoHandle;
        error = GetHandle(&tags);
        if (error) return error;
        // A story list of odd size is not a list: it is dropped, and so is
        // an older list whose entries do not fit it.
        bool list = GetHandleSize(tags) % 2 == 0;
        // The other platform's lists, of every version, come into this byte order first.
        if (list && R->big && !SwapTaggedDataList(static_cast<std::int16_t>(R->version), tags, kFromFileForm))
            list = false;
        if (list && R->version < 64) {
            const std::int16_t converted = ConvertOldTaggedData(tags);
            if (converted == -108) {
                FreeHandle(tags);
                return -108;
            }
            list = converted == 0;
        }
        if (!list || !IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(tags), GetHandleSize(tags))) {
            FreeHandle(tags);
            tags = kNoHandle;
        }
        pending.taggedData = tags;
    }
    SetLong(pending.reference, 4, 0);
    if (box->contentReference == 0) {
        // No stored structure: an empty story whose runs take the stored formats.
        std::int32_t formats[4] = {};
        if (R->version >= 64) {
            error = Get(formats, 16);
        } else {
            // Older files keep each reference as a 16-bit format index and a
            // 32-bit value.
            std::uint8_t old[12];
            error = Get(old, 12);
            if (!error && R->big &&
                (!SwapRecordByTemplate(old, 23, 6, kFromFileForm) || !SwapRecordByTemplate(old + 6, 24, 6, kFromFileForm)))
                error = Bad();
            std::int16_t index;
            std::memcpy(&index, old, 2);
            formats[0] = index;
            std::memcpy(&index, old + 6, 2);
            formats[2] = index;
        }
        const std::int32_t charFormats = GetHandleSize(GetDocumentTable(R->document, kTableCharFormats)) / 64;
        const std::int32_t paraFormats = GetHandleSize(GetDocumentTable(R->document, kTableParaFormats)) / 100;
        if (!error && (formats[0] < 0 || formats[0] >= charFormats || formats[2] < 0 || formats[2] >= paraFormats))
            error = Bad();
        Handle story = error ? kNoHandle : AllocateHandleClear(sizeof(StoryRecord));
        Handle charRuns = error ? kNoHandle : AllocateHandleClear(8);
        Handle paraRuns = error ? kNoHandle : AllocateHandleClear(8);
        if (!error && (!story || !charRuns || !paraRuns)) error = -108;
        if (!error) {
            DerefHandleAs<TextRunEntry>(charRuns)->format = formats[0];
            DerefHandleAs<TextRunEntry>(paraRuns)->format = formats[2];
            StoryRecord* s = DerefStory(story);
            s->charRuns = charRuns;
            s->charRunCount = 1;
            s->paraRuns = paraRuns;
            s->paraRunCount = 1;
            s->rememberedH = -1;
            std::memcpy(reinterpret_cast<std::uint8_t*>(s) + 204, pending.reference, kStoryReferenceSize);
            s->taggedData = pending.taggedData;
            error = AdoptStory(story, R->slot);
            if (error) {
                DerefStory(story)->taggedData = kNoHandle;
                error = Bad();
            }
        }
        if (error) {
            for (Handle h : {story, charRuns, paraRuns, pending.taggedData})
                if (h) FreeHandle(h);
            return error;
        }
        box->content = story;
        SetInsertionFormatsFromPool(story, formats[0], formats[2]);
        return 0;
    }
    if (box->contentReference <= 2 || box->contentReference > R->fileBlocks) {
        if (pending.taggedData) FreeHandle(pending.taggedData);
        return Bad();
    }
    PendingStories[RefOf(box)] = pending;
    return 0;
}

namespace {

std::int16_t ReadRunTable(std::int16_t stream, Handle* out, std::int32_t entrySize, std::int16_t templateId) {
    std::int16_t error = ReadBlockStreamHandle(stream, out);
    if (error) return error;
    if (GetHandleSize(*out) % entrySize != 0) return Bad();
    return Swap(*out, templateId);
}

// Older page tables and run lists keep narrower entries: a signed 16-bit
// value (the page count of a page entry, the format index of a run) beside
// a value of `firstWidth` bytes, in the order the entry has them. Each entry
// becomes two signed 32-bit values, the narrow one sign-extended.
std::int16_t ReadWidenedTable(std::int16_t stream, Handle* out, std::int32_t entrySize, std::int16_t templateId,
                              std::int32_t firstWidth) {
    Handle narrow = kNoHandle;
    std::int16_t error = ReadRunTable(stream, &narrow, entrySize, templateId);
    if (error) {
        if (narrow) FreeHandle(narrow);
        return error;
    }
    const std::int32_t count = GetHandleSize(narrow) / entrySize;
    Handle wide = AllocateHandleClear(count * 8);
    if (wide == kNoHandle) {
        FreeHandle(narrow);
        return -108;
    }
    const auto* from = DerefHandleAs<std::uint8_t>(narrow);
    auto* to = DerefHandleAs<std::int32_t>(wide);
    for (std::int32_t e = 0; e < count; e++, from += entrySize) {
        std::int16_t first16 = 0, second16 = 0;
        std::int32_t first32 = 0, second32 = 0;
        if (firstWidth == 2) {
            std::memcpy(&first16, from, 2);
            if (entrySize == 4) std::memcpy(&second16, from + 2, 2), second32 = second16;
            else std::memcpy(&second32, from + 2, 4);
            first32 = first16;
        } else {
            std::memcpy(&first32, from, 4);
            std::memcpy(&second16, from + 4, 2);
            second32 = second16;
        }
        to[2 * e] = first32;
        to[2 * e + 1] = second32;
    }
    FreeHandle(narrow);
    *out = wide;
    return 0;
}

std::int16_t ReadStoryStructure(TextBoxRecord* box) {
    auto found = PendingStories.find(RefOf(box));
    if (found == PendingStories.end()) return Bad();
    PendingStory pending = found->second;
    PendingStories.erase(found);
    Handle story = AllocateHandleClear(sizeof(StoryRecord));
    if (story == kNoHandle) {
        if (pending.taggedData) FreeHandle(pending.taggedData);
        return -108;
    }
    const BlockStreamState saved = BlockStreams[kDocumentSideStream];
    Handle pages = kNoHandle, charRuns = kNoHandle, paraRuns = kNoHandle, extra = kNoHandle;
    std::int32_t length = 0;
    std::int16_t error = SeekBlockStream(kDocumentSideStream, box->contentReference);
    if (!error) error = ReadBlockStream(kDocumentSideStream, 4, &length);
    length = StreamLong(kDocumentSideStream, length);
    const bool older = R->version < 64;
    if (!error) {
        if (DocumentLinkWidth == 2) error = ReadWidenedTable(kDocumentSideStream, &pages, 4, kSwapAll16, 2);
        else if (older) error = ReadWidenedTable(kDocumentSideStream, &pages, 6, 22, 4);
        else error = ReadRunTable(kDocumentSideStream, &pages, 8, 58);
    }
    if (!error) error = older ? ReadWidenedTable(kDocumentSideStream, &charRuns, 6, 23, 2)
                              : ReadRunTable(kDocumentSideStream, &charRuns, 8, 56);
    if (!error) error = older ? ReadWidenedTable(kDocumentSideStream, &paraRuns, 6, 24, 2)
                              : ReadRunTable(kDocumentSideStream, &paraRuns, 8, 57);
    std::int32_t extraLength = 0;
    if (!error) error = ReadBlockStream(kDocumentSideStream, 4, &extraLength);
    extraLength = StreamLong(kDocumentSideStream, extraLength);
    if (!error && extraLength < 0) error = Bad();
    if (!error && extraLength > 0) {
        extra = AllocateHandle(extraLength);
        error = extra == kNoHandle ? -108 : ReadBlockStream(kDocumentSideStream, extraLength, DerefHandle(extra));
    }
    BlockStreams[kDocumentSideStream] = saved;
    PositionedStream = -1;
    // Text pages are blocks of this file, read when the text is needed.
    for (std::int32_t p = 0; !error && p < GetHandleSize(pages) / 8; p++) {
        const TextPageEntry& entry = DerefHandleAs<TextPageEntry>(pages)[p];
        if (entry.page <= 2 || entry.page > R->fileBlocks) error = Bad();
    }
    if (!error && length < 0) error = Bad();
    if (!error) {
        StoryRecord* s = DerefStory(story);
        s->length = length;
        s->pageTable = pages;
        s->pageCount = GetHandleSize(pages) / 8;
        s->charRuns = charRuns;
        s->charRunCount = GetHandleSize(charRuns) / 8;
        s->paraRuns = paraRuns;
        s->paraRunCount = GetHandleSize(paraRuns) / 8;
        s->extraData = extra;
        if (older) s->flagsWord = static_cast<std::uint16_t>(s->flagsWord | kStoryConverted);
        s->rememberedH = -1;
        std::memcpy(reinterpret_cast<std::uint8_t*>(s) + 204, pending.reference, kStoryReferenceSize);
        s->taggedData = pending.taggedData;
        pages = charRuns = paraRuns = extra = kNoHandle;
        pending.taggedData = kNoHandle;
        error = AdoptStory(story, R->slot);
        if (error) {
            // The tables of a refused story are the reader's to free.
            StoryRecord* refused = DerefStory(story);
            DisposeHandleAndClear(&refused->pageTable);
            DisposeHandleAndClear(&refused->charRuns);
            DisposeHandleAndClear(&refused->paraRuns);
            DisposeHandleAndClear(&refused->extraData);
            DisposeHandleAndClear(&refused->taggedData);
            error = Bad();
        }
    }
    for (Handle h : {pages, charRuns, paraRuns, extra, pending.taggedData})
        if (h) FreeHandle(h);
    if (error) {
        FreeHandle(story);
        return error;
    }
    box->content = story;
    // Typing where the text starts takes the formats found there.
    SetInsertionFormatsFromPool(story, GetCharRuns(story)[0].format, GetParaRuns(story)[0].format);
    return 0;
}

// Group members are stored as item numbers of the spread.
std::int16_t ResolveGroupMembers(SpreadRecord* spread, const std::vector<ItemRecord*>& items) {
    std::map<std::uint32_t, ItemRecord*> byNumber;
    for (ItemRecord* item : items) byNumber.emplace(item->itemNumber, item);
    for (ItemRecord* item : items) {
        GroupRecord* group = AsGroup(item);
        if (!group || group->content == kNoHandle) continue;
        auto* members = DerefHandleAs<ItemRef>(group->content);
        for (std::int16_t m = 0; m < group->memberCount; m++) {
            auto found = byNumber.find(members[m]);
            if (found == byNumber.end() || found->second == item) return Bad();
            members[m] = RefOf(found->second);
            found->second->group = RefOf(group);
        }
    }
    (void)spread;
    return 0;
}

std::int16_t ReadSpreads() {
    DocumentRecord* d = R->document;
    DocumentSettings& h = d->settings;
    const std::int32_t masters = h.masterSpreadCount;
    const std::int32_t documents = h.documentSpreadCount;
    if (documents < 0 || masters + documents < 1 || masters + documents > kMaxDocumentPages + 255) return Bad();
    const std::int32_t autoBoxes = static_cast<std::int16_t>(h.masterPageCount);
    if (autoBoxes < 0) return Bad();
    Handle spreads = AllocateHandleClear((masters + documents) * 4);
    Handle table = AllocateHandleClear(autoBoxes * 4);
    if (spreads == kNoHandle || table == kNoHandle) {
        if (spreads) FreeHandle(spreads);
        if (table) FreeHandle(table);
        return -108;
    }
    if (d->spreadList) FreeHandle(d->spreadList);
    d->spreadList = spreads;
    if (d->masterTextBoxes) FreeHandle(d->masterTextBoxes);
    d->masterTextBoxes = table;
    std::int16_t error = ReadFreeBlockList();
    if (error) return error;
    return 0;
}

std::int16_t ReadSpreadItems() {
    DocumentRecord* d = R->document;
    DocumentSettings& h = d->settings;
    const std::int32_t masters = h.masterSpreadCount;
    const std::int32_t total = GetHandleSize(d->spreadList) / 4;
    const std::int32_t autoBoxes = GetHandleSize(d->masterTextBoxes) / 4;
    const Fixed spreadHeight = h.spreadHeight;
    const Fixed spreadWidth = h.spreadWidth;
    const bool facing = (h.layoutFlags & kLayoutFacingPages) != 0;
    std::int32_t masterPagesBefore = 0, documentPages = 0;
    R->mask = {HeaderWord(h, 108), HeaderWord(h, 62), R->version};
    std::int16_t error = 0;
    for (std::int32_t i = 0; i < total && !error; i++) {
        SpreadRecord* spread = NewSpreadRecord(spreadHeight, spreadWidth, static_cast<std::int16_t>(-1 - i), facing, false);
        if (!spread) return -108;
        DerefHandleAs<ItemRef>(d->spreadList)[i] = RefOf(spread);
        error = ReadSpreadData(spread);
        if (error) return error;
        auto* header = DerefHandleAs<PageArrayHeader>(spread->pageArray);
        const std::int32_t pageCount = header->pageCount;
        const auto* pages = reinterpret_cast<const PageEntry*>(header + 1);
        for (std::int32_t p = 0; p < pageCount; p++)
            if (!PageEntrySound(pages[p])) return Bad();
        if (i >= masters) documentPages += pageCount;
        if (documentPages > kMaxDocumentPages) return Bad();
        if (i < masters) {
            // The settings come from the file: a width beyond a Fixed is refused.
            const std::int64_t right = std::int64_t(pageCount) * h.pageSize[0] + 0x20000 + 2 * std::int64_t(h.pageOffset[0]);
            const std::int64_t bottom = std::int64_t(spreadHeight) - 0x8000;
            if (right > INT32_MAX || right < INT32_MIN || bottom < INT32_MIN) return Bad();
            spread->geometry.box = {0, 0, static_cast<Fixed>(bottom), static_cast<Fixed>(right)};
            if (header->masterOrdinal == 0 || header->prefixNumber == 0) {
                header->masterOrdinal = static_cast<std::uint8_t>(i - 1);
                header->prefixNumber = static_cast<std::uint8_t>(i - 1);
            }
        }
        std::int32_t count = 0;
        error = Get(&count, 4);
        if (error) return error;
        count = StreamLong(kDocumentStream, count);
        if (R->version >= 64) count = MaskItemCount(&R->mask, count);
        // Each item takes at least its head in the file.
        const std::int32_t leastItem = R->version >= 64 ? kItemHeadSize : R->version == 63 ? kOldItemCommonSize63 : kOldItemCommonSize;
        if (count < 0 || std::int64_t{count} * leastItem > std::int64_t{R->fileBlocks} * kBlockSize) return Bad();
        std::vector<ItemRecord*> items;
        ItemRecord* lastListed = spread;
        ItemRecord* lastGroup = nullptr;
        // The bar advances per item, each spread taking an equal share.
        PushProgressRange(i, i + 1, total);
        for (std::int32_t n = 0; n < count && !error; n++) {
            ItemRecord* item = nullptr;
            error = ReadItem(&item);
            if (!error) UpdateProgressBar(n + 1, count);
            if (error) {
                PopProgressRange(false);
                return error;
            }
            item->spread = RefOf(spread);
            item->next = kNoItem;
            items.push_back(item);
            R->loose.pop_back();
            // Items before the first group form the stacking list; the first
            // group starts the group list and takes everything after it.
            if (!lastGroup && item->kind != kItemGroup) {
                lastListed->next = RefOf(item);
                lastListed = item;
            } else if (!lastGroup) {
                spread->firstGroup = RefOf(item);
                lastGroup = item;
            } else {
                lastGroup->next = RefOf(item);
                lastGroup = item;
            }
            if (CheckItemValues(item) != 0) {
                PopProgressRange(false);
                return Bad();
            }
            TextBoxRecord* box = AsTextBox(item);
            if (box && i < masters && (box->autoTextFlags & 0x0002)) {
                const std::int32_t index = masterPagesBefore + (box->autoTextFlags & 0x0001);
                // An index beyond the table names no master page.
                if (index < 0 || index >= autoBoxes) {
                    PopProgressRange(false);
                    return Bad();
                }
                DerefHandleAs<ItemRef>(d->masterTextBoxes)[index] = RefOf(box);
            }
            if (!R->big && item->kind >= kItemTextBox && item->frameStyle == 135) {
                std::int32_t first = 0;
                if (ReadTaggedData(TaggedItem(item), kTaggedItem, MakeTag("ZFR2"), &first, 4) >= 4 && first == -1) {
                    item->frameStyle = 13;
                    SetTaggedData(TaggedItem(item), kTaggedItem, MakeTag("ZFR2"), kNoHandle);
                }
            }
        }
        PopProgressRange(true);
        error = ResolveGroupMembers(spread, items);
        for (ItemRecord* item : items) {
            TextBoxRecord* box = AsTextBox(item);
            if (error || !box || box->previousBox != kNoItem || box->contentReference == 0) continue;
            error = ReadStoryStructure(box);
        }
        if (i < masters) masterPagesBefore += pageCount;
    }
    return error;
}

// Continuing boxes hold their chain number; the links become references.
void RelinkChains() {
    DocumentRecord* d = R->document;
    std::map<std::int32_t, TextBoxRecord*> byNumber;
    std::vector<TextBoxRecord*> starts;
    for (std::int32_t i = 0; i < GetHandleSize(d->spreadList) / 4; i++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[i]);
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
            TextBoxRecord* box = AsTextBox(item);
            if (!box) continue;
            if (box->previousBox != kNoItem) byNumber.emplace(box->contentReference, box);
            else if (box->nextBox != kNoItem) starts.push_back(box);
        }
    }
    for (TextBoxRecord* start : starts) {
        TextBoxRecord* cursor = start;
        std::int32_t guard = static_cast<std::int32_t>(byNumber.size());
        while (cursor->nextBox != kNoItem && guard-- >= 0) {
            auto found = byNumber.find(static_cast<std::int32_t>(cursor->nextBox));
            TextBoxRecord* next = found == byNumber.end() ? nullptr : found->second;
            if (!next || next == start) {
                cursor->nextBox = kNoItem;
                break;
            }
            byNumber.erase(found);
            cursor->nextBox = RefOf(next);
            next->previousBox = RefOf(cursor);
            next->content = start->content;
            next->contentReference = 0;
            cursor = next;
        }
        cursor->nextBox = kNoItem;
    }
    // A continuing box no chain reached keeps no story: it starts its own.
    for (auto& [number, box] : byNumber) {
        (void)number;
        box->previousBox = kNoItem;
        box->nextBox = kNoItem;
        box->contentReference = 0;
        if (box->content == kNoHandle) CreateBoxStory(box, 0);
    }
    // A box's text starts within its story: every composition takes the
    // line starts relative to it.
    for (std::int32_t i = 0; i < GetHandleSize(d->spreadList) / 4; i++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[i]);
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
            TextBoxRecord* box = AsTextBox(item);
            const StoryRecord* story = box ? DerefStory(box->content) : nullptr;
            if (story) box->firstCharOffset = std::clamp(box->firstCharOffset, 0, std::max(story->length, 0));
        }
    }
}

// --- The document's own tables ----------------------------------------------------------

// An exception word table: a count, 28 block offsets (one per word length)
// and the blocks, each starting with 26 big-endian offsets of its letter
// groups. Every offset must land inside the table.
bool ExceptionTableFits(Handle table) {
    constexpr std::int32_t kHead = 116, kLetters = 26 * 4;
    const std::int32_t size = GetHandleSize(table);
    if (size < 4 || Long(DerefHandleAs<std::uint8_t>(table), 0) == 0) return true;
    if (size < kHead) return false;
    const auto* bytes = DerefHandleAs<std::uint8_t>(table);
    for (int length = 0; length < 28; length++) {
        const std::int32_t block = Long(bytes, 4 + 4 * length);
        if (block == 0) continue;
        if (block < kHead || block > size - kLetters) return false;
        for (int letter = 0; letter < 26; letter++) {
            const std::uint8_t* at = bytes + block + 4 * letter;
            const std::uint32_t group = std::uint32_t{at[0]} << 24 | at[1] << 16 | at[2] << 8 | at[3];
            if (group != 0 && (group < static_cast<std::uint32_t>(kLetters) ||
                               group >= static_cast<std::uint32_t>(size - block)))
                return false;
        }
    }
    return true;
}

// An exception word table of the other byte order made this platform's:
// the count and the 28 block offsets (16-bit in older tables) swapped, then
// the words translated.
std::int16_t ConvertExceptionTable(Handle data) {
    const std::int32_t size = GetHandleSize(data);
    const bool older = R->version < 64;
    const std::int32_t head = older ? 4 + 28 * 2 : 4 + 28 * 4;
    if (size < 4) return 0;
    auto* bytes = DerefHandleAs<std::uint8_t>(data);
    SwapRecordByTemplate(bytes, kSwapAll32, 4, kFromFileForm);
    if (Long(bytes, 0) == 0) return 0;  // no words: an empty table whatever follows
    if (size < head) return Bad();
    SwapRecordByTemplate(bytes + 4, older ? kSwapAll16 : kSwapAll32, head - 4, kFromFileForm);
    if (older) return TranslateExceptionText(data) == 0 ? 0 : Bad();
    return ConvertWordTable(data) ? 0 : Bad();
}

// A block of a lazy table's entry made this platform's: kerning pairs have
// their numbers swapped and characters mapped (pairs that run past their
// block are left empty, for the kerning check to refuse); frame bitmaps
// are taken as stored.
std::int16_t ConvertLazyData(DocumentTable which, Handle data) {
    if (!R->big || data == kNoHandle) return 0;
    if (which == kOwnKerningTable) {
        if (!SwapKerningTable(data, kFromFileForm)) ResizeHandle(data, 0);
        return 0;
    }
    if (which == kOwnExceptions) return ConvertExceptionTable(data);
    return 0;
}

// The kerning and tracking settings block (its font name index). One of the
// other byte order that cannot be converted is kept as it was read, not
// emptied (an empty block beside no tracking records would pass for a
// document without kerning of its own): the check of the kerning tables
// then refuses it, as it refuses damaged ones of this byte order, and the
// document takes the preferences' instead.
std::int16_t ReadKerningSettings() {
    Handle handle = kNoHandle;
    std::int16_t error = GetHandle(&handle);
    if (error) return error;
    if (R->big && GetHandleSize(handle) > 0)
        SwapKerningSettings(DerefHandleAs<std::uint8_t>(handle), GetHandleSize(handle));
    Replace(kOwnKerningHeader, handle);
    return 0;
}

std::int16_t ReadLazyEntries(DocumentTable which, std::int32_t entrySize, std::int16_t templateId, std::int32_t limit,
                             bool (*stored)(const std::uint8_t*), bool flagsKept) {
    Handle table = kNoHandle;
    std::int16_t error = GetHandle(&table);
    if (error) return error;
    if (GetHandleSize(table) % entrySize != 0 || Swap(table, templateId) != 0) {
        FreeHandle(table);
        return Bad();
    }
    const std::int32_t count = GetHandleSize(table) / entrySize;
    std::vector<bool> wanted(static_cast<std::size_t>(count));
    for (std::int32_t e = 0; e < count; e++) {
        auto* entry = DerefHandleAs<std::uint8_t>(table) + e * entrySize;
        wanted[static_cast<std::size_t>(e)] = stored(entry);
        SetLong(entry, 2, 0);
        SetLong(entry, 6, 0);
    }
    for (std::int32_t e = count - 1; e >= 0 && !error; e--) {
        if (!wanted[static_cast<std::size_t>(e)]) continue;
        Handle data = kNoHandle;
        error = ReadBlockStreamHandle(kDocumentStream, e < limit ? &data : nullptr);
        if (error || e >= limit) continue;
        if (const std::int16_t converted = ConvertLazyData(which, data); converted != 0) {
            FreeHandle(data);
            error = converted;
            continue;
        }
        // Older tables have 16-bit offsets and are widened first; a table
        // whose offsets leave it is refused either way.
        if (which == kOwnExceptions && R->version < 64 && WidenExceptionOffsets(&data) != 0) {
            FreeHandle(data);
            error = Bad();
            continue;
        }
        if (which == kOwnExceptions && !ExceptionTableFits(data)) {
            FreeHandle(data);
            error = Bad();
            continue;
        }
        auto* entry = DerefHandleAs<std::uint8_t>(table) + e * entrySize;
        SetLong(entry, 2, static_cast<std::int32_t>(data));
        if (!flagsKept) entry[0] = static_cast<std::uint8_t>(entry[0] & ~3);
    }
    if (!error && limit < count) ResizeHandle(table, limit * entrySize);
    if (!error && which == kOwnExceptions && GetHandleSize(table) < limit * entrySize) {
        const std::int32_t old = GetHandleSize(table);
        if (!ResizeHandle(table, limit * entrySize)) error = -108;
        else std::memset(DerefHandleAs<std::uint8_t>(table) + old, 0, static_cast<std::size_t>(limit * entrySize - old));
    }
    if (error) {
        for (std::int32_t e = 0; e < GetHandleSize(table) / entrySize; e++) {
            Handle data = static_cast<Handle>(Long(DerefHandleAs<std::uint8_t>(table), e * entrySize + 2));
            if (data) FreeHandle(data);
        }
        FreeHandle(table);
        return error;
    }
    Replace(which, table);
    return 0;
}

}  // namespace

std::int16_t ReadDocumentOwnTables(std::uint16_t version, bool* kerningRefused) {
    if (kerningRefused) *kerningRefused = false;
    if (version < 55) return 0;
    DocumentRecord* document = R->document;
    // Tables the document held from before go, with their copies in the
    // scratch file.
    if (document == CurrentDocument && (document->cacheFlags & kDocumentHoldsTables)) PurgeDocumentCaches(true, 0);
    document->cacheFlags |= kDocumentHoldsTables | kDocumentTablesServe;
    std::int16_t error = ReadKerningSettings();
    if (!error) error = ReadInto(kOwnTracking, 28, 0);
    if (!error)
        error = ReadLazyEntries(kOwnKerningTable, 10, 29, 0x7FFFFFFF,
                                [](const std::uint8_t* e) { return (e[0] & 4) == 0; }, false);
    if (!error)
        error = ReadLazyEntries(kOwnExceptions, 14, 25, 100,
                                [](const std::uint8_t* e) { return Long(e, 2) != 0 || Long(e, 6) != 0; }, false);
    if (!error) error = ReadInto(kOwnFrameStyles, 35, 0);
    if (!error)
        error = ReadLazyEntries(kOwnFrameBitmaps, 10, 36, 0x7FFFFFFF, [](const std::uint8_t*) { return true; }, true);
    // The kerning and tracking are looked over before the document composes
    // with them, and mapped onto the installed fonts.
    if (!error) {
        error = TakeDocumentOwnKerning();
        if (error == kOwnKerningRefused) {
            if (kerningRefused) *kerningRefused = true;
            error = 0;
        }
    }
    return error;
}

void SetDocumentMessageHandler(DocumentMessageHandler handler) { MessageHandler = handler; }
void ReportDocumentMessage(std::int16_t message) { Report(message); }
void SetModifierKeySource(ModifierKeySource source) { KeySource = source; }
void SetDefaultNameTranslator(DefaultNameTranslator translator) { NameTranslator = translator; }
void SetDamageQuestion(DamageQuestion question) { DamageAsker = question; }
void SetPreferencesQuestion(PreferencesQuestion question) { PreferencesAsker = question; }

void GetApplicationStamps(std::uint32_t stamps[3]) {
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    stamps[0] = static_cast<std::uint32_t>(HeaderLong(defaults, 112));
    stamps[1] = static_cast<std::uint32_t>(HeaderLong(defaults, 116));
    stamps[2] = static_cast<std::uint32_t>(HeaderLong(defaults, 208));
}

bool CheckHyphenationExceptionsState(std::int16_t) {
    const DocumentRecord* document = CurrentDocument;
    if (!document || !(HeaderWord(document->settings, 4) & 0x80)) return false;
    if (document->cacheFlags & kDocumentTablesServe) return false;
    std::uint32_t application[3];
    GetApplicationStamps(application);
    return static_cast<std::uint32_t>(HeaderLong(document->settings, 112)) != application[0];
}

namespace {

void FreeLooseItems() {
    for (ItemRecord* item : R->loose) DropItem(item);
    R->loose.clear();
    for (auto& [ref, pending] : PendingStories) {
        (void)ref;
        if (pending.taggedData) FreeHandle(pending.taggedData);
    }
    PendingStories.clear();
}

// The text settings of the header that composition follows: header offset 2
// bits 0 and 15, offset 6 bit 4.
constexpr std::uint16_t kTextSettingBits2 = 0x8001;
constexpr std::uint16_t kTextSettingBits6 = 0x0010;

// When the document's creator version or text settings are not the
// program's, they become the program's and the runaround of the pictures
// on every spread from the third on is made again; true then.
bool TakeApplicationTextSettings(DocumentSettings& h) {
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    const bool differs = h.documentVersion != 10 || ((HeaderWord(h, 2) ^ HeaderWord(defaults, 2)) & kTextSettingBits2) ||
                         ((HeaderWord(h, 6) ^ HeaderWord(defaults, 6)) & kTextSettingBits6);
    if (!differs) return false;
    h.documentVersion = 10;
    SetHeaderWord(h, 0, static_cast<std::uint16_t>(HeaderWord(h, 0) | 0x0004));
    SetHeaderWord(h, 2, static_cast<std::uint16_t>((HeaderWord(h, 2) & ~kTextSettingBits2) | (HeaderWord(defaults, 2) & kTextSettingBits2)));
    SetHeaderWord(h, 6, static_cast<std::uint16_t>((HeaderWord(h, 6) & ~kTextSettingBits6) | (HeaderWord(defaults, 6) & kTextSettingBits6)));
    for (std::int32_t i = 2; i < CountSpreadListEntries(); i++)
        if (SpreadRecord* spread = GetSpreadListEntry(i))
            for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
                if (item->kind == kItemPictureBox) FreeRunaroundCache(item);
    return true;
}

// Whether a character format names a special character of a module that is
// not present (the text then composes otherwise than it was saved): message
// 88 at the first such owner, unless the opener asked for no alerts. Owners
// of the program's own characters, the placeholder of older Macintosh
// files and, from creator version 10, markers are not asked about.
constexpr std::int16_t kSpecialCharacterQuery = 177;
bool ModuleSpecialCharactersMissing(const DocumentRecord* document, bool big, std::uint16_t version,
                                    std::uint16_t creator) {
    const Handle pool = document->charFormatPool;
    std::uint32_t previous = 0;
    bool asked = false;
    for (std::int32_t i = 0; i < GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(CharFormatRecord)); i++) {
        const std::uint32_t owner = DerefHandleAs<CharFormatRecord>(pool)[i].attributes.specialKind;
        if (big && version <= 56 && owner == 0x80000000u) continue;
        if (IsOwnSpecialKind(owner)) continue;
        if (creator >= 10 && (owner & (kSpecialOpening | kSpecialClosing))) continue;
        if (asked && owner == previous) continue;
        previous = owner;
        asked = true;
        if (IsSpecialCharacterHandled(owner, kSpecialCharacterQuery, nullptr)) continue;
        if (!(DocumentOpenFlags & 0x02)) Report(88);
        return true;
    }
    return false;
}

// Whether a hyphenation language can be served here: a method of the
// program's or a module's, or a language the program's preferences mark in
// either of their two language sets (offsets 248 and 328).
bool HyphenationLanguageAvailable(std::int32_t language, const DocumentSettings& defaults) {
    if (language < 0 || language >= 100) return false;
    std::string name;
    if (GetHyphenationMethodName(language, 1, &name)) return true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&defaults);
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (language % 8));
    return (bytes[248 + language / 8] & bit) || (bytes[328 + language / 8] & bit);
}

// A document of creator version below 2 is old: it takes version 2, and the
// languages of its style sheets and paragraph formats the default one (the
// old header's, when it can be served, else the program's current
// language); so do languages left negative in any document. A language that
// cannot be served even through the program's alias table is reported
// (message 91 with its name), the program's current language first, unless
// the opener asked for no alerts or the language has no name. True when the
// creator version was raised.
constexpr std::int16_t kLanguageNames = 499;
constexpr std::int16_t kMessageMissingHyphenation = 91;
bool CheckHyphenationLanguages(DocumentRecord* document) {
    DocumentSettings& h = document->settings;
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    const std::int16_t current = GetInterfaceLanguage();
    std::int16_t fallback = GetOldHeaderHyphenationLanguage();
    if (!HyphenationLanguageAvailable(fallback, defaults)) fallback = current;
    const bool raised = h.documentVersion < 2;
    if (raised) h.documentVersion = 2;
    const std::uint8_t* alias = GetHyphenationLanguageMap();
    std::int32_t missing = -1;
    bool currentMissing = false;
    auto check = [&](Handle records, std::int32_t size, std::int32_t at) {
        for (std::int32_t r = 0; records != kNoHandle && (r + 1) * size <= GetHandleSize(records); r++) {
            auto* language = reinterpret_cast<std::int8_t*>(DerefHandleAs<std::uint8_t>(records) + r * size + at);
            if (raised || *language < 0) *language = static_cast<std::int8_t>(fallback);
            const std::int32_t stored = static_cast<std::uint8_t>(*language);
            const std::int32_t served = alias && stored < 100 ? alias[stored] : stored;
            if (HyphenationLanguageAvailable(served, defaults)) continue;
            if (missing < 0) missing = stored;
            if (stored == current) currentMissing = true;
        }
    };
    check(document->paragraphStyles, 244, 107);
    check(document->paraFormatPool, 100, 19);
    if (currentMissing) missing = current;
    if (missing >= 0 && !(DocumentOpenFlags & 0x02)) {
        const std::string name = GetIndexedString(kLanguageNames, static_cast<std::int16_t>(missing + 1));
        if (!name.empty()) {
            SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
            Report(kMessageMissingHyphenation);
        }
    }
    return raised;
}

// The trapping settings of the header (offsets 228-244): a document that
// carries them as tagged data "Vtp1" takes them from there (and the tagged
// data goes); one that has never had them (offset 244 bit 3 clear) takes
// the defaults'. True when the header changed.
constexpr std::uint32_t kTrappingTag = MakeTag("Vtp1");
constexpr std::uint16_t kTrappingSet = 0x0008;
constexpr std::uint16_t kTrappingKnockoutAll = 0x0010;
bool SettleTrappingSettings(DocumentSettings& h) {
    std::uint8_t stored[24] = {};
    if (HasTaggedData(TaggedObject{0}, kTaggedDocument, kTrappingTag)) {
        // A shorter record than the fields read leaves the rest 0.
        ReadTaggedData(TaggedObject{0}, kTaggedDocument, kTrappingTag, stored, sizeof stored);
        std::uint16_t methods = 0, processing = 0;
        std::memcpy(&methods, stored + 8, 2);
        std::memcpy(&processing, stored + 22, 2);
        SetHeaderLong(h, 228, Long(stored, 0));
        SetHeaderLong(h, 232, 0);
        SetHeaderLong(h, 236, Long(stored, 4));
        SetHeaderLong(h, 240, Long(stored, 16));
        std::uint16_t flags = HeaderWord(h, 244) & ~0x0007;
        if (methods & 0x02) flags |= 0x01;
        if (processing & 0x01) flags |= 0x02;
        if (processing & 0x08) flags |= 0x04;
        SetHeaderWord(h, 244, static_cast<std::uint16_t>((flags & ~kTrappingKnockoutAll) | kTrappingSet));
        SetTaggedData(TaggedObject{0}, kTaggedDocument, kTrappingTag, kNoHandle);
        return true;
    }
    if (HeaderWord(h, 244) & kTrappingSet) return false;
    DocumentSettings defaults;
    GetDefaultDocumentSettings(&defaults);
    for (std::int32_t at : {228, 236, 240}) SetHeaderLong(h, at, HeaderLong(defaults, at));
    SetHeaderLong(h, 232, 0);
    const std::uint16_t flags = static_cast<std::uint16_t>((HeaderWord(h, 244) & ~0x0007) | (HeaderWord(defaults, 244) & 0x0007));
    SetHeaderWord(h, 244, static_cast<std::uint16_t>((flags & ~kTrappingKnockoutAll) | kTrappingSet));
    return true;
}

// Before the installed font lists are built there is nothing to map a
// document's fonts onto: every font would count as missing.
bool InstalledFontsKnown() { return GetInstalledFontNameList() != kNoHandle; }

// The document's font ids become those of the fonts installed now, found by
// the names its lists keep; a font that is not installed keeps its names
// under an id of its own. A document without lists has them made from the
// fonts its text uses.
std::int16_t ApplyDocumentFontLists(DocumentRecord* document) {
    return InstalledFontsKnown() ? ReconcileDocumentFonts(document) : 0;
}

// Older files keep the default dashes and stripes; their style 4 drew its
// ends stretched to the corners.
void MarkOlderDefaultDashes(Handle list) {
    auto* styles = DerefHandleAs<DashStyleRecord>(list);
    if (!styles) return;
    const std::int32_t count = GetHandleSize(list) / std::int32_t(sizeof(DashStyleRecord));
    for (std::int32_t i = 0; i < count; ++i)
        if (styles[i].id == 4) styles[i].endcapStyle = kStretchToCornersCap;
}

std::int16_t ReadSections(FourCharCode fileType) {
    DocumentRecord* d = R->document;
    std::int16_t error = CheckPageGeometry(d->settings);
    LimitTypographicSettings(d->settings);
    if (!error) error = ReadSavedVersionList();
    if (!error) error = ReadPrintSections();
    if (!error) error = ReadAuxDictionaryRef();
    if (!error) error = ReadSpreads();
    if (!error) error = ReadFontLists();
    if (!error) error = ReadColorSection();
    if (!error) TranslateDefaultNames(d, DefaultNameTable::kColours);
    if (!error) error = ReadStyleSheetSection();
    if (!error) error = ReadHJSection();
    if (!error && R->version >= 64) error = ReadInto(kTableDashes, 54, sizeof(DashStyleRecord));
    if (!error && R->version < 64) MarkOlderDefaultDashes(d->dashStyles);
    // A dash record that fails the style check is kept as it was read and
    // drawn solid (MakeDashStyleDrawable).
    if (!error) TranslateDefaultNames(d, DefaultNameTable::kLineStyles);
    if (!error && R->version >= 64) error = ReadInto(kTableLists, 55, kListDefinitionSize);
    if (!error && IsVariantFile()) {
        error = ReadBlockStreamHandle(kDocumentStream, nullptr);
        if (!error && R->version >= 64) error = ReadBlockStreamHandle(kDocumentStream, nullptr);
    }
    if (!error) TranslateDefaultNames(d, DefaultNameTable::kStyles);
    if (!error) error = ReadToolDefaults();
    if (!error) error = R->version < 64 ? ReadOldFormatPool(true) : ReadInto(kTableCharFormats, 51, 64);
    if (!error) error = ReadSharedDataBlocks();
    if (!error) error = R->version < 64 ? ReadOldFormatPool(false) : ReadInto(kTableParaFormats, 50, 100);
    if (!error) LimitFormatPools();
    if (!error && R->version >= 56) error = ReadDocumentTaggedData();
    (void)fileType;
    if (error) return error;
    error = CheckDocumentRequiredModules();
    if (error) return error;
    if (HasTaggedData(TaggedObject{0}, kTaggedDocument, MakeTag("VZLK")))
        d->documentFlags = static_cast<std::uint16_t>(d->documentFlags | kStateLocked);
    // Files of the other byte order take the first half of the bar: their
    // conversion is the second.
    if (R->big) PushProgressRange(0, 1, 2);
    error = ReadSpreadItems();
    if (R->big) PopProgressRange(!error);
    if (!error) {
        RelinkChains();
        ClearFormatUses();
        ForEachStoryOfDocument(R->slot, [](Handle story, void*) { CountRunUses(story); }, nullptr);
        CountFreeFormats();
    }
    return error;
}

}  // namespace

namespace {

// Before the memory copy goes: every text page of every story that starts
// on a spread, spreads from the last to the first, in page-table order.
// Picture data is in memory already.
void PreloadDocument() {
    if (!R) return;
    DocumentRecord* d = R->document;
    for (std::int32_t i = GetHandleSize(d->spreadList) / 4 - 1; i >= 0; i--) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[i]);
        for (ItemRecord* item = ItemAt(spread ? spread->next : kNoItem); item; item = ItemAt(item->next)) {
            TextBoxRecord* box = AsTextBox(item);
            if (!box || box->previousBox != kNoItem || !DerefStory(box->content)) continue;
            for (std::int32_t p = 0; p < DerefStory(box->content)->pageCount; p++) {
                const std::int32_t page = DerefHandleAs<TextPageEntry>(DerefStory(box->content)->pageTable)[p].page;
                Handle cached = kNoHandle;
                if (page > 0) LoadDocumentTextPage(R->slot, page, &cached);
            }
        }
    }
}

}  // namespace

namespace {

// --- Completion of formats before 64 --------------------------------------------------

// Character formats of older files take their character style from their
// paragraph: the first style where the paragraph's style is the first one,
// none otherwise. A character run that spans paragraphs of both kinds is
// split where the kind changes.
std::int16_t CarryParagraphStylesIntoRuns(std::int16_t slot, Handle story) {
    constexpr std::uint16_t kFirstStyle = 1, kNoCharacterStyle = 0xFFFE;
    StoryRecord* s = DerefStory(story);
    if (!s || !s->charRuns || !s->paraRuns || s->charRunCount <= 0 || s->paraRunCount <= 0) return 0;
    const std::vector<TextRunEntry> chars(DerefHandleAs<TextRunEntry>(s->charRuns),
                                          DerefHandleAs<TextRunEntry>(s->charRuns) + s->charRunCount);
    const std::vector<TextRunEntry> paras(DerefHandleAs<TextRunEntry>(s->paraRuns),
                                          DerefHandleAs<TextRunEntry>(s->paraRuns) + s->paraRunCount);
    auto styleOf = [&](std::size_t p) {
        ParaFormatRecord paragraph{};
        return GetParaFormatRecord(slot, paras[p].format, &paragraph) && paragraph.styleSheet == kFirstStyle
                   ? kFirstStyle : kNoCharacterStyle;
    };
    std::vector<TextRunEntry> runs;
    std::size_t p = 0;
    std::int64_t paraEnd = paras[0].length, offset = 0;
    std::int16_t error = 0;
    for (const TextRunEntry& run : chars) {
        CharFormatRecord format{};
        const bool pooled = GetCharFormatRecord(slot, run.format, &format);
        std::int64_t position = offset;
        const std::int64_t end = offset + std::max(run.length, 0);
        do {
            while (paraEnd <= position && p + 1 < paras.size()) paraEnd += std::max(paras[++p].length, 0);
            const std::int64_t pieceEnd = p + 1 < paras.size() ? std::min(end, paraEnd) : end;
            std::int32_t index = run.format;
            if (pooled) {
                format.useCount = 0;
                format.styleSheet = styleOf(p);
                index = FindOrAddCharFormatIn(slot, format, nullptr);
                if (index < 0) {
                    error = -108;
                    break;
                }
            } else {
                RetainCharFormatIn(slot, index);
            }
            const std::int32_t length = static_cast<std::int32_t>(pieceEnd - position);
            if (!runs.empty() && runs.back().format == index) {
                runs.back().length += length;
                ReleaseCharFormatIn(slot, index, false);
            } else {
                runs.push_back({index, length});
            }
            position = pieceEnd;
        } while (position < end);
        if (error) break;
        offset = end;
    }
    if (!error && !ResizeHandle(DerefStory(story)->charRuns, static_cast<std::int32_t>(runs.size() * 8))) error = -108;
    if (error) {
        // The story keeps its runs; the uses counted for the new ones go.
        for (const TextRunEntry& run : runs) ReleaseCharFormatIn(slot, run.format, false);
        return error;
    }
    s = DerefStory(story);
    std::memcpy(DerefHandle(s->charRuns), runs.data(), runs.size() * 8);
    s->charRunCount = static_cast<std::int32_t>(runs.size());
    for (const TextRunEntry& run : chars) ReleaseCharFormatIn(slot, run.format, false);
    return 0;
}

// Documents of creator versions below 10 kept a picture box's outline
// runaround (type 5 with bit 0 of its runaround word) as a polygon that the
// box's shape no longer matches once composed here; one still marked as
// pending is made again: the box's outline in picture space, less what the
// clipping path keeps. One that cannot be made keeps the path it had.
void RebuildOlderRunarounds(DocumentRecord* document) {
    constexpr std::uint8_t kRunaroundOutline = 5;
    if (document->settings.documentVersion >= 10) return;
    // As the other completions, the first two spreads are left as they are.
    const std::int32_t count = GetHandleSize(document->spreadList) / 4;
    const ItemRef first = count > 0 ? DerefHandleAs<ItemRef>(document->spreadList)[0] : kNoItem;
    const ItemRef second = count > 1 ? DerefHandleAs<ItemRef>(document->spreadList)[1] : kNoItem;
    for (ItemRecord* item : R->outlineRunarounds) {
        PictureBoxRecord* box = AsPictureBox(item);
        if (!box || box->runaroundType != kRunaroundOutline || box->runaroundBytes[1] == 0) continue;
        if (box->spread == first || box->spread == second) continue;
        const Handle clip = box->clippingType >= 2 ? GetClippingPath(box) : kNoHandle;
        if (box->runaroundPath == kNoHandle && box->runaroundReference == 0 && clip == kNoHandle) continue;
        ShapeRegion outline = MakeItemShapeOutset(box, false, kShapeWantPath);
        if (ShapeRegionKind(outline) != kShapeRegionPath) {
            DisposeShapeRegion(&outline);
            continue;
        }
        Handle path = outline.handle;
        TransformPath(path, GetPictureInverseTransform(box));
        UpdatePathBounds(path);
        if (clip != kNoHandle) PathSubtract(path, clip, path);
        FreeItemDiskCopy(box, kItemRunaroundPath);
        DisposeHandleAndClear(&box->runaroundPath);
        box->runaroundPath = path;
        box->runaroundBytes[1] = 0;
        FreeRunaroundCache(box);
    }
}

// The completion of stories of formats before 64, over the spreads from
// the third on.
std::int16_t CompleteOlderStories(DocumentRecord* document, std::int16_t slot) {
    std::int16_t error = 0;
    for (std::int32_t i = 2; !error && i < GetHandleSize(document->spreadList) / 4; i++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(document->spreadList)[i]);
        for (ItemRecord* item = ItemAt(spread ? spread->next : kNoItem); item && !error; item = ItemAt(item->next)) {
            TextBoxRecord* box = AsTextBox(item);
            if (box && box->previousBox == kNoItem && box->content) error = CarryParagraphStylesIntoRuns(slot, box->content);
        }
    }
    if (!error) CompactFormatPoolsIfDue(slot);
    return error;
}

// Files of the other platform up to version 56 marked the insertion format
// of an empty story with the owner 0x80000000, which names no special
// character here: a text box starting such a story gets a plain insertion
// format.
constexpr std::uint32_t kOldEmptyStoryMarker = 0x80000000u;
void FixEmptyStoryAttributes(std::uint16_t version, SpreadRecord* spread, std::uint16_t /*flags*/) {
    if (!spread || version > 56) return;
    for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->previousBox != kNoItem || !box->content) continue;
        StoryRecord* story = DerefStory(box->content);
        if (!story || story->length != 0 || story->insertionChar.specialKind != kOldEmptyStoryMarker) continue;
        story->insertionChar.specialKind = 0;
    }
}

// Files of the other platform (and Shift+Control): the items of every
// spread from the third on stop depending on the file. A picture box takes
// its data into memory and its paths are made again from it; a story that
// starts a chain takes all its text pages into the scratch file and, from
// the other platform, its characters become this program's. The chain
// references into the file go. For the other platform's files the bar's
// second half follows the items.
std::int16_t TakeItemsOffFile(DocumentRecord* document, bool big) {
    std::vector<ItemRecord*> items;
    for (std::int32_t i = 2; i < GetHandleSize(document->spreadList) / 4; i++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(document->spreadList)[i]);
        if (!spread) continue;
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) items.push_back(item);
        for (ItemRecord* item = ItemAt(spread->firstGroup); item; item = ItemAt(item->next)) items.push_back(item);
    }
    if (big) PushProgressRange(1, 2, 2);
    std::int16_t error = 0;
    for (std::size_t n = 0; n < items.size() && !error; n++) {
        ItemRecord* item = items[n];
        if (PictureBoxRecord* picture = AsPictureBox(item)) {
            error = LoadPictureData(picture, 0);
            if (!error) {
                if (picture->contentReference > 0) picture->contentReference = 0;
                RebuildPicturePaths(picture);
                if (picture->runaroundReference > 0) picture->runaroundReference = 0;
            }
        } else if (TextBoxRecord* box = AsTextBox(item); box && box->previousBox == kNoItem && box->content) {
            error = DetachStoryFromFile(box->content);
            if (!error && big) error = ConvertStoryText(box->content);
            if (!error && box->contentReference > 0) box->contentReference = 0;
        }
        if (big) UpdateProgressBar(static_cast<std::int32_t>(n + 1), static_cast<std::int32_t>(items.size()));
    }
    if (big) PopProgressRange(!error);
    return error;
}

}  // namespace

// The view a document opens with: the fitting scale, the window's own
// (thumbnails) or the scale it was saved at, taken without the Alt key's
// effect; then the first page, unless the file is only read as a source.
static void ApplyOpenedView(DocumentSettings& h, bool library) {
    const std::uint16_t flags = h.displayFlags;
    const Fixed scale = (flags & kViewFitInWindow)  ? kZoomFitInWindow
                        : (flags & kViewThumbnails) ? kZoomThumbnails
                                                    : h.viewScale;
    // The view is entered afresh, not taken as already shown.
    h.displayFlags = static_cast<std::uint16_t>(flags & ~(kViewFitInWindow | kViewThumbnails));
    QueueEventRecord& event = GetCurrentEvent();
    const std::uint16_t modifiers = event.modifiers;
    event.modifiers = static_cast<std::uint16_t>(modifiers & ~kModifierAlt);
    if (scale > 0 || scale == kZoomFitInWindow || scale == kZoomThumbnails) ViewZoom(scale, kZoomScaleOnly, nullptr);
    event.modifiers = modifiers;
    // Without a view that took the zoom the bits stay as the file had them.
    constexpr std::uint16_t kViewBits = kViewFitInWindow | kViewThumbnails;
    if (!(h.displayFlags & kViewBits)) h.displayFlags = static_cast<std::uint16_t>(h.displayFlags | (flags & kViewBits));
    // The model's limits on the page format and its pasteboard: when they
    // change the spread geometry, the set-up is applied again. A library's
    // page is the whole coordinate space by design and its entries are laid
    // out as New Library made them: applying the set-up again would widen
    // its spreads by a column at each opening, past what the reader takes.
    Fixed width = h.pageSize[0], height = h.pageSize[1], across = h.pageOffset[0], down = h.pageOffset[1];
    if (!library && NormalizePageGeometry(&width, &height, &across, &down, IsFacingDocument())) {
        // The set-up moves the spreads from where the stored offsets put them.
        const Fixed margins[4] = {0, 0, 0, 0};
        ApplyDocumentSetup(false, nullptr, height, width, margins, IsFacingDocument(), 0, 0, false, 0);
    }
    if (!QuietDocumentRead) ViewScrollToPage(-1);
}

std::int16_t DocumentRead(FourCharCode fileType) {
    SetDocumentPreload(PreloadDocument);
    DocumentRecord* document = CurrentDocument;
    const std::int16_t slot = CurrentDocumentSlot;
    if (!document || slot < 0 || slot >= kClipboardDocumentSlot || document->documentFileRef == 0) {
        BlockStreamError = kErrorBadReference;
        return kErrorBadReference;
    }
    const bool barWasShown = IsProgressShown();
    ReadState state;
    state.slot = slot;
    state.document = document;
    R = &state;
    const std::int16_t file = static_cast<std::int16_t>(document->documentFileRef);
    CurrentDocumentFile = file;
    std::int32_t length = 0;
    GetFileLength(file, &length);
    state.fileBlocks = length / kBlockSize;
    bool plain = false;
    std::int16_t error = CheckDocumentHeader(nullptr, file, &state.summary, &plain);
    state.version = state.summary.formatVersion;
    state.big = state.summary.byteOrder == kByteOrderMotorola;
    if (!error && state.summary.bookMark == kBookMark) error = kErrorCannotOpenVersion;
    if (!error && QuietDocumentRead && state.big) error = kErrorForeignLibrary;
    DocumentSettings& h = document->settings;
    std::uint32_t savedCounter = 0;
    if (!error) {
        document->documentFlags = static_cast<std::uint16_t>(state.big ? document->documentFlags | kStateMacFile
                                                                       : document->documentFlags & ~kStateMacFile);
        if (state.big) OpenConversionNotice(GetIndexedString(kStartupStrings, kConvertingMacDocument).c_str());
        DocumentSettings read{};
        Fixed savedScale = 0;
        error = ReadDocumentHeader(file, state.summary, &read, &savedScale);
        if (!error) h = read;
        if (!error) MoveOldHeaderPrintFields(document->printSettings);
        savedCounter = h.itemCounter;
    }
    if (!error) {
        DocumentByteOrder = state.summary.byteOrder;
        DocumentLinkWidth = (HeaderWord(h, 6) & 1) ? 4 : 2;
        // The program's template type, or a kind a module registered as one.
        if (fileType == kTemplateFileType || IsTemplateKind(fileType)) SetHeaderWord(h, 4, static_cast<std::uint16_t>(HeaderWord(h, 4) | 0x40));
        // The application preference may ask for the state as a plain pair
        // would give it.
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        const bool asPlain = plain || (preferences && (preferences->flags174 & kPreferencePlainVersionState));
        const bool flagState = !QuietDocumentRead && asPlain && state.version < 65;
        document->documentFlags = static_cast<std::uint16_t>(flagState ? document->documentFlags | kStateVersionFlag
                                                                       : document->documentFlags & ~kStateVersionFlag);
        document->formatRevision = NotedFormatVersion(state.version);
        if (DocumentBlockState* blocks = GetDocumentBlockState(slot)) {
            DisposeHandleAndClear(&blocks->freeList);
            blocks->blockCount = state.fileBlocks;
            blocks->linkWidth = DocumentLinkWidth;
        }
        if (state.version > 47) LoadDocumentMemoryCopy();
        ResetBlockStreams();
        error = SeekBlockStream(kDocumentStream, 3);
    }
    const std::uint16_t initialStep = HeaderWord(h, 62);
    if (!error) error = ReadSections(fileType);
    ReleaseDocumentMemoryCopy(!error);
    if (!error && state.version < 64) RebuildOlderRunarounds(document);
    if (!error && state.version < 64) error = CompleteOlderStories(document, slot);
    if (!error) {
        // The step is the reader's running state; the document keeps the
        // value it was stored with, so that it saves as it was read.
        SetHeaderWord(h, 62, initialStep);
        // New items are numbered above every item read; the spreads made
        // for reading take no numbers of the document's.
        std::uint32_t highest = savedCounter;
        for (std::int32_t i = 0; i < GetHandleSize(document->spreadList) / 4; i++) {
            SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(document->spreadList)[i]);
            for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
                highest = std::max(highest, item->itemNumber);
            for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next))
                highest = std::max(highest, group->itemNumber);
        }
        h.itemCounter = highest;
        // Preference stamps against the application's.
        std::uint32_t application[3];
        GetApplicationStamps(application);
        // Files of this byte order older than version 63 kept no frame data
        // to compare.
        if (!state.big && state.version < 63) SetHeaderLong(h, 208, static_cast<std::int32_t>(application[2]));
        const bool hyphenationDiffers = (HeaderWord(h, 4) & 0x80) && static_cast<std::uint32_t>(HeaderLong(h, 112)) != application[0];
        const bool kerningDiffers = static_cast<std::uint32_t>(HeaderLong(h, 116)) != application[1];
        const bool frameDiffers = static_cast<std::uint32_t>(HeaderLong(h, 208)) != application[2];
        const bool stampsDiffer = hyphenationDiffers || kerningDiffers || frameDiffers;
        error = ApplyDocumentFontLists(document);
        // Whether the document's tables give way to the application's: the
        // answer was to use them, or, with no question asked, a hyphenation
        // or kerning stamp differed.
        bool replaceTables = false;
        bool adoptStamps = false;
        bool kerningRefused = false;
        // Until the answer is to keep its own, the document composes with
        // the application's tables.
        document->cacheFlags = static_cast<std::uint16_t>(document->cacheFlags & ~kDocumentTablesServe);
        if (!error && stampsDiffer) {
            bool keep = false;
            const bool asked = state.version >= 57 && !QuietDocumentRead;
            if (asked) {
                if (DocumentOpenFlags & 0x08) {
                    keep = (DocumentOpenFlags & 0x10) != 0;
                } else {
                    // A module may answer for the user; a choice it leaves
                    // above 1 hands the question back.
                    std::uint16_t choice = 2;
                    if (IsCallbackSubscribed(kCallbackNonmatchingPreferences) > 0) {
                        NonmatchingPreferencesRecord record{kCallbackNonmatchingPreferences, 0, kPreferencesChoiceKeep, 0};
                        DispatchModuleCallback(kTargetFirstEligible, kCallbackNonmatchingPreferences, &record);
                        choice = record.choice;
                    }
                    if (choice == kPreferencesChoiceKeep) keep = true;
                    else if (choice == kPreferencesChoiceUseProgram) keep = false;
                    else keep = PreferencesAsker && !PreferencesAsker();
                }
            }
            if (keep) {
                error = ReadDocumentOwnTables(state.version, &kerningRefused);
                // Its damaged kerning and tracking gave way to the
                // application's: the text is composed again with them.
                if (!error && kerningRefused) {
                    SetHeaderLong(h, kKerningStampOffset, static_cast<std::int32_t>(application[1]));
                    replaceTables = true;
                }
            } else {
                SetHeaderLong(h, 112, static_cast<std::int32_t>(application[0]));
                SetHeaderLong(h, 116, static_cast<std::int32_t>(application[1]));
                SetHeaderLong(h, 208, static_cast<std::int32_t>(application[2]));
                replaceTables = asked || hyphenationDiffers || kerningDiffers;
                adoptStamps = !asked;
            }
        }
        bool raised = false;
        bool fontsMissing = false;
        Handle missingFonts = kNoHandle;
        if (!error) {
            raised = CheckHyphenationLanguages(document);
            const bool specialsMissing =
                state.version >= 54 && ModuleSpecialCharactersMissing(document, state.big, state.version, h.documentVersion);
            const bool exceptionsChanged = CheckHyphenationExceptionsState(0);
            bool reflowDue = raised || replaceTables || (HeaderWord(h, 4) & 0x10) || h.documentVersion > 10 ||
                             exceptionsChanged || specialsMissing;
            // Alt held: a document composed with other text settings takes
            // the program's and is composed again, without the old-document
            // message.
            const bool textSettingsTaken = Held(0x12) && TakeApplicationTextSettings(h);
            if (textSettingsTaken) reflowDue = true;
            if (raised && !textSettingsTaken) Report(21);
            for (std::int32_t i = 0; i < CountSpreadListEntries(); i++)
                if (SpreadRecord* spread = GetSpreadListEntry(i)) InvalidateStoriesForFonts(spread, reflowDue);
            // The fonts the document names but this machine lacks; the
            // document remembers that it was left with some, so that its
            // text is composed again once they are there.
            if (InstalledFontsKnown()) {
                missingFonts = NewFontNameList();
                if (missingFonts == kNoHandle) error = -108;
                else fontsMissing = CheckDocumentFonts(document, missingFonts);
            }
            const bool composeAgain = fontsMissing || exceptionsChanged || specialsMissing;
            SetHeaderWord(h, 4, static_cast<std::uint16_t>(composeAgain ? HeaderWord(h, 4) | 0x10 : HeaderWord(h, 4) & ~0x10));
            SetDocumentHasMissingFonts(slot, fontsMissing);
            // The tables are checked as read: minor damage is repaired, and
            // serious damage lets the user give up the open.
            document->changeFlags = textSettingsTaken ? kChangedNoPrompt : kChangedReadUnchanged;
            const std::int16_t check = error ? 0 : CheckDocumentTables(kCheckOnOpen);
            if (check == kDocumentSeriouslyDamaged) {
                if (AskOnDamage(kAlertDocumentDamaged) == kDamageAnswerAbort) error = kErrorUserAborted;
            } else if (check > 0 && !(check & 0xFF94)) {
                AskOnDamage(kAlertDocumentNeedsRepair);
                CheckDocumentTables(kCheckRepair);
                document->changeFlags = kChangedPrompt;
            } else if (kerningRefused) {
                // Repaired already: the damaged tables were left for the
                // application's.
                AskOnDamage(kAlertDocumentNeedsRepair);
                document->changeFlags = kChangedPrompt;
            }
            if (!error) {
                if (replaceTables) document->changeFlags |= kChangedNoPrompt;
                // Missing fonts are reported unless the opener asked for
                // no alerts or no Missing Fonts report, or reads the file
                // only as a source.
                if (fontsMissing) {
                    if (!(DocumentOpenFlags & 0x06) && !QuietDocumentRead) RunMissingFontsDialog(missingFonts, 0);
                    document->changeFlags |= kChangedNoPrompt;
                }
                if (adoptStamps) {
                    if (!(DocumentOpenFlags & 0x02)) Report(22);
                    document->changeFlags |= kChangedNoPrompt;
                }
            }
        }
        DisposeHandleAndClear(&missingFonts);
        if (!error && h.documentVersion > 10) {
            h.documentVersion = 10;
            if (!(DocumentOpenFlags & 0x02)) Report(90);
            document->changeFlags |= kChangedNoPrompt;
        }
    }
    const bool takenOffFile = state.big || (Held(0x10) && Held(0x11));
    // Control held while opening: the pictures are read again from their
    // files, and the document counts as changed.
    const bool reread = !error && Held(0x11);
    if (!error) {
        if (HeaderWord(h, 8) & 1) document->documentFlags = static_cast<std::uint16_t>(document->documentFlags | kStateLocked);
        // The method records the document was hyphenated with are checked
        // against the methods registered now.
        InstallDocumentHyphenationMethods(false);
        // Spread and page numbers are not stored: they are made again, so
        // that the pages read are numbered, drawn and found.
        RenumberPages();
        if (IsFacingDocument()) UpdatePageSideFlags();
        if (state.big && state.version <= 56)
            for (std::int32_t i = 0; i < CountSpreadListEntries(); i++)
                FixEmptyStoryAttributes(state.version, GetSpreadListEntry(i), 0);
        if (reread) {
            RereadDocumentPictures(slot);
            document->changeFlags = kChangedPrompt;
        }
        // Text the checks above asked to be composed again is composed now,
        // before the document is first shown.
        ReflowChangedText(0);
        ApplyOpenedView(h, fileType == MakeFourCharCode("ZVL\0"));
    }
    // The items leave the file, their picture paths made from the pictures
    // as they are now.
    if (!error && takenOffFile) error = TakeItemsOffFile(document, state.big);
    if (!error) {
        // Converted files and Shift+Control: the file is given up; a copy
        // of a template the program made for this document goes with it.
        if (takenOffFile) {
            const std::string copy = GetTemporaryDocumentCopy(slot);
            if (!copy.empty()) {
                CloseFileReference(file);
                DeleteFileByName(0, kRootDirectoryId, copy.c_str());
                ForgetTemporaryDocumentCopy(slot);
                document->documentFileRef = 0;
                document->documentFlags = static_cast<std::uint16_t>(document->documentFlags | kDocumentFlagNoFile);
            }
            if (DocumentBlockState* blocks = GetDocumentBlockState(slot)) DisposeHandleAndClear(&blocks->freeList);
            document->changeFlags = kChangedPrompt;
            // As a template copy keeps the temporary folder, a document
            // taken off its file forgets the folder it was opened from.
            const ApplicationPreferences* preferences = GetApplicationPreferences();
            if (preferences && (preferences->flags216 & kPreferenceKeepTemporaryFolder)) document->openedFromDirectory = 0;
        }
        // The palette shows the pages read, when it is kept up to date.
        InvalidateLayoutPalette();
        if (state.big) DocumentByteOrder = kByteOrderIntel;
        if (SettleTrappingSettings(h)) document->changeFlags |= kChangedNoPrompt;
    }
    FreeLooseItems();
    // The bar goes with the read, unless it belongs to an operation around it.
    if (!barWasShown) UpdateProgressBar(100, 0);
    if (error) {
        DocumentByteOrder = kByteOrderIntel;
        DocumentLinkWidth = 4;
    }
    CurrentDocumentFile = 0;
    ReadingByteOrder = kByteOrderIntel;
    R = nullptr;
    CloseConversionNotice();
    BlockStreamError = error;
    return error;
}

std::int16_t DocumentOpen(const char* name, std::int16_t folderRef, std::int16_t fileRef, FourCharCode fileType) {
    const std::int16_t previous = CurrentDocumentSlot;
    std::int16_t slot = CurrentDocumentSlot;
    if (name) {
        if (fileRef == 0) {
            std::string path;
            if (BuildFullPath(0, kRootDirectoryId, name, path) != kFileOk) path = name;
            std::int16_t error = OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionDefault, &fileRef);
            if (error) return error;
        }
        slot = CreateDocumentWindow(name);
        if (slot < 0) {
            CloseFileReference(fileRef);
            return -108;
        }
        SetCurrentDocument(slot);
        DocumentRecord* document = GetDocumentRecord(slot);
        document->openedFromDirectory = static_cast<std::uint16_t>(folderRef);
        document->documentDirectory = static_cast<std::uint16_t>(folderRef);
        SetHeaderWord(document->settings, 6,
                      static_cast<std::uint16_t>(fileType == MakeFourCharCode("VLTR") ? HeaderWord(document->settings, 6) | 0x1000
                                                                                      : HeaderWord(document->settings, 6) & ~0x1000));
        document->documentFlags = static_cast<std::uint16_t>(document->documentFlags & ~kDocumentFlagNoFile);
        document->documentFileRef = static_cast<std::uint16_t>(fileRef);
    } else if (DocumentRecord* document = GetDocumentRecord(slot)) {
        // Read again: only a template copy keeps its note that it has no file.
        if (!(HeaderWord(document->settings, 4) & 0x40))
            document->documentFlags = static_cast<std::uint16_t>(document->documentFlags & ~kDocumentFlagNoFile);
    }
    // The spreads and items the record holds give way to the file's.
    if (DocumentRecord* document = GetDocumentRecord(slot); document && document->spreadList) {
        std::vector<SpreadRecord*> spreads;
        for (std::int32_t i = 0; i < GetHandleSize(document->spreadList) / 4; i++)
            spreads.push_back(SpreadAt(DerefHandleAs<ItemRef>(document->spreadList)[i]));
        // Their references name the file given up, not the one read now.
        const bool kept = KeepDocumentFileCopies(true);
        for (SpreadRecord* spread : spreads)
            if (spread) DisposeSpreadRecord(spread);
        KeepDocumentFileCopies(kept);
        ResizeHandle(document->spreadList, 0);
    }
    DocumentSlotBeingRead = slot;
    const std::int16_t error = DocumentRead(fileType);
    DocumentSlotBeingRead = -1;
    if (!error) {
        // Links that update always show what their sources hold now.
        UpdateAutomaticLinks();
        return 0;
    }
    if (error == 1) DocumentOpenFlags |= 0x02;
    ReleaseDocumentMemoryCopy(false);
    // A document that could not be read is closed with its file.
    if (DocumentRecord* document = GetDocumentRecord(slot); document && document->self) {
        const std::int16_t file = static_cast<std::int16_t>(document->documentFileRef);
        DisposeDocument(document);
        if (file != 0) CloseFileReference(file);
        ReleaseDocumentBlockState(slot);
    }
    if (name) SetCurrentDocument(previous);
    BlockStreamError = error;
    return error;
}

// --- Shared with the writer ---------------------------------------------------------

std::uint16_t ShiftItemKey(std::uint16_t value, std::uint16_t version) {
    const std::int16_t signedValue = static_cast<std::int16_t>(value);
    const std::uint16_t shifted = static_cast<std::uint16_t>(signedValue >> 1);
    if (version < 65) return shifted;
    return static_cast<std::uint16_t>(value << 15 | shifted);
}

std::int32_t MaskItemCount(ItemMask* mask, std::int32_t count) {
    const std::int32_t masked = count ^ static_cast<std::int16_t>(mask->key);
    mask->key = static_cast<std::uint16_t>(mask->key - (mask->step + 1));
    return masked;
}

bool IsOwnPathShape(std::uint8_t shape) { return ShapeInMask(shape, kOwnPathShapeMask); }
bool IsLineShape(std::uint8_t shape) { return ShapeInMask(shape, kLineShapeMask); }

// --- Reading a file as a source of tables ------------------------------------------
//
// The section readers keep what they read in a document record; a source of
// tables (Append) has none, so they read into a record of their own whose
// tables are handed over, or freed, when the read ends.

namespace {

class SourceRead {
public:
    explicit SourceRead(const HeaderSummary& summary) : record_(new DocumentRecord{}), previous_(R) {
        state_.document = record_.get();
        state_.summary = summary;
        state_.version = summary.formatVersion;
        state_.big = summary.byteOrder == kByteOrderMotorola;
        std::int32_t length = 0;
        GetFileLength(CurrentDocumentFile, &length);
        state_.fileBlocks = length / kBlockSize;
        R = &state_;
    }
    ~SourceRead() {
        DocumentRecord* d = record_.get();
        if (d->paragraphStyles) DisposeParaStyleList(d->paragraphStyles);
        d->paragraphStyles = kNoHandle;
        if (d->colorList) DisposeColorList(d->colorList);
        d->colorList = kNoHandle;
        for (std::int32_t t = 0; t < kDocumentTableCount; t++) {
            Handle h = GetDocumentTable(d, static_cast<DocumentTable>(t));
            if (h != kNoHandle) FreeHandle(h);
            SetDocumentTable(d, static_cast<DocumentTable>(t), kNoHandle);
        }
        R = previous_;
    }
    DocumentRecord* Record() { return record_.get(); }
    // Hands a table over: the record forgets it.
    Handle Take(DocumentTable table) {
        Handle h = GetDocumentTable(record_.get(), table);
        SetDocumentTable(record_.get(), table, kNoHandle);
        return h;
    }

private:
    ReadState state_;
    std::unique_ptr<DocumentRecord> record_;
    ReadState* previous_;
};

}  // namespace

std::int16_t SkipSourceLeadingSections(const HeaderSummary& summary) {
    SourceRead read(summary);
    std::int16_t error = ReadSavedVersionList();
    if (!error) error = ReadPrintSections();
    if (!error) error = ReadAuxDictionaryRef();
    return error;
}

std::int16_t ReadSourceFontLists(const HeaderSummary& summary, Handle* fontList1, Handle* fontList2) {
    SourceRead read(summary);
    const std::int16_t error = ReadFontLists();
    if (error) return error;
    if (fontList1) *fontList1 = read.Take(kTableFontList1);
    if (fontList2) *fontList2 = read.Take(kTableFontList2);
    return 0;
}

std::int16_t ReadSourceTables(const HeaderSummary& summary, SourceTables* out) {
    *out = SourceTables{};
    SourceRead read(summary);
    DocumentRecord* d = read.Record();
    std::int16_t error = ReadColorSection();
    if (!error) error = ReadStyleSheetSection();
    if (!error) error = ReadHJSection();
    if (!error && R->version >= 64) error = ReadInto(kTableDashes, 54, sizeof(DashStyleRecord));
    if (!error && R->version >= 64) error = ReadInto(kTableLists, 55, kListDefinitionSize);
    if (error) return error;
    // A table the colour owner could not take as a list brings no colours.
    out->colours = d->colorList;
    d->colorList = kNoHandle;
    out->paraStyles = read.Take(kTableParaStyles);
    out->charStyles = read.Take(kTableCharStyles);
    out->hjs = read.Take(kTableHJs);
    out->dashes = read.Take(kTableDashes);
    out->lists = read.Take(kTableLists);
    return 0;
}
