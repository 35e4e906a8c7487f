// Quote styles: UTIL 17 and the character tables.
#include "ui/quote_style.h"

#include <cstring>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

namespace {

constexpr std::int32_t kClasses = kCharacterClassTable;
constexpr std::int32_t kCaseFolding = kPlainCaseFoldingTable;
constexpr std::int32_t kQuoteCaseFolding = kQuoteCaseFoldingTable;
constexpr std::int32_t kQuoteExact = kQuoteExactTable;

std::uint8_t* gBlock = nullptr;
std::uint8_t gOwnClasses[256];
std::int16_t gStyle = -1;
QuoteCharacters gCurrent{'"', '"', '\'', '\''};

void Restore(std::uint8_t c) {
    gBlock[kClasses + c] = gOwnClasses[c];
    gBlock[kQuoteCaseFolding + c] = gBlock[kCaseFolding + c];
    gBlock[kQuoteExact + c] = c;
}

void Fold(std::uint8_t c, std::uint8_t straight) {
    gBlock[kClasses + c] = gOwnClasses[straight];
    gBlock[kQuoteCaseFolding + c] = straight;
    gBlock[kQuoteExact + c] = straight;
}

}  // namespace

void InstallQuoteTables(std::uint8_t* block) {
    gBlock = block;
    if (block != nullptr) std::memcpy(gOwnClasses, block + kClasses, sizeof gOwnClasses);
}

bool SetQuoteStyle(std::int16_t style) {
    if (style < 0 || style >= kQuoteStyleCount) return false;
    const Handle table = LoadResourceByType(MakeFourCharCode("UTIL"), 17);
    if (table == kNoHandle || GetHandleSize(table) < kQuoteStyleCount * 4) return false;
    const std::uint8_t* q = DerefHandleAs<std::uint8_t>(table) + 4 * style;
    const QuoteCharacters next{q[0], q[1], q[2], q[3]};
    if (gBlock != nullptr) {
        if (gStyle >= 0)
            for (std::uint8_t c : {gCurrent.openDouble, gCurrent.closeDouble, gCurrent.openSingle, gCurrent.closeSingle})
                Restore(c);
        Fold(next.openDouble, '"');
        Fold(next.closeDouble, '"');
        Fold(next.openSingle, '\'');
        Fold(next.closeSingle, '\'');
    }
    gCurrent = next;
    gStyle = style;
    return true;
}

std::int16_t GetQuoteStyle() { return gStyle; }
QuoteCharacters GetQuoteCharacters() { return gCurrent; }
