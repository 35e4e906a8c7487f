#include "plugins/numbered_colour_operations.h"

#include "callbacks/host_api_table.h"
#include "colour/colour_models.h"

namespace {

template <typename F>
HostFunctionAddress Address(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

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

std::int32_t HostGetBuiltInModelDescriptor(FourCharCode model, ColorModelDescriptor* out) {
    return out != nullptr && GetBuiltInModelDescriptor(model, out) ? 1 : 0;
}

std::int32_t HostEncodeModelValue(FourCharCode model, std::int32_t count, const std::uint16_t* components, char* out) {
    if (out == nullptr || count < 0 || count > kMostComponents || (count > 0 && components == nullptr)) return 0;
    EncodeModelValue(model, count, components, out);
    return 1;
}

std::int32_t HostFormatModelValueText(const ColorModelDescriptor* descriptor, const std::uint16_t* components,
                                      char* out, std::int32_t size) {
    if (descriptor == nullptr || components == nullptr || out == nullptr || size <= 0) return 0;
    if (descriptor->componentCount > kMostComponents) return 0;
    FormatModelValueText(*descriptor, components, out, size);
    return 1;
}

void RegisterNumberedColourOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    // The colour-model registry and the messages to colour models.
    static const Entry entries[] = {
        {265, Address(&ModelShortName)},
        {266, Address(&ModelSpaceWord)},
        {267, Address(&ModelTakesValue)},
        {268, Address(&ModelAcceptsArgument)},
        {269, Address(&ModelMatchesSignature)},
        {270, Address(&GetModelComponentDescriptor)},
        {271, Address(&ModelComponentsFromTagged)},
        {272, Address(&ModelReadsPhotometric)},
        {273, Address(&GetModelWhite)},
        {274, Address(&GetModelBlack)},
        {275, Address(&GetModelSignedComponents)},
        {276, Address(&GetModelKeyComponent)},
        {277, Address(&FindModelPlateName)},
        {278, Address(&ModelCanShade)},
        {279, Address(&ShadeModelComponents)},
        {281, Address(&HostGetBuiltInModelDescriptor)},
        {282, Address(&HostEncodeModelValue)},
        {283, Address(&HostFormatModelValueText)},
        {284, Address(&AskColorModel)},
        {285, Address(&GrayModelHandler)},
        {286, Address(&RgbModelHandler)},
        {287, Address(&HsbModelHandler)},
        {288, Address(&LabModelHandler)},
        {289, Address(&XyzModelHandler)},
        {290, Address(&CmykModelHandler)},
        {291, Address(&HexachromeModelHandler)},
        {293, Address(&ModelDescribesColorInfo)},
        {294, Address(&GetModelNumber)},
        {295, Address(&GetModelLabSource)},
        {296, Address(&ModelValueFromColorInfo)},
        {297, Address(&ModelColorInfoFromValue)},
        {298, Address(&GetModelSwatchEntry)},
        {299, Address(&FindModelSwatchByName)},
        // The numbers the colour models' own interfaces give their messages.
        {292, Address(&HostModelSingleInkValue)},
        {300, Address(&GetModelSwatchLayout)},
        {301, Address(&ModelConvertsDirectlyTo)},
        {302, Address(&ModelConvertDirectly)},
        {303, Address(&GetModelNumber)},
        {304, Address(&GetModelLabSource)},
        {305, Address(&ModelValueFromColorInfo)},
        {306, Address(&ModelColorInfoFromValue)},
        {307, Address(&ShadeModelComponents)},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}
