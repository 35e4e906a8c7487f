// The messages to colour models as modules send them by number.
#include <gtest/gtest.h>

#include <cstring>

#include "callbacks/host_api_table.h"
#include "colour/builtin_models.h"
#include "colour/colour_models.h"
#include "files/host_function_tables.h"
#include "plugins/numbered_colour_operations.h"
#include "plugins/program_host_functions.h"
#include "tests/colour/conversion_fixture.h"

namespace {

template <typename F>
F* As(std::uint32_t number) {
    HostFunctionAddress word = number;
    ResolveHostFunctions(0, &word, 1);
    return reinterpret_cast<F*>(word);
}

class NumberedColourOperations : public ConversionFixture {
protected:
    void SetUp() override {
        ConversionFixture::SetUp();
        InstallProgramHostFunctions();
    }
};

const FourCharCode kUnknown = MakeFourCharCode("QQQQ");

template <typename F>
HostFunctionAddress Of(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

// Every number of the registry and the model messages leads to the
// operation the models' interface gives it; the numbers it gives none
// (268 to 273) stay on the not-implemented entry.
TEST_F(NumberedColourOperations, EachNumberLeadsToItsOperation) {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } table[] = {
        {235, Of(&SetColorModelError)},       {236, Of(&GetColorModelError)},
        {237, Of(&ClearColorModelError)},     {238, Of(&RegisterColorModelCallback)},
        {239, Of(&HostIsColorModelRegistered)}, {240, Of(&InitColorModelRequest)},
        {241, Of(&SendColorModelRequest)},    {242, Of(&GetColorModelCallback)},
        {243, Of(&SetColorModelData)},        {244, Of(&GetColorModelData)},
        {245, Of(&CountColorModels)},         {246, Of(&GetFirstColorModel)},
        {247, Of(&GetNextColorModel)},        {248, Of(&ModelMessage15)},
        {249, Of(&ModelShortName)},           {250, Of(&HostModelValueText)},
        {251, Of(&ModelTakesValue)},          {252, Of(&HostModelValuesEqual)},
        {253, Of(&HostModelTrapDarkness)},    {254, Of(&ModelAcceptsArgument)},
        {255, Of(&ModelSpaceWord)},           {256, Of(&ModelMessage10)},
        {257, Of(&HostModelMeasuredValue)},   {258, Of(&ModelMessage16)},
        {259, Of(&ModelMessage17)},           {260, Of(&ModelMessage500)},
        {261, Of(&HostIsNumericModel)},       {262, Of(&ModelDescribesColorInfo)},
        {263, Of(&ModelMessage100)},          {264, Of(&ModelMessage200)},
        {265, Of(&HostModelHasProcessInks)},  {266, Of(&ModelConvertsSomeDirectly)},
        {267, Of(&ModelCanShade)},            {268, Of(&NotImplementedHostFunction)},
        {269, Of(&NotImplementedHostFunction)}, {270, Of(&NotImplementedHostFunction)},
        {271, Of(&NotImplementedHostFunction)}, {272, Of(&NotImplementedHostFunction)},
        {273, Of(&NotImplementedHostFunction)}, {274, Of(&HostEncodeModelValueString)},
        {275, Of(&HostDecodeModelValueString)}, {276, Of(&ModelMatchesSignature)},
        {277, Of(&ModelPlaneCount)},          {278, Of(&ModelReadsPhotometric)},
        {279, Of(&ModelMatchesInkSet)},       {280, Of(&GetModelComponentCount)},
        {281, Of(&GetModelComponentDescriptor)}, {282, Of(&HostModelComponentName)},
        {283, Of(&ModelComponentsFromTagged)}, {284, Of(&GetModelWhite)},
        {285, Of(&GetModelBlack)},            {286, Of(&GetModelSignedComponents)},
        {287, Of(&ModelMessage201)},          {288, Of(&ModelMessage202)},
        {289, Of(&ModelMessage203)},          {290, Of(&FindModelSwatchByName)},
        {291, Of(&HostGetProcessComponentIndex)}, {292, Of(&HostModelSingleInkValue)},
        {293, Of(&GetModelKeyComponent)},     {294, Of(&ModelInkScreen)},
        {295, Of(&FindModelPlateName)},       {296, Of(&ModelMessage501)},
        {297, Of(&ModelMessage502)},          {298, Of(&ModelMessage503)},
        {299, Of(&GetModelSwatchEntry)},      {300, Of(&GetModelSwatchLayout)},
        {301, Of(&ModelConvertsDirectlyTo)},  {302, Of(&ModelConvertDirectly)},
        {303, Of(&GetModelNumber)},           {304, Of(&GetModelLabSource)},
        {305, Of(&ModelValueFromColorInfo)},  {306, Of(&ModelColorInfoFromValue)},
        {307, Of(&ShadeModelComponents)},
    };
    std::uint32_t expected = 235;
    for (const auto& row : table) {
        ASSERT_EQ(row.number, expected++) << "the table covers every number once";
        HostFunctionAddress word = row.number;
        ResolveHostFunctions(0, &word, 1);
        EXPECT_EQ(word, row.address) << row.number;
    }
    EXPECT_EQ(expected, 308u);
}

// The registry through its numbers: the error word set and read back (235
// answers the word it replaced), the registered test and the model walk.
TEST_F(NumberedColourOperations, RegistryCallsAnswerByTheirNumbers) {
    const std::uint16_t before = GetColorModelError();
    EXPECT_EQ(As<decltype(SetColorModelError)>(235)(11), before);
    EXPECT_EQ(As<decltype(GetColorModelError)>(236)(), 11);
    EXPECT_EQ(As<decltype(ClearColorModelError)>(237)(), 11);
    EXPECT_EQ(As<decltype(HostIsColorModelRegistered)>(239)(kModelCmyk), 1);
    EXPECT_EQ(As<decltype(HostIsColorModelRegistered)>(239)(kUnknown), 0);
    EXPECT_EQ(As<decltype(CountColorModels)>(245)(), CountColorModels());
    const FourCharCode first = As<decltype(GetFirstColorModel)>(246)();
    EXPECT_EQ(first, GetFirstColorModel());
    EXPECT_EQ(As<decltype(GetNextColorModel)>(247)(first), GetNextColorModel(first));

    EXPECT_EQ(As<decltype(HostIsNumericModel)>(261)(kModelLab), 1);
    EXPECT_EQ(As<decltype(HostModelHasProcessInks)>(265)(kModelCmyk), 1);
    EXPECT_EQ(As<decltype(HostModelHasProcessInks)>(265)(kModelRgb), 0);
    EXPECT_EQ(As<decltype(ModelPlaneCount)>(277)(kModelRgb), 4);
    EXPECT_EQ(As<decltype(ModelPlaneCount)>(277)(kModelHexachrome), 5);
    EXPECT_EQ(As<decltype(GetModelComponentCount)>(280)(kModelCmyk), 4);
    char magenta[64] = {};
    ASSERT_EQ(As<decltype(HostModelSingleInkValue)>(292)(kModelCmyk, 1, magenta), 1);
    EXPECT_EQ(As<decltype(HostGetProcessComponentIndex)>(291)(kModelCmyk, magenta), 1);
    EXPECT_EQ(As<decltype(HostModelValuesEqual)>(252)(kModelCmyk, magenta, magenta), 1);
    std::uint16_t components[8] = {};
    EXPECT_EQ(As<decltype(HostDecodeModelValueString)>(275)(kModelCmyk, magenta, components), 1);
    EXPECT_EQ(components[1], 65535);
}

// Each message reaches the model and answers what the model says; a model
// code nobody registered answers the message's default.
TEST_F(NumberedColourOperations, MessagesAnswerTheModelOrTheirDefault) {
    struct Case {
        const char* what;
        std::int32_t cmyk;
        std::int32_t unknown;
    };
    const Case cases[] = {
        {"space word", As<decltype(ModelSpaceWord)>(255)(kModelCmyk), As<decltype(ModelSpaceWord)>(255)(kUnknown)},
        {"signature", As<decltype(ModelMatchesSignature)>(276)(kModelCmyk, MakeFourCharCode("CMYK")),
         As<decltype(ModelMatchesSignature)>(276)(kUnknown, MakeFourCharCode("CMYK"))},
        {"photometric 5", As<decltype(ModelReadsPhotometric)>(278)(kModelCmyk, 5),
         As<decltype(ModelReadsPhotometric)>(278)(kUnknown, 5)},
        {"key component", As<decltype(GetModelKeyComponent)>(293)(kModelCmyk),
         As<decltype(GetModelKeyComponent)>(293)(kUnknown)},
        {"plate name", As<decltype(FindModelPlateName)>(295)(kModelCmyk, "Gelb"),
         As<decltype(FindModelPlateName)>(295)(kUnknown, "Gelb")},
        {"can shade", As<decltype(ModelCanShade)>(267)(kModelCmyk), As<decltype(ModelCanShade)>(267)(kUnknown)},
    };
    const std::int32_t expected[][2] = {{static_cast<std::int32_t>(MakeFourCharCode("Spac")), 0}, {1, 0}, {1, 0},
                                        {3, -1}, {2, -1}, {1, 0}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].cmyk, expected[i][0]) << cases[i].what;
        EXPECT_EQ(cases[i].unknown, expected[i][1]) << cases[i].what;
    }
    EXPECT_EQ(As<decltype(ModelMatchesSignature)>(276)(kModelRgb, MakeFourCharCode("CMYK")), 0);
    EXPECT_EQ(As<decltype(GetModelKeyComponent)>(293)(kModelRgb), -1);
}

TEST_F(NumberedColourOperations, ComponentsWhiteBlackShadeAndNames) {
    std::uint16_t white[8] = {};
    EXPECT_EQ(As<decltype(GetModelWhite)>(284)(kModelRgb, white), 3);
    EXPECT_EQ(white[0], 65535);
    EXPECT_EQ(white[2], 65535);
    std::uint16_t black[8] = {};
    EXPECT_EQ(As<decltype(GetModelBlack)>(285)(kModelCmyk, black), 4);
    EXPECT_EQ(black[3], 65535);
    EXPECT_EQ(black[0], 0);

    std::uint16_t inks[4] = {40000, 20000, 0, 65535};
    EXPECT_EQ(As<decltype(ShadeModelComponents)>(307)(kModelCmyk, inks, 32768), 1);
    EXPECT_EQ(inks[0], 20000);
    EXPECT_EQ(inks[1], 10000);
    EXPECT_EQ(inks[3], 32768);

    char name[32];
    const std::int32_t copied = As<decltype(ModelShortName)>(249)(kModelCmyk, 0, sizeof name, name);
    EXPECT_STREQ(name, "CMYK");
    EXPECT_EQ(copied, 5);
    // A short buffer is cut, never overrun.
    char small[4] = {'x', 'x', 'x', 'x'};
    As<decltype(ModelShortName)>(249)(kModelCmyk, 0, 2, small);
    EXPECT_EQ(small[2], 'x');

    unsigned char descriptor[44] = {};
    EXPECT_EQ(As<decltype(GetModelComponentDescriptor)>(281)(kModelCmyk, 3, descriptor), 1);
    EXPECT_EQ(As<decltype(GetModelComponentDescriptor)>(281)(kModelCmyk, 4, descriptor), 0);

    char value[64] = {};
    const std::uint16_t cmyk[4] = {0, 65535, 65535, 0};
    EXPECT_EQ(As<decltype(HostEncodeModelValueString)>(274)(kModelCmyk, cmyk, value), 1);
    EXPECT_STREQ(value, "ZCMK!##!");
    EXPECT_EQ(As<decltype(ModelTakesValue)>(251)(kModelCmyk, value), 1);
}

// Null addresses and records that would be read out of bounds are refused
// before the model is asked.
TEST_F(NumberedColourOperations, NullAndOutOfBoundsAreRefused) {
    EXPECT_EQ(As<decltype(ModelShortName)>(249)(kModelCmyk, 0, 10, nullptr), 0);
    EXPECT_EQ(As<decltype(GetModelComponentDescriptor)>(281)(kModelCmyk, 0, nullptr), 0);
    EXPECT_EQ(As<decltype(ModelComponentsFromTagged)>(283)(kModelRgb, nullptr, nullptr), 0);
    EXPECT_EQ(As<decltype(GetModelWhite)>(284)(kModelRgb, nullptr), 0);
    EXPECT_EQ(As<decltype(GetModelSignedComponents)>(286)(kModelLab, nullptr), 0);
    EXPECT_EQ(As<decltype(FindModelPlateName)>(295)(kModelCmyk, nullptr), -1);
    EXPECT_EQ(As<decltype(ShadeModelComponents)>(307)(kModelCmyk, nullptr, 100), 0);
    std::uint16_t components[8] = {};
    EXPECT_EQ(As<decltype(HostDecodeModelValueString)>(275)(kModelCmyk, nullptr, components), 0);
    EXPECT_EQ(As<decltype(HostEncodeModelValueString)>(274)(kModelCmyk, components, nullptr), 0);
    EXPECT_EQ(As<decltype(HostModelValuesEqual)>(252)(kModelCmyk, "ZCMK!##!", nullptr), 0);
    EXPECT_EQ(As<decltype(HostModelMeasuredValue)>(257)(kModelRgb, nullptr, components), 0);
    EXPECT_EQ(As<decltype(HostModelTrapDarkness)>(253)(kModelCmyk, nullptr), -1);
    EXPECT_EQ(As<decltype(HostGetProcessComponentIndex)>(291)(kModelCmyk, nullptr), -1);
    char out[8];
    EXPECT_EQ(As<decltype(HostModelComponentName)>(282)(kModelCmyk, 0, 1, 8, nullptr), 0);
    EXPECT_EQ(As<decltype(HostModelValueText)>(250)(kModelCmyk, nullptr, 4, sizeof out, out), 0);
    EXPECT_EQ(As<decltype(ModelMatchesInkSet)>(279)(kModelCmyk, 4, nullptr), 0);
}

// The colour information messages as the models answer them (RGB 1, 1, 0;
// HSB 1, 0, 0; CMYK 1, 2, 1; grey none); null addresses are refused.
TEST_F(NumberedColourOperations, ColorInfoAndSwatchMessages) {
    struct Case {
        FourCharCode model;
        std::int32_t describes, number, labSource;
    };
    for (const Case& c : {Case{kModelRgb, 1, 1, 0}, Case{kModelHsb, 1, 0, 0}, Case{kModelCmyk, 1, 2, 1},
                          Case{kModelGray, 0, 0, 0}, Case{kUnknown, 0, 0, 0}}) {
        EXPECT_EQ(As<decltype(ModelDescribesColorInfo)>(262)(c.model), c.describes) << c.model;
        EXPECT_EQ(As<decltype(GetModelNumber)>(303)(c.model), c.number) << c.model;
        EXPECT_EQ(As<decltype(GetModelLabSource)>(304)(c.model), c.labSource) << c.model;
        // The same messages under the numbers of the models' own interfaces.
        EXPECT_EQ(As<decltype(GetModelNumber)>(303)(c.model), c.number) << c.model;
        EXPECT_EQ(As<decltype(GetModelLabSource)>(304)(c.model), c.labSource) << c.model;
    }
    EXPECT_EQ(As<decltype(ModelValueFromColorInfo)>(305)(kModelCmyk, nullptr, nullptr), 0);
    EXPECT_EQ(As<decltype(ModelColorInfoFromValue)>(306)(kModelCmyk, nullptr, nullptr), 0);
    char value[64] = {'x'};
    unsigned char info[128] = {};
    EXPECT_EQ(As<decltype(ModelValueFromColorInfo)>(305)(kModelCmyk, info, value), 0);
    EXPECT_EQ(value[0], 0) << "the output starts empty";
    EXPECT_EQ(As<decltype(ModelValueFromColorInfo)>(305)(kModelCmyk, nullptr, value), 0);
    EXPECT_EQ(As<decltype(ModelColorInfoFromValue)>(306)(kModelCmyk, nullptr, info), 0);
    value[0] = 'x';
    EXPECT_EQ(As<decltype(GetModelSwatchEntry)>(299)(kModelCmyk, -1, 0, value), 0);
    EXPECT_EQ(value[0], 0);
    EXPECT_EQ(As<decltype(GetModelSwatchEntry)>(299)(kModelCmyk, 0, 0, nullptr), 0);
    EXPECT_EQ(As<decltype(FindModelSwatchByName)>(290)(kModelCmyk, "18", 3, value), 0);
    EXPECT_EQ(As<decltype(FindModelSwatchByName)>(290)(kModelCmyk, nullptr, 3, value), 0);
}

// A single ink's value, swatch layouts and direct conversions: the built-in
// models answer the ink and nothing else; a conversion no model offered for
// the target leaves the components untouched.
TEST_F(NumberedColourOperations, SingleInkLayoutAndDirectConversion) {
    char value[64] = {'x'};
    ASSERT_EQ(As<decltype(HostModelSingleInkValue)>(292)(kModelCmyk, 1, value), 1);
    std::uint16_t cmyk[8] = {};
    ASSERT_TRUE(DecodeModelValueString(kModelCmyk, value, cmyk));
    EXPECT_EQ(cmyk[0], 0);
    EXPECT_EQ(cmyk[1], 65535);
    EXPECT_EQ(As<decltype(HostModelSingleInkValue)>(292)(kUnknown, 1, value), 0);
    EXPECT_EQ(As<decltype(HostModelSingleInkValue)>(292)(kModelCmyk, 1, nullptr), 0);

    std::int32_t positions = -1, rowLength = -1;
    EXPECT_EQ(As<decltype(GetModelSwatchLayout)>(300)(kModelRgb, &positions, &rowLength), 0);
    EXPECT_EQ(positions, 0);
    EXPECT_EQ(rowLength, 0);
    EXPECT_EQ(As<decltype(GetModelSwatchLayout)>(300)(kModelRgb, nullptr, &rowLength), 0);

    EXPECT_EQ(As<decltype(ModelConvertsDirectlyTo)>(301)(kModelRgb, kModelCmyk), 0);
    std::uint16_t components[8] = {7, 7, 7, 7};
    EXPECT_EQ(As<decltype(ModelConvertDirectly)>(302)(kModelRgb, "ZRGB###", kModelCmyk, components), 0);
    EXPECT_EQ(components[0], 7);
    EXPECT_EQ(As<decltype(ModelConvertDirectly)>(302)(kModelRgb, nullptr, kModelCmyk, components), 0);

    std::uint16_t inks[4] = {40000, 0, 0, 0};
    EXPECT_EQ(As<decltype(ShadeModelComponents)>(307)(kModelCmyk, inks, 32768), 1);
    EXPECT_EQ(inks[0], 20000);
}

}  // namespace
