// The messages to colour models that modules send by number: each fills a
// request with its operation code, sends it to the model through the
// registry and answers the model's result, or the default when no model of
// that code is registered or an address the message needs is null.
#pragma once

#include <cstdint>

#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "platform/fixed.h"
#include "platform/four_char_code.h"

// 3: the model's short name for variants 0 and 2; the bytes copied.
std::int32_t ModelShortName(FourCharCode model, std::int32_t variant, std::int32_t bufferSize, char* buffer);
// 6: the model's space word ("Spac" for most, 0 for some).
std::int32_t ModelSpaceWord(FourCharCode model);
// 7: 1 when the model takes the value given.
std::int32_t ModelTakesValue(FourCharCode model, const char* value);
// 14: whether the model answers argument a.
std::int32_t ModelAcceptsArgument(FourCharCode model, std::int32_t a);
// 303: 1 when the four-character colour-space signature is the model's.
std::int32_t ModelMatchesSignature(FourCharCode model, FourCharCode signature);
// 306: the 44-byte descriptor of a component; 1, or 0 for a bad index.
std::int32_t GetModelComponentDescriptor(FourCharCode model, std::int32_t index, void* out44);
// 308: the model's components of a tagged colour; 1 when answered.
std::int32_t ModelComponentsFromTagged(FourCharCode model, const TaggedColor* tagged, std::uint16_t* out);
// 310: 1 when the model reads images of the photometric interpretation.
std::int32_t ModelReadsPhotometric(FourCharCode model, std::int32_t interpretation);
// 312, 313: the components of white and of black; the component count.
std::int32_t GetModelWhite(FourCharCode model, std::uint16_t* out);
std::int32_t GetModelBlack(FourCharCode model, std::uint16_t* out);
// 314: one byte a component (1 for a signed component); the component count.
std::int32_t GetModelSignedComponents(FourCharCode model, std::uint8_t* out);
// 403: the key (black) component of a model with process inks; -1 otherwise.
std::int32_t GetModelKeyComponent(FourCharCode model);
// 405: the component whose plate has the name; -1 when none.
std::int32_t FindModelPlateName(FourCharCode model, const char* name);
// 900: 1 when the model's values can be shaded; 901 shades components in place.
std::int32_t ModelCanShade(FourCharCode model);
std::int32_t ShadeModelComponents(FourCharCode model, std::uint16_t* components, std::int32_t shade);

// 700 to 704: the models that describe their colours in the colour
// information record (some built-in models and the colour-matching
// libraries): whether the model does, its model number, its Lab source,
// its value of an information record and the record of its value.
std::int32_t ModelDescribesColorInfo(FourCharCode model);
std::int32_t GetModelNumber(FourCharCode model);
std::int32_t GetModelLabSource(FourCharCode model);
std::int32_t ModelValueFromColorInfo(FourCharCode model, const void* info, char* value);
std::int32_t ModelColorInfoFromValue(FourCharCode model, const char* value, void* info);
// 504: the value string of a swatch page's entry; 1 when there is one.
std::int32_t GetModelSwatchEntry(FourCharCode model, std::int32_t page, std::int32_t row, char* value);
// 101: the value string whose name starts with the typed text (the mode as
// the model reads it); 1 when found.
std::int32_t FindModelSwatchByName(FourCharCode model, const char* typed, std::int32_t mode, char* value);
// 401: the value with only that component at full strength; 1 when given.
std::int32_t HostModelSingleInkValue(FourCharCode model, std::int32_t component, char* out);
// 505: the number of swatch positions and the row length of a model's swatch
// pages; 1 when the model answered.
std::int32_t GetModelSwatchLayout(FourCharCode model, std::int32_t* positions, std::int32_t* rowLength);
// 801: 1 when the model converts its values into the target model itself;
// 802 does that conversion into the target's components (1 on success).
std::int32_t ModelConvertsDirectlyTo(FourCharCode model, FourCharCode target);
std::int32_t ModelConvertDirectly(FourCharCode model, const char* value, FourCharCode target,
                                  std::uint16_t* components);

// The registry's test and the messages modules send whose models answer
// through them: 1 or 0 where the operation's own form answers true or false,
// null addresses refused (the default answered) before the model is asked.
std::int32_t HostIsColorModelRegistered(FourCharCode model);
std::int32_t HostIsNumericModel(FourCharCode model);          // 300
std::int32_t HostModelHasProcessInks(FourCharCode model);     // 400
std::int32_t ModelConvertsSomeDirectly(FourCharCode model);   // 800
std::int32_t HostModelValuesEqual(FourCharCode model, const char* a, const char* b);                  // 8
std::int32_t HostModelMeasuredValue(FourCharCode model, const char* value, std::uint16_t* measured4);  // 9
std::int32_t HostModelTrapDarkness(FourCharCode model, const char* value);                            // 13
std::int32_t HostModelValueText(FourCharCode model, const char* value, std::int32_t form, std::int32_t bufferSize,
                                char* buffer);  // 11
std::int32_t HostEncodeModelValueString(FourCharCode model, const std::uint16_t* components, char* out);   // 301
std::int32_t HostDecodeModelValueString(FourCharCode model, const char* value, std::uint16_t* components);  // 302
// 309: a count the models answer; 4 when none does.
std::int32_t ModelPlaneCount(FourCharCode model);
// 311: 1 when the model's inks are the picture's ink set.
std::int32_t ModelMatchesInkSet(FourCharCode model, std::int32_t inkCount, const void* inkNames);
std::int32_t HostModelComponentName(FourCharCode model, std::int32_t component, std::int32_t form,
                                    std::int32_t bufferSize, char* buffer);  // 305
std::int32_t HostGetProcessComponentIndex(FourCharCode model, const char* value);  // 402

// The operations the program never asks itself, answered by modules'
// models only: the arguments pass to the model as they come.
std::int32_t ModelMessage10(FourCharCode model, std::uint32_t value);
std::int32_t ModelMessage15(FourCharCode model, std::uint32_t a);
std::int32_t ModelMessage16(FourCharCode model, std::uint32_t first, std::uint32_t a, std::uint32_t b);
std::int32_t ModelMessage17(FourCharCode model, std::uint32_t a, std::uint32_t b);
std::int32_t ModelMessage100(FourCharCode model);
std::int32_t ModelMessage200(FourCharCode model);
std::int32_t ModelMessage500(FourCharCode model);
std::int32_t ModelMessage201(FourCharCode model);
std::int32_t ModelMessage202(FourCharCode model, std::uint32_t a);
std::int32_t ModelMessage203(FourCharCode model, std::uint32_t first, std::uint32_t a);
std::int32_t ModelMessage501(FourCharCode model, std::uint32_t first, std::uint32_t a, std::uint32_t b);
std::int32_t ModelMessage502(FourCharCode model, std::uint32_t first, std::uint32_t a);
std::int32_t ModelMessage503(FourCharCode model, std::uint32_t first, std::uint32_t a);

// 314 to 317: the built-in transforms between CMYK, RGB and HSB (three or
// four 16-bit components); nothing is read or written through a null address.
void HostCmykToRgb(const std::uint16_t* cmyk, std::uint16_t* rgb);
void HostRgbToCmyk(const std::uint16_t* rgb, std::uint16_t* cmyk);
void HostRgbToHsb(const std::uint16_t* rgb, std::uint16_t* hsb);
void HostHsbToRgb(const std::uint16_t* hsb, std::uint16_t* rgb);
// 332: the colour of the current list at a shade (0x10000 full) as its four
// 16-bit CMYK components (8 bytes); 0, or 0x5A00040D for a null result.
std::uint32_t GetColorValueEntry(std::uint32_t colorId, std::int32_t shade, std::uint16_t* out4);
// 340: a colour split into the components of the output model for a purpose
// and plate (-4 composite): at most eight 16-bit values. 390: the same with
// four components and a last argument that must be 0. Both answer
// GetColorForOutput's result; a null output answers 0 with nothing written.
std::int32_t GetColorComponentsEntry(Handle list, std::uint32_t id, std::int32_t shade, std::uint32_t purpose,
                                     std::uint32_t plate, FourCharCode* model, std::uint16_t* components8);
std::int32_t ConvertColorForOutputEntry(Handle list, std::uint32_t id, std::int32_t shade, std::uint32_t mode,
                                        std::uint32_t plate, FourCharCode* model, std::uint16_t* components4,
                                        std::uint32_t reserved);
// 1997: the trap engine's darkness of a colour of the current list at a shade.
Fixed GetColorShadeValue(std::uint32_t colorId, Fixed shade);

// 268 to 273: the printable number-array codecs (colour value strings and
// library numbers), each (text, position in and out, count, array) as the
// codecs take them. False, nothing read or written, for a null text or
// position, a negative position (or, decoding, one past the text's NUL),
// a null array with a count above 0, or more than kMostEncodedNumbers
// numbers; counts below 1 work as the codecs say.
constexpr std::int32_t kMostEncodedNumbers = 4096;
std::int32_t HostDecodeLongArray(const char* text, std::int32_t* position, std::int32_t count, std::int32_t* values);
std::int32_t HostDecodeWordArray(const char* text, std::int32_t* position, std::int32_t count, std::uint16_t* values);
std::int32_t HostDecodeByteArray(const char* text, std::int32_t* position, std::int32_t count, std::uint8_t* values);
std::int32_t HostEncodeLongArray(char* text, std::int32_t* position, std::int32_t count, const std::int32_t* values);
std::int32_t HostEncodeWordArray(char* text, std::int32_t* position, std::int32_t count, const std::uint16_t* values);
std::int32_t HostEncodeByteArray(char* text, std::int32_t* position, std::int32_t count, const std::uint8_t* values);
// 339 (list or 0, colour id, model result): the model of the colour's best
// value (the first of its stored values whose model is registered, else its
// measured model), as GetColorValue picks it. 1, or 0 with nothing written
// for a null result, a handle that is no colour list or an unknown colour.
std::int32_t GetColorModelOfId(Handle list, std::uint32_t colorId, FourCharCode* model);
// 1998 (colour id, background colour id, value result): the trap engine's
// decision for the colour over the background at full shades in the current
// colour list (GetColorPairTrap), as the Edit Trap dialog shows it. The ids
// are 16-bit: -4 (no colour) is an unknown colour, which as the object does
// not trap and as the background counts as indeterminate; -1 is the
// indeterminate background. 0, 0x5A00040D for a null result (nothing
// written), or 0x5A000412 for another id that is no colour of the list.
std::uint32_t GetTrapValue(std::uint32_t colorId, std::uint32_t backgroundId, std::int32_t* value);

void RegisterNumberedColourOperations();
