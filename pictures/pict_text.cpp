// The PICT text opcodes: the font, face, size, ratio and character extra of
// the metafile's font (font numbers mapped through the font map), and the
// characters written with TextOut at QuickDraw's text location.

#include <algorithm>
#include <cstring>

#include "pictures/pict_state.h"
#include "platform/byte_order.h"
#include "platform/resource_manager.h"
#include "system/draw/metafile.h"

namespace pict {

namespace {

constexpr std::uint8_t kStepOpcodeData = 0x0A;
constexpr std::uint32_t kEntryBytes = 60;

const LogFont* MapEntry(std::uint32_t number) {
    const MetafileWriterState& w = Context().writer;
    if (number >= w.fontMapEntries) return nullptr;
    return reinterpret_cast<const LogFont*>(w.fontMap.data() + std::size_t(number) * kEntryBytes);
}

std::uint16_t DrawPictText(std::int16_t h, std::int16_t v, std::uint8_t count) {
    Conversion& c = Context();
    MetafileWriterState& w = c.writer;
    PictReadState& s = c.read;
    if (auto e = ApplyClipSlot(kSlotClip)) return e;
    if (auto e = SelectSlotObject(kSlotFont)) return e;
    if (auto e = EnsureBackgroundMode(1)) return e;
    std::uint32_t color = PackedColor(s.drawing);
    if (s.penMode == 49) {
        // Greyish text: halfway from the background, component by component.
        const std::uint32_t back = PackedColor(s.background), front = color;
        color = 0;
        for (int shift = 0; shift < 24; shift += 8)
            color |= ((((front >> shift) & 0xFF) + ((back >> shift) & 0xFF)) / 2) << shift;
    }
    if (auto e = EnsureTextColor(color)) return e;
    if (auto e = EnsureBackgroundColor(PackedColor(s.background))) return e;
    if (s.penMode >= 36 && s.penMode <= 51)
        if (auto e = EnsureBackgroundMode(3)) return e;
    w.textH = h;
    w.textV = v;
    std::uint8_t text[256] = {};
    if (count)
        if (auto e = ReadPictBytes(text, count)) return std::uint16_t(0x5800 | 0x5C | (e == kReadCancel ? 0x70 : 0));
    const std::uint8_t* table = GetConversionTable(kTableFromMacRoman);
    if (!table) {
        // A table that cannot be read, rather than one that is missing,
        // ends the conversion with the resource error itself.
        const ResourceError e = GetResourceError();
        return e != kResourceOk && e != kResourceNotFound ? std::uint16_t(e) : 0x0F38;
    }
    for (int i = 0; i < count; ++i) text[i] = table[text[i]];
    MetaRecord record(sys::kMetaTextOut);
    record.Add16(count);
    record.AddBytes(text, std::size_t(count + (count & 1)));
    record.Add16(v).Add16(h);
    if (auto e = WriteRecord(record)) return e;
    RestoreForegroundDrawing();
    return 0;
}

}  // namespace

std::uint16_t HandleTextOpcode(std::uint16_t op) {
    Conversion& c = Context();
    MetafileWriterState& w = c.writer;
    PictReadState& s = c.read;
    GdiObjectSlot& fontSlot = w.slots[kSlotFont];
    switch (op) {
        case 0x03: {
            std::uint16_t number;
            if (auto e = Read16(&number, kStepOpcodeData)) return e;
            if (const LogFont* entry = MapEntry(number); entry && number != s.fontNumber) {
                std::memcpy(&w.font, entry, kEntryBytes);
                fontSlot.changed = true;
                s.fontNumber = number;
            }
            return 0;
        }
        case 0x04: {
            std::uint8_t face;
            if (auto e = Read8(&face, kStepOpcodeData)) return e;
            const LogFont* entry = MapEntry(s.fontNumber);
            const std::int32_t base = entry ? entry->weight : w.font.weight;
            const std::int32_t weight = std::min(base + ((face & 1) ? 300 : 0), 1000);
            const std::uint8_t italic = (face & 2) ? 1 : 0, underline = (face & 4) ? 1 : 0;
            if (weight != w.font.weight || italic != w.font.italic || underline != w.font.underline) fontSlot.changed = true;
            w.font.weight = weight;
            w.font.italic = italic;
            w.font.underline = underline;
            return 0;
        }
        case 0x0D: {
            std::uint16_t size;
            if (auto e = Read16(&size, kStepOpcodeData)) return e;
            if (w.font.height == size) return 0;
            std::int32_t height = -std::int32_t(size);
            if (s.ratioDenominatorH != 0) height = -std::int32_t(size) * (s.ratioNumeratorH / s.ratioDenominatorH);
            w.font.height = height;
            w.font.width = 0;
            fontSlot.changed = true;
            return 0;
        }
        case 0x10: {
            if (auto e = ReadS16(&s.ratioNumeratorV, kStepOpcodeData)) return e;
            if (auto e = ReadS16(&s.ratioNumeratorH, kStepOpcodeData)) return e;
            if (auto e = ReadS16(&s.ratioDenominatorV, kStepOpcodeData)) return e;
            return ReadS16(&s.ratioDenominatorH, kStepOpcodeData);
        }
        case 0x16: {
            std::int16_t extra;
            if (auto e = ReadS16(&extra, kStepOpcodeData)) return e;
            if (extra == s.characterExtra) return 0;
            s.characterExtra = extra;
            MetaRecord r(sys::kMetaSetTextCharExtra);
            r.Add16(extra);
            return WriteRecord(r);
        }
        case 0x2C: {
            std::uint16_t length, number;
            std::uint8_t nameLength;
            if (auto e = Read16(&length, 0x1C)) return e;
            if (auto e = Read16(&number, 0x1C)) return e;
            if (auto e = Read8(&nameLength, 0x1C)) return e;
            char name[256] = {};
            if (nameLength)
                if (auto e = ReadPictBytes(name, nameLength)) return ReadFailure(0x1C, e);
            if (w.fontMap.empty()) return 0x1C1A;
            if (const LogFont* entry = MapEntry(number)) {
                std::memcpy(w.font.faceName, entry->faceName, 32);
            } else {
                std::memset(w.font.faceName, 0, 32);
                std::memcpy(w.font.faceName, name, std::min<std::size_t>(nameLength, 31));
            }
            return 0;
        }
        case 0x28: {
            std::int16_t v, h;
            std::uint8_t count;
            if (auto e = ReadS16(&v, kStepOpcodeData)) return e;
            if (auto e = ReadS16(&h, kStepOpcodeData)) return e;
            if (auto e = Read8(&count, kStepOpcodeData)) return e;
            return DrawPictText(h, v, count);
        }
        case 0x29: case 0x2A: case 0x2B: {
            std::uint8_t dh = 0, dv = 0, count;
            if (op != 0x2A)
                if (auto e = Read8(&dh, kStepOpcodeData)) return e;
            if (op != 0x29)
                if (auto e = Read8(&dv, kStepOpcodeData)) return e;
            if (auto e = Read8(&count, kStepOpcodeData)) return e;
            return DrawPictText(std::int16_t(w.textH + dh), std::int16_t(w.textV + dv), count);
        }
        default: return 0;
    }
}

}  // namespace pict
