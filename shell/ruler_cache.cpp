#include "shell/ruler_cache.h"

#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/offscreen.h"
#include "shell/rulers.h"
#include "system/draw/draw.h"

namespace {

struct RulerImage {
    Handle buffer = kNoHandle;
    std::vector<std::int32_t> record;
};

RulerImage gImages[2];

// While a strip's drawing is written down: the record and the procedures
// the port had.
std::vector<std::int32_t>* gRecord = nullptr;
const DrawingProcs* gForward = nullptr;
bool gUnkept = false;

void PushPortState(std::vector<std::int32_t>& out, const GraphicsPort& port) {
    out.push_back(port.penLocation.h);
    out.push_back(port.penLocation.v);
    out.push_back(port.penSize.h);
    out.push_back(port.penSize.v);
    out.push_back(port.penMode);
    std::uint8_t bits[8] = {};
    if (const PatternRecord* p = PatternRecordOf(port.penPattern)) std::memcpy(bits, p->bits, 8);
    std::int32_t packed[2];
    std::memcpy(packed, bits, 8);
    out.push_back(packed[0]);
    out.push_back(packed[1]);
    out.push_back(port.foreColor.red | std::int32_t(port.foreColor.green) << 16);
    out.push_back(port.foreColor.blue | std::int32_t(port.backColor.red) << 16);
    out.push_back(port.backColor.green | std::int32_t(port.backColor.blue) << 16);
    out.push_back(port.textFont | std::int32_t(port.textFace) << 16);
    out.push_back(port.textSize | std::int32_t(port.textMode) << 16);
}

void Note(std::int32_t verb) {
    gRecord->push_back(verb);
    PushPortState(*gRecord, *CurrentPort());
}

void RecordText(std::int16_t count, const char* text, ShortPoint numerator, ShortPoint denominator) {
    Note(1);
    gRecord->push_back(count);
    for (std::int16_t i = 0; text && i < count; i++) gRecord->push_back(static_cast<unsigned char>(text[i]));
    gRecord->push_back(numerator.h | std::int32_t(numerator.v) << 16);
    gRecord->push_back(denominator.h | std::int32_t(denominator.v) << 16);
    // Not measured: every ruler label starts from a pen move of its own.
}

void RecordLine(std::uint32_t point) {
    Note(2);
    gRecord->push_back(static_cast<std::int32_t>(point));
    gForward->line(point);
}

void RecordRect(std::int16_t verb, const ShortRect* rect) {
    Note(3);
    gRecord->push_back(verb);
    if (rect) {
        gRecord->push_back(rect->left | std::int32_t(rect->top) << 16);
        gRecord->push_back(rect->right | std::int32_t(rect->bottom) << 16);
    }
    gForward->rect(verb, rect);
}

// Drawing the rulers never asks for these: a strip that does is not kept.
void Unkept() { gUnkept = true; }
void UnkeptRoundRect(std::int16_t, const ShortRect*, std::int16_t, std::int16_t) { Unkept(); }
void UnkeptOval(std::int16_t, const ShortRect*) { Unkept(); }
void UnkeptArc(std::int16_t, const ShortRect*, std::int16_t, std::int16_t) { Unkept(); }
void UnkeptPolygon(std::int16_t, Handle) { Unkept(); }
void UnkeptRegion(std::int16_t, sys::DrawObject) { Unkept(); }
void UnkeptBits(const PixelMapRecord*, const ShortRect*, const ShortRect*, std::int16_t, sys::DrawObject) { Unkept(); }

// Plays the strip's drawing with the pen hidden, writing down what it does.
bool RecordStrip(const ShortRect& rect, std::vector<std::int32_t>* out) {
    GraphicsPort* port = CurrentPort();
    DrawingProcs recorder{};
    InitDrawingProcs(&recorder);
    DrawingProcs forward = port->drawingProcs ? *port->drawingProcs : recorder;
    recorder.text = RecordText;
    recorder.line = RecordLine;
    recorder.rect = RecordRect;
    recorder.roundRect = UnkeptRoundRect;
    recorder.oval = UnkeptOval;
    recorder.arc = UnkeptArc;
    recorder.polygon = UnkeptPolygon;
    recorder.region = UnkeptRegion;
    recorder.bits = UnkeptBits;
    recorder.textMeasure = forward.textMeasure;

    out->clear();
    out->push_back(rect.left | std::int32_t(rect.top) << 16);
    out->push_back(rect.right | std::int32_t(rect.bottom) << 16);
    out->push_back(port->portRect.left | std::int32_t(port->portRect.top) << 16);
    out->push_back(port->portRect.right | std::int32_t(port->portRect.bottom) << 16);
    out->push_back(static_cast<std::int32_t>(port->window));
    out->push_back(GetScreenPixelFormat());
    std::uint8_t back[8] = {};
    if (const PatternRecord* p = PatternRecordOf(port->backPattern)) std::memcpy(back, p->bits, 8);
    std::int32_t packed[2];
    std::memcpy(packed, back, 8);
    out->push_back(packed[0]);
    out->push_back(packed[1]);
    PushPortState(*out, *port);

    DrawingProcs* previous = port->drawingProcs;
    const std::int16_t visibility = port->penVisibility;
    gRecord = out;
    gForward = &forward;
    gUnkept = false;
    port->drawingProcs = &recorder;
    port->penVisibility = -1;
    SetRulerClipRecord(out);
    DrawRulers();
    SetRulerClipRecord(nullptr);
    port->penVisibility = visibility;
    port->drawingProcs = previous;
    gRecord = nullptr;
    gForward = nullptr;
    return !gUnkept;
}

}  // namespace

bool PaintRulerStripFromImage(int strip, const ShortRect& rect) {
    GraphicsPort* port = CurrentPort();
    if (!port || strip < 0 || strip > 1 || rect.right <= rect.left || rect.bottom <= rect.top) return false;
    RulerImage& image = gImages[strip];

    sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(clip);
    std::vector<std::int32_t> record;
    ClipToShortRect(rect);
    const bool keepable = RecordStrip(rect, &record);
    SetClipRegion(clip);
    if (!keepable) {
        sys::DeleteDrawingObject(clip);
        return false;
    }

    if (image.buffer == kNoHandle || record != image.record) {
        image.record.clear();
        if (image.buffer != kNoHandle) DisposeOffscreenBuffer(image.buffer);
        image.buffer = NewOffscreenBuffer(kFormatMarked, PackPoint(rect.left, rect.top), PackPoint(rect.right, rect.bottom), 2,
                                          kNoHandle, false, 0, nullptr);
        if (image.buffer == kNoHandle) {
            sys::DeleteDrawingObject(clip);
            return false;
        }
        PixelMapRecord* saved = port->pixelMap;
        SetPortPixelMap(LockOffscreenBuffer(image.buffer));
        ClipToShortRect(rect);
        EraseShortRect(rect);
        DrawRulers();
        SetPortPixelMap(saved);
        UnlockOffscreenBuffer(image.buffer);
        SetClipRegion(clip);
        image.record = std::move(record);
    }

    bool copied = false;
    PixelMapRecord* map = LockOffscreenBuffer(image.buffer);
    if (map && map->systemBitmap) {
        sys::DeviceContext source = sys::NewMemoryContext(port->dc);
        const sys::DrawObject previous = sys::SelectDrawingObject(source, map->systemBitmap);
        copied = sys::TransferBlock(port->dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0,
                                    sys::kRopSourceCopy);
        sys::SelectDrawingObject(source, previous);
        sys::DeleteContext(source);
    }
    UnlockOffscreenBuffer(image.buffer);
    sys::DeleteDrawingObject(clip);
    if (!copied) ForgetRulerImages();
    return copied;
}

void ForgetRulerImages() {
    for (RulerImage& image : gImages) {
        if (image.buffer != kNoHandle) DisposeOffscreenBuffer(image.buffer);
        image.buffer = kNoHandle;
        image.record.clear();
    }
}
