// Cell lists and the cell-list store.
#include "ui/cell_list.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/resource_manager.h"
#include "system/controls/image_list.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/framework_errors.h"
#include "ui/progress.h"

namespace {

struct Image {
    Handle data = kNoHandle;
    std::int32_t references = 0;
    sys::IconHandle icon = 0;  // made from the data when first drawn
};

struct CellStore {
    sys::DrawObject windowBrush = 0;
    sys::DrawObject highlightBrush = 0;
    std::map<FourCharCode, CellKindProc> kinds;  // the store's keyed table of kinds
    std::map<std::uint32_t, Image> images;
    std::uint32_t nextImage = 1;
};
std::unique_ptr<CellStore> gStore;

// Images outlive the store's start and stop only as long as cells hold them;
// without a store they are kept here so that lists made before start-up work.
void RegisterStandardKinds(CellStore& store);
CellStore& Store() {
    static CellStore fallback = [] {
        CellStore store;
        RegisterStandardKinds(store);
        return store;
    }();
    return gStore ? *gStore : fallback;
}

std::uint32_t Fail(std::uint32_t code, std::uint16_t detail = 0) { return SetFrameworkError(code, detail); }

std::int32_t RoundUp4(std::int32_t n) { return (n + 3) & ~3; }

CellListHeader* HeaderOf(CellList list) { return DerefHandleAs<CellListHeader>(list); }

bool IsCellList(CellList list) {
    if (list == kNoHandle) return false;
    const std::int32_t size = GetHandleSize(list);
    if (size < static_cast<std::int32_t>(kCellListHeaderSize)) return false;
    const CellListHeader* h = HeaderOf(list);
    return h->endOffset >= kCellListHeaderSize && static_cast<std::int32_t>(h->endOffset) <= size;
}

void ResetHeader(CellListHeader* h) {
    h->endOffset = kCellListHeaderSize;
    h->firstMarker = 0xFFFF;
    h->secondMarker = 0xFFFF;
    h->cellCount = 0;
    h->cachedIndex = 0;
    h->cachedOffset = kCellListHeaderSize;
}

// The offset of cell index, walking forward from the cached cell when it lies
// before it. index == count gives the end offset.
std::uint32_t OffsetOf(CellList list, std::uint32_t index) {
    CellListHeader* h = HeaderOf(list);
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(list));
    std::uint32_t i = 0;
    std::uint32_t offset = kCellListHeaderSize;
    if (h->cachedIndex <= index && h->cachedIndex < h->cellCount) {
        i = h->cachedIndex;
        offset = h->cachedOffset;
    }
    while (i < index) {
        offset += reinterpret_cast<CellRecord*>(bytes + offset)->size;
        ++i;
    }
    if (index < h->cellCount) {
        h->cachedIndex = index;
        h->cachedOffset = offset;
    }
    return offset;
}

CellRecord* CellAt(CellList list, std::uint32_t offset) {
    return reinterpret_cast<CellRecord*>(static_cast<std::uint8_t*>(DerefHandle(list)) + offset);
}

void Reference(std::uint32_t image) {
    if (image == 0) return;
    auto it = Store().images.find(image);
    if (it != Store().images.end()) ++it->second.references;
}

void Release(std::uint32_t image) {
    if (image == 0) return;
    auto& images = Store().images;
    auto it = images.find(image);
    if (it == images.end()) return;
    if (--it->second.references <= 0) {
        if (it->second.icon) sys::DestroyIcon(it->second.icon);
        FreeHandle(it->second.data);
        images.erase(it);
    }
}

// A new image holding a copy of the data; 0 when memory is short.
std::uint32_t NewImage(Handle source) {
    Handle copy = kNoHandle;
    const std::int32_t size = GetHandleSize(source);
    if (CopyBytesToNewHandle(DerefHandle(source), &copy, size) != 0 || copy == kNoHandle) return 0;
    const std::uint32_t id = Store().nextImage++;
    Store().images[id] = Image{copy, 1};
    return id;
}

// Inserts a cell; position: kPositionFirst, kPositionLast or the index to insert before.
std::uint32_t InsertCell(CellList list, std::int32_t position, const CellRecord& record, const void* data,
                         std::int32_t dataSize) {
    if (!IsCellList(list)) return Fail(kFrameworkBadArgument);
    const std::uint32_t count = HeaderOf(list)->cellCount;
    std::uint32_t index;
    if (position == kPositionFirst) {
        index = 0;
    } else if (position == kPositionLast || position == -1) {
        index = count;
    } else if (position >= 0 && static_cast<std::uint32_t>(position) <= count) {
        index = static_cast<std::uint32_t>(position);
    } else {
        return Fail(kFrameworkIndexOutOfRange);
    }
    const std::int32_t cellSize = RoundUp4(static_cast<std::int32_t>(sizeof(CellRecord)) + dataSize);
    const std::uint32_t end = HeaderOf(list)->endOffset;
    const std::int32_t needed = static_cast<std::int32_t>(end) + cellSize;
    if (GetHandleSize(list) < needed) {
        std::int32_t grown = GetHandleSize(list);
        while (grown < needed) grown *= 2;
        if (!ResizeHandle(list, grown)) return Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
    }
    const std::uint32_t at = OffsetOf(list, index);
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(list));
    std::memmove(bytes + at + cellSize, bytes + at, end - at);
    CellRecord cell = record;
    cell.size = static_cast<std::uint32_t>(cellSize);
    std::memcpy(bytes + at, &cell, sizeof cell);
    std::memset(bytes + at + sizeof cell, 0, cellSize - sizeof cell);
    if (dataSize > 0) std::memcpy(bytes + at + sizeof cell, data, dataSize);
    CellListHeader* h = HeaderOf(list);
    h->endOffset = end + cellSize;
    ++h->cellCount;
    h->cachedIndex = 0;
    h->cachedOffset = kCellListHeaderSize;
    return kFrameworkOk;
}

CellRecord MakeRecord(FourCharCode kind, std::uint16_t flags) {
    CellRecord r{};
    r.kind = kind;
    r.flags = flags;
    return r;
}

// Looks up cell index; answers 0 or the error set.
std::uint32_t FindCell(CellList list, std::int32_t index, CellRecord** outCell) {
    if (!IsCellList(list)) return Fail(kFrameworkBadArgument);
    if (index < 0 || static_cast<std::uint32_t>(index) >= HeaderOf(list)->cellCount)
        return Fail(kFrameworkIndexOutOfRange);
    *outCell = CellAt(list, OffsetOf(list, static_cast<std::uint32_t>(index)));
    return kFrameworkOk;
}

void ReleaseAllImages(CellList list) {
    const std::uint32_t count = HeaderOf(list)->cellCount;
    std::uint32_t offset = kCellListHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        CellRecord* cell = CellAt(list, offset);
        Release(cell->image);
        offset += cell->size;
    }
}

// Text cells: the text's width in the context's font.
std::int32_t TextKind(CellDrawRequest* request) {
    const char* text = static_cast<const char*>(request->data);
    const int length = static_cast<int>(std::strlen(text));
    if (request->event == kCellEventMeasure) {
        sys::DrawSize size{};
        if (request->deviceContext != 0 && sys::GetTextExtentOf(static_cast<sys::DeviceContext>(request->deviceContext), text, length, &size)) {
            request->width = size.cx;
            request->height = size.cy;
        } else {
            request->width = 6 * length;
            request->height = 12;
        }
        return 1;
    }
    if (request->deviceContext != 0) {
        const auto dc = static_cast<sys::DeviceContext>(request->deviceContext);
        const bool greyed = (request->cell->flags & kCellGreyed) != 0;
        const sys::ColorRef before = greyed ? sys::SetTextColor(dc, sys::GetSystemColor(sys::kColorGrayText)) : 0;
        sys::DrawTextOut(dc, request->left, request->top, text, length);
        if (greyed) sys::SetTextColor(dc, before);
    }
    return 1;
}

// Spaces and pictures drawn at a size: their width and height.
std::int32_t SizedKind(CellDrawRequest* request) {
    if (request->event == kCellEventMeasure) {
        request->width = request->cell->width;
        request->height = request->cell->height;
    }
    return 1;
}

// The icon of a shared image, made from its data the first time; 0 when the
// data is no icon.
sys::IconHandle IconOf(std::uint32_t image) {
    auto it = Store().images.find(image);
    if (it == Store().images.end()) return 0;
    Image& i = it->second;
    if (i.icon == 0 && i.data != kNoHandle)
        i.icon = sys::NewIconFromResource(DerefHandleAs<const std::uint8_t>(i.data),
                                          static_cast<std::size_t>(GetHandleSize(i.data)));
    return i.icon;
}

// Icons: drawn from their top-left corner in the room their size gives.
std::int32_t IconKind(CellDrawRequest* request) {
    if (request->event == kCellEventMeasure) {
        request->width = request->cell->width;
        request->height = request->cell->height;
        return 1;
    }
    if (request->deviceContext == 0) return 1;
    if (const sys::IconHandle icon = IconOf(request->cell->image))
        sys::DrawIconHandle(static_cast<sys::DeviceContext>(request->deviceContext), icon, request->left, request->top);
    return 1;
}

CellPictureDrawer gPictureDrawer = nullptr;

// Pictures: drawn by the picture layer into their room, else a framed
// placeholder of their size.
std::int32_t PictureKind(CellDrawRequest* request) {
    if (request->event == kCellEventMeasure) return SizedKind(request);
    if (request->deviceContext == 0) return 1;
    const std::int32_t right = std::min(request->left + request->cell->width, request->right);
    const std::int32_t bottom = std::min(request->top + request->cell->height, request->bottom);
    if (right <= request->left || bottom <= request->top) return 1;
    auto it = Store().images.find(request->cell->image);
    const Handle picture = it != Store().images.end() ? it->second.data : kNoHandle;
    if (gPictureDrawer && picture != kNoHandle &&
        gPictureDrawer(picture, request->deviceContext, request->left, request->top, right, bottom))
        return 1;
    if (const sys::DrawObject frame = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindowText))) {
        sys::FrameRectWithBrush(static_cast<sys::DeviceContext>(request->deviceContext),
                                sys::DrawRect{request->left, request->top, right, bottom}, frame);
        sys::DeleteDrawingObject(frame);
    }
    return 1;
}

SwatchColourResolver gSwatchColours = nullptr;

// Swatches: a framed rectangle in the descriptor's colour (the frame alone
// while no colour layer answers for it).
std::int32_t SwatchKind(CellDrawRequest* request) {
    if (request->event == kCellEventMeasure) {
        request->width = 16;
        request->height = 12;
        return 1;
    }
    if (request->deviceContext == 0) return 1;
    const auto dc = static_cast<sys::DeviceContext>(request->deviceContext);
    const sys::DrawRect outer{request->left + 1, request->top + 1, request->right - 1, request->bottom - 1};
    if (outer.right <= outer.left || outer.bottom <= outer.top) return 1;
    sys::ColorRef colour = 0;
    if (gSwatchColours && gSwatchColours(request->data, &colour)) {
        if (const sys::DrawObject fill = sys::NewSolidBrush(colour)) {
            sys::FillRectWithBrush(dc, outer, fill);
            sys::DeleteDrawingObject(fill);
        }
    }
    if (const sys::DrawObject frame = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindowText))) {
        sys::FrameRectWithBrush(dc, outer, frame);
        sys::DeleteDrawingObject(frame);
    }
    return 1;
}

void RegisterStandardKinds(CellStore& store) {
    store.kinds[kCellText] = TextKind;
    store.kinds[kCellSpace] = SizedKind;
    store.kinds[kCellColorIcon] = IconKind;
    store.kinds[kCellIcon] = IconKind;
    store.kinds[kCellSwatch] = SwatchKind;
    store.kinds[kCellPicture] = PictureKind;
}

}  // namespace

// ---- The store ------------------------------------------------------------------

std::uint32_t InitCellLists() {
    InstallProgressHooks();  // started with the framework at the same step
    ClearFrameworkError();
    if (gStore) return kFrameworkOk;
    auto store = std::make_unique<CellStore>();
    store->windowBrush = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindow));
    store->highlightBrush = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorHighlight));
    if (store->windowBrush == 0 || store->highlightBrush == 0) {
        if (store->windowBrush) sys::DeleteDrawingObject(store->windowBrush);
        if (store->highlightBrush) sys::DeleteDrawingObject(store->highlightBrush);
        return Fail(kFrameworkMemoryShort);
    }
    RegisterStandardKinds(*store);
    // Images made before the store started stay with their cells.
    CellStore& fallback = Store();
    store->images.swap(fallback.images);
    for (const auto& [kind, procedure] : fallback.kinds) store->kinds[kind] = procedure;
    store->nextImage = std::max(fallback.nextImage, store->nextImage);
    gStore = std::move(store);
    return kFrameworkOk;
}

void DisposeCellLists() {
    if (!gStore) return;
    // The progress hooks started with the cell lists end with them: left
    // behind, later path operations would still read the keyboard.
    RemoveProgressHooks();
    sys::DeleteDrawingObject(gStore->windowBrush);
    sys::DeleteDrawingObject(gStore->highlightBrush);
    std::unique_ptr<CellStore> store = std::move(gStore);
    // Cells still alive keep their images.
    CellStore& fallback = Store();
    for (auto& [id, image] : store->images) fallback.images[id] = image;
    for (const auto& [kind, procedure] : store->kinds) fallback.kinds[kind] = procedure;
    fallback.nextImage = std::max(fallback.nextImage, store->nextImage);
}

bool CellListsStarted() { return gStore != nullptr; }

std::uint32_t RegisterCellKind(FourCharCode kind, CellKindProc procedure) {
    ClearFrameworkError();
    if (procedure == nullptr || kind == 0) return Fail(kFrameworkBadArgument);
    Store().kinds[kind] = procedure;
    return kFrameworkOk;
}

CellKindProc FindCellKind(FourCharCode kind) {
    CellStore& store = Store();
    auto it = store.kinds.find(kind);
    return it == store.kinds.end() ? nullptr : it->second;
}

void SetSwatchColourResolver(SwatchColourResolver resolver) { gSwatchColours = resolver; }

std::uintptr_t GetCellWindowBrush() { return gStore ? gStore->windowBrush : 0; }
std::uintptr_t GetCellHighlightBrush() { return gStore ? gStore->highlightBrush : 0; }

std::int32_t GetCellImageReferences(std::uint32_t image) {
    auto it = Store().images.find(image);
    return it == Store().images.end() ? 0 : it->second.references;
}

Handle GetCellImageData(std::uint32_t image) {
    auto it = Store().images.find(image);
    return it == Store().images.end() ? kNoHandle : it->second.data;
}

// ---- Lists ----------------------------------------------------------------------

std::uint32_t NewControlList(CellList* outList) {
    ClearFrameworkError();
    if (outList == nullptr) return Fail(kFrameworkBadArgument);
    const Handle list = AllocateHandle(kNewCellListSize);
    if (list == kNoHandle) {
        *outList = kNoHandle;
        return Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
    }
    ResetHeader(HeaderOf(list));
    *outList = list;
    return kFrameworkOk;
}

std::uint32_t DisposeCellList(CellList list) {
    ClearFrameworkError();
    if (!IsCellList(list)) return Fail(kFrameworkBadArgument);
    ReleaseAllImages(list);
    FreeHandle(list);
    return kFrameworkOk;
}

std::uint32_t ClearCellList(CellList list) {
    ClearFrameworkError();
    if (!IsCellList(list)) return Fail(kFrameworkBadArgument);
    ReleaseAllImages(list);
    ResetHeader(HeaderOf(list));
    return kFrameworkOk;
}

std::uint32_t DuplicateCellList(CellList list, CellList* outCopy) {
    ClearFrameworkError();
    if (outCopy == nullptr || !IsCellList(list)) return Fail(kFrameworkBadArgument);
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(list), &copy, GetHandleSize(list)) != 0 || copy == kNoHandle) {
        *outCopy = kNoHandle;
        return Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
    }
    const std::uint32_t count = HeaderOf(copy)->cellCount;
    std::uint32_t offset = kCellListHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        CellRecord* cell = CellAt(copy, offset);
        Reference(cell->image);
        offset += cell->size;
    }
    *outCopy = copy;
    return kFrameworkOk;
}

std::uint32_t GetCellCount(CellList list, std::int32_t* outCount) {
    ClearFrameworkError();
    if (outCount == nullptr || !IsCellList(list)) return Fail(kFrameworkBadArgument);
    *outCount = static_cast<std::int32_t>(HeaderOf(list)->cellCount);
    return kFrameworkOk;
}

std::uint32_t GetCellOffset(CellList list, std::int32_t index, std::uint32_t* outOffset) {
    ClearFrameworkError();
    if (outOffset == nullptr || !IsCellList(list)) return Fail(kFrameworkBadArgument);
    if (index < 0 || static_cast<std::uint32_t>(index) > HeaderOf(list)->cellCount)
        return Fail(kFrameworkIndexOutOfRange);
    *outOffset = OffsetOf(list, static_cast<std::uint32_t>(index));
    return kFrameworkOk;
}

std::uint32_t GetCellKind(CellList list, std::int32_t index, FourCharCode* outKind) {
    ClearFrameworkError();
    if (outKind == nullptr) return Fail(kFrameworkBadArgument);
    CellRecord* cell = nullptr;
    if (const std::uint32_t e = FindCell(list, index, &cell)) return e;
    *outKind = cell->kind;
    return kFrameworkOk;
}

std::uint32_t AddTextCell(CellList list, std::int32_t position, std::uint16_t flags, std::uint16_t tag,
                          std::int32_t, const char* text) {
    ClearFrameworkError();
    if (text == nullptr) text = "";
    CellRecord r = MakeRecord(kCellText, flags);
    r.tag = tag;
    return InsertCell(list, position, r, text, static_cast<std::int32_t>(std::strlen(text)) + 1);
}

namespace {

// The system's own message-box icons have no resource: the image holds the
// icon id as its data and shows the system's drawing at its own size.
std::uint32_t AddSystemIconCell(CellList list, std::int32_t position, std::uint16_t flags, std::int16_t iconId,
                                sys::IconHandle icon) {
    std::int32_t width = 0, height = 0;
    if (!sys::GetIconSize(icon, &width, &height)) return Fail(kFrameworkMemoryShort);
    Handle data = kNoHandle;
    if (CopyBytesToNewHandle(&iconId, &data, sizeof iconId) != 0 || data == kNoHandle)
        return Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
    const std::uint32_t image = Store().nextImage++;
    Store().images[image] = Image{data, 1, icon};
    CellRecord r = MakeRecord(kCellColorIcon, flags);
    r.image = image;
    r.width = static_cast<std::int16_t>(width);
    r.height = static_cast<std::int16_t>(height);
    const std::uint32_t e = InsertCell(list, position, r, nullptr, 0);
    if (e != kFrameworkOk) Release(image);
    return e;
}

}  // namespace

std::uint32_t AddIconCell(CellList list, std::int32_t position, std::uint16_t flags, std::int16_t iconId) {
    ClearFrameworkError();
    if (!IsCellList(list)) return Fail(kFrameworkBadArgument);
    Handle icon = LoadResourceByType(MakeFourCharCode("cicn"), iconId);
    if (icon == kNoHandle) icon = LoadResourceByType(MakeFourCharCode("ICON"), iconId);
    if (icon == kNoHandle) {
        if (const sys::IconHandle standard = sys::LoadStandardIcon(static_cast<std::uint16_t>(iconId)))
            return AddSystemIconCell(list, position, flags, iconId, standard);
        return Fail(kFrameworkMemoryShort);
    }
    return AddIconHandleCell(list, position, flags, icon, 16, 16);
}

namespace {

// A cell showing a copy of the data as one of the store's shared images.
std::uint32_t AddImageCell(CellList list, std::int32_t position, FourCharCode kind, std::uint16_t flags, Handle data,
                           std::int16_t width, std::int16_t height) {
    ClearFrameworkError();
    if (!IsCellList(list) || data == kNoHandle || GetHandleSize(data) <= 0) return Fail(kFrameworkBadArgument);
    const std::uint32_t image = NewImage(data);
    if (image == 0) return Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
    CellRecord r = MakeRecord(kind, flags);
    r.image = image;
    r.width = width;
    r.height = height;
    const std::uint32_t e = InsertCell(list, position, r, nullptr, 0);
    if (e != kFrameworkOk) Release(image);
    return e;
}

}  // namespace

std::uint32_t AddIconHandleCell(CellList list, std::int32_t position, std::uint16_t flags, Handle icon,
                                std::int16_t width, std::int16_t height) {
    return AddImageCell(list, position, kCellColorIcon, flags, icon, width, height);
}

std::uint32_t AddPictureCell(CellList list, std::int32_t position, std::uint16_t flags, Handle picture,
                             std::int16_t width, std::int16_t height) {
    if (width < 0 || height < 0) {
        ClearFrameworkError();
        return Fail(kFrameworkBadArgument);
    }
    return AddImageCell(list, position, kCellPicture, flags, picture, width, height);
}

void SetCellPictureDrawer(CellPictureDrawer drawer) { gPictureDrawer = drawer; }

std::uint32_t AddSpaceCell(CellList list, std::int32_t position, std::uint16_t flags, std::int16_t width,
                           std::int16_t height) {
    ClearFrameworkError();
    CellRecord r = MakeRecord(kCellSpace, flags);
    r.width = width;
    r.height = height;
    return InsertCell(list, position, r, nullptr, 0);
}

std::uint32_t AddSwatchCell(CellList list, std::int32_t position, std::uint16_t flags, const void* descriptor) {
    ClearFrameworkError();
    if (descriptor == nullptr) return Fail(kFrameworkBadArgument);
    return InsertCell(list, position, MakeRecord(kCellSwatch, flags), descriptor, kSwatchDescriptorSize);
}

std::uint32_t AddCustomCell(CellList list, std::int32_t position, FourCharCode kind, std::uint16_t flags,
                            const void* data, std::int32_t size) {
    ClearFrameworkError();
    if (size < 0 || (size > 0 && data == nullptr) || kind == 0) return Fail(kFrameworkBadArgument);
    return InsertCell(list, position, MakeRecord(kind, flags), data, size);
}

std::uint32_t SetCustomCellData(CellList list, std::int32_t index, const void* data, std::int32_t size) {
    ClearFrameworkError();
    if (size < 0 || (size > 0 && data == nullptr)) return Fail(kFrameworkBadArgument);
    CellRecord* cell = nullptr;
    if (const std::uint32_t e = FindCell(list, index, &cell)) return e;
    if (static_cast<std::uint32_t>(size) > cell->size - sizeof(CellRecord)) return Fail(kFrameworkBadArgument);
    if (size > 0) std::memcpy(cell + 1, data, static_cast<std::size_t>(size));
    return kFrameworkOk;
}

std::uint32_t GetTextCell(CellList list, std::int32_t index, std::int32_t size, std::uint16_t* outTag,
                          char* buffer) {
    ClearFrameworkError();
    CellRecord* cell = nullptr;
    if (const std::uint32_t e = FindCell(list, index, &cell)) return e;
    if (cell->kind != kCellText) return Fail(kFrameworkWrongCellKind);
    if (outTag) *outTag = cell->tag;
    if (buffer != nullptr && size > 0) {
        const char* text = reinterpret_cast<const char*>(cell + 1);
        std::size_t n = std::strlen(text);
        if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return kFrameworkOk;
}

std::uint32_t GetSwatchCellData(CellList list, std::int32_t index, void* outDescriptor) {
    ClearFrameworkError();
    if (outDescriptor == nullptr) return Fail(kFrameworkNullOutput);
    CellRecord* cell = nullptr;
    if (const std::uint32_t e = FindCell(list, index, &cell)) return e;
    if (cell->kind != kCellSwatch) return Fail(kFrameworkWrongCellKind);
    std::memcpy(outDescriptor, cell + 1, kSwatchDescriptorSize);
    return kFrameworkOk;
}

std::uint32_t CopyCellToList(CellList source, std::int32_t index, CellList destination, std::int32_t position) {
    ClearFrameworkError();
    CellRecord* cell = nullptr;
    if (const std::uint32_t e = FindCell(source, index, &cell)) return e;
    if (!IsCellList(destination)) return Fail(kFrameworkBadArgument);
    // The source may be the destination and move when it grows: copy the cell first.
    const std::int32_t dataSize = static_cast<std::int32_t>(cell->size - sizeof(CellRecord));
    CellRecord record = *cell;
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[dataSize > 0 ? dataSize : 1]);
    if (dataSize > 0) std::memcpy(data.get(), cell + 1, dataSize);
    Reference(record.image);
    const std::uint32_t e = InsertCell(destination, position, record, data.get(), dataSize);
    if (e != kFrameworkOk) Release(record.image);
    return e;
}

std::uint32_t DeleteCell(CellList list, std::int32_t index) {
    ClearFrameworkError();
    CellRecord* cell = nullptr;
    if (const std::uint32_t e = FindCell(list, index, &cell)) return e;
    Release(cell->image);
    CellListHeader* h = HeaderOf(list);
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(list));
    const std::uint32_t at = static_cast<std::uint32_t>(reinterpret_cast<std::uint8_t*>(cell) - bytes);
    const std::uint32_t size = cell->size;
    std::memmove(bytes + at, bytes + at + size, h->endOffset - at - size);
    h->endOffset -= size;
    --h->cellCount;
    h->cachedIndex = 0;
    h->cachedOffset = kCellListHeaderSize;
    return kFrameworkOk;
}

std::uint32_t DrawCellList(CellList list, std::uintptr_t deviceContext, std::int32_t left, std::int32_t top,
                           std::int32_t right, std::int32_t bottom) {
    ClearFrameworkError();
    if (!IsCellList(list) || deviceContext == 0) return Fail(kFrameworkBadArgument);
    const std::uint32_t count = HeaderOf(list)->cellCount;
    std::uint32_t offset = kCellListHeaderSize;
    std::int32_t x = left;
    for (std::uint32_t i = 0; i < count && x < right; ++i) {
        // Copy the cell: a procedure may allocate and move the list.
        CellRecord* cell = CellAt(list, offset);
        const std::uint32_t size = cell->size;
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
        std::memcpy(copy.get(), cell, size);
        offset += size;
        const auto* record = reinterpret_cast<const CellRecord*>(copy.get());
        CellKindProc procedure = FindCellKind(record->kind);
        if (!procedure) continue;
        CellDrawRequest request{};
        request.event = kCellEventMeasure;
        request.list = list;
        request.index = static_cast<std::int32_t>(i);
        request.cell = record;
        request.data = record + 1;
        request.deviceContext = deviceContext;
        procedure(&request);
        const std::int32_t w = request.width, h = request.height;
        request.event = kCellEventDraw;
        request.left = x;
        request.top = top + (bottom - top - h) / 2;
        request.right = std::min(x + w, right);
        request.bottom = request.top + h;
        const auto dc = static_cast<sys::DeviceContext>(deviceContext);
        const int level = sys::SaveContext(dc);
        sys::IntersectClipRect(dc, x, top, std::min(x + w, right), bottom);
        procedure(&request);
        sys::RestoreContext(dc, level);
        x += w;
    }
    return kFrameworkOk;
}

std::uint32_t MeasureCellList(CellList list, std::uintptr_t deviceContext, std::int32_t* outWidth,
                              std::int32_t* outHeight) {
    ClearFrameworkError();
    if (!IsCellList(list)) return Fail(kFrameworkBadArgument);
    std::int32_t width = 0, height = 0;
    const std::uint32_t count = HeaderOf(list)->cellCount;
    std::uint32_t offset = kCellListHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Copy the cell: a procedure may allocate and move the list.
        CellRecord* cell = CellAt(list, offset);
        const std::uint32_t size = cell->size;
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
        std::memcpy(copy.get(), cell, size);
        const auto* record = reinterpret_cast<const CellRecord*>(copy.get());
        if (CellKindProc procedure = FindCellKind(record->kind)) {
            CellDrawRequest request{};
            request.event = kCellEventMeasure;
            request.list = list;
            request.index = static_cast<std::int32_t>(i);
            request.cell = record;
            request.data = record + 1;
            request.deviceContext = deviceContext;
            procedure(&request);
            width += request.width;
            if (request.height > height) height = request.height;
        }
        offset += size;
    }
    if (outWidth) *outWidth = width;
    if (outHeight) *outHeight = height;
    return kFrameworkOk;
}

std::uint32_t GetCellListText(CellList list, char* buffer, std::int32_t size) {
    ClearFrameworkError();
    if (buffer == nullptr || size <= 0 || !IsCellList(list)) return Fail(kFrameworkBadArgument);
    buffer[0] = '\0';
    const std::uint32_t count = HeaderOf(list)->cellCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        CellRecord* cell = CellAt(list, OffsetOf(list, i));
        if (cell->kind == kCellText) return GetTextCell(list, static_cast<std::int32_t>(i), size, nullptr, buffer);
    }
    return kFrameworkOk;
}
