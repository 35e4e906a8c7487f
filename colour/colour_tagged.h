// Tagged records of a colour list: pool records with a creator, a type and a
// row of items, each item pointing at one colour. Every colour keeps a doubly
// linked chain through the items that point at it, so that the records that
// mention a colour can be found, and removed when the colour goes. Multi-Ink
// components are such records (creator ZVKI, type MSRC): item 0 the Multi-Ink
// colour, item 1 the ink, and a 28-byte data record with the shade.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/colour_list.h"

#pragma pack(push, 1)
struct ColorTaggedItem {
    std::uint16_t entry;        // pool record id of the colour entry, 0 none
    std::uint16_t value;
    std::uint16_t nextRecord;   // next item pointing at the same colour
    std::int16_t nextIndex;
    std::uint16_t prevRecord;
    std::int16_t prevIndex;
};
struct ColorTaggedRecord {
    FourCharCode creator;
    FourCharCode type;
    std::uint32_t reserved;
    std::int16_t itemCount;
    std::uint16_t dataId;       // type 4 record, 0 none
};
struct MultiInkComponent {
    ColorId color;
    ColorId ink;
    std::uint32_t shade;        // 16.16: 0 to 0x10000; 65535 and above count as 100%
    std::uint8_t extra[20];
};
#pragma pack(pop)
static_assert(sizeof(ColorTaggedItem) == 12);
static_assert(sizeof(ColorTaggedRecord) == 16);
static_assert(sizeof(MultiInkComponent) == 28);

constexpr FourCharCode kColorCreatorProgram = MakeFourCharCode("ZVKI");
constexpr FourCharCode kMultiInkType = MakeFourCharCode("MSRC");

std::uint16_t AddColorTaggedRecord(Handle list, FourCharCode creator, FourCharCode type, std::int16_t itemCount);
std::int32_t SetTaggedRecordData(Handle list, std::uint16_t record, std::int32_t size, const void* data);
std::int32_t SetTaggedRecordItem(Handle list, std::uint16_t record, std::int16_t index, ColorId id, std::uint16_t value);
std::int32_t GetTaggedRecordItem(Handle list, std::uint16_t record, std::int16_t index, ColorId* id, std::uint16_t* value);
std::int32_t GetTaggedRecordData(Handle list, std::uint16_t record, std::int32_t bufferSize, void* buffer);
std::int32_t DeleteTaggedRecord(Handle list, std::uint16_t record);
// The colour's chain walk: creator and type 0 match any, a negative item index any.
std::uint16_t FindColorDataSlot(Handle list, ColorId id, std::uint16_t startRecord, std::int16_t startSlot,
                                FourCharCode creator, FourCharCode type, std::int32_t slotIndex, std::int16_t* outSlot);
std::uint16_t FirstTaggedRecordOfColor(Handle list, ColorId id, FourCharCode creator, FourCharCode type,
                                       std::int32_t itemIndex, std::int16_t* outIndex);
std::uint16_t NextTaggedRecordOfColor(Handle list, std::uint16_t record, std::int16_t index, FourCharCode creator,
                                      FourCharCode type, std::int32_t itemIndex, std::int16_t* outIndex);
// Record access for the list's own checks; null when missing or damaged.
ColorTaggedRecord* GetTaggedRecord(Handle list, std::uint16_t record);
ColorTaggedItem* GetTaggedItem(Handle list, std::uint16_t record, std::int16_t index);
// The most items a chain can pass: every item of every tagged record.
std::int64_t CountAllTaggedItems(Handle list);

std::uint16_t FirstMultiInkComponent(Handle list, ColorId id);
std::uint16_t NextMultiInkComponent(Handle list, std::uint16_t component);
std::uint16_t FirstColorUsingInk(Handle list, ColorId ink);
std::uint16_t NextColorUsingInk(Handle list, std::uint16_t component);
std::int32_t CountMultiInkComponents(Handle list, ColorId id);
std::uint16_t FindMultiInkComponent(Handle list, ColorId id, ColorId ink);
std::int32_t GetMultiInkComponent(Handle list, std::uint16_t component, MultiInkComponent* out);
std::int32_t CheckMultiInkComponent(Handle list, ColorId id, ColorId ink);
std::uint16_t AddMultiInkComponent(Handle list, const MultiInkComponent* data);
std::int32_t SetMultiInkComponent(Handle list, std::uint16_t component, const MultiInkComponent* data);
std::int32_t RemoveMultiInkComponent(Handle list, std::uint16_t component);
