#include "ui/interface_resources.h"

#include <cstring>
#include <initializer_list>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"

namespace {

constexpr FourCharCode kPatternType = MakeFourCharCode("PAT ");

InterfaceResources gInterface{};

std::uint32_t MakeFont(const sys::LogicalFont& description) { return sys::NewFontFromRecord(description); }

void DeleteObject(std::uint32_t& object) {
    if (object != 0) sys::DeleteDrawingObject(object);
    object = 0;
}

// PAT 3 inverted and widened to a 16 x 16 one-bit bitmap.
std::uint32_t MakeGreyPatternBrush() {
    Handle pattern = LoadResourceByType(kPatternType, 3);
    std::uint8_t rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    if (pattern != kNoHandle && GetHandleSize(pattern) >= 8) std::memcpy(rows, DerefHandle(pattern), 8);
    std::uint8_t bits[16 * 2];
    for (int r = 0; r < 16; ++r) bits[2 * r] = bits[2 * r + 1] = static_cast<std::uint8_t>(~rows[r % 8]);
    sys::DrawObject bitmap = sys::NewBitmap(16, 16, 1, 1, bits);
    std::uint32_t brush = bitmap != 0 ? sys::NewPatternBrush(bitmap) : 0;
    if (bitmap != 0) sys::DeleteDrawingObject(bitmap);
    return brush;
}

}  // namespace

bool CreateInterfaceResources(bool free) {
    if (free) {
        for (std::uint32_t* object : {&gInterface.dialogFont, &gInterface.dialogBoldFont, &gInterface.dialogItalicFont,
                                      &gInterface.menuFont, &gInterface.menuItalicFont, &gInterface.smallFont,
                                      &gInterface.smallBoldFont, &gInterface.greyPatternBrush})
            DeleteObject(*object);
        gInterface.lineHeight = 0;
        return true;
    }
    gInterface.greyPatternBrush = MakeGreyPatternBrush();
    sys::DrawObject stock = sys::GetStockDrawingObject(sys::kStockDefaultGuiFont);
    sys::LogicalFont description{};
    if (!sys::GetFontRecord(stock, &description)) description = sys::LogicalFont{};
    // The stock font is shared: our own copy can be deleted at the end.
    gInterface.dialogFont = MakeFont(description);
    gInterface.menuFont = MakeFont(description);
    sys::LogicalFont italic = description;
    italic.italic = 1;
    gInterface.menuItalicFont = MakeFont(italic);
    gInterface.dialogItalicFont = MakeFont(italic);
    sys::LogicalFont bold = description;
    bold.weight = 700;
    gInterface.dialogBoldFont = MakeFont(bold);
    sys::LogicalFont small{};
    small.weight = 400;
    small.charSet = 0;
    small.outPrecision = 6;  // raster
    small.quality = 2;       // proof
    small.pitchAndFamily = 2 | 0x20;  // variable pitch, Swiss
    std::strncpy(small.faceName, "Small Fonts", sizeof small.faceName - 1);
    gInterface.smallFont = MakeFont(small);
    small.weight = 700;
    gInterface.smallBoldFont = MakeFont(small);
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    sys::DrawObject old = sys::SelectDrawingObject(screen, gInterface.dialogFont);
    sys::TextMetrics metrics;
    sys::GetContextTextMetrics(screen, &metrics);
    sys::SelectDrawingObject(screen, old);
    sys::DeleteContext(screen);
    gInterface.lineHeight = static_cast<std::int16_t>(metrics.height + 2);
    return true;
}

const InterfaceResources& GetInterfaceResources() { return gInterface; }
