#include "colour/builtin_models.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "colour/colour_conversion.h"
#include "colour/value_encoding.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"

namespace {

// A value string is at most this long, model code included; decoding stops
// there even when no NUL follows.
constexpr std::int32_t kValueStringSize = 256;

enum class Kind { Gray, Rgb, Hsb, Lab, Xyz, Cmyk, Hexachrome };

struct BuiltInModel {
    FourCharCode code;
    std::uint16_t nameList;
    std::uint16_t plateList;
    std::uint16_t count;
    ColorModelHandler handler;
};

const BuiltInModel kModels[] = {
    {kModelGray, 538, 0, 1, GrayModelHandler},         {kModelRgb, 532, 0, 3, RgbModelHandler},
    {kModelHsb, 533, 0, 3, HsbModelHandler},           {kModelLab, 534, 0, 3, LabModelHandler},
    {kModelXyz, 535, 0, 3, XyzModelHandler},           {kModelCmyk, 536, 547, 4, CmykModelHandler},
    {kModelHexachrome, 537, 548, 6, HexachromeModelHandler},
};

ColorComponentDescriptor Component(std::uint16_t lo, std::uint16_t hi, Fixed shownLo, Fixed shownHi,
                                   std::uint16_t format, std::uint32_t steps) {
    ColorComponentDescriptor c{};
    c.first = -1;
    c.lowest = lo;
    c.highest = hi;
    c.shownLowest = shownLo;
    c.shownHighest = shownHi;
    c.displayFormat = format;
    c.steps = steps;
    return c;
}

// Argument 0 is the request's first argument, the others its further ones.
std::uint32_t RawArg(const ColorModelRequest* r, int i) { return i == 0 ? r->arg0 : r->args[i - 1]; }
template <typename T>
T* Arg(const ColorModelRequest* r, int i) {
    return static_cast<T*>(ColorRequestAddress(RawArg(r, i)));
}
std::int32_t IntArg(const ColorModelRequest* r, int i) { return static_cast<std::int32_t>(RawArg(r, i)); }

// The entries of a string list, bounded by the resource's size.
std::string ListEntry(std::int16_t listId, std::int16_t index) { return GetIndexedString(listId, index); }

void CopyText(const std::string& text, char* buffer, std::int32_t size, std::int32_t* copied) {
    *copied = 0;
    if (buffer == nullptr || size <= 0) return;
    const auto n = std::min<std::int32_t>(static_cast<std::int32_t>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
    *copied = n + 1;
}

// Components of a value string of this model; false (error 10, zeros) for a
// value of another model or a malformed one.
bool DecodeOwnValue(const ColorModelDescriptor& d, const char* value, std::uint16_t* out) {
    std::fill(out, out + 8, 0);
    if (value == nullptr) return false;
    if (std::memcmp(value, &d.model, 4) != 0) {
        SetColorModelError(10);
        return false;
    }
    std::int32_t position = 4;
    if (!DecodeWordArray(value, &position, d.componentCount, out, kValueStringSize)) {
        std::fill(out, out + 8, 0);
        SetColorModelError(10);
        return false;
    }
    return true;
}

bool TakesValue(std::uint32_t op) {
    switch (op) {
        case 4: case 8: case 9: case 10: case 11: case 13: case 302: case 402: return true;
        default: return false;
    }
}

void CmykToXyz(const std::uint16_t* cmyk, std::uint16_t* xyz) {
    std::uint16_t rgb[3];
    CmykToRgb(cmyk, rgb);
    RgbToXyz(rgb, xyz);
}

// Orange and green folded into cyan, magenta and yellow for display.
void FoldHexachrome(const std::uint16_t* six, std::uint16_t* cmyk) {
    auto add = [](std::int32_t a, std::int32_t b) { return static_cast<std::uint16_t>(std::min(a + b, 65535)); };
    const std::int32_t o = six[4], g = six[5];
    cmyk[0] = six[0];
    cmyk[1] = six[1];
    cmyk[2] = six[2];
    cmyk[3] = six[3];
    cmyk[1] = add(cmyk[1], 75 * o / 100);
    cmyk[2] = add(cmyk[2], o);
    cmyk[0] = add(cmyk[0], 60 * g / 100);
    cmyk[2] = add(cmyk[2], 60 * g / 100);
}

std::int32_t WriteComponents(std::uint16_t* out, std::initializer_list<std::uint16_t> values) {
    std::int32_t i = 0;
    for (std::uint16_t v : values) out[i++] = v;
    return i;
}

// The answers of one model to the operations it knows itself; false passes
// the request on to the shared operations.
bool OwnOperation(Kind kind, ColorModelRequest* r, const ColorModelDescriptor& d, const std::uint16_t* v) {
    const std::uint32_t op = r->operation;
    const bool ink = kind == Kind::Cmyk || kind == Kind::Hexachrome;
    switch (op) {
        case 6:
            if (kind == Kind::Gray || kind == Kind::Xyz || kind == Kind::Hexachrome) {
                r->result = 0;
                return true;
            }
            return false;
        case 9: {
            auto* out = Arg<TaggedColor>(r, 1);
            if (out == nullptr) return true;
            std::uint16_t rgb[3], cmyk[4];
            out->kind = kTaggedXyz;
            switch (kind) {
                case Kind::Gray:
                    rgb[0] = rgb[1] = rgb[2] = static_cast<std::uint16_t>(65535 - v[0]);
                    RgbToXyz(rgb, out->components);
                    break;
                case Kind::Rgb: RgbToXyz(v, out->components); break;
                case Kind::Hsb:
                    HsbToRgb(v, rgb);
                    RgbToXyz(rgb, out->components);
                    break;
                // Device-independent values are their own display value.
                case Kind::Lab:
                    out->kind = kTaggedLab;
                    std::copy(v, v + 3, out->components);
                    break;
                case Kind::Xyz: std::copy(v, v + 3, out->components); break;
                case Kind::Cmyk: CmykToXyz(v, out->components); break;
                case Kind::Hexachrome:
                    FoldHexachrome(v, cmyk);
                    CmykToXyz(cmyk, out->components);
                    break;
            }
            r->result = 1;
            return true;
        }
        case 14: {
            const std::int32_t a = IntArg(r, 1);
            switch (kind) {
                case Kind::Rgb: case Kind::Cmyk: case Kind::Hexachrome: r->result = a >= 2 && a <= 4; break;
                case Kind::Lab: r->result = a >= 1 && a <= 3; break;
                case Kind::Xyz: r->result = a == 1; break;
                default: r->result = 0; break;
            }
            return true;
        }
        case 303: {
            const FourCharCode signature = RawArg(r, 1);
            switch (kind) {
                case Kind::Gray: r->result = signature == MakeFourCharCode("GRAY"); break;
                case Kind::Rgb: r->result = signature == MakeFourCharCode("RGB "); break;
                case Kind::Hsb: r->result = signature == MakeFourCharCode("HSB "); break;
                case Kind::Lab: r->result = signature == MakeFourCharCode("Lab "); break;
                case Kind::Xyz: r->result = signature == MakeFourCharCode("XYZ "); break;
                case Kind::Cmyk: r->result = signature == MakeFourCharCode("CMYK"); break;
                case Kind::Hexachrome:
                    r->result = signature == MakeFourCharCode("MCH6") || signature == MakeFourCharCode("6CLR");
                    break;
            }
            return true;
        }
        case 308: {
            const auto* in = Arg<const TaggedColor>(r, 1);
            auto* out = Arg<std::uint16_t>(r, 2);
            if (in == nullptr || out == nullptr) return true;
            std::uint16_t xyz[3] = {}, rgb[3] = {};
            TaggedColorToXyz(*in, xyz);
            XyzToRgb(xyz, rgb);
            switch (kind) {
                case Kind::Gray: out[0] = GrayFromRgb(rgb, kFixedOne); break;
                case Kind::Rgb: std::copy(rgb, rgb + 3, out); break;
                case Kind::Hsb: RgbToHsb(rgb, out); break;
                case Kind::Lab: TaggedColorToLab(*in, out); break;
                case Kind::Xyz: std::copy(xyz, xyz + 3, out); break;
                case Kind::Cmyk: RgbToCmyk(rgb, out); break;
                case Kind::Hexachrome:
                    RgbToCmyk(rgb, out);
                    out[4] = out[5] = 0;
                    break;
            }
            r->result = 1;
            return true;
        }
        case 309:
            if (kind == Kind::Lab) r->result = 8;
            else if (ink) r->result = 5;
            else return false;
            return true;
        case 310: {
            const std::int32_t a = IntArg(r, 1);
            switch (kind) {
                case Kind::Gray: r->result = a == 0 || a == 1; return true;
                case Kind::Rgb: r->result = a == 2 || a == 3; return true;
                case Kind::Lab: r->result = a == 8; return true;
                case Kind::Cmyk: case Kind::Hexachrome: r->result = a == 5; return true;
                default: return false;
            }
        }
        case 312:
        case 313:
        case 314: {
            auto* out = Arg<std::uint16_t>(r, 1);
            std::uint16_t tmp[8];
            std::uint16_t* w = op == 314 ? tmp : (out != nullptr ? out : tmp);
            const bool white = op == 312;
            std::int32_t n = 0;
            switch (kind) {
                case Kind::Gray: n = WriteComponents(w, {static_cast<std::uint16_t>(white ? 0 : op == 313 ? 65535 : 0)}); break;
                case Kind::Rgb: n = white ? WriteComponents(w, {65535, 65535, 65535}) : WriteComponents(w, {0, 0, 0}); break;
                case Kind::Hsb: n = white ? WriteComponents(w, {0, 0, 65535}) : WriteComponents(w, {0, 0, 0}); break;
                case Kind::Lab:
                    n = op == 314 ? WriteComponents(w, {0, 1, 1})
                                  : WriteComponents(w, {static_cast<std::uint16_t>(white ? 65535 : 0), 32768, 32768});
                    break;
                case Kind::Xyz:
                    n = op == 314 ? WriteComponents(w, {1, 1, 1})
                                  : white ? WriteComponents(w, {31595, 32768, 27030}) : WriteComponents(w, {0, 0, 0});
                    break;
                case Kind::Cmyk:
                    n = op == 313 ? WriteComponents(w, {0, 0, 0, 65535}) : WriteComponents(w, {0, 0, 0, 0});
                    break;
                case Kind::Hexachrome:
                    n = op == 313 ? WriteComponents(w, {0, 0, 0, 65535, 0, 0}) : WriteComponents(w, {0, 0, 0, 0, 0, 0});
                    break;
            }
            if (op == 314 && out != nullptr) {
                auto* bytes = reinterpret_cast<std::uint8_t*>(out);
                for (std::int32_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(tmp[i]);
            }
            r->result = n;
            return true;
        }
        case 400:
            if (!ink) return false;
            r->result = 1;
            return true;
        case 403:
            if (!ink) return false;
            r->result = 3;
            return true;
        case 404: {
            if (!ink) return false;
            const std::int32_t c = IntArg(r, 1);
            r->result = c <= 3 ? c : c == 4 ? 0 : 1;
            return true;
        }
        case 700:
        case 701:
        case 702: {
            const int i = static_cast<int>(op - 700);
            static const std::int32_t kRgb[] = {1, 1, 0}, kHsb[] = {1, 0, 0}, kCmyk[] = {1, 2, 1};
            if (kind == Kind::Rgb) r->result = kRgb[i];
            else if (kind == Kind::Hsb) r->result = kHsb[i];
            else if (kind == Kind::Cmyk) r->result = kCmyk[i];
            else return false;
            return true;
        }
        case 900:
            if (kind == Kind::Hsb || kind == Kind::Lab || kind == Kind::Xyz) return false;
            r->result = 1;
            return true;
        case 901: {
            if (kind == Kind::Hsb || kind == Kind::Lab || kind == Kind::Xyz) return false;
            auto* c = Arg<std::uint16_t>(r, 1);
            const std::int32_t shade = IntArg(r, 2);
            r->result = kind == Kind::Rgb ? 0 : 1;
            if (c == nullptr || shade >= 65535) return true;
            switch (kind) {
                case Kind::Gray: c[0] = static_cast<std::uint16_t>((static_cast<std::uint32_t>(c[0]) * shade) >> 16); break;
                case Kind::Rgb: ShadeRgb(c, shade); break;
                default:
                    for (int i = 0; i < d.componentCount; ++i)
                        c[i] = static_cast<std::uint16_t>(std::min<Fixed>(FixedMultiply(c[i], shade), 65535));
                    break;
            }
            return true;
        }
        default:
            return false;
    }
}

std::int32_t Serve(Kind kind, ColorModelRequest* r) {
    if (r == nullptr || r->handled != 0) return 0;
    ColorModelDescriptor d;
    if (GetColorModelData(r->model, sizeof(d), &d) != static_cast<std::int32_t>(sizeof(d))) return 0;
    r->handled = 1;
    std::uint16_t v[8] = {};
    if (TakesValue(r->operation) && r->arg0 != 0) {
        if (!DecodeOwnValue(d, Arg<const char>(r, 0), v)) return 0;
    }
    if (OwnOperation(kind, r, d, v)) return 1;
    GenericModelOperation(r, &d);
    return 1;
}

// The plate-name list entries, 1-based; bounded by the resource.
std::int16_t PlateNameCount(const ColorModelDescriptor& d) {
    return d.plateNameList != 0 ? CountIndexedStrings(static_cast<std::int16_t>(d.plateNameList)) : 0;
}

}  // namespace

void EncodeModelValue(FourCharCode model, std::int32_t count, const std::uint16_t* components, char* out) {
    std::memcpy(out, &model, 4);
    std::int32_t position = 4;
    EncodeWordArray(out, &position, count, components);
}

void FormatModelValueText(const ColorModelDescriptor& d, const std::uint16_t* v, char* out, std::int32_t size) {
    std::string text = ListEntry(static_cast<std::int16_t>(d.nameList), 3);
    for (int i = d.componentCount - 1; i >= 0; --i) {
        const ColorComponentDescriptor& c = d.components[i];
        const Fixed range = c.highest - c.lowest;
        const Fixed fraction = range != 0 ? FixedDivide(v[i] - c.lowest, range) : 0;
        const Fixed shown = c.shownLowest + FixedMultiply(fraction, c.shownHighest - c.shownLowest);
        char number[64] = {};
        MeasurementToText(static_cast<std::int16_t>(c.displayFormat), shown, number);
        const std::string placeholder = "^" + std::to_string(i + 1);
        for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
            text.replace(at, placeholder.size(), number);
    }
    std::int32_t copied;
    CopyText(text, out, size, &copied);
}

void GenericModelOperation(ColorModelRequest* r, ColorModelDescriptor* d) {
    std::uint16_t v[8] = {};
    const char* value = Arg<const char>(r, 0);
    if (TakesValue(r->operation) && value != nullptr && !DecodeOwnValue(*d, value, v)) return;
    const std::int32_t n = d->componentCount;
    switch (r->operation) {
        case 1:
        case 2:
            return;
        case 3: {
            const std::int32_t variant = IntArg(r, 1);
            std::string name = variant == 0 || variant == 2 ? ListEntry(static_cast<std::int16_t>(d->nameList), 1) : "";
            CopyText(name, Arg<char>(r, 3), IntArg(r, 2), &r->result);
            return;
        }
        case 4:
        case 8: {
            std::uint16_t other[8] = {};
            const char* second = Arg<const char>(r, 1);
            if (second == nullptr || !DecodeOwnValue(*d, second, other)) {
                r->result = 0;
                return;
            }
            r->result = std::equal(v, v + n, other) ? 1 : 0;
            return;
        }
        case 6: r->result = static_cast<std::int32_t>(MakeFourCharCode("Spac")); return;
        case 7: r->result = value != nullptr ? 1 : 0; return;
        case 10: r->result = 0; return;
        case 11: {
            char text[kValueStringSize] = {};
            if (IntArg(r, 1) == 4) FormatModelValueText(*d, v, text, sizeof(text));
            CopyText(text, Arg<char>(r, 3), IntArg(r, 2), &r->result);
            return;
        }
        case 13: {
            if (d->plateNameList == 0) break;
            for (std::int32_t i = 0; i < n; ++i) {
                bool only = v[i] == 65535;
                for (std::int32_t j = 0; j < n && only; ++j)
                    if (j != i && v[j] != 0) only = false;
                if (only) {
                    r->result = d->components[i].first;
                    return;
                }
            }
            break;
        }
        case 300: r->result = 1; return;
        case 301: {
            const auto* components = Arg<const std::uint16_t>(r, 1);
            char* out = Arg<char>(r, 2);
            if (components == nullptr || out == nullptr) break;
            EncodeModelValue(d->model, n, components, out);
            r->result = 1;
            return;
        }
        case 302: {
            auto* out = Arg<std::uint16_t>(r, 1);
            if (out == nullptr) break;
            r->result = value != nullptr ? 1 : 0;
            if (value != nullptr) std::copy(v, v + n, out);
            return;
        }
        case 304: r->result = n; return;
        case 305: {
            const std::int32_t index = IntArg(r, 1), variant = IntArg(r, 2);
            if (index < 0 || index >= n) {
                r->result = 0;
                return;
            }
            std::string name;
            const auto list = static_cast<std::int16_t>(d->nameList);
            if (variant == 1) name = ListEntry(list, static_cast<std::int16_t>(4 + index));
            else if (variant == 0) name = ListEntry(list, static_cast<std::int16_t>(4 + n + index));
            else if (variant == 2) name = ListEntry(list, static_cast<std::int16_t>(4 + 2 * n + index));
            else if (variant == 3 && d->plateNameList != 0)
                name = ListEntry(static_cast<std::int16_t>(d->plateNameList), static_cast<std::int16_t>(index + 1));
            CopyText(name, Arg<char>(r, 3), IntArg(r, 4), &r->result);
            return;
        }
        case 306: {
            const std::int32_t index = IntArg(r, 1);
            auto* out = Arg<ColorComponentDescriptor>(r, 2);
            if (index < 0 || index >= n || out == nullptr) {
                r->result = 0;
                return;
            }
            *out = d->components[index];
            r->result = 1;
            return;
        }
        case 307: r->result = 1; return;
        case 309: r->result = 4; return;
        case 401: {
            const std::int32_t index = IntArg(r, 1);
            char* out = Arg<char>(r, 2);
            if (out == nullptr || index < 0 || index >= n) break;
            std::uint16_t c[8] = {};
            c[index] = 65535;
            EncodeModelValue(d->model, n, c, out);
            r->result = 1;
            return;
        }
        case 402: {
            r->result = -1;
            std::int32_t found = -1;
            for (std::int32_t i = 0; i < n; ++i) {
                if (v[i] == 65535 && found < 0) found = i;
                else if (v[i] != 0) return;
            }
            r->result = found;
            return;
        }
        case 405: {
            r->result = -1;
            const char* name = Arg<const char>(r, 1);
            const std::int16_t count = PlateNameCount(*d);
            if (name == nullptr || count <= 0) return;
            if (d->longestPlateName == 0) {
                std::uint16_t longest = 0;
                for (std::int16_t i = 1; i <= count; ++i)
                    longest = std::max<std::uint16_t>(longest, static_cast<std::uint16_t>(
                                                                   ListEntry(d->plateNameList, i).size()));
                d->longestPlateName = longest;
                SetColorModelData(d->model, sizeof(*d), d);
            }
            if (std::strlen(name) > d->longestPlateName) return;
            for (std::int16_t i = 1; i <= count; ++i) {
                const std::string entry = ListEntry(d->plateNameList, i);
                // Languages without a name of their own leave empty entries.
                if (!entry.empty() && entry == name) {
                    r->result = (i - 1) % n;
                    return;
                }
            }
            return;
        }
        default:
            break;
    }
    r->handled = 0;
}

bool GetBuiltInModelDescriptor(FourCharCode model, ColorModelDescriptor* out) {
    for (const BuiltInModel& entry : kModels) {
        if (entry.code != model) continue;
        ColorModelDescriptor d{};
        d.model = entry.code;
        d.nameList = entry.nameList;
        d.plateNameList = entry.plateList;
        d.componentCount = entry.count;
        const Fixed one = kFixedOne;
        for (int i = 0; i < entry.count; ++i) d.components[i] = Component(0, 65535, 0, one, 101, 100);
        if (model == kModelHsb) {
            d.components[0] = Component(0, 65535, 0, IntToFixed(360), 105, 360);
            d.components[1] = Component(0, 65535, 0, one, 101, 360);
            d.components[2] = Component(0, 65535, 0, one, 101, 360);
        } else if (model == kModelLab) {
            d.components[1] = Component(2048, 63488, IntToFixed(-120), IntToFixed(120), 100, 240);
            d.components[2] = d.components[1];
        } else if (model == kModelXyz) {
            for (int i = 0; i < 3; ++i) d.components[i] = Component(0, 65535, 0, 0x1FFFF, 100, 200);
        }
        *out = d;
        return true;
    }
    return false;
}

bool RegisterColorModels() {
    bool all = true;
    for (const BuiltInModel& entry : kModels) {
        ColorModelDescriptor d;
        GetBuiltInModelDescriptor(entry.code, &d);
        if (RegisterColorModelHandler(entry.code, entry.handler) == 0) {
            all = false;
            continue;
        }
        if (SetColorModelData(entry.code, sizeof(d), &d) != static_cast<std::int32_t>(sizeof(d))) all = false;
    }
    return all;
}

std::int32_t ShutDownBuiltInModels() { return 1; }

std::uint32_t ModelArg(const void* pointer) { return ColorRequestPointer(pointer); }

std::int32_t AskColorModel(FourCharCode model, std::uint32_t operation, std::uint32_t a0, std::uint32_t a1,
                           std::uint32_t a2, std::uint32_t a3, std::uint32_t a4, std::int32_t fallback) {
    return SendModelOperation(model, operation, fallback, a0, {a1, a2, a3, a4});
}

std::int32_t GrayModelHandler(ColorModelRequest* r) { return Serve(Kind::Gray, r); }
std::int32_t RgbModelHandler(ColorModelRequest* r) { return Serve(Kind::Rgb, r); }
std::int32_t HsbModelHandler(ColorModelRequest* r) { return Serve(Kind::Hsb, r); }
std::int32_t LabModelHandler(ColorModelRequest* r) { return Serve(Kind::Lab, r); }
std::int32_t XyzModelHandler(ColorModelRequest* r) { return Serve(Kind::Xyz, r); }
std::int32_t CmykModelHandler(ColorModelRequest* r) { return Serve(Kind::Cmyk, r); }
std::int32_t HexachromeModelHandler(ColorModelRequest* r) { return Serve(Kind::Hexachrome, r); }
