// Conversion of colour values between models: arrays of 16-bit components
// (through the fixed transforms of the numeric core, or a model's own
// operations for models it does not know) and value strings with a shade.
// Modules are offered every conversion first (callbacks 289 and 288).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/four_char_code.h"

// Purpose codes: the low 16 bits say what the value is for, the flags the
// kind of output device.
constexpr std::uint32_t kPurposeSeparation = 1;
constexpr std::uint32_t kPurposeComposite = 2;
constexpr std::uint32_t kPurposeScreen = 3;
constexpr std::uint32_t kPurposeDefined = 4;
constexpr std::uint32_t kPurposePictureSpace = 5;
constexpr std::uint32_t kPurposePixelStep = 6;
constexpr std::uint32_t kPurposeInkMixing = 7;
constexpr std::uint32_t kPurposePixelInvert = 8;
constexpr std::uint32_t kPurposeProcessDevice = 0x10000;
constexpr std::uint32_t kPurposeColorDevice = 0x20000;
constexpr std::uint32_t kPurposeGreyOnly = 0x80000;
constexpr std::uint32_t kPurposeConvertSpots = 0x100000;
constexpr std::uint32_t kPurposeFlags = 0x1F0000;

// What modules subscribed to callbacks 288 and 289 receive, laid out as they
// read it: fixed offsets, pointers as 32-bit request tokens
// (ColorRequestPointer and ColorRequestAddress).
#pragma pack(push, 1)
// Callback 288 (value strings).
struct ConvertValueCallbackRecord {
    std::uint32_t header[2];
    std::uint32_t handled;
    std::uint32_t flags;
    std::uint32_t shade;
    FourCharCode sourceModel;
    std::uint32_t sourcePurpose;
    std::uint32_t source;  // the source value string
    std::uint8_t zero32[6];
    FourCharCode targetModel;
    std::uint32_t targetPurpose;
    std::uint32_t output;  // the output string buffer
    std::uint8_t zero50[6];
};
// Callback 289 (component arrays).
struct ConvertComponentsCallbackRecord {
    std::uint32_t header[2];
    std::uint32_t handled;
    std::uint32_t flags;
    std::uint32_t count;
    FourCharCode sourceModel;
    std::uint32_t sourcePurpose;
    std::uint32_t source;  // the source components
    std::uint16_t sourceComponents;
    std::uint8_t zero34[6];
    FourCharCode targetModel;
    std::uint32_t targetPurpose;
    std::uint32_t target;  // the target components
    std::uint16_t targetComponents;
    std::uint8_t zero54[6];
};
#pragma pack(pop)
static_assert(sizeof(ConvertValueCallbackRecord) == 56);
static_assert(offsetof(ConvertValueCallbackRecord, targetModel) == 38);
static_assert(sizeof(ConvertComponentsCallbackRecord) == 60);
static_assert(offsetof(ConvertComponentsCallbackRecord, targetModel) == 40);
constexpr std::int16_t kCallbackConvertValue = 288;
constexpr std::int16_t kCallbackConvertComponents = 289;

// Converts `count` values stored one after the other; always 1.
std::int32_t ConvertColorComponents(FourCharCode sourceModel, const std::uint16_t* source, std::uint32_t sourcePurpose,
                                    std::int32_t count, std::uint32_t flags, FourCharCode targetModel,
                                    std::uint32_t targetPurpose, std::uint16_t* target);

// One value string into the target model at a shade (65535 or more: none):
// 1 when converted, 0 on failure (the output is then empty) or when a module
// did the conversion. An empty or null source is RGB white. The output
// holds at least 256 bytes.
std::int32_t ConvertColorValue(FourCharCode sourceModel, const char* source, std::uint32_t sourcePurpose,
                               std::int32_t shade, std::uint32_t flags, FourCharCode targetModel,
                               std::uint32_t targetPurpose, char* output);

// The output model of a purpose (callback 300 first): 0 when there is none.
FourCharCode OutputModelForPurpose(std::uint32_t purpose);
