// Colour pair traps: how an object of one colour traps against a
// background of another, kept per colour pair as tagged records of the
// object colour (creator ZVKI, type TRPD; TRPX when a third colour is named
// too): item 0 the object colour, item 1 the background (no colour for an
// indeterminate background), item 2 the third colour of a TRPX, and 14
// bytes of data. Pairs without a record take the trap engine's default.
// Asked by the trap engine, Edit Trap's Traps dialog, the Trap
// Information palette and, through the host functions, by modules.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "platform/fixed.h"

constexpr FourCharCode kTrapSpecType = MakeFourCharCode("TRPD");
constexpr FourCharCode kTrapSpecThirdType = MakeFourCharCode("TRPX");
constexpr std::uint16_t kTrapIndeterminate = 0xFFFC;  // background: indeterminate; third: none

#pragma pack(push, 2)
struct TrapSpecData {
    std::uint16_t object;
    std::uint16_t background;
    std::uint16_t third;
    std::int32_t value;
    std::uint32_t flags;  // bit 0: independent (the reverse is not derived from this one)
};
#pragma pack(pop)
static_assert(sizeof(TrapSpecData) == 14);
constexpr std::uint32_t kTrapSpecIndependent = 0x1;

// Trap values the records hold besides a custom distance of at most 36
// points either way (16.16, negative chokes); the overprint, knockout and
// Auto codes are those of colour/item_trap.h.
constexpr std::int32_t kTrapCustomLimit = 0x240000;
constexpr std::int32_t kTrapIndetValue = 0x7FFFFFF5;   // resolved: an indeterminate background
constexpr std::int32_t kTrapMixedValue = 0x7FFFFFF9;   // dialogs: the selection differs
constexpr std::int32_t kTrapNoneSelected = 0x7FFFFFFA; // dialogs: nothing selected
constexpr std::int32_t kTrapCancelled = 0x7FFFFFFD;    // dialogs: a cancelled custom value
// A value a record may hold: a code or a custom distance within the limit.
bool IsStoredTrapValue(std::int32_t value);

// The trap error word: cleared by each operation below, set on failure.
enum : std::uint16_t {
    kTrapErrorNone = 0,
    kTrapErrorCreate = 5,       // the record could not be created
    kTrapErrorUnknownColor = 8, // a colour of the pair is not in the list
    kTrapErrorNoRecord = 9,     // no (trap) record given
    kTrapErrorThirdColor = 10,  // the third colour may not be used
    kTrapErrorKeys = 11,        // the record's keys do not match the new data
    kTrapErrorValue = 12,       // a value that is neither a code nor within 36 points
};
std::uint16_t ClearTrapError();
std::uint16_t SetTrapError(std::uint16_t code);
std::uint16_t GetTrapError();

// The list 0 is the current list; without one every operation answers 0
// and leaves the error word alone.
//
// With a valid third colour, the TRPX record of the three; otherwise, or
// when there is none, the TRPD record of the pair; 0 when neither exists.
std::uint16_t FindTrapRecord(Handle list, ColorId object, ColorId background, ColorId third = kTrapIndeterminate);
// The record's data. A record whose data is not 14 bytes, whose ids differ
// from its colour items or whose value is no trap value reads as its keys
// with the default value and no flags. True when a trap record was given.
bool ReadTrapRecord(Handle list, std::uint16_t record, TrapSpecData* out);
// Writes the data when the record's colour items (and its type) are those
// of the data; error 11 otherwise. The result of the write, or 0.
std::int32_t UpdateTrapRecord(Handle list, std::uint16_t record, const TrapSpecData* data);
// A TRPX record when the third id is valid, else a TRPD, keyed by the data's
// ids and holding it; 0 and error 5 when it cannot be made.
std::uint16_t CreateTrapRecord(Handle list, const TrapSpecData* data);
std::int32_t DeleteTrapRecord(Handle list, std::uint16_t record);
// Sets the trap of the data's colours: Default without
// independence removes it; otherwise the record is updated or made. The
// record id, or 0 (errors 8, 10, 12).
std::uint16_t SetTrapSpec(Handle list, const TrapSpecData* data);

// The pair's trap. Mode 0 the stored value (default without a record),
// 1 symbolic (Auto codes, knockout, overprint, indeterminate), 2 numeric
// (the Auto codes and knockout made distances under the trapping
// preferences). specified (may be null) receives whether a record with a
// value other than default answered.
enum : std::int16_t { kResolveStored = 0, kResolveSymbolic = 1, kResolveNumeric = 2 };
std::int32_t ResolveTrap(Handle list, ColorId object, ColorId background, ColorId third, std::int16_t mode,
                         bool* specified);
// The text the pair's trap is shown with ("Overprint", "Knockout", "Default",
// "Auto (+)", "Auto (-)", "Indet" or a distance in points), "*" appended
// when a record specifies it; copied into out (maxLength bytes with the
// NUL). The number of characters copied.
std::int32_t TrapValueText(Handle list, ColorId object, ColorId background, ColorId third, std::int32_t maxLength,
                           char* out);

// The trap tables of older documents: ImportOldTrapSpecs of
// colour/trap_record_copy.h.

// The handler of callback 340 (a colour's tagged data in the other byte
// order), subscribed at start-up with order 200: swaps the ids and the two
// 32-bit fields of a 14-byte TRPD or TRPX payload once and marks the request
// done; payloads of another size, creator or type are left alone. Answers 0.
std::uint32_t SwapTrapRecord(void* request);
constexpr std::int32_t kCallbackSwapTaggedData = 340;
constexpr std::int16_t kSwapTrapRecordOrder = 200;

// The trap engine's automatic trap between two colours, whatever their
// records say: 16.16 points, kTrapOverprint, or 0 for a knockout. The trap
// state is left as it was.
std::int32_t ComputeDefaultTrap(Handle list, ColorId object, Fixed objectShade, ColorId background,
                                Fixed backgroundShade);

// Host functions of the plug-in interface besides the operations above:
// 1999 subscribes SwapTrapRecord (0 on success), 2000 answers 1 (the trap
// services are present), 2009 whether its third argument is nonzero.
std::int32_t SubscribeTrapByteOrderHandler();
std::int32_t TrapServicesPresent();
std::int32_t TrapThirdArgumentSet(std::uint32_t first, std::uint32_t second, std::uint32_t third);
