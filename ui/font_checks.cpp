// Font checks of the text filters.
#include "ui/font_checks.h"

#include <algorithm>
#include <cstring>

#include "platform/font_table.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/font/font.h"

namespace {

constexpr std::uint8_t kFamilyMask = 0xF0;
constexpr std::uint8_t kFamilyDecorative = 0x50;
constexpr std::uint8_t kPitchTrueType = 0x04;

}  // namespace

bool IsAnsiTextFont(std::int16_t fontNumber, std::int16_t style, bool* outTrueType) {
    if (outTrueType) *outTrueType = false;
    char name[kFontFamilyNameSize] = {};
    GetFontNameByNumber(fontNumber, name);
    if (name[0] == '\0') return false;
    sys::LogicalFont record;
    record.height = -12;
    record.weight = (style & 1) ? 700 : 400;
    record.italic = (style & 2) ? 1 : 0;
    std::memcpy(record.faceName, name, std::min(sizeof record.faceName - 1, std::strlen(name)));
    const sys::DrawObject font = sys::NewFontFromRecord(record);
    const sys::DeviceContext dc = sys::NewScreenInformationContext();
    sys::TextMetrics metrics;
    bool read = false;
    if (font && dc) {
        const sys::DrawObject previous = sys::SelectDrawingObject(dc, font);
        read = sys::GetContextTextMetrics(dc, &metrics);
        sys::SelectDrawingObject(dc, previous);
    }
    if (dc) sys::DeleteContext(dc);
    if (font) sys::DeleteDrawingObject(font);
    if (!read) return false;
    if (outTrueType) *outTrueType = (metrics.pitchAndFamily & kPitchTrueType) != 0;
    if ((metrics.pitchAndFamily & kFamilyMask) == kFamilyDecorative) return false;
    return metrics.charSet == sys::kCharSetAnsi;
}
