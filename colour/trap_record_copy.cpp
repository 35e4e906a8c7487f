#include "colour/trap_record_copy.h"

#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_tagged.h"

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

bool SetSpec(Handle target, const TrapSpecData& data) {
    const bool third = IsThirdColour(data.third);
    std::uint16_t record = FindTrapSpecRecord(target, data.object, data.background, data.third);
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

std::uint16_t FindTrapSpecRecord(Handle list, ColorId object, ColorId background, ColorId third) {
    const bool withThird = IsThirdColour(third);
    const FourCharCode type = withThird ? kTrapSpecThirdType : kTrapSpecType;
    std::int16_t index = -1;
    for (std::uint16_t record = FirstTaggedRecordOfColor(list, object, kColorCreatorProgram, type, 0, &index);
         record != 0; record = NextTaggedRecordOfColor(list, record, index, kColorCreatorProgram, type, 0, &index)) {
        TrapSpecData data{};
        if (ReadSpec(list, record, &data) && data.background == background && (!withThird || data.third == third))
            return record;
    }
    return 0;
}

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
