// Colour lists as files bring them: a stored list block prepared for use
// (swapped, validated and repaired), a packed colour table unpacked, or an
// old colour table upgraded. The first byte chooses the reader. A list the
// reader accepts must bear walking, naming, values and packing.
#include <cstddef>
#include <cstdint>

#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_tagged.h"
#include "colour/colour_validation.h"
#include "colour/packed_colours.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

void Exercise(Handle list) {
    char text[kColorValueSize];
    for (ColorId id = GetFirstColorId(list, kWalkAll); !(id & kColorIdEndBit); id = GetNextColorId(list, kWalkAll, id)) {
        GetColorName(list, id, 0, sizeof text, text);
        GetColorName(list, id, 1, sizeof text, text);
        FourCharCode model = 0;
        GetColorValue(list, id, 0, &model, text);
        GetColorAttribute(list, id, 110);
        CountMultiInkComponents(list, id);
    }
    ValidateColorList(list, false);
    Handle packed = AllocateHandle(0);
    if (packed) {
        PackColorList(list, packed);
        FreeHandle(packed);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        return test_resources::OpenProgramResources() && InitColorModelRegistry() == 1;
    }();
    if (!ready || size < 1) return 0;
    Handle block = kNoHandle;
    if (CopyBytesToNewHandle(data + 1, &block, static_cast<std::int32_t>(size - 1)) != 0) return 0;
    switch (data[0] % 3) {
    case 0:
        if (PrepareLoadedColorList(block)) Exercise(block);
        break;
    case 1:
        if (Handle list = UnpackColorList(block)) {
            Exercise(list);
            DisposeColorList(list);
        }
        break;
    default:
        // As the document reader does: an upgraded table is then prepared like any list.
        UpgradeColorTable(block, false);
        if (PrepareLoadedColorList(block)) Exercise(block);
        break;
    }
    FreeHandle(block);
    return 0;
}
