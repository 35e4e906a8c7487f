#include "pictures/raster_pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "callbacks/callback_registry.h"
#include "colour/builtin_models.h"
#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "colour/value_conversion.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
#include "platform/resource_manager.h"
#include "ui/application_preferences.h"

namespace {

RasterPipelineState gState;

constexpr std::int16_t kNoMemory = -108;
constexpr std::int16_t kBadFileFormat = 70;  // "Bad file format."
constexpr std::uint32_t kJobSize = 608;
constexpr std::uint16_t kTagGrayResponseCurve = 291;
constexpr std::uint16_t kTagDotRange = 336;
constexpr std::uint32_t kContextRasterRead = 3;
constexpr std::uint32_t kCompressionThunderScan = 32809;

// The memory layer's error, or -108 when it reports none.
std::int16_t MemoryFailure() {
    const MemoryError e = GetMemoryError();
    return e != 0 ? std::int16_t(e) : kNoMemory;
}

// The step routine's form: a module may perform the step; otherwise the
// work runs and, when it succeeded, the step is reported.
template <typename Work>
std::int16_t RunStep(std::uint32_t step, void* argument, Work work) {
    std::int16_t result = 0;
    if (NotifyBeforePipelineStep(step, argument, &result)) return result;
    if (const std::int16_t e = work()) return e;
    return NotifyAfterPipelineStep(step);
}

void FreeBandBuffers() {
    RasterPipelineState& s = gState;
    if (s.band != kNoHandle) FreeHandle(s.band);
    if (s.secondBand != kNoHandle && s.secondBand != s.band) FreeHandle(s.secondBand);
    s.band = s.secondBand = kNoHandle;
}

void FreeScratchRow() {
    if (gState.scratch) FreePointer(gState.scratch);
    gState.scratch = nullptr;
}

std::uint32_t BitsPerSample() { return std::max<std::uint32_t>(GetRasterTagValue(kTagBitsPerSample), 1); }

std::uint64_t AllOnesOf(std::uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1; }

// How many colour samples the row source delivers per stored pixel, and
// whether it adds the cell's alpha.
struct SourceShape {
    std::uint32_t channels = 1;
    bool alpha = false;
};
SourceShape ShapeOfRead() {
    const RasterReadSummary s = GetRasterReadSummary();
    SourceShape shape;
    shape.channels = s.photometric == 3 ? 3 : s.samplesPerPixel;
    shape.alpha = s.extraSamples > 0 && s.alphaIndex != 0;
    return shape;
}

bool PreferenceSet(std::uint16_t flag) {
    const ApplicationPreferences* prefs = GetApplicationPreferences();
    return prefs && (prefs->flags26 & flag) != 0;
}

// --- The steps of the set-up ------------------------------------------------

std::int16_t ResolveDestinationModel() {
    PipelineRequest& r = gState.request;
    if (r.model == 0) r.model = OutputModelForPurpose(r.destination);
    r.layout.model = r.model;
    r.layout.components = std::uint8_t(std::clamp(GetModelComponentCount(r.model), 0, 8));
    if (r.layout.bits == 0) r.layout.bits = 8;
    r.layout.tableKind = 0;
    return 0;
}

std::int16_t NewConversionJob() {
    RasterPipelineState& s = gState;
    if (s.job) FreePointer(s.job);
    s.job = static_cast<PixelJob*>(AllocatePointerClear(std::int32_t(sizeof(PixelJob))));
    if (!s.job) return MemoryFailure();
    s.job->size = kJobSize;
    s.job->target = s.request.layout;
    return 0;
}

std::int16_t ChooseThresholding() {
    const std::int16_t kind = gState.request.kind;
    if (kind == kPipelineGrey) SetRasterTag(kTagThreshholding, false, 2);
    if (kind == kPipelineLineArt) SetRasterTag(kTagThreshholding, false, 1);
    if (GetRasterTagValue(kTagThreshholding) == 1) {
        SetRasterTag(kTagCellWidth, false, 1);
        SetRasterTag(kTagCellLength, false, 1);
    }
    return 0;
}

std::int16_t ChooseFactors() {
    RasterPipelineState& s = gState;
    const RasterReadSummary sum = GetRasterReadSummary();
    const bool keep = (s.request.options & kPipelineKeepTarget) != 0;
    const std::uint32_t cellH = std::max<std::uint32_t>(GetRasterTagValue(kTagCellWidth), 1);
    const std::uint32_t cellV = std::max<std::uint32_t>(GetRasterTagValue(kTagCellLength), 1);
    std::uint32_t h = ChooseReductionFactor(sum.xResolution, s.request.resolutionH, cellH, keep);
    std::uint32_t v = ChooseReductionFactor(sum.yResolution, s.request.resolutionV, cellV, keep);
    if (s.request.kind == kPipelineLineArt) {
        h = std::min<std::uint32_t>(h, 16), v = std::min<std::uint32_t>(v, 16);
    } else {
        LimitReductionFactors(std::uint32_t(AllOnesOf(BitsPerSample())), &h, &v);
    }
    // A factor past the picture's size would leave nothing to show.
    h = std::min(h, std::max<std::uint32_t>(sum.width, 1));
    v = std::min(v, std::max<std::uint32_t>(sum.height, 1));
    SetRasterTag(kTagCellWidth, false, h);
    SetRasterTag(kTagCellLength, false, v);
    s.factorH = h, s.factorV = v;
    return 0;
}

// The curve's levels for the row source (empty: none).
std::vector<std::uint16_t> gCurveLevels;

std::int16_t ConvertResponseCurve() {
    gCurveLevels.clear();
    bool isHandle = false;
    std::uint32_t value = 0;
    const bool present = GetRasterTag(kTagGrayResponseCurve, &isHandle, &value) && isHandle && value != 0;
    const std::uint32_t bits = BitsPerSample();
    const std::uint64_t wanted = bits < 20 ? (1ull << bits) : 0;
    const Handle curve = present ? Handle(value) : kNoHandle;
    const bool applies = present && PreferenceSet(kAppFlagsGreyResponseCurves) && wanted != 0 &&
                         std::uint64_t(GetHandleSize(curve)) == wanted * 4;
    if (!applies) {
        if (present) SetRasterTag(kTagGrayResponseCurve, false, 0);  // frees the owned curve
        return 0;
    }
    const std::uint32_t unit = GetRasterTagValue(kTagGrayResponseUnit);
    const std::uint32_t m = GetRasterReadSummary().largestSample;
    auto* entries = DerefHandleAs<std::uint32_t>(curve);
    gCurveLevels.resize(std::size_t(wanted));
    for (std::uint64_t i = 0; i < wanted; ++i) {
        entries[i] = DensityToLevel(entries[i], unit, m);
        gCurveLevels[std::size_t(i)] = std::uint16_t(entries[i]);
    }
    return 0;
}

std::int16_t ChooseSampleMaximum() {
    RasterPipelineState& s = gState;
    const std::uint32_t bits = BitsPerSample();
    std::uint64_t max = AllOnesOf(bits);
    if (GetRasterTagValue(kTagCompression) == kCompressionThunderScan && bits == 8) max = 15;
    else if (bits == 1) max = AllOnesOf(s.factorH);
    s.sampleMaximum = std::uint16_t(std::min<std::uint64_t>(max, 0xFFFF));
    s.inversionMask = (s.flags & kPipelineInvert) ? s.sampleMaximum : 0;
    return 0;
}

std::int16_t AllocateRowBuffers() {
    RasterPipelineState& s = gState;
    const RasterReadSummary sum = GetRasterReadSummary();
    const std::int64_t raw = std::max<std::int64_t>(std::max(sum.totalRowBytes, sum.storedRowBytes), 1);
    const std::uint32_t compression = sum.compression;
    s.chunkSize = 0;
    if (compression == 1 && sum.planar != 2) {
        // Worth it only when a chunk is well over a row and the read buffer
        // holds one.
        const std::uint64_t stored = std::uint64_t(std::max(sum.storedRowBytes, 0));
        const std::uint64_t chunk = std::uint64_t(s.factorV) * stored;
        if (chunk > stored + 32768 && chunk <= std::uint64_t(std::max(GetRasterReadBufferSize(), 0))) {
            s.chunkSize = std::uint32_t(chunk);
            RoundRasterReadBuffer(std::int32_t(chunk));
        }
    }
    if (raw + 3 > 0x7FFFFFFF) return kNoMemory;
    s.rowBuffer = static_cast<std::uint8_t*>(AllocatePointerClear(std::int32_t(raw + 3)));
    if (!s.rowBuffer) return MemoryFailure();
    const bool twoD = (compression == 3 && (GetRasterTagValue(kTagT4Options) & 1)) || compression == 4;
    if (twoD) {
        s.referenceRow = static_cast<std::uint8_t*>(AllocatePointerClear(std::int32_t(raw + 3)));
        if (!s.referenceRow) return MemoryFailure();
    }
    s.trimmedWidth = sum.width / s.factorH * s.factorH;
    return 0;
}

std::int16_t ComputeReducedSize() {
    RasterPipelineState& s = gState;
    const RasterReadSummary sum = GetRasterReadSummary();
    const SourceShape shape = ShapeOfRead();
    s.reducedWidth = sum.width / s.factorH;
    s.reducedHeight = sum.height / s.factorV;
    s.flags |= kPipelineRowsSummed;
    s.samplesPerPixel = shape.channels + (shape.alpha ? 1 : 0);
    const std::uint64_t values = std::uint64_t(s.samplesPerPixel) * s.reducedWidth;
    if (values > 0x3FFFFFFF) return kNoMemory;  // a row of sums past 2 GB
    s.valuesPerRow = std::uint32_t(values);
    s.left = s.top = 0;
    s.width = s.reducedWidth;
    s.bottom = s.reducedHeight;
    return 0;
}

// Fills entries lo..hi of a table of S + 1 entries, k x top / (hi - lo).
template <typename T>
void FillRamp(T* table, std::uint32_t s, std::uint32_t lo, std::uint32_t hi, std::uint32_t top) {
    for (std::uint32_t i = 0; i <= s; ++i) {
        if (i <= lo) table[i] = 0;
        else if (i >= hi) table[i] = T(top);
        else table[i] = T(std::uint64_t(i - lo) * top / (hi - lo));
    }
}

std::int16_t BuildReductionTable() {
    RasterPipelineState& s = gState;
    const RasterReadSummary sum = GetRasterReadSummary();
    const SourceShape shape = ShapeOfRead();
    const std::uint32_t bits = BitsPerSample();
    const std::uint64_t m = std::max<std::uint32_t>(sum.largestSample, 1);
    std::uint64_t S = m * s.factorV * s.factorH;
    PixelLayout& src = s.source;
    src = PixelLayout{};
    src.bits = 16;
    src.model = sum.colorModel ? sum.colorModel : kModelGray;
    src.alignment = 1;
    if (shape.alpha) {
        src.extraChannels = 1;
        src.extraPlacement = 1;
        src.extraKinds[0] = 2;
    }
    ComputePixelLayout(&src);
    // The sums hold the channels the file has; a colour model that names
    // more (or fewer) than those would read the band past its rows.
    if (src.components + src.extraChannels != s.samplesPerPixel) return kBadFileFormat;
    if (s.table != kNoHandle) FreeHandle(s.table);
    s.table = kNoHandle;
    s.shift = 0;
    if (s.request.kind == kPipelineLineArt) {
        s.threshold = std::uint32_t((S + 1) / 2);
        s.table = AllocateHandle(std::int32_t(S + 1));
        if (s.table == kNoHandle) return MemoryFailure();
        auto* t = DerefHandleAs<std::uint8_t>(s.table);
        for (std::uint64_t i = 0; i <= S; ++i) t[i] = i < s.threshold ? 0 : 0xFF;
        src.tableKind = 1;
        s.flags &= std::uint8_t(~kPipelineStraightBytes);
    } else {
        const bool straight = IsRasterReadTiff() && s.factorH == 1 && sum.samplesPerPixel < 4 && sum.extraSamples == 0 &&
                              bits == 8 && gCurveLevels.empty() && sum.photometric != 8;
        if (straight) s.flags |= kPipelineStraightBytes;
        else s.flags &= std::uint8_t(~kPipelineStraightBytes);
        if (!s.request.sixteenBit && PreferenceSet(kAppFlagsCoarseVerticalReduction) && S / s.factorV > 63) {
            s.flags &= std::uint8_t(~kPipelineRowsSummed);
            S /= s.factorV;
        }
        while (S > 511) S >>= 1, ++s.shift;
        std::uint32_t lo = 0, hi = std::uint32_t(S);
        bool isHandle = false;
        std::uint32_t value = 0;
        if (GetRasterTag(kTagDotRange, &isHandle, &value) && isHandle && value != 0 &&
            GetHandleSize(Handle(value)) == 8) {
            const auto* range = DerefHandleAs<std::uint32_t>(Handle(value));
            const std::uint64_t most = AllOnesOf(bits);
            lo = std::uint32_t((range[0] & 0xFF) * S / most);
            hi = std::uint32_t((range[1] & 0xFF) * S / most);
            hi = std::min<std::uint32_t>(hi, std::uint32_t(S));
            lo = std::min(lo, hi);
        }
        const bool wide = s.request.layout.bits == 16;
        s.table = AllocateHandle(std::int32_t((S + 1) * (wide ? 2 : 1)));
        if (s.table == kNoHandle) return MemoryFailure();
        if (wide) {
            FillRamp(DerefHandleAs<std::uint16_t>(s.table), std::uint32_t(S), lo, hi, 0xFFFF);
            src.tableKind = 2;
        } else {
            auto* t = DerefHandleAs<std::uint8_t>(s.table);
            FillRamp(t, std::uint32_t(S), lo, hi, 0xFF);
            // Grey for the screen: no entry is 0, so that only an empty
            // cell shows pure white.
            if (s.request.kind == kPipelineGrey && s.request.destination == kPipelineDestinationScreen)
                for (std::uint32_t i = 0; i <= S; ++i)
                    if (t[i] == 0) t[i] = 1;
            src.tableKind = 1;
        }
    }
    src.valueTable = s.table;
    src.valueShift = std::uint8_t(s.shift);
    // The row source reads by what was decided.
    RasterRowSource rows;
    rows.cellWidth = s.factorH;
    rows.cellLength = s.factorV;
    rows.trimmedWidth = s.trimmedWidth;
    rows.valuesPerRow = s.valuesPerRow;
    rows.sampleMask = s.sampleMaximum;
    if (bits == 8 || bits == 16) rows.sampleMask = std::uint32_t(AllOnesOf(bits));
    rows.inversionMask = s.inversionMask;
    rows.flags = (s.flags & kPipelineRowsSummed ? kRowsSummed : 0) | (s.flags & kPipelineStraightBytes ? kStraightBytes : 0);
    rows.responseCurve = gCurveLevels;
    rows.rowBuffer = s.rowBuffer;
    SetRasterRowSource(rows);
    return 0;
}

std::int16_t AllocateBandBuffers() {
    RasterPipelineState& s = gState;
    const std::uint64_t rowSize = std::uint64_t(s.valuesPerRow) * 2 + 2;
    auto fail = [&](std::int16_t e) {
        FreeBandBuffers();
        FreeScratchRow();
        s.capacity = 0;
        return e;
    };
    if (rowSize > 0x7FFFFFFF) return fail(kNoMemory);
    std::uint64_t capacity = s.request.budget ? std::max<std::uint64_t>(s.request.budget / rowSize, 1) : 1;
    while (capacity * rowSize > 0x7FFFFFFF) capacity /= 2;
    for (;;) {
        s.band = AllocateHandle(std::int32_t(capacity * rowSize));
        if (s.band != kNoHandle || capacity < 2) break;
        capacity /= 2;
    }
    if (s.band == kNoHandle) return fail(MemoryFailure());
    s.secondBand = AllocateHandle(std::int32_t(capacity * rowSize));
    if (s.secondBand == kNoHandle) return fail(MemoryFailure());
    if ((s.request.options & kPipelineScratchRow) && !s.scratch) {
        s.scratch = static_cast<std::uint16_t*>(AllocatePointerClear(std::int32_t(rowSize)));
        if (!s.scratch) return fail(MemoryFailure());
    }
    s.capacity = std::uint32_t(capacity);
    return 0;
}

std::int16_t BeginConversion() {
    PixelJob* job = gState.job;
    job->steps[0] = PixelStep{};
    job->steps[0].kind = 1;
    job->steps[0].purpose = gState.request.destination;
    job->steps[0].model = gState.request.model;
    job->stepCount = 1;
    return 0;
}

void PushReadContext() {
    ColorContextEntry context{};
    context.size = sizeof context;
    context.kind = kContextRasterRead;
    context.code = 0;
    GetRasterReadSubject(&context.subjectCode, &context.subject);
    if (AccessColorContextStack(kContextPush, &context) == 1) ++gState.contextsPushed;
}

// --- Band conversion ----------------------------------------------------------

// Repacks the job's current data into its destination layout when they
// differ, exchanging the buffers.
std::int16_t RepackToTarget(PixelJob* job) {
    if (!LayoutsDiffer(job->current, job->target) && job->current.components == job->target.components) return 0;
    if (!RepackPixels(&job->current, job->buffer, &job->target, job->secondBuffer)) return MemoryFailure();
    SwapPixelBuffers(job);
    job->current = job->target;
    return 0;
}

bool OnlyStepConvertsTo(const PixelJob* job, FourCharCode model, std::uint32_t code) {
    return job->stepCount == 1 && job->steps[0].kind == 1 && job->steps[0].model == model &&
           job->steps[0].purpose == code;
}

void FinishFastPath(PixelJob* job) {
    job->stepIndex = std::int16_t(job->stepIndex + 1);
    job->purpose = job->steps[0].purpose;
    job->model = job->steps[0].model;
}

// Line art: each sum at or above the threshold is a set bit.
bool PackLineArt(PixelJob* job) {
    const RasterPipelineState& s = gState;
    const PixelLayout& cur = job->current;
    if (job->stepCount != 1 || job->target.bits != 1 || job->model != kModelGray || cur.bits != 16) return false;
    const std::uint32_t per = cur.components + cur.extraChannels;
    auto* data = DerefHandleAs<std::uint8_t>(job->buffer);
    const std::uint32_t width = cur.width, packed = (width + 7) / 8;
    for (std::uint32_t y = 0; y < cur.rows; ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(data + std::size_t(y) * cur.rowBytes);
        std::uint8_t* out = data + std::size_t(y) * packed;  // never ahead of what is still to be read
        for (std::uint32_t byte = 0; byte < packed; ++byte) {
            std::uint8_t bitsOut = 0;
            for (std::uint32_t b = 0; b < 8; ++b) {
                const std::uint32_t x = byte * 8 + b;
                if (x < width && in[std::size_t(x) * per] >= s.threshold) bitsOut |= std::uint8_t(0x80 >> b);
            }
            out[byte] = job->target.inverted ? std::uint8_t(~bitsOut) : bitsOut;
        }
    }
    PixelLayout result{};
    result.width = cur.width;
    result.rows = cur.rows;
    result.model = kModelGray;
    result.bits = 1;
    result.alignment = 1;
    result.inverted = job->target.inverted;
    ComputePixelLayout(&result);
    job->current = result;
    FinishFastPath(job);
    return RepackToTarget(job) == 0;
}

std::uint8_t TableByte(const std::uint8_t* table, std::uint32_t size, std::uint32_t index) {
    return index < size ? table[index] : 0xFF;
}

// 8-bit destinations through the reduction table.
bool MapEightBit(PixelJob* job) {
    const RasterPipelineState& s = gState;
    const PixelLayout& cur = job->current;
    if (cur.bits != 16 || cur.tableKind != 1 || cur.valueTable == kNoHandle) return false;
    const auto* table = DerefHandleAs<std::uint8_t>(cur.valueTable);
    const std::uint32_t size = std::uint32_t(GetHandleSize(cur.valueTable));
    const std::uint32_t shift = cur.valueShift;
    const bool alpha = cur.extraChannels != 0;
    const std::uint32_t per = cur.components + cur.extraChannels;
    auto* data = DerefHandleAs<std::uint8_t>(job->buffer);
    const FourCharCode model = GetPipelineSourceModel();
    PixelLayout result{};
    result.width = cur.width;
    result.rows = cur.rows;
    result.bits = 8;
    result.alignment = 1;
    if (s.request.kind == kPipelineGrey && model == kModelGray &&
        OnlyStepConvertsTo(job, kModelGray, kPipelineDestinationScreen)) {
        result.model = kModelGray;
        result.inverted = 1;
        if (alpha) result.extraChannels = 1, result.extraPlacement = 1;
        ComputePixelLayout(&result);
        for (std::uint32_t y = 0; y < cur.rows; ++y) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(data + std::size_t(y) * cur.rowBytes);
            std::uint8_t* out = data + std::size_t(y) * result.rowBytes;
            for (std::uint32_t x = 0; x < cur.width; ++x) {
                const std::uint16_t v = in[std::size_t(x) * per];
                const std::uint16_t a = alpha ? in[std::size_t(x) * per + 1] : 0xFFFF;
                const std::uint8_t grey =
                    v == 0 || (a >> 8) == 0 ? 0xFF : std::uint8_t(255 - TableByte(table, size, v >> shift));
                if (alpha) {
                    out[x * 2] = grey;
                    out[x * 2 + 1] = std::uint8_t(a >> 8);
                } else {
                    out[x] = grey;
                }
            }
        }
    } else if (IsCallbackSubscribed(kCallbackPreviewColourRow) != 0 && (model == kModelCmyk || model == kModelRgb) &&
               OnlyStepConvertsTo(job, kModelRgb, kPipelineDestinationScreen)) {
        // Four bytes a pixel that a module brings into the screen's form.
        const bool cmyk = model == kModelCmyk;
        result.model = cmyk ? kModelCmyk : kModelRgb;
        if (!cmyk) result.leadingPad = 1;
        ComputePixelLayout(&result);
        if (!cmyk) {
            // The module's rows: a pad or alpha byte, then red, green, blue.
            result.model = kModelRgb;
        }
        for (std::uint32_t y = 0; y < cur.rows; ++y) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(data + std::size_t(y) * cur.rowBytes);
            std::vector<std::uint8_t> row(std::size_t(cur.width) * 4);
            for (std::uint32_t x = 0; x < cur.width; ++x) {
                const std::uint16_t* p = in + std::size_t(x) * per;
                std::uint8_t* o = row.data() + std::size_t(x) * 4;
                const bool clear = alpha && p[cur.components] == 0;
                if (cmyk) {
                    for (int c = 0; c < 4; ++c) o[c] = clear ? 0 : TableByte(table, size, p[c] >> shift);
                } else if (clear) {
                    o[0] = 0x00, o[1] = o[2] = o[3] = 0xFF;
                } else {
                    o[0] = alpha ? 0xFF : 0;
                    for (int c = 0; c < 3; ++c) o[1 + c] = TableByte(table, size, p[c] >> shift);
                }
            }
            PreviewColourRowRecord record{};
            record.pixels = cur.width;
            record.row = row.data();
            record.form = cmyk ? 0 : 1;
            DispatchModuleCallback(kTargetFirstEligible, kCallbackPreviewColourRow, &record);
            std::memcpy(data + std::size_t(y) * cur.width * 4, row.data(), row.size());
        }
        // After the module the rows are the screen's RGB.
        result = PixelLayout{};
        result.width = cur.width;
        result.rows = cur.rows;
        result.model = kModelRgb;
        result.bits = 8;
        result.alignment = 1;
        result.leadingPad = 1;
        ComputePixelLayout(&result);
    } else {
        return false;
    }
    job->current = result;
    FinishFastPath(job);
    return RepackToTarget(job) == 0;
}

// 8-bit destinations in the picture's own model, no conversion asked for,
// through a table that is the identity (the sums of single 8-bit samples):
// each value is its sum, a sum past the table 0, as the engine reads them.
bool CopySingleSums(PixelJob* job) {
    const PixelLayout& cur = job->current;
    const PixelLayout& target = job->target;
    if (cur.bits != 16 || cur.tableKind != 1 || cur.valueTable == kNoHandle || cur.valueShift != 0) return false;
    if (target.bits != 8 || target.components != cur.components || cur.extraChannels != 0 ||
        target.extraChannels != 0 || cur.leadingPad != 0 || cur.trailingPad != 0 || target.leadingPad != 0 ||
        target.trailingPad != 0 || cur.alignment != 1 || target.alignment != 1)
        return false;
    if (job->stepCount != 1 || job->steps[0].kind != 1 || job->steps[0].model != job->model) return false;
    // A module that watches the job's steps sees them run by the engine.
    if (IsCallbackSubscribed(kCallbackPixelJob) != 0 || job->secondBuffer == kNoHandle) return false;
    const auto* table = DerefHandleAs<std::uint8_t>(cur.valueTable);
    const std::uint32_t size = std::uint32_t(GetHandleSize(cur.valueTable));
    if (size == 0 || size > 256) return false;
    for (std::uint32_t i = 0; i < size; ++i)
        if (table[i] != i) return false;
    PixelLayout result = target;
    result.model = job->model;
    result.width = cur.width;
    result.rows = cur.rows;
    ComputePixelLayout(&result);
    const std::size_t n = std::size_t(cur.width) * cur.components;
    if (std::uint64_t(GetHandleSize(job->secondBuffer)) < std::uint64_t(result.rowBytes) * cur.rows &&
        !ResizeHandle(job->secondBuffer, std::int32_t(std::uint64_t(result.rowBytes) * cur.rows)))
        return false;
    const std::uint8_t flip = cur.inverted != target.inverted ? 0xFF : 0;
    const auto* data = DerefHandleAs<std::uint8_t>(job->buffer);
    auto* outData = DerefHandleAs<std::uint8_t>(job->secondBuffer);
    for (std::uint32_t y = 0; y < cur.rows; ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(data + std::size_t(y) * cur.rowBytes);
        std::uint8_t* out = outData + std::size_t(y) * result.rowBytes;
        std::size_t i = 0;
#if defined(__SSE2__)
        // Sixteen values at a time: those below the table's size kept (an
        // unsigned comparison by signed ones, the sign bits flipped), then
        // packed into bytes, which they all fit.
        const __m128i sign = _mm_set1_epi16(std::int16_t(0x8000));
        const __m128i limit = _mm_set1_epi16(std::int16_t(size ^ 0x8000));
        const __m128i flipBytes = _mm_set1_epi8(char(flip));
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
            const __m128i keptA = _mm_and_si128(a, _mm_cmplt_epi16(_mm_xor_si128(a, sign), limit));
            const __m128i keptB = _mm_and_si128(b, _mm_cmplt_epi16(_mm_xor_si128(b, sign), limit));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_xor_si128(_mm_packus_epi16(keptA, keptB), flipBytes));
        }
#endif
        for (; i < n; ++i) out[i] = std::uint8_t((in[i] < size ? std::uint8_t(in[i]) : 0) ^ flip);
    }
    SwapPixelBuffers(job);
    job->target.model = job->model;
    job->current = result;
    FinishFastPath(job);
    return true;
}

// 16-bit destinations in the picture's own model: each value 65,535 - the
// table's, so light; the alpha clears a pixel to white.
bool MapSixteenBit(PixelJob* job) {
    PixelLayout& cur = job->current;
    if (GetRasterReadSummary().samplesPerPixel == 0) return false;
    if (cur.bits != 16 || cur.tableKind != 2 || cur.valueTable == kNoHandle) return false;
    // Only where no model conversion is asked for.
    if (job->stepCount != 1 || job->steps[0].kind != 1 || job->steps[0].model != job->model) return false;
    const auto* table = DerefHandleAs<std::uint16_t>(cur.valueTable);
    const std::uint32_t entries = std::uint32_t(GetHandleSize(cur.valueTable)) / 2;
    const std::uint32_t shift = cur.valueShift, comps = cur.components;
    const bool alpha = cur.extraChannels != 0;
    const std::uint32_t per = comps + cur.extraChannels;
    auto* data = DerefHandleAs<std::uint8_t>(job->buffer);
    PixelLayout result{};
    result.width = cur.width;
    result.rows = cur.rows;
    result.model = job->model;
    result.bits = 16;
    result.alignment = 1;
    result.inverted = 1;
    ComputePixelLayout(&result);
    for (std::uint32_t y = 0; y < cur.rows; ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(data + std::size_t(y) * cur.rowBytes);
        auto* out = reinterpret_cast<std::uint16_t*>(data + std::size_t(y) * result.rowBytes);
        for (std::uint32_t x = 0; x < cur.width; ++x) {
            const std::uint16_t* p = in + std::size_t(x) * per;
            const bool clear = alpha && p[comps] == 0;
            for (std::uint32_t c = 0; c < comps; ++c) {
                const std::uint32_t i = p[c] >> shift;
                out[std::size_t(x) * comps + c] = clear ? 0xFFFF : std::uint16_t(65535 - (i < entries ? table[i] : 0xFFFF));
            }
        }
    }
    cur = result;
    FinishFastPath(job);
    return RepackToTarget(job) == 0;
}

std::int16_t ConvertBandWork() {
    RasterPipelineState& s = gState;
    PixelJob* job = s.job;
    if (!job) return kNoMemory;
    job->model = GetPipelineSourceModel();
    job->purpose = kPipelineDestinationOwnSpace;
    job->buffer = s.band;
    job->secondBuffer = s.secondBand;
    job->current = s.source;
    job->stepIndex = 0;
    job->current.width = job->target.width = s.width;
    job->current.rows = job->target.rows = s.rowsInBand;
    ComputePixelLayout(&job->current);
    ComputePixelLayout(&job->target);
    // The row source gives the alpha as a byte; the layouts read 16 bits.
    if (job->current.extraChannels != 0) {
        auto* values = DerefHandleAs<std::uint16_t>(job->buffer);
        const std::uint32_t per = job->current.components + job->current.extraChannels;
        const std::size_t n = std::size_t(s.width) * s.rowsInBand;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint16_t& a = values[i * per + job->current.components];
            a = std::uint16_t((a & 0xFF) * 257);
        }
    }
    bool done = false;
    if (!(s.request.options & kPipelineNoFastPaths)) {
        switch (job->target.bits) {
            case 1: done = PackLineArt(job); break;
            case 8: done = MapEightBit(job) || CopySingleSums(job); break;
            case 16: done = MapSixteenBit(job); break;
            default: break;
        }
    }
    if (!done) {
        // Grey for the screen keeps 1 in the table's first entry so that the
        // fast path can tell an empty cell apart; the engine has no such
        // test, so for it the empty cell reads 0 and stays white.
        const bool greyScreen = s.request.kind == kPipelineGrey && s.request.destination == kPipelineDestinationScreen &&
                                job->current.valueTable == s.table && job->current.tableKind == 1 && s.table != kNoHandle;
        std::uint8_t first = 0;
        if (greyScreen) std::swap(first, DerefHandleAs<std::uint8_t>(s.table)[0]);
        // The engine's own errors are not the step's.
        RunPixelJob(job);
        if (greyScreen) DerefHandleAs<std::uint8_t>(s.table)[0] = first;
    }
    s.band = job->buffer;
    s.secondBand = job->secondBuffer;
    if (s.request.options & kPipelineOneChannel) return ExtractRasterChannel();
    return 0;
}

}  // namespace

// --- The module protocol --------------------------------------------------------

bool NotifyBeforePipelineStep(std::uint32_t step, void* argument, std::int16_t* result) {
    if (IsCallbackSubscribed(kCallbackPipelineStepBefore) == 0) {
        if (result) *result = 0;
        return false;
    }
    PipelineStepRecord record{};
    record.step = step;
    record.argument = argument;
    DispatchModuleCallback(kTargetEveryone, kCallbackPipelineStepBefore, &record);
    std::int16_t r = record.result;
    if (record.handled && r == 0) r = NotifyAfterPipelineStep(step);
    if (result) *result = r;
    return record.handled != 0;
}

std::int16_t NotifyAfterPipelineStep(std::uint32_t step) {
    if (IsCallbackSubscribed(kCallbackPipelineStepAfter) == 0) return 0;
    PipelineStepRecord record{};
    record.step = step;
    DispatchModuleCallback(kTargetEveryone, kCallbackPipelineStepAfter, &record);
    return record.result;
}

// --- The set-up ------------------------------------------------------------------

std::int16_t ResetPipelineBuffers() {
    return RunStep(kStepResetBuffers, nullptr, [] {
        RasterPipelineState& s = gState;
        if (s.rowBuffer) FreePointer(s.rowBuffer);
        s.rowBuffer = nullptr;
        FreeBandBuffers();
        if (s.job) FreePointer(s.job);
        s.job = nullptr;
        if (s.referenceRow) FreePointer(s.referenceRow);
        s.referenceRow = nullptr;
        if (s.table != kNoHandle) FreeHandle(s.table);
        s.table = kNoHandle;
        FreeScratchRow();
        s.ready = false;
        // The row source must not read from the freed row buffer.
        RasterRowSource rows = GetRasterRowSource();
        rows.rowBuffer = nullptr;
        SetRasterRowSource(rows);
        return std::int16_t(0);
    });
}

std::uint32_t TakePipelineContexts() {
    const std::uint32_t n = gState.contextsPushed;
    gState.contextsPushed = 0;
    return n;
}

std::int16_t PicturePipeline(const PipelineRequest& request) {
    PipelineRequest argument = request;
    std::int16_t result = 0;
    if (NotifyBeforePipelineStep(kStepSetUp, &argument, &result)) return result;
    if (!IsRasterReadOpen()) return kNoMemory;
    RasterPipelineState& s = gState;
    if (const std::int16_t e = ResetPipelineBuffers()) return e;
    s.request = argument;
    s.flags = (GetRasterReadSummary().readingFlags & kRasterInvertSamples) ? kPipelineInvert : 0;
    s.rowsDelivered = s.rowsInBand = 0;
    struct Entry {
        std::uint32_t step;
        std::int16_t (*work)();
    };
    static const Entry kFirst[] = {
        {kStepDestinationModel, ResolveDestinationModel}, {kStepNewJob, NewConversionJob},
        {kStepThresholding, ChooseThresholding},          {kStepReductionFactors, ChooseFactors},
        {kStepResponseCurve, ConvertResponseCurve},       {kStepSampleMaximum, ChooseSampleMaximum},
        {kStepRowBuffers, AllocateRowBuffers},
    };
    for (const Entry& e : kFirst) {
        if (const std::int16_t r = RunStep(e.step, nullptr, e.work)) return r;
        // The factors are the cell tags', also when a module chose them.
        if (e.step == kStepReductionFactors) {
            s.factorH = std::max<std::uint32_t>(GetRasterTagValue(kTagCellWidth), 1);
            s.factorV = std::max<std::uint32_t>(GetRasterTagValue(kTagCellLength), 1);
        }
    }
    ResetRasterStrips();
    static const Entry kSecond[] = {
        {kStepReducedSize, ComputeReducedSize},
        {kStepReductionTable, BuildReductionTable},
        {kStepBandBuffers, AllocateBandBuffers},
    };
    for (const Entry& e : kSecond)
        if (const std::int16_t r = RunStep(e.step, nullptr, e.work)) return r;
    if (!s.job) return kNoMemory;  // a module that performed step 5 made none
    if (const std::int16_t r = RunStep(kStepBeginConversion, nullptr, BeginConversion)) return r;
    PushReadContext();
    s.ready = true;
    return NotifyAfterPipelineStep(kStepSetUp);
}

// --- Band reading ------------------------------------------------------------------

std::int16_t InsertConversionStep(const PixelStep& step) {
    PixelStep argument = step;
    return RunStep(kStepInsertConversion, &argument, [&argument]() -> std::int16_t {
        PixelJob* job = gState.job;
        if (!job || job->stepCount < 1 || job->stepCount >= kMaxPixelSteps) return kNoMemory;
        const std::int16_t last = std::int16_t(job->stepCount - 1);
        job->steps[last + 1] = job->steps[last];
        job->steps[last] = argument;
        ++job->stepCount;
        return 0;
    });
}

std::int16_t SetReadWindow(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    RasterReadWindow window{left, top, width, height};
    return RunStep(kStepReadWindow, &window, [&window]() -> std::int16_t {
        RasterPipelineState& s = gState;
        if (!s.ready) return kNoMemory;
        const std::int64_t rw = s.reducedWidth, rh = s.reducedHeight;
        std::int64_t l = window.left, t = window.top, w = std::max(window.width, 0), h = std::max(window.height, 0);
        if (l < 0 || l > rw) l = 0;
        if (t < 0 || t > rh) t = 0;
        if (l + w > rw) w = rw - l;
        if (t + h > rh) h = rh - t;
        if (!s.scratch && (l != 0 || w < rw)) {
            const std::uint64_t rowSize = std::uint64_t(s.valuesPerRow) * 2 + 2;
            s.scratch = static_cast<std::uint16_t*>(AllocatePointerClear(std::int32_t(rowSize)));
            if (!s.scratch) return MemoryFailure();
        }
        s.left = std::uint32_t(l), s.top = std::uint32_t(t), s.width = std::uint32_t(w);
        s.bottom = std::uint32_t(t + h);
        return 0;
    });
}

std::int16_t FinishConversionChain() {
    return RunStep(kStepFinishChain, nullptr, []() -> std::int16_t {
        RasterPipelineState& s = gState;
        PixelJob* job = s.job;
        if (!job) return kNoMemory;
        const bool greyFirst = job->stepCount > 0 && job->steps[0].kind == 1 && job->steps[0].model == kModelGray;
        if (s.request.kind == kPipelineGrey && GetPipelineSourceModel() != kModelGray && !greyFirst &&
            job->stepCount < kMaxPixelSteps) {
            for (std::int16_t i = job->stepCount; i > 0; --i) job->steps[i] = job->steps[i - 1];
            job->steps[0] = PixelStep{};
            job->steps[0].kind = 1;
            job->steps[0].purpose = kPipelineDestinationOwnSpace;
            job->steps[0].model = kModelGray;
            ++job->stepCount;
        }
        s.flags |= kPipelineChainFinished;
        return 0;
    });
}

std::int16_t ExtractRasterChannel() {
    std::int16_t result = 0;
    if (NotifyBeforePipelineStep(kStepExtractChannel, nullptr, &result)) return result;
    RasterPipelineState& s = gState;
    PixelJob* job = s.job;
    if (!job) return kNoMemory;
    const std::int32_t channel = s.request.channel;
    if (channel < 0 || channel >= job->current.components) return kNoMemory;
    PixelLayout plain{};
    plain.width = job->current.width;
    plain.rows = job->current.rows;
    plain.model = job->current.model;
    plain.bits = 8;
    plain.alignment = 1;
    plain.inverted = job->current.inverted;
    ComputePixelLayout(&plain);
    if (!RepackPixels(&job->current, job->buffer, &plain, job->secondBuffer)) return MemoryFailure();
    SwapPixelBuffers(job);
    auto* data = DerefHandleAs<std::uint8_t>(job->buffer);
    const std::size_t n = std::size_t(plain.width) * plain.rows;
    for (std::size_t i = 0; i < n; ++i) data[i] = data[i * plain.components + std::size_t(channel)];
    PixelLayout one{};
    one.width = plain.width;
    one.rows = plain.rows;
    one.model = kModelGray;
    one.bits = 8;
    one.alignment = 1;
    one.inverted = plain.inverted;
    ComputePixelLayout(&one);
    job->current = one;
    s.band = job->buffer;
    s.secondBand = job->secondBuffer;
    NotifyAfterPipelineStep(kStepExtractChannel);
    return 0;
}

std::int16_t ConvertRasterBand() { return RunStep(kStepConvertBand, nullptr, ConvertBandWork); }

std::int16_t ReadRasterBand(RasterBandRequest* request) {
    if (!request) return kNoMemory;
    return RunStep(kStepReadBand, request, [request]() -> std::int16_t {
        RasterPipelineState& s = gState;
        if (!IsRasterReadOpen() || !s.ready) return kNoMemory;
        if (!(s.flags & kPipelineChainFinished))
            if (const std::int16_t e = FinishConversionChain()) return e;
        request->band = kNoHandle;
        request->rows = 0;
        if (request->flags & kBandSkipRow) {
            if (const std::int16_t e = ReadRasterCellRow(nullptr)) return e;
            ++s.rowsDelivered;
            request->rows = 1;
            return 0;
        }
        if (s.rowsDelivered >= s.bottom) return 0;
        if (s.rowsDelivered < s.top) {
            s.flags |= kPipelineSkipping;
            while (s.rowsDelivered < s.top) {
                const std::int16_t e = ReadRasterCellRow(nullptr);
                if (e) {
                    s.flags &= std::uint8_t(~kPipelineSkipping);
                    return e;
                }
                ++s.rowsDelivered;
            }
            s.flags &= std::uint8_t(~kPipelineSkipping);
        }
        // The band buffer may have been exchanged for a smaller one by the
        // last conversion: it must hold the band's sums.
        const std::uint32_t n = std::min(s.capacity, s.bottom - s.rowsDelivered);
        const std::size_t pitch = std::size_t(s.width) * s.samplesPerPixel;
        const std::uint64_t need = std::uint64_t(std::max<std::uint32_t>(s.capacity, 1)) * (std::uint64_t(s.valuesPerRow) * 2 + 2);
        for (Handle h : {s.band, s.secondBand})
            if (std::uint64_t(GetHandleSize(h)) < need && !ResizeHandle(h, std::int32_t(need))) return MemoryFailure();
        LockHandle(s.band);
        s.rowsInBand = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            auto* row = DerefHandleAs<std::uint16_t>(s.band) + pitch * i;
            std::int16_t e;
            if (s.scratch) {
                e = ReadRasterCellRow(s.scratch);
                if (!e) std::memcpy(row, s.scratch + std::size_t(s.left) * s.samplesPerPixel, pitch * 2);
            } else {
                e = ReadRasterCellRow(row);
            }
            if (e) {
                UnlockHandle(s.band);
                return e;
            }
            ++s.rowsDelivered;
            ++s.rowsInBand;
        }
        UnlockHandle(s.band);
        if (const std::int16_t e = ConvertRasterBand()) return e;
        request->band = s.band;
        request->rows = n;
        return 0;
    });
}

// --- Queries ------------------------------------------------------------------------

FourCharCode GetPipelineSourceModel() {
    if (!IsRasterReadOpen()) return 0;
    const FourCharCode model = GetRasterReadSummary().colorModel;
    return model ? model : kModelGray;
}

const RasterPipelineState& GetRasterPipelineState() { return gState; }

RasterPipelineSize GetRasterPipelineSize() {
    const RasterPipelineState& s = gState;
    RasterPipelineSize size;
    if (!s.ready) return size;
    size.width = s.width;
    size.height = s.bottom - s.top;
    size.kind = s.request.kind;
    PixelLayout l = s.request.layout;
    l.width = 1, l.rows = 1;
    ComputePixelLayout(&l);
    size.bytesPerPixel = l.bits == 1 ? 0 : l.bytesPerPixel;
    return size;
}

std::uint32_t ChooseReductionFactor(Fixed resolution, Fixed target, std::uint32_t cell, bool keepTarget) {
    cell = std::max<std::uint32_t>(cell, 1);
    if (target <= 0 || resolution <= 0) return cell;
    const std::int64_t res = resolution, want = target;
    std::int64_t f = 0;
    if (keepTarget) {
        f = 2 * std::int64_t(cell);
        while (res / f >= want) f += cell;
    } else {
        f = cell;
        std::int64_t best = 0x7FFFFFFF;
        for (;;) {
            const std::int64_t distance = std::abs(want - res / f);
            if (distance >= best) break;
            best = distance;
            f += cell;
        }
    }
    return std::uint32_t(std::max<std::int64_t>(f - cell, cell));
}

void LimitReductionFactors(std::uint32_t largest, std::uint32_t* h, std::uint32_t* v) {
    // Lowering only while both exceed 1 would leave a 2 x 1 block of 16-bit
    // samples overflowing its sum: the larger is lowered until it fits.
    while ((*h > 1 || *v > 1) && std::uint64_t(largest) * *h * *v > 0xFFFF) {
        if (*h == *v) --*h, --*v;
        else if (*h > *v) --*h;
        else --*v;
    }
}

std::uint32_t DensityToLevel(std::uint32_t density, std::uint32_t unit, std::uint32_t m) {
    std::uint64_t d = density;
    if (unit == 1) {
        d *= 10;
    } else if (unit > 2) {
        std::uint64_t divisor = 1;
        for (std::uint32_t i = 2; i < unit && divisor < 10000000000ull; ++i) divisor *= 10;
        d = (d + divisor / 2) / divisor;
    }
    const std::uint64_t w = d / 100, r = d % 100;
    if (w >= 3) return m;
    static std::uint8_t exps[100] = {};
    static bool loaded = false;
    if (!loaded) {
        for (int k = 1; k < 100; ++k) {
            double x = 256.0;
            for (int i = 0; i < k; ++i) x /= 1.023292992280754;  // 10^(1/100)
            exps[k] = std::uint8_t(x + 0.5);
        }
        if (Handle table = LoadResourceByType(MakeFourCharCode("EXPS"), 100); table && GetHandleSize(table) >= 100)
            std::memcpy(exps, DerefHandle(table), 100);
        loaded = true;
    }
    std::uint64_t t = r == 0 ? std::uint64_t(m) * 65536 : std::uint64_t(exps[r]) * m * 256;
    if (w == 1) t /= 10;
    else if (w == 2) t /= 100;
    return std::uint32_t(m - std::min<std::uint64_t>(t >> 16, m));
}
