// Picture data and metafile playback into the current port.
#include "platform/metafile_playback.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics_device.h"
#include "platform/pixel_map.h"

namespace {

constexpr std::uint16_t kMetaObjectKinds[][2] = {
    {sys::kMetaCreatePalette, 4},         {sys::kMetaCreatePatternBrush, 1}, {sys::kMetaDibCreatePatternBrush, 1},
    {sys::kMetaCreatePenIndirect, 2},     {sys::kMetaCreateFontIndirect, 3}, {sys::kMetaCreateBrushIndirect, 1},
    {sys::kMetaCreateRegion, 5},
};

int CreationKind(std::uint16_t function) {
    for (const auto& k : kMetaObjectKinds)
        if (k[0] == function) return k[1];
    return 0;
}

std::uint32_t& Peak() {
    static std::uint32_t peak = 0;
    return peak;
}

std::uint32_t MadeObjects(const sys::DrawObject* handles, std::uint32_t count) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) n += handles[i] != 0 && handles[i] != kObjectNotMade;
    return n;
}

sys::MetafileRecord RecordOf(const std::uint16_t* words) {
    sys::MetafileRecord r;
    r.size = std::uint32_t(words[0]) | std::uint32_t(words[1]) << 16;
    r.function = words[2];
    r.params = words + 3;
    r.paramCount = r.size >= 3 ? r.size - 3 : 0;
    return r;
}

bool FrameUses(const MetafilePlayback* c, int kind, std::int32_t slot) {
    // Saved frames (all but the top one) that hold the object selected.
    for (size_t f = 0; f + 1 < c->frames.size(); ++f)
        if (c->frames[f][kind] == slot) return true;
    return false;
}

void DeleteMade(sys::DrawObject* handles, std::uint32_t slot) {
    if (handles[slot] != 0 && handles[slot] != kObjectNotMade) sys::DeleteDrawingObject(handles[slot]);
    handles[slot] = kObjectNotMade;
}

// Makes an object that so far only has its creation record.
void MakeObject(sys::DrawObject* handles, std::uint32_t slot, MetafilePlayback* c) {
    const MetafileObjectEntry& e = c->objects[slot];
    if (!e.record) return;
    const sys::MetafileRecord creation = RecordOf(e.record);
    const std::int32_t palette = c->selectedPalette;
    const sys::DrawObject paletteObject =
        palette >= 0 && handles[palette] != kObjectNotMade ? handles[palette] : 0;
    // Pens and solid brushes whose colour is a palette index take the colour
    // of that entry of the selected palette.
    if (paletteObject && (creation.function == sys::kMetaCreatePenIndirect ||
                          creation.function == sys::kMetaCreateBrushIndirect)) {
        const bool pen = creation.function == sys::kMetaCreatePenIndirect;
        const std::uint32_t colorAt = pen ? 3 : 1;  // words: pen style, width x, width y, colour; brush style, colour
        if (creation.paramCount >= colorAt + 2) {
            const std::uint32_t color = creation.params[colorAt] | std::uint32_t(creation.params[colorAt + 1]) << 16;
            const bool solid = pen || creation.params[0] == sys::kBrushSolid;
            if ((color >> 24) == 1 && solid) {
                sys::PaletteEntry entry{};
                if (sys::GetPaletteEntries(paletteObject, int(color & 0xFFFF), 1, &entry) == 1) {
                    const sys::ColorRef relative = 0x02000000u | sys::MakeColorRef(entry.red, entry.green, entry.blue);
                    handles[slot] = pen ? sys::NewPen(creation.params[0], std::int16_t(creation.params[1]), relative)
                                        : sys::NewSolidBrush(relative);
                    if (!handles[slot]) handles[slot] = kObjectNotMade;
                    return;
                }
            }
        }
    }
    sys::DrawObject one[1] = {0};
    sys::PlayMetafileRecord(c->dc, one, 1, creation);
    handles[slot] = one[0] ? one[0] : kObjectNotMade;
}

void RestoreFrames(sys::DrawObject* handles, MetafilePlayback* c, int pops) {
    for (int p = 0; p < pops && c->frames.size() > 1; ++p) {
        const std::array<std::int32_t, 6> popped = c->frames.back();
        c->frames.pop_back();
        const std::array<std::int32_t, 6>& below = c->frames.back();
        for (int kind = 1; kind <= 5; ++kind) {
            const std::int32_t o = popped[kind];
            if (o >= 0 && o != below[kind] && c->objects[o].useCount == 0 && c->pendingDeletion[kind] != o)
                DeleteMade(handles, std::uint32_t(o));
            const std::int32_t b = below[kind];
            if (b >= 0 && c->objects[b].useCount > 0) --c->objects[b].useCount;
        }
    }
}

}  // namespace

std::uint32_t PeakMetafileObjects() { return Peak(); }

int PlayMetafileObjectRecord(sys::DrawObject* handles, const sys::MetafileRecord* record, std::uint32_t count,
                             MetafilePlayback* c) {
    if (!record || !c || c->frames.empty()) return 0;
    const std::uint16_t f = record->function;
    if (const int kind = CreationKind(f)) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (handles[i] == 0) {
                handles[i] = kObjectNotMade;
                c->objects[i] = MetafileObjectEntry{std::uint16_t(kind), 0, record->params - 3, record->size};
                break;
            }
        return 1;
    }
    switch (f) {
        case sys::kMetaSaveDc: {
            std::array<std::int32_t, 6> top = c->frames.back();
            for (int kind = 1; kind <= 5; ++kind)
                if (top[kind] >= 0) ++c->objects[top[kind]].useCount;
            c->frames.push_back(top);
            sys::SaveContext(c->dc);
            return 1;
        }
        case sys::kMetaRestoreDc: {
            const int saved = int(c->frames.size()) - 1;
            const std::int16_t level = record->paramCount ? std::int16_t(record->params[0]) : -1;
            int pops = level < 0 ? -level : saved - level + 1;
            pops = std::clamp(pops, 0, saved);
            if (pops == 0) return 1;  // never past the playback's own state
            sys::RestoreContext(c->dc, -pops);
            RestoreFrames(handles, c, pops);
            return 1;
        }
        case sys::kMetaDeleteObject: {
            if (!record->paramCount) return 1;
            const std::uint32_t slot = record->params[0];
            if (slot >= count || handles[slot] == 0) return 1;
            const int kind = c->objects[slot].kind;
            if (handles[slot] != kObjectNotMade) {
                sys::DeleteDrawingObject(handles[slot]);
                if (kind && c->pendingDeletion[kind] == std::int32_t(slot)) c->pendingDeletion[kind] = -1;
                else if (kind && c->frames.back()[kind] == std::int32_t(slot)) c->frames.back()[kind] = -1;
            }
            if (kind == 4 && c->selectedPalette == std::int32_t(slot)) c->selectedPalette = -1;
            handles[slot] = 0;
            c->objects[slot] = MetafileObjectEntry{};
            return 1;
        }
        case sys::kMetaSelectObject:
        case sys::kMetaSelectClipRegion:
        case sys::kMetaSelectPalette: {
            if (!record->paramCount) return 1;
            const std::uint32_t slot = record->params[0];
            if (slot >= count || handles[slot] == 0) return 1;
            const int kind = c->objects[slot].kind;
            if (!kind) return 1;
            std::int32_t& selected = c->frames.back()[kind];
            if (selected == std::int32_t(slot)) return 1;
            if (handles[slot] == kObjectNotMade) MakeObject(handles, slot, c);
            if (handles[slot] == kObjectNotMade) return 1;  // stays unselected
            const std::int32_t previous = selected;
            selected = std::int32_t(slot);
            if (kind == 4) {
                c->selectedPalette = std::int32_t(slot);
            } else if (f == sys::kMetaSelectClipRegion) {
                sys::ExtSelectClipRegion(c->dc, handles[slot], sys::kCombineAnd);
            } else {
                sys::PlayMetafileRecord(c->dc, handles, count, *record);
            }
            if (previous >= 0 && previous != std::int32_t(slot) && c->objects[previous].useCount == 0 &&
                !FrameUses(c, kind, previous)) {
                const std::int32_t pending = c->pendingDeletion[kind];
                if (pending >= 0 && pending != previous) DeleteMade(handles, std::uint32_t(pending));
                c->pendingDeletion[kind] = previous;
            }
            return 1;
        }
        default: return 0;
    }
}

bool DefaultMetafileRecordProc(sys::DrawObject* handles, const sys::MetafileRecord* record, std::uint32_t count,
                               MetafilePlayback* c) {
    if (!record || !c) return true;
    if (PlayMetafileObjectRecord(handles, record, count, c)) return true;
    switch (record->function) {
        case sys::kMetaRealizePalette:
        case sys::kMetaSetMapMode:
        case sys::kMetaSetViewportOrg:
        case sys::kMetaSetViewportExt:
        case sys::kMetaBitBlt:
        case sys::kMetaStretchBlt: return true;  // keep the picture inside its destination
        default: break;
    }
    // Records that name regions and brushes by slot use them without
    // selecting them: those are made now.
    std::uint32_t referenced[2];
    int references = 0;
    switch (record->function) {
        case sys::kMetaFillRegion: referenced[0] = 0, referenced[1] = 1, references = 2; break;
        case sys::kMetaFrameRegion: referenced[0] = 3, referenced[1] = 4, references = 2; break;
        case sys::kMetaInvertRegion:
        case sys::kMetaPaintRegion: referenced[0] = 0, references = 1; break;
        default: break;
    }
    for (int i = 0; i < references; ++i)
        if (const std::uint32_t at = referenced[i]; at < record->paramCount && record->params[at] < count && handles[record->params[at]] == kObjectNotMade)
            MakeObject(handles, record->params[at], c);
    sys::PlayMetafileRecord(c->dc, handles, count, *record);
    return true;
}

const std::uint16_t* FindMetafileObjectRecord(const MetafilePlayback* c, const sys::DrawObject* handles,
                                              std::uint32_t count, sys::DrawObject handle) {
    if (!c || !handles) return nullptr;
    for (std::uint32_t i = 0; i < count && i < c->objects.size(); ++i)
        if (handles[i] == handle) return c->objects[i].record;
    return nullptr;
}

void PlayMetafileRecords(const std::uint8_t* metafile, std::int32_t length, const ShortRect& frame,
                         const ShortRect& destination, bool playbackFlag) {
    GraphicsPort* port = CurrentPort();
    if (!port || !metafile || length < std::int32_t(sizeof(sys::MetafileHeader))) return;
    if (frame.right == frame.left || frame.bottom == frame.top) return;
    // Work on an aligned copy: records are read as 16-bit words.
    std::vector<std::uint16_t> words((std::size_t(length) + 1) / 2, 0);
    std::memcpy(words.data(), metafile, std::size_t(length));
    sys::MetafileHeader header;
    std::memcpy(static_cast<void*>(&header), words.data(), sizeof header);
    const std::uint32_t headerWords = header.headerSize;
    const std::uint32_t available = std::uint32_t(length) / 2;
    if (headerWords < 9 || headerWords > available) return;
    // 1. The mapping from the frame onto the destination.
    const sys::DeviceContext dc = port->dc;
    MetafilePlayback c;
    c.dc = dc;
    c.playbackFlag = playbackFlag;
    c.selectedPalette = -1;
    for (auto& p : c.pendingDeletion) p = -1;
    const int base = sys::SaveContext(dc);
    if (!base) return;
    sys::DrawPoint origin;
    sys::GetWindowOrigin(dc, &origin);
    sys::IntersectClipRect(dc, destination.left, destination.top, destination.right, destination.bottom);
    sys::SetMapMode(dc, sys::kMapAnisotropic);
    sys::SetWindowOrigin(dc, frame.left, frame.top);
    sys::SetWindowExtent(dc, frame.right - frame.left, frame.bottom - frame.top);
    sys::SetViewportOrigin(dc, destination.left - origin.x, destination.top - origin.y);
    sys::SetViewportExtent(dc, destination.right - destination.left, destination.bottom - destination.top);
    // 2. Defaults.
    sys::SetBackgroundColor(dc, 0xFFFFFF);
    sys::SetBackgroundMode(dc, sys::kBackgroundOpaque);
    sys::MoveTo(dc, 0, 0);
    sys::SetRop2(dc, sys::kRop2CopyPen);
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockSystemFont));
    sys::SetTextCharacterExtra(dc, 0);
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
    sys::SetPolyFillMode(dc, sys::kFillAlternate);
    sys::SetStretchMode(dc, sys::kStretchDeleteScans);
    sys::SetTextColor(dc, 0);
    sys::SetTextAlign(dc, sys::kAlignTop | sys::kAlignLeft);
    const sys::DrawObject brush = sys::NewSolidBrush(0);
    sys::SelectDrawingObject(dc, brush);
    // 3. Tables and the playable length.
    const std::uint32_t objectCount = header.objects;
    std::vector<sys::DrawObject> handles(std::max<std::uint32_t>(objectCount, 1), 0);
    c.objects.assign(handles.size(), MetafileObjectEntry{});
    std::array<std::int32_t, 6> baseFrame;
    baseFrame.fill(-1);
    c.frames.push_back(baseFrame);
    std::uint32_t playable = header.size;
    if (playable == 0 || playable > available) playable = available;
    // 4. The records, never past the data.
    const DrawingProcs* procs = port->drawingProcs;
    const MetafileRecordProc recordProc = procs && procs->metafileRecord ? procs->metafileRecord : DefaultMetafileRecordProc;
    Peak() = 0;
    for (std::uint32_t at = headerWords; at + 3 <= playable;) {
        const sys::MetafileRecord r = RecordOf(words.data() + at);
        if (r.function == sys::kMetaEof) break;
        if (r.size < 3 || r.size > playable - at) break;  // truncated or oversized: stop here
        recordProc(handles.data(), &r, objectCount, &c);
        Peak() = std::max(Peak(), MadeObjects(handles.data(), objectCount));
        at += r.size;
    }
    // 5. Clean-up.
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackBrush));
    for (sys::DrawObject& h : handles)
        if (h != 0 && h != kObjectNotMade) sys::DeleteDrawingObject(h), h = 0;
    sys::RestoreContext(dc, base);
    sys::DeleteDrawingObject(brush);
}

void DrawPictureData(Handle picture, const ShortRect& destination) {
    GraphicsPort* port = CurrentPort();
    const std::int32_t handleSize = picture ? GetHandleSize(picture) : 0;
    if (!port || handleSize < kPictureImageOffset) return;
    const bool wasLocked = IsHandleLocked(picture);
    LockHandle(picture);
    const auto* data = static_cast<const std::uint8_t*>(DerefHandle(picture));
    PictureDataHeader header;
    std::memcpy(&header, data, sizeof header);
    const std::int32_t size = std::int32_t(std::min<std::uint32_t>(header.size, std::uint32_t(handleSize)));
    if (header.kind != 0) {
        if (size >= 68) {
            sys::PlaceableMetafileHeader placeable;
            std::memcpy(&placeable, data + kPictureImageOffset, sizeof placeable);
            const ShortRect frame{placeable.left, placeable.top, placeable.right, placeable.bottom};
            PlayMetafileRecords(data + 68, size - 68, frame, destination, header.flags & 2);
        }
    } else if (size >= kPictureImageOffset + 14 + 40) {
        sys::BitmapFileHeader file;
        std::memcpy(&file, data + kPictureImageOffset, sizeof file);
        auto* info = reinterpret_cast<sys::BitmapInfoHeader*>(const_cast<std::uint8_t*>(data) + kPictureImageOffset + 14);
        const int depth = info->bitCount;
        const bool knownDepth = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
        const bool rle = info->compression == sys::kCompressionRle4 || info->compression == sys::kCompressionRle8;
        const std::uint64_t rowBytes = (std::uint64_t(std::max(info->width, 0)) * depth + 31) / 32 * 4;
        const std::uint64_t pixels =
            rle ? info->sizeImage : rowBytes * std::uint64_t(std::abs(std::int64_t(info->height)));
        const std::uint64_t colors = depth <= 8 ? 4ull * sys::DibColorCount(*info) : 0;
        // Run-length data is only of its own depth; any other would be read as rows it does not hold.
        const bool rleDepth = !rle || (info->compression == sys::kCompressionRle8 ? depth == 8 : depth == 4);
        const bool fits = rleDepth && info->size == 40 && info->width > 0 && info->width <= 32767 && info->height != 0 &&
                          std::abs(std::int64_t(info->height)) <= 32767 && knownDepth && rowBytes <= kRowBytesMask &&
                          file.offBits >= 14 + 40 + colors &&
                          kPictureImageOffset + std::uint64_t(file.offBits) + pixels <= std::uint64_t(size);
        if (fits) {
            PixelMapRecord map{};
            map.baseAddress = const_cast<std::uint8_t*>(data) + kPictureImageOffset + file.offBits;
            map.rowBytes = std::uint16_t(rowBytes);
            map.bounds = ShortRect{0, 0, std::int16_t(info->width), std::int16_t(std::abs(info->height))};
            map.hResolution = map.vResolution = 72 << 16;
            map.pixelSize = std::uint16_t(depth);
            map.bitmapDescription = info;
            ShortRect source = header.bounds;
            source.left = std::max<std::int16_t>(source.left, 0);
            source.top = std::max<std::int16_t>(source.top, 0);
            source.right = std::min(source.right, map.bounds.right);
            source.bottom = std::min(source.bottom, map.bounds.bottom);
            std::int16_t mode = header.mode >= 0 && header.mode <= 79 ? header.mode : 0;
            const auto* quads = reinterpret_cast<const sys::RgbQuad*>(info + 1);
            const bool blackWhite = depth == 1 && ((quads[0] == sys::RgbQuad{0, 0, 0, 0} &&
                                                    quads[1] == sys::RgbQuad{255, 255, 255, 0}) ||
                                                   (quads[1] == sys::RgbQuad{0, 0, 0, 0} &&
                                                    quads[0] == sys::RgbQuad{255, 255, 255, 0}));
            const RGBColor fore = port->foreColor;
            const std::uint32_t exact = port->flags & kPortForeExact;
            if (blackWhite) {
                SetForeColorRGB(RGBColor{0, 0, 0});
            } else {
                map.rowBytes |= kPixelMapFlag;
                if (header.flags & 1) mode = std::int16_t(mode | kModeDither);
                if ((header.flags & 2) && rle) mode = std::int16_t(mode | kModeDirectRle);
            }
            CopyPixelRect(&map, port->pixelMap, source, destination, mode, 0);
            if (blackWhite) {
                SetForeColorRGB(fore);
                port->flags = (port->flags & ~kPortForeExact) | exact;
            }
        }
    }
    if (!wasLocked) UnlockHandle(picture);
}

void DrawPictureComment(std::int16_t kind, std::int16_t size, Handle data) { SendPictureComment(kind, size, data); }
