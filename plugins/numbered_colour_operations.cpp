#include "plugins/numbered_colour_operations.h"
#include "callbacks/host_function_address.h"

#include "callbacks/host_api_table.h"
#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/item_trap.h"
#include "colour/value_encoding.h"
#include "plugins/include/vennar_plugin.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t T(const void* pointer) { return ColorRequestPointer(pointer); }
std::uint32_t W(std::int32_t value) { return static_cast<std::uint32_t>(value); }

constexpr std::int32_t kMostComponents = 6;

}  // namespace

std::int32_t ModelShortName(FourCharCode model, std::int32_t variant, std::int32_t bufferSize, char* buffer) {
    if (buffer == nullptr || bufferSize <= 0) return 0;
    buffer[0] = 0;
    return SendModelOperation(model, 3, 0, 0, {W(variant), W(bufferSize), T(buffer)});
}

std::int32_t ModelSpaceWord(FourCharCode model) { return SendModelOperation(model, 6, 0, 0); }

std::int32_t ModelTakesValue(FourCharCode model, const char* value) {
    if (value == nullptr) return 0;
    return SendModelOperation(model, 7, 0, T(value));
}

std::int32_t ModelAcceptsArgument(FourCharCode model, std::int32_t a) {
    return SendModelOperation(model, 14, 0, 0, {W(a)});
}

std::int32_t ModelMatchesSignature(FourCharCode model, FourCharCode signature) {
    return SendModelOperation(model, 303, 0, 0, {signature});
}

std::int32_t GetModelComponentDescriptor(FourCharCode model, std::int32_t index, void* out44) {
    if (out44 == nullptr) return 0;
    return SendModelOperation(model, 306, 0, 0, {W(index), T(out44)});
}

std::int32_t ModelComponentsFromTagged(FourCharCode model, const TaggedColor* tagged, std::uint16_t* out) {
    if (tagged == nullptr || out == nullptr) return 0;
    return SendModelOperation(model, 308, 0, 0, {T(tagged), T(out)}) != 0 ? 1 : 0;
}

std::int32_t ModelReadsPhotometric(FourCharCode model, std::int32_t interpretation) {
    return SendModelOperation(model, 310, 0, 0, {W(interpretation)});
}

std::int32_t GetModelWhite(FourCharCode model, std::uint16_t* out) {
    if (out == nullptr) return 0;
    return SendModelOperation(model, 312, 0, 0, {T(out)});
}

std::int32_t GetModelBlack(FourCharCode model, std::uint16_t* out) {
    if (out == nullptr) return 0;
    return SendModelOperation(model, 313, 0, 0, {T(out)});
}

std::int32_t GetModelSignedComponents(FourCharCode model, std::uint8_t* out) {
    if (out == nullptr) return 0;
    return SendModelOperation(model, 314, 0, 0, {T(out)});
}

std::int32_t GetModelKeyComponent(FourCharCode model) { return SendModelOperation(model, 403, -1, 0); }

std::int32_t FindModelPlateName(FourCharCode model, const char* name) {
    if (name == nullptr) return -1;
    return SendModelOperation(model, 405, -1, 0, {T(name)});
}

std::int32_t ModelCanShade(FourCharCode model) { return SendModelOperation(model, 900, 0, 0); }

std::int32_t ShadeModelComponents(FourCharCode model, std::uint16_t* components, std::int32_t shade) {
    if (components == nullptr) return 0;
    return SendModelOperation(model, 901, 0, 0, {T(components), W(shade)});
}

std::int32_t ModelDescribesColorInfo(FourCharCode model) { return SendModelOperation(model, 700, 0, 0); }
std::int32_t GetModelNumber(FourCharCode model) { return SendModelOperation(model, 701, 0, 0); }
std::int32_t GetModelLabSource(FourCharCode model) { return SendModelOperation(model, 702, 0, 0); }

std::int32_t ModelValueFromColorInfo(FourCharCode model, const void* info, char* value) {
    if (info == nullptr || value == nullptr) return 0;
    value[0] = 0;
    return SendModelOperation(model, 703, 0, 0, {T(info), T(value)});
}

std::int32_t ModelColorInfoFromValue(FourCharCode model, const char* value, void* info) {
    if (info == nullptr || value == nullptr) return 0;
    return SendModelOperation(model, 704, 0, T(value), {T(info)});
}

std::int32_t GetModelSwatchEntry(FourCharCode model, std::int32_t page, std::int32_t row, char* value) {
    if (value == nullptr) return 0;
    value[0] = 0;
    if (page < 0 || row < 0) return 0;
    return SendModelOperation(model, 504, 0, 0, {W(page), W(row), T(value)}) == 1 && value[0] != 0 ? 1 : 0;
}

std::int32_t FindModelSwatchByName(FourCharCode model, const char* typed, std::int32_t mode, char* value) {
    if (typed == nullptr || value == nullptr) return 0;
    value[0] = 0;
    return SendModelOperation(model, 101, 0, 0, {T(typed), W(mode), T(value)}) == 1 ? 1 : 0;
}

std::int32_t HostModelSingleInkValue(FourCharCode model, std::int32_t component, char* out) {
    if (out == nullptr) return 0;
    return ModelSingleInkValue(model, component, out) ? 1 : 0;
}

std::int32_t GetModelSwatchLayout(FourCharCode model, std::int32_t* positions, std::int32_t* rowLength) {
    if (positions == nullptr || rowLength == nullptr) return 0;
    *positions = 0;
    *rowLength = 0;
    return SendModelOperation(model, 505, 0, 0, {T(positions), T(rowLength)});
}

std::int32_t ModelConvertsDirectlyTo(FourCharCode model, FourCharCode target) {
    return SendModelOperation(model, 801, 0, 0, {target});
}

std::int32_t ModelConvertDirectly(FourCharCode model, const char* value, FourCharCode target,
                                  std::uint16_t* components) {
    if (value == nullptr || components == nullptr) return 0;
    // A model converts only into a target it names (801); others would leave
    // the components as they were while answering for them.
    if (ModelConvertsDirectlyTo(model, target) != 1) return 0;
    return SendModelOperation(model, 802, 0, T(value), {target, T(components)});
}

std::int32_t HostIsColorModelRegistered(FourCharCode model) { return IsColorModelRegistered(model) ? 1 : 0; }

namespace {
std::int32_t ModelMessage(FourCharCode model, std::uint32_t operation) {
    return SendModelOperation(model, operation, 0, 0);
}
}  // namespace
std::int32_t ModelMessage10(FourCharCode model, std::uint32_t value) { return SendModelOperation(model, 10, 0, value); }
std::int32_t ModelMessage15(FourCharCode model, std::uint32_t a) { return SendModelOperation(model, 15, 0, 0, {a}); }
std::int32_t ModelMessage16(FourCharCode model, std::uint32_t first, std::uint32_t a, std::uint32_t b) {
    return SendModelOperation(model, 16, 0, first, {a, b});
}
std::int32_t ModelMessage17(FourCharCode model, std::uint32_t a, std::uint32_t b) {
    return SendModelOperation(model, 17, 0, 0, {a, b});
}
std::int32_t ModelMessage100(FourCharCode model) { return ModelMessage(model, 100); }
std::int32_t ModelMessage200(FourCharCode model) { return ModelMessage(model, 200); }
std::int32_t ModelMessage500(FourCharCode model) { return ModelMessage(model, 500); }
std::int32_t ModelMessage201(FourCharCode model) { return ModelMessage(model, 201); }
std::int32_t ModelMessage202(FourCharCode model, std::uint32_t a) { return SendModelOperation(model, 202, 0, 0, {a}); }
std::int32_t ModelMessage203(FourCharCode model, std::uint32_t first, std::uint32_t a) {
    return SendModelOperation(model, 203, 0, first, {a});
}
std::int32_t ModelMessage501(FourCharCode model, std::uint32_t first, std::uint32_t a, std::uint32_t b) {
    return SendModelOperation(model, 501, 0, first, {a, b});
}
std::int32_t ModelMessage502(FourCharCode model, std::uint32_t first, std::uint32_t a) {
    // The first argument is a signed 16-bit value in the low half of its word.
    return SendModelOperation(model, 502, 0, W(static_cast<std::int16_t>(first & 0xFFFF)), {a});
}
std::int32_t ModelMessage503(FourCharCode model, std::uint32_t first, std::uint32_t a) {
    return SendModelOperation(model, 503, 0, first, {a});
}

std::int32_t HostIsNumericModel(FourCharCode model) { return IsNumericModel(model) ? 1 : 0; }
std::int32_t HostModelHasProcessInks(FourCharCode model) { return ModelHasProcessInks(model) ? 1 : 0; }
std::int32_t ModelConvertsSomeDirectly(FourCharCode model) { return SendModelOperation(model, 800, 0, 0); }

std::int32_t HostModelValuesEqual(FourCharCode model, const char* a, const char* b) {
    return a != nullptr && b != nullptr && ModelValuesEqual(model, a, b) ? 1 : 0;
}

std::int32_t HostModelMeasuredValue(FourCharCode model, const char* value, std::uint16_t* measured4) {
    return value != nullptr && measured4 != nullptr && ModelMeasuredValue(model, value, measured4) ? 1 : 0;
}

std::int32_t HostModelTrapDarkness(FourCharCode model, const char* value) {
    return value == nullptr ? -1 : ModelTrapDarkness(model, value);
}

std::int32_t HostModelValueText(FourCharCode model, const char* value, std::int32_t form, std::int32_t bufferSize,
                                char* buffer) {
    if (value == nullptr || buffer == nullptr || bufferSize <= 0) return 0;
    return ModelValueText(model, value, form, bufferSize, buffer);
}

std::int32_t HostEncodeModelValueString(FourCharCode model, const std::uint16_t* components, char* out) {
    return components != nullptr && out != nullptr && EncodeModelValueString(model, components, out) ? 1 : 0;
}

std::int32_t HostDecodeModelValueString(FourCharCode model, const char* value, std::uint16_t* components) {
    return value != nullptr && components != nullptr && DecodeModelValueString(model, value, components) ? 1 : 0;
}

std::int32_t ModelPlaneCount(FourCharCode model) { return SendModelOperation(model, 309, 4, 0); }

std::int32_t ModelMatchesInkSet(FourCharCode model, std::int32_t inkCount, const void* inkNames) {
    if (inkNames == nullptr) return 0;
    return SendModelOperation(model, 311, 0, 0, {W(inkCount), T(inkNames)});
}

std::int32_t HostModelComponentName(FourCharCode model, std::int32_t component, std::int32_t form,
                                    std::int32_t bufferSize, char* buffer) {
    if (buffer == nullptr || bufferSize <= 0) return 0;
    return ModelComponentName(model, component, form, bufferSize, buffer);
}

std::int32_t HostGetProcessComponentIndex(FourCharCode model, const char* value) {
    return value == nullptr ? -1 : GetProcessComponentIndex(model, value);
}

void HostCmykToRgb(const std::uint16_t* cmyk, std::uint16_t* rgb) {
    if (cmyk != nullptr && rgb != nullptr) CmykToRgb(cmyk, rgb);
}
void HostRgbToCmyk(const std::uint16_t* rgb, std::uint16_t* cmyk) {
    if (rgb != nullptr && cmyk != nullptr) RgbToCmyk(rgb, cmyk);
}
void HostRgbToHsb(const std::uint16_t* rgb, std::uint16_t* hsb) {
    if (rgb != nullptr && hsb != nullptr) RgbToHsb(rgb, hsb);
}
void HostHsbToRgb(const std::uint16_t* hsb, std::uint16_t* rgb) {
    if (hsb != nullptr && rgb != nullptr) HsbToRgb(hsb, rgb);
}

std::uint32_t GetColorValueEntry(std::uint32_t colorId, std::int32_t shade, std::uint16_t* out4) {
    if (out4 == nullptr) return kPluginNullResult;
    std::memset(out4, 0, 4 * sizeof(std::uint16_t));
    GetColorCmykValues(GetCurrentColorList(), static_cast<ColorId>(colorId), shade, out4);
    return 0;
}

namespace {
// The output is made in a buffer of the most components any model has, so a
// model with more than the caller's array never writes past it.
std::int32_t ColorForOutput(Handle list, std::uint32_t id, std::int32_t shade, std::uint32_t purpose,
                            std::uint32_t plate, FourCharCode* model, std::uint16_t* components, std::size_t count) {
    if (model == nullptr || components == nullptr) return 0;
    FourCharCode outModel = 0;
    std::uint16_t out[16] = {};
    const std::int32_t result = GetColorForOutput(list, static_cast<ColorId>(id), shade, purpose,
                                                  static_cast<ColorId>(plate), &outModel, out, kNoHandle);
    *model = outModel;
    std::memcpy(components, out, count * sizeof(std::uint16_t));
    return result;
}
}  // namespace

std::int32_t GetColorComponentsEntry(Handle list, std::uint32_t id, std::int32_t shade, std::uint32_t purpose,
                                     std::uint32_t plate, FourCharCode* model, std::uint16_t* components8) {
    return ColorForOutput(list, id, shade, purpose, plate, model, components8, 8);
}

std::int32_t ConvertColorForOutputEntry(Handle list, std::uint32_t id, std::int32_t shade, std::uint32_t mode,
                                        std::uint32_t plate, FourCharCode* model, std::uint16_t* components4,
                                        std::uint32_t reserved) {
    // The last word is always 0 for the program's own callers; a module's
    // other value is not taken as a handle to write into.
    (void)reserved;
    return ColorForOutput(list, id, shade, mode, plate, model, components4, 4);
}

Fixed GetColorShadeValue(std::uint32_t colorId, Fixed shade) {
    return GetColorDarkness(GetCurrentColorList(), static_cast<ColorId>(colorId), shade);
}

namespace {

bool CodecArgumentsUsable(const void* text, const std::int32_t* position, std::int32_t count, const void* values) {
    if (text == nullptr || position == nullptr || *position < 0) return false;
    // A count below 1 goes to the codec, which reads and writes no number.
    if (count > kMostEncodedNumbers) return false;
    return count <= 0 || values != nullptr;
}

// A decoder given a position past the text's NUL must not read on: the
// text is walked up to the position first.
bool PositionWithinText(const char* text, std::int32_t position) {
    for (std::int32_t i = 0; i < position; i++)
        if (text[i] == 0) return false;
    return true;
}

template <typename T, bool (*Decode)(const char*, std::int32_t*, std::int32_t, T*, std::int32_t)>
std::int32_t DecodeChecked(const char* text, std::int32_t* position, std::int32_t count, T* values) {
    if (!CodecArgumentsUsable(text, position, count, values) || !PositionWithinText(text, *position)) return 0;
    return Decode(text, position, count, values, -1) ? 1 : 0;
}

template <typename T, bool (*Encode)(char*, std::int32_t*, std::int32_t, const T*)>
std::int32_t EncodeChecked(char* text, std::int32_t* position, std::int32_t count, const T* values) {
    if (!CodecArgumentsUsable(text, position, count, values)) return 0;
    return Encode(text, position, count, values) ? 1 : 0;
}

constexpr ColorId kIndeterminateColor = 0xFFFF;

}  // namespace

std::int32_t HostDecodeLongArray(const char* text, std::int32_t* position, std::int32_t count, std::int32_t* values) {
    return DecodeChecked<std::int32_t, &DecodeLongArray>(text, position, count, values);
}
std::int32_t HostDecodeWordArray(const char* text, std::int32_t* position, std::int32_t count,
                                 std::uint16_t* values) {
    return DecodeChecked<std::uint16_t, &DecodeWordArray>(text, position, count, values);
}
std::int32_t HostDecodeByteArray(const char* text, std::int32_t* position, std::int32_t count, std::uint8_t* values) {
    return DecodeChecked<std::uint8_t, &DecodeByteArray>(text, position, count, values);
}
std::int32_t HostEncodeLongArray(char* text, std::int32_t* position, std::int32_t count, const std::int32_t* values) {
    return EncodeChecked<std::int32_t, &EncodeLongArray>(text, position, count, values);
}
std::int32_t HostEncodeWordArray(char* text, std::int32_t* position, std::int32_t count,
                                 const std::uint16_t* values) {
    return EncodeChecked<std::uint16_t, &EncodeWordArray>(text, position, count, values);
}
std::int32_t HostEncodeByteArray(char* text, std::int32_t* position, std::int32_t count,
                                 const std::uint8_t* values) {
    return EncodeChecked<std::uint8_t, &EncodeByteArray>(text, position, count, values);
}

std::int32_t GetColorModelOfId(Handle list, std::uint32_t colorId, FourCharCode* model) {
    if (model == nullptr) return 0;
    const Handle resolved = ResolveColorList(list);
    if (GetColorListHeader(resolved) == nullptr) return 0;
    const auto id = static_cast<ColorId>(colorId);
    if (!IsColorInList(resolved, id)) return 0;
    FourCharCode found = 0;
    char value[kColorValueSize] = {};
    if (GetColorValue(resolved, id, 0, &found, value) == 0) return 0;
    *model = found;
    return 1;
}

std::uint32_t GetTrapValue(std::uint32_t colorId, std::uint32_t backgroundId, std::int32_t* value) {
    if (value == nullptr) return kPluginNullResult;
    const Handle list = GetCurrentColorList();
    const auto object = static_cast<ColorId>(colorId);
    const auto background = static_cast<ColorId>(backgroundId);
    // -4 (0xFFFC, no colour) is an unknown colour: the engine's 0xFFFF,
    // which as the object does not trap and as the background is the
    // indeterminate one. -1 is that indeterminate background itself.
    const auto engineId = [list](ColorId id, bool asBackground, ColorId* out) {
        if (id == kNoColorId || (asBackground && id == kIndeterminateColor)) {
            *out = kIndeterminateColor;
            return true;
        }
        *out = id;
        return IsColorInList(list, id);
    };
    ColorId engineObject = 0, engineBackground = 0;
    if (GetColorListHeader(list) == nullptr || !engineId(object, false, &engineObject) ||
        !engineId(background, true, &engineBackground))
        return kPluginValueOutOfRange;
    *value = GetColorPairTrap(list, engineObject, kFixedOne, engineBackground, kFixedOne);
    return 0;
}

void RegisterNumberedColourOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    // The colour-model registry, then each model operation under the number
    // the models' interface gives its wrapper; 268 to 273 the number-array
    // codecs that value strings are written in. The registry's own calls
    // without a number (registering a handler, announcing the models) and
    // the built-in models' handlers lead to none: modules reach those
    // through the models' callback ids.
    static const Entry entries[] = {
        {235, HostAddress<&SetColorModelError>()},
        {236, HostAddress<&GetColorModelError>()},
        {237, HostAddress<&ClearColorModelError>()},
        {238, HostAddress<&RegisterColorModelCallback>()},
        {239, HostAddress<&HostIsColorModelRegistered>()},
        {240, HostAddress<&InitColorModelRequest>()},
        {241, HostAddress<&SendColorModelRequest>()},
        {242, HostAddress<&GetColorModelCallback>()},
        {243, HostAddress<&SetColorModelData>()},
        {244, HostAddress<&GetColorModelData>()},
        {245, HostAddress<&CountColorModels>()},
        {246, HostAddress<&GetFirstColorModel>()},
        {247, HostAddress<&GetNextColorModel>()},
        {248, HostAddress<&ModelMessage15>()},
        {249, HostAddress<&ModelShortName>()},
        {250, HostAddress<&HostModelValueText>()},
        {251, HostAddress<&ModelTakesValue>()},
        {252, HostAddress<&HostModelValuesEqual>()},
        {253, HostAddress<&HostModelTrapDarkness>()},
        {254, HostAddress<&ModelAcceptsArgument>()},
        {255, HostAddress<&ModelSpaceWord>()},
        {256, HostAddress<&ModelMessage10>()},
        {257, HostAddress<&HostModelMeasuredValue>()},
        {258, HostAddress<&ModelMessage16>()},
        {259, HostAddress<&ModelMessage17>()},
        {260, HostAddress<&ModelMessage500>()},
        {261, HostAddress<&HostIsNumericModel>()},
        {262, HostAddress<&ModelDescribesColorInfo>()},
        {263, HostAddress<&ModelMessage100>()},
        {264, HostAddress<&ModelMessage200>()},
        {265, HostAddress<&HostModelHasProcessInks>()},
        {266, HostAddress<&ModelConvertsSomeDirectly>()},
        {267, HostAddress<&ModelCanShade>()},
        {268, HostAddress<&HostDecodeLongArray>()},
        {269, HostAddress<&HostDecodeWordArray>()},
        {270, HostAddress<&HostDecodeByteArray>()},
        {271, HostAddress<&HostEncodeLongArray>()},
        {272, HostAddress<&HostEncodeWordArray>()},
        {273, HostAddress<&HostEncodeByteArray>()},
        {274, HostAddress<&HostEncodeModelValueString>()},
        {275, HostAddress<&HostDecodeModelValueString>()},
        {276, HostAddress<&ModelMatchesSignature>()},
        {277, HostAddress<&ModelPlaneCount>()},
        {278, HostAddress<&ModelReadsPhotometric>()},
        {279, HostAddress<&ModelMatchesInkSet>()},
        {281, HostAddress<&GetModelComponentDescriptor>()},
        {282, HostAddress<&HostModelComponentName>()},
        {283, HostAddress<&ModelComponentsFromTagged>()},
        {284, HostAddress<&GetModelWhite>()},
        {285, HostAddress<&GetModelBlack>()},
        {286, HostAddress<&GetModelSignedComponents>()},
        {287, HostAddress<&ModelMessage201>()},
        {288, HostAddress<&ModelMessage202>()},
        {289, HostAddress<&ModelMessage203>()},
        {290, HostAddress<&FindModelSwatchByName>()},
        {291, HostAddress<&HostGetProcessComponentIndex>()},
        {292, HostAddress<&HostModelSingleInkValue>()},
        {293, HostAddress<&GetModelKeyComponent>()},
        {294, HostAddress<&ModelInkScreen>()},
        {295, HostAddress<&FindModelPlateName>()},
        {296, HostAddress<&ModelMessage501>()},
        {297, HostAddress<&ModelMessage502>()},
        {298, HostAddress<&ModelMessage503>()},
        {299, HostAddress<&GetModelSwatchEntry>()},
        {300, HostAddress<&GetModelSwatchLayout>()},
        {301, HostAddress<&ModelConvertsDirectlyTo>()},
        {302, HostAddress<&ModelConvertDirectly>()},
        {303, HostAddress<&GetModelNumber>()},
        {304, HostAddress<&GetModelLabSource>()},
        {305, HostAddress<&ModelValueFromColorInfo>()},
        {306, HostAddress<&ModelColorInfoFromValue>()},
        {307, HostAddress<&ShadeModelComponents>()},
        // The transforms and colour entries under the numbers of their
        // own interfaces: 314 to 317 the transforms' directions, 366 purging
        // (the entries' interface gives it; adding is 364), 376, 382 and 383
        // the process-ink and halftone records.
        {314, HostAddress<&HostCmykToRgb>()},
        {315, HostAddress<&HostRgbToCmyk>()},
        {316, HostAddress<&HostRgbToHsb>()},
        {317, HostAddress<&HostHsbToRgb>()},
        {332, HostAddress<&GetColorValueEntry>()},
        {339, HostAddress<&GetColorModelOfId>()},
        {340, HostAddress<&GetColorComponentsEntry>()},
        {366, HostAddress<&PurgeColor>()},
        {376, HostAddress<&GetProcessInkInfo>()},
        {382, HostAddress<&GetColorHalftoneRecord>()},
        {383, HostAddress<&SetColorHalftoneRecord>()},
        {390, HostAddress<&ConvertColorForOutputEntry>()},
        {392, HostAddress<&SetColorFromInfo>()},
        {416, HostAddress<&FindProcessInkColor>()},
        {1997, HostAddress<&GetColorShadeValue>()},
        {1998, HostAddress<&GetTrapValue>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}
