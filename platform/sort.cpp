// Quicksort over inclusive ranges, with an adjacent-exchange pass for short
// ranges; the smaller side recurses so the depth stays logarithmic. The sort
// state is passed along rather than kept in globals, so a compare function may
// itself sort.
#include "platform/sort.h"

#include <cstddef>
#include <cstring>

namespace {

struct Sorter {
    std::uint8_t* base;
    std::int32_t size;
    std::uint8_t* temporary;
    ElementCompare compare;

    std::uint8_t* At(std::int32_t i) const { return base + static_cast<std::ptrdiff_t>(i) * size; }
    int Compare(std::int32_t i, std::int32_t j) const { return compare(At(i), At(j)); }

    void Exchange(std::int32_t i, std::int32_t j) const {
        if (i == j) return;
        std::uint8_t* a = At(i);
        std::uint8_t* b = At(j);
        switch (size) {
            case 1: {
                std::uint8_t t = *a;
                *a = *b;
                *b = t;
                return;
            }
            case 2:
            case 4: {
                std::uint8_t t[4];
                std::memcpy(t, a, size);
                std::memcpy(a, b, size);
                std::memcpy(b, t, size);
                return;
            }
            default:
                std::memcpy(temporary, a, size);
                std::memcpy(a, b, size);
                std::memcpy(b, temporary, size);
        }
    }

    void Sort(std::int32_t first, std::int32_t last) const {
        while (last > first) {
            if (last - first == 1) {
                if (Compare(last, first) < 0) Exchange(first, last);
                return;
            }
            if (last - first < 8) {
                // Adjacent exchanges only on strict order, so equal elements keep their order.
                bool exchanged = true;
                while (exchanged) {
                    exchanged = false;
                    for (std::int32_t i = first; i < last; ++i)
                        if (Compare(i + 1, i) < 0) {
                            Exchange(i, i + 1);
                            exchanged = true;
                        }
                }
                return;
            }
            std::int32_t forward = first + 1;
            std::int32_t backward = last;
            for (;;) {
                while (forward <= last && Compare(forward, first) < 0) ++forward;
                while (backward > first && Compare(backward, first) > 0) --backward;
                if (forward >= backward) break;
                Exchange(forward, backward);
                ++forward;
                --backward;
            }
            Exchange(first, backward);
            // The pivot is in its final place; sort the smaller side first.
            if (backward - first < last - backward) {
                Sort(first, backward - 1);
                first = backward + 1;
            } else {
                Sort(backward + 1, last);
                last = backward - 1;
            }
        }
    }
};

}  // namespace

void SortElements(void* array, std::int32_t count, std::int32_t elementSize, void* temporary,
                  ElementCompare compare) {
    if (count < 2 || !array || !compare || elementSize <= 0) return;
    if (elementSize != 1 && elementSize != 2 && elementSize != 4 && !temporary) return;
    Sorter sorter{static_cast<std::uint8_t*>(array), elementSize, static_cast<std::uint8_t*>(temporary), compare};
    sorter.Sort(0, count - 1);
}

void* BinarySearchElements(const void* key, const void* array, std::int32_t count, std::int32_t elementSize,
                           ElementCompare compare, std::int32_t* outIndex) {
    if (!key || !array || !compare || count < 0) return nullptr;
    auto* base = static_cast<const std::uint8_t*>(array);
    std::int32_t low = 0, high = count - 1, mid = 0;
    int result = 0;
    while (low <= high) {
        mid = low + (high - low) / 2;
        const std::uint8_t* element = base + static_cast<std::ptrdiff_t>(mid) * elementSize;
        result = compare(key, element);
        if (result == 0) {
            if (outIndex) *outIndex = mid;
            return const_cast<std::uint8_t*>(element);
        }
        if (result > 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    if (outIndex) *outIndex = result > 0 ? mid + 1 : mid;
    return nullptr;
}
