#include "colour/colour_model_seam.h"

#include <cstring>
#include <string>

#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "platform/resource_manager.h"

bool RegisterLibraryModels() { return true; }
void ReleaseLibraryModels() {}

bool ConvertColorForInfo(Handle list, ColorId id, FourCharCode target, std::uint16_t* components) {
    FourCharCode model = 0;
    char value[256];
    if (!GetColorValue(list, id, 0, &model, value) || model != target) return false;
    return DecodeModelValueString(model, value, components);
}
