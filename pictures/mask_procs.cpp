#include "pictures/mask_procs.h"

#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_helpers.h"
#include "model/picture_fields.h"
#include "pictures/picture_box.h"
#include "pictures/preview_colour.h"
#include "platform/memory.h"
#include "platform/metafile_playback.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"

namespace {

constexpr std::int32_t kBlackColorCode = 33;
constexpr std::uint16_t kPatternCopy = 8;
constexpr std::uint16_t kPatternOr = 9;
constexpr std::uint16_t kNotPatternOr = 13;
constexpr std::int16_t kDitherFlag = 64;
constexpr std::uint8_t kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint32_t kNullPenStyle = 5;
constexpr std::uint32_t kHollowBrushStyle = 1;
constexpr std::uint16_t kMetaExtFloodFill = 0x0548;

PenState SavedMaskPen{};

bool Recording(const GraphicsPort* port) {
    return !port || port->regionRecording != kNoHandle || port->polygonRecording != kNoHandle;
}

// The foreground black for one call, put back after.
class BlackForeground {
public:
    BlackForeground() : port_(CurrentPort()), kept_(port_->foreColor) { SetForeColorFromCode(kBlackColorCode); }
    ~BlackForeground() { SetForeColorRGB(kept_); }
    BlackForeground(const BlackForeground&) = delete;
    BlackForeground& operator=(const BlackForeground&) = delete;

private:
    GraphicsPort* port_;
    RGBColor kept_;
};

template <typename Draw>
void Shape(std::int16_t verb, Draw draw) {
    BlackForeground black;
    PenState saved;
    BeginMaskPen(&saved, &verb);
    draw(verb);
    EndMaskPen();
}

void MaskTextProc(std::int16_t count, const char* text, ShortPoint numerator, ShortPoint denominator) {
    GraphicsPort* port = CurrentPort();
    if (Recording(port)) return DefaultTextProc(count, text, numerator, denominator);
    BlackForeground black;
    const std::uint16_t mode = port->textMode;
    port->textMode = kOrMode;
    DefaultTextProc(count, text, numerator, denominator);
    port->textMode = mode;
}

void MaskLineProc(std::uint32_t point) {
    if (Recording(CurrentPort())) return DefaultLineProc(point);
    Shape(kPaintVerb, [&](std::int16_t) { DefaultLineProc(point); });
}

void MaskRectProc(std::int16_t verb, const ShortRect* rect) {
    if (Recording(CurrentPort())) return DefaultRectProc(verb, rect);
    Shape(verb, [&](std::int16_t v) { DefaultRectProc(v, rect); });
}

void MaskRoundRectProc(std::int16_t verb, const ShortRect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight) {
    if (Recording(CurrentPort())) return DefaultRoundRectProc(verb, rect, ovalWidth, ovalHeight);
    Shape(verb, [&](std::int16_t v) { DefaultRoundRectProc(v, rect, ovalWidth, ovalHeight); });
}

void MaskOvalProc(std::int16_t verb, const ShortRect* rect) {
    if (Recording(CurrentPort())) return DefaultOvalProc(verb, rect);
    Shape(verb, [&](std::int16_t v) { DefaultOvalProc(v, rect); });
}

void MaskArcProc(std::int16_t verb, const ShortRect* rect, std::int16_t start, std::int16_t arc) {
    if (Recording(CurrentPort())) return DefaultArcProc(verb, rect, start, arc);
    Shape(verb, [&](std::int16_t v) { DefaultArcProc(v, rect, start, arc); });
}

void MaskPolyProc(std::int16_t verb, Handle polygon) {
    if (Recording(CurrentPort())) return DefaultPolygonProc(verb, polygon);
    Shape(verb, [&](std::int16_t v) { DefaultPolygonProc(v, polygon); });
}

void MaskRegionProc(std::int16_t verb, sys::DrawObject region) {
    if (Recording(CurrentPort())) return DefaultRegionProc(verb, region);
    // Inverting a region covers it already.
    if (verb == kInvertVerb) {
        BlackForeground black;
        DefaultRegionProc(verb, region);
        return;
    }
    Shape(verb, [&](std::int16_t v) { DefaultRegionProc(v, region); });
}

bool IsDeepColourSource(const PixelMapRecord* source) { return source && source->pixelSize > 1; }

void MaskBitsProc(const PixelMapRecord* source, const ShortRect* sourceRect, const ShortRect* destinationRect,
                  std::int16_t mode, sys::DrawObject maskRegion) {
    GraphicsPort* port = CurrentPort();
    if (Recording(port)) return DefaultBitsProc(source, sourceRect, destinationRect, mode, maskRegion);
    if (!destinationRect) return;
    const RGBColor keptFore = port->foreColor;
    const bool deep = IsDeepColourSource(source);
    // One-bit images draw in the plain (black) foreground.
    if (!deep) SetForeColorFromCode(kBlackColorCode);
    mode = static_cast<std::int16_t>(mode & ~kDitherFlag);
    if (mode >= 8 && mode <= 14) mode = static_cast<std::int16_t>(mode - 8);
    sys::DrawObject keptClip = 0;
    if (maskRegion) {
        keptClip = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(keptClip);
        sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
        sys::CombineRegions(clip, keptClip, maskRegion, sys::kCombineAnd);
        SetClipRegion(clip);
        sys::DeleteDrawingObject(clip);
    }
    switch (mode) {
        case kOrMode:
        case kOrMode + 4: DefaultBitsProc(source, sourceRect, destinationRect, mode, 0); break;
        case kXorMode:
        case kXorMode + 4:
        case kBicMode:
        case kBicMode + 4:
            if (deep) EraseShortRect(*destinationRect);
            else DefaultBitsProc(source, sourceRect, destinationRect, static_cast<std::int16_t>(mode <= 3 ? 1 : 5), 0);
            break;
        default: EraseShortRect(*destinationRect); break;
    }
    if (keptClip) {
        SetClipRegion(keptClip);
        sys::DeleteDrawingObject(keptClip);
    }
    SetForeColorRGB(keptFore);
}

std::int32_t Param(const sys::MetafileRecord* record, std::uint32_t at) {
    return at < record->paramCount ? static_cast<std::int16_t>(record->params[at]) : 0;
}

// The destination rectangle of the image records: {x, y, width, height}.
bool ImageDestination(const sys::MetafileRecord* record, std::int32_t out[4]) {
    std::uint32_t x = 0, y = 0, w = 0, h = 0;
    switch (record->function) {
        case sys::kMetaPatBlt: x = 5, y = 4, w = 3, h = 2; break;
        case sys::kMetaDibBitBlt: x = 7, y = 6, w = 5, h = 4; break;
        case sys::kMetaDibStretchBlt: x = 9, y = 8, w = 7, h = 6; break;
        case sys::kMetaSetDibToDev: x = 8, y = 7, w = 6, h = 5; break;
        case sys::kMetaStretchDib: x = 10, y = 9, w = 8, h = 7; break;
        default: return false;
    }
    if (x >= record->paramCount) return false;
    out[0] = Param(record, x), out[1] = Param(record, y), out[2] = Param(record, w), out[3] = Param(record, h);
    return true;
}

bool IsBlackPen(const sys::LogicalPen& pen) { return pen.color == 0; }

bool MaskMetafileRecordProc(sys::DrawObject* handles, const sys::MetafileRecord* record, std::uint32_t objectCount,
                            MetafilePlayback* context) {
    GraphicsPort* port = CurrentPort();
    if (!record || !context) return true;
    if (Recording(port)) return DefaultMetafileRecordProc(handles, record, objectCount, context);
    const sys::DeviceContext dc = context->dc;
    switch (record->function) {
        case sys::kMetaSetBkColor: sys::SetBackgroundColor(dc, 0); return true;
        case sys::kMetaSetTextColor: sys::SetTextColor(dc, 0); return true;
        case sys::kMetaInvertRegion: break;
        case sys::kMetaFloodFill:
        case sys::kMetaBitBlt:
        case sys::kMetaStretchBlt:
        case kMetaExtFloodFill: return true;
        case sys::kMetaPatBlt:
        case sys::kMetaDibBitBlt:
        case sys::kMetaDibStretchBlt:
        case sys::kMetaSetDibToDev:
        case sys::kMetaStretchDib: {
            std::int32_t r[4];
            if (ImageDestination(record, r)) sys::PatternFill(dc, r[0], r[1], r[2], r[3], sys::kRopBlackness);
            return true;
        }
        case sys::kMetaTextOut:
        case sys::kMetaExtTextOut:
            sys::SetTextColor(dc, 0);
            sys::SetBackgroundColor(dc, 0);
            break;
        case sys::kMetaSetPixel: {
            // The pixel in black: the colour is the record's first two words.
            std::vector<std::uint16_t> params(record->params, record->params + record->paramCount);
            if (params.size() >= 2) params[0] = params[1] = 0;
            sys::MetafileRecord black = *record;
            black.params = params.data();
            return DefaultMetafileRecordProc(handles, &black, objectCount, context);
        }
        case sys::kMetaLineTo:
        case sys::kMetaPolyline:
        case sys::kMetaPaintRegion:
        case sys::kMetaPolygon:
        case sys::kMetaFillRegion:
        case sys::kMetaEllipse:
        case sys::kMetaRectangle:
        case sys::kMetaFrameRegion:
        case sys::kMetaArc:
        case sys::kMetaRoundRect:
        case sys::kMetaPie:
        case sys::kMetaChord:
        case sys::kMetaPolyPolygon: {
            sys::SetBackgroundColor(dc, 0);
            const bool filled = record->function != sys::kMetaLineTo && record->function != sys::kMetaPolyline;
            sys::DrawObject keptPen = 0, blackPen = 0, keptBrush = 0, blackBrush = 0;
            sys::LogicalPen pen;
            if (sys::GetPenRecord(sys::GetCurrentDrawingObject(dc, sys::kObjectPen), &pen) &&
                pen.style != kNullPenStyle && !IsBlackPen(pen)) {
                blackPen = sys::NewPen(pen.style, pen.widthX, 0);
                keptPen = sys::SelectDrawingObject(dc, blackPen);
            }
            sys::LogicalBrush brush;
            if (filled && sys::GetBrushRecord(sys::GetCurrentDrawingObject(dc, sys::kObjectBrush), &brush) &&
                brush.style != kHollowBrushStyle && !(brush.style == sys::kBrushSolid && brush.color == 0)) {
                blackBrush = sys::NewSolidBrush(0);
                keptBrush = sys::SelectDrawingObject(dc, blackBrush);
            }
            DefaultMetafileRecordProc(handles, record, objectCount, context);
            if (blackPen) {
                sys::SelectDrawingObject(dc, keptPen);
                sys::DeleteDrawingObject(blackPen);
            }
            if (blackBrush) {
                sys::SelectDrawingObject(dc, keptBrush);
                sys::DeleteDrawingObject(blackBrush);
            }
            return true;
        }
        default: break;
    }
    return DefaultMetafileRecordProc(handles, record, objectCount, context);
}

bool MaskExtTextOutProc(std::int32_t h, std::int32_t v, std::uint32_t options, const ShortRect* clip, const char* text,
                        std::int32_t count, const std::int32_t* widths) {
    GraphicsPort* port = CurrentPort();
    if (Recording(port)) return DefaultExtTextProc(h, v, options, clip, text, count, widths);
    const sys::ColorRef text0 = sys::SetTextColor(port->dc, 0);
    const sys::ColorRef back0 = sys::SetBackgroundColor(port->dc, 0);
    const RGBColor fore = port->foreColor, back = port->backColor;
    SetForeColorRGB({0, 0, 0});
    SetBackColorRGB({0, 0, 0});
    const bool done = DefaultExtTextProc(h, v, options, clip, text, count, widths);
    SetForeColorRGB(fore);
    SetBackColorRGB(back);
    sys::SetTextColor(port->dc, text0);
    sys::SetBackgroundColor(port->dc, back0);
    return done;
}

}  // namespace

void InitMaskDrawingProcs(DrawingProcs* table) {
    InitDrawingProcs(table);
    table->text = MaskTextProc;
    table->line = MaskLineProc;
    table->rect = MaskRectProc;
    table->roundRect = MaskRoundRectProc;
    table->oval = MaskOvalProc;
    table->arc = MaskArcProc;
    table->polygon = MaskPolyProc;
    table->region = MaskRegionProc;
    table->bits = MaskBitsProc;
    table->metafileRecord = MaskMetafileRecordProc;
    table->extText = MaskExtTextOutProc;
}

bool CarriesMaskDrawingProcs(const GraphicsPort* port) {
    return port && port->drawingProcs && port->drawingProcs->bits == MaskBitsProc;
}

DrawingProcs* NewMaskDrawingProcs() {
    auto* table = static_cast<DrawingProcs*>(AllocatePointer(sizeof(DrawingProcs)));
    if (table) InitMaskDrawingProcs(table);
    return table;
}

void DisposeMaskDrawingProcs(DrawingProcs* procs) {
    if (procs) FreePointer(procs);
}

void BeginMaskPen(PenState* saved, std::int16_t* verb) {
    GetPenState(saved);
    SavedMaskPen = *saved;
    SetForeColorFromCode(kBlackColorCode);
    if (*verb == kEraseVerb || *verb == kInvertVerb) {
        *verb = kPaintVerb;
        SetPenMode(kPatternCopy);
    }
    std::uint16_t mode = CurrentPort()->penMode;
    if (mode < 8) mode = static_cast<std::uint16_t>(mode + 8);
    switch (mode) {
        case 8:
        case 12:
            SetPenMode(kPatternCopy);
            SetPenPattern(kSolid);
            break;
        case 9:
        case 10:
        case 11: SetPenMode(kPatternOr); break;
        default: SetPenMode(kNotPatternOr); break;
    }
}

void EndMaskPen() {
    GraphicsPort* port = CurrentPort();
    PenState restored = SavedMaskPen;
    restored.location = port->penLocation;
    SetPenState(&restored);
    port->penLocation = restored.location;
}

void DrawPictureWithCallback(ItemRecord* item, Handle picture, const ShortRect& destination) {
    const auto address = reinterpret_cast<std::uintptr_t>(item);
    bool told = false;
    if (IsCallbackSubscribed(kCallbackPictureDrawing) != 0) {
        const PictureBoxRecord* box = address > 1 ? AsPictureBox(item) : nullptr;
        if (address <= 1 || (box && (box->pictureContentType == 0 || box->pictureContentType >= 3))) {
            PictureDrawingCallbackRecord record{kCallbackPictureDrawing, 0, address, 1, 0};
            DispatchModuleCallback(kTargetFirstEligible, kCallbackPictureDrawing, &record);
            told = true;
        }
    }
    // Recorded pictures colour their drawing colour 2 from the box whose
    // picture the display is drawing.
    PictureBoxRecord* colouring = GetPreviewColorProcessingBox();
    if (colouring) SetDrawingColor(2, GetPictureColor(colouring), GetPictureField(colouring, picture_fields::kShade));
    DrawPictureData(picture, destination);
    if (colouring) ResetDrawingColor(2);
    if (told) {
        PictureDrawingCallbackRecord record{kCallbackPictureDrawing, 0, address, 0, 0};
        DispatchModuleCallback(kTargetFirstEligible, kCallbackPictureDrawing, &record);
    }
}

void CopyPixelsBlackWhite(const PixelMapRecord* source, const PixelMapRecord* destination, const ShortRect& sourceRect,
                          const ShortRect& destinationRect, std::int16_t mode, sys::DrawObject maskRegion) {
    GraphicsPort* port = CurrentPort();
    if (!port) return CopyPixelRect(source, destination, sourceRect, destinationRect, mode, maskRegion);
    const RGBColor fore = port->foreColor, back = port->backColor;
    SetForeColorRGB({0, 0, 0});
    SetBackColorRGB({0xFFFF, 0xFFFF, 0xFFFF});
    CopyPixelRect(source, destination, sourceRect, destinationRect, mode, maskRegion);
    SetForeColorRGB(fore);
    SetBackColorRGB(back);
}
