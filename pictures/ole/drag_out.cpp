#include "pictures/ole/drag_out.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pictures/ole/item_data_object.h"
#include "pictures/ole/ole_objects.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/metafile_playback.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"

namespace {

// The temporary compound file of a drag: deleted on release, transacted,
// created, exclusive, read-write.
constexpr std::uint32_t kDragStorageMode = 0x4011012;
// Pixels a metre at 72 dots an inch, for pictures that give no resolution.
constexpr std::int32_t kPixelsPerMetreAt72 = 2835;
constexpr std::int32_t kPixelsPerMetreDivisor = 2834;

bool IsWindowOrBelow(sys::WindowHandle ancestor, sys::WindowHandle window) {
    for (sys::WindowHandle w = window; w; w = sys::GetParentWindow(w))
        if (w == ancestor) return true;
    return false;
}

void Put32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value) {
    std::memcpy(block.data() + at, &value, 4);
}

sys::GlobalHandle MetafilePictureBlock(std::uint32_t width, std::uint32_t height, const std::uint8_t* metafile,
                                       std::size_t size) {
    std::vector<std::uint8_t> block(16, 0);
    Put32(block, 0, sys::kMapAnisotropic);
    Put32(block, 4, width);
    Put32(block, 8, height);
    block.insert(block.end(), metafile, metafile + size);
    sys::GlobalHandle global = sys::GlobalAlloc(sys::kGlobalShare | sys::kGlobalMoveable, block.size());
    if (!global) return nullptr;
    std::memcpy(sys::GlobalLock(global), block.data(), block.size());
    sys::GlobalUnlock(global);
    return global;
}

// The file the box's picture came from, as a full path, when it is there.
std::string PictureFilePath(PictureBoxRecord* box) {
    if (box->pictureRecord == kNoHandle) return {};
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    const std::string name = GetPictureFileRecordPath(box->pictureRecord);
    if (name.empty()) return {};
    std::string path = name;
    if (head.directory != 0 && BuildFullPath(head.volume, head.directory, name.c_str(), path) != kFileOk) return {};
    if (path.empty() || path[0] != '/') return {};
    std::int16_t reference = 0;
    if (OpenFileReference(0, 0, path.c_str(), kPermissionRead, &reference) != kFileOk) return {};
    CloseFileReference(reference);
    return path;
}

void Offer(ItemDataObject* data, const sys::FormatDesc& format, sys::StorageMedium* medium) {
    if (sys::Failed(data->SetData(&format, medium, true))) sys::ReleaseStorageMedium(medium);
}

}  // namespace

sys::HResult ItemDropSource::QueryInterface(const sys::InterfaceId& iid, void** out) {
    if (!out) return sys::kResultPointer;
    *out = nullptr;
    if (iid != sys::kIidUnknown && iid != sys::kIidDropSource) return sys::kResultNoInterface;
    *out = static_cast<sys::DropSource*>(this);
    AddRef();
    return sys::kResultOk;
}

std::uint32_t ItemDropSource::Release() {
    if (count_ == 0 || --count_ > 0) return count_;
    delete this;
    return 0;
}

sys::HResult ItemDropSource::QueryContinueDrag(bool escapePressed, std::uint32_t keys) {
    if (escapePressed) return sys::kDragCancel;
    if (!(keys & sys::kDragKeyLeftButton)) return sys::kDragDrop;
    return sys::kResultOk;
}

sys::HResult ItemDropSource::GiveFeedback(std::uint32_t) {
    const sys::WindowHandle under = sys::WindowFromPoint(sys::GetCursorPosition());
    return IsWindowOrBelow(window_, under) ? sys::kResultOk : sys::kDragUseDefaultCursors;
}

sys::GlobalHandle RenderBoxPictureAsMetafile(ItemRecord* item, std::uint16_t* format, sys::GlobalHandle* dib) {
    if (dib) *dib = nullptr;
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box || box->content == kNoHandle) return nullptr;
    const std::int32_t total = GetHandleSize(box->content);
    if (total < static_cast<std::int32_t>(sizeof(ConvertedPictureHeader))) return nullptr;
    const auto* bytes = DerefHandleAs<std::uint8_t>(box->content);
    ConvertedPictureHeader header;
    std::memcpy(&header, bytes, sizeof header);
    std::size_t end = static_cast<std::size_t>(total);
    if (header.appendedOffset > sizeof header && header.appendedOffset < end) end = header.appendedOffset;

    if (header.kind == kPictureKindMetafile) {
        constexpr std::size_t kMetafileBits = kPictureImageOffset + sizeof(sys::PlaceableMetafileHeader);
        if (end <= kMetafileBits) return nullptr;
        sys::PlaceableMetafileHeader placeable;
        std::memcpy(&placeable, bytes + kPictureImageOffset, sizeof placeable);
        // The frame in pixels at the picture's resolution (its metafile
        // units an inch); without one, 72 dots an inch.
        const std::int64_t resolution =
            placeable.key == 0x9AC6CDD7 && placeable.unitsPerInch != 0 ? placeable.unitsPerInch : 72;
        const std::int64_t width = header.frameRight - header.frameLeft;
        const std::int64_t height = header.frameBottom - header.frameTop;
        if (width <= 0 || height <= 0) return nullptr;
        auto extent = [resolution](std::int64_t pixels) {
            // 16.16: pixels × 2540 / resolution, rounded.
            const std::int64_t fixed = (pixels << 16) * 2540 / resolution;
            return static_cast<std::uint32_t>((fixed + 0x8000) >> 16);
        };
        sys::GlobalHandle picture =
            MetafilePictureBlock(extent(width), extent(height), bytes + kMetafileBits, end - kMetafileBits);
        if (picture && format) *format = sys::kFormatMetafilePict;
        return picture;
    }
    if (header.kind != kPictureKindBitmap || end <= static_cast<std::size_t>(kBitmapInfoOffset)) return nullptr;

    // A bitmap: the packed bitmap, and a metafile that stretches it over
    // its size at its resolution.
    const std::uint8_t* packed = bytes + kBitmapInfoOffset;
    const std::size_t packedSize = end - kBitmapInfoOffset;
    sys::DibDescription description;
    std::size_t consumed = 0;
    if (!sys::ReadDibDescription(packed, packedSize, description, &consumed)) return nullptr;
    const std::int32_t width = description.header.width;
    const std::int32_t height = description.header.height < 0 ? -description.header.height : description.header.height;
    if (width <= 0 || height <= 0) return nullptr;
    const std::int32_t ppmH = description.header.xPelsPerMeter > 0 ? description.header.xPelsPerMeter : kPixelsPerMetreAt72;
    const std::int32_t ppmV = description.header.yPelsPerMeter > 0 ? description.header.yPelsPerMeter : kPixelsPerMetreAt72;
    const sys::DeviceContext dc = sys::NewMetafileContext();
    if (!dc) return nullptr;
    sys::SetMapMode(dc, sys::kMapAnisotropic);
    sys::SetWindowOrigin(dc, 0, 0);
    sys::SetWindowExtent(dc, width, height);
    sys::SetStretchMode(dc, sys::kStretchDeleteScans);
    sys::StretchDibPixels(dc, 0, 0, static_cast<std::int32_t>(std::int64_t(width) * ppmH / kPixelsPerMetreDivisor),
                          static_cast<std::int32_t>(std::int64_t(height) * ppmV / kPixelsPerMetreDivisor), 0, 0, width,
                          height, packed + consumed, packedSize - consumed, description, sys::kDibRgbColors,
                          sys::kRopSourceCopy);
    const std::vector<std::uint8_t> metafile = sys::CloseMetafileContext(dc);
    if (metafile.empty()) return nullptr;
    sys::GlobalHandle picture = MetafilePictureBlock(
        static_cast<std::uint32_t>(std::int64_t(width) * 100000 / ppmH),
        static_cast<std::uint32_t>(std::int64_t(height) * 100000 / ppmV), metafile.data(), metafile.size());
    if (!picture) return nullptr;
    if (dib) *dib = sys::GlobalFromBytes(packed, packedSize);
    if (format) *format = sys::kFormatMetafilePict;
    return picture;
}

ItemDataObject* MakeDragDataObject(PictureBoxRecord* box, sys::Storage* storage) {
    const sys::FormatDesc embedded{sys::EmbeddedObjectFormat(), nullptr, sys::kAspectContent, -1, sys::kMediumStorage};
    sys::StorageMedium storageMedium, renderingMedium, dibMedium;
    storageMedium.medium = sys::kMediumStorage;
    storageMedium.storage = storage;
    ItemDataObject* data = nullptr;
    OleObjectRecord* record = OleRecordOf(box);
    auto* object = record ? OleFromId<sys::OleObject>(record->object) : nullptr;
    if (object) {
        sys::OleRun(object);
        data = new (std::nothrow) ItemDataObject(record);
        if (!data) return nullptr;
        data->AddRef();  // the caller's
        SaveOleObjectInto(object, record, storage);
        storage->Commit(0);
        storage->AddRef();  // the slot's; the drag keeps its own for the end
        if (sys::Failed(data->SetData(&embedded, &storageMedium, true))) storage->Release();
        if (auto* view = OleFromId<sys::DataObject>(record->dataView)) {
            sys::FormatDesc f;
            ChooseRenderingFormat(view, &f);
            if (sys::Succeeded(view->GetData(&f, &renderingMedium))) Offer(data, f, &renderingMedium);
        }
        // The record keeps the last data object made for its object.
        if (auto* old = OleFromId<ItemDataObject>(record->dataObject)) old->Release();
        ForgetOleId(record->dataObject);
        data->AddRef();
        record->dataObject = OleIdOf(static_cast<sys::DataObject*>(data));
        return data;
    }
    if (box->content == kNoHandle) return nullptr;
    data = new (std::nothrow) ItemDataObject(nullptr);
    if (!data) return nullptr;
    data->AddRef();
    std::uint16_t format = 0;
    sys::GlobalHandle dib = nullptr;
    sys::GlobalHandle picture = RenderBoxPictureAsMetafile(box, &format, &dib);
    if (!picture) return data;  // other kinds of picture: no picture is offered
    renderingMedium.medium = sys::kMediumMetafilePict;
    renderingMedium.global = picture;
    Offer(data, {format, nullptr, sys::kAspectContent, -1, sys::kMediumMetafilePict}, &renderingMedium);
    if (dib) {
        dibMedium.medium = sys::kMediumGlobal;
        dibMedium.global = dib;
        Offer(data, {sys::kFormatDib, nullptr, sys::kAspectContent, -1, sys::kMediumGlobal}, &dibMedium);
    }
    // A static object of the picture, for receivers that embed.
    const sys::FormatDesc render{sys::kFormatMetafilePict, nullptr, sys::kAspectContent, -1, sys::kMediumMetafilePict};
    sys::OleObject* still = nullptr;
    if (sys::Succeeded(sys::OleCreateStaticFromData(data, sys::kIidOleObject, sys::kRenderFormat, &render, nullptr, storage,
                                                    reinterpret_cast<void**>(&still)))) {
        still->Release();
        storage->Commit(0);
        storage->AddRef();
        if (sys::Failed(data->SetData(&embedded, &storageMedium, true))) storage->Release();
    }
    return data;
}

bool DragItemOut(ItemRecord* item, sys::WindowHandle window) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box) return false;
    sys::Storage* storage = nullptr;
    if (sys::Failed(sys::StgCreateDocfile("", kDragStorageMode, &storage))) return false;
    bool cancelled = true;
    if (ItemDataObject* data = MakeDragDataObject(box, storage)) {
        if (auto* source = new (std::nothrow) ItemDropSource(window)) {
            source->AddRef();
            std::uint32_t effect = 0;
            const sys::HResult r = sys::DoDragDrop(data, source, sys::kDropEffectCopy | sys::kDropEffectMove | sys::kDropEffectLink,
                                                   &effect, PictureFilePath(box));
            cancelled = r == sys::kDragCancel;
            source->Release();
        }
        data->Release();
    }
    // The temporary compound file goes with the drag's reference (and the
    // data object's, when it is let go).
    storage->Release();
    return !cancelled;
}
