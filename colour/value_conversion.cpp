#include "colour/value_conversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "ui/framework_errors.h"

namespace {

constexpr std::int16_t kCallbackOutputModel = 300;

enum class Space { Rgb, Cmyk, Hsb, Lab, Xyz, Gray, Other };

Space SpaceOf(FourCharCode model) {
    if (model == kModelRgb) return Space::Rgb;
    if (model == kModelCmyk) return Space::Cmyk;
    if (model == kModelHsb) return Space::Hsb;
    if (model == kModelLab) return Space::Lab;
    if (model == kModelXyz) return Space::Xyz;
    if (model == kModelGray) return Space::Gray;
    return Space::Other;
}

std::uint32_t Ptr(const void* p) { return ModelArg(p); }

void FromTagged(FourCharCode target, const TaggedColor& tagged, std::uint16_t* out) {
    AskColorModel(target, 308, 0, Ptr(&tagged), Ptr(out));
}

void FromXyzTo(Space to, FourCharCode target, const std::uint16_t* xyz, std::uint16_t* out) {
    std::uint16_t rgb[3] = {};
    switch (to) {
        case Space::Lab: XyzToLab(xyz, out); return;
        case Space::Rgb: XyzToRgb(xyz, out); return;
        case Space::Hsb:
            XyzToRgb(xyz, rgb);
            RgbToHsb(rgb, out);
            return;
        case Space::Gray:
            XyzToRgb(xyz, rgb);
            out[0] = GrayFromRgb(rgb, kFixedOne);
            return;
        case Space::Xyz: std::copy(xyz, xyz + 3, out); return;
        default: {
            TaggedColor tagged{kTaggedXyz, {xyz[0], xyz[1], xyz[2]}};
            FromTagged(target, tagged, out);
            return;
        }
    }
}

// RGB into any model; with cmykAsOther the CMYK model converts it itself
// (through XYZ), as it does for HSB sources.
void FromRgbTo(Space to, FourCharCode target, const std::uint16_t* rgb, std::uint16_t* out, bool cmykAsOther) {
    std::uint16_t xyz[3] = {};
    switch (to) {
        case Space::Lab:
            RgbToXyz(rgb, xyz);
            XyzToLab(xyz, out);
            return;
        case Space::Hsb: RgbToHsb(rgb, out); return;
        case Space::Cmyk:
            if (!cmykAsOther) {
                RgbToCmyk(rgb, out);
                return;
            }
            break;
        case Space::Gray: out[0] = GrayFromRgb(rgb, kFixedOne); return;
        case Space::Xyz: RgbToXyz(rgb, out); return;
        case Space::Rgb: std::copy(rgb, rgb + 3, out); return;
        default: break;
    }
    RgbToXyz(rgb, xyz);
    TaggedColor tagged{kTaggedXyz, {xyz[0], xyz[1], xyz[2]}};
    FromTagged(target, tagged, out);
}

// A model the transforms do not know: its value string, its measured value,
// then into the target.
void FromOtherTo(FourCharCode source, const std::uint16_t* in, Space to, FourCharCode target, std::uint16_t* out) {
    char value[256] = {};
    TaggedColor tagged{};
    if (AskColorModel(source, 301, 0, Ptr(in), Ptr(value)) == 0) return;
    if (AskColorModel(source, 9, Ptr(value), Ptr(&tagged)) == 0) return;
    std::uint16_t xyz[3] = {}, rgb[3] = {};
    switch (to) {
        case Space::Lab: TaggedColorToLab(tagged, out); return;
        case Space::Rgb:
            TaggedColorToXyz(tagged, xyz);
            XyzToRgb(xyz, out);
            return;
        case Space::Hsb:
            TaggedColorToXyz(tagged, xyz);
            XyzToRgb(xyz, rgb);
            RgbToHsb(rgb, out);
            return;
        case Space::Xyz: TaggedColorToXyz(tagged, out); return;
        default: FromTagged(target, tagged, out); return;
    }
}

void ConvertOne(FourCharCode sourceModel, const std::uint16_t* in, FourCharCode targetModel, std::uint16_t* out) {
    const Space from = SpaceOf(sourceModel), to = SpaceOf(targetModel);
    std::uint16_t rgb[3] = {}, xyz[3] = {};
    switch (from) {
        case Space::Lab:
            switch (to) {
                case Space::Rgb: LabToRgb(in, out); return;
                case Space::Hsb:
                    LabToRgb(in, rgb);
                    RgbToHsb(rgb, out);
                    return;
                case Space::Gray:
                    LabToRgb(in, rgb);
                    out[0] = GrayFromRgb(rgb, kFixedOne);
                    return;
                case Space::Xyz: LabToXyz(in, out); return;
                default: {
                    TaggedColor tagged{kTaggedLab, {in[0], in[1], in[2]}};
                    FromTagged(targetModel, tagged, out);
                    return;
                }
            }
        case Space::Rgb: FromRgbTo(to, targetModel, in, out, false); return;
        case Space::Hsb:
            HsbToRgb(in, rgb);
            FromRgbTo(to, targetModel, rgb, out, true);
            return;
        case Space::Cmyk:
            switch (to) {
                case Space::Rgb: CmykToRgb(in, out); return;
                case Space::Hsb:
                    CmykToRgb(in, rgb);
                    RgbToHsb(rgb, out);
                    return;
                case Space::Gray:
                    CmykToRgb(in, rgb);
                    out[0] = GrayFromRgb(rgb, kFixedOne);
                    return;
                default: FromOtherTo(sourceModel, in, to, targetModel, out); return;
            }
        case Space::Gray: {
            const auto light = static_cast<std::uint16_t>(65535 - in[0]);
            switch (to) {
                case Space::Rgb: out[0] = out[1] = out[2] = light; return;
                case Space::Hsb:
                    out[0] = out[1] = 0;
                    out[2] = light;
                    return;
                case Space::Cmyk:
                    out[0] = out[1] = out[2] = 0;
                    out[3] = in[0];
                    return;
                default: {
                    rgb[0] = rgb[1] = rgb[2] = light;
                    RgbToXyz(rgb, xyz);
                    if (to == Space::Xyz) {
                        std::copy(xyz, xyz + 3, out);
                        return;
                    }
                    TaggedColor tagged{kTaggedXyz, {xyz[0], xyz[1], xyz[2]}};
                    FromTagged(targetModel, tagged, out);
                    return;
                }
            }
        }
        case Space::Xyz: FromXyzTo(to, targetModel, in, out); return;
        case Space::Other: FromOtherTo(sourceModel, in, to, targetModel, out); return;
    }
}

bool Answers(FourCharCode model, std::uint32_t op, std::uint32_t a1 = 0) {
    return AskColorModel(model, op, 0, a1) == 1;
}

}  // namespace

std::int32_t ConvertColorComponents(FourCharCode sourceModel, const std::uint16_t* source, std::uint32_t sourcePurpose,
                                    std::int32_t count, std::uint32_t flags, FourCharCode targetModel,
                                    std::uint32_t targetPurpose, std::uint16_t* target) {
    const std::int32_t sourceCount = GetModelComponentCount(sourceModel);
    const std::int32_t targetCount = GetModelComponentCount(targetModel);
    if (IsCallbackSubscribed(kCallbackConvertComponents) != 0) {
        ConvertComponentsCallbackRecord record{};
        record.flags = flags;
        record.count = static_cast<std::uint32_t>(count);
        record.sourceModel = sourceModel;
        record.sourcePurpose = sourcePurpose;
        record.source = Ptr(source);
        record.sourceComponents = static_cast<std::uint16_t>(sourceCount);
        record.targetModel = targetModel;
        record.targetPurpose = targetPurpose;
        record.target = Ptr(target);
        record.targetComponents = static_cast<std::uint16_t>(targetCount);
        DispatchModuleCallback(kTargetEveryone, kCallbackConvertComponents, &record);
        if (record.handled != 0) return 1;
    }
    if (count <= 0 || sourceCount <= 0 || targetCount <= 0 || sourceCount > 8 || targetCount > 8) return 1;
    if (sourceModel == targetModel) {
        std::memmove(target, source, static_cast<std::size_t>(count) * static_cast<std::size_t>(sourceCount) * 2);
        return 1;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint16_t in[8] = {}, out[8] = {};
        std::copy(source + i * sourceCount, source + (i + 1) * sourceCount, in);
        ConvertOne(sourceModel, in, targetModel, out);
        std::copy(out, out + targetCount, target + i * targetCount);
    }
    return 1;
}

std::int32_t ConvertColorValue(FourCharCode sourceModel, const char* source, std::uint32_t sourcePurpose,
                               std::int32_t shade, std::uint32_t flags, FourCharCode targetModel,
                               std::uint32_t targetPurpose, char* output) {
    if (IsCallbackSubscribed(kCallbackConvertValue) != 0) {
        ConvertValueCallbackRecord record{};
        record.flags = flags;
        record.shade = static_cast<std::uint32_t>(shade);
        record.sourceModel = sourceModel;
        record.sourcePurpose = sourcePurpose;
        record.source = Ptr(source);
        record.targetModel = targetModel;
        record.targetPurpose = targetPurpose;
        record.output = Ptr(output);
        DispatchModuleCallback(kTargetEveryone, kCallbackConvertValue, &record);
        if (record.handled != 0) return 0;
    }
    if (output == nullptr) return 0;
    char white[256];
    if (source == nullptr || source[0] == 0) {
        const std::uint16_t full[3] = {65535, 65535, 65535};
        EncodeModelValueString(kModelRgb, full, white);
        source = white;
        sourceModel = kModelRgb;
    }
    const bool shaded = shade < 65535;
    const bool targetShades = Answers(targetModel, 900), sourceShades = Answers(sourceModel, 900);
    // Models that convert some values themselves.
    if (Answers(sourceModel, 800) && Answers(sourceModel, 801, targetModel) && (!shaded || targetShades || sourceShades)) {
        std::uint16_t components[8] = {};
        char shadedSource[256];
        const char* from = source;
        if (shaded && !targetShades) {
            std::uint16_t own[8] = {};
            DecodeModelValueString(sourceModel, source, own);
            AskColorModel(sourceModel, 901, 0, Ptr(own), static_cast<std::uint32_t>(shade));
            EncodeModelValueString(sourceModel, own, shadedSource);
            from = shadedSource;
        }
        AskColorModel(sourceModel, 802, Ptr(from), targetModel, Ptr(components));
        if (shaded && targetShades)
            AskColorModel(targetModel, 901, 0, Ptr(components), static_cast<std::uint32_t>(shade));
        EncodeModelValueString(targetModel, components, output);
        return 1;
    }
    output[0] = 0;
    if (!Answers(targetModel, 300)) return 0;
    std::uint16_t in[8] = {}, out[8] = {};
    FourCharCode from = sourceModel;
    const bool numeric = Answers(sourceModel, 300);
    if (numeric) {
        if (!DecodeModelValueString(sourceModel, source, in)) return 0;
    } else {
        TaggedColor tagged{};
        if (AskColorModel(sourceModel, 9, Ptr(source), Ptr(&tagged)) != 1) return 0;
        from = tagged.kind == kTaggedLab ? kModelLab : kModelXyz;
        std::copy(tagged.components, tagged.components + 3, in);
    }
    if (shaded && !targetShades) {
        if (numeric && sourceShades) {
            AskColorModel(from, 901, 0, Ptr(in), static_cast<std::uint32_t>(shade));
            ConvertColorComponents(from, in, sourcePurpose, 1, flags, targetModel, targetPurpose, out);
        } else {
            std::uint16_t rgb[8] = {};
            ConvertColorComponents(from, in, sourcePurpose, 1, flags, kModelRgb, kPurposeDefined, rgb);
            ShadeRgb(rgb, shade);
            ConvertColorComponents(kModelRgb, rgb, kPurposeDefined, 1, flags, targetModel, targetPurpose, out);
        }
    } else {
        ConvertColorComponents(from, in, sourcePurpose, 1, flags, targetModel, targetPurpose, out);
        if (shaded) AskColorModel(targetModel, 901, 0, Ptr(out), static_cast<std::uint32_t>(shade));
    }
    return EncodeModelValueString(targetModel, out, output) ? 1 : 0;
}

FourCharCode OutputModelForPurpose(std::uint32_t purpose) {
    if (IsCallbackSubscribed(kCallbackOutputModel) != 0) {
        struct {
            std::uint32_t header[2];
            std::uint32_t handled;
            std::uint32_t purpose;
            FourCharCode model;
        } record{};
        record.purpose = purpose;
        DispatchModuleCallback(kTargetEveryone, kCallbackOutputModel, &record);
        if (record.handled != 0) return record.model;
    }
    const std::uint32_t kind = purpose & 0xFFFF;
    switch (kind) {
        case kPurposeSeparation: return kModelCmyk;
        case kPurposeComposite:
            if (purpose & kPurposeGreyOnly) return 0;
            if (purpose & kPurposeProcessDevice) return (purpose & kPurposeColorDevice) ? kModelCmyk : kModelGray;
            return (purpose & kPurposeColorDevice) ? kModelRgb : kModelGray;
        case kPurposeScreen:
        case kPurposeInkMixing: return kModelRgb;
        default: return 0;
    }
}
