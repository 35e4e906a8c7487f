#include "colour/colour_helpers.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "colour/builtin_models.h"
#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/value_conversion.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/item_services.h"
#include "model/selection.h"
#include "pictures/picture_box.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/pixel_map.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "platform/string_utils.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "text/story.h"
#include "text/text_attributes.h"

namespace {

constexpr FourCharCode kPatternType = MakeFourCharCode("PAT ");

struct DisplayState {
    bool solidColors = false;
    bool oneBitScreen = false;
    bool deepScreen = true;
    std::int16_t depth = -1;
    Handle colorTable = kNoHandle;
} gDisplay;

ColorPrintState gPrint;

bool Printing(std::int16_t mode) { return mode == kOutputSystemPrinting || (mode > 0 && mode != kOutputPostScript); }

const std::uint8_t* PatternResource(std::int16_t id) {
    Handle pattern = LoadResourceByType(kPatternType, id);
    return pattern != kNoHandle && GetHandleSize(pattern) >= 8 ? DerefHandleAs<std::uint8_t>(pattern) : nullptr;
}

// Answers about a job's colours, kept while the job remembers them (see
// RememberPlateInks): its colours do not change until it ends.
bool gRememberPlateInks = false;
struct DescribedColour {
    bool found;
    PsColorInfo info;
};
std::unordered_map<ColourMemoKey, DescribedColour, ColourMemoKeyHash> gDescribed;
std::unordered_map<ColourMemoKey, bool, ColourMemoKeyHash> gFullCmyk;
struct PortColour {
    FourCharCode model;
    std::uint16_t components[8];
};
std::unordered_map<ColourMemoKey, PortColour, ColourMemoKeyHash> gPortColours;

bool DescribeColourNow(std::int16_t colorId, PsColorInfo* info);

// What the PostScript stream's colour writer asks of a document colour.
bool DescribePostScriptColor(std::int16_t colorId, PsColorInfo* info) {
    if (!gRememberPlateInks) return DescribeColourNow(colorId, info);
    const ColourMemoKey key{GetCurrentColorList(), static_cast<std::uint16_t>(colorId), 0, 0};
    auto found = gDescribed.find(key);
    if (found == gDescribed.end()) {
        DescribedColour described{false, {}};
        described.found = DescribeColourNow(colorId, &described.info);
        found = gDescribed.emplace(key, std::move(described)).first;
    }
    if (found->second.found) *info = found->second.info;
    return found->second.found;
}

bool DescribeColourNow(std::int16_t colorId, PsColorInfo* info) {
    const auto id = static_cast<ColorId>(colorId);
    Handle list = GetCurrentColorList();
    ColorEntry* entry = nullptr;
    if (list == kNoHandle || LookupColorEntry(list, id, &entry) == 0) return false;
    info->kindWord = static_cast<std::int16_t>(entry->kind);
    info->registration = GetColorAttribute(list, id, 104) != 0;
    info->spot = GetColorAttribute(list, id, 1) != 0;
    char name[kColorValueSize] = {};
    GetColorName(list, id, 0, sizeof name, name);
    info->name = name;
    return true;
}

// What the PostScript output asked of a job's colours, while the job
// remembers them (see RememberPlateInks).
struct ConvertedForPostScript {
    FourCharCode model;
    std::uint16_t components[4];
};
std::unordered_map<ColourMemoKey, ConvertedForPostScript, ColourMemoKeyHash> gConverted;
std::unordered_map<ColourMemoKey, std::int16_t, ColourMemoKeyHash> gPlateColours;

bool ConvertPostScriptColor(std::int16_t colorId, Fixed shade, std::uint32_t mode, std::int16_t plate,
                            std::uint16_t components[4], FourCharCode* model) {
    const Fixed clamped = std::clamp<Fixed>(shade, 0, 65535);
    const ColourMemoKey key{GetCurrentColorList(), static_cast<std::uint16_t>(colorId), clamped, mode,
                            static_cast<std::uint16_t>(plate)};
    if (gRememberPlateInks)
        if (const auto found = gConverted.find(key); found != gConverted.end()) {
            *model = found->second.model;
            std::copy(found->second.components, found->second.components + 4, components);
            return *model != 0;
        }
    std::uint16_t values[8] = {};
    *model = 0;
    GetColorForOutput(0, static_cast<ColorId>(colorId), clamped, mode, static_cast<ColorId>(plate), model, values,
                      kNoHandle);
    std::copy(values, values + 4, components);
    if (gRememberPlateInks) {
        ConvertedForPostScript kept{*model, {}};
        std::copy(values, values + 4, kept.components);
        gConverted.emplace(key, kept);
    }
    return *model != 0;
}

// The last plate's answer, asked for every colour set on the plate.
struct LastPlateColour {
    bool kept = false;
    Handle list = kNoHandle;
    std::int16_t plate = 0;
    std::int16_t colour = 0;
} gLastPlateColour;

// The plate being printed as the colour that prints on it.
std::int16_t PostScriptPlate() {
    const Handle list = GetCurrentColorList();
    if (gRememberPlateInks && gLastPlateColour.kept && gLastPlateColour.list == list &&
        gLastPlateColour.plate == gPrint.plate)
        return gLastPlateColour.colour;
    const ColourMemoKey key{list, static_cast<std::uint16_t>(gPrint.plate), 0, 0};
    std::int16_t colour;
    if (const auto found = gRememberPlateInks ? gPlateColours.find(key) : gPlateColours.end();
        found != gPlateColours.end()) {
        colour = found->second;
    } else {
        colour = static_cast<std::int16_t>(MapProcessColorId(0, static_cast<ColorId>(gPrint.plate)));
        if (gRememberPlateInks) gPlateColours.emplace(key, colour);
    }
    if (gRememberPlateInks) gLastPlateColour = {true, list, gPrint.plate, colour};
    return colour;
}

bool PortShowsColor(std::int16_t mode) {
    if (mode != kOutputSystemPrinting) return true;
    const GraphicsPort* port = CurrentPort();
    return port != nullptr && port->pixelMap != nullptr && port->pixelMap->pixelSize >= 4;
}

// The program's own case folding, accented letters included.
bool EqualNoCase(const std::string& a, const std::string& b) { return CompareSystemTextNoCase(a.c_str(), b.c_str()) == 0; }

}  // namespace

ColorPrintState& GetColorPrintState() { return gPrint; }

void InstallPostScriptColorHooks() {
    SetPsColorHooks({DescribePostScriptColor, ConvertPostScriptColor, PostScriptPlate});
}

const std::uint8_t* GreyPatternBits(Fixed darkness, bool nineLevels) {
    static const Fixed kSeven[] = {0, 6553, 13107, 26214, 39321, 52428, 65536};
    static const Fixed kNine[] = {0, 2621, 14417, 26214, 36700, 45875, 53739, 60293, 65536};
    const Fixed* thresholds = nineLevels ? kNine : kSeven;
    const int levels = nineLevels ? 9 : 7;
    int level = 0;
    for (int i = 0; i < levels; ++i)
        if (thresholds[i] <= darkness) level = i;
    const std::uint8_t* bits = nullptr;
    if (level == 0) return StandardPatternBits(StandardPattern::White);
    if (level == levels - 1) return StandardPatternBits(StandardPattern::Black);
    if (nineLevels) {
        bits = PatternResource(static_cast<std::int16_t>(120 + level));
    } else {
        switch (level) {
            case 1: bits = PatternResource(10); break;
            case 2: return StandardPatternBits(StandardPattern::LightGrey);
            case 3: return StandardPatternBits(StandardPattern::Grey);
            case 4: return StandardPatternBits(StandardPattern::DarkGrey);
            default: bits = PatternResource(80); break;
        }
    }
    return bits != nullptr ? bits : StandardPatternBits(StandardPattern::Grey);
}

void SelectGreyPattern(std::int32_t which, Fixed darkness) {
    const std::uint8_t* bits = GreyPatternBits(darkness, GetOutputMode() == kOutputSystemPrinting);
    if (which == 0)
        SetPenPattern(bits);
    else
        SetBackPattern(bits);
}

// A shade's darkness is the shade itself: 0 white, 0x10000 solid.
void SetShadePattern(std::int32_t which, Fixed shade) {
    SelectGreyPattern(which == 0 ? 0 : 1, std::clamp<Fixed>(shade, 0, kFixedOne));
}

namespace {

// A colour's values for the print port, as GetColorForOutput gives them.
void GetPortOutputColour(ColorId colorId, std::int32_t shade, std::uint32_t purpose, FourCharCode* model,
                         std::uint16_t c[8]) {
    const ColourMemoKey key{GetCurrentColorList(), colorId, shade, purpose, 1};
    if (gRememberPlateInks)
        if (const auto found = gPortColours.find(key); found != gPortColours.end()) {
            *model = found->second.model;
            std::copy(found->second.components, found->second.components + 8, c);
            return;
        }
    GetColorForOutput(0, colorId, shade, purpose, kNoColorId, model, c, kNoHandle);
    if (gRememberPlateInks) {
        PortColour kept{*model, {}};
        std::copy(c, c + 8, kept.components);
        gPortColours.emplace(key, kept);
    }
}

// The port's colour from a document colour, as the output mode shows it.
void SetPortDrawingColor(std::int32_t which, ColorId colorId, Fixed shade) {
    const std::int16_t mode = GetOutputMode();
    const bool color = PortShowsColor(mode);
    const std::int32_t s = std::clamp<Fixed>(shade, 0, 65535);
    FourCharCode model = 0;
    std::uint16_t c[8] = {};
    std::uint16_t rgb[3] = {};
    if (Printing(mode)) {
        std::uint32_t purpose = kPurposeComposite;
        if (gPrint.firstFlags & 1)
            purpose |= kPurposeColorDevice;
        else if (gPrint.outputFlags & 0x4000)
            purpose |= 0x40000;
        else
            purpose |= kPurposeGreyOnly;
        GetPortOutputColour(colorId, s, purpose, &model, c);
        if (model == kModelGray) {
            rgb[0] = rgb[1] = rgb[2] = static_cast<std::uint16_t>(~c[0]);
        } else {
            std::copy(c, c + 3, rgb);
        }
    } else {
        GetPortOutputColour(colorId, s, kPurposeScreen, &model, c);
        std::copy(c, c + 3, rgb);
    }
    if (color) {
        const RGBColor value{rgb[0], rgb[1], rgb[2]};
        if (which == 0) {
            SetForeColorRGB(value);
        } else if (which == 1) {
            SetBackColorRGB(value);
        } else if (RGBColor* state = GetPortColorState()) {
            state[2] = value;
        }
        return;
    }
    Fixed darkness = 0;
    if (colorId != kColorWhite) {
        const std::int32_t luminance = (2 * rgb[0] + 5 * rgb[1] + rgb[2]) / 8;
        darkness = 65535 - luminance;
        if (darkness > 32767) ++darkness;
    }
    SelectGreyPattern(which == 1 ? 1 : 0, darkness);
}

// On a PostScript page the foreground is also written as the job's own
// colour setting: process inks as such on a composite in colour, the
// current plate's share of the colour on a separated page. The shapes drawn
// in it until the colour is set or reset again paint in that setting.
void WritePsDrawingColor(ColorId colorId, Fixed shade) {
    PsDrawingState& state = GetPsDrawingState();
    if (!state.plainColor) {
        // A pattern screen is in force: the saved screen comes back first.
        WritePsOperator(800, 4, kPsLineAfter);
        state.plainColor = true;
    }
    WritePsColor(static_cast<std::int16_t>(colorId), shade);
    PsItemColorInForce() = true;
}

}  // namespace

void SetDrawingColor(std::int32_t which, ColorId colorId, Fixed shade) {
    PsItemColorInForce() = false;
    // Writing PostScript without a page port (an export's own drawing), the
    // colour is the stream's alone.
    if (GetOutputMode() == kOutputPostScript && !PortDrawsPostScript(CurrentPort())) {
        WritePsColor(static_cast<std::int16_t>(colorId), shade);
        return;
    }
    // The port takes the colour in print too: the resource survey learns a
    // page's plates from it. A window painted while a job runs is no page.
    SetPortDrawingColor(which, colorId, shade);
    if (which == 0 && PrintDeviceKind() > 0 && PortDrawsPostScript(CurrentPort()) && !PsSurveyDrawing())
        WritePsDrawingColor(colorId, shade);
}

void ResetDrawingColor(std::int32_t which) {
    PsItemColorInForce() = false;
    const std::int16_t mode = GetOutputMode();
    if (mode == kOutputPostScript && !PortDrawsPostScript(CurrentPort())) return;
    switch (which) {
        case 0:
            SetForeColorFromCode(33);
            SetPenPattern(StandardPatternBits(StandardPattern::Black));
            break;
        case 1:
            SetBackColorFromCode(30);
            SetBackPattern(StandardPatternBits(StandardPattern::White));
            break;
        default:
            if (gDisplay.oneBitScreen && mode == kOutputSystemPrinting) {
                SetPenPattern(StandardPatternBits(StandardPattern::Black));
            } else if (RGBColor* state = GetPortColorState()) {
                state[2] = RGBColor{0, 0, 0};
            }
            break;
    }
}

bool ColorPrintsOnCurrentPlate(ColorId colorId, std::int32_t shade) {
    if (GetOutputMode() != kOutputPostScript || !(gPrint.printFlags & 4)) return true;
    return ColorHasInkOnPrintPlate(colorId, shade);
}

namespace {

std::unordered_map<ColourMemoKey, bool, ColourMemoKeyHash> gPlateInks;

}  // namespace

std::uint32_t gPlateInksGeneration = 0;

void RememberPlateInks(bool on) {
    gRememberPlateInks = on;
    gPlateInks.clear();
    gConverted.clear();
    gPlateColours.clear();
    gLastPlateColour = {};
    gDescribed.clear();
    gFullCmyk.clear();
    gPortColours.clear();
    ++gPlateInksGeneration;
}

bool RememberingPlateInks() { return gRememberPlateInks; }
std::uint32_t PlateInksGeneration() { return gPlateInksGeneration; }

bool ColorHasInkOnPrintPlate(ColorId colorId, std::int32_t shade) {
    // Keyed by what the purpose is made from, so that a remembered answer
    // needs no look at the colour.
    ColourMemoKey key{};
    if (gRememberPlateInks) {
        key = {GetCurrentColorList(), colorId, shade,
               static_cast<std::uint32_t>(static_cast<std::uint16_t>(gPrint.plate)) << 16 |
                   (gPrint.printFlags & 0x8000 ? 1u : 0u) | (gPrint.convertMultiInkSpots ? 2u : 0u)};
        if (const auto found = gPlateInks.find(key); found != gPlateInks.end()) return found->second;
    }
    const bool multiInk = GetColorKind(0, colorId) == kColorKindMultiInk;
    std::uint32_t purpose = kPurposeSeparation | kPurposeProcessDevice;
    if ((gPrint.printFlags & 0x8000) || (gPrint.convertMultiInkSpots && multiInk)) purpose |= kPurposeConvertSpots;
    FourCharCode model = 0;
    std::uint16_t c[8] = {};
    Handle spots = AllocateHandleClear(16);
    GetColorForOutput(0, colorId, shade, purpose, kCompositePlate, &model, c, spots);
    const ColorId plate = static_cast<ColorId>(gPrint.plate);
    bool result = false;
    if (model == kModelCmyk) {
        result = (plate == kColorCyan && c[0]) || (plate == kColorMagenta && c[1]) || (plate == kColorYellow && c[2]) ||
                 (plate == kColorBlack && c[3]);
    } else if (model != 0) {
        for (std::int32_t i = GetModelComponentCount(model) - 1; i >= 0 && !result; --i)
            if (c[i] != 0 && FindProcessInkColor(0, model, i, 0) == plate) result = true;
    }
    if (!result && spots != kNoHandle && GetHandleSize(spots) >= 16) {
        const auto* p = DerefHandleAs<std::uint8_t>(spots);
        std::int16_t count;
        std::memcpy(&count, p, 2);
        if (count < 0) {
            result = shade != 0;
        } else {
            for (std::int16_t i = 0; i < count && 16 + 4 * (i + 1) <= GetHandleSize(spots); ++i) {
                SpotListEntry e;
                std::memcpy(&e, p + 16 + 4 * i, 4);
                if (e.id == plate && e.shade != 0) result = true;
            }
        }
    }
    DisposeHandleAndClear(&spots);
    if (gRememberPlateInks) gPlateInks.emplace(key, result);
    return result;
}

namespace {

bool IsFullCmykNow(ColorId colorId) {
    if (GetColorKind(0, colorId) != kColorKindModel) return false;
    FourCharCode model = 0;
    char value[kColorValueSize] = {};
    if (!GetColorValue(0, colorId, 1, &model, value) || model != kModelCmyk) return false;
    std::uint16_t c[8] = {};
    return DecodeModelValueString(kModelCmyk, value, c) && c[0] == 65535 && c[1] == 65535 && c[2] == 65535 &&
           c[3] == 65535;
}

}  // namespace

bool IsFullCmykColor(ColorId colorId) {
    if (!gRememberPlateInks) return IsFullCmykNow(colorId);
    const ColourMemoKey key{GetCurrentColorList(), colorId, 0, 0};
    if (const auto found = gFullCmyk.find(key); found != gFullCmyk.end()) return found->second;
    const bool full = IsFullCmykNow(colorId);
    gFullCmyk.emplace(key, full);
    return full;
}

ColorId MapProcessColorId(Handle list, ColorId colorId) {
    std::int32_t component = -1;
    switch (colorId) {
        case kColorBlack: component = 3; break;
        case kColorCyan: component = 0; break;
        case kColorMagenta: component = 1; break;
        case kColorYellow: component = 2; break;
        default: return colorId;
    }
    const ColorId ink = FindProcessInkColor(list, kModelCmyk, component, 0);
    return (ink & kColorIdEndBit) ? colorId : ink;
}

std::uint16_t* GetColorRgbById(std::uint16_t* outRgb, ColorId colorId, std::int32_t shade) {
    GetColorDisplayRgb(0, colorId, shade, outRgb);
    return outRgb;
}

std::uint64_t GetColorCmykById(ColorId colorId, std::int32_t shade) {
    if (GetCurrentColorList() == kNoHandle) return 0;
    FourCharCode model = 0;
    char value[kColorValueSize] = {}, converted[kColorValueSize] = {};
    if (!GetColorValueForModel(0, colorId, kModelCmyk, &model, value)) return 0;
    if (!ConvertColorValue(model, value, kPurposeDefined, shade, 0, kModelCmyk, kPurposeComposite, converted)) return 0;
    std::uint16_t c[8] = {};
    DecodeModelValueString(kModelCmyk, converted, c);
    std::uint64_t result = 0;
    for (int i = 0; i < 4; ++i) result |= static_cast<std::uint64_t>(c[i]) << (16 * i);
    return result;
}

std::uint32_t FindColorByPlateName(const char* name) {
    if (name == nullptr || std::strlen(name) >= 64) return kNoColorId;
    for (FourCharCode model = GetFirstColorModel(); model != 0; model = GetNextColorModel(model)) {
        if (!ModelHasProcessInks(model)) continue;
        const std::int32_t index = AskColorModel(model, 405, 0, ModelArg(name), 0, 0, 0, -1);
        if (index < 0) continue;
        if (model == kModelCmyk) {
            static const ColorId kDefaults[] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
            if (index < 4) return kDefaults[index];
        }
        ColorId ink = FindProcessInkColor(0, model, index, 0);
        if (ink & kColorIdEndBit) {
            // Creating one ink creates the model's other inks with it.
            const std::int32_t count = GetModelComponentCount(model);
            for (std::int32_t i = 0; i < count; ++i) {
                const ColorId made = FindProcessInkColor(0, model, i, kFindProcessInkCreate);
                if (i == index) ink = made;
            }
        }
        return ink;
    }
    std::string first = name, second;
    bool haveSecond = ExpandLibraryColorName(name, &first, &second);
    if (!haveSecond) first = name;
    Handle list = GetCurrentColorList();
    for (ColorId id = GetFirstColorId(list, 0); !(id & kColorIdEndBit); id = GetNextColorId(list, 0, id)) {
        char plateName[65] = {};
        GetColorName(list, id, 2, sizeof plateName, plateName);
        if (EqualNoCase(plateName, first) || (haveSecond && EqualNoCase(plateName, second))) return id;
    }
    return kNoColorId;
}

void InsertPopupMarkerRow(sys::WindowHandle dialog, std::uint32_t itemId, std::int32_t row, std::int32_t state) {
    if (state == 0 || state == 1) {
        const auto at = static_cast<sys::WParam>(row);
        const sys::LResult inserted = sys::SendDialogItemMessage(dialog, itemId, sys::kComboInsertString, at,
                                                                 reinterpret_cast<sys::LParam>(""));
        if (inserted >= 0)
            sys::SendDialogItemMessage(dialog, itemId, sys::kComboSetItemData, static_cast<sys::WParam>(inserted),
                                       static_cast<sys::LParam>(10000 + state));
    }
    sys::SendDialogItemMessage(dialog, itemId, sys::kComboSetCurSel, static_cast<sys::WParam>(row));
}

void DeletePopupRow(sys::WindowHandle dialog, std::uint32_t itemId, std::int32_t row) {
    sys::SendDialogItemMessage(dialog, itemId, sys::kComboDeleteString, static_cast<sys::WParam>(row));
}

Handle GetScreenColorTable() {
    const GraphicsDevice* device = DeviceRecord(GetMainDevice());
    if (device == nullptr) return kNoHandle;
    const auto* map = DerefHandleAs<PixelMapRecord>(device->pixelMap);
    return map != nullptr ? map->colorTable : kNoHandle;
}

bool SolidColorsFlag() { return gDisplay.solidColors; }
bool OneBitScreenFlag() { return gDisplay.oneBitScreen; }
bool DeepScreenFlag() { return gDisplay.deepScreen; }
void SetScreenColorFlags(bool oneBit, bool deep) {
    gDisplay.oneBitScreen = oneBit;
    gDisplay.deepScreen = deep;
}

void RefreshScreenColorMode() {
    const auto depth = static_cast<std::int16_t>(GetScreenDepth());
    const Handle table = GetScreenColorTable();
    gDisplay.oneBitScreen = depth == 1;
    gDisplay.deepScreen = depth >= 4;
    if (depth == gDisplay.depth && table == gDisplay.colorTable) return;
    // Previews were made for the old screen's colours.
    InvalidatePictureCaches(nullptr, kPictureChangeDocumentColors);
    gDisplay.depth = depth;
    gDisplay.colorTable = table;
    if (depth <= 1) {
        gDisplay.solidColors = false;
    } else if (depth > 8) {
        gDisplay.solidColors = true;
    } else {
        std::uint32_t value = 0, size = 4;
        if (SettingsRead(0, kSettingPreferences, kSettingSolidColors, &value, &size) == 0 && size == 4) {
            gDisplay.solidColors = value != 0;
        } else {
            const PixelColorTable* colors = ColorTableRecord(table);
            gDisplay.solidColors = depth == 8 && (colors == nullptr || colors->flags != 2);
        }
    }
    SetColorDithering(!gDisplay.solidColors);
}

namespace {
// Items draw in the current colour list's colours at their shades from the
// first item drawn: item geometry's colour entries are filled as the program
// loads.
bool InstallItemDrawingColours() {
    ItemGeometryHooks& hooks = GetItemGeometryHooks();
    hooks.setDrawingColor = [](std::uint16_t id, Fixed shade) { SetDrawingColor(0, id, shade); };
    hooks.resetDrawingColor = [] { ResetDrawingColor(0); };
    return true;
}
[[maybe_unused]] const bool ItemDrawingColoursInstalled = InstallItemDrawingColours();
}  // namespace
