// Field maps of the document's table records, taken from the native record
// structures, for building stored records of either byte order by hand: each
// numeric field gets its own value, written at its offset in the layout's
// byte order, and the name goes in as the layout stores it (length-prefixed
// in the other platform's character set for big-endian files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "colour/colour_info.h"
#include "colour/print_settings.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/text_records.h"
#include "pictures/picture_box.h"
#include "stored_layouts.h"
#include "text/style_records.h"
#include "typography/list_definitions.h"

namespace fields {

// A field's value is a pattern of its place in the map, unless the reader
// holds the field to a range: then it is the value given (plus the record's
// number), whose bytes still differ from one another where they can.
struct Field {
    std::size_t at;
    int width;  // 1, 2 or 4
    std::int64_t inRange = -1;
};

inline void Add(std::vector<Field>& to, std::size_t base, std::initializer_list<Field> list) {
    for (const Field& f : list) to.push_back({base + f.at, f.width, f.inRange});
}

inline void CharSet(std::vector<Field>& to, std::size_t base, bool whole = true) {
    using C = CharAttributeSet;
    Add(to, base,
        {{offsetof(C, font), 2}, {offsetof(C, style), 2}, {offsetof(C, size), 4}, {offsetof(C, scale), 4},
         {offsetof(C, color), 2}, {offsetof(C, flags), 2}, {offsetof(C, shade), 4}, {offsetof(C, kern), 4},
         {offsetof(C, track), 4}, {offsetof(C, baselineShift), 4}, {offsetof(C, specialKind), 4},
         {offsetof(C, trapValue), 4}, {offsetof(C, wordH), 2}, {offsetof(C, script), 1}, {offsetof(C, byte43), 1}});
    if (whole)
        Add(to, base,
            {{offsetof(C, wordI), 2}, {offsetof(C, wordJ), 2}, {offsetof(C, doNotConvert), 4}, {offsetof(C, wordL), 2},
             {offsetof(C, wordM), 2}});
}

inline void Rule(std::vector<Field>& to, std::size_t base) {
    Add(to, base,
        {{offsetof(ParaRule, width), 4}, {offsetof(ParaRule, style), 2}, {offsetof(ParaRule, color), 2},
         {offsetof(ParaRule, shade), 4}, {offsetof(ParaRule, fromLeft), 4}, {offsetof(ParaRule, fromRight), 4},
         {offsetof(ParaRule, offset), 4}});
}

inline void ParaSet(std::vector<Field>& to, std::size_t base) {
    using P = ParaAttributeSet;
    Add(to, base,
        {{offsetof(P, flags), 2}, {offsetof(P, byte2), 1}, {offsetof(P, alignment), 1}, {offsetof(P, dropCapLines), 1},
         {offsetof(P, dropCapChars), 1}, {offsetof(P, keepStartLines), 1}, {offsetof(P, keepEndLines), 1},
         {offsetof(P, hjIndex), 2}, {offsetof(P, reserved10), 1}, {offsetof(P, language), 1},
         {offsetof(P, leftIndent), 4}, {offsetof(P, firstIndent), 4}, {offsetof(P, rightIndent), 4},
         {offsetof(P, leading), 4}, {offsetof(P, spaceBefore), 4}, {offsetof(P, spaceAfter), 4},
         {offsetof(P, reserved36), 4}, {offsetof(P, tabList), 2}, {offsetof(P, reserved90), 2}});
    Rule(to, base + offsetof(P, ruleAbove));
    Rule(to, base + offsetof(P, ruleBelow));
}

// The words of a style sheet after its name (the key code and the modifier
// word, the working number, flags, based-on and next style, two carried words).
inline void SheetHeader(std::vector<Field>& to) {
    Add(to, 0, {{64, 2}, {66, 2}, {68, 2}, {70, 2}, {72, 2}, {74, 2}, {76, 4}, {80, 4}});
}

struct RecordMap {
    const char* what;
    std::int16_t templateId;
    std::size_t size;
    std::size_t nameAt;  // the name's field, or size when none
    std::vector<Field> fields;
    std::size_t secondNameAt = SIZE_MAX;  // a second name's field, or none
    bool nameAfter = false;  // the name follows the record, padded to even
    bool single = false;     // one record per block: what follows it is left alone
};

inline std::vector<RecordMap> CurrentRecords() {
    std::vector<RecordMap> maps;
    {
        RecordMap m{"paragraph style sheet", 47, kParaStyleBytes, 0, {}};
        SheetHeader(m.fields);
        Add(m.fields, 0,
            {{offsetof(ParaStyleRecord, charStyle), 2}, {offsetof(ParaStyleRecord, carried86), 2},
             {offsetof(ParaStyleRecord, tabResource), 2}, {offsetof(ParaStyleRecord, tabCount), 2},
             {offsetof(ParaStyleRecord, tabs), 4}});
        ParaSet(m.fields, offsetof(ParaStyleRecord, paragraph));
        CharSet(m.fields, offsetof(ParaStyleRecord, ownChars));
        maps.push_back(m);
    }
    {
        RecordMap m{"character style sheet", 61, kCharStyleBytes, 0, {}};
        SheetHeader(m.fields);
        CharSet(m.fields, offsetof(CharStyleRecord, attributes));
        maps.push_back(m);
    }
    {
        using H = HJRecord;
        RecordMap m{"H&J set", 48, kHJBytes, offsetof(H, name), {}};
        // The counts, zones and spaces within what the Edit H&J dialog sets,
        // each optimum between its minimum and maximum.
        Add(m.fields, 0,
            {{offsetof(H, workingNumber), 2}, {offsetof(H, flags), 2}, {offsetof(H, smallestWord), 1, 6},
             {offsetof(H, minBefore), 1, 2}, {offsetof(H, minAfter), 1, 3}, {offsetof(H, hyphensInRow), 1, 4},
             {offsetof(H, zone), 4, 0x00481234}, {offsetof(H, singleWord), 2}, {offsetof(H, autoHyphenate), 1},
             {offsetof(H, noCapitals), 1}, {offsetof(H, spaceMinimum), 4, 0x00011234},
             {offsetof(H, charMinimum), 4, 0xFFFF9ABC}, {offsetof(H, spaceOptimum), 4, 0x00021345},
             {offsetof(H, charOptimum), 4, 0x00001357}, {offsetof(H, spaceMaximum), 4, 0x00031456},
             {offsetof(H, charMaximum), 4, 0x00002468}, {offsetof(H, flushZone), 4, 0x00241357},
             {offsetof(H, carried), 4}});
        maps.push_back(m);
    }
    {
        RecordMap m{"tab stop", 62, sizeof(TabStop), sizeof(TabStop), {}};
        Add(m.fields, 0,
            {{offsetof(TabStop, kind), 1}, {offsetof(TabStop, alignOn), 1}, {offsetof(TabStop, fill), 2},
             {offsetof(TabStop, position), 4, 0x00481234}});  // 72.07 pt
        maps.push_back(m);
    }
    {
        using D = DashStyleRecord;
        RecordMap m{"dash or stripe", 54, sizeof(D), offsetof(D, name), {}};
        for (int s = 0; s < kDashStyleMaxSegments; s++) m.fields.push_back({offsetof(D, segments) + 4u * s, 4});
        Add(m.fields, 0,
            {{offsetof(D, id), 2}, {offsetof(D, kind), 1}, {offsetof(D, added), 1}, {offsetof(D, count), 2},
             {offsetof(D, proportional), 1}, {offsetof(D, stretchToCorners), 1}, {offsetof(D, name) + 64, 1},
             {offsetof(D, name) + 65, 1}, {offsetof(D, name) + 66, 1}, {offsetof(D, name) + 67, 1},
             {offsetof(D, patternLength), 4}, {offsetof(D, miterStyle), 2}, {offsetof(D, endcapStyle), 2}});
        maps.push_back(m);
    }
    {
        RecordMap m{"list definition", 55, kListDefinitionSize, 0, {}};
        Add(m.fields, 0, {{offsetof(ListDefinition, workingNumber), 2}, {offsetof(ListDefinition, flags), 2}});
        for (int e = 0; e < kListEntryCount; e++)
            Add(m.fields, offsetof(ListDefinition, entries) + sizeof(ListEntry) * e,
                {{offsetof(ListEntry, style), 2}, {offsetof(ListEntry, level), 1}, {offsetof(ListEntry, numbering), 1},
                 {offsetof(ListEntry, zero), 2}, {offsetof(ListEntry, formatAs), 2}});
        maps.push_back(m);
    }
    {
        RecordMap m{"character format", 51, sizeof(CharFormatRecord), sizeof(CharFormatRecord), {}};
        Add(m.fields, 0,
            {{offsetof(CharFormatRecord, useCount), 4}, {offsetof(CharFormatRecord, styleSheet), 2},
             {offsetof(CharFormatRecord, spare), 2}});
        CharSet(m.fields, offsetof(CharFormatRecord, attributes));
        maps.push_back(m);
    }
    {
        RecordMap m{"paragraph format", 50, sizeof(ParaFormatRecord), sizeof(ParaFormatRecord), {}};
        Add(m.fields, 0,
            {{offsetof(ParaFormatRecord, useCount), 4}, {offsetof(ParaFormatRecord, styleSheet), 2},
             {offsetof(ParaFormatRecord, spare), 2}});
        ParaSet(m.fields, offsetof(ParaFormatRecord, attributes));
        maps.push_back(m);
    }
    {
        using S = PrintSettingsRecord;
        RecordMap m{"print settings", 72, kPrintSettingsBlockSize, offsetof(S, descriptionName), {}};
        m.secondNameAt = offsetof(S, descriptionFile);
        Add(m.fields, 0,
            {{offsetof(S, blockFlags), 4}, {offsetof(S, styleIndex), 2}, {offsetof(S, reserved6), 2},
             {offsetof(S, jobFlags), 4}, {offsetof(S, positioning), 4}, {offsetof(S, paperSizeIndex), 2},
             {offsetof(S, resolution), 2}, {offsetof(S, frequency), 4}, {offsetof(S, bleed), 4},
             {offsetof(S, tileOverlap), 4}, {offsetof(S, paperWidth), 4}, {offsetof(S, paperHeight), 4},
             {offsetof(S, paperOffset), 4}, {offsetof(S, pageGap), 4}, {offsetof(S, scale), 4}});
        for (std::size_t p = 0; p < 8; p++) {
            using P = PrintPlateRecord;
            const std::size_t base = offsetof(S, plates) + sizeof(P) * p;
            Add(m.fields, base,
                {{offsetof(P, colorId), 2}, {offsetof(P, zero), 2}, {offsetof(P, printState), 1},
                 {offsetof(P, halftone), 1}, {offsetof(P, frequency), 4}, {offsetof(P, angle), 4}});
            for (std::size_t b = 0; b < 6; b++) m.fields.push_back({base + offsetof(P, flags) + b, 1});
        }
        maps.push_back(m);
    }
    {
        // The second print record: 82 bytes of 16-bit words.
        RecordMap m{"second print record", 73, 82, 82, {}};
        for (std::size_t at = 0; at < 82; at += 2) m.fields.push_back({at, 2});
        maps.push_back(m);
    }
    {
        using P = PictureFileRecordHead;
        RecordMap m{"picture file record", 77, sizeof(P), sizeof(P), {}};
        m.single = true;
        Add(m.fields, 0,
            {{offsetof(P, fileType), 4}, {offsetof(P, flags), 2}, {offsetof(P, modificationDate), 4},
             {offsetof(P, boundsTop), 4}, {offsetof(P, boundsLeft), 4}, {offsetof(P, boundsBottom), 4},
             {offsetof(P, boundsRight), 4}, {offsetof(P, volume), 2}, {offsetof(P, directory), 4},
             {offsetof(P, importInformation), 4}, {offsetof(P, reserved), 2}});
        maps.push_back(m);
    }
    return maps;
}

// The character attributes of the older records, up to their script byte:
// the colour and its shade bits are single bytes there.
inline void OlderCharSet(std::vector<Field>& to, std::size_t base) {
    Add(to, base,
        {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 1}, {13, 1}, {14, 2}, {16, 4}, {20, 4}, {24, 4}, {28, 4}, {32, 4}, {36, 4},
         {40, 2}, {42, 1}, {43, 1}});
}

inline void TabStops(std::vector<Field>& to, std::size_t base, int count) {
    for (int t = 0; t < count; t++) Add(to, base + 8u * t, {{0, 1}, {1, 1}, {2, 2}, {4, 4}});
}

// The records of versions before 64: the style sheet record of the published
// layout (306 bytes, its name after them), the pooled character (46 bytes)
// and paragraph (256 bytes) formats, and the 312-byte header's fields.
inline std::vector<RecordMap> OlderRecords() {
    std::vector<RecordMap> maps;
    for (const std::int16_t id : {7, 32}) {
        RecordMap m{"older style sheet", id, 306, 306, {}};
        m.nameAfter = true;
        Add(m.fields, 0, {{0, 2}, {2, 2}, {4, 2}, {6, 4}, {10, 4}, {14, 1}, {15, 1}});
        for (int v = 0; v < 6; v++) m.fields.push_back({16u + 4u * v, 4});
        Add(m.fields, 40, {{0, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}});
        for (int v = 0; v < 7; v++) m.fields.push_back({40u + 12u + 4u * v, 4});
        Add(m.fields, 40, {{40, 1}, {41, 1}, {42, 4}, {46, 4}, {50, 4}, {54, 4}, {58, 4}, {62, 1}, {63, 1}, {64, 4},
                           {68, 4}, {72, 4}, {76, 4}, {80, 4}, {84, 4}});
        TabStops(m.fields, 40 + 88, 20);
        Add(m.fields, 0, {{288, 2}, {290, 2}, {292, 2}, {294, 2}, {296, 2}, {298, 2}, {300, 2}, {302, 1}, {303, 1}, {304, 2}});
        maps.push_back(m);
    }
    for (const std::int16_t id : {10, 31}) {
        RecordMap m{"older character format", id, 46, 46, {{0, 2}}};
        OlderCharSet(m.fields, 2);
        maps.push_back(m);
    }
    {
        RecordMap m{"older paragraph format", 11, 256, 256, {{0, 2}}};
        using P = ParaAttributeSet;
        ParaSet(m.fields, 2);
        // The tab list index and the word after it are not stored here.
        std::erase_if(m.fields, [](const Field& f) { return f.at >= 2 + offsetof(P, tabList); });
        TabStops(m.fields, 90, 20);
        for (std::size_t at = 250; at < 256; at++) m.fields.push_back({at, 1});
        maps.push_back(m);
    }
    for (const std::int16_t id : {49, 5, 40}) {
        // The fixed part of a colour of an old colour table.
        using C = ColorInfoRecord;
        RecordMap m{"older colour", id, 50, 50, {}};
        Add(m.fields, 0, {{offsetof(C, id), 1}, {offsetof(C, screen), 1}});
        for (std::size_t w = 0; w < 14; w++) m.fields.push_back({offsetof(C, rgb) + 2 * w, 2});
        for (std::size_t b = offsetof(C, zero30); b < offsetof(C, marker); b++) m.fields.push_back({b, 1});
        m.fields.push_back({offsetof(C, marker), 2});
        maps.push_back(m);
    }
    for (const std::int16_t id : {4, 39}) {
        // What the program takes from the header's last part: 16 bytes, then
        // three values (at 284, 288 and 292) and the bytes and word at 296.
        RecordMap m{"older header", id, 312, 312, {}};
        Add(m.fields, 0, {{264, 4}, {268, 4}, {272, 4}, {276, 4}, {284, 4}, {288, 4}, {292, 4}, {296, 1}, {297, 1}, {298, 2}});
        maps.push_back(m);
    }
    return maps;
}

// A value for field f of record r that no other field holds in any byte.
// The value of field f of record r.
inline std::uint32_t ValueOf(const Field& field, std::size_t f, int r) {
    if (field.inRange >= 0) return static_cast<std::uint32_t>(field.inRange) + static_cast<std::uint32_t>(r);
    const std::uint32_t v = 0x11223344u + static_cast<std::uint32_t>(f) * 0x01030507u + static_cast<std::uint32_t>(r) * 0x5Bu;
    return field.width == 4 ? v : field.width == 2 ? (v & 0xFFFF) : (v & 0xFF);
}

// A record as the layout stores it: every field of the map with its value,
// the name in the layout's form.
inline stored::Bytes Record(const stored::Layout& l, bool big, const RecordMap& m, int r, const std::string& name) {
    stored::Bytes b(m.size, 0);
    for (std::size_t f = 0; f < m.fields.size(); f++) {
        const Field& field = m.fields[f];
        const std::uint32_t v = ValueOf(field, f, r);
        if (field.width == 4) l.Set32(b, field.at, v);
        else if (field.width == 2) l.Set16(b, field.at, static_cast<std::uint16_t>(v));
        else b[field.at] = static_cast<std::uint8_t>(v);
    }
    for (const std::size_t at : {m.nameAt, m.secondNameAt}) {
        if (at >= m.size) continue;
        if (big) {
            b[at] = static_cast<std::uint8_t>(name.size());
            for (std::size_t i = 0; i < name.size(); i++)
                b[at + 1 + i] = static_cast<std::uint8_t>(name[i]) == 0xE4 ? 0x8A : static_cast<std::uint8_t>(name[i]);
        } else {
            for (std::size_t i = 0; i < name.size(); i++) b[at + i] = static_cast<std::uint8_t>(name[i]);
        }
    }
    if (m.nameAfter) {
        if (big) b.push_back(static_cast<std::uint8_t>(name.size()));
        for (const char c : name) b.push_back(static_cast<std::uint8_t>(c) == 0xE4 && big ? 0x8A : static_cast<std::uint8_t>(c));
        if (!big) b.push_back(0);
        if (b.size() % 2) b.push_back(0);
    }
    return b;
}

}  // namespace fields
