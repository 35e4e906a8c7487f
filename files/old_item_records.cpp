#include "files/old_item_records.h"

#include <cstring>
#include <vector>

#include "model/tagged_data.h"

namespace {

constexpr Fixed kOne = 0x10000;

std::uint16_t Get16(const std::uint8_t* bytes, std::int32_t at) {
    std::uint16_t value;
    std::memcpy(&value, bytes + at, 2);
    return value;
}
std::uint32_t Get32(const std::uint8_t* bytes, std::int32_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes + at, 4);
    return value;
}
void Put16(std::uint8_t* bytes, std::int32_t at, std::uint32_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(bytes + at, &v, 2);
}
void Put32(std::uint8_t* bytes, std::int32_t at, std::uint32_t value) { std::memcpy(bytes + at, &value, 4); }
void Move32(const std::uint8_t* from, std::int32_t source, std::uint8_t* to, std::int32_t target) {
    Put32(to, target, Get32(from, source));
}

// Stored codes 0-16 of versions 48-62: class, sub-code, conversion code.
constexpr OldItemCode kOldCodes[] = {
    {2, 0, 0},  {2, 1, 1},  {0, 2, 2},  {3, 2, 3},  {6, 2, 4},  {4, 2, 5},  {4, 3, 6},  {4, 4, 7},  {4, 5, 8},
    {4, 6, 9},  {0, 0, 2},  {1, 2, 11}, {5, 2, 12}, {5, 3, 13}, {5, 4, 14}, {5, 5, 15}, {5, 6, 16},
};
constexpr std::int32_t kKindPartLengths[] = {2, 30, 22, 92, 108, 108, 38};

constexpr std::uint16_t kRoundedShapeBits = 0x0600;
// Rounded boxes by bits 9-10 of the flags: square corners, concave, bevelled.
std::uint8_t RoundedShape(const std::uint8_t* work) {
    switch ((Get16(work, 32) & kRoundedShapeBits) >> 9) {
    case 1: return 8;
    case 2: return 7;
    default: return 6;
    }
}

struct Assignment {
    std::uint8_t kind;
    std::uint8_t shape;  // 0xFF: by the rounded-shape bits
    bool geometry;
    bool radius;
};
Assignment AssignmentOf(const std::uint8_t* work) {
    const std::uint8_t code = work[0];
    switch (code) {
    case 0: return {0, 1, true, false};
    case 1: return {0, 2, true, false};
    case 2: return {1, 0, false, false};
    case 3: {
        const std::uint8_t sub = work[35];
        if (sub == 2) return {3, 5, true, false};
        if (sub == 3) return {3, 0xFF, true, true};
        if (sub == 4) return {3, 9, true, false};
        return {3, 11, false, false};
    }
    case 4: return {5, 5, true, false};
    case 5: return {0, 5, true, false};
    case 6: return {0, 0xFF, true, true};
    case 7: return {0, 9, true, false};
    case 8: return {0, 11, true, false};
    case 11: return {2, 5, true, false};
    case 12: return {4, 5, true, true};
    case 13: return {4, 0xFF, true, true};
    case 14: return {4, 9, true, true};
    case 15: return {4, 11, true, false};
    default: return {0, 0, false, false};
    }
}

constexpr std::uint32_t kTagBlend = MakeTag("VZBK");
constexpr std::uint32_t kTagOldName = MakeTag("Vnan");
constexpr std::uint32_t kTagName = MakeTag("Vnam");
constexpr std::int32_t kEntryHead = 12;

// The tagged data's blend and old name attachments; the number an old name
// carried, 0 without one.
std::int16_t ConvertItemAttachments(Handle tags, std::uint32_t* number) {
    *number = 0;
    if (tags == kNoHandle) return 0;
    const auto* bytes = DerefHandleAs<std::uint8_t>(tags);
    const std::int32_t size = GetHandleSize(tags);
    std::vector<std::uint8_t> out;
    bool blendSeen = false;
    for (std::int32_t at = 0; at + kEntryHead <= size;) {
        const std::uint32_t length = Get32(bytes, at);
        const std::uint32_t tag = Get32(bytes, at + 4);
        const std::int32_t padded = static_cast<std::int32_t>(length + (length & 1));
        if (padded > size - at - kEntryHead) return -1;
        std::vector<std::uint8_t> entry(bytes + at, bytes + at + kEntryHead + padded);
        if (tag == kTagBlend && !blendSeen) {
            blendSeen = true;
            if (length >= 12) entry[kEntryHead + 11] = 0;
        }
        if (tag == kTagOldName && length >= 4) {
            *number = Get32(bytes, at + kEntryHead);
            const std::uint32_t nameLength = length - 4 < 32 ? length - 4 : 32;
            std::vector<std::uint8_t> name(kEntryHead, 0);
            Put32(name.data(), 0, nameLength);
            Put32(name.data(), 4, kTagName);
            Put32(name.data(), 8, Get32(bytes, at + 8));
            name.insert(name.end(), bytes + at + kEntryHead + 4, bytes + at + kEntryHead + 4 + nameLength);
            if (nameLength & 1) name.push_back(0);
            entry = name;
        }
        out.insert(out.end(), entry.begin(), entry.end());
        at += kEntryHead + padded;
    }
    if (!ResizeHandle(tags, static_cast<std::int32_t>(out.size()))) return -108;
    if (!out.empty()) std::memcpy(DerefHandle(tags), out.data(), out.size());
    return 0;
}

void ConvertScreen(std::uint8_t* item) {
    const std::uint8_t kind = item[354];
    Fixed frequency = static_cast<Fixed>(Get32(item, 360));
    Fixed angle = static_cast<Fixed>(Get32(item, 356));
    switch (kind) {
    case 0: frequency = 60 * kOne; angle = 45 * kOne; item[355] = 0; break;
    case 1: frequency = 60 * kOne; angle = 0; item[355] = 1; break;
    case 2: frequency = 30 * kOne; angle = 45 * kOne; item[355] = 1; break;
    case 3: frequency = 20 * kOne; angle = 45 * kOne; item[355] = 0; break;
    default: break;
    }
    if (kind != 0) item[354] = 7;
    if (frequency == 0) frequency = 60 * kOne;
    Put32(item, 356, static_cast<std::uint32_t>(angle));
    Put32(item, 360, static_cast<std::uint32_t>(frequency));
}

// The fields every kind part of a text box or module item begins with.
void ConvertKindPartStart(const std::uint8_t* w, std::uint8_t* item) {
    Move32(w, 148, item, 44);
    Move32(w, 152, item, 48);
    Put16(item, 52, w[156]);
    item[62] = w[157];
    for (std::int32_t at : {76, 80, 84, 88}) Move32(w, 158, item, at);
    Move32(w, 162, item, 96);
    Move32(w, 166, item, 296);
}

// The 92-byte kind part of a text box ends at work offset 223: the fields
// that would come from further on (368, 370, 376-378, 404, 406) keep a new
// text box's values.
void ConvertTextBoxPart(const std::uint8_t* w, std::uint8_t* item) {
    ConvertKindPartStart(w, item);
    item[300] = w[170];
    item[301] = w[171];
    Put16(item, 302, Get16(w, 172) & 0x3F);
    Move32(w, 174, item, 304);
    for (std::int32_t n = 0; n < 4; n++) Move32(w, 178 + 4 * n, item, 308 + 4 * n);
    Move32(w, 194, item, 324);
    Move32(w, 198, item, 328);
    item[332] = w[202];
    item[333] = w[203];
    Put16(item, 334, 0);
    for (std::int32_t n = 0; n < 4; n++) Move32(w, 204 + 4 * n, item, 336 + 4 * n);
    Put16(item, 352, Get16(w, 220));
    Put16(item, 354, Get16(w, 222));
    item[356] = 1;
    item[357] = 1;
    item[358] = 3;
    item[359] = 0;
    Put32(item, 360, 0);
    Put32(item, 364, 0);
    Put32(item, 372, 0);
    Put16(item, 380, 0);
    for (std::int32_t at : {384, 392, 400}) Put32(item, at, 0);
}

// The kind part of a module item ends before its fields at 304 and 306,
// which keep a new module item's values.
void ConvertModulePart(const std::uint8_t* w, std::uint8_t* item) {
    ConvertKindPartStart(w, item);
    Put32(item, 300, 0);
    item[307] = 0;
}

void ConvertLinePart(const std::uint8_t* w, std::uint8_t* item) {
    Put16(item, 52, Get16(item, 2));
    Put32(item, 48, Get32(item, 4));
    Put16(item, 2, 1);
    Put32(item, 4, kOne);
    Move32(w, 148, item, 44);
    item[60] = static_cast<std::uint8_t>((item[60] & ~0x01) | (Get16(w, 10) & 0x01));
    item[62] = w[152];
    item[61] = 0;
    Put32(item, 96, 0);
    item[60] = static_cast<std::uint8_t>((item[60] & ~0x3C) | ((w[153] & 0x0F) << 2));
}

void ConvertGroupPart(const std::uint8_t* w, std::uint8_t* item) {
    Move32(w, 148, item, 44);
    Move32(w, 152, item, 48);
    Put16(item, 52, w[156]);
    item[62] = w[157];
    Put16(item, 296, Get16(w, 158));
    Put16(item, 298, Get16(w, 160) & 0x0F);
    Put32(item, 300, 0);
}

// A spread's kind part holds only its first field: the others (300, 316,
// 318) keep a new spread's values.
void ConvertSpreadPart(const std::uint8_t* w, std::uint8_t* item) { Put16(item, 296, Get16(w, 132)); }

void ConvertBoxPart(const std::uint8_t* w, std::uint8_t* item) {
    const std::uint16_t boxFlags = Get16(w, 230);
    Move32(w, 148, item, 44);
    Move32(w, 152, item, 48);
    Put16(item, 52, w[156]);
    item[62] = w[157];
    for (std::int32_t at : {76, 80, 84, 88}) Move32(w, 158, item, at);
    item[70] = (boxFlags & 0x2000) ? 1 : 0;
    if (item[68] > 1) Move32(w, 236, item, 108);
    Move32(w, 162, item, 96);
    Put16(item, 296, boxFlags & ~(0x0100 | 0x2000 | 0x4000));
    item[298] = w[167];
    item[299] = w[180];
    Move32(w, 168, item, 300);
    Move32(w, 172, item, 304);
    Put16(item, 312, 0);
    Move32(w, 176, item, 308);
    Put16(item, 314, w[181]);
    for (std::int32_t n = 0; n < 9; n++) Move32(w, 182 + 4 * n, item, 316 + 4 * n);
    item[352] = w[218];
    item[353] = w[219];
    item[354] = w[220];
    item[355] = w[221];
    Move32(w, 222, item, 356);
    Move32(w, 226, item, 360);
    ConvertScreen(item);
    Put32(item, 364, 0);
    item[368] = 1;
    item[369] = item[370] = item[371] = 0;
    Put32(item, 404, 0x1999);
    Put32(item, 396, 0);
    Put32(item, 408, 0);
    for (std::int32_t at = 376; at < 392; at += 4) Put32(item, at, 0);
    Put16(item, 400, 0);
    Put16(item, 402, 0);
    Put32(item, 372, 2 * kOne);
    Put32(item, 392, 2 * kOne);
    Move32(w, 232, item, 412);
    Put32(item, 416, 0);
    Put16(item, 420, 0);
    Put16(item, 422, 0);
    for (std::int32_t at : {424, 428, 432}) Put32(item, at, 0);
    std::memset(item + 436, 0, 16);
}

}  // namespace

bool DecodeOldItemCode(std::uint8_t storedCode, OldItemCode* out) {
    if (storedCode >= sizeof kOldCodes / sizeof kOldCodes[0]) return false;
    *out = kOldCodes[storedCode];
    return true;
}

std::int32_t OldItemKindPartLength(std::uint8_t itemClass) {
    return itemClass < sizeof kKindPartLengths / sizeof kKindPartLengths[0] ? kKindPartLengths[itemClass] : -1;
}

void OldItemKindAndShape(const std::uint8_t* work, std::uint8_t* kind, std::uint8_t* shape) {
    const Assignment a = AssignmentOf(work);
    *kind = a.kind;
    *shape = a.shape == 0xFF ? RoundedShape(work) : a.shape;
}

void ConvertOldBoxRecord(const std::uint8_t oldBox[112], std::uint8_t work[kOldItemWorkSize]) {
    std::memcpy(work + 132, oldBox, 26);
    Move32(oldBox, 26, work, 158);
    Move32(oldBox, 30, work, 162);
    Move32(oldBox, 34, work, 36);
    std::uint16_t flags = static_cast<std::uint16_t>((Get16(work, 32) & ~kRoundedShapeBits) | ((oldBox[38] & 3) << 9));
    work[167] = oldBox[39];
    Move32(oldBox, 40, work, 168);
    std::memcpy(work + 172, oldBox + 44, 8);
    work[180] = oldBox[52];
    work[181] = oldBox[53];
    std::memcpy(work + 182, oldBox + 54, 36);
    std::memcpy(work + 218, oldBox + 90, 4);
    Move32(oldBox, 94, work, 222);
    Move32(oldBox, 98, work, 226);
    const std::uint16_t boxFlags = Get16(oldBox, 102);
    Put16(work, 230, boxFlags & ~0x4000);
    if (boxFlags & 0x4000) flags |= 0x1000;
    Put16(work, 32, flags);
    Move32(oldBox, 104, work, 232);
    Move32(oldBox, 108, work, 236);
}

std::int16_t ConvertOldItemRecord(const std::uint8_t work[kOldItemWorkSize], Handle tags,
                                  std::uint8_t item[kConvertedItemRecordSize]) {
    std::uint32_t number = 0;
    const std::int16_t error = ConvertItemAttachments(tags, &number);
    if (error) return error;
    const Assignment a = AssignmentOf(work);
    std::uint8_t kind = 0, shape = 0;
    OldItemKindAndShape(work, &kind, &shape);
    // The head: every field is the old record's or a default.
    const std::uint16_t flags = Get16(work, 10);
    std::memset(item, 0, 148);
    Put16(item, 0, flags & 0x1F);
    Put16(item, 2, work[1]);
    Move32(work, 2, item, 4);
    Put32(item, 8, number);
    Move32(work, 6, item, 12);
    Move32(work, 12, item, 16);
    Move32(work, 16, item, 20);
    Move32(work, 20, item, 24);
    Put16(item, 36, Get16(work, 28));
    Put16(item, 38, Get16(work, 30));
    Put16(item, 40, Get16(work, 32) & ~(0x0200 | 0x0400 | 0x1000));
    item[42] = kind;
    item[43] = shape;
    Put16(item, 140, (flags >> 7) & 0x1FF);
    switch (flags & 0x60) {
    case 0x20: item[68] = 0; break;
    case 0x00: item[68] = 1; Put16(item, 100, 0); break;
    case 0x40: item[68] = 5; Put16(item, 100, 8); break;
    default: item[68] = 5; Put16(item, 100, 13); break;
    }
    Put32(item, 56, kOne);
    item[60] = (kind == 0 && shape >= 1 && shape <= 4) ? 2 : 0;
    Put32(item, 72, 2 * kOne);
    Put32(item, 92, kOne);
    Put32(item, 104, 0x1999);
    if (a.geometry) std::memcpy(item + 112, work + 132, 16);
    Put32(item, 128, a.radius ? Get32(work, 36) : 0);
    // The run-time area of the record (148-295) is the reader's.
    std::memset(item + 148, 0, 148);
    switch (kind) {
    case 0:
        if (shape >= 1 && shape <= 4) ConvertLinePart(work, item);
        else ConvertBoxPart(work, item);
        break;
    case 1: ConvertSpreadPart(work, item); break;
    case 2: ConvertGroupPart(work, item); break;
    case 3: ConvertTextBoxPart(work, item); break;
    case 4: ConvertBoxPart(work, item); break;
    case 5: ConvertModulePart(work, item); break;
    default: break;
    }
    return 0;
}

std::int16_t ConvertOldTaggedData(Handle list) {
    if (list == kNoHandle) return 0;
    const auto* bytes = DerefHandleAs<std::uint8_t>(list);
    const std::int32_t size = GetHandleSize(list);
    std::vector<std::uint8_t> out;
    for (std::int32_t at = 0; at < size;) {
        if (size - at < 6) return -1;
        const std::uint16_t length = Get16(bytes, at);
        const std::int32_t padded = length + (length & 1);
        if (padded > size - at - 6) return -1;
        std::uint8_t head[kEntryHead];
        Put32(head, 0, length);
        std::memcpy(head + 4, bytes + at + 2, 4);
        Put32(head, 8, 3);
        out.insert(out.end(), head, head + kEntryHead);
        out.insert(out.end(), bytes + at + 6, bytes + at + 6 + padded);
        at += 6 + padded;
    }
    if (!ResizeHandle(list, static_cast<std::int32_t>(out.size()))) return -108;
    if (!out.empty()) std::memcpy(DerefHandle(list), out.data(), out.size());
    return 0;
}

void PlaceConvertedItemRecord(const std::uint8_t converted[kConvertedItemRecordSize],
                              std::uint8_t record[kConvertedItemRecordSize]) {
    const std::uint8_t* c = converted;
    std::memset(record, 0, kConvertedItemRecordSize);
    std::memcpy(record, c, 148);
    // The trap codes stay where the stored layout has them; the other
    // geometry words are not kept.
    std::memset(record + 132, 0, 8);
    std::memset(record + 144, 0, 4);
    switch (c[42]) {
    case 2:  // members, flags and word
    case 5:  // the module's creator and settings
        std::memcpy(record + 296, c + 296, 12);
        break;
    case 3:
        // Chain links, recomposition state, flags, first character, gutter
        // and insets lie where the stored layout has them.
        std::memcpy(record + 296, c + 296, 36);
        record[340] = c[332];  // columns
        record[341] = c[333];  // vertical alignment
        Put16(record, 342, Get16(c, 334));
        Move32(c, 336, record, 332);  // text angle
        Move32(c, 340, record, 336);  // text skew
        Move32(c, 344, record, 344);
        Move32(c, 348, record, 348);
        std::memcpy(record + 352, c + 352, 4);  // anchored count, automatic box flags
        break;
    case 4: {
        constexpr std::int32_t kSettings = 300;  // the program's picture settings block
        Move32(c, 300, record, 296);             // picture record reference
        Put16(record, 412, Get16(c, 296));       // picture flags
        record[414] = c[298];                    // colour class
        std::memcpy(record + kSettings + 32, c + 304, 8);  // the picture frame
        Put16(record, kSettings + 40, Get16(c, 314));      // picture colour
        Move32(c, 316, record, kSettings + 0);   // angle
        Move32(c, 320, record, kSettings + 4);   // skew
        Move32(c, 324, record, kSettings + 8);   // offsets
        Move32(c, 328, record, kSettings + 12);
        Move32(c, 332, record, kSettings + 44);  // shade
        Move32(c, 336, record, kSettings + 16);  // scales
        Move32(c, 340, record, kSettings + 20);
        Move32(c, 344, record, kSettings + 24);  // resolution factors
        Move32(c, 348, record, kSettings + 28);
        record[kSettings + 50] = c[354];         // which screen values are the picture's own
        record[kSettings + 51] = c[355];         // screen function
        Move32(c, 356, record, kSettings + 52);  // screen angle
        Move32(c, 360, record, kSettings + 56);  // screen frequency
        // The clipping settings lie where the record keeps them.
        std::memcpy(record + 364, c + 364, 48);
        Move32(c, 412, record, 360);             // content tagged-data reference
        break;
    }
    default: break;
    }
}
