#include "plugins/preference_blocks.h"

#include <algorithm>
#include <cstring>

#include "colour/print_settings.h"
#include "editing/selection_marks.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "model/document_view_hooks.h"
#include "model/memory_purge.h"
#include "model/page_dialogs.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "plugins/preference_field_entries.h"
#include "shell/rulers.h"
#include "shell/startup_tables.h"
#include "shell/view_zoom.h"
#include "system/window/window.h"
#include "text/font_refresh.h"
#include "ui/application_preferences.h"
#include "ui/display_factor.h"

namespace {

using Bytes = std::uint8_t*;

template <typename T>
T Load(const std::uint8_t* base, int offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}
template <typename T>
void Store(std::uint8_t* base, int offset, T value) {
    std::memcpy(base + offset, &value, sizeof value);
}
std::uint16_t L16(const std::uint8_t* b, int o) { return Load<std::uint16_t>(b, o); }
std::uint32_t L32(const std::uint8_t* b, int o) { return Load<std::uint32_t>(b, o); }
void S16(std::uint8_t* b, int o, std::uint32_t v) { Store<std::uint16_t>(b, o, static_cast<std::uint16_t>(v)); }
void S32(std::uint8_t* b, int o, std::uint32_t v) { Store<std::uint32_t>(b, o, v); }
bool BitOf(const std::uint8_t* b, int offset, int bit) { return (L16(b, offset) >> bit) & 1; }
void PutBit(std::uint8_t* b, int offset, int bit, bool on) {
    const std::uint16_t word = L16(b, offset);
    S16(b, offset, on ? (word | (1u << bit)) : (word & ~(1u << bit)));
}
bool Bit32(std::uint32_t word, int bit) { return (word >> bit) & 1; }
std::uint32_t WithBit(std::uint32_t word, int bit, bool on) { return on ? word | (1u << bit) : word & ~(1u << bit); }

// One bit of a flag word of a block and the bit of the preference record
// (16-bit word at an offset) it carries.
struct FlagBit {
    std::uint8_t blockBit;
    std::uint16_t offset;
    std::uint8_t bit;
};

// ---- Hooks --------------------------------------------------------------------------

std::int16_t ProgramScreenDepth() { return GetScreenProperties().depth; }
void ProgramRedrawDocumentWindows() {
    for (std::int16_t slot = 0; slot < kWindowSlotCount - 1; ++slot) {
        if (!IsDocumentSlotInUse(slot) || IsLibrarySlot(slot)) continue;
        const GraphicsPort* port = GetDocumentPort(slot);
        if (port && port->window) sys::InvalidateWindowRect(port->window, nullptr, true);
    }
}
PreferenceBlockHooks gHooks{&ProgramScreenDepth, &ProgramRedrawDocumentWindows};

// ---- Kind 0: the application record -------------------------------------------------

// Fields copied as they stand: block offset, record offset, bytes.
struct Span {
    std::uint16_t block, record, bytes;
};
constexpr Span kApplicationSpans[] = {
    {0, 0, 12},     {32, 32, 4},    {36, 36, 4},    {40, 40, 2},    {42, 42, 2},    {44, 44, 2},
    {46, 48, 16},   {62, 64, 2},    {64, 66, 2},    {66, 68, 4},    {70, 72, 48},   {118, 132, 2},
    {120, 134, 2},  {122, 46, 2},   {124, 120, 6},  {130, 126, 6},  {136, 136, 12}, {148, 148, 14},
    {162, 164, 4},  {170, 172, 2},  {174, 176, 40}, {214, 216, 2},  {216, 218, 2},  {218, 220, 4},
    {224, 226, 2},  {226, 228, 4},
};
// Words of which only some bits go out and come back.
struct MaskedWord {
    std::uint16_t block, record, mask;
};
constexpr MaskedWord kApplicationWords[] = {
    {24, 24, 0x7FFF}, {26, 26, 0x7FFF}, {28, 28, 0x7EFF}, {30, 30, 0x000F}, {172, 174, 0x080F}, {222, 224, 0x001F},
};
// What the set compares on a colour screen: the guide colours and the bits
// that show them.
constexpr std::uint16_t kGuideColourOffsets[] = {70, 82, 94, 100, 106, 124, 130};

void GetApplicationBlock(const std::uint8_t* app, const std::uint8_t* defaults, std::uint8_t* block) {
    for (const Span& s : kApplicationSpans) std::memcpy(block + s.block, app + s.record, s.bytes);
    for (const MaskedWord& w : kApplicationWords) S16(block, w.block, L16(app, w.record) & w.mask);
    if (defaults) {
        // The trap values of the defaults (the module sets them through the
        // default preference entries); offsets 12-15 are not written.
        S32(block, 16, L32(defaults, 228));
        S32(block, 20, L32(defaults, 236));
        S32(block, 166, L32(defaults, 240));
        const std::uint16_t trap = L16(defaults, 244);
        PutBit(block, 28, 8, trap & 1);
        PutBit(block, 172, 5, (trap >> 1) & 1);
        PutBit(block, 172, 10, (trap >> 2) & 1);
    }
}

bool GuideColoursDiffer(const std::uint8_t* app, const std::uint8_t* block) {
    for (std::uint16_t offset : kGuideColourOffsets) {
        // The record keeps the two last colours at 120 and 126, the others
        // two bytes further on than the block.
        const int record = offset == 124 ? 120 : offset == 130 ? 126 : offset + 2;
        if (std::memcmp(app + record, block + offset, 6) != 0) return true;
    }
    return BitOf(app, 28, 12) != BitOf(block, 28, 12) || BitOf(app, 24, 11) != BitOf(block, 24, 11) ||
           BitOf(app, 26, 1) != BitOf(block, 26, 1);
}

void SetApplicationBlock(std::uint8_t* app, const std::uint8_t* block) {
    const bool redraw = gHooks.screenDepth() > 1 && GuideColoursDiffer(app, block);
    for (const Span& s : kApplicationSpans) std::memcpy(app + s.record, block + s.block, s.bytes);
    for (const MaskedWord& w : kApplicationWords) {
        // Bit 8 of the word at 28 comes back too, though it went out from
        // the defaults.
        const std::uint16_t mask = w.block == 28 ? 0x7FFF : w.block == 172 ? 0x080F : w.mask;
        S16(app, w.record, (L16(app, w.record) & ~mask) | (L16(block, w.block) & mask));
    }
    if (redraw) gHooks.redrawDocumentWindows();
}

void ExchangeApplicationBlock(std::uint16_t direction, std::uint8_t* block) {
    const Handle handle = GetApplicationPreferencesHandle();
    auto* app = reinterpret_cast<std::uint8_t*>(GetApplicationPreferences());
    if (!app) return;
    const auto* defaults = reinterpret_cast<const std::uint8_t*>(GetDefaultDocumentPreferences());
    LockHandle(handle);
    if (direction == 0) GetApplicationBlock(app, defaults, block);
    else SetApplicationBlock(app, block);
    UnlockHandle(handle);
}

// ---- Kinds 1 and 2: the general block -----------------------------------------------

// Flag word A bits taken from the preference record by both kinds.
constexpr FlagBit kFlagsABoth[] = {{5, 4, 3}, {11, 0, 11}, {12, 2, 0}, {13, 0, 13}};
// And by kind 2 alone.
constexpr FlagBit kFlagsADocument[] = {{1, 2, 4}, {2, 264, 5}, {3, 8, 1}, {4, 0, 4}, {8, 2, 6}, {9, 2, 3}};

// The print settings block of the current document (372 bytes at least), or null.
std::uint8_t* DocumentPrintBlock() {
    const Handle settings = CurrentDocument->printSettings;
    if (settings == kNoHandle || GetHandleSize(settings) < kPrintSettingsBlockSize) return nullptr;
    return DerefHandleAs<std::uint8_t>(settings);
}

// The host's per-slot copies handed out at offsets 110 and 136.
constexpr int kCopySlots = 25;
Handle gFontUseCopies[kCopySlots] = {};
Handle gNameCells[kCopySlots] = {};
constexpr std::int32_t kNameCellBytes = 80;

// The document's font-use table, by value: the document record is packed.
Handle FontUseTable() { return CurrentDocument->fontNameTables[0]; }
void SetFontUseTable(Handle table) { CurrentDocument->fontNameTables[0] = table; }

// The copy of the document's font-use table: 0 when it cannot be had.
Handle FontUseCopy(std::int16_t slot) {
    Handle& copy = gFontUseCopies[slot];
    if (copy == kNoHandle) copy = AllocateHandleClear(100);
    if (copy == kNoHandle) return kNoHandle;
    const Handle table = FontUseTable();
    const std::int32_t size = table == kNoHandle ? 0 : std::max<std::int32_t>(GetHandleSize(table), 0);
    if (!ResizeHandle(copy, size)) return kNoHandle;
    if (size > 0) std::memcpy(DerefHandle(copy), DerefHandle(table), static_cast<std::size_t>(size));
    return copy;
}

Handle NameCell(std::int16_t slot) {
    Handle& cell = gNameCells[slot];
    if (cell == kNoHandle) cell = AllocateHandleClear(kNameCellBytes);
    return cell;
}

std::uint16_t OutputFlagWord(std::uint32_t flags) {
    std::uint16_t word = 0;
    auto put = [&](int bit, bool on) { word = static_cast<std::uint16_t>(WithBit(word, bit, on)); };
    put(0, Bit32(flags, 4));
    put(1, Bit32(flags, 5));
    put(2, Bit32(flags, 6));
    put(3, Bit32(flags, 3));
    put(4, ((flags & kJobRegistrationMask) >> 9) == 2);
    put(5, Bit32(flags, 1));
    put(6, !Bit32(flags, 13));
    put(7, (flags & kJobRegistrationMask) != 0);
    word = static_cast<std::uint16_t>(word | (((flags >> 7) & 3) << 8));
    put(14, Bit32(flags, 2));
    return word;
}

std::uint32_t JobFlagsFromOutputWord(std::uint32_t flags, std::uint16_t word) {
    flags = WithBit(flags, 4, word & 0x0001);
    flags = WithBit(flags, 5, word & 0x0002);
    flags = WithBit(flags, 6, word & 0x0004);
    flags = WithBit(flags, 3, word & 0x0008);
    flags = WithBit(flags, 1, word & 0x0020);
    flags = WithBit(flags, 13, !(word & 0x0040));
    if (!(word & 0x0080)) {
        flags &= ~kJobRegistrationMask;
    } else if (word & 0x0010) {
        flags = WithBit(WithBit(flags, 10, true), 9, false);
    } else {
        flags = WithBit(WithBit(flags, 9, true), 10, false);
    }
    flags = (flags & ~kJobPageSequenceMask) | (static_cast<std::uint32_t>((word >> 8) & 3) << 7);
    flags = WithBit(flags, 2, word & 0x4000);
    return flags;
}

void GetGeneralBlock(bool document, const std::uint8_t* p, std::uint8_t* b) {
    S32(b, 0, L32(p, 88));
    S32(b, 4, L32(p, 76));
    S32(b, 8, 0);
    S32(b, 12, L32(p, 80));
    S32(b, 16, L32(p, 84));
    S32(b, 20, document ? 0 : L32(p, 112));
    S32(b, 24, document ? 0 : L32(p, 116));
    std::uint16_t flags = L16(b, 28);
    auto put = [&](int bit, bool on) { flags = static_cast<std::uint16_t>(WithBit(flags, bit, on)); };
    for (const FlagBit& f : kFlagsABoth) put(f.blockBit, BitOf(p, f.offset, f.bit));
    b[38] = p[52];
    b[39] = p[53];
    S32(b, 72, 0);  // the dialog-state value
    S32(b, 78, L32(p, 40));
    S16(b, 82, L16(p, 12));
    std::memcpy(b + 84, p + 24, 16);
    if (!document) {
        put(0, false);
        S16(b, 28, flags);
        S32(b, 48, L32(p, 20));
        S32(b, 52, L32(p, 16));
        S32(b, 152, 0);
        return;
    }
    const DocumentRecord* doc = CurrentDocument;
    const std::uint8_t* print = DocumentPrintBlock();
    const std::uint32_t jobFlags = print ? L32(print, 8) : 0;
    for (const FlagBit& f : kFlagsADocument) put(f.blockBit, BitOf(p, f.offset, f.bit));
    put(0, !Bit32(jobFlags, 14));
    put(6, doc->masterView != 0);
    put(7, doc->changeFlags & 1);
    put(10, (doc->windowStateBits >> 1) & 1);
    put(14, (doc->windowStateBits >> 1) & 1);
    put(15, false);
    S16(b, 28, flags);
    S32(b, 30, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(L16(p, 60))) << 16));
    S32(b, 34, L32(p, 64));
    S32(b, 40, L32(p, 20));
    S32(b, 44, L32(p, 16));
    S32(b, 48, L32(p, 132));
    S32(b, 52, L32(p, 136));
    const bool spreadZero = p[3] & 1;
    S32(b, 56, L32(p, spreadZero ? 48 : 144));
    S32(b, 60, L32(p, spreadZero ? 44 : 140));
    b[64] = p[10];
    S16(b, 66, doc->documentDirectory);
    S32(b, 68, doc->bookLink);
    S16(b, 76, static_cast<std::uint16_t>(GetCurrentPageIndex()));
    S32(b, 102, L32(p, 68));
    b[106] = p[56];
    const Handle styles = doc->paragraphStyles;
    S16(b, 108, styles == kNoHandle ? 0 : GetHandleSize(styles) / 244);
    const std::int16_t slot = CurrentDocumentSlot;
    const bool slotted = slot >= 0 && slot < kCopySlots;
    S32(b, 110, slotted ? FontUseCopy(slot) : 0);
    S32(b, 114, 0);
    S32(b, 118, doc->charFormatPool);
    b[122] = 0;
    S32(b, 124, print ? L32(print, 32) : 0);
    S32(b, 128, doc->printLibraryHandles[0]);
    S32(b, 132, doc->printLibraryHandles[1]);
    // The name cell goes out as a handle: a 32-bit field holds no address here.
    const Handle cell = slotted ? NameCell(slot) : kNoHandle;
    if (cell != kNoHandle) {
        std::memset(DerefHandle(cell), 0, kNameCellBytes);
        if (print) std::memcpy(DerefHandle(cell), print + 212, kNameCellBytes);
    }
    S32(b, 136, cell);
    S32(b, 140, print ? L32(print, 40) : 0);
    S32(b, 144, print ? L32(print, 44) : 0);
    S32(b, 148, print ? L32(print, 20) : 0);
    S32(b, 152, print ? L32(print, 28) : 0);
    S16(b, 156, OutputFlagWord(jobFlags));
    b[158] = p[11];
    b[159] = p[54];
    S32(b, 160, 0);
}

void Recompose() {
    ResetTextFontCache();
    RecomposeAllText(true);
}

void RedrawView() {
    if (!UseCurrentDocumentPort()) return;
    ShortRect view{0, 0, 0, 0};
    GetDocViewRect(&view);
    InvalidatePortRect(view);
}

void RedrawRulers() {
    if (!AreRulersShown() || !UseCurrentDocumentPort()) return;
    InvalidateRuler(true);
    InvalidateRuler(false);
}

void SetDefaultBlock(std::uint8_t* p, const std::uint8_t* b) {
    S32(p, 88, L32(b, 0));
    S32(p, 76, L32(b, 4));
    S32(p, 80, L32(b, 12));
    S32(p, 84, L32(b, 16));
    S32(p, 112, L32(b, 20));
    S32(p, 116, L32(b, 24));
    const std::uint16_t flags = L16(b, 28);
    PutBit(p, 0, 11, (flags >> 11) & 1);
    PutBit(p, 2, 0, (flags >> 12) & 1);
    PutBit(p, 0, 13, (flags >> 13) & 1);
    SaveDefaultPreferences();
}

void SetDocumentBlock(std::uint8_t* p, const std::uint8_t* b) {
    DocumentRecord* doc = CurrentDocument;
    std::uint8_t* print = DocumentPrintBlock();
    const std::uint16_t flags = L16(b, 28);
    auto flag = [&](int bit) { return static_cast<bool>((flags >> bit) & 1); };

    S32(p, 88, L32(b, 0));
    if (print) {
        S32(print, 8, WithBit(L32(print, 8), 14, !flag(0)));
        S32(print, 28, L32(b, 152));
    }
    PutBit(p, 2, 4, flag(1));
    if (flag(11) != BitOf(p, 0, 11) || flag(12) != BitOf(p, 2, 0) || flag(13) != BitOf(p, 0, 13)) {
        PutBit(p, 0, 11, flag(11));
        PutBit(p, 2, 0, flag(12));
        PutBit(p, 0, 13, flag(13));
        Recompose();
    }
    if (flag(2) != (((p[264] >> 5) & 1) != 0)) {
        // A current item of a path shape shows its marks by the edit mode:
        // they go before the change and come back after it.
        const ItemRecord* item = CurrentItem;
        const std::uint8_t shape = item ? item->shape : 0;
        const bool path = item && (shape == 3 || shape == 4 || shape == 10 || shape == 11);
        if (path) DrawSelectionMarks(nullptr, 0);
        p[264] = static_cast<std::uint8_t>((p[264] & 0x0F) | (flag(2) ? 0x20 : 0));
        if (path) DrawSelectionMarks(nullptr, 1);
    }
    if (print) {
        S32(print, 8, JobFlagsFromOutputWord(L32(print, 8), L16(b, 156)));
        S32(print, 32, L32(b, 124));
        S32(print, 40, L32(b, 140));
        S32(print, 44, L32(b, 144));
        S32(print, 20, L32(b, 148));
    }
    PutBit(p, 8, 1, flag(3));
    if (L32(b, 4) != L32(p, 76)) {
        S32(p, 76, L32(b, 4));
        Recompose();
        RedrawView();
    }
    if (L32(b, 12) != L32(p, 80) || L32(b, 16) != L32(p, 84)) {
        S32(p, 80, L32(b, 12));
        S32(p, 84, L32(b, 16));
        Recompose();
    }
    S16(p, 60, (L32(b, 30) + 0x8000u) >> 16);
    // Zoomed as the view's own commands do (the top left kept), so that the
    // view is drawn again at the new scale and shows its percentage.
    if (L32(b, 34) != L32(p, 64)) ZoomDocumentView(static_cast<Fixed>(L32(b, 34)), kZoomKeepTopLeft, nullptr);
    p[52] = b[38];
    p[53] = b[39];
    p[10] = b[64];
    if (L32(b, 102) != L32(p, 68)) {
        S32(p, 68, L32(b, 102));
        Recompose();
    }
    if (b[106] != p[56]) {
        p[56] = b[106];
        ItemRecord* item = CurrentItem;
        if (item && item->kind == kItemGroup && (item->flags & 0x0001)) EndToolState();
        SetCurrentItem(nullptr);
        RedrawView();
    }
    p[54] = b[159];
    const bool spreadZero = p[3] & 1;
    const int vertical = spreadZero ? 48 : 144, horizontal = spreadZero ? 44 : 140;
    if (L32(b, 56) != L32(p, vertical) || L32(b, 60) != L32(p, horizontal)) {
        S32(p, vertical, L32(b, 56));
        S32(p, horizontal, L32(b, 60));
        RedrawRulers();
    }
    doc->masterView = flag(6) ? 1 : 0;
    doc->windowStateBits = static_cast<std::uint8_t>(WithBit(doc->windowStateBits, 1, flag(14)));
    // A handle that stays with the document (in either cell, as when a
    // module swaps the two) is not freed, and one handle is held once: the
    // document frees each cell when it closes.
    Handle given[2] = {L32(b, 128), L32(b, 132)};
    if (given[1] == given[0]) given[1] = kNoHandle;
    for (int i = 0; i < 2; ++i) {
        const Handle old = doc->printLibraryHandles[i];
        if (given[i] == old) continue;
        if (old != kNoHandle && old != given[0] && old != given[1]) FreeHandle(old);
        doc->printLibraryHandles[i] = given[i];
    }
    const std::int16_t slot = CurrentDocumentSlot;
    const bool slotted = slot >= 0 && slot < kCopySlots;
    const Handle cell = L32(b, 136);
    if (print && slotted && cell != kNoHandle && cell == gNameCells[slot]) {
        std::memcpy(print + 212, DerefHandle(cell), kNameCellBytes);
        print[212 + kNameCellBytes - 1] = 0;
    }
    const Handle fonts = L32(b, 110);
    if (slotted && fonts != kNoHandle && fonts == gFontUseCopies[slot]) {
        const std::int32_t size = std::max<std::int32_t>(GetHandleSize(fonts), 0);
        Handle table = FontUseTable();
        if (table == kNoHandle && size > 0) {
            table = AllocateHandleClear(size);
            SetFontUseTable(table);
        }
        if (table != kNoHandle && ResizeHandle(table, size) && size > 0)
            std::memcpy(DerefHandle(table), DerefHandle(fonts), static_cast<std::size_t>(size));
    }
    MarkDocumentModified();
}

// ---- Kind 3: the document settings block --------------------------------------------

constexpr FlagBit kFlagsB[] = {{0, 0, 9},  {3, 0, 14},  {4, 0, 15},  {5, 2, 1},  {6, 2, 9},  {7, 0, 5},
                               {8, 0, 6},  {9, 4, 6},   {10, 6, 5},  {11, 244, 1}, {12, 244, 2}, {13, 244, 0},
                               {14, 0, 10}};
constexpr FlagBit kFlagsC[] = {{2, 0, 0},   {3, 0, 2},   {4, 0, 12},  {5, 4, 0},  {8, 4, 10}, {9, 4, 11},
                               {10, 4, 12}, {11, 4, 15}, {12, 6, 1},  {13, 6, 2}, {14, 6, 3}, {15, 0, 3}};
constexpr FlagBit kFlagsD[] = {{0, 2, 13}, {1, 4, 14}, {2, 2, 8}, {3, 2, 11}, {4, 2, 2}, {7, 2, 15}, {8, 6, 4}};

std::uint16_t GetFlags(const FlagBit* bits, std::size_t count, const std::uint8_t* p, std::uint16_t word) {
    for (std::size_t i = 0; i < count; ++i)
        word = static_cast<std::uint16_t>(WithBit(word, bits[i].blockBit, BitOf(p, bits[i].offset, bits[i].bit)));
    return word;
}
// Writes the flag bits back into the preference record.
template <std::size_t N>
void SetFlags(const FlagBit (&bits)[N], std::uint8_t* p, std::uint16_t word) {
    for (const FlagBit& f : bits) PutBit(p, f.offset, f.bit, (word >> f.blockBit) & 1);
}

void GetSettingsBlock(const std::uint8_t* p, std::uint8_t* b) {
    const DocumentRecord* doc = CurrentDocument;
    const std::uint8_t* print = DocumentPrintBlock();
    const std::uint32_t jobFlags = print ? L32(print, 8) : 0;
    S32(b, 0, L32(p, 92));
    std::memcpy(b + 4, p + 148, 48);
    S16(b, 52, GetFlags(kFlagsB, std::size(kFlagsB), p, 0));
    b[54] = static_cast<std::uint8_t>((jobFlags >> 11) & 3);
    b[55] = static_cast<std::uint8_t>((jobFlags >> 22) & 3);
    b[56] = print ? print[16] : 0;
    S16(b, 58, print ? L16(print, 18) : 0);
    S16(b, 60, L16(p, 110));
    S32(b, 66, L32(p, 96));
    Store<std::int16_t>(b, 70, doc->scrollH);
    Store<std::int32_t>(b, 72, doc->scrollV);
    Store<std::int16_t>(b, 76, doc->scrollHMax);
    Store<std::int32_t>(b, 78, doc->scrollVMax);
    b[82] = doc->changeFlags;
    b[83] = print ? (print[0] & 1) : 0;
    std::uint16_t c = GetFlags(kFlagsC, std::size(kFlagsC), p, L16(b, 84) & 0x00C0);
    c = static_cast<std::uint16_t>(WithBit(c, 0, (jobFlags & kJobDataMask) != 0));
    c = static_cast<std::uint16_t>(WithBit(c, 1, (doc->windowStateBits >> 4) & 1));
    S16(b, 84, c);
    S16(b, 86, doc->documentFileRef);
    S16(b, 88, doc->documentFileWord);
    S32(b, 90, doc->paraFormatPool);
    S32(b, 94, L32(p, 72));
    std::memcpy(b + 98, p + 100, 8);
    std::memcpy(b + 106, p + 112, 8);
    std::memcpy(b + 114, p + 212, 16);
    S32(b, 130, doc->lazyTables[kLazyKerningTables]);
    S32(b, 134, doc->hyphenationExceptions);
    std::memcpy(b + 138, p + 248, 8);
    b[146] = p[55];
    std::uint16_t d = GetFlags(kFlagsD, std::size(kFlagsD), p, L16(b, 148));
    d = static_cast<std::uint16_t>(WithBit(d, 5, false));
    d = static_cast<std::uint16_t>(WithBit(d, 6, (doc->viewWord >> 9) & 1));
    S16(b, 148, d);
    S32(b, 150, L32(p, 236));
    S32(b, 154, doc->fontNameTables[1]);
    S32(b, 158, L32(p, 240));
    S32(b, 162, L32(p, 228));
    std::memcpy(b + 166, p + 256, 8);
    b[174] = doc->shellFlag;
    S16(b, 176, doc->savedViewWord);
    std::memset(b + 178, 0, 76);
}

void SetSettingsBlock(std::uint8_t* p, const std::uint8_t* b) {
    DocumentRecord* doc = CurrentDocument;
    std::uint8_t* print = DocumentPrintBlock();
    const std::uint16_t bWord = L16(b, 52), c = L16(b, 84), d = L16(b, 148);
    auto changed = [&](int offset, int bit, std::uint16_t word, int blockBit) {
        return BitOf(p, offset, bit) != static_cast<bool>((word >> blockBit) & 1);
    };
    const bool redraw = changed(2, 1, bWord, 5) || changed(2, 2, d, 4) || changed(0, 0, c, 2) ||
                        changed(0, 2, c, 3) || changed(0, 14, bWord, 3) || changed(0, 15, bWord, 4) ||
                        changed(4, 10, c, 8) || changed(0, 3, c, 15) || changed(2, 11, d, 3) ||
                        (((d >> 3) & 1) && L32(b, 94) != L32(p, 72)) || changed(2, 13, d, 0) || changed(2, 15, d, 7) ||
                        changed(6, 4, d, 8) || L32(b, 66) != L32(p, 96);
    const bool rulers = changed(2, 8, d, 2);

    S32(p, 92, L32(b, 0));
    std::memcpy(p + 148, b + 4, 48);
    SetFlags(kFlagsB, p, bWord);
    if (print) {
        std::uint32_t flags = L32(print, 8);
        flags = (flags & ~kJobTilingMask) | (static_cast<std::uint32_t>(b[54] & 3) << 11);
        flags = (flags & ~kJobOutputMask) | (static_cast<std::uint32_t>(b[55] & 3) << 22);
        flags = WithBit(WithBit(flags, 24, c & 1), 25, false);
        S32(print, 8, flags);
        S16(print, 16, b[56]);
        S16(print, 18, L16(b, 58));
        print[0] = static_cast<std::uint8_t>((print[0] & ~1u) | (b[83] & 1));
    }
    S32(p, 96, L32(b, 66));
    SetFlags(kFlagsC, p, c);
    doc->documentFileRef = L16(b, 86);
    S32(p, 72, L32(b, 94));
    std::memcpy(p + 100, b + 98, 8);
    p[55] = b[146];
    SetFlags(kFlagsD, p, d);
    S32(p, 236, L32(b, 150));
    S32(p, 240, L32(b, 158));
    S32(p, 228, L32(b, 162));

    Recompose();
    MarkDocumentModified();
    if (redraw) {
        RedrawView();
        RedrawRulers();
    } else if (rulers && UseCurrentDocumentPort()) {
        InvalidateRuler(true);
        InvalidateRuler(false);
    }
}

// ---- Slots --------------------------------------------------------------------------

using Arg = std::uintptr_t;

template <std::uint16_t Direction, std::uint16_t Kind>
Arg ExchangeSlot(Arg block) {
    ExchangePreferenceBlock(Direction, Kind, reinterpret_cast<void*>(block));
    return 0;
}

template <typename F>
HostSlotRoutine Routine(F* function) {
    return reinterpret_cast<HostSlotRoutine>(function);
}

}  // namespace

void ExchangePreferenceBlock(std::uint16_t direction, std::uint16_t kind, void* block) {
    if (!block) return;
    auto* b = static_cast<std::uint8_t*>(block);
    switch (kind) {
    case kApplicationPreferenceBlock: ExchangeApplicationBlock(direction, b); return;
    case kDefaultPreferenceBlock: {
        auto* defaults = reinterpret_cast<std::uint8_t*>(GetDefaultDocumentPreferences());
        if (!defaults) return;
        if (direction == 0) GetGeneralBlock(false, defaults, b);
        else SetDefaultBlock(defaults, b);
        return;
    }
    case kDocumentPreferenceBlock:
    case kDocumentSettingsBlock: {
        if (OpenDocumentWindowCount < 2 || !CurrentDocument) return;
        auto* p = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings);
        if (kind == kDocumentPreferenceBlock) {
            if (direction == 0) GetGeneralBlock(true, p, b);
            else SetDocumentBlock(p, b);
        } else {
            if (direction == 0) GetSettingsBlock(p, b);
            else SetSettingsBlock(p, b);
        }
        return;
    }
    default: return;
    }
}

std::uintptr_t GetApplicationPreferenceBlock(std::uintptr_t dest, std::uintptr_t count) {
    std::uint8_t block[kApplicationPreferenceBlockBytes] = {};
    ExchangePreferenceBlock(0, kApplicationPreferenceBlock, block);
    // The buffer holds 512 bytes: a larger count copies no more than those.
    const std::size_t bytes = std::min<std::size_t>(static_cast<std::uint32_t>(count), sizeof block);
    if (dest && bytes) std::memcpy(reinterpret_cast<void*>(dest), block, bytes);
    return 0;
}

std::uintptr_t SetApplicationPreferenceBlock(std::uintptr_t src, std::uintptr_t) {
    if (!src) return 0;
    std::uint8_t block[kApplicationPreferenceBlockBytes] = {};
    ExchangePreferenceBlock(0, kApplicationPreferenceBlock, block);
    std::memcpy(block, reinterpret_cast<const void*>(src), sizeof block);
    ExchangePreferenceBlock(1, kApplicationPreferenceBlock, block);
    return 0;
}

HostSlotRoutine PreferenceSlotRoutine(const char* name) {
    struct Slot {
        const char* name;
        HostSlotRoutine routine;
    };
    static const Slot slots[] = {
        {"GetApplicationPreferenceBlock", Routine(&GetApplicationPreferenceBlock)},
        {"SetApplicationPreferenceBlock", Routine(&SetApplicationPreferenceBlock)},
        {"GetDefaultPreferenceBlock", Routine(&ExchangeSlot<0, kDefaultPreferenceBlock>)},
        {"SetDefaultPreferenceBlock", Routine(&ExchangeSlot<1, kDefaultPreferenceBlock>)},
        {"GetDocumentPreferenceBlock", Routine(&ExchangeSlot<0, kDocumentPreferenceBlock>)},
        {"SetDocumentPreferenceBlock", Routine(&ExchangeSlot<1, kDocumentPreferenceBlock>)},
        {"GetDocumentSettingsBlock", Routine(&ExchangeSlot<0, kDocumentSettingsBlock>)},
        {"SetDocumentSettingsBlock", Routine(&ExchangeSlot<1, kDocumentSettingsBlock>)},
    };
    if (!name) return 0;
    for (const Slot& s : slots)
        if (std::strcmp(s.name, name) == 0) return s.routine;
    return 0;
}

PreferenceBlockHooks SetPreferenceBlockHooks(const PreferenceBlockHooks& hooks) {
    const PreferenceBlockHooks previous = gHooks;
    gHooks.screenDepth = hooks.screenDepth ? hooks.screenDepth : &ProgramScreenDepth;
    gHooks.redrawDocumentWindows = hooks.redrawDocumentWindows ? hooks.redrawDocumentWindows : &ProgramRedrawDocumentWindows;
    return previous;
}

void ResetPreferenceBlockCopies() {
    for (Handle& h : gFontUseCopies) {
        if (h != kNoHandle) FreeHandle(h);
        h = kNoHandle;
    }
    for (Handle& h : gNameCells) {
        if (h != kNoHandle) FreeHandle(h);
        h = kNoHandle;
    }
}
