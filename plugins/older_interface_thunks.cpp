// The procedure slots' forwarding routines. Each row says where the
// callback's fields stand in the parameter record the host raises (native
// words where the host's record holds an address), in the order the
// procedure takes them, and where its answer goes.
#include "plugins/older_interface_thunks.h"

#include <cstring>
#include <utility>

#include "callbacks/callback_registry.h"
#include "model/published_text_records.h"
#include "plugins/host_callback_record.h"
#include "plugins/host_state_entries.h"
#include "plugins/older_interface_bridge.h"
#include "plugins/published_records.h"
#include "plugins/published_shapes.h"
#include "shell/rulers.h"
#include "text/current_format.h"
#include "vennar_host_record.h"
#include "vennar_plugin.h"

namespace {

constexpr std::int16_t kThunkOrder = 20;

using older_interface_thunks_detail::PlaceOf;

// Watched slots by their place in the 32-bit form, in the order compared.
// Each slot's place in the record is worked out when the program is built.
struct WatchedSlot {
    std::uint16_t oldOffset;
    std::int32_t callback;
    std::size_t place;
};
constexpr WatchedSlot S(std::uint16_t oldOffset, std::int32_t callback) {
    return {oldOffset, callback, PlaceOf(oldOffset)};
}
constexpr WatchedSlot kWatched[kWatchedProcedureSlots] = {
    S(3228, 303), S(2590, 304), S(2992, 310), S(1292, 309), S(2594, 305), S(2598, 306), S(2602, 307),
    S(2606, 308), S(3424, 319), S(2890, 97),  S(2882, 320), S(3368, 315), S(2152, 324), S(1844, 323),
    S(2164, 321), S(1848, 322), S(3336, 314), S(1900, 318), S(2448, 327), S(1984, 326), S(1308, 312),
    S(2954, 313), S(3312, 328), S(3520, 311), S(3532, 325), S(3544, 339),
};
constexpr bool WatchedSlotsArePlaced() {
    for (int i = 0; i < kWatchedProcedureSlots; ++i)
        if (kWatched[i].place == 0 || kWatched[i].place % sizeof(std::uintptr_t) != 0 ||
            kWatched[i].oldOffset != kWatchedProcedureOffsets[i])
            return false;
    return true;
}
static_assert(WatchedSlotsArePlaced());

// One argument: the field's offset and width in the parameter record, and
// whether the procedure gets the field's value or the address of a copy
// that is written back after the call.
struct Arg {
    std::uint8_t offset;
    std::uint8_t width;
    bool byAddress;
};
constexpr std::uint8_t kNoResult = 0xFF;
struct ThunkRow {
    std::int32_t callback;
    std::uint16_t oldSlot;  // 0: the saved procedure of callback 329
    std::uint8_t count;
    Arg args[7];
    std::uint8_t resultOffset;
    std::uint8_t resultWidth;
};
constexpr Arg V(std::uint8_t offset, std::uint8_t width) { return {offset, width, false}; }
constexpr Arg R(std::uint8_t offset, std::uint8_t width) { return {offset, width, true}; }
constexpr std::uint8_t W = sizeof(std::uintptr_t);

const ThunkRow kRows[] = {
    // The item (an address) and the phase.
    {97, 2890, 2, {V(8, W), V(16, 4)}, kNoResult, 0},
    // The text box (an address), the mode and the starting flag.
    {303, 3228, 3, {V(8, W), V(16, 2), V(18, 2)}, kNoResult, 0},
    {304, 2590, 5, {V(24, 1), V(8, 4), V(12, 4), V(16, 4), V(20, 4)}, kNoResult, 0},
    {305, 2594, 3, {V(8, 2), V(10, 2), R(12, 4)}, kNoResult, 0},
    {306, 2598, 2, {V(8, 2), R(10, 4)}, kNoResult, 0},
    {307, 2602, 2, {V(8, 2), R(10, 4)}, kNoResult, 0},
    {308, 2606, 2, {V(8, 2), V(10, 4)}, kNoResult, 0},
    {309, 1292, 6, {V(8, 4), V(12, 4), V(16, 4), V(20, 4), V(24, 4), V(28, 4)}, 32, 2},
    {310, 2992, 3, {V(8, 2), V(10, 2), R(14, 1)}, kNoResult, 0},
    {311, 3520, 5, {V(8, 2), V(10, 2), V(12, 4), V(16, 4), R(20, 1)}, kNoResult, 0},
    {312, 1308, 1, {V(8, 4)}, kNoResult, 0},
    // The event kind, the window and the event's parameter (a native word);
    // the answer is the go-on byte.
    {313, 2954, 3, {V(8, 2), V(12, 4), V(16, W)}, 10, 1},
    {314, 3336, 2, {V(8, 2), V(10, 2)}, 12, 1},
    // The picture box (an address), the plate, the taken flag (in/out),
    // the file, the buffer's size and the buffer (an address).
    {315, 3368, 6, {V(8, W), V(16, 2), R(32, 1), V(18, 2), V(20, 4), V(24, W)}, kNoResult, 0},
    {318, 1900, 0, {}, 8, 2},
    // The line item (an address).
    {319, 3424, 1, {V(8, W)}, kNoResult, 0},
    // The picture box, the volume and folder (in/out), the name buffer.
    {320, 2882, 4, {V(16, W), R(8, 2), R(12, 4), V(24, W)}, kNoResult, 0},
    // The pixel count, the row (an address) and its form, in a record
    // packed to two bytes.
    {321, 2164, 3, {V(8, 4), V(12, W), V(20, 2)}, kNoResult, 0},
    {322, 1848, 4, {V(8, 2), V(10, 2), V(12, 4), V(16, 4)}, kNoResult, 0},
    // The item, the part's slot, the trap code and the text formats (three
    // addresses); the answer is the trap value.
    {323, 1844, 4, {V(8, W), V(16, 2), V(24, W), V(32, W)}, 40, 4},
    // The item (an address, or 0 or 1) and the value.
    {324, 2152, 2, {V(8, W), V(16, 4)}, kNoResult, 0},
    {325, 3532, 3, {V(8, 4), V(12, 1), R(13, 1)}, kNoResult, 0},
    {326, 1984, 7, {V(8, 4), R(12, 4), R(16, 4), V(20, 4), V(24, 2), V(26, 2), V(28, 2)}, 30, 2},
    // The file, the byte count and the data (addresses, in a record packed
    // to two bytes); the answer is the file error.
    {327, 2448, 3, {V(8, 2), V(12, W), V(20, W)}, 10, 2},
    // The cell's item (an address).
    {328, 3312, 1, {V(8, W)}, kNoResult, 0},
    // The row to fill (an address); the answer is the read error.
    {329, 0, 1, {V(8, W)}, 16, 2},
    {339, 3544, 0, {}, kNoResult, 0},  // below
};

const ThunkRow* RowOf(std::int32_t callback) {
    for (const ThunkRow& row : kRows)
        if (row.callback == callback) return &row;
    return nullptr;
}

std::uintptr_t gSavedProcedure329 = 0;
// The subscription of each watched slot's routine (the last entry: 329's).
bool gSubscribed[kWatchedProcedureSlots + 1] = {};
std::uint16_t gTags[kWatchedProcedureSlots + 1] = {};

std::uintptr_t SlotWord(const HostCallbackRecord* record, std::size_t place) {
    std::uintptr_t word = 0;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(record) + place, sizeof word);
    return word;
}

std::uintptr_t ReadField(const std::uint8_t* param, const Arg& arg) {
    std::uintptr_t value = 0;
    std::memcpy(&value, param + arg.offset, arg.width);
    return value;
}

using Word = std::uintptr_t;
Word Call(Word procedure, const Word* a, int count) {
    switch (count) {
    case 0: return reinterpret_cast<Word (*)()>(procedure)();
    case 1: return reinterpret_cast<Word (*)(Word)>(procedure)(a[0]);
    case 2: return reinterpret_cast<Word (*)(Word, Word)>(procedure)(a[0], a[1]);
    case 3: return reinterpret_cast<Word (*)(Word, Word, Word)>(procedure)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<Word (*)(Word, Word, Word, Word)>(procedure)(a[0], a[1], a[2], a[3]);
    case 5:
        return reinterpret_cast<Word (*)(Word, Word, Word, Word, Word)>(procedure)(a[0], a[1], a[2], a[3], a[4]);
    case 6:
        return reinterpret_cast<Word (*)(Word, Word, Word, Word, Word, Word)>(procedure)(a[0], a[1], a[2], a[3],
                                                                                      a[4], a[5]);
    default:
        return reinterpret_cast<Word (*)(Word, Word, Word, Word, Word, Word, Word)>(procedure)(a[0], a[1], a[2], a[3],
                                                                                            a[4], a[5], a[6]);
    }
}

// Subscribes or switches the routine of entry `index` for `callback`.
void Subscribe(int index, std::int32_t callback, bool active) {
    const std::int16_t current = GetCurrentModuleIndex();
    SetCurrentModuleIndex(0);
    if (!gSubscribed[index]) {
        std::uint16_t tag = 0;
        if (RegisterCallback(callback, ProcedureSlotThunk, kSubscriptionActive, kThunkOrder, &tag) == 0) {
            gSubscribed[index] = true;
            gTags[index] = tag;
        }
    } else {
        ChangeOwnSubscription(callback, nullptr, active ? kSubscriptionActive : 0, -1, gTags[index]);
    }
    SetCurrentModuleIndex(current);
}

TextDrawingStateBlock gTextDrawingState;
// The block as last published or taken back: what a module changed since
// is what differs from it.
std::uint8_t gLastDrawingBlock[kPublishedTextDrawingStateSize] = {};

}  // namespace

void PublishTextDrawingState(const TextDrawingStateBlock& state, std::uint8_t* published) {
    PublishTransformBlock(state, reinterpret_cast<PublishedTransformBlock*>(published));
}

void TextDrawingStateFromPublished(const std::uint8_t* published, TextDrawingStateBlock* state) {
    PublishedTransformBlock block;
    std::memcpy(&block, published, sizeof block);
    TransformBlockFromPublished(block, state);
}

TextDrawingStateBlock& OlderTextDrawingState() { return gTextDrawingState; }

void PublishTextDrawingBlock(const HostCallbackRecord* record) {
    auto* block = reinterpret_cast<std::uint8_t*>(record->value2984);
    if (!block) return;
    PublishTextDrawingState(gTextDrawingState, block);
    std::memcpy(gLastDrawingBlock, block, sizeof gLastDrawingBlock);
}

void TakeBackTextDrawingBlock(const HostCallbackRecord* record) {
    const auto* block = reinterpret_cast<const std::uint8_t*>(record->value2984);
    if (!block) return;
    TextDrawingStateFromPublished(block, &gTextDrawingState);
    std::memcpy(gLastDrawingBlock, block, sizeof gLastDrawingBlock);
}

bool TextDrawingBlockChanged(const HostCallbackRecord* record) {
    const auto* block = reinterpret_cast<const std::uint8_t*>(record->value2984);
    return block && std::memcmp(block, gLastDrawingBlock, sizeof gLastDrawingBlock) != 0;
}

namespace older_interface_thunks_detail {
bool slotsNoted = false;
}  // namespace older_interface_thunks_detail

std::int32_t ProcedureSlotCallback(std::uint16_t oldOffset) {
    for (const WatchedSlot& slot : kWatched)
        if (slot.oldOffset == oldOffset) return slot.callback;
    return 0;
}

constexpr auto kWordIndex = [] {
    struct {
        int at[kWatchedProcedureSlots];
        constexpr int operator[](int i) const { return at[i]; }
    } index{};
    for (int i = 0; i < kWatchedProcedureSlots; ++i) index.at[i] = ProcedureSlotWordIndex(i);
    return index;
}();
static_assert([] {
    for (int i = 0; i < kWatchedProcedureSlots; ++i)
        if (kWordIndex[i] < 0) return false;
    return true;
}());

bool SubscribeChangedProcedureSlots(const ProcedureSlotWords& saved, const HostCallbackRecord* record) {
    if (!record) return false;
    bool changed = false;
    for (int i = 0; i < kWatchedProcedureSlots; ++i) {
        const std::uintptr_t now = SlotWord(record, kWatched[i].place);
        if (now == saved.words[kWordIndex[i]]) continue;
        Subscribe(i, kWatched[i].callback, now != 0);
        changed = true;
    }
    return changed;
}

std::uint32_t ProcedureSlotThunk(void* param) {
    const HostCallbackRecord* record = GetHostCallbackRecord();
    if (!record || !param) return 0;
    auto* bytes = static_cast<std::uint8_t*>(param);
    std::uint32_t callback = 0;
    std::memcpy(&callback, bytes, sizeof callback);
    const ThunkRow* row = RowOf(static_cast<std::int32_t>(callback));
    if (!row) return 0;
    std::size_t place = 0;
    for (const WatchedSlot& slot : kWatched)
        if (slot.oldOffset == row->oldSlot) place = slot.place;
    const std::uintptr_t procedure = row->oldSlot ? SlotWord(record, place) : gSavedProcedure329;
    if (procedure == 0) {
        // Callback 303 takes the published drawing state back even when no
        // module procedure is there to call.
        if (callback == 303) TakeBackTextDrawingBlock(record);
        return 0;
    }

    Word words[7] = {};
    Word copies[7] = {};
    if (callback == 339) {
        // The cursor field itself, and a flag byte that comes back as 0 or 1.
        std::uint16_t handled = 0;
        std::memcpy(&handled, bytes + 10, 2);
        std::uint8_t flag = handled != 0 ? 1 : 0;
        words[0] = reinterpret_cast<Word>(bytes + 8);
        words[1] = reinterpret_cast<Word>(&flag);
        Call(procedure, words, 2);
        handled = flag != 0 ? 1 : 0;
        std::memcpy(bytes + 10, &handled, 2);
    } else {
        std::int32_t* shared = OlderSharedValueCell();
        if (callback == 312) *shared = bytes[12] != 0 ? 1 : 0;
        for (int i = 0; i < row->count; ++i) {
            const Arg& arg = row->args[i];
            if (arg.byAddress) {
                copies[i] = ReadField(bytes, arg);
                words[i] = reinterpret_cast<Word>(&copies[i]);
            } else {
                words[i] = ReadField(bytes, arg);
            }
        }
        // Callback 323: the procedure gets the character attributes of the
        // host's format state (the record's last field) in their published
        // form, in a buffer of this call's own.
        std::uint8_t published[kPublishedCharAttributesSize] = {};
        std::uint8_t handed[kPublishedCharAttributesSize] = {};
        std::uint8_t* attributes = nullptr;
        if (callback == 323) {
            CurrentFormats* format = nullptr;
            std::memcpy(&format, bytes + row->args[3].offset, sizeof format);
            if (format) {
                attributes = reinterpret_cast<std::uint8_t*>(&format->character.attributes);
                PublishCharAttributes(attributes, published);
                std::memcpy(handed, published, sizeof handed);
            }
            words[3] = format ? reinterpret_cast<Word>(published) : 0;
        }
        const Word answer = Call(procedure, words, row->count);
        // Only what the procedure changed comes back: converting an
        // unchanged block would clear the fields the published layout lacks.
        if (attributes && std::memcmp(handed, published, sizeof handed) != 0) {
            std::uint8_t back[kCharAttributesSize];
            CharAttributesFromPublished(published, back);
            std::memcpy(attributes, back, sizeof back);
        }
        for (int i = 0; i < row->count; ++i)
            if (row->args[i].byAddress) std::memcpy(bytes + row->args[i].offset, &copies[i], row->args[i].width);
        if (row->resultOffset != kNoResult) std::memcpy(bytes + row->resultOffset, &answer, row->resultWidth);
        if (callback == 312) bytes[12] = *shared != 0 ? 1 : 0;
    }
    if (callback == 303) TakeBackTextDrawingBlock(record);
    if (GetStateSyncFlag()) ApplyRecordStateToHost();
    return 0;
}

std::uint16_t GetHostRulerFont() { return RulerFontNumber; }
void SetHostRulerFont(std::uint16_t font) { RulerFontNumber = font; }

void SetSavedProcedure329(std::uintptr_t procedure) {
    gSavedProcedure329 = procedure;
    if (procedure != 0 && !gSubscribed[kWatchedProcedureSlots]) Subscribe(kWatchedProcedureSlots, 329, true);
}

std::uintptr_t GetSavedProcedure329() { return gSavedProcedure329; }

void ResetProcedureSlotThunks() {
    gSavedProcedure329 = 0;
    gTextDrawingState = {};
    std::memset(gLastDrawingBlock, 0, sizeof gLastDrawingBlock);
    for (bool& subscribed : gSubscribed) subscribed = false;
    for (std::uint16_t& tag : gTags) tag = 0;
}
