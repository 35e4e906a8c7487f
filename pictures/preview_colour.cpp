#include "pictures/preview_colour.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_helpers.h"
#include "colour/value_conversion.h"
#include "model/item_services.h"
#include "pictures/bitmap_rows.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"

namespace {

constexpr std::int32_t kNoStep = -192;
constexpr FourCharCode kTypeTransfer = MakeFourCharCode("XFER");
constexpr std::uint16_t kItemNoBackground = 0x0001;  // its background colour is None

struct ProcessingState {
    PictureBoxRecord* box = nullptr;
    bool applied = false;
    bool drawInPictureColor = false;
    std::uint16_t colorClass = 0;
    Handle data = kNoHandle;
    Handle savedTable = kNoHandle;  // the table's red, green, blue triples
    Handle savedData = kNoHandle;   // the whole data of a direct-colour picture
};

ProcessingState gState;

std::int32_t MemoryErrorOr(std::int32_t fallback) {
    const MemoryError e = GetMemoryError();
    return e != 0 ? e : fallback;
}

// The colour class of the data's bitmap; 0 for a metafile or damaged data.
std::uint16_t DataColorClass(Handle data) {
    const std::int32_t size = GetHandleSize(data);
    if (size < kBitmapInfoOffset + 40) return 0;
    if (DerefHandleAs<const ConvertedPictureHeader>(data)->kind != kPictureKindBitmap) return 0;
    return ClassifyBitmapHeader(DerefHandleAs<const std::uint8_t>(data) + kBitmapInfoOffset,
                                std::size_t(size - kBitmapInfoOffset));
}

void RgbOfColor(std::uint16_t colorId, std::int32_t shade, std::uint16_t* rgb) {
    rgb[0] = rgb[1] = rgb[2] = 0xFFFF;
    GetColorRgbById(rgb, colorId, shade);
}

// The steps the box's settings ask for, in the order they run.
std::vector<PixelStep> BuildSteps(PictureBoxRecord* box, bool grey, std::int16_t options) {
    std::vector<PixelStep> steps;
    const FourCharCode sourceModel = grey ? kModelGray : kModelRgb;
    PixelStep step{};
    if (AddNegativeStep(box, &step) == 0) {
        step.model = sourceModel;
        steps.push_back(step);
    }
    if (BuildContrastTable(box, &step) == 0) steps.push_back(step);
    if (grey) {
        std::uint16_t picture[3] = {0, 0, 0}, background[3] = {0xFFFF, 0xFFFF, 0xFFFF};
        const std::int16_t mode = GetOutputMode();
        const bool blackAndWhite =
            mode == kOutputPostScript || (mode <= 0 && (options & kPreviewGreyMayBeBlackAndWhite) &&
                                          (box->pictureFlags & kPictureColorizeGrey) && !GetOneBitTargetFlag());
        if (!blackAndWhite) {
            RgbOfColor(GetPictureColor(box), GetPictureField(box, picture_fields::kShade), picture);
            if (!(box->flags & kItemNoBackground))
                RgbOfColor(box->backgroundColor, std::int32_t(box->backgroundShade), background);
        }
        // Level 0 is no ink: the background; level 255 the picture colour.
        if (BuildColorizeStep(kModelRgb, picture, background, true, &step) == 0) steps.push_back(step);
    } else {
        PixelStep convert{};
        convert.kind = 1;
        convert.model = kModelRgb;
        convert.purpose = kPurposePixelStep;
        steps.push_back(convert);
    }
    return steps;
}

void FreeSteps(std::vector<PixelStep>& steps) {
    for (PixelStep& s : steps)
        if (s.table) FreeHandle(s.table);
    steps.clear();
}

// A job over `count` pixels of the source model, 8 bits, into 8-bit RGB.
PixelJob MakeJob(FourCharCode model, std::uint32_t count, const std::vector<PixelStep>& steps) {
    return MakeRowPixelJob(model, count, steps, kModelRgb);
}

// Runs the steps over the pixels in place: `source` holds one byte per pixel
// (grey) or red, green, blue; `triples` receives red, green, blue. The two
// work handles are kept between calls.
bool RunSteps(const PixelJob& pattern, const std::uint8_t* source, std::uint32_t count, std::uint32_t components,
              std::uint8_t* triples, Handle* work, Handle* second) {
    const auto bytes = std::int32_t(count * components);
    if (*work == kNoHandle) *work = AllocateHandle(std::max(bytes, 1));
    if (*work == kNoHandle) return false;
    if (GetHandleSize(*work) < bytes) {
        ReallocateHandleData(*work, bytes);
        if (GetHandleSize(*work) < bytes) return false;
    }
    std::memcpy(DerefHandle(*work), source, std::size_t(bytes));
    PixelJob job = pattern;
    job.buffer = *work;
    job.secondBuffer = *second;
    const std::int32_t error = RunPixelJob(&job);
    *work = job.buffer;
    *second = job.secondBuffer;
    if (error != 0 || job.current.components != 3 || job.current.bits != 8) return false;
    const auto* out = DerefHandleAs<const std::uint8_t>(job.buffer);
    if (!out || std::uint32_t(GetHandleSize(job.buffer)) < job.current.firstComponentOffset + count * job.current.bytesPerPixel)
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
        std::memcpy(triples + 3 * i, out + job.current.firstComponentOffset + i * job.current.bytesPerPixel, 3);
    return true;
}

// Indexed pictures: the colour table goes through the steps.
void ProcessColorTable(Handle data, bool grey, const PixelJob& pattern, std::int32_t count) {
    std::vector<std::uint8_t> source(std::size_t(count) * 3), triples(std::size_t(count) * 3);
    PictureTableToRgb(data, triples.data());
    if (CopyBytesToNewHandle(triples.data(), &gState.savedTable, std::int32_t(triples.size())) != 0) {
        gState.savedTable = kNoHandle;
        return;
    }
    if (grey) PictureTableToGrey(data, source.data());
    else source = triples;
    Handle work = kNoHandle, second = kNoHandle;
    if (RunSteps(pattern, source.data(), std::uint32_t(count), grey ? 1 : 3, triples.data(), &work, &second))
        RgbToPictureTable(triples.data(), data);
    if (work) FreeHandle(work);
    if (second) FreeHandle(second);
}

// Keeps a copy of the whole data to put back after drawing.
bool SaveData(Handle data) {
    const std::int32_t size = GetHandleSize(data);
    Handle copy = kNoHandle;
    if (size <= 0 || CopyBytesToNewHandle(DerefHandle(data), &copy, size) != 0) return false;
    gState.savedData = copy;
    return true;
}

// Direct-colour pictures: every row goes through the steps, after the whole
// data is saved; without a saved copy the picture is left as it is.
void ProcessRows(Handle data, const PixelJob& pattern, const BitmapRowLayout& layout) {
    if (!SaveData(data)) return;
    std::vector<std::uint8_t> source(std::size_t(layout.width) * 3), triples(source.size());
    Handle work = kNoHandle, second = kNoHandle;
    std::int32_t position = FirstBitmapRowPosition(layout);
    for (std::int32_t y = 0; y < layout.height; ++y) {
        if (ReadBitmapRow(data, &position, 0, -1, source.data()) != layout.width) break;
        if (!RunSteps(pattern, source.data(), std::uint32_t(layout.width), 3, triples.data(), &work, &second)) break;
        if (WriteBitmapRow(triples.data(), data, position) == 0) break;
    }
    if (work) FreeHandle(work);
    if (second) FreeHandle(second);
}

}  // namespace

PixelJob MakeRowPixelJob(FourCharCode model, std::uint32_t count, const std::vector<PixelStep>& steps,
                         FourCharCode target) {
    PixelJob job{};
    job.size = sizeof job;
    job.model = model;
    job.current.width = count;
    job.current.rows = 1;
    job.current.model = model;
    job.current.bits = 8;
    job.current.alignment = 1;
    job.target = job.current;
    job.target.model = target;
    for (const PixelStep& s : steps) AddPixelStep(&job, s);
    return job;
}

std::uint16_t GetDataColorClass(Handle data) { return DataColorClass(data); }

bool IsPreviewColorProcessingApplied() { return gState.applied; }
PictureBoxRecord* GetPreviewColorProcessingBox() { return gState.applied ? gState.box : nullptr; }
bool GetPreviewColorResultFlag() { return gState.drawInPictureColor; }
void ClearPreviewColorResultFlag() { gState.drawInPictureColor = false; }

std::int32_t AddNegativeStep(PictureBoxRecord* box, PixelStep* out) {
    if (!box || !(box->pictureFlags & kPictureNegative)) return kNoStep;
    *out = PixelStep{};
    out->kind = 4;
    out->model = kModelRgb;
    out->bits = 8;
    return 0;
}

std::int32_t BuildColorizeStep(FourCharCode model, const std::uint16_t* pictureColor,
                               const std::uint16_t* backgroundColor, bool inverted, PixelStep* out) {
    const std::uint32_t n = model == kModelCmyk ? 4 : model == kModelGray ? 1 : 3;
    Handle table = AllocateHandle(std::int32_t(256 * n));
    if (table == kNoHandle) return MemoryErrorOr(kMemoryFull);
    auto* t = DerefHandleAs<std::uint8_t>(table);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint64_t level = inverted ? 257 * i : 65535 - 257 * i;
        for (std::uint32_t c = 0; c < n; ++c)
            t[i * n + c] = std::uint8_t((pictureColor[c] * level + backgroundColor[c] * (65535 - level)) >> 24);
    }
    *out = PixelStep{};
    out->kind = 2;
    out->model = model;
    out->bits = 8;
    out->table = table;
    return 0;
}

std::int32_t BuildContrastTable(PictureBoxRecord* box, PixelStep* out) {
    if (!box || box->content == kNoHandle) return kNoStep;
    const std::uint8_t kind = box->pictureSettings[picture_fields::kContrastKind];
    if (kind < 1 || kind > 3) return kNoStep;
    const std::uint16_t colorClass = DataColorClass(box->content);
    const bool grey = colorClass == 1 || colorClass == 2;
    // The source curves: one for every component, or four of the picture's own.
    std::uint8_t curves[4][256];
    if (kind != 3) {
        const Handle curve = LoadResourceByType(kTypeTransfer, kind);
        if (curve == kNoHandle || GetHandleSize(curve) < 256) {
            if (curve != kNoHandle) ReleaseResourceHandle(curve);
            return kNoStep;
        }
        for (auto& c : curves) std::memcpy(c, DerefHandle(curve), 256);
        ReleaseResourceHandle(curve);
    } else {
        const std::int32_t size = GetHandleSize(box->content);
        const std::int32_t stored = grey ? 256 : 1024;
        if (size < stored) return kNoStep;
        const std::uint8_t* end = DerefHandleAs<const std::uint8_t>(box->content) + size;
        if (grey) {
            for (auto& c : curves) std::memcpy(c, end - 256, 256);
        } else {
            // Kept as the fourth component's curve, then the first three.
            std::memcpy(curves[3], end - 1024, 256);
            for (int c = 0; c < 3; ++c) std::memcpy(curves[c], end - 768 + 256 * c, 256);
        }
    }
    FourCharCode model = kModelGray;
    const std::uint8_t contrastModel = box->pictureSettings[picture_fields::kContrastModel];
    if (!grey) model = contrastModel == 0 ? kModelHsb : contrastModel == 3 ? kModelCmyk : kModelRgb;
    if (!grey && contrastModel == 2) {
        // Curves on cyan, magenta and yellow seen as curves on red, green, blue.
        std::uint8_t cmy[3][256];
        std::memcpy(cmy, curves, sizeof cmy);
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v) curves[c][v] = std::uint8_t(255 - cmy[c][255 - v]);
    }
    Handle table = AllocateHandleClear(1024);
    if (table == kNoHandle) return MemoryErrorOr(kMemoryFull);
    auto* t = DerefHandleAs<std::uint8_t>(table);
    const int count = grey ? 1 : model == kModelCmyk ? 4 : 3;
    for (int c = 0; c < count; ++c) std::memcpy(t + 256 * c, curves[c], 256);
    *out = PixelStep{};
    out->kind = 3;
    out->model = model;
    out->bits = 8;
    out->table = table;
    return 0;
}

void ApplyPreviewColorProcessing(PictureBoxRecord* box, std::int16_t options) {
    if (!box || box->content == kNoHandle || gState.applied) {
        gState.drawInPictureColor = false;
        return;
    }
    gState = ProcessingState{};
    gState.applied = true;
    gState.box = box;
    gState.data = box->content;
    gState.colorClass = DataColorClass(box->content);
    const bool postScript = GetOutputMode() == kOutputPostScript;
    switch (gState.colorClass) {
        case 0: return;
        case 1: {
            const bool plain = (options & kPreviewLineArtMayBePlain) && !postScript &&
                               (GetPictureColor(box) == 0 || GetPictureField(box, picture_fields::kShade) == 0);
            if (!plain && !postScript) gState.drawInPictureColor = true;
            return;
        }
        default: break;
    }
    BitmapRowLayout layout;
    if (!GetBitmapRowLayout(box->content, &layout)) return;
    const bool grey = gState.colorClass == 2;
    std::vector<PixelStep> steps = BuildSteps(box, grey, options);
    // Colour with neither negative nor contrast is shown as it is.
    if (!grey && steps.size() == 1) return FreeSteps(steps);
    const PixelJob pattern = MakeJob(grey ? kModelGray : kModelRgb, 1, steps);
    if (gState.colorClass <= 3) {
        const std::int32_t count = layout.colors;
        if (count <= 0) return FreeSteps(steps);
        PixelJob job = pattern;
        job.current.width = job.target.width = std::uint32_t(count);
        ProcessColorTable(box->content, grey, job, count);
    } else {
        PixelJob job = pattern;
        job.current.width = job.target.width = std::uint32_t(layout.width);
        ProcessRows(box->content, job, layout);
    }
    FreeSteps(steps);
}

void RestorePreviewColors() {
    if (!gState.applied) return;
    const Handle data = gState.data;
    const bool dataLive = data != kNoHandle && GetHandleSize(data) > 0;
    if (gState.savedTable) {
        if (dataLive) RgbToPictureTable(DerefHandleAs<const std::uint8_t>(gState.savedTable), data);
        FreeHandle(gState.savedTable);
    }
    if (gState.savedData) {
        const std::int32_t size = GetHandleSize(gState.savedData);
        if (dataLive && (GetHandleSize(data) == size || ResizeHandle(data, size) ||
                         (ReallocateHandleData(data, size), GetHandleSize(data) == size)))
            std::memcpy(DerefHandle(data), DerefHandle(gState.savedData), std::size_t(size));
        FreeHandle(gState.savedData);
    }
    gState = ProcessingState{};
}
