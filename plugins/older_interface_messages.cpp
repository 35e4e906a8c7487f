// Translation between callbacks and the messages of the older interface:
// the class and code of each callback id, the parameter record's fields
// written into the host callback record before the call, and the answers
// copied back afterwards. pN below is the parameter record's byte N, mK the
// record's message parameter K (m1 at 68), V the shared 32-bit value.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/print_settings.h"
#include "editing/bitmap_frames.h"
#include "files/old_version_records.h"
#include "files/text/text_filters.h"
#include "model/document.h"
#include "model/item.h"
#include "model/page_operations.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "shell/language_modules.h"
#include "text/current_format.h"
#include "platform/memory.h"
#include "plugins/font_list_thunks.h"
#include "model/published_text_records.h"
#include "plugins/host_callback_record.h"
#include "plugins/item_copy_records.h"
#include "plugins/module_table.h"
#include "plugins/numbered_file_operations.h"
#include "plugins/older_interface_bridge.h"
#include "plugins/older_interface_thunks.h"
#include "plugins/plugin_tools.h"
#include "plugins/published_records.h"
#include "plugins/preference_blocks.h"
#include "plugins/published_box_records.h"
#include "plugins/published_copies.h"
#include "vennar_host_record.h"
#include "vennar_plugin.h"

namespace {

constexpr int kMaxPublishedColors = 240;
// Callback 105's block: the procedure word stands at 16, the 16-bit fields
// after it (their 32-bit form had a 32-bit procedure and the fields at 20).
constexpr std::size_t kProcedureBlockProcedure = 16;
constexpr int kProcedureBlockFields = 16 + sizeof(std::uintptr_t);
constexpr std::size_t kProcedureBlockSize = kProcedureBlockFields + 6;
// Callbacks 171 and 172: the bytes of their records after the two header
// words (an item's address among them).
constexpr std::size_t kItemEventBlockSize = 24;
// Fields of the host's records after an item's native word at 8: the
// deletion's veto byte (62); the module frame's data and answer (69, 93,
// after the frame number); the kind change's cancel byte (143, after the
// second item and the two slots).
constexpr int kVetoByte = 8 + sizeof(std::uintptr_t);
constexpr int kFrameDataField = 8 + sizeof(std::uintptr_t) + 4;
constexpr int kFrameAnswer = kFrameDataField + 4;
constexpr int kKindChangeCancel = 8 + 2 * sizeof(std::uintptr_t) + 4;
static_assert(offsetof(ModuleFrameCallbackRecord, frameData) == kFrameDataField &&
              offsetof(ModuleFrameCallbackRecord, answer) == kFrameAnswer);
static_assert(offsetof(PageCallbackRecord, textBox) == 16);

std::int32_t gSharedValue = 0;
// The paragraph style number record offset 186 names, and the host state as
// RefreshRecordHostState last published it (what a module changed is what
// differs from it).
std::uint8_t gStyleNumber = 0;
struct PublishedHostState {
    std::uint8_t styleNumber = 0;
    std::uint16_t rulerFont = 0;
};
PublishedHostState gPublished;
// The record's message parameters from its offset 26 on: the published
// character attributes of the text filters' messages stand at 28, the
// special kind among them at 58.
constexpr int kMessageAttributes = 28 - 26;
constexpr int kMessageSpecialKind = 58 - 26;

// The blocks of one message, freed by the result translation. Messages
// nest, so each translation keeps its own frame; the frames stay allocated
// between messages (a deque, so that a frame stays where it is while a
// nested message adds one).
struct MessageFrame {
    bool used = false;  // blocks made: the fields below are this message's
    std::vector<void*> blocks;
    void* codeBlock = nullptr;
    void* m[17] = {};
    std::uint32_t operation = 0;
    Handle handle = kNoHandle;  // callback 22's handle of published colour ids
    std::uint32_t messageClass = 0;  // of this message; 0 when it has none
    bool published = false;          // callbacks 113 and 114: the block holds the published record
    std::uint32_t masks[kOlderModuleListEntries] = {};  // as handed out with callback 2
    // Callbacks 14, 15 and 20: the character attributes as handed out at 28,
    // and (15, 20) the chunk's published style number (a signed byte).
    std::uint8_t attributes[kPublishedCharAttributesSize] = {};
    bool hasChunkStyle = false;
    std::uint8_t chunkStyle = 0;
};
std::deque<MessageFrame> gFrames;
std::size_t gDepth = 0;

std::uint8_t* P(void* param) { return static_cast<std::uint8_t*>(param); }
std::uint32_t P32(void* param, int n) {
    std::uint32_t v;
    std::memcpy(&v, P(param) + n, 4);
    return v;
}
std::uint16_t P16(void* param, int n) {
    std::uint16_t v;
    std::memcpy(&v, P(param) + n, 2);
    return v;
}
std::uint32_t PS16(void* param, int n) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(P16(param, n))));
}
std::uint32_t P8(void* param, int n) { return P(param)[n]; }
// An address the host's record holds as a native word.
std::uintptr_t PA(void* param, std::size_t n) {
    std::uintptr_t v;
    std::memcpy(&v, P(param) + n, sizeof v);
    return v;
}
void W32(void* param, int n, std::uint32_t v) { std::memcpy(P(param) + n, &v, 4); }
void W16(void* param, int n, std::uint16_t v) { std::memcpy(P(param) + n, &v, 2); }
void W8(void* param, int n, std::uint8_t v) { P(param)[n] = v; }

std::uint32_t B32(const void* block, int n) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(block) + n, 4);
    return v;
}
std::uint16_t B16(const void* block, int n) {
    std::uint16_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(block) + n, 2);
    return v;
}
void BW32(void* block, int n, std::uint32_t v) { std::memcpy(static_cast<std::uint8_t*>(block) + n, &v, 4); }
void BW16(void* block, int n, std::uint16_t v) { std::memcpy(static_cast<std::uint8_t*>(block) + n, &v, 2); }

std::uintptr_t& M(HostCallbackRecord* record, int k) {
    std::uintptr_t* words[17] = {nullptr,      &record->call68, &record->m2,  &record->m3,  &record->m4,  &record->m5,
                                 &record->m6,  &record->m7,     &record->m8,  &record->m9,  &record->m10, &record->m11,
                                 &record->m12, &record->m13,    &record->m14, &record->m15, &record->m16};
    return *words[k];
}
void SetM(HostCallbackRecord* record, int k, std::uintptr_t value) {
    std::memcpy(&M(record, k), &value, sizeof value);
}

std::uint32_t& V() { return reinterpret_cast<std::uint32_t&>(gSharedValue); }

// A cleared block for the message; its address goes into mK (0 for the code).
void* Block(MessageFrame& frame, std::size_t size) {
    if (!frame.used) {
        frame.used = true;
        frame.blocks.clear();
        frame.codeBlock = nullptr;
        std::memset(frame.m, 0, sizeof frame.m);
    }
    void* block = std::calloc(1, size ? size : 1);
    if (block) frame.blocks.push_back(block);
    return block;
}
void* BlockInM(HostCallbackRecord* record, MessageFrame& frame, int k, std::size_t size) {
    void* block = Block(frame, size);
    frame.m[k] = block;
    SetM(record, k, reinterpret_cast<std::uintptr_t>(block));
    return block;
}
void* BlockInCode(HostCallbackRecord* record, MessageFrame& frame, std::size_t size) {
    void* block = Block(frame, size);
    frame.codeBlock = block;
    record->call8 = reinterpret_cast<std::uintptr_t>(block);
    return block;
}

void* Mb(const MessageFrame& frame, int k) { return frame.used ? frame.m[k] : nullptr; }
void* Cb(const MessageFrame& frame) { return frame.used ? frame.codeBlock : nullptr; }

bool InRange(std::int32_t id, std::int32_t low, std::int32_t high) { return id >= low && id <= high; }

// Callback 2: the module slots after the host, their resource files and
// their message masks, in lists of 50; a module past the 50th is not
// described and nothing is written past the lists.
void WriteModuleLists(HostCallbackRecord* record, MessageFrame& frame) {
    const std::int16_t count = GetModuleCount();
    const int described = count > 1 ? std::min<int>(count - 1, kOlderModuleListEntries) : 0;
    auto* files = static_cast<std::uint8_t*>(BlockInM(record, frame, 14, kOlderModuleListEntries * 2));
    auto* masks = static_cast<std::uint8_t*>(BlockInM(record, frame, 15, kOlderModuleListEntries * 4));
    SetM(record, 13, static_cast<std::uintptr_t>(described));
    if (!files || !masks) return;
    for (int i = 0; i < described; ++i) {
        frame.masks[i] = 0;
        const ModuleRecord* module = GetModuleRecord(static_cast<std::int16_t>(i + 1));
        if (!module) continue;
        const std::uint8_t kind = module->kind;
        BW16(files, i * 2, module->resourceFile);
        frame.masks[i] = kind == kModuleKindCurrent ? 1u : std::uint32_t(module->messageMask);
        BW32(masks, i * 4, frame.masks[i]);
    }
}

void ReadModuleLists(MessageFrame& frame) {
    const auto* masks = static_cast<const std::uint8_t*>(Mb(frame, 15));
    if (!masks) return;
    const std::int16_t count = GetModuleCount();
    const int described = count > 1 ? std::min<int>(count - 1, kOlderModuleListEntries) : 0;
    for (int i = 0; i < described; ++i) {
        ModuleRecord* module = GetModuleRecord(static_cast<std::int16_t>(i + 1));
        if (module && frame.masks[i] != 0 && B32(masks, i * 4) == 0) {
            module->order = 0;
            module->status = 0;
        }
    }
}

// A block holding one value for message parameter k.
void Block16InM(HostCallbackRecord* record, MessageFrame& frame, int k, std::uint16_t value) {
    if (void* block = BlockInM(record, frame, k, 2)) BW16(block, 0, value);
}
void Block8InM(HostCallbackRecord* record, MessageFrame& frame, int k, std::uint8_t value) {
    if (void* block = BlockInM(record, frame, k, 1)) *static_cast<std::uint8_t*>(block) = value;
}
void AnswerBlock(HostCallbackRecord* record, MessageFrame& frame, void* param, std::size_t size, int words) {
    void* block = BlockInM(record, frame, 1, size);
    if (!block) return;
    for (int i = 0; i < words; ++i) BW32(block, 2 + 4 * i, P32(param, 12 + 4 * i));
}

// The parameters of the callbacks whose fields go out as plain values or
// small blocks.
void WriteMoreParameters(HostCallbackRecord* record, MessageFrame& frame, std::int32_t id, void* param) {
    auto m = [record](int k, std::uintptr_t value) { SetM(record, k, value); };
    auto at26 = [record](int n, const void* value, std::size_t width) {
        std::memcpy(record->parameters26 + n, value, width);
    };
    switch (id) {
    case 14: case 15: case 20: {
        // The text filters' records, field by field as the host holds them
        // (addresses native words): the file type as code, the file
        // reference at 26, the chunk's character attributes published at 28.
        const bool import = id != 20;
        if (import) V() = 0;
        record->call8 = P32(param, offsetof(TextImportCall, fileType));
        std::memcpy(record->parameters26, P(param) + offsetof(TextImportCall, fileReference), 2);
        static_assert(offsetof(TextImportCall, fileType) == offsetof(TextExportCall, fileType) &&
                      offsetof(TextImportCall, paraStyle) == offsetof(TextExportCall, paraStyle));
        const std::uintptr_t attributes =
            PA(param, import ? offsetof(TextImportCall, charAttributes) : offsetof(TextExportCall, charAttributes));
        std::uint8_t* published = record->parameters26 + kMessageAttributes;
        std::memset(published, 0, kPublishedCharAttributesSize);
        if (attributes) PublishCharAttributes(reinterpret_cast<const std::uint8_t*>(attributes), published);
        std::memcpy(frame.attributes, published, kPublishedCharAttributesSize);
        if (id == 14) {
            const std::uint32_t flags = P32(param, offsetof(TextImportCall, flags));
            m(1, flags & 1);
            m(2, flags);
            m(3, P32(param, offsetof(TextImportCall, fileType)));
            m(4, PA(param, offsetof(TextImportCall, path)));
        } else {
            // The paragraph style of the read or the written chunk, in the
            // byte offset 186 names once the host state is in. The style is
            // signed: a chunk without one (-1) goes out as -1, not as the
            // largest published style.
            const auto style = static_cast<std::int16_t>(P16(param, offsetof(TextImportCall, paraStyle)));
            frame.hasChunkStyle = true;
            frame.chunkStyle = static_cast<std::uint8_t>(
                style < 0 ? style : std::int16_t(PublishStyleIndex(static_cast<std::uint16_t>(style))));
        }
        if (id == 15) m(5, PA(param, offsetof(TextImportCall, insertionOffset)));
        if (id == 20) {
            m(1, P32(param, offsetof(TextExportCall, count)));
            m(3, P32(param, offsetof(TextExportCall, creator)));
            // The anchored item only for a chunk that is one (special kind 1).
            const bool anchored = attributes && B32(reinterpret_cast<const void*>(attributes), 32) == 1;
            m(4, anchored ? PA(param, offsetof(TextExportCall, anchoredItem)) : 0);
        }
        break;
    }
    case 7: {
        record->call8 = P32(param, 8);
        constexpr int from[17] = {0, 12, 44, 16, 60, 64, 20, 24, 48, 28, 52, 32, -1, 36, 40, 56, 72};
        for (int k = 1; k <= 16; ++k)
            if (from[k] >= 0) m(k, P32(param, from[k]));
        break;
    }
    case 17: {
        V() = 0;
        const std::uint16_t first = P16(param, 8), second = P16(param, 10);
        const std::uint32_t third = P32(param, 12);
        at26(2, &first, 2);
        at26(4, &second, 2);
        at26(6, &third, 4);
        Block16InM(record, frame, 1, P16(param, 24));
        if (void* code = BlockInCode(record, frame, 4)) BW32(code, 0, P32(param, 20));
        break;
    }
    case 19: case 21: {
        record->call8 = P32(param, 12);
        std::memcpy(record->parameters26, P(param) + 16, 2);
        m(3, P32(param, 20));
        if (id == 19) {
            m(1, P32(param, 8));
            m(5, P32(param, 24));
            m(6, P32(param, 28));
        }
        break;
    }
    case 28:
        m(1, 0);
        if (P32(param, 8) != 0) {
            record->call8 = P32(param, 8);
            V() = P32(param, 12);
            if (P32(param, 16) == 0xFFFFFFFF) record->procedure1292 = 0;
        } else {
            record->call8 = 0;
        }
        break;
    case 48:
        V() = 0;
        m(1, P32(param, 8));
        m(2, P32(param, 12));
        m(3, PS16(param, 24));
        Block16InM(record, frame, 4, P16(param, 22));
        Block16InM(record, frame, 5, P16(param, 20));
        break;
    case 49:
        m(1, P32(param, 8));
        m(2, PublishColorId(static_cast<std::int16_t>(P16(param, 16))));
        m(3, P8(param, 20));
        m(4, P8(param, 21));
        m(5, P32(param, 12));
        m(6, P8(param, 22));
        break;
    case 53: Block16InM(record, frame, 1, P16(param, 8)); break;
    case 54:
        V() = 0;
        m(1, P32(param, 8));
        m(2, P32(param, 12));
        m(3, P8(param, 16));
        break;
    case 55:
        m(1, PS16(param, 8));
        Block16InM(record, frame, 2, P16(param, 10));
        m(3, PS16(param, 12));
        break;
    case 56: m(1, PS16(param, 10)); V() = PS16(param, 8); break;
    case 60: m(1, P32(param, 12)); m(2, P32(param, 8)); break;
    case 61: m(2, P32(param, 8)); break;
    // The deletion's record: the item (a native word), the veto byte after
    // it.
    case 62: m(1, PA(param, 8)); V() = P8(param, kVetoByte); break;
    case 63: {
        // The copy record holds the item and its copy as native words, the
        // two document slots after them.
        std::uintptr_t copy = 0;
        std::memcpy(&copy, P(param) + 16, sizeof copy);
        V() = P32(param, 8);
        m(1, copy);
        m(2, PS16(param, 24));
        m(3, PS16(param, 26));
        break;
    }
    case 68: m(1, 0); V() = 0; break;
    // The module frame's record: the item (a native word), the frame
    // number, the item's frame data (the 32-bit field the module draws
    // from), then the answer.
    case 69: case 93: V() = 0; m(1, PA(param, 8)); m(2, P32(param, kFrameDataField)); break;
    case 103:
        Block8InM(record, frame, 1, static_cast<std::uint8_t>(P8(param, 8)));
        Block8InM(record, frame, 2, static_cast<std::uint8_t>(P8(param, 9)));
        m(3, P8(param, 10));
        m(4, P32(param, 12));
        m(5, P32(param, 16));
        break;
    case 104: m(1, P32(param, 16)); m(2, P32(param, 12)); m(3, P8(param, 10)); break;
    case 110: {
        // The report point's three words; the module answers in the shared
        // text.
        void* block = BlockInM(record, frame, 1, 6);
        if (block)
            for (int i = 0; i < 3; ++i) BW16(block, 2 * i, P16(param, 8 + 2 * i));
        break;
    }
    case 113: case 114: {
        // The parameter record is the procedure-hook record itself; the
        // module sees its published form.
        const bool set = id == 113;
        void* block = BlockInM(record, frame, 1, set ? sizeof(PublishedFontSetCallback) : sizeof(PublishedFontListCallback));
        if (!block) break;
        const std::int16_t error =
            set ? PublishFontSetCallback(*static_cast<const FontSetCallbackRecord*>(param),
                                         static_cast<PublishedFontSetCallback*>(block))
                : PublishFontListCallback(*static_cast<const FontListCallbackRecord*>(param),
                                          static_cast<PublishedFontListCallback*>(block));
        frame.published = error == 0;
        break;
    }
    case 112: {
        m(1, PS16(param, 20));
        void* block = BlockInM(record, frame, 2, 12);
        if (block) {
            auto* b = static_cast<std::uint8_t*>(block);
            b[0] = static_cast<std::uint8_t>(P8(param, 16));
            b[1] = static_cast<std::uint8_t>(P8(param, 17));
            BW16(block, 2, P16(param, 18));
            BW32(block, 4, P32(param, 12));
            BW32(block, 8, P32(param, 8));
        }
        break;
    }
    case 115: V() = P8(param, 16); m(1, P32(param, 8)); m(2, P32(param, 12)); break;
    case 116: V() = P8(param, 14); m(1, P32(param, 8)); m(2, PS16(param, 12)); break;
    case 117:
        V() = 1;
        m(1, P8(param, 8));
        for (int k = 2; k <= 5; ++k) m(k, P32(param, 12 + 4 * (k - 2)));
        break;
    case 120: {
        // p8 is the address of a record whose words at 4, 8 and 12 go out.
        std::uintptr_t source = 0;
        std::memcpy(&source, P(param) + 8, sizeof source);
        for (int k = 1; k <= 3; ++k) m(k, source ? B32(reinterpret_cast<const void*>(source), 4 * k) : 0);
        V() = P8(param, 20);
        break;
    }
    case 132: {
        // The addresses of the byte and the 16-bit value, native words.
        std::uintptr_t first = 0, second = 0;
        std::memcpy(&first, P(param) + 8, sizeof first);
        std::memcpy(&second, P(param) + 8 + sizeof first, sizeof second);
        m(1, first);
        m(2, second);
        break;
    }
    case 136: {
        // The duplicate record holds the item as a native word: the count
        // and handled byte follow it at 16, the offsets at 20 and 24.
        std::uintptr_t item = 0;
        std::memcpy(&item, P(param) + 8, sizeof item);
        m(1, item);
        m(2, P32(param, 20));
        V() = P32(param, 16);
        break;
    }
    case 137: m(1, PS16(param, 8)); m(2, PS16(param, 10)); V() = P8(param, 14); break;
    case 140: m(1, reinterpret_cast<std::uintptr_t>(P(param) + 8)); break;
    case 141: {
        // The answer, the two flag bytes, then the item: a native word in
        // the host's record (at 16) and in the block (at 4).
        void* block = BlockInM(record, frame, 1, 4 + sizeof(std::uintptr_t));
        if (block) {
            static_cast<std::uint8_t*>(block)[2] = static_cast<std::uint8_t>(P8(param, 10));
            static_cast<std::uint8_t*>(block)[3] = static_cast<std::uint8_t>(P8(param, 11));
            std::memcpy(static_cast<std::uint8_t*>(block) + 4, P(param) + 16, sizeof(std::uintptr_t));
        }
        break;
    }
    // The kind change's record: the item (a native word); the cancel byte
    // goes out as the shared value.
    case 143: m(1, PA(param, 8)); V() = P8(param, kKindChangeCancel); break;
    case 144: m(1, P32(param, 8)); m(2, P32(param, 12)); V() = PS16(param, 16); break;
    case 145: case 146:
        m(1, PS16(param, 8));
        m(2, PS16(param, 10));
        m(3, PS16(param, 12));
        // 145: the text box that gets the pages (a native word).
        m(4, id == 145 ? PA(param, 16) : PS16(param, 14));
        break;
    case 148: case 149: {
        // The master and its copy are native words, the result after them.
        std::uintptr_t master = 0, copy = 0;
        std::memcpy(&master, P(param) + 8, sizeof master);
        std::memcpy(&copy, P(param) + 16, sizeof copy);
        m(1, master);
        m(2, copy);
        m(3, PS16(param, 24));
        break;
    }
    case 152: case 159: case 161: case 167: case 170: V() = 0; m(1, P32(param, 8)); break;
    case 153: {
        // The item and the content rectangle's address are native words.
        std::uintptr_t rectangle = 0;
        std::memcpy(&rectangle, P(param) + 24, sizeof rectangle);
        m(2, P32(param, 16));
        m(3, rectangle);
        break;
    }
    // The item (a native word), the view scale, the rectangle's address.
    case 158: m(2, P32(param, 16)); m(3, PA(param, 24)); break;
    case 162: V() = 0; m(1, PublishColorId(static_cast<std::int16_t>(P16(param, 8)))); break;
    case 174: m(5, P32(param, 16)); break;  // after the item's native word
    case 108: {
        // The module file record p8 names, as the host's file reply.
        void* block = BlockInM(record, frame, 1, sizeof(FileDialogReply));
        std::uintptr_t source = 0;
        std::memcpy(&source, P(param) + 8, sizeof source);
        if (block && source)
            ConvertFileRecord(reinterpret_cast<const ModuleFileSpecRecord*>(source), static_cast<FileDialogReply*>(block));
        break;
    }
    case 111: {
        // The module's text buffer (256 bytes) goes into the shared text.
        m(1, 0);
        std::uintptr_t source = 0;
        std::memcpy(&source, P(param) + 8, sizeof source);
        char* shared = const_cast<char*>(GetSharedMeasurementText());
        if (source) {
            const char* text = reinterpret_cast<const char*>(source);
            const std::size_t length = strnlen(text, kMeasurementTextSize - 1);
            std::memcpy(shared, text, length);
            shared[length] = 0;
        }
        break;
    }
    case 171: case 172: {
        // The record's fields after its two header words as the module
        // knows them (the item a native word); for 172 the colour id at
        // block byte 6 published.
        void* block = BlockInM(record, frame, 1, kItemEventBlockSize);
        if (!block) break;
        std::memcpy(block, P(param) + 8, kItemEventBlockSize);
        if (id == 172) BW16(block, 6, PublishColorId(static_cast<std::int16_t>(P16(param, 14))));
        break;
    }
    case 173:
        m(1, P32(param, 8));
        frame.handle = AllocateEmptyHandle();
        m(2, frame.handle);
        break;
    case 179: case 184: case 185: {
        void* block = BlockInM(record, frame, 1, 24);
        if (block) {
            BW16(block, 0, P16(param, 8));
            for (int i = 0; i < 5; ++i) BW32(block, 2 + 4 * i, P32(param, 12 + 4 * i));
            BW16(block, 22, P16(param, 10));
        }
        break;
    }
    // The answer word at the start of these blocks starts at 0.
    case 180: AnswerBlock(record, frame, param, 18, 4); break;
    case 181: case 183: AnswerBlock(record, frame, param, 14, 3); break;
    case 182: AnswerBlock(record, frame, param, 16, 3); break;
    case 186: case 187: {
        AnswerBlock(record, frame, param, 20, 3);
        if (void* block = Mb(frame, 1)) {
            BW16(block, 14, P16(param, 10));
            BW32(block, 16, P32(param, 28));
        }
        break;
    }
    default: break;
    }
}

// A host item copy made from the box record (plain or shaped) a module
// left at the address; 0 when it is none. The host frees the copy with
// the item description.
std::uintptr_t ItemCopyFromBoxRecord(std::uintptr_t address) {
    constexpr std::uint16_t kShapedRecordMark = 0x88FE;
    auto* copy = static_cast<std::uint8_t*>(AllocatePointerClear(kLargestItemCopySize));
    if (!copy) return 0;
    std::uint16_t mark = 0;
    std::memcpy(&mark, reinterpret_cast<const void*>(address), 2);
    const std::int16_t error =
        mark == kShapedRecordMark
            ? CopyFromShapedBoxRecord(reinterpret_cast<const ShapedBoxRecord*>(address), copy)
            : CopyFromBoxRecord(reinterpret_cast<const PublishedBoxRecord*>(address), copy, false);
    if (error != 0) {
        ReleaseCopyHandles(copy);
        FreePointer(copy);
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(copy);
}

// The answers of the callbacks WriteMoreParameters prepares.
void ReadMoreResults(HostCallbackRecord* record, MessageFrame& frame, std::int32_t id, void* param) {
    const auto lowByte = [] { return static_cast<std::uint8_t>(V()); };
    const auto flag = [] { return static_cast<std::uint8_t>(V() != 0 ? 1 : 0); };
    const auto block = [&frame](int k) { return static_cast<const std::uint8_t*>(Mb(frame, k)); };
    switch (id) {
    case 14: {
        W32(param, offsetof(TextImportCall, count), V());
        // A request for the file's style sheets only: the module's list of
        // style sheets in the older layout becomes the host's paragraph and
        // character style sheets.
        const std::uint32_t flags = P32(param, offsetof(TextImportCall, flags));
        if ((flags & kTextFlagStyleSheetsOnly) && record->call66 == 0) {
            Handle paragraphs = static_cast<Handle>(M(record, 2));
            Handle characters = kNoHandle;
            if (paragraphs != kNoHandle) {
                record->call66 = ConvertOldStyleSheets(&paragraphs, &characters);
                if (record->call66 != 0) {
                    FreeHandle(paragraphs);
                    paragraphs = kNoHandle;
                }
            }
            W32(param, offsetof(TextImportCall, paraStyleTable), paragraphs);
            W32(param, offsetof(TextImportCall, charStyleTable), characters);
        }
        break;
    }
    case 15: {
        W32(param, offsetof(TextImportCall, count), V());
        std::uintptr_t description = M(record, 1);
        std::uint32_t special = 0;
        std::memcpy(&special, record->parameters26 + kMessageSpecialKind, 4);
        if (special == 1 && description) description = ItemCopyFromBoxRecord(description);
        std::memcpy(P(param) + offsetof(TextImportCall, itemDescription), &description, sizeof description);
        const std::uintptr_t offset = M(record, 5);
        std::memcpy(P(param) + offsetof(TextImportCall, insertionOffset), &offset, sizeof offset);
        // The style number the module left, a signed byte; the byte was the
        // message's, so the host does not adopt it as its current style.
        W16(param, offsetof(TextImportCall, paraStyle),
            static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(gStyleNumber))));
        gPublished.styleNumber = gStyleNumber;
        // The attributes the module left for the chunk, when it changed
        // them (converting unchanged ones would clear what the published
        // layout lacks).
        const std::uint8_t* published = record->parameters26 + kMessageAttributes;
        std::uintptr_t attributes = PA(param, offsetof(TextImportCall, charAttributes));
        if (attributes && std::memcmp(published, frame.attributes, kPublishedCharAttributesSize) != 0) {
            std::uint8_t back[kCharAttributesSize];
            CharAttributesFromPublished(published, back);
            std::memcpy(reinterpret_cast<void*>(attributes), back, sizeof back);
        }
        break;
    }
    case 20: gPublished.styleNumber = gStyleNumber; break;
    case 17:
        if (block(1)) W16(param, 24, B16(block(1), 0));
        if (Cb(frame)) W32(param, 20, B32(Cb(frame), 0));
        W32(param, 16, V());
        break;
    case 28: W32(param, 12, V()); W32(param, 16, 309); break;
    case 48:
        W32(param, 16, V());
        if (block(4)) W16(param, 22, B16(block(4), 0));
        if (block(5)) W16(param, 20, B16(block(5), 0));
        break;
    case 53: if (block(1)) W16(param, 8, B16(block(1), 0)); break;
    case 54: case 115: W8(param, 16, lowByte()); break;
    case 55: if (block(2)) W16(param, 10, B16(block(2), 0)); break;
    case 62: W8(param, kVetoByte, flag()); break;
    case 161: case 167: W8(param, 12, flag()); break;
    // The item events' records hold the item as a native word at 8: their
    // later fields stand 4 bytes further on than in the 32-bit layout.
    case 159: W8(param, 16, flag()); break;
    case 68: W8(param, 8, lowByte()); break;
    case 69: case 93: W16(param, kFrameAnswer, lowByte()); break;
    case 103:
        if (block(1)) W8(param, 8, block(1)[0]);
        if (block(2)) W8(param, 9, block(2)[0]);
        break;
    case 110: {
        if (block(1)) W16(param, 12, B16(block(1), 4));
        // The text field (a native address) names the shared text.
        const std::uintptr_t text = reinterpret_cast<std::uintptr_t>(GetSharedMeasurementText());
        std::memcpy(P(param) + 14, &text, sizeof text);
        break;
    }
    case 113:
        if (block(1) && frame.published)
            FontSetCallbackFromPublished(*reinterpret_cast<const PublishedFontSetCallback*>(block(1)),
                                         static_cast<FontSetCallbackRecord*>(param));
        break;
    case 114:
        if (block(1) && frame.published)
            FontListCallbackFromPublished(*reinterpret_cast<const PublishedFontListCallback*>(block(1)),
                                          static_cast<FontListCallbackRecord*>(param));
        break;
    case 112:
        if (block(2)) {
            W8(param, 16, block(2)[0]);
            W8(param, 17, block(2)[1]);
            W16(param, 18, B16(block(2), 2));
        }
        break;
    case 116: W8(param, 14, flag()); break;
    case 111: {
        // Back into the module's 256-byte buffer, always terminated.
        std::uintptr_t target = 0;
        std::memcpy(&target, P(param) + 8, sizeof target);
        if (target) {
            const char* shared = GetSharedMeasurementText();
            const std::size_t length = strnlen(shared, kMeasurementTextSize - 1);
            std::memcpy(reinterpret_cast<char*>(target), shared, length);
            reinterpret_cast<char*>(target)[length] = 0;
        }
        break;
    }
    // 171: the block's first u16 lies in the item's address on this layout
    // and is not written back.
    case 172:
        if (block(1)) {
            W16(param, 10, B16(block(1), 2));
            W16(param, 12, B16(block(1), 4));
        }
        break;
    case 117: W8(param, 9, lowByte()); W32(param, 24, static_cast<std::uint32_t>(M(record, 5))); break;
    case 120: W8(param, 20, lowByte()); break;
    case 136: W32(param, 16, V()); break;
    case 137: W8(param, 14, lowByte()); break;
    case 141: if (block(1)) W16(param, 8, B16(block(1), 0)); break;
    case 142: W8(param, 8, flag()); break;
    case 144: W16(param, 16, static_cast<std::uint16_t>(V())); break;
    case 148: case 149: W16(param, 24, static_cast<std::uint16_t>(M(record, 3))); break;
    case 152: W32(param, 16, V() != 0 ? 1 : 0); break;
    case 179: case 180: case 184: case 185:
        if (block(1)) {
            W16(param, 8, B16(block(1), 0));
            W32(param, 24, B32(block(1), 14));
        }
        break;
    case 181: case 183: if (block(1)) W16(param, 8, B16(block(1), 0)); break;
    case 182:
        if (block(1)) {
            W16(param, 8, B16(block(1), 0));
            W8(param, 10, block(1)[14]);
        }
        break;
    case 186: case 187:
        if (block(1)) {
            W16(param, 8, B16(block(1), 0));
            W16(param, 10, B16(block(1), 14));
        }
        break;
    default: break;
    }
}

// Callback 22, operation 1: the module's published colour ids (a byte each,
// in the handle at m1) become the colour ids of the handle the parameter
// record names at 16, two bytes each; the module's handle is freed.
void TakeBackPublishedColours(HostCallbackRecord* record, MessageFrame& frame, void* param) {
    const Handle published = static_cast<Handle>(M(record, 1));
    const Handle target = static_cast<Handle>(P32(param, 16));
    if (published != kNoHandle && published != frame.handle) {
        // The module put a handle of its own there: it is freed with ours.
        if (frame.handle != kNoHandle) FreeHandle(frame.handle);
        frame.handle = published;
    }
    if (frame.handle == kNoHandle || target == kNoHandle) return;
    const std::int32_t count = std::max<std::int32_t>(GetHandleSize(frame.handle), 0);
    if (!ResizeHandle(target, count * 2)) {
        ReallocateHandleData(target, count * 2);  // an empty handle
        if (GetHandleSize(target) != count * 2) return;
    }
    const auto* ids = static_cast<const std::uint8_t*>(DerefHandle(frame.handle));
    auto* out = static_cast<std::uint8_t*>(DerefHandle(target));
    for (std::int32_t i = 0; ids && out && i < count; ++i) {
        const std::uint16_t colour = ColorIdFromPublished(ids[i]);
        std::memcpy(out + 2 * i, &colour, 2);
    }
}

// Item events (class 0x10000) whose first parameter is the item: every
// code but 12 to 18 and 21 to 23.
bool FirstParameterIsItem(std::uint32_t code) { return code < 12 || code == 19 || code == 20 || code > 23; }

// The item a native word of the parameter record names.
ItemRecord* ItemField(void* param, int n) {
    ItemRecord* item = nullptr;
    std::memcpy(&item, P(param) + n, sizeof item);
    return item;
}

// The module that owns a live item of a module-defined kind.
std::int16_t OwnerOf(ItemRecord* item) {
    if (!item || !IsItemRecordInUse(item)) return kNoItemEventOwner;
    const ModuleItemRecord* own = AsModuleItem(item);
    if (!own) return kNoItemEventOwner;
    const std::int16_t owner = own->moduleIndex;
    return owner > 0 ? owner : kNoItemEventOwner;
}

}  // namespace

std::int16_t OlderItemEventTarget(std::int32_t id, void* param, std::int16_t target) {
    if (!param) return target;
    const OlderMessageName name = LookupOlderMessage(id);
    if (name.messageClass != kOlderClassOwnItemEvent) return target;
    switch (name.code) {
    case 12:
        if (P32(param, 8) == 0xFFFFFFFF) return target;
        return OwnerOf(CurrentItem);
    case 13: case 14: return OwnerOf(CurrentItem);
    case 15: case 16: case 17: return target;
    case 18: case 21: {
        // The module that registered the tool of that number.
        const std::uint32_t tool = P32(param, 8);
        const PluginToolSlot* slot = tool <= 0x7FFF ? GetPluginToolSlot(static_cast<std::int16_t>(tool)) : nullptr;
        return slot ? slot->module : target;
    }
    // Duplicate and Step and Repeat names the item after the two header
    // words, the Colors palette's swatch record after the point.
    case 22: return OwnerOf(ItemField(param, 8));
    case 23: return OwnerOf(ItemField(param, 24));
    default: return OwnerOf(ItemField(param, 8));
    }
}

std::int32_t* OlderSharedValueCell() { return &gSharedValue; }
std::uint8_t* OlderStyleNumberCell() { return &gStyleNumber; }

void ResetOlderMessageState() {
    ResetProcedureSlotThunks();
    FreeAllPublishedCopies();
    ResetPreferenceBlockCopies();
    gSharedValue = 0;
    gStyleNumber = 0;
    gPublished = {};
}

OlderMessageName LookupOlderMessage(std::int32_t id) {
    constexpr std::uint32_t kCommandClass = 0x80000000;
    switch (id) {
    case 2: return {0x1, 11};
    case 3: return {0x2, 0};
    case 6: return {0x8, 0};
    case 7: return {0x10, 0};
    case 8: return {0x20, 0};
    case 9: return {0x40, 0};
    case 10: return {0x80, 0};
    case 11: return {0x100, 0};
    case 12: return {0x200, 0};
    case 14: return {0x1000, 0};
    case 15: return {0x2000, 0};
    case 16: return {0x4000, 0};
    case 17: return {0x8000, 0};
    case 19: return {0x40000, 0};
    case 20: return {0x80000, 0};
    case 21: return {0x100000, 0};
    case 22: return {0x200000, 0};
    case 23: return {0x400000, 0};
    case 24: return {0x800, 0};
    case 27: return {0x4000000, 0};
    case 28: return {0x8000000, 0};
    case 29: return {0x10000000, 0};
    case 30: return {0x20000000, 0};
    case 31: return {0x40000000, 0};
    case 49: return {kCommandClass, 16};
    case 68: return {kCommandClass, 37};
    case 69: return {kCommandClass, 36};
    case 70: return {kCommandClass, 38};
    case 73: return {kCommandClass, 39};
    case 98: return {0x1000, 0};
    case 121: return {kCommandClass, 35};
    case 141: return {kCommandClass, 113};
    case 226: return {kCommandClass, 114};
    default: break;
    }
    if (id == 36 || id == 37 || id == 40 || id == 41 || InRange(id, 43, 48))
        return {kCommandClass, std::uint32_t(id - 32)};
    if (InRange(id, 53, 56) || InRange(id, 60, 64) || id == 66 || id == 67)
        return {kCommandClass, std::uint32_t(id - 33)};
    if (id == 93 || id == 96 || InRange(id, 101, 108) || InRange(id, 110, 117) || id == 119 || id == 120)
        return {kCommandClass, std::uint32_t(id - 35)};
    if (InRange(id, 122, 124) || id == 130 || id == 132 || id == 133 || id == 136 || id == 137 || id == 139 ||
        id == 140)
        return {kCommandClass, std::uint32_t(id - 36)};
    if (InRange(id, 142, 149)) return {kCommandClass, std::uint32_t(id - 37)};
    if (InRange(id, 150, 176) && id != 160 && id != 175) {
        if (id == 168) return {0x10000, 20};
        if (id == 169) return {0x10000, 19};
        return {0x10000, std::uint32_t(id - 149)};
    }
    if (InRange(id, 177, 187)) return {0x400, std::uint32_t(id - 177)};
    if (InRange(id, 188, 202)) return {0x800000, 0};
    return {0, 0};
}

void RefreshRecordHostState() {
    HostCallbackRecord* record = GetHostCallbackRecord();
    if (!record) return;
    const std::int16_t slot = CurrentDocumentSlot;
    record->call133 = slot < 0 ? 0xFF : static_cast<std::uint8_t>(slot);
    record->call134 = slot < 0 ? 0 : reinterpret_cast<std::uintptr_t>(CurrentDocument);
    // The text drawing state, published, in the block at 2984.
    PublishTextDrawingBlock(record);
    // The style of the current paragraph format (at most 127) in the byte
    // offset 186 names, and the ruler font at 2962.
    gStyleNumber = gPublished.styleNumber =
        static_cast<std::uint8_t>(PublishStyleIndex(CurrentTextFormats.paragraph.styleSheet));
    record->value2962 = gPublished.rulerFont = GetHostRulerFont();
}

void TakeBackRecordHostState(HostCallbackRecord* record) {
    // The ruler font and the style number a module set.
    const std::uint16_t rulerFont = record->value2962;
    if (rulerFont != gPublished.rulerFont) {
        SetHostRulerFont(rulerFont);
        gPublished.rulerFont = rulerFont;
    }
    if (gStyleNumber != gPublished.styleNumber) {
        CurrentTextFormats.paragraph.styleSheet = gStyleNumber;
        gPublished.styleNumber = gStyleNumber;
    }
    // The block at 2984 into the text drawing state, when a module changed it.
    if (TextDrawingBlockChanged(record)) TakeBackTextDrawingBlock(record);
}

void TranslateCallbackToMessage(std::int32_t id, void* param) {
    HostCallbackRecord* record = GetHostCallbackRecord();
    if (gDepth == gFrames.size()) gFrames.emplace_back();
    MessageFrame& frame = gFrames[gDepth++];
    frame.used = false;
    frame.operation = 0;
    frame.messageClass = 0;
    frame.handle = kNoHandle;
    frame.published = false;
    frame.hasChunkStyle = false;
    if (!record) return;
    record->call4 = 0;
    const OlderMessageName name = LookupOlderMessage(id);
    if (name.messageClass == 0 || !param) return;
    record->call4 = name.messageClass;
    record->call8 = name.code;
    frame.messageClass = name.messageClass;
    // The message loop's callbacks carry class and code only and leave the
    // host state in the record as it is: nothing more to write.
    if (id == 10 || id == 11 || id == 12) return;

    if (id == 2) {
        WriteModuleLists(record, frame);
        SetM(record, 2, 0);
        SetM(record, 3, 0);
        SetM(record, 9, 0);
        SetM(record, 11, 0);
    } else if (id == 6) {
        record->call8 = PS16(param, 8);
        SetM(record, 7, P32(param, 16));
        // The interface language module's resources are read as data and
        // its code never runs: it has no library instance. Its resource
        // file, or the program's own when no module serves.
        SetM(record, 2, 0);
        const std::int16_t language = GetInterfaceLanguageResourceFile();
        record->value1796 = static_cast<std::uint16_t>(language > 0 ? language : GetProgramResourceFile());
    } else if (id == 8) {
        record->call8 = reinterpret_cast<std::uintptr_t>(P(param) + 8);
        SetM(record, 1, P32(param, 12));
    } else if (id == 9) {
        record->call8 = PS16(param, 8);
    } else if (id == 16) {
        V() = 0;
        record->call8 = P32(param, 12);
        std::memcpy(record->parameters26, P(param) + 16, 2);
    } else if (id == 22) {
        V() = P32(param, 8);
        record->call8 = P32(param, 12);
        frame.operation = P32(param, 8);
        if (frame.operation == 0) {
            SetM(record, 1, PublishColorId(static_cast<std::int16_t>(P16(param, 16))));
        } else if (frame.operation == 2) {
            const std::int32_t counted = CountColors(GetCurrentColorList(), kWalkAll);
            const int n = std::clamp<std::int32_t>(counted, 0, kMaxPublishedColors);
            auto* ids = static_cast<std::uint8_t*>(BlockInM(record, frame, 1, std::size_t(n)));
            std::uintptr_t source = 0;
            std::memcpy(&source, P(param) + 16, sizeof source);
            if (ids && source) {
                for (int i = 0; i < n; ++i) {
                    std::uint16_t colour;
                    std::memcpy(&colour, reinterpret_cast<const std::uint8_t*>(source) + 2 * i, 2);
                    ids[i] = PublishColorId(static_cast<std::int16_t>(colour));
                }
            }
        } else if (frame.operation == 1) {
            // A new empty handle that the module fills with published ids.
            frame.handle = AllocateEmptyHandle();
            SetM(record, 1, frame.handle);
        } else {
            SetM(record, 1, 0);
        }
    } else if (id == 23) {
        V() = P32(param, 8);
        record->call8 = P32(param, 12);
        SetM(record, 1, 0);
    } else if (id == 24) {
        record->call8 = P32(param, 8);
        SetM(record, 1, P8(param, 12));
    } else if (id == 27) {
        record->call8 = 0;
        SetM(record, 1, 0);
    } else if (id == 29) {
        record->call8 = P32(param, 8);
        SetM(record, 1, P32(param, 12));
    } else if (id == 30) {
        void* cell = BlockInCode(record, frame, 4);
        if (cell) BW32(cell, 0, PS16(param, 8));
    } else if (id == 31) {
        void* cell = BlockInCode(record, frame, 4);
        if (cell) BW32(cell, 0, P32(param, 8));
        SetM(record, 1, 0);
        V() = P32(param, 12);
    } else if (id == 36) {
        SetM(record, 1, P32(param, 8));
        V() = P32(param, 12);
    } else if (id == 37 || id == 40 || id == 96 || id == 101 || id == 102 || id == 124) {
        SetM(record, 1, 0);
    } else if (id == 41) {
        // The sheet list's record holds the addresses of the work word and
        // of the answer byte (native words): the answer goes out as the
        // shared value.
        std::uintptr_t work = 0, answer = 0;
        std::memcpy(&work, P(param) + 8, sizeof work);
        std::memcpy(&answer, P(param) + 8 + sizeof work, sizeof answer);
        SetM(record, 1, work);
        V() = answer ? *reinterpret_cast<const std::uint8_t*>(answer) : 0;
    } else if (id == 43 || id == 44 || id == 45 || id == 47 || id == 64) {
        SetM(record, 1, PS16(param, 8));
    } else if (id == 46) {
        SetM(record, 1, PS16(param, 8));
        V() = PS16(param, 10);
    } else if (id == 67 || id == 119 || id == 122 || id == 123 || id == 130 || id == 133 || id == 147) {
        // An address in the host's record (the plate number, the picture
        // box, the duplicated item, the label text, the taken byte): a
        // native word.
        std::uintptr_t address = 0;
        std::memcpy(&address, P(param) + 8, sizeof address);
        SetM(record, 1, address);
    } else if (id == 66 || id == 70 || id == 73 || id == 107 || id == 139 || id == 150 || id == 151 ||
               InRange(id, 154, 157) || id == 163 || id == 164 || id == 168 || id == 169 || id == 176) {
        SetM(record, 1, P32(param, 8));
    } else if (id == 98) {
        V() = 0;
        record->call8 = P32(param, 12);
        std::memcpy(record->parameters26, P(param) + 16, 2);
        SetM(record, 1, 0);
        SetM(record, 2, P32(param, 8));
        SetM(record, 3, P32(param, 12));
        W32(param, 28, 14);
        W32(param, 32, 15);
        W32(param, 36, 16);
    } else if (id == 105) {
        // The block a module answers in: four words, the procedure for
        // callback 329 in a native word at 16, then three 16-bit fields.
        void* block = BlockInM(record, frame, 1, kProcedureBlockSize);
        if (block) {
            for (int i = 0; i < 4; ++i) BW32(block, 4 * i, P32(param, 8 + 4 * i));
            const std::uintptr_t procedure = GetSavedProcedure329();
            std::memcpy(static_cast<std::uint8_t*>(block) + kProcedureBlockProcedure, &procedure, sizeof procedure);
            BW16(block, kProcedureBlockFields, P16(param, 28));
            BW16(block, kProcedureBlockFields + 2, P16(param, 30));
            const std::int16_t colour = static_cast<std::int16_t>(P16(param, 32));
            BW16(block, kProcedureBlockFields + 4, colour == -1 ? 255 : PublishColorId(colour));
        }
    } else if (id == 121) {
        const std::uint32_t length = P32(param, 8);
        if (length > 32767) {
            void* block = BlockInM(record, frame, 1, 6);
            if (block) BW32(block, 2, P32(param, 12));
        } else {
            const std::size_t size = (6 + length + 1) & ~std::size_t(1);
            void* block = BlockInM(record, frame, 1, size);
            std::uintptr_t source = 0;
            std::memcpy(&source, P(param) + 16, sizeof source);
            if (block) {
                BW16(block, 0, static_cast<std::uint16_t>(length));
                BW32(block, 2, P32(param, 12));
                if (source && length) std::memcpy(static_cast<std::uint8_t*>(block) + 6, reinterpret_cast<void*>(source), length);
            }
        }
    } else if (id == 178) {
        void* block = BlockInM(record, frame, 1, 34);
        if (block)
            for (int i = 0; i < 8; ++i) BW32(block, 2 + 4 * i, P32(param, 12 + 4 * i));
    } else if (InRange(id, 188, 202)) {
        SetM(record, 1, std::uint32_t(id - 188));
        if (InRange(id, 188, 190) || InRange(id, 195, 200) || id == 202) record->call8 = P32(param, 8);
        if (id == 201) {
            if (P8(param, 12) != 0) {
                void* block = BlockInCode(record, frame, 4);
                if (block) BW32(block, 0, P32(param, 8));
            } else {
                record->call8 = 0;
            }
        }
        if (id == 192) {
            // The job's detailed status and its second job flag, and the
            // print settings record itself.
            PrintSettingsRecord* settings = PrintSettings();
            const std::uint32_t block = settings ? std::uint32_t(settings->blockFlags) : 0;
            const std::uint32_t job = settings ? std::uint32_t(settings->jobFlags) : 0;
            SetM(record, 2, block & 1);
            SetM(record, 3, (job >> 1) & 1);
            SetM(record, 4, reinterpret_cast<std::uintptr_t>(settings));
        }
    } else {
        WriteMoreParameters(record, frame, id, param);
    }
    // The item of an item event is a native word of the host's records.
    if (name.messageClass == kOlderClassOwnItemEvent && FirstParameterIsItem(name.code))
        SetM(record, 1, reinterpret_cast<std::uintptr_t>(ItemField(param, 8)));

    if (id != 10 && id != 11 && id != 12 && id != 116 && id != 177) RefreshRecordHostState();
    // The text filters' chunk style stands in the byte in place of the
    // host's current style; it is the message's, so the host does not adopt
    // it as its own.
    if (frame.hasChunkStyle) gStyleNumber = gPublished.styleNumber = frame.chunkStyle;
}

void TranslateMessageResults(std::int32_t id, void* param, bool called) {
    if (gDepth == 0) return;
    MessageFrame& frame = gFrames[gDepth - 1];
    HostCallbackRecord* record = GetHostCallbackRecord();
    if (record && param && frame.messageClass != 0 && id != 10 && id != 11 && id != 12) {
        if (id == 2) {
            ReadModuleLists(frame);
        } else if (id == 6) {
            W32(param, 16, static_cast<std::uint32_t>(M(record, 7)));
        } else if (id == 8) {
            W32(param, 12, static_cast<std::uint32_t>(M(record, 1)));
        } else if (id == 9) {
            W16(param, 8, static_cast<std::uint16_t>(record->call8));
            W8(param, 12, 0);
        } else if (id == 22) {
            if (frame.operation == 1) TakeBackPublishedColours(record, frame, param);
            if (frame.operation == 0 || frame.operation == 1) W32(param, 8, V());
        } else if (id == 23 || id == 36) {
            W32(param, id == 23 ? 8 : 12, V());
        } else if (id == 30) {
            if (Cb(frame)) W16(param, 8, static_cast<std::uint16_t>(B32(Cb(frame), 0)));
        } else if (id == 31) {
            record->call8 = 0;
            W32(param, 12, V());
        } else if (id == 41) {
            std::uintptr_t answer = 0;
            std::memcpy(&answer, P(param) + 8 + sizeof answer, sizeof answer);
            if (answer) *reinterpret_cast<std::uint8_t*>(answer) = static_cast<std::uint8_t>(V());
        } else if (id == 143) {
            W8(param, kKindChangeCancel, static_cast<std::uint16_t>(V()) != 0 ? 1 : 0);
        } else if (id == 98) {
            W8(param, 18, record->call66 == 0 ? 1 : 0);
            record->call66 = 0;
        } else if (id == 105) {
            if (Mb(frame, 1)) {
                const auto* block = static_cast<const std::uint8_t*>(Mb(frame, 1));
                std::uintptr_t procedure = 0;
                std::memcpy(&procedure, block + kProcedureBlockProcedure, sizeof procedure);
                W32(param, 24, 329);
                W16(param, 30, B16(block, kProcedureBlockFields + 2));
                SetSavedProcedure329(procedure);
            }
        } else if (id == 121) {
            if (Mb(frame, 1)) {
                const std::uint16_t count = B16(Mb(frame, 1), 0);
                std::uintptr_t target = 0;
                std::memcpy(&target, P(param) + 16, sizeof target);
                // Never more than the block holds (nothing when the length
                // was too long to hand over).
                const std::uint32_t length = P32(param, 8);
                const std::uint32_t capacity = length > 32767 ? 0 : length;
                if (target && count && count <= capacity)
                    std::memcpy(reinterpret_cast<void*>(target), static_cast<std::uint8_t*>(Mb(frame, 1)) + 6, count);
            }
        } else if (id == 178) {
            if (Mb(frame, 1)) {
                W16(param, 8, B16(Mb(frame, 1), 0));
                for (int i = 0; i < 5; ++i) W32(param, 24 + 4 * i, B32(Mb(frame, 1), 14 + 4 * i));
            }
        } else if (id == 201) {
            if (Cb(frame)) W32(param, 8, B32(Cb(frame), 0));
        } else {
            ReadMoreResults(record, frame, id, param);
        }
        if (frame.used)
            for (int k = 1; k <= 16; ++k)
                if (frame.m[k]) SetM(record, k, 0);
    }
    if (called) ApplyRecordStateToHost();
    if (frame.used)
        for (void* block : frame.blocks) std::free(block);
    frame.used = false;
    if (frame.handle != kNoHandle) FreeHandle(frame.handle);
    frame.handle = kNoHandle;
    --gDepth;
}
