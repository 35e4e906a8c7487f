// The forwarding routines of the host callback record's procedure slots: an
// older module stores a procedure of its own in a slot, the bridge notices
// the change after the module's message and subscribes the slot's routine
// to the slot's callback in the host's name, and the routine calls the
// procedure with the callback's fields as plain words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/transform.h"
#include "plugins/published_shapes.h"
#include "vennar_host_record.h"

// The slots the bridge watches, by their place in the 32-bit form, in the
// order their changes are taken.
constexpr int kWatchedProcedureSlots = 26;
inline constexpr std::uint16_t kWatchedProcedureOffsets[kWatchedProcedureSlots] = {
    3228, 2590, 2992, 1292, 2594, 2598, 2602, 2606, 3424, 2890, 2882, 3368, 2152,
    1844, 2164, 1848, 3336, 1900, 2448, 1984, 1308, 2954, 3312, 3520, 3532, 3544,
};

// The watched slots' words, packed in the order of their places in the
// record (so that neighbouring slots are read together), two to a 16-byte
// lane; ProcedureSlotWordIndex gives a slot's position.
struct alignas(16) ProcedureSlotWords {
    std::uintptr_t words[kWatchedProcedureSlots];
};
static_assert(kWatchedProcedureSlots % 2 == 0);

namespace older_interface_thunks_detail {
constexpr std::size_t PlaceOf(std::uint16_t oldOffset) {
    for (const HostRecordPlace& place : kHostRecordPlaces)
        if (place.oldOffset == oldOffset) return place.newOffset;
    return 0;
}
// The places in ascending order.
struct Places {
    std::size_t at[kWatchedProcedureSlots];
};
constexpr Places SortedPlaces() {
    Places places{};
    for (int i = 0; i < kWatchedProcedureSlots; ++i) places.at[i] = PlaceOf(kWatchedProcedureOffsets[i]);
    for (int i = 1; i < kWatchedProcedureSlots; ++i)
        for (int j = i; j > 0 && places.at[j - 1] > places.at[j]; --j) std::swap(places.at[j - 1], places.at[j]);
    return places;
}
inline constexpr Places kSortedPlaces = SortedPlaces();
template <std::size_t I>
inline constexpr std::size_t kPlace = kSortedPlaces.at[I];

template <std::size_t I>
inline std::uintptr_t Word(const std::uint8_t* record) {
    std::uintptr_t value;
    std::memcpy(&value, record + kPlace<I>, sizeof value);
    return value;
}
#if defined(__SSE2__)
// Watched slots 2k and 2k + 1 in one lane.
template <std::size_t K>
inline __m128i Lane(const std::uint8_t* record) {
    return _mm_set_epi64x(static_cast<long long>(Word<2 * K + 1>(record)), static_cast<long long>(Word<2 * K>(record)));
}
template <std::size_t... K>
inline void Save(const std::uint8_t* record, ProcedureSlotWords* saved, std::index_sequence<K...>) {
    auto* lanes = reinterpret_cast<__m128i*>(saved->words);
    ((_mm_store_si128(lanes + K, Lane<K>(record))), ...);
}
template <std::size_t... K>
inline bool Differ(const std::uint8_t* record, const ProcedureSlotWords& saved, std::index_sequence<K...>) {
    const auto* lanes = reinterpret_cast<const __m128i*>(saved.words);
    const __m128i any = (_mm_xor_si128(Lane<K>(record), _mm_load_si128(lanes + K)) | ...);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF;
}
#else
template <std::size_t... K>
inline void Save(const std::uint8_t* record, ProcedureSlotWords* saved, std::index_sequence<K...>) {
    ((saved->words[2 * K] = Word<2 * K>(record), saved->words[2 * K + 1] = Word<2 * K + 1>(record)), ...);
}
template <std::size_t... K>
inline bool Differ(const std::uint8_t* record, const ProcedureSlotWords& saved, std::index_sequence<K...>) {
    return (((Word<2 * K>(record) ^ saved.words[2 * K]) | (Word<2 * K + 1>(record) ^ saved.words[2 * K + 1])) | ...) != 0;
}
#endif
}  // namespace older_interface_thunks_detail

// Where the word of watched slot i (in the order above) stands in the
// saved words.
constexpr int ProcedureSlotWordIndex(int i) {
    const std::size_t place = older_interface_thunks_detail::PlaceOf(kWatchedProcedureOffsets[i]);
    for (int k = 0; k < kWatchedProcedureSlots; ++k)
        if (older_interface_thunks_detail::kSortedPlaces.at[k] == place) return k;
    return -1;
}

// The callback a watched slot serves (by its position in the 32-bit form),
// or 0 for a slot that is not watched.
std::int32_t ProcedureSlotCallback(std::uint16_t oldOffset);

// The watched slots' words as they stand. Every dispatch that reaches the
// older modules saves them, so the loads and stores are laid out when the
// program is built.
inline void SaveProcedureSlots(const HostCallbackRecord* record, ProcedureSlotWords* saved) {
    older_interface_thunks_detail::Save(reinterpret_cast<const std::uint8_t*>(record), saved,
                                        std::make_index_sequence<kWatchedProcedureSlots / 2>());
}
// Whether some watched slot's word differs from the saved one.
inline bool ProcedureSlotsChanged(const ProcedureSlotWords& saved, const HostCallbackRecord* record) {
    return older_interface_thunks_detail::Differ(reinterpret_cast<const std::uint8_t*>(record), saved,
                                                 std::make_index_sequence<kWatchedProcedureSlots / 2>());
}
// For each watched slot whose word differs from the saved one: subscribes
// its routine the first time (active, order 20, in the host's name), later
// switches that subscription on for an address and off for 0. False when
// no slot changed.
bool SubscribeChangedProcedureSlots(const ProcedureSlotWords& saved, const HostCallbackRecord* record);
inline bool SyncProcedureSlots(const ProcedureSlotWords& saved, const HostCallbackRecord* record) {
    return record && ProcedureSlotsChanged(saved, record) && SubscribeChangedProcedureSlots(saved, record);
}

// The routine subscribed for every watched slot and for callback 329: calls
// the procedure for the callback the parameter record names; 0 always.
std::uint32_t ProcedureSlotThunk(void* param);

// Callback 329's procedure, handed over in a module's answer to callback
// 105; the first non-zero one subscribes the routine to 329.
void SetSavedProcedure329(std::uintptr_t procedure);
std::uintptr_t GetSavedProcedure329();

// The text drawing state that record offset 2984 lends modules in its
// published form (PublishedTransformBlock, 38 bytes); until text display
// keeps its own, the state modules hand back is kept here.
constexpr std::size_t kPublishedTextDrawingStateSize = sizeof(PublishedTransformBlock);
TextDrawingStateBlock& OlderTextDrawingState();
void PublishTextDrawingState(const TextDrawingStateBlock& state, std::uint8_t* published);
void TextDrawingStateFromPublished(const std::uint8_t* published, TextDrawingStateBlock* state);
// The host's ruler font, which record offset 2962 carries.
std::uint16_t GetHostRulerFont();
void SetHostRulerFont(std::uint16_t font);
// Publishes the text drawing state into the block at record offset 2984.
void PublishTextDrawingBlock(const HostCallbackRecord* record);
// Converts the block at record offset 2984 into the text drawing state;
// from then on the block as taken counts as unchanged.
void TakeBackTextDrawingBlock(const HostCallbackRecord* record);
// Whether the block differs from what was last published or taken back.
bool TextDrawingBlockChanged(const HostCallbackRecord* record);

// Forgets the subscriptions and the saved procedure, with the record.
void ResetProcedureSlotThunks();
