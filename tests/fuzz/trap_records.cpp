// Colour pair traps as files and modules bring them. The first byte
// chooses the source: 0 a stored colour list (either byte order, its trap
// records swapped by the byte-order handler), 1 the trap tables of an older
// document (a 16-bit length, the colour table, then the trap entries), 2 a
// run of 14-byte trap records handed to the setting operations. Whatever is
// accepted must bear lookup, resolution and texts for every pair.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_validation.h"
#include "colour/default_colours.h"
#include "colour/trap_record_copy.h"
#include "colour/trap_specs.h"
#include "platform/memory.h"
#include "plugins/module_table.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

// Every pair of the first colours (and the indeterminate background) is
// looked up, resolved and shown; a list of many records makes each lookup a
// walk, so the pairs are kept few enough for a run to stay quick.
void Exercise(Handle list) {
    ColorId ids[10];
    int count = 0;
    for (ColorId id = GetFirstColorId(list, kWalkAll); !(id & kColorIdEndBit) && count < 9;
         id = GetNextColorId(list, kWalkAll, id))
        ids[count++] = id;
    ids[count++] = kTrapIndeterminate;
    char text[128];
    for (int a = 0; a < count; ++a)
        for (int b = 0; b < count; ++b) {
            const ColorId third = ids[(a + b) % count];
            if (const std::uint16_t record = FindTrapRecord(list, ids[a], ids[b], third)) {
                TrapSpecData data{};
                ReadTrapRecord(list, record, &data);
            }
            for (std::int16_t mode = 0; mode <= 2; ++mode) ResolveTrap(list, ids[a], ids[b], third, mode, nullptr);
            TrapValueText(list, ids[a], ids[b], third, sizeof text, text);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        if (!test_resources::OpenProgramResources() || InitColorModelRegistry() != 1) return false;
        CreateModuleTable(1);
        SetCurrentModuleIndex(0);
        return RegisterCallback(kCallbackSwapTaggedData, SwapTrapRecord, kSubscriptionActive, kSwapTrapRecordOrder,
                                nullptr) == 0;
    }();
    if (!ready || size < 1) return 0;
    switch (data[0] % 3) {
    case 0: {
        Handle block = kNoHandle;
        if (CopyBytesToNewHandle(data + 1, &block, static_cast<std::int32_t>(size - 1)) != 0) return 0;
        if (PrepareLoadedColorList(block)) Exercise(block);
        FreeHandle(block);
        break;
    }
    case 1: {
        if (size < 3) return 0;
        std::uint16_t tableSize;
        std::memcpy(&tableSize, data + 1, 2);
        const std::size_t rest = size - 3;
        const std::size_t first = tableSize < rest ? tableSize : rest;
        Handle list = BuildDefaultColorList();
        Handle table = kNoHandle, entries = kNoHandle;
        if (list && CopyBytesToNewHandle(data + 3, &table, static_cast<std::int32_t>(first)) == 0 &&
            CopyBytesToNewHandle(data + 3 + first, &entries, static_cast<std::int32_t>(rest - first)) == 0) {
            ImportOldTrapSpecs(list, table, entries);
            Exercise(list);
        }
        if (table) FreeHandle(table);
        if (entries) FreeHandle(entries);
        if (list) DisposeColorList(list);
        break;
    }
    default: {
        Handle list = BuildDefaultColorList();
        if (!list) return 0;
        for (std::size_t at = 1; at + sizeof(TrapSpecData) <= size; at += sizeof(TrapSpecData)) {
            TrapSpecData spec;
            std::memcpy(&spec, data + at, sizeof spec);
            // Flag bits 8 and up choose the operation, as modules may call any of them.
            switch ((spec.flags >> 8) % 3) {
            case 0: SetTrapSpec(list, &spec); break;
            case 1: CreateTrapRecord(list, &spec); break;
            default: UpdateTrapRecord(list, FindTrapRecord(list, spec.object, spec.background, spec.third), &spec); break;
            }
        }
        Exercise(list);
        DisposeColorList(list);
        break;
    }
    }
    return 0;
}
