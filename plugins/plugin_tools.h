// The tools modules register for their item types: ten slots for tool
// numbers 5 to 14, shown by the tool palette and used when an item is made
// with such a tool (its type id and owning module come from the slot).
#pragma once

#include <cstdint>

struct PluginToolSlot {
    std::uint32_t picture;        // given by a current-interface module
    std::uint32_t olderPicture;   // given by an older-interface module
    std::uint32_t secondPicture;  // older interface
    std::uint32_t id;             // the item type id, unique among the slots
    std::int16_t module;          // the index of the registering module
    std::uint32_t toolNumber;     // as given at registration, or the slot's own
    std::uint32_t extra;
    std::uint8_t olderInterface;  // 0 current interface, 1 older
    bool used;
};

constexpr std::int16_t kFirstPluginTool = 5;
constexpr std::int16_t kLastPluginTool = 14;

// The tool number given (the slot's number for 0); 0 when an earlier slot
// holds the id already or no slot is free. The slot is the calling module's.
std::uint32_t RegisterPluginItemType(std::uint32_t id, std::uint32_t toolNumber, std::uint32_t picture,
                                     std::uint32_t extra);
// A tool of an older-interface module: the first free slot of 5 to 13 (a
// slot passed on the way that holds the id, or no free slot before 14,
// gives 0), with the module's two pictures; the answer is the slot number.
std::uint32_t RegisterOlderPluginItemType(std::uint32_t id, std::uint32_t olderPicture, std::uint32_t secondPicture);
// The slot of a tool number 5 to 14, null for another number or a free slot.
const PluginToolSlot* GetPluginToolSlot(std::int16_t tool);
std::int16_t CountPluginTools();
// Empties every slot and the frame style table (tests).
void ForgetPluginTools();
// At quit: deletes the picture objects the slots hold, then empties them.
void DisposePluginTools();

// Frame styles modules register: 12-byte entries in registration order.
#pragma pack(push, 2)
struct FrameStyleEntry {
    std::uint32_t id;
    std::uint32_t value;
    std::uint16_t first;
    std::uint16_t second;
};
#pragma pack(pop)
static_assert(sizeof(FrameStyleEntry) == 12);
// 0, or the memory error of growing the table.
std::int16_t RegisterFrameStyle(std::uint32_t id, std::uint32_t value, std::uint32_t first, std::uint32_t second);
std::int32_t CountFrameStyles();
bool GetFrameStyle(std::int32_t index, FrameStyleEntry* out);
// A blend style of a module, added to the colour code's table: 0, or the
// memory error. The name keeps at most 63 characters.
std::int16_t RegisterBlendStyleEntry(const char* name, std::uint32_t creator, std::uint32_t styleId,
                                     std::uint32_t first, std::uint32_t second);

// Gives the tool palette and new items the slots.
void InstallPluginToolSources();
// Registers numbers 2541, 787 and 333.
void RegisterPluginToolServices();
