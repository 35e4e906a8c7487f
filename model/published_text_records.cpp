#include "model/published_text_records.h"

#include <algorithm>
#include <cstring>

namespace {

// A rule's line style from its published one-byte code.
std::uint16_t LineStyleFromCode(std::uint8_t code) { return code < 128 ? code : static_cast<std::uint16_t>(code - 123); }

// Published stops up to the first with a negative position, at most 20.
int CountPublishedStops(const std::uint8_t* stops) {
    int count = 0;
    while (count < kPublishedTabStops && ReadRecordField<std::int32_t>(stops, count * 8 + 4) >= 0) ++count;
    return count;
}

}  // namespace

std::uint8_t FontScriptOfFontId(std::int16_t fontId) {
    if (fontId < 0x4000) return 0;
    return static_cast<std::uint8_t>(((fontId - 0x4000) >> 9) + 1);
}

void CharAttributesFromPublished(const std::uint8_t* published, std::uint8_t* attributes) {
    std::memset(attributes, 0, kCharAttributesSize);
    std::memcpy(attributes, published, 12);  // font id, type style, size, attribute A
    WriteRecordField<std::uint16_t>(attributes, 12, published[12]);
    const std::uint8_t shade = published[13];
    WriteRecordField<std::uint16_t>(attributes, 14, static_cast<std::uint16_t>((shade & 0x03) | ((shade >> 5) << 2)));
    std::memcpy(attributes + 16, published + 14, 24);  // attributes B to G
    attributes[42] = FontScriptOfFontId(ReadRecordField<std::int16_t>(published, 0));
}

void ParaAttributesFromPublished(const std::uint8_t* published, std::uint8_t* attributes) {
    std::memset(attributes, 0, kParaAttributesSize);
    std::memcpy(attributes, published, 8);
    WriteRecordField<std::int16_t>(attributes, 8, static_cast<std::int8_t>(published[10]));
    attributes[11] = published[11];  // language
    std::memcpy(attributes + 12, published + 12, 24);  // S1 to S6
    WriteRecordField<std::int32_t>(attributes, 36, -1);             // T
    std::memcpy(attributes + 40, published + 36, 4);   // U
    WriteRecordField<std::uint16_t>(attributes, 44, LineStyleFromCode(published[40]));
    WriteRecordField<std::uint16_t>(attributes, 46, published[41]);
    std::memcpy(attributes + 48, published + 42, 20);
    WriteRecordField<std::uint16_t>(attributes, 68, LineStyleFromCode(published[62]));
    WriteRecordField<std::uint16_t>(attributes, 70, published[63]);
    std::memcpy(attributes + 72, published + 64, 16);
    WriteRecordField<std::uint16_t>(attributes, 88, 0xFFFF);
}

std::uint16_t StyleFlagsFromPublished(std::uint16_t publishedFlags, bool characterStyle, std::uint16_t flags) {
    return static_cast<std::uint16_t>((flags & 0x00FF) | (publishedFlags & 0x1F00) |
                                      (characterStyle ? kStyleFlagCharacter : 0));
}

std::int16_t StyleRecordFromPublished(const std::uint8_t* published, std::int32_t size, std::uint8_t* paraStyle,
                                      std::uint8_t* characterStyle, bool fresh) {
    if (size < kPublishedStyleFixedSize) return -1;
    const std::uint16_t flagsWord = ReadRecordField<std::uint16_t>(published, 0);
    char name[64] = {};
    const std::int32_t nameRoom = std::min<std::int32_t>(63, size - kPublishedStyleFixedSize);
    std::memcpy(name, published + kPublishedStyleFixedSize, static_cast<std::size_t>(nameRoom));
    name[strnlen(name, 63)] = 0;

    std::memset(paraStyle + kStyleName, 0, 64);
    std::memcpy(paraStyle + kStyleName, name, std::strlen(name));
    std::memcpy(paraStyle + kStyleKeyCode, published + 288, 2);
    std::memcpy(paraStyle + kStyleKeyModifiers, published + 290, 2);
    WriteRecordField<std::uint16_t>(paraStyle, kStyleNumber, flagsWord & 0xFF);
    WriteRecordField<std::uint16_t>(paraStyle, kStyleFlags,
                       StyleFlagsFromPublished(flagsWord, false, ReadRecordField<std::uint16_t>(paraStyle, kStyleFlags)));
    std::memcpy(paraStyle + kStyleBasedOn, published + 292, 2);
    std::memcpy(paraStyle + kStyleSequence, published + 298, 2);
    std::memcpy(paraStyle + kStyleWordW4, published + 300, 2);
    WriteRecordField<std::uint16_t>(paraStyle, kStyleWordAfterW4, 0);

    if (characterStyle != nullptr) {
        std::memset(characterStyle + kStyleName, 0, 64);
        std::memcpy(characterStyle + kStyleName, name, std::strlen(name));
        WriteRecordField<std::uint16_t>(characterStyle, kStyleKeyCode, 0);
        WriteRecordField<std::uint16_t>(characterStyle, kStyleKeyModifiers, 0);
        WriteRecordField<std::uint16_t>(characterStyle, kStyleBasedOn, 0);
        WriteRecordField<std::uint16_t>(characterStyle, kStyleNumber, flagsWord & 0xFF);
        WriteRecordField<std::uint16_t>(characterStyle, kStyleFlags,
                           StyleFlagsFromPublished(flagsWord, true, ReadRecordField<std::uint16_t>(characterStyle, kStyleFlags)));
        WriteRecordField<std::uint16_t>(characterStyle, kStyleSequence, flagsWord & 0xFF);
        WriteRecordField<std::uint16_t>(characterStyle, kStyleWordW4, 0);
        WriteRecordField<std::uint16_t>(characterStyle, kStyleWordAfterW4, 0);
        if (fresh) WriteRecordField<std::uint32_t>(characterStyle, kStyleCarried, 0);
        CharAttributesFromPublished(published + 2, characterStyle + kCharStyleAttributes);
    } else if (fresh) {
        WriteRecordField<std::uint16_t>(paraStyle, kStyleCharStyle, kOwnCharacterAttributes);
    }

    ParaAttributesFromPublished(published + 40, paraStyle + kStyleParaAttributes);
    if ((flagsWord & 0xFF) != 1) CharAttributesFromPublished(published + 2, paraStyle + kStyleOwnCharAttributes);

    if (fresh) WriteRecordField<std::uint32_t>(paraStyle, kStyleCarried, 0);
    WriteRecordField<std::uint16_t>(paraStyle, kStyleTabResource, 0);
    const std::uint8_t* stops = published + 40 + 88;
    const int count = CountPublishedStops(stops);
    WriteRecordField<std::uint16_t>(paraStyle, kStyleTabCount, static_cast<std::uint16_t>(count));
    Handle tabs = fresh ? kNoHandle : ReadRecordField<Handle>(paraStyle, kStyleTabList);
    if (count == 0) {
        if (!fresh && tabs != kNoHandle) FreeHandle(tabs);
        tabs = kNoHandle;
    } else if (tabs != kNoHandle) {
        if (!ResizeHandle(tabs, count * 8)) return GetMemoryError();
        std::memcpy(DerefHandle(tabs), stops, static_cast<std::size_t>(count * 8));
    } else if (CopyBytesToNewHandle(stops, &tabs, count * 8) != 0) {
        return GetMemoryError();
    }
    WriteRecordField<Handle>(paraStyle, kStyleTabList, tabs);
    return 0;
}
