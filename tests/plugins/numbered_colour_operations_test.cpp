// The messages to colour models as modules send them by number.
#include <gtest/gtest.h>

#include "callbacks/host_function_address.h"

#include <cstring>

#include "callbacks/host_api_table.h"
#include "colour/builtin_models.h"
#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/item_trap.h"
#include "plugins/include/vennar_plugin.h"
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

// Every number of the registry and the model messages leads to the
// operation the models' interface gives it; 268 to 273 to the checked
// number-array codecs.
TEST_F(NumberedColourOperations, EachNumberLeadsToItsOperation) {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } table[] = {
        {235, HostAddress<&SetColorModelError>()},       {236, HostAddress<&GetColorModelError>()},
        {237, HostAddress<&ClearColorModelError>()},     {238, HostAddress<&RegisterColorModelCallback>()},
        {239, HostAddress<&HostIsColorModelRegistered>()}, {240, HostAddress<&InitColorModelRequest>()},
        {241, HostAddress<&SendColorModelRequest>()},    {242, HostAddress<&GetColorModelCallback>()},
        {243, HostAddress<&SetColorModelData>()},        {244, HostAddress<&GetColorModelData>()},
        {245, HostAddress<&CountColorModels>()},         {246, HostAddress<&GetFirstColorModel>()},
        {247, HostAddress<&GetNextColorModel>()},        {248, HostAddress<&ModelMessage15>()},
        {249, HostAddress<&ModelShortName>()},           {250, HostAddress<&HostModelValueText>()},
        {251, HostAddress<&ModelTakesValue>()},          {252, HostAddress<&HostModelValuesEqual>()},
        {253, HostAddress<&HostModelTrapDarkness>()},    {254, HostAddress<&ModelAcceptsArgument>()},
        {255, HostAddress<&ModelSpaceWord>()},           {256, HostAddress<&ModelMessage10>()},
        {257, HostAddress<&HostModelMeasuredValue>()},   {258, HostAddress<&ModelMessage16>()},
        {259, HostAddress<&ModelMessage17>()},           {260, HostAddress<&ModelMessage500>()},
        {261, HostAddress<&HostIsNumericModel>()},       {262, HostAddress<&ModelDescribesColorInfo>()},
        {263, HostAddress<&ModelMessage100>()},          {264, HostAddress<&ModelMessage200>()},
        {265, HostAddress<&HostModelHasProcessInks>()},  {266, HostAddress<&ModelConvertsSomeDirectly>()},
        {267, HostAddress<&ModelCanShade>()},            {268, HostAddress<&HostDecodeLongArray>()},
        {269, HostAddress<&HostDecodeWordArray>()},      {270, HostAddress<&HostDecodeByteArray>()},
        {271, HostAddress<&HostEncodeLongArray>()},      {272, HostAddress<&HostEncodeWordArray>()},
        {273, HostAddress<&HostEncodeByteArray>()},      {274, HostAddress<&HostEncodeModelValueString>()},
        {275, HostAddress<&HostDecodeModelValueString>()}, {276, HostAddress<&ModelMatchesSignature>()},
        {277, HostAddress<&ModelPlaneCount>()},          {278, HostAddress<&ModelReadsPhotometric>()},
        {279, HostAddress<&ModelMatchesInkSet>()},       {280, HostAddress<&GetModelComponentCount>()},
        {281, HostAddress<&GetModelComponentDescriptor>()}, {282, HostAddress<&HostModelComponentName>()},
        {283, HostAddress<&ModelComponentsFromTagged>()}, {284, HostAddress<&GetModelWhite>()},
        {285, HostAddress<&GetModelBlack>()},            {286, HostAddress<&GetModelSignedComponents>()},
        {287, HostAddress<&ModelMessage201>()},          {288, HostAddress<&ModelMessage202>()},
        {289, HostAddress<&ModelMessage203>()},          {290, HostAddress<&FindModelSwatchByName>()},
        {291, HostAddress<&HostGetProcessComponentIndex>()}, {292, HostAddress<&HostModelSingleInkValue>()},
        {293, HostAddress<&GetModelKeyComponent>()},     {294, HostAddress<&ModelInkScreen>()},
        {295, HostAddress<&FindModelPlateName>()},       {296, HostAddress<&ModelMessage501>()},
        {297, HostAddress<&ModelMessage502>()},          {298, HostAddress<&ModelMessage503>()},
        {299, HostAddress<&GetModelSwatchEntry>()},      {300, HostAddress<&GetModelSwatchLayout>()},
        {301, HostAddress<&ModelConvertsDirectlyTo>()},  {302, HostAddress<&ModelConvertDirectly>()},
        {303, HostAddress<&GetModelNumber>()},           {304, HostAddress<&GetModelLabSource>()},
        {305, HostAddress<&ModelValueFromColorInfo>()},  {306, HostAddress<&ModelColorInfoFromValue>()},
        {307, HostAddress<&ShadeModelComponents>()},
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

// The transforms and colour entries under their numbers.
TEST_F(NumberedColourOperations, TransformAndEntryNumbersLeadToTheirOperations) {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } table[] = {
        {314, HostAddress<&HostCmykToRgb>()},         {315, HostAddress<&HostRgbToCmyk>()},
        {316, HostAddress<&HostRgbToHsb>()},          {317, HostAddress<&HostHsbToRgb>()},
        {332, HostAddress<&GetColorValueEntry>()},    {340, HostAddress<&GetColorComponentsEntry>()},
        {366, HostAddress<&PurgeColor>()},            {376, HostAddress<&GetProcessInkInfo>()},
        {382, HostAddress<&GetColorHalftoneRecord>()}, {383, HostAddress<&SetColorHalftoneRecord>()},
        {390, HostAddress<&ConvertColorForOutputEntry>()}, {392, HostAddress<&SetColorFromInfo>()},
        {416, HostAddress<&FindProcessInkColor>()},   {1997, HostAddress<&GetColorShadeValue>()},
        {339, HostAddress<&GetColorModelOfId>()},     {1998, HostAddress<&GetTrapValue>()},
    };
    for (const auto& row : table) {
        HostFunctionAddress word = row.number;
        ResolveHostFunctions(0, &word, 1);
        EXPECT_EQ(word, row.address) << row.number;
    }
}

// 316 and 317 go the directions their names say (pure red is hue 0 at full
// saturation and brightness, and back); 314 and 315 likewise; null addresses
// leave the other side untouched.
TEST_F(NumberedColourOperations, TransformsRunTheirDirectionAndIgnoreNulls) {
    const std::uint16_t red[3] = {65535, 0, 0};
    std::uint16_t hsb[3] = {1, 1, 1};
    As<decltype(HostRgbToHsb)>(316)(red, hsb);
    EXPECT_EQ(hsb[0], 0);
    EXPECT_EQ(hsb[1], 65535);
    EXPECT_EQ(hsb[2], 65535);
    std::uint16_t rgb[3] = {};
    As<decltype(HostHsbToRgb)>(317)(hsb, rgb);
    EXPECT_EQ(rgb[0], 65535);
    EXPECT_LE(rgb[1], 1);
    const std::uint16_t white[3] = {65535, 65535, 65535};
    std::uint16_t cmyk[4] = {9, 9, 9, 9};
    As<decltype(HostRgbToCmyk)>(315)(white, cmyk);
    EXPECT_EQ(cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3], 0);
    const std::uint16_t black[4] = {0, 0, 0, 65535};
    As<decltype(HostCmykToRgb)>(314)(black, rgb);
    EXPECT_LT(rgb[0], 0x4000);

    std::uint16_t untouched[4] = {7, 7, 7, 7};
    As<decltype(HostRgbToHsb)>(316)(nullptr, untouched);
    As<decltype(HostHsbToRgb)>(317)(hsb, nullptr);
    As<decltype(HostRgbToCmyk)>(315)(nullptr, untouched);
    As<decltype(HostCmykToRgb)>(314)(nullptr, untouched);
    EXPECT_EQ(untouched[0], 7);
}

class NumberedColourEntries : public NumberedColourOperations {
protected:
    void SetUp() override {
        NumberedColourOperations::SetUp();
        list = BuildDefaultColorList();
        ASSERT_NE(list, kNoHandle);
    }
    void TearDown() override {
        DisposeColorList(list);
        NumberedColourOperations::TearDown();
    }
    Handle list = kNoHandle;
};

// Purging through 366 needs the colour deleted first; the process ink found
// by 416 reports its model and component through 376; a halftone record set
// through 383 reads back through 382; a description record through 392
// renames the colour.
TEST_F(NumberedColourEntries, EntriesChangeAndReadBackThroughTheirNumbers) {
    const ColorId added = AddNewColor(list);
    ASSERT_FALSE(added & kColorIdEndBit);
    EXPECT_EQ(As<decltype(PurgeColor)>(366)(list, added), 0) << "a colour not marked deleted stays";
    EXPECT_TRUE(IsColorInList(list, added));
    ASSERT_EQ(DeleteColor(list, added), 1);
    EXPECT_EQ(As<decltype(PurgeColor)>(366)(list, added), 1);
    EXPECT_FALSE(IsColorInList(list, added));

    EXPECT_EQ(As<decltype(FindProcessInkColor)>(416)(list, kModelCmyk, 1, 0), kNoColorId) << "none made unasked";
    const ColorId magenta = As<decltype(FindProcessInkColor)>(416)(list, kModelCmyk, 1, kFindProcessInkCreate);
    ASSERT_FALSE(magenta & kColorIdEndBit);
    EXPECT_EQ(As<decltype(FindProcessInkColor)>(416)(list, kModelCmyk, 1, 0), magenta);
    ProcessInkInfo info{};
    EXPECT_EQ(As<decltype(GetProcessInkInfo)>(376)(list, magenta, &info), 1);
    EXPECT_EQ(info.model, kModelCmyk);
    EXPECT_EQ(info.component, 1);
    EXPECT_EQ(As<decltype(GetProcessInkInfo)>(376)(list, kColorWhite, &info), 0);
    EXPECT_EQ(info.component, -1);

    const ColorId spot = AddNewColor(list);
    ColorHalftoneRecord screen{};
    screen.selector = 2;
    EXPECT_EQ(As<decltype(SetColorHalftoneRecord)>(383)(list, spot, &screen), 1);
    ColorHalftoneRecord back{};
    EXPECT_EQ(As<decltype(GetColorHalftoneRecord)>(382)(list, spot, &back), 1);
    EXPECT_EQ(back.selector, 2u);

    ColorInfoRecord record{};
    ASSERT_EQ(FillColorInfo(list, kColorBlue, &record), 1);
    std::strcpy(record.name, "Deep");
    EXPECT_EQ(As<decltype(SetColorFromInfo)>(392)(list, spot, &record), 1);
    char name[32] = {};
    GetColorName(list, spot, 0, sizeof name, name);
    EXPECT_STREQ(name, "Deep");
}

// Composite output of Cyan is CMYK with the first ink full through both
// output numbers, and the current list's Cyan through 332; 390 writes four
// components and no more, 340 up to eight; the trap darkness of Black at
// full shade is above White's.
TEST_F(NumberedColourEntries, OutputComponentsAndShadeValues) {
    FourCharCode model = 0;
    std::uint16_t four[6] = {0, 0, 0, 0, 0xBEEF, 0xBEEF};
    const std::uint32_t kPlateComposite = 0xFFFC;
    As<decltype(ConvertColorForOutputEntry)>(390)(list, kColorCyan, 0x10000, 0x30002, kPlateComposite, &model,
                                                  four, 0);
    EXPECT_EQ(model, kModelCmyk);
    EXPECT_EQ(four[0], 65535);
    EXPECT_EQ(four[3], 0);
    EXPECT_EQ(four[4], 0xBEEF) << "four components only";
    std::uint16_t eight[8] = {};
    model = 0;
    As<decltype(GetColorComponentsEntry)>(340)(list, kColorCyan, 0x10000, 0x30002, kPlateComposite, &model, eight);
    EXPECT_EQ(model, kModelCmyk);
    EXPECT_EQ(eight[0], 65535);

    std::uint16_t cmyk[4] = {1, 1, 1, 1};
    EXPECT_EQ(As<decltype(GetColorValueEntry)>(332)(kColorCyan, 0x10000, cmyk), 0u);
    EXPECT_EQ(cmyk[0], 65535);
    EXPECT_EQ(cmyk[1], 0);
    EXPECT_GT(As<decltype(GetColorShadeValue)>(1997)(kColorBlack, 0x10000),
              As<decltype(GetColorShadeValue)>(1997)(kColorWhite, 0x10000));
}

// Null outputs and unknown colours are refused with nothing written and the
// list unchanged.
TEST_F(NumberedColourEntries, NullOutputsAndUnknownColoursAreRefused) {
    const std::int32_t count = CountColors(list, 0x10);
    std::uint16_t four[4] = {7, 7, 7, 7};
    FourCharCode model = 7;
    EXPECT_EQ(As<decltype(ConvertColorForOutputEntry)>(390)(list, kColorCyan, 0x10000, 0x30002, 0xFFFC, nullptr,
                                                            four, 0), 0);
    EXPECT_EQ(four[0], 7);
    EXPECT_EQ(As<decltype(GetColorComponentsEntry)>(340)(list, kColorCyan, 0x10000, 0x30002, 0xFFFC, &model,
                                                         nullptr), 0);
    EXPECT_EQ(model, 7u);
    EXPECT_EQ(As<decltype(GetColorValueEntry)>(332)(kColorCyan, 0x10000, nullptr), kPluginNullResult);
    EXPECT_EQ(As<decltype(GetProcessInkInfo)>(376)(list, kColorCyan, nullptr), 0);
    EXPECT_EQ(As<decltype(GetColorHalftoneRecord)>(382)(list, kColorCyan, nullptr), 0);
    EXPECT_EQ(As<decltype(SetColorHalftoneRecord)>(383)(list, kColorCyan, nullptr), 0);
    EXPECT_EQ(As<decltype(SetColorFromInfo)>(392)(list, kColorCyan, nullptr), 0);
    ColorHalftoneRecord screen{};
    EXPECT_EQ(As<decltype(SetColorHalftoneRecord)>(383)(list, 4321, &screen), 0);
    EXPECT_EQ(As<decltype(PurgeColor)>(366)(list, 4321), 0);
    EXPECT_EQ(As<decltype(FindProcessInkColor)>(416)(list, kModelRgb, 0, 0), kNoColorId)
        << "a model without process inks has no ink colour";
    EXPECT_EQ(CountColors(list, 0x10), count);
}

}  // namespace
