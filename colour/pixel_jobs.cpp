#include "colour/pixel_jobs.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "colour/context_stack.h"
#include "colour/value_conversion.h"
#include "ui/framework_errors.h"

namespace {

std::uint8_t* gBlackTable = nullptr;

constexpr std::int32_t kNoMemory = -108;

std::uint32_t Ptr(const void* p) { return ModelArg(p); }

bool GrowHandle(Handle handle, std::uint32_t size) {
    if (handle == kNoHandle) return false;
    if (static_cast<std::uint32_t>(GetHandleSize(handle)) >= size) return true;
    return ResizeHandle(handle, static_cast<std::int32_t>(size)) ||
           (ReallocateHandleData(handle, static_cast<std::int32_t>(size)), GetHandleSize(handle) >= static_cast<std::int32_t>(size));
}

// Reading and writing one value of a layout: components first, then the
// extra channels (index components + e).
struct Accessor {
    const PixelLayout& layout;
    std::uint8_t* data;

    std::uint32_t ValueOffset(std::uint32_t x, std::uint32_t y, std::uint32_t value) const {
        const std::uint32_t b = layout.bits == 16 ? 2 : 1;
        const std::uint32_t pixel = y * layout.rowBytes + x * layout.bytesPerPixel;
        if (value < layout.components) return pixel + layout.firstComponentOffset + value * b;
        const std::uint32_t e = value - layout.components;
        switch (layout.extraPlacement) {
            case 0: return pixel + layout.leadingPad + e * b;
            case 1: return pixel + layout.leadingPad + layout.components * b + e * b;
            default: return layout.extraPlaneOffset + ((y * layout.width + x) * layout.extraChannels + e) * b;
        }
    }
    std::uint32_t Raw(std::uint32_t x, std::uint32_t y, std::uint32_t value) const {
        if (layout.bits == 1) return (data[y * layout.rowBytes + x / 8] >> (7 - x % 8)) & 1;
        const std::uint32_t at = ValueOffset(x, y, value);
        if (layout.bits == 16) {
            std::uint16_t v;
            std::memcpy(&v, data + at, 2);
            return v;
        }
        return data[at];
    }
    void Put(std::uint32_t x, std::uint32_t y, std::uint32_t value, std::uint32_t v) {
        if (layout.bits == 1) {
            std::uint8_t& byte = data[y * layout.rowBytes + x / 8];
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            byte = v != 0 ? byte | bit : byte & ~bit;
            return;
        }
        const std::uint32_t at = ValueOffset(x, y, value);
        if (layout.bits == 16) {
            const auto w = static_cast<std::uint16_t>(v);
            std::memcpy(data + at, &w, 2);
        } else {
            data[at] = static_cast<std::uint8_t>(v);
        }
    }
};

// A stored sample through the layout's value table: the value and its width.
std::uint32_t ThroughTable(const PixelLayout& layout, std::uint32_t raw, int* width) {
    *width = layout.bits == 1 ? 1 : layout.bits;
    if (layout.tableKind == 0 || layout.valueTable == kNoHandle) return raw;
    const std::int32_t size = GetHandleSize(layout.valueTable);
    const auto* table = DerefHandleAs<std::uint8_t>(layout.valueTable);
    const std::uint32_t index = raw >> layout.valueShift;
    if (layout.tableKind == 1) {
        *width = 8;
        return table != nullptr && static_cast<std::int32_t>(index) < size ? table[index] : 0;
    }
    *width = 16;
    if (table == nullptr || static_cast<std::int32_t>(index * 2 + 2) > size) return 0;
    std::uint16_t v;
    std::memcpy(&v, table + index * 2, 2);
    return v;
}

std::uint32_t Widen(std::uint32_t v, int from, int to, std::uint8_t kind) {
    if (from == to) return v;
    if (from == 1) {
        if (v == 0) return 0;
        if (kind == 1) return to == 16 ? 0x8000 : 0x80;
        return to == 16 ? 0xFFFF : 0xFF;
    }
    if (to == 1) return v != 0 ? 1 : 0;
    if (from == 8) {  // to 16
        if (kind == 1) return v << 8;
        if (kind == 2) return v != 0 ? 0xFFFF : 0;
        return v * 257;
    }
    if (kind == 2) return v != 0 ? 0xFF : 0;  // 16 to 8
    return v >> 8;
}

std::uint32_t AllOnes(int bits) { return bits == 16 ? 0xFFFF : bits == 8 ? 0xFF : 1; }

// The layout of plain data in a model: no pads, no table, alignment 1.
PixelLayout PlainLayout(const PixelLayout& like, FourCharCode model, std::uint8_t bits, std::uint8_t extras,
                        std::uint8_t placement) {
    PixelLayout l{};
    l.width = like.width;
    l.rows = like.rows;
    l.model = model;
    l.bits = bits;
    l.extraChannels = extras;
    l.extraPlacement = extras != 0 ? placement : 0;
    l.maskChannel = extras != 0 ? like.maskChannel : 0;
    std::copy(like.extraKinds, like.extraKinds + 8, l.extraKinds);
    l.alignment = 1;
    ComputePixelLayout(&l);
    return l;
}

// LAB table bytes as the 16-bit values the LAB conversion takes.
void LabTableValuesToRgb(const std::uint32_t v[3], std::uint16_t rgb[3]) {
    const std::uint16_t lab[3] = {static_cast<std::uint16_t>(v[0] * 257), static_cast<std::uint16_t>(v[1] << 8),
                                  static_cast<std::uint16_t>(v[2] << 8)};
    LabToRgb(lab, rgb);
}

// Step kind 1, the fast path from RGB or LAB into CMYK: black from the
// generation table, half the black taken out of the other inks, four
// inverted bytes per pixel.
bool FastToCmyk(PixelJob* job) {
    PixelLayout& cur = job->current;
    const bool eightBit = cur.bits == 8 && cur.tableKind == 0;
    const bool byteTable = cur.bits == 16 && cur.tableKind == 1;
    if ((!eightBit && !byteTable) || cur.extraChannels != 0 || cur.inverted != 0) return false;
    if (gBlackTable == nullptr) return false;
    PixelLayout out = PlainLayout(cur, kModelCmyk, 8, 0, 0);
    out.inverted = 1;
    if (job->secondBuffer == kNoHandle) job->secondBuffer = AllocateHandle(static_cast<std::int32_t>(out.totalSize));
    if (!GrowHandle(job->secondBuffer, out.totalSize)) return false;  // the general path reports the shortage
    Accessor in{cur, DerefHandleAs<std::uint8_t>(job->buffer)};
    std::uint8_t* dst = DerefHandleAs<std::uint8_t>(job->secondBuffer);
    const bool lab = job->model == kModelLab;
    for (std::uint32_t y = 0; y < cur.rows; ++y) {
        std::uint8_t* row = dst + y * out.rowBytes;
        for (std::uint32_t x = 0; x < cur.width; ++x) {
            std::uint32_t v[3];
            int width;
            for (std::uint32_t c = 0; c < 3; ++c) v[c] = ThroughTable(cur, in.Raw(x, y, c), &width);
            if (lab) {
                std::uint16_t rgb[3] = {};
                LabTableValuesToRgb(v, rgb);
                for (int c = 0; c < 3; ++c) v[c] = rgb[c] >> 8;
            }
            const int c1 = 255 - static_cast<int>(v[0]), m1 = 255 - static_cast<int>(v[1]),
                      y1 = 255 - static_cast<int>(v[2]);
            const int k = std::min({c1, m1, y1});
            std::uint8_t* p = row + x * 4;
            if (k == 0) {
                p[0] = static_cast<std::uint8_t>(255 - c1);
                p[1] = static_cast<std::uint8_t>(255 - m1);
                p[2] = static_cast<std::uint8_t>(255 - y1);
                p[3] = 255;
            } else {
                p[0] = static_cast<std::uint8_t>(255 - (c1 - k / 2));
                p[1] = static_cast<std::uint8_t>(255 - (m1 - k / 2));
                p[2] = static_cast<std::uint8_t>(255 - (y1 - k / 2));
                p[3] = gBlackTable[k];
            }
        }
    }
    SwapPixelBuffers(job);
    cur = out;
    return true;
}

// What the fast paths from table-read data share: CMYK, RGB or LAB in
// 16-bit samples looked up in a byte table, no pads, not inverted, at most
// one mask channel after the components, and a target with at most a mask.
struct TableReadData {
    bool applies = false;
    bool maskAfter = false;  // the current data has its mask after the components
    bool keepMask = false;   // and the target keeps one too
};

TableReadData TableReadFastPath(const PixelJob& job) {
    const PixelLayout& cur = job.current;
    const PixelLayout& target = job.target;
    TableReadData d;
    d.maskAfter = cur.extraChannels == 1 && cur.maskChannel == 1 && cur.extraPlacement == 1;
    if (job.model != kModelRgb && job.model != kModelCmyk && job.model != kModelLab) return d;
    if (cur.bits != 16 || cur.tableKind != 1 || cur.valueTable == kNoHandle) return d;
    if ((cur.extraChannels != 0 && !d.maskAfter) || cur.leadingPad != 0 || cur.trailingPad != 0 || cur.inverted != 0)
        return d;
    const bool targetMask = target.extraChannels == 1 && target.maskChannel == 1;
    if (target.extraChannels != 0 && !targetMask) return d;
    d.keepMask = d.maskAfter && targetMask;
    d.applies = true;
    return d;
}

// Step kind 1, the fast path from table-read LAB into RGB: each pixel's
// three samples are replaced where they lie by 16-bit RGB; the layout keeps
// its mask and pads and loses its table.
bool FastLabToRgb(PixelJob* job) {
    PixelLayout& cur = job->current;
    if (job->model != kModelLab || !TableReadFastPath(*job).applies || cur.components < 3) return false;
    Accessor a{cur, DerefHandleAs<std::uint8_t>(job->buffer)};
    if (a.data == nullptr || static_cast<std::uint32_t>(GetHandleSize(job->buffer)) < cur.totalSize) return false;
    for (std::uint32_t y = 0; y < cur.rows; ++y)
        for (std::uint32_t x = 0; x < cur.width; ++x) {
            int width;
            std::uint32_t v[3];
            for (std::uint32_t c = 0; c < 3; ++c) v[c] = ThroughTable(cur, a.Raw(x, y, c), &width);
            std::uint16_t rgb[3] = {};
            LabTableValuesToRgb(v, rgb);
            for (std::uint32_t c = 0; c < 3; ++c) a.Put(x, y, c, rgb[c]);
        }
    cur.model = kModelRgb;
    cur.tableKind = 0;
    cur.valueShift = 0;
    cur.valueTable = kNoHandle;  // the caller's table, no longer read
    ComputePixelLayout(&cur);
    return true;
}

// Step kind 1, the fast path into 8-bit RGB from table-read CMYK or RGB:
// four bytes a pixel, a first byte then red, green and blue. The first byte
// is the mask when the target keeps one (255 inside), else a pad of 0;
// pixels outside the mask are white.
bool FastToRgb8(PixelJob* job) {
    PixelLayout& cur = job->current;
    const TableReadData d = TableReadFastPath(*job);
    if ((job->model != kModelCmyk && job->model != kModelRgb) || !d.applies) return false;
    PixelLayout out{};
    out.width = cur.width;
    out.rows = cur.rows;
    out.model = kModelRgb;
    out.bits = 8;
    out.alignment = 1;
    if (d.keepMask) {
        out.extraChannels = 1;
        out.extraPlacement = 0;
        out.maskChannel = 1;
    } else {
        out.leadingPad = 1;
    }
    ComputePixelLayout(&out);
    if (job->secondBuffer == kNoHandle) job->secondBuffer = AllocateHandle(static_cast<std::int32_t>(out.totalSize));
    if (!GrowHandle(job->secondBuffer, out.totalSize)) return false;
    Accessor in{cur, DerefHandleAs<std::uint8_t>(job->buffer)};
    std::uint8_t* dst = DerefHandleAs<std::uint8_t>(job->secondBuffer);
    const bool cmyk = job->model == kModelCmyk;
    for (std::uint32_t y = 0; y < cur.rows; ++y)
        for (std::uint32_t x = 0; x < cur.width; ++x) {
            std::uint8_t* p = dst + y * out.rowBytes + x * 4;
            const bool outside = d.maskAfter && in.Raw(x, y, cur.components) == 0;
            if (outside) {
                p[0] = 0;
                p[1] = p[2] = p[3] = 255;
                continue;
            }
            int width;
            std::uint32_t v[4] = {};
            for (std::uint32_t c = 0; c < cur.components && c < 4; ++c) v[c] = ThroughTable(cur, in.Raw(x, y, c), &width);
            p[0] = d.keepMask ? 255 : 0;
            for (int c = 0; c < 3; ++c)
                p[1 + c] = static_cast<std::uint8_t>(cmyk ? ((255 - v[c]) * (256 - v[3])) >> 8 : v[c]);
        }
    SwapPixelBuffers(job);
    cur = out;
    return true;
}

// Step kind 1, the fast path into grey from table-read RGB or CMYK: eight
// bits of ink coverage (light when the target is inverted), and the mask
// byte after it when both sides keep one.
bool FastToGrey(PixelJob* job) {
    PixelLayout& cur = job->current;
    const PixelLayout& target = job->target;
    const TableReadData d = TableReadFastPath(*job);
    if ((job->model != kModelRgb && job->model != kModelCmyk) || !d.applies) return false;
    const bool maskAfter = d.maskAfter, keepMask = d.keepMask;
    PixelLayout out{};
    out.width = cur.width;
    out.rows = cur.rows;
    out.model = kModelGray;
    out.bits = 8;
    out.alignment = 1;
    out.inverted = target.inverted;
    if (keepMask) {
        out.extraChannels = 1;
        out.extraPlacement = 1;
        out.maskChannel = 1;
    }
    ComputePixelLayout(&out);
    if (job->secondBuffer == kNoHandle) job->secondBuffer = AllocateHandle(static_cast<std::int32_t>(out.totalSize));
    if (!GrowHandle(job->secondBuffer, out.totalSize)) return false;  // the general path reports the shortage
    Accessor in{cur, DerefHandleAs<std::uint8_t>(job->buffer)}, o{out, DerefHandleAs<std::uint8_t>(job->secondBuffer)};
    const bool cmyk = job->model == kModelCmyk;
    // The byte table is looked up as ThroughTable does, found once.
    const auto* table = DerefHandleAs<const std::uint8_t>(cur.valueTable);
    const auto tableSize = static_cast<std::uint32_t>(std::max(GetHandleSize(cur.valueTable), 0));
    const std::uint32_t shift = cur.valueShift, components = std::min<std::uint32_t>(cur.components, 4);
    for (std::uint32_t y = 0; y < cur.rows; ++y)
        for (std::uint32_t x = 0; x < cur.width; ++x) {
            std::uint32_t v[4] = {};
            const std::uint8_t* pixel = in.data + y * cur.rowBytes + x * cur.bytesPerPixel + cur.firstComponentOffset;
            for (std::uint32_t c = 0; c < components; ++c) {
                std::uint16_t raw;
                std::memcpy(&raw, pixel + 2 * c, 2);
                const std::uint32_t index = std::uint32_t(raw) >> shift;
                v[c] = table != nullptr && index < tableSize ? table[index] : 0;
            }
            const bool outside = maskAfter && in.Raw(x, y, cur.components) == 0;
            std::uint32_t light;
            if (outside) {
                light = 255;
            } else if (cmyk) {
                const std::uint32_t mix = (v[0] * 19661 + v[1] * 38666 + v[2] * 7209) >> 16;
                light = (255 - v[3]) * (255 - mix) / 255;
            } else {
                light = (v[0] * 19661 + v[1] * 38666 + v[2] * 7209) >> 16;
            }
            o.Put(x, y, 0, out.inverted ? light : 255 - light);
            if (keepMask) o.Put(x, y, 1, outside ? 0 : 255);
        }
    SwapPixelBuffers(job);
    cur = out;
    return true;
}

// Step kind 1 in general: 16-bit plain data of the current model, every
// value converted, 16-bit plain data of the step's model.
std::int32_t GeneralConvert(PixelJob* job, const PixelStep& step) {
    PixelLayout& cur = job->current;
    const bool keepExtras = job->target.extraChannels != 0 && cur.extraChannels != 0;
    PixelLayout plain = PlainLayout(cur, job->model, 16, keepExtras ? cur.extraChannels : 0, 2);
    if (job->secondBuffer == kNoHandle) job->secondBuffer = AllocateHandle(static_cast<std::int32_t>(plain.totalSize));
    if (!RepackPixels(&cur, job->buffer, &plain, job->secondBuffer)) return kNoMemory;
    PixelLayout converted = PlainLayout(cur, step.model, 16, plain.extraChannels, 2);
    if (!GrowHandle(job->buffer, converted.totalSize)) return kNoMemory;
    const auto* from = DerefHandleAs<std::uint8_t>(job->secondBuffer);
    auto* to = DerefHandleAs<std::uint8_t>(job->buffer);
    ConvertColorComponents(job->model, reinterpret_cast<const std::uint16_t*>(from), job->purpose,
                           static_cast<std::int32_t>(cur.width * cur.rows), 0, step.model, step.purpose,
                           reinterpret_cast<std::uint16_t*>(to));
    if (plain.extraPlaneSize != 0)
        std::memcpy(to + converted.extraPlaneOffset, from + plain.extraPlaneOffset, plain.extraPlaneSize);
    cur = converted;
    return 0;
}

std::int32_t ConvertStep(PixelJob* job, const PixelStep& step) {
    if (job->model == step.model) return 0;
    std::int32_t error = 0;
    const bool fromRgbOrLab = job->model == kModelRgb || job->model == kModelLab;
    const bool fast = (step.model == kModelCmyk && fromRgbOrLab && FastToCmyk(job)) ||
                      (step.model == kModelGray && FastToGrey(job)) ||
                      (step.model == kModelRgb && (FastLabToRgb(job) || FastToRgb8(job)));
    if (!fast) error = GeneralConvert(job, step);
    if (error == 0) {
        job->model = step.model;
        job->purpose = step.purpose;
        job->current.model = step.model;
    }
    return error;
}

// Brings the data into a model by a nested one-step job, with its context
// recorded on the colour context stack while it runs.
std::int32_t NestedConvert(PixelJob* job, FourCharCode model, std::uint32_t purpose, std::uint32_t code) {
    if (job->model == model) return 0;
    PixelJob nested{};
    std::memcpy(&nested, job, 300);
    nested.size = 300;
    nested.stepCount = 1;
    nested.stepIndex = 0;
    nested.steps[0] = PixelStep{};
    nested.steps[0].kind = 1;
    nested.steps[0].model = model;
    nested.steps[0].purpose = purpose;
    nested.target = job->current;  // no repack of its own
    std::int32_t error;
    {
        ScopedColorContext context(8, code);
        error = ConvertStep(&nested, nested.steps[0]);
    }
    job->buffer = nested.buffer;
    job->secondBuffer = nested.secondBuffer;
    job->current = nested.current;
    job->model = nested.model;
    job->purpose = nested.purpose;
    return error;
}

// Repacks into plain data of the step (alignment 1, no pads, no table, not
// inverted, extras after the components) when it differs.
std::int32_t MakePlain(PixelJob* job, std::uint8_t bits) {
    PixelLayout plain = PlainLayout(job->current, job->model, bits, job->current.extraChannels, 1);
    if (!LayoutsDiffer(job->current, plain) && job->current.components == plain.components) return 0;
    if (job->secondBuffer == kNoHandle) job->secondBuffer = AllocateHandle(static_cast<std::int32_t>(plain.totalSize));
    if (!RepackPixels(&job->current, job->buffer, &plain, job->secondBuffer)) return kNoMemory;
    SwapPixelBuffers(job);
    job->current = plain;
    return 0;
}

std::int32_t InvertStep(PixelJob* job, const PixelStep&) {
    const std::uint8_t bits = job->current.bits;
    if (bits != 8 && bits != 16) return kNoMemory;
    const FourCharCode model = job->model == kModelGray ? kModelGray : kModelRgb;
    if (std::int32_t e = NestedConvert(job, model, kPurposePixelInvert, 301)) return e;
    if (job->current.bits != 8 && job->current.bits != 16) return kNoMemory;
    if (std::int32_t e = MakePlain(job, job->current.bits)) return e;
    PixelLayout& l = job->current;
    Accessor a{l, DerefHandleAs<std::uint8_t>(job->buffer)};
    const std::uint32_t ones = AllOnes(l.bits);
    for (std::uint32_t y = 0; y < l.rows; ++y)
        for (std::uint32_t x = 0; x < l.width; ++x)
            for (std::uint32_t c = 0; c < l.components; ++c) a.Put(x, y, c, ones - a.Raw(x, y, c));
    return 0;
}

std::int32_t ColouriseStep(PixelJob* job, const PixelStep& step) {
    if (job->current.bits != 8 && job->current.bits != 16) return kNoMemory;
    if (step.bits != 8 && step.bits != 16) return kNoMemory;
    if (std::int32_t e = NestedConvert(job, kModelGray, kPurposePixelStep, 302)) return e;
    if (std::int32_t e = MakePlain(job, job->current.bits == 16 ? 16 : 8)) return e;
    PixelLayout& cur = job->current;
    PixelLayout out = PlainLayout(cur, step.model, step.bits, cur.extraChannels, 1);
    const std::uint32_t width = step.bits / 8, n = out.components;
    const auto* table = DerefHandleAs<std::uint8_t>(step.table);
    if (table == nullptr || static_cast<std::uint32_t>(GetHandleSize(step.table)) < 256 * n * width) return 0;
    if (job->secondBuffer == kNoHandle) job->secondBuffer = AllocateHandle(static_cast<std::int32_t>(out.totalSize));
    if (!GrowHandle(job->secondBuffer, out.totalSize)) return kNoMemory;
    Accessor in{cur, DerefHandleAs<std::uint8_t>(job->buffer)}, o{out, DerefHandleAs<std::uint8_t>(job->secondBuffer)};
    for (std::uint32_t y = 0; y < cur.rows; ++y)
        for (std::uint32_t x = 0; x < cur.width; ++x) {
            std::uint32_t grey = in.Raw(x, y, 0);
            if (cur.bits == 16) grey >>= 8;
            const std::uint8_t* entry = table + grey * n * width;
            for (std::uint32_t c = 0; c < n; ++c) {
                std::uint32_t v = entry[c * width];
                if (width == 2) {
                    std::uint16_t w;
                    std::memcpy(&w, entry + c * 2, 2);
                    v = w;
                }
                o.Put(x, y, c, v);
            }
            for (std::uint32_t e = 0; e < cur.extraChannels; ++e)
                o.Put(x, y, n + e, Widen(in.Raw(x, y, cur.components + e), cur.bits, out.bits, 0));
        }
    SwapPixelBuffers(job);
    job->current = out;
    job->model = step.model;
    return 0;
}

std::int32_t CurvesStep(PixelJob* job, const PixelStep& step) {
    if (job->current.bits != 8 && job->current.bits != 16) return kNoMemory;
    if (std::int32_t e = NestedConvert(job, step.model, kPurposePixelStep, 303)) return e;
    const std::uint8_t bits = job->current.bits == 16 ? 16 : 8;
    if (std::int32_t e = MakePlain(job, bits)) return e;
    PixelLayout& l = job->current;
    const std::uint32_t width = bits / 8;
    const auto* table = DerefHandleAs<std::uint8_t>(step.table);
    if (table == nullptr || static_cast<std::uint32_t>(GetHandleSize(step.table)) < 256 * l.components * width) return 0;
    Accessor a{l, DerefHandleAs<std::uint8_t>(job->buffer)};
    for (std::uint32_t y = 0; y < l.rows; ++y)
        for (std::uint32_t x = 0; x < l.width; ++x)
            for (std::uint32_t c = 0; c < l.components; ++c) {
                // A 16-bit value picks its entry by its high byte.
                const std::uint32_t index = bits == 16 ? a.Raw(x, y, c) >> 8 : a.Raw(x, y, c);
                const std::uint8_t* entry = table + (c * 256 + index) * width;
                std::uint32_t v = entry[0];
                if (width == 2) {
                    std::uint16_t w;
                    std::memcpy(&w, entry, 2);
                    v = w;
                }
                a.Put(x, y, c, v);
            }
    return 0;
}

}  // namespace

std::uint8_t BlackGeneration(std::uint8_t i) {
    if (i <= 64) return static_cast<std::uint8_t>(i >> 5);
    if (i <= 128) return static_cast<std::uint8_t>(((30 * (i - 64)) >> 6) + 2);
    if (i <= 192) return static_cast<std::uint8_t>(i - 96);
    return static_cast<std::uint8_t>((159 * (i - 192)) / 63 + 96);
}

std::int16_t BuildBlackGenerationTable() {
    FreeBlackGenerationTable();
    gBlackTable = static_cast<std::uint8_t*>(AllocatePointer(256));
    if (gBlackTable == nullptr) return GetMemoryError() != 0 ? GetMemoryError() : static_cast<std::int16_t>(kNoMemory);
    for (int i = 0; i < 256; ++i) gBlackTable[i] = static_cast<std::uint8_t>(255 - BlackGeneration(static_cast<std::uint8_t>(i)));
    return 0;
}

void FreeBlackGenerationTable() {
    if (gBlackTable != nullptr) FreePointer(gBlackTable);
    gBlackTable = nullptr;
}

const std::uint8_t* GetBlackGenerationTable() { return gBlackTable; }

std::int32_t ComputePixelLayout(PixelLayout* l) {
    std::int32_t result = 1;
    if (l->model == 0) {
        l->model = kModelGray;
        result = 0;
    }
    if (l->alignment == 0) l->alignment = 1;
    if (l->extraChannels != 0 && l->extraPlacement > 2) l->extraPlacement = 1;
    if (l->extraChannels > 8) l->extraChannels = 8;
    l->inverted = l->inverted != 0 ? 1 : 0;
    if (l->bits != 1 && l->bits != 8 && l->bits != 16) l->bits = 8;
    const std::int32_t count = GetModelComponentCount(l->model);
    l->components = static_cast<std::uint8_t>(std::clamp(count, 0, 8));
    std::uint8_t kinds[8] = {};
    AskColorModel(l->model, 314, 0, Ptr(kinds));
    std::copy(kinds, kinds + 8, l->componentKinds);
    if (l->bits == 1) {
        if (l->extraChannels != 0 || l->maskChannel != 0 || l->tableKind != 0 || l->leadingPad != 0 ||
            l->trailingPad != 0 || l->components > 1) {
            l->components = 1;
            l->extraChannels = l->maskChannel = l->tableKind = 0;
            l->leadingPad = l->trailingPad = 0;
        }
        l->bytesPerPixel = 0;
        l->firstComponentOffset = 0;
        l->rowBytes = (l->width + 7) / 8;
    } else {
        const std::uint32_t b = l->bits == 16 ? 2 : 1;
        std::uint32_t values = l->components;
        if (l->extraPlacement <= 1) values += l->extraChannels;
        if (b == 2) {
            l->leadingPad = static_cast<std::uint8_t>((l->leadingPad + 1) & ~1);
            l->trailingPad = static_cast<std::uint8_t>((l->trailingPad + 1) & ~1);
        }
        l->firstComponentOffset = l->leadingPad + (l->extraPlacement == 0 ? l->extraChannels * b : 0);
        l->bytesPerPixel = values * b + l->leadingPad + l->trailingPad;
        l->rowBytes = l->width * l->bytesPerPixel;
    }
    if (l->alignment > 1) l->rowBytes = (l->rowBytes + l->alignment - 1) / l->alignment * l->alignment;
    l->totalSize = l->rowBytes * l->rows;
    l->extraPlaneOffset = 0;
    l->extraPlaneSize = 0;
    if (l->extraPlacement == 2 && l->extraChannels != 0) {
        l->extraPlaneOffset = l->totalSize;
        l->extraPlaneSize = (l->bits == 16 ? 2 : 1) * l->width * l->extraChannels * l->rows;
        l->totalSize += l->extraPlaneSize;
    }
    l->uniformComponents = 1;
    for (int i = 0; i < l->components; ++i)
        if (l->componentKinds[i] != l->componentKinds[l->components - 1]) l->uniformComponents = 0;
    l->uniformExtras = 1;
    for (int i = 0; i < l->extraChannels; ++i)
        if (l->extraKinds[i] != l->extraKinds[l->extraChannels - 1]) l->uniformExtras = 0;
    l->fastClass = 0;
    if (l->bits != 1 && l->extraChannels == 0 && l->leadingPad == 0 && l->trailingPad == 0 && l->inverted == 0 &&
        l->uniformComponents != 0 && l->componentKinds[0] == 0)
        l->fastClass = l->bits == 8 ? 1 : 2;
    return result;
}

bool LayoutsDiffer(const PixelLayout& a, const PixelLayout& b) {
    if (a.bits != b.bits || a.extraChannels != b.extraChannels) return true;
    if (a.extraChannels != 0 && a.extraPlacement != b.extraPlacement) return true;
    if (a.inverted != b.inverted || a.leadingPad != b.leadingPad || a.trailingPad != b.trailingPad) return true;
    if (a.bytesPerPixel != b.bytesPerPixel) return true;
    if (a.rowBytes != b.rowBytes && a.rows != 1) return true;
    return a.tableKind != 0 || b.tableKind != 0;
}

std::int32_t RepackPixels(PixelLayout* source, Handle sourceBuffer, PixelLayout* target, Handle targetBuffer) {
    ComputePixelLayout(source);
    ComputePixelLayout(target);
    if (!GrowHandle(targetBuffer, target->totalSize)) return 0;
    const auto* src = DerefHandleAs<std::uint8_t>(sourceBuffer);
    auto* dst = DerefHandleAs<std::uint8_t>(targetBuffer);
    if (src == nullptr || dst == nullptr) return 0;
    const std::uint32_t available = static_cast<std::uint32_t>(GetHandleSize(sourceBuffer));
    if (available < source->totalSize) return 0;  // a short buffer is never read past its end
    if (source->bits == target->bits && !LayoutsDiffer(*source, *target)) {
        std::memcpy(dst, src, std::min(source->totalSize, target->totalSize));
        return 1;
    }
    if (source->bits == 1 && target->bits == 1) {
        const std::uint32_t n = std::min(source->rowBytes, target->rowBytes);
        for (std::uint32_t y = 0; y < std::min(source->rows, target->rows); ++y)
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t v = src[y * source->rowBytes + i];
                dst[y * target->rowBytes + i] = source->inverted != target->inverted ? static_cast<std::uint8_t>(~v) : v;
            }
        return 1;
    }
    // Fill values for masked pixels: the target model's white or black.
    std::uint16_t fill[8] = {};
    const bool masked = source->maskChannel != 0 && source->maskChannel <= source->extraChannels;
    const bool filling = masked && target->fill != 0;
    if (filling) AskColorModel(target->model, target->fill == 2 ? 313 : 312, 0, Ptr(fill));
    Accessor in{*source, const_cast<std::uint8_t*>(src)}, out{*target, dst};
    // Table-read 16-bit RGB into four-byte pixels (a first byte, then red,
    // green, blue), the screen's common case, in one pass.
    const bool firstIsMask = target->extraChannels == 1 && target->extraPlacement == 0;
    const bool firstIsPad = target->extraChannels == 0 && target->leadingPad == 1 && target->trailingPad == 0;
    if (source->model == kModelRgb && source->bits == 16 && source->tableKind == 1 && source->leadingPad == 0 &&
        source->trailingPad == 0 && source->inverted == target->inverted && target->model == kModelRgb &&
        target->bits == 8 && target->components == 3 && target->bytesPerPixel == 4 && (firstIsMask || firstIsPad)) {
        const std::uint32_t rows = std::min(source->rows, target->rows), width = std::min(source->width, target->width);
        // Outside the mask: the fill when asked, else white.
        std::uint8_t outsideColour[3] = {255, 255, 255};
        if (filling)
            for (int c = 0; c < 3; ++c) outsideColour[c] = static_cast<std::uint8_t>(fill[c] >> 8);
        for (std::uint32_t y = 0; y < rows; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint8_t* p = dst + y * target->rowBytes + x * 4;
                const bool outside = masked && in.Raw(x, y, source->components + source->maskChannel - 1) == 0;
                if (outside) {
                    p[0] = firstIsMask ? 0 : 255;
                    std::memcpy(p + 1, outsideColour, 3);
                    continue;
                }
                // An unmasked extra channel in front is copied, not made opaque.
                p[0] = firstIsMask && !masked && source->extraChannels == 1
                           ? static_cast<std::uint8_t>(Widen(in.Raw(x, y, source->components), 16, 8, 0))
                           : 255;
                for (std::uint32_t c = 0; c < 3; ++c) {
                    int width0;
                    p[1 + c] = static_cast<std::uint8_t>(ThroughTable(*source, in.Raw(x, y, c), &width0));
                }
            }
        return 1;
    }
    // Table-read 16-bit values into plain bytes of the same components, the
    // pipeline's common case, value by value without the accessors.
    if (source->bits == 16 && source->tableKind == 1 && source->valueTable != kNoHandle && target->bits == 8 &&
        source->extraChannels == 0 && target->extraChannels == 0 && source->leadingPad == 0 && source->trailingPad == 0 &&
        target->leadingPad == 0 && target->trailingPad == 0 && source->components == target->components &&
        !masked) {
        const std::uint32_t rows = std::min(source->rows, target->rows), width = std::min(source->width, target->width);
        const std::uint32_t n = width * source->components;
        const auto* table = DerefHandleAs<const std::uint8_t>(source->valueTable);
        const std::uint32_t size = static_cast<std::uint32_t>(GetHandleSize(source->valueTable));
        const std::uint32_t shift = source->valueShift;
        const bool flipped = source->inverted != target->inverted;
        for (std::uint32_t y = 0; y < rows; ++y) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(src + y * source->rowBytes);
            std::uint8_t* out = dst + y * target->rowBytes;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t index = static_cast<std::uint32_t>(in[i]) >> shift;
                const std::uint8_t v = index < size ? table[index] : 0;
                out[i] = flipped ? static_cast<std::uint8_t>(255 - v) : v;
            }
        }
        return 1;
    }
    // Plain 8-bit samples widened to 16 bits or narrowed back, the form a
    // model conversion works in, row by row without the accessors.
    if (source->fastClass != 0 && target->fastClass != 0 && source->fastClass != target->fastClass &&
        source->tableKind == 0 && source->components == target->components && !masked) {
        const std::uint32_t rows = std::min(source->rows, target->rows), width = std::min(source->width, target->width);
        const std::size_t n = std::size_t(width) * source->components;
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint8_t* in = src + std::size_t(y) * source->rowBytes;
            std::uint8_t* out = dst + std::size_t(y) * target->rowBytes;
            if (source->bits == 8) {
                for (std::size_t i = 0; i < n; ++i) {
                    const auto v = static_cast<std::uint16_t>(in[i] * 257u);
                    std::memcpy(out + 2 * i, &v, 2);
                }
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    std::uint16_t v;
                    std::memcpy(&v, in + 2 * i, 2);
                    out[i] = static_cast<std::uint8_t>(v >> 8);
                }
            }
        }
        return 1;
    }
    const bool flip = source->inverted != target->inverted;
    const std::uint32_t rows = std::min(source->rows, target->rows), width = std::min(source->width, target->width);
    const std::uint32_t components = std::min(source->components, target->components);
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool outside = masked && in.Raw(x, y, source->components + source->maskChannel - 1) == 0;
            for (std::uint32_t c = 0; c < components; ++c) {
                std::uint32_t v;
                if (outside && filling) {
                    v = target->bits == 8 ? fill[c] >> 8 : target->bits == 1 ? (fill[c] != 0) : fill[c];
                } else {
                    int width0;
                    v = ThroughTable(*source, in.Raw(x, y, c), &width0);
                    const int to = target->bits == 1 ? 16 : target->bits;
                    v = Widen(v, width0, to, source->componentKinds[c]);
                    if (flip) v = AllOnes(to) - v;
                    if (target->bits == 1) v = v != 0 ? 1 : 0;
                }
                out.Put(x, y, c, v);
            }
            if (target->extraChannels == 0) continue;
            const int from = source->bits == 1 ? 1 : source->bits;
            if (source->extraChannels == target->extraChannels) {
                for (std::uint32_t e = 0; e < target->extraChannels; ++e)
                    out.Put(x, y, target->components + e,
                            Widen(in.Raw(x, y, source->components + e), from, target->bits, 0));
            } else if (target->extraChannels == 1) {
                const std::uint32_t mask =
                    masked ? Widen(in.Raw(x, y, source->components + source->maskChannel - 1), from, target->bits, 0)
                           : AllOnes(target->bits);
                out.Put(x, y, target->components, mask);
            } else {
                for (std::uint32_t e = 0; e < target->extraChannels; ++e)
                    out.Put(x, y, target->components + e,
                            e < source->extraChannels
                                ? Widen(in.Raw(x, y, source->components + e), from, target->bits, 0)
                                : 0);
            }
        }
    return 1;
}

bool AddPixelStep(PixelJob* job, const PixelStep& step) {
    if (job->stepCount < 0 || job->stepCount >= kMaxPixelSteps) return false;
    job->steps[job->stepCount++] = step;
    return true;
}

void SwapPixelBuffers(PixelJob* job) { std::swap(job->buffer, job->secondBuffer); }

std::int32_t RunPixelJob(PixelJob* job) {
    const std::int16_t count = std::clamp<std::int16_t>(job->stepCount, 0, kMaxPixelSteps);
    job->stepIndex = 0;
    ComputePixelLayout(&job->current);
    ComputePixelLayout(&job->target);
    if (job->model == 0) job->model = job->current.model;
    while (job->stepIndex < count) {
        if (IsCallbackSubscribed(kCallbackPixelJob) != 0) {
            const std::int16_t before = job->stepIndex;
            DispatchModuleCallback(kTargetEveryone, kCallbackPixelJob, job);
            if (job->stepIndex >= count) break;
            if (job->stepIndex < before) job->stepIndex = before;
        }
        const PixelStep step = job->steps[job->stepIndex];
        std::int32_t error = 0;
        switch (step.kind) {
            case 1: error = ConvertStep(job, step); break;
            case 2: error = ColouriseStep(job, step); break;
            case 3: error = CurvesStep(job, step); break;
            case 4: error = InvertStep(job, step); break;
            default: break;
        }
        if (error != 0) return error;
        ++job->stepIndex;
    }
    if (LayoutsDiffer(job->current, job->target) || job->current.components != job->target.components) {
        job->target.model = job->model;
        if (job->secondBuffer == kNoHandle) job->secondBuffer = AllocateHandle(1);
        if (!RepackPixels(&job->current, job->buffer, &job->target, job->secondBuffer)) return kNoMemory;
        SwapPixelBuffers(job);
        job->current = job->target;
    }
    return 0;
}
