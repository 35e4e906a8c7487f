#include "files/spread_order.h"

#include "model/document.h"

void ReverseSpreadRange(std::int16_t first, std::int16_t last) {
    if (!CurrentDocument || CurrentDocument->spreadList == kNoHandle) return;
    const std::int32_t masters = CurrentDocument->settings.masterSpreadCount;
    auto lo = static_cast<std::int16_t>(masters + first - 1);
    auto hi = static_cast<std::int16_t>(masters + last - 1);
    const std::int32_t entries = GetHandleSize(CurrentDocument->spreadList) / std::int32_t(sizeof(ItemRef));
    // A range that reaches outside the list or into the masters changes nothing.
    if (hi <= lo || lo < masters || hi >= entries) return;
    auto* list = static_cast<ItemRef*>(DerefHandle(CurrentDocument->spreadList));
    while (hi > lo) {
        const ItemRef swap = list[lo];
        list[lo] = list[hi];
        list[hi] = swap;
        lo++;
        hi--;
    }
}
