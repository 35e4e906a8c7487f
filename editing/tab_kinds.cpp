#include "editing/tab_kinds.h"

#include "model/document.h"

std::int16_t FixedToViewPixels(Fixed value, bool scaled) {
    if (scaled && CurrentDocument) value = FixedMultiply(value, CurrentDocument->settings.viewScale);
    return static_cast<std::int16_t>(FixedRoundToInt(value));
}

std::uint8_t TabAlignToKindIndex(std::uint8_t alignment, std::uint8_t alignOnKind) {
    if (alignment != kTabAlignOnCharacter) return alignment;
    if (alignOnKind == kTabAlignOnPoint) return kTabKindDecimal;
    if (alignOnKind == kTabAlignOnComma) return kTabKindComma;
    return kTabKindAlignOn;
}

std::uint8_t TabKindIndexToAlign(std::uint8_t index, std::uint8_t* alignOnKind) {
    if (index <= kTabKindRight) return index;
    if (alignOnKind && index == kTabKindDecimal) *alignOnKind = kTabAlignOnPoint;
    if (alignOnKind && index == kTabKindComma) *alignOnKind = kTabAlignOnComma;
    return kTabAlignOnCharacter;
}
