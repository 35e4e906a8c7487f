#include "colour/trap_record_copy.h"

#include <cstring>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_tagged.h"
#include "colour/item_trap.h"

namespace {

bool ReadSpec(Handle list, std::uint16_t record, TrapSpecData* out) {
    return GetTaggedRecordData(list, record, sizeof *out, out) == static_cast<std::int32_t>(sizeof *out);
}

// The other colour of a trap record in the target's numbering; false
// when the target has no such colour.
bool OtherInTarget(std::uint16_t other, const TrapColorPair* pairs, std::int32_t count, Handle source, Handle target,
                   ColorId* out) {
    *out = kTrapIndeterminate;
    if (other & kColorIdEndBit) return true;
    for (std::int32_t i = 0; i < count; ++i) {
        if (pairs[i].sourceId != other) continue;
        *out = pairs[i].targetId;
        return true;
    }
    char name[256] = {};
    if (GetColorName(source, other, 0, sizeof name, name) == 0 || name[0] == 0) return false;
    *out = FindColorByName(target, name, 0);
    return !(*out & kColorIdEndBit);
}

bool IsThirdColour(ColorId id) { return !(id & kColorIdEndBit); }

// The record of exactly these colours (no fallback to the pair's own).
std::uint16_t FindExactRecord(Handle list, ColorId object, ColorId background, ColorId third) {
    const std::uint16_t record = FindTrapRecord(list, object, background, third);
    TrapSpecData data{};
    if (record == 0 || !ReadSpec(list, record, &data)) return 0;
    return IsThirdColour(third) == IsThirdColour(data.third) ? record : 0;
}

bool SetSpec(Handle target, const TrapSpecData& data) {
    const bool third = IsThirdColour(data.third);
    std::uint16_t record = FindExactRecord(target, data.object, data.background, data.third);
    const bool made = record == 0;
    if (made) {
        record = AddColorTaggedRecord(target, kColorCreatorProgram, third ? kTrapSpecThirdType : kTrapSpecType,
                                      third ? 3 : 2);
        if (record == 0) return false;
        if (SetTaggedRecordItem(target, record, 0, data.object, 0) != 0 ||
            (!(data.background & kColorIdEndBit) && SetTaggedRecordItem(target, record, 1, data.background, 0) != 0) ||
            (third && SetTaggedRecordItem(target, record, 2, data.third, 0) != 0)) {
            DeleteTaggedRecord(target, record);
            return false;
        }
    }
    if (SetTaggedRecordData(target, record, sizeof data, &data) == 1) return true;
    if (made) DeleteTaggedRecord(target, record);
    return false;
}

}  // namespace

std::int32_t CopyTrapSpecsForColors(const TrapColorPair* pairs, std::int32_t count, Handle source, Handle target) {
    if (!pairs || count <= 0 || source == kNoHandle || target == kNoHandle) return 0;
    std::int32_t copied = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // Read first: the target may be changed only after the walk of the source colour.
        std::vector<TrapSpecData> specs;
        for (const FourCharCode type : {kTrapSpecType, kTrapSpecThirdType}) {
            const bool withThird = type == kTrapSpecThirdType;
            std::int16_t index = -1;
            for (std::uint16_t record =
                     FirstTaggedRecordOfColor(source, pairs[i].sourceId, kColorCreatorProgram, type, -1, &index);
                 record != 0;
                 record = NextTaggedRecordOfColor(source, record, index, kColorCreatorProgram, type, -1, &index)) {
                TrapSpecData data{};
                if (index > (withThird ? 2 : 1) || !ReadSpec(source, record, &data)) continue;
                if (!withThird) data.third = kTrapIndeterminate;
                else if (!IsThirdColour(data.third)) continue;
                // The colour brought over takes its place; the others are
                // looked for in the target.
                std::uint16_t* keys[3] = {&data.object, &data.background, &data.third};
                bool found = true;
                for (int key = 0; key < (withThird ? 3 : 2) && found; ++key) {
                    if (key == index) {
                        *keys[key] = pairs[i].targetId;
                        continue;
                    }
                    ColorId other = kTrapIndeterminate;
                    found = OtherInTarget(*keys[key], pairs, count, source, target, &other) &&
                            (key != 2 || IsThirdColour(other));
                    *keys[key] = other;
                }
                if (found) specs.push_back(data);
            }
        }
        for (const TrapSpecData& data : specs)
            if (SetSpec(target, data)) ++copied;
    }
    return copied;
}

std::int16_t ImportOldTrapSpecs(Handle list, Handle colourTable, Handle trapEntries) {
    if (trapEntries == kNoHandle) return 0;
    constexpr std::int32_t kHead = 34, kFixed = 50, kEntry = 10;
    constexpr std::uint8_t kOldIndeterminate = 255;
    const std::int32_t size = colourTable != kNoHandle ? GetHandleSize(colourTable) : 0;
    const std::int32_t trapCount = GetHandleSize(trapEntries) / kEntry;
    if (size < kHead || trapCount <= 0) return 1;
    // The table holds one entry per colour of the list it was converted
    // into; an entry running past the table's bytes ends the walk.
    const std::int32_t colours = CountColors(list, kWalkAll);
    // Copies: making trap records may move memory.
    const std::vector<std::uint8_t> table(DerefHandleAs<std::uint8_t>(colourTable),
                                          DerefHandleAs<std::uint8_t>(colourTable) + size);
    const std::vector<std::uint8_t> traps(DerefHandleAs<std::uint8_t>(trapEntries),
                                          DerefHandleAs<std::uint8_t>(trapEntries) + trapCount * kEntry);
    std::vector<bool> visited(static_cast<std::size_t>(trapCount));
    std::int32_t at = kHead;
    for (std::int32_t c = 0; c < colours && size - at > kFixed; c++) {
        const std::uint8_t* entry = table.data() + at;
        const void* end = std::memchr(entry + kFixed, 0, static_cast<std::size_t>(size - at - kFixed));
        if (!end) break;
        const std::int32_t nameLength = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - (entry + kFixed));
        std::int16_t index;
        std::memcpy(&index, entry + 48, 2);
        // Each trap entry is read once: a chain looping back, or into
        // another colour's chain, ends there.
        while (index >= 0 && index < trapCount && !visited[static_cast<std::size_t>(index)]) {
            visited[static_cast<std::size_t>(index)] = true;
            const std::uint8_t* trap = traps.data() + index * kEntry;
            std::uint16_t flags;
            std::int32_t value;
            std::memcpy(&flags, trap, 2);
            std::memcpy(&value, trap + 2, 4);
            TrapSpecData data{};
            data.object = entry[0];
            data.background = trap[6] == kOldIndeterminate ? kTrapIndeterminate : trap[6];
            data.third = kTrapIndeterminate;
            data.value = (flags & 0x2) ? kTrapOverprint : value;
            data.flags = kTrapSpecIndependent;
            // Every entry is a record of its own, a pair named twice
            // included; one that cannot be stored (a colour the list
            // lacks, a value that is no trap) is left out.
            CreateTrapRecord(list, &data);
            std::memcpy(&index, trap + 8, 2);
        }
        at += kFixed + ((nameLength + 2) & ~1);
    }
    return 1;
}
