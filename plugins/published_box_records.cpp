#include "plugins/published_box_records.h"

#include <algorithm>
#include <cstring>

#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/picture_fields.h"
#include "model/outline_settings.h"
#include "model/runaround.h"
#include "pictures/picture_box.h"
#include "plugins/item_copy_records.h"
#include "plugins/item_entries.h"
#include "plugins/published_records.h"
#include "plugins/published_shapes.h"
#include "text/composition_records.h"

namespace {

template <typename T>
T ReadAt(const void* base, std::int32_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(base) + offset, sizeof value);
    return value;
}
template <typename T>
void WriteAt(void* base, std::int32_t offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(base) + offset, &value, sizeof value);
}

// A record's type code by shape: path lines (3 and 4) are published as
// lines (0); the type code a shaped record embeds names a hidden path line
// (3) as an orthogonal line (1).
constexpr std::int16_t kTypeForPlainShape[13] = {5, 0, 1, 0, 0, 5, 6, 6, 6, 7, 8, 8, 5};
constexpr std::int16_t kTypeForPictureShape[13] = {12, 0, 1, 0, 0, 12, 13, 13, 13, 14, 15, 15, 12};
std::int16_t EmbeddedTypeCode(std::uint8_t kind, std::uint8_t shape) {
    if ((kind == kItemPlain || kind == kItemPictureBox) && shape == kShapePathLineHidden) return 1;
    return BoxTypeCode(kind, shape);
}
// Type code 0 to 15 to kind and shape (-1: no item).
constexpr std::int8_t kKindOfType[16] = {0, 0, 1, 3, 5, 0, 0, 0, 0, -1, -1, 2, 4, 4, 4, 4};
constexpr std::int8_t kShapeOfType[16] = {1, 2, 5, 5, 5, 5, 6, 9, 10, -1, -1, 5, 5, 6, 9, 10};

// Fields copied as they stand: {box offset, copy offset, bytes}.
struct Field {
    std::int16_t box, copy, bytes;
};
// A text box's fields by their copy offsets, but for the chain links and
// the anchored item count, which stand at 210, 214 and 220 by meaning.
constexpr Field kTextFields[] = {
    {164, 300, 4}, {168, 304, 1}, {169, 305, 1}, {170, 306, 2}, {172, 308, 4}, {176, 312, 16}, {192, 328, 4},
    {196, 332, 4}, {200, 336, 1}, {201, 337, 1}, {202, 340, 4}, {206, 344, 4},
    {210, 4 + offsetof(TextBoxRecord, nextBox), 4}, {214, 4 + offsetof(TextBoxRecord, previousBox), 4},
    {218, 356, 2}, {220, 4 + offsetof(TextBoxRecord, anchoredCount), 2}, {226, 372, 2}, {228, 374, 2},
    {234, 380, 1}, {235, 381, 1}, {240, 408, 2}, {242, 410, 2}, {244, 382, 2},
};
constexpr Field kGroupFields[] = {{156, 300, 2}, {158, 302, 2}, {160, 308, 4}};
constexpr Field kSpreadFields[] = {{130, 300, 2}, {148, 320, 2}, {150, 322, 2}};
constexpr Field kModuleFields[] = {{164, 300, 4}, {168, 308, 1}, {169, 310, 1}};
// A picture box's fields by their copy offsets; 300 to 303 are the file
// record handle in this item record (published at 170 on its own).
constexpr Field kPictureFields[] = {{174, 308, 4}, {178, 312, 4}, {184, 320, 36}, {234, 416, 4}};
constexpr std::int16_t kPictureSettings = 4 + offsetof(PictureBoxRecord, pictureSettings);

template <std::size_t N>
void Publish(const Field (&fields)[N], const std::uint8_t* copy, std::uint8_t* box) {
    for (const Field& f : fields) std::memcpy(box + f.box, copy + f.copy, static_cast<std::size_t>(f.bytes));
}
template <std::size_t N>
void Take(const Field (&fields)[N], const std::uint8_t* box, std::uint8_t* copy) {
    for (const Field& f : fields) std::memcpy(copy + f.copy, box + f.box, static_cast<std::size_t>(f.bytes));
}

bool IsLineShape(std::uint8_t shape) { return ShapeInMask(shape, kLineShapeMask); }
bool IsPolygonShape(std::uint8_t shape) { return shape == kShapePathBoxHidden || shape == kShapePathBox; }

std::int16_t MemoryErrorOr(std::int16_t fallback) {
    const std::int16_t error = GetMemoryError();
    return error ? error : fallback;
}

// A published polygon of the path in a new handle (0 for no path).
std::int16_t NewPolygonOf(Handle path, Handle* out) {
    *out = kNoHandle;
    if (path == kNoHandle || ValidatePathRecord(path) != 0) return 0;
    Handle polygon = AllocateHandleClear(0);
    if (polygon == kNoHandle) return MemoryErrorOr(kMemoryFull);
    if (const std::int16_t error = PolygonFromPath(path, polygon)) {
        DisposePublishedPolygon(polygon);
        return error;
    }
    *out = polygon;
    return 0;
}

// A path from one published figure (a polygon of that figure alone).
std::int16_t PathFromFigure(Handle figure, Handle* out) {
    *out = kNoHandle;
    if (figure == kNoHandle) return 0;
    Handle polygon = AllocateHandleClear(static_cast<std::int32_t>(sizeof(PublishedPolygon)) + 4);
    if (polygon == kNoHandle) return MemoryErrorOr(kMemoryFull);
    DerefHandleAs<PublishedPolygon>(polygon)->count = 1;
    WriteAt<std::uint32_t>(DerefHandle(polygon), sizeof(PublishedPolygon), figure);
    Handle path = NewEmptyPath();
    std::int16_t error = path == kNoHandle ? MemoryErrorOr(kMemoryFull) : CopyPathFromPolygon(polygon, path);
    FreeHandle(polygon);  // the figure stays the module's
    if (error != 0 && path != kNoHandle) FreeHandle(path);
    else *out = path;
    return error;
}

std::int16_t PathFromPolygonHandle(Handle polygon, Handle* out) {
    *out = kNoHandle;
    if (polygon == kNoHandle) return 0;
    Handle path = NewEmptyPath();
    if (path == kNoHandle) return MemoryErrorOr(kMemoryFull);
    if (const std::int16_t error = CopyPathFromPolygon(polygon, path)) {
        FreeHandle(path);
        return error;
    }
    *out = path;
    return 0;
}

void FreeField(std::uint8_t* record, std::int32_t offset, void (*dispose)(Handle)) {
    const Handle handle = ReadAt<Handle>(record, offset);
    if (handle != kNoHandle) dispose(handle);
    WriteAt<Handle>(record, offset, kNoHandle);
}
void FreePlain(Handle handle) { FreeHandle(handle); }

// The kind and shape of the item the shaped header names; false for codes
// that name none.
bool ShapedKindAndShape(std::uint8_t kindCode, std::uint8_t shapeCode, std::uint8_t* kind, std::uint8_t* shape) {
    constexpr std::int8_t kKinds[7] = {1, 2, 0, 3, 0, 4, 5};
    constexpr std::int8_t kShapes[7] = {1, 2, 5, 6, 9, 11, 11};
    if (kindCode > 6 || shapeCode > 6) return false;
    *kind = static_cast<std::uint8_t>(kKinds[kindCode]);
    *shape = static_cast<std::uint8_t>(kShapes[shapeCode]);
    return true;
}

// The embedded type code the header stands for.
std::uint8_t TypeOfShapedHeader(std::uint8_t kindCode, std::uint8_t shapeCode) {
    switch (kindCode) {
        case 0: return 2;
        case 1: return 11;
        case 2: return shapeCode == 1 ? 1 : 0;
        case 3: return 3;
        case 4: {
            constexpr std::uint8_t kByShape[6] = {0, 1, 5, 6, 7, 8};
            return shapeCode < 6 ? kByShape[shapeCode] : 5;
        }
        case 5: return shapeCode >= 3 && shapeCode <= 5 ? static_cast<std::uint8_t>(10 + shapeCode) : 12;
        default: return 4;
    }
}

}  // namespace

std::int16_t BoxTypeCode(std::uint8_t kind, std::uint8_t shape) {
    if (kind == kItemPlain) return shape <= kShapeModuleRect ? kTypeForPlainShape[shape] : -1;
    if (kind == kItemPictureBox) return shape <= kShapeModuleRect ? kTypeForPictureShape[shape] : -1;
    switch (kind) {
        case kItemSpread: return 2;
        case kItemGroup: return 11;
        case kItemTextBox: return 3;
        case kItemModule: return 4;
        default: return -1;
    }
}

std::uint8_t PublishLineStyle(const std::uint8_t reference[4], bool flag) {
    const std::uint8_t kind = reference[1];
    const std::uint16_t entry = ReadAt<std::uint16_t>(reference, 2);
    if (kind == 1) return static_cast<std::uint8_t>(entry & 0xFF);
    if (kind == 2 || entry == 0) return flag ? 0 : 128;
    if (entry <= 4) return flag ? static_cast<std::uint8_t>(entry) : 128;
    if (entry <= 10) return static_cast<std::uint8_t>(flag ? 123 + entry : 124 + entry);
    return 0;
}

void LineStyleFromPublished(std::uint8_t code, std::uint8_t reference[4], bool flag) {
    std::uint16_t entry = 0;
    if (flag) {
        reference[1] = 0;
        entry = code < 128 ? code : static_cast<std::uint16_t>(code - 123);
        if (reference[0] & 1) entry = 0;
    } else {
        reference[1] = code < 128 ? 1 : 0;
        entry = code < 128 ? code : code == 128 ? 0 : static_cast<std::uint16_t>(code - 124);
    }
    WriteAt<std::uint16_t>(reference, 2, entry);
}

std::int16_t BoxRecordFromCopy(const std::uint8_t* copy, PublishedBoxRecord* box, bool keepType, ItemRecord* live) {
    if (!copy || !box) return kErrorBadPublishedRecord;
    auto* b = reinterpret_cast<std::uint8_t*>(box);
    const std::uint8_t kind = copy[46];
    const std::uint8_t shape = copy[47];
    const bool line = IsLineShape(shape);
    if (!keepType) box->typeCode = static_cast<std::uint8_t>(std::max<std::int16_t>(BoxTypeCode(kind, shape), 0));
    // The common part.
    box->colorId = PublishColorId(ReadAt<std::int16_t>(copy, line ? 56 : 6));
    box->colorValue = ReadAt<std::uint32_t>(copy, line ? 52 : 8);
    box->contentReference = ReadAt<std::int32_t>(copy, 16);
    // A picture box whose runaround follows its clipping publishes the
    // clipping's type.
    const bool followsClipping = kind == kItemPictureBox && copy[72] == kOutlineSameAsClipping;
    const std::uint8_t runaroundType = followsClipping ? copy[4 + offsetof(PictureBoxRecord, clippingType)] : copy[72];
    // The live item the copy was made of, when the caller names one.
    if (live != nullptr && (!IsValidItem(live) || live->kind != kind)) live = nullptr;
    std::uint16_t runaroundCode = runaroundType == 0 ? 0x20 : 0;
    std::uint16_t flags = line ? (copy[64] & 1) : (ReadAt<std::uint16_t>(copy, 4) & 0x1F);
    flags = static_cast<std::uint16_t>(flags | ((ReadAt<std::uint16_t>(copy, 144) & 0x1FF) << 7));
    box->angle = ReadAt<std::int32_t>(copy, 20);
    box->skew = ReadAt<std::int32_t>(copy, 24);
    box->content = ReadAt<std::uint32_t>(copy, 28);
    box->value24 = ReadAt<std::uint32_t>(copy, 36);
    box->masterItemNumber = ReadAt<std::uint16_t>(copy, 40);
    box->anchorId = ReadAt<std::uint16_t>(copy, 42);
    std::uint16_t itemFlags = ReadAt<std::uint16_t>(copy, 44) & static_cast<std::uint16_t>(~0x0600);
    if (shape == kShapeConcaveRect) itemFlags |= 0x0400;
    if (shape == kShapeBevelledRect) itemFlags |= 0x0200;
    box->itemFlags = itemFlags;
    std::memcpy(box->field34, copy + 176, 16);
    box->spread = ReadAt<std::uint32_t>(copy, 152);
    box->next = ReadAt<std::uint32_t>(copy, 160);
    box->group = ReadAt<std::uint32_t>(copy, 156);
    box->cacheFlags = ReadAt<std::uint16_t>(copy, 244);
    std::memset(box->unused, 0, sizeof box->unused);
    std::memset(box->kindPart, 0, sizeof box->kindPart);

    if (line) {
        if (ShapeInMask(shape, kStraightLineMask)) {
            std::memcpy(b + 130, copy + 116, 16);
        } else {
            const Handle path = ReadAt<Handle>(copy, 116);
            if (path != kNoHandle && ValidatePathRecord(path) == 0 && PathSubPath(path, 0) &&
                PathSubPath(path, 0)->pointCount > 1) {
                const FixedPoint first = PathGetPoint(path, 0, 0);
                const FixedPoint second = PathGetPoint(path, 0, 1);
                std::memcpy(b + 130, &first, 8);
                std::memcpy(b + 138, &second, 8);
            }
        }
        WriteAt<std::int32_t>(b, 146, ReadAt<std::int32_t>(copy, 48));
        b[150] = PublishLineStyle(copy + 64, true);
        b[151] = copy[64] & 0x3C;
        box->boxFlags = static_cast<std::uint16_t>(flags | runaroundCode);
        return 0;
    }

    // A spread's kind part is its own: no rectangle, frame or runaround.
    if (kind != kItemSpread) {
        std::memcpy(b + 130, copy + 116, 16);
        WriteAt<std::int32_t>(b, 146, ReadAt<std::int32_t>(copy, 48));
        WriteAt<std::uint32_t>(b, 150, ReadAt<std::uint32_t>(copy, 52));
        b[154] = PublishColorId(ReadAt<std::int16_t>(copy, 56));
        b[155] = kind == kItemGroup ? copy[66] : PublishLineStyle(copy + 64, false);
        WriteAt<std::int32_t>(b, 156, ReadAt<std::int32_t>(copy, 80));
    }
    // The runaround: four outsets that differ in a handle of their own, an
    // outline of another type as a published polygon; a group's fields
    // stand where it would go.
    const bool publishesRunaround = kind != kItemSpread && kind != kItemGroup;
    const Handle runaroundPath = publishesRunaround ? ReadAt<Handle>(copy, 100) : kNoHandle;
    if (runaroundType == 1 && ShapeInMask(shape, kBoxShapeMask) && publishesRunaround) {
        const std::int32_t o[4] = {ReadAt<std::int32_t>(copy, 80), ReadAt<std::int32_t>(copy, 84),
                                   ReadAt<std::int32_t>(copy, 88), ReadAt<std::int32_t>(copy, 92)};
        if (o[0] != o[1] || o[0] != o[2] || o[0] != o[3]) {
            Handle outsets = AllocateHandleClear(16);
            if (outsets == kNoHandle) return MemoryErrorOr(kMemoryFull);
            std::memcpy(DerefHandle(outsets), o, 16);
            WriteAt<Handle>(b, 160, outsets);
            WriteAt<std::int32_t>(b, 156, 0);
        }
    } else if (followsClipping && runaroundType > 1) {
        // The picture's runaround area, taken back into picture coordinates
        // through the inverse picture transform; without the live item the
        // runaround path the copy holds, which lies in them already.
        runaroundCode = 0x60;
        Handle polygon = kNoHandle;
        if (PictureBoxRecord* picture = AsPictureBox(live)) {
            ShapeRegion area = MakeRunaroundShape(picture, false, 0, kWantPath);
            std::int16_t error = 0;
            if (ShapeRegionKind(area) == kShapeRegionPath) {
                TransformPath(area.handle, GetPictureInverseTransform(picture));
                error = NewPolygonOf(area.handle, &polygon);
            }
            DisposeShapeRegion(&area);
            if (error) return error;
        } else if (const std::int16_t error = NewPolygonOf(runaroundPath, &polygon)) {
            return error;
        }
        WriteAt<Handle>(b, 160, polygon);
    } else if (runaroundType > 1 && runaroundPath != kNoHandle) {
        runaroundCode = 0x60;
        Handle polygon = kNoHandle;
        if (const std::int16_t error = NewPolygonOf(runaroundPath, &polygon)) return error;
        WriteAt<Handle>(b, 160, polygon);
    }
    box->boxFlags = static_cast<std::uint16_t>(flags | runaroundCode);

    switch (kind) {
        case kItemTextBox: {
            Publish(kTextFields, copy, b);
            const Handle lines = ReadAt<Handle>(copy, 368);
            if (lines != kNoHandle) {
                Handle published = AllocateHandleClear(0);
                if (published == kNoHandle) return MemoryErrorOr(kMemoryFull);
                if (const std::int16_t error = PublishLineTable(lines, published)) {
                    FreeHandle(published);
                    return error;
                }
                WriteAt<Handle>(b, 222, published);
            }
            const Handle path = ReadAt<Handle>(copy, 376);
            if (path != kNoHandle && ValidatePathRecord(path) == 0) {
                Handle flat = NewEmptyPath();
                if (flat == kNoHandle) return MemoryErrorOr(kMemoryFull);
                if (const std::int16_t error = CopyPathFlattened(path, flat)) {
                    FreeHandle(flat);
                    return error;
                }
                WriteAt<Handle>(b, 230, flat);
            }
            break;
        }
        case kItemGroup:
            Publish(kGroupFields, copy, b);
            break;
        case kItemSpread: {
            Publish(kSpreadFields, copy, b);
            const Handle pages = ReadAt<Handle>(copy, 304);
            if (pages != kNoHandle) {
                Handle published = AllocateHandleClear(0);
                if (published == kNoHandle) return MemoryErrorOr(kMemoryFull);
                if (const std::int16_t error = PublishPageArray(pages, published)) {
                    FreeHandle(published);
                    return error;
                }
                WriteAt<Handle>(b, 132, published);
            }
            break;
        }
        case kItemModule:
            Publish(kModuleFields, copy, b);
            break;
        case kItemPictureBox:
        case kItemPlain:
            if (shape >= kShapeRoundedRect && shape <= kShapeBevelledRect) {
                WriteAt<std::int32_t>(b, 164, ReadAt<std::int32_t>(copy, 132));
                b[168] = shape == kShapeRoundedRect ? 0 : shape == kShapeConcaveRect ? 2 : 1;
            } else if (IsPolygonShape(shape)) {
                // The figure outlines the whole area; 130 to 145 hold the
                // path's bounds in place of the rectangle.
                const Handle path = ReadAt<Handle>(copy, 116);
                Handle figure = kNoHandle;
                if (const std::int16_t error = SubPolygonFromPath(path, &figure)) return error;
                WriteAt<Handle>(b, 164, figure);
                if (path != kNoHandle && ValidatePathRecord(path) == 0) {
                    FixedRect bounds{};
                    GetPathBounds(path, &bounds);
                    std::memcpy(b + 130, &bounds, 16);
                }
            }
            if (kind == kItemPictureBox) {
                Publish(kPictureFields, copy, b);
                WriteAt<Handle>(b, 170, kNoHandle);
                const Handle file = ReadAt<Handle>(copy, 4 + offsetof(PictureBoxRecord, pictureRecord));
                if (file != kNoHandle && GetHandleSize(file) >= static_cast<std::int32_t>(sizeof(PictureFileRecordHead))) {
                    Handle published = kNoHandle;
                    if (const std::int16_t error = PublishPictureFileRecord(file, &published)) return error;
                    WriteAt<Handle>(b, 170, published);
                }
                const std::uint8_t* settings = copy + kPictureSettings;
                b[183] = PublishColorId(ReadAt<std::int16_t>(settings, picture_fields::kColor));
                // The halftone screen: mode 4 when the picture has its own,
                // with the defaults for what it leaves to them.
                const std::uint8_t screen = settings[picture_fields::kHalftoneFlags];
                b[222] = screen != 0 ? 4 : 0;
                b[223] = settings[picture_fields::kHalftoneFunction];
                WriteAt<Fixed>(b, 224, ReadAt<Fixed>(settings, picture_fields::kScreenAngle));
                WriteAt<Fixed>(b, 228, ReadAt<Fixed>(settings, picture_fields::kScreenFrequency));
                if (screen != 0) {
                    if (!(screen & 1)) WriteAt<Fixed>(b, 228, 60 * kFixedOne);
                    if (!(screen & 2)) WriteAt<Fixed>(b, 224, 45 * kFixedOne);
                    if (!(screen & 4)) b[223] = 0;
                }
            }
            break;
        default:
            break;
    }
    return 0;
}

std::int16_t CopyFromBoxRecord(const PublishedBoxRecord* box, std::uint8_t* copy, bool flag) {
    (void)flag;
    if (!box || !copy || box->typeCode > 15 || kKindOfType[box->typeCode] < 0) return kErrorBadPublishedRecord;
    const auto* b = reinterpret_cast<const std::uint8_t*>(box);
    const std::uint8_t type = box->typeCode;
    const auto kind = static_cast<std::uint8_t>(kKindOfType[type]);
    auto shape = static_cast<std::uint8_t>(kShapeOfType[type]);
    if ((type == 6 || type == 13) && b[168] <= 2) {
        constexpr std::uint8_t kByStyle[3] = {kShapeRoundedRect, kShapeBevelledRect, kShapeConcaveRect};
        shape = kByStyle[b[168]];
    }
    if (type == 8 || type == 15) shape = kShapePathBox;
    WriteAt<std::uint32_t>(copy, 0, kItemCopyVersion);
    const bool line = IsLineShape(shape);
    const std::uint16_t color = ColorIdFromPublished(box->colorId);
    WriteAt<std::uint16_t>(copy, 6, color);
    WriteAt<std::uint32_t>(copy, 8, box->colorValue);
    if (line) {
        WriteAt<std::uint16_t>(copy, 56, color);
        WriteAt<std::uint32_t>(copy, 52, box->colorValue);
    }
    WriteAt<std::int32_t>(copy, 16, box->contentReference);
    const std::uint16_t flags = box->boxFlags;
    WriteAt<std::uint16_t>(copy, 4, static_cast<std::uint16_t>((ReadAt<std::uint16_t>(copy, 4) & ~0x1F) | (flags & 0x1F)));
    if (line) copy[64] = static_cast<std::uint8_t>((copy[64] & ~1) | (flags & 1));
    WriteAt<std::uint16_t>(copy, 144, static_cast<std::uint16_t>((flags >> 7) & 0x1FF));
    switch (flags & 0x60) {
        case 0x20: copy[72] = 0; break;
        case 0x00: copy[72] = 1; break;
        case 0x40: copy[72] = 5; WriteAt<std::uint16_t>(copy, 104, 8); break;
        default: copy[72] = 5; WriteAt<std::uint16_t>(copy, 104, 13); break;
    }
    WriteAt<std::int32_t>(copy, 20, box->angle);
    WriteAt<std::int32_t>(copy, 24, box->skew);
    WriteAt<std::uint16_t>(copy, 40, box->masterItemNumber);
    WriteAt<std::uint16_t>(copy, 42, box->anchorId);
    WriteAt<std::uint16_t>(copy, 44, box->itemFlags);
    copy[46] = kind;
    copy[47] = shape;
    // The content handle, the copy-36 value and the links are the host's
    // own: a module cannot hand in another item's handles or links.

    if (line) {
        std::memcpy(copy + 116, b + 130, 16);
        WriteAt<std::int32_t>(copy, 48, ReadAt<std::int32_t>(b, 146));
        LineStyleFromPublished(b[150], copy + 64, true);
        copy[64] = static_cast<std::uint8_t>((copy[64] & ~0x3C) | (b[151] & 0x3C));
    } else {
        std::memcpy(copy + 116, b + 130, 16);
        WriteAt<std::int32_t>(copy, 48, ReadAt<std::int32_t>(b, 146));
        WriteAt<std::uint32_t>(copy, 52, ReadAt<std::uint32_t>(b, 150));
        WriteAt<std::uint16_t>(copy, 56, ColorIdFromPublished(b[154]));
        if (kind == kItemGroup) copy[66] = b[155];
        else LineStyleFromPublished(b[155], copy + 64, false);
        const std::int32_t outset = ReadAt<std::int32_t>(b, 156);
        for (int i = 0; i < 4; i++) WriteAt<std::int32_t>(copy, 80 + 4 * i, outset);
        const Handle runaround = kind == kItemGroup ? kNoHandle : ReadAt<Handle>(b, 160);
        if (runaround != kNoHandle) {
            if (copy[72] == 1 && ShapeInMask(shape, kBoxShapeMask) && kind != kItemSpread) {
                if (GetHandleSize(runaround) < 16) return kErrorBadPublishedRecord;
                std::memcpy(copy + 80, DerefHandle(runaround), 16);
            } else {
                Handle path = kNoHandle;
                if (const std::int16_t error = PathFromPolygonHandle(runaround, &path)) return error;
                WriteAt<Handle>(copy, 100, path);
            }
        }
        switch (kind) {
            case kItemTextBox: Take(kTextFields, b, copy); break;
            case kItemGroup: Take(kGroupFields, b, copy); break;
            case kItemSpread: Take(kSpreadFields, b, copy); break;
            case kItemModule:
                Take(kModuleFields, b, copy);
                // The owner's byte 255 is no loaded module.
                if (b[168] == 0xFF) copy[309] = 0xFF;
                break;
            default: break;
        }
        if (kind == kItemPlain || kind == kItemPictureBox) {
            if (shape >= kShapeRoundedRect && shape <= kShapeBevelledRect)
                WriteAt<std::int32_t>(copy, 132, ReadAt<std::int32_t>(b, 164));
            if (shape == kShapePathBox) {
                Handle path = kNoHandle;
                if (const std::int16_t error = PathFromFigure(ReadAt<Handle>(b, 164), &path)) {
                    WriteAt<Handle>(copy, 116, kNoHandle);  // the rectangle's bytes, no path yet
                    ReleaseCopyHandles(copy);
                    return error;
                }
                WriteAt<Handle>(copy, 116, path);
            }
        }
        if (kind == kItemPictureBox) {
            Take(kPictureFields, b, copy);
            WriteAt<Handle>(copy, 4 + offsetof(PictureBoxRecord, pictureRecord), kNoHandle);
            if (const Handle published = ReadAt<Handle>(b, 170); published != kNoHandle) {
                Handle file = kNoHandle;
                if (const std::int16_t error = PictureFileRecordFromPublished(published, &file)) {
                    ReleaseCopyHandles(copy);
                    return error;
                }
                WriteAt<Handle>(copy, 4 + offsetof(PictureBoxRecord, pictureRecord), file);
            }
            const std::uint8_t mode = b[222];
            Fixed frequency = 60 * kFixedOne, angle = 45 * kFixedOne;
            std::uint8_t option = b[223];
            if (mode == 1) angle = 0, option = 1;
            if (mode == 2) frequency = 30 * kFixedOne, option = 1;
            if (mode == 3) frequency = 20 * kFixedOne;
            if (mode > 3) {
                frequency = ReadAt<Fixed>(b, 228);
                angle = ReadAt<Fixed>(b, 224);
            }
            if (frequency == 0) frequency = 60 * kFixedOne;
            // A mode other than the defaults is a screen of the picture's own.
            std::uint8_t* settings = copy + kPictureSettings;
            settings[picture_fields::kHalftoneFlags] = mode != 0 ? 7 : 0;
            settings[picture_fields::kHalftoneFunction] = option;
            WriteAt<Fixed>(settings, picture_fields::kScreenAngle, angle);
            WriteAt<Fixed>(settings, picture_fields::kScreenFrequency, frequency);
            WriteAt<std::uint16_t>(settings, picture_fields::kColor, ColorIdFromPublished(b[183]));
        }
    }
    std::memset(copy + 176, 0, 244 - 176);
    WriteAt<std::uint16_t>(copy, 244, static_cast<std::uint16_t>(box->cacheFlags & ~0x001C));
    WriteAt<std::uint16_t>(copy, 246, 0);
    return 0;
}

std::int16_t ShapedBoxRecordFromCopy(const std::uint8_t* copy, ShapedBoxRecord* shaped) {
    if (!copy || !shaped) return kErrorBadPublishedRecord;
    const std::uint8_t kind = copy[46];
    const std::uint8_t shape = copy[47];
    constexpr std::uint8_t kKindCodes[6] = {4, 0, 1, 3, 5, 6};
    if (kind >= 6) return kErrorBadPublishedRecord;
    // The embedded type code is set first: it tells the release of a
    // conversion that fails part way which handles the record holds.
    PublishedBoxRecord box{};
    box.typeCode = static_cast<std::uint8_t>(std::max<std::int16_t>(EmbeddedTypeCode(kind, shape), 0));
    if (const std::int16_t error = BoxRecordFromCopy(copy, &box, true)) {
        ReleaseBoxRecordHandles(&box);
        return error;
    }
    std::uint8_t kindCode = kKindCodes[kind];
    std::uint8_t shapeCode = 2;
    std::uint32_t value = 0;
    if (shape == kShapeLine || shape == kShapePathLineHidden || shape == kShapePathLine) {
        kindCode = 2;
        shapeCode = 0;
    } else if (shape == kShapeOrthogonalLine) {
        kindCode = 2;
        shapeCode = 1;
    } else if (shape >= kShapeRoundedRect && shape <= kShapeBevelledRect) {
        shapeCode = 3;
        value = ReadAt<std::uint32_t>(copy, 132);
    } else if (shape == kShapeOval) {
        shapeCode = 4;
    } else if (IsPolygonShape(shape)) {
        shapeCode = 5;
        Handle polygon = kNoHandle;
        if (const std::int16_t error = NewPolygonOf(ReadAt<Handle>(copy, 116), &polygon)) {
            ReleaseBoxRecordHandles(&box);
            return error;
        }
        value = polygon;
    } else if (shape == kShapeModuleRect) {
        kindCode = 6;
    }
    shaped->marker = kShapedBoxMarker;
    shaped->kindCode = kindCode;
    shaped->shapeCode = shapeCode;
    shaped->shapeValue = value;
    shaped->box = box;
    return 0;
}

std::int16_t CopyFromShapedBoxRecord(const ShapedBoxRecord* shaped, std::uint8_t* copy) {
    std::uint8_t kind = 0, shape = 0;
    if (!shaped || !copy || shaped->marker != kShapedBoxMarker ||
        !ShapedKindAndShape(shaped->kindCode, shaped->shapeCode, &kind, &shape))
        return kErrorBadPublishedRecord;
    // A group keeps its bounds where a path would go and owns no path: a
    // group header with a polygon shape names no item.
    if (kind == kItemGroup && ShapeInMask(shape, kOwnPathShapeMask)) return kErrorBadPublishedRecord;
    // The module's record is read, never changed: the embedded type code
    // is set on a copy of it.
    PublishedBoxRecord box = shaped->box;
    box.typeCode = TypeOfShapedHeader(shaped->kindCode, shaped->shapeCode);
    // The polygon figure at 164 of types 8 and 15 is not this record's.
    if (box.typeCode == 8 || box.typeCode == 15) WriteAt<Handle>(box.kindPart, 164 - 130, kNoHandle);
    if (const std::int16_t error = CopyFromBoxRecord(&box, copy, true)) return error;
    // Whether 116 holds a path the conversion made, or a rectangle or a
    // line's ends, is the converted shape's to say, not the header's.
    const bool madePath = ShapeInMask(copy[47], kOwnPathShapeMask);
    if (shaped->shapeCode == 3) {
        const std::uint16_t corner = box.itemFlags & 0x0600;
        shape = corner & 0x0200 ? kShapeBevelledRect : corner & 0x0400 ? kShapeConcaveRect : kShapeRoundedRect;
        WriteAt<std::uint32_t>(copy, 132, shaped->shapeValue);
    }
    copy[46] = kind;
    copy[47] = shape;
    if (shaped->shapeCode >= 5) {
        Handle old = ReadAt<Handle>(copy, 116);
        if (old != kNoHandle && madePath) FreeHandle(old);
        Handle path = kNoHandle;
        if (const std::int16_t error = PathFromPolygonHandle(shaped->shapeValue, &path)) {
            WriteAt<Handle>(copy, 116, kNoHandle);
            ReleaseCopyHandles(copy);
            return error;
        }
        WriteAt<Handle>(copy, 116, path);
    }
    const bool boxLike = kind == kItemTextBox || kind == kItemPlain || kind == kItemPictureBox || kind == kItemModule;
    if (kind == kItemGroup || (boxLike && shaped->shapeCode >= 2 && shaped->shapeCode <= 4))
        std::memcpy(copy + 116, box.kindPart, 16);
    return 0;
}

void ReleaseCopyHandles(std::uint8_t* copy) {
    if (!copy) return;
    FreeField(copy, 100, &FreePlain);
    if (ShapeInMask(copy[47], kOwnPathShapeMask)) FreeField(copy, 116, &FreePlain);
    if (copy[46] == kItemPictureBox) FreeField(copy, 4 + offsetof(PictureBoxRecord, pictureRecord), &FreePlain);
}

void ReleaseBoxRecordHandles(PublishedBoxRecord* box) {
    if (!box) return;
    auto* b = reinterpret_cast<std::uint8_t*>(box);
    const std::uint8_t type = box->typeCode;
    if (type == 2) {
        FreeField(b, 132, &FreePlain);
        return;
    }
    if (type == 11 || type <= 1) return;  // a group's 160 holds its data, lines hold no handle
    // The runaround at 160: a published polygon under code 0x60, else the
    // four outsets.
    FreeField(b, 160, (box->boxFlags & 0x60) == 0x60 ? &DisposePublishedPolygon : &FreePlain);
    if (type == 3) {
        for (const std::int32_t at : {222, 230, 236}) FreeField(b, at, &FreePlain);
        return;
    }
    if (type == 8 || type == 15) FreeField(b, 164, &FreePlain);
    if (type >= 12) FreeField(b, 170, &DisposePublishedPictureRecord);
}

void ReleaseShapedRecordHandles(ShapedBoxRecord* shaped) {
    if (!shaped) return;
    ReleaseBoxRecordHandles(&shaped->box);
    if (shaped->shapeCode == 5 && shaped->shapeValue != 0) DisposePublishedPolygon(shaped->shapeValue);
    shaped->shapeValue = 0;
}

std::int16_t PublishPageArray(Handle pages, Handle destination) {
    const std::int32_t size = GetHandleSize(pages);
    if (size < 4) return kErrorBadPublishedRecord;
    const std::int32_t count = std::max<std::int32_t>(DerefHandleAs<const PageArrayHeader>(pages)->pageCount, 0);
    if (4 + 64 * count > size) return kErrorBadPublishedRecord;
    const std::int32_t published = 4 + kPublishedPageEntrySize * count;
    if (GetHandleSize(destination) <= 0) ReallocateHandleData(destination, published);
    else ResizeHandle(destination, published);
    if (GetHandleSize(destination) != published) return MemoryErrorOr(kMemoryFull);
    const auto* from = DerefHandleAs<const std::uint8_t>(pages);
    auto* to = DerefHandleAs<std::uint8_t>(destination);
    std::memcpy(to, from, 4);
    for (std::int32_t i = 0; i < count; i++)
        std::memcpy(to + 4 + kPublishedPageEntrySize * i, from + 4 + 64 * i, kPublishedPageEntrySize);
    return 0;
}

std::int16_t PageArrayFromPublished(Handle published, Handle destination) {
    const std::int32_t size = GetHandleSize(published);
    if (size < 4) return kErrorBadPublishedRecord;
    const std::int32_t count = DerefHandleAs<const PublishedPageArrayHeader>(published)->count;
    if (count < 0 || 4 + static_cast<std::int64_t>(kPublishedPageEntrySize) * count > size)
        return kErrorBadPublishedRecord;
    const std::int32_t internal = 4 + 64 * count;
    if (GetHandleSize(destination) <= 0) ReallocateHandleData(destination, internal);
    else ResizeHandle(destination, internal);
    if (GetHandleSize(destination) != internal) return MemoryErrorOr(kMemoryFull);
    const auto* from = DerefHandleAs<const std::uint8_t>(published);
    auto* to = DerefHandleAs<std::uint8_t>(destination);
    std::memcpy(to, from, 4);
    for (std::int32_t i = 0; i < count; i++) {
        std::memcpy(to + 4 + 64 * i, from + 4 + kPublishedPageEntrySize * i, kPublishedPageEntrySize);
        std::memset(to + 4 + 64 * i + 60, 0, 4);
    }
    return 0;
}
