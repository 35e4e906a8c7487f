// The seven colour models the program registers and answers itself: grey,
// RGB, HSB, LAB, XYZ, CMYK and the six-ink model. Each value is a model code
// followed by its components in the printable encoding; every question about
// a value is a numbered operation sent to the model's handler.
#pragma once

#include <cstdint>

#include "colour/colour_models.h"
#include "platform/fixed.h"
#include "platform/four_char_code.h"

constexpr FourCharCode kModelGray = MakeFourCharCode("ZGRY");
constexpr FourCharCode kModelRgb = MakeFourCharCode("ZRGB");
constexpr FourCharCode kModelHsb = MakeFourCharCode("ZHSB");
constexpr FourCharCode kModelLab = MakeFourCharCode("ZLAB");
constexpr FourCharCode kModelXyz = MakeFourCharCode("ZXYZ");
constexpr FourCharCode kModelCmyk = MakeFourCharCode("ZCMK");
constexpr FourCharCode kModelHexachrome = MakeFourCharCode("PnHx");

#pragma pack(push, 1)
struct ColorComponentDescriptor {
    std::int32_t first;  // -1 in every built-in model
    std::uint16_t lowest;
    std::uint16_t highest;
    Fixed shownLowest;
    Fixed shownHighest;
    std::uint8_t reserved1[4];
    std::uint16_t displayFormat;  // 101 percent, 105 degrees, 100 plain number
    std::uint16_t reserved2;
    std::uint32_t steps;
    std::uint8_t reserved3[16];
};
static_assert(sizeof(ColorComponentDescriptor) == 44);

struct ColorModelDescriptor {
    FourCharCode model;
    std::uint16_t nameList;
    std::uint16_t plateNameList;  // 0 without process inks
    std::uint16_t longestPlateName;  // 0 until the first plate-name search
    std::uint16_t componentCount;
    std::uint16_t reserved;
    ColorComponentDescriptor components[6];
    std::uint8_t tail[88];
};
static_assert(sizeof(ColorModelDescriptor) == 366);
#pragma pack(pop)

// Registers the seven models and their data blocks in order; true when all
// succeeded (a failure does not stop the others).
bool RegisterColorModels();
std::int32_t ShutDownBuiltInModels();

// The descriptor a built-in model registers (false for another code).
bool GetBuiltInModelDescriptor(FourCharCode model, ColorModelDescriptor* out);

std::int32_t GrayModelHandler(ColorModelRequest* request);
std::int32_t RgbModelHandler(ColorModelRequest* request);
std::int32_t HsbModelHandler(ColorModelRequest* request);
std::int32_t LabModelHandler(ColorModelRequest* request);
std::int32_t XyzModelHandler(ColorModelRequest* request);
std::int32_t CmykModelHandler(ColorModelRequest* request);
std::int32_t HexachromeModelHandler(ColorModelRequest* request);

// Sends one operation to a model through the registry: its result, or the
// fallback when the model is not registered. Pointers travel as request
// tokens (ModelArg); a0 is the request's first argument.
std::uint32_t ModelArg(const void* pointer);
std::int32_t AskColorModel(FourCharCode model, std::uint32_t operation, std::uint32_t a0 = 0, std::uint32_t a1 = 0,
                           std::uint32_t a2 = 0, std::uint32_t a3 = 0, std::uint32_t a4 = 0,
                           std::int32_t fallback = 0);

// The operations every built-in model shares; clears the handled mark for an
// operation it does not know either.
void GenericModelOperation(ColorModelRequest* request, ColorModelDescriptor* descriptor);
// The model code, then the components encoded, from the fifth byte.
void EncodeModelValue(FourCharCode model, std::int32_t count, const std::uint16_t* components, char* out);
// The text of a value from the model's template (form 4 of operation 11).
void FormatModelValueText(const ColorModelDescriptor& descriptor, const std::uint16_t* components, char* out,
                          std::int32_t size);
