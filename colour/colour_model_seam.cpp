#include "colour/colour_model_seam.h"

#include <cstring>
#include <string>

#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/value_conversion.h"
#include "platform/resource_manager.h"

bool RegisterLibraryModels() { return true; }
void ReleaseLibraryModels() {}

bool ConvertColorForInfo(Handle list, ColorId id, FourCharCode target, std::uint16_t* components) {
    FourCharCode model = 0;
    char value[256];
    if (!GetColorValue(list, id, 0, &model, value)) return false;
    if (model == target) return DecodeModelValueString(model, value, components);
    char converted[256] = {};
    return ConvertColorValue(model, value, kPurposeDefined, 65535, 0, target, kPurposeDefined, converted) &&
           DecodeModelValueString(target, converted, components);
}
