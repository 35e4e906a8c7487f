#include "system/ole/drag_drop.h"

#include <cstring>
#include <map>
#include <new>

#include "system/display/png_writer.h"
#include "system/dragdrop/desktop_drag.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"
#include "system/ole/global_memory.h"
#include "system/window/messages.h"

namespace sys {

namespace {

std::map<WindowHandle, DropTarget*>& Targets() {
    static std::map<WindowHandle, DropTarget*> targets;
    return targets;
}

// A data object of one file.
class FileDataObject final : public DataObject {
public:
    explicit FileDataObject(const std::string& path) : path_(path) {}
    HResult QueryInterface(const InterfaceId& iid, void** out) override {
        if (!out) return kResultPointer;
        *out = nullptr;
        if (iid != kIidUnknown && iid != kIidDataObject) return kResultNoInterface;
        *out = static_cast<DataObject*>(this);
        AddRef();
        return kResultOk;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        if (--count_) return count_;
        delete this;
        return 0;
    }
    HResult GetData(const FormatDesc* f, StorageMedium* out) override {
        if (!f || !out || f->format != FileNameFormat() || !(f->medium & kMediumGlobal)) return kDataFormatInvalid;
        out->medium = kMediumGlobal;
        out->global = GlobalFromBytes(path_.c_str(), path_.size() + 1);
        out->releaser = nullptr;
        return out->global ? kResultOk : kResultOutOfMemory;
    }
    HResult GetDataHere(const FormatDesc*, StorageMedium*) override { return kDataFormatInvalid; }
    HResult QueryGetData(const FormatDesc* f) override {
        return f && f->format == FileNameFormat() ? kResultOk : kResultFalse;
    }
    HResult GetCanonicalFormatEtc(const FormatDesc*, FormatDesc*) override { return kDataSameFormat; }
    HResult SetData(const FormatDesc*, StorageMedium*, bool) override { return kResultNotImplemented; }
    HResult EnumFormatEtc(std::uint32_t, EnumFormats**) override { return kResultNotImplemented; }
    HResult DAdvise(const FormatDesc*, std::uint32_t, AdviseSink*, std::uint32_t*) override { return kResultNotImplemented; }
    HResult DUnadvise(std::uint32_t) override { return kResultNotImplemented; }
    HResult EnumDAdvise(void**) override { return kResultNotImplemented; }

private:
    std::string path_;
    std::uint32_t count_ = 1;
};

// The pixels of a bitmap object as RGB rows, top first.
std::vector<std::uint8_t> RgbOfBitmap(DrawObject bitmap, std::int32_t width, std::int32_t height) {
    DibDescription whole;
    whole.header.width = width;
    whole.header.height = height;
    whole.header.planes = 1;
    whole.header.bitCount = 32;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    if (GetDibPixels(0, bitmap, 0, static_cast<std::uint32_t>(height), bits.data(), whole, kDibRgbColors) != height)
        return {};
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::int32_t y = 0; y < height; ++y) {
        // The rows come bottom first.
        const std::uint8_t* from = bits.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
        std::uint8_t* to = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (std::int32_t x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return rgb;
}

constexpr std::int64_t kLargestPixels = 64ll * 1024 * 1024;

std::vector<std::uint8_t> PngOfData(DataObject* data) {
    for (std::uint16_t format : {kFormatDib, kFormatMetafilePict}) {
        FormatDesc f{format, nullptr, kAspectContent, -1, format == kFormatDib ? kMediumGlobal : kMediumMetafilePict};
        StorageMedium m;
        if (Failed(data->GetData(&f, &m))) continue;
        std::vector<std::uint8_t> png;
        if (m.global) {
            const std::uint8_t* p = GlobalLock(m.global);
            png = format == kFormatDib ? PngOfPackedDib(p, GlobalSize(m.global)) : PngOfMetafilePicture(p, GlobalSize(m.global));
            GlobalUnlock(m.global);
        }
        ReleaseStorageMedium(&m);
        if (!png.empty()) return png;
    }
    return {};
}

}  // namespace

std::vector<std::uint8_t> PngOfPackedDib(const std::uint8_t* dib, std::size_t size) {
    DibDescription description;
    std::size_t consumed = 0;
    if (!dib || !ReadDibDescription(dib, size, description, &consumed)) return {};
    const std::int32_t width = description.header.width;
    const std::int32_t height = description.header.height < 0 ? -description.header.height : description.header.height;
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kLargestPixels) return {};
    const DrawObject bitmap = NewBitmapFromDib(0, description, dib + consumed, size - consumed, 0);
    if (!bitmap) return {};
    const std::vector<std::uint8_t> rgb = RgbOfBitmap(bitmap, width, height);
    DeleteDrawingObject(bitmap);
    return rgb.empty() ? std::vector<std::uint8_t>{} : EncodePngRgb(rgb.data(), width, height);
}

std::vector<std::uint8_t> PngOfMetafilePicture(const std::uint8_t* block, std::size_t size) {
    if (!block || size <= 16) return {};
    std::int32_t extent[2];
    std::memcpy(extent, block + 4, sizeof extent);
    auto pixels = [](std::int32_t hundredths) { return static_cast<std::int32_t>((std::int64_t(hundredths) * 72 + 1270) / 2540); };
    const std::int32_t width = pixels(extent[0]), height = pixels(extent[1]);
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kLargestPixels) return {};
    const DeviceContext dc = NewMemoryContext(0);
    if (!dc) return {};
    const DrawObject bitmap = NewBitmap(width, height, 1, 32, nullptr);
    std::vector<std::uint8_t> rgb;
    if (bitmap) {
        const DrawObject before = SelectDrawingObject(dc, bitmap);
        PatternFill(dc, 0, 0, width, height, kRopWhiteness);
        SetMapMode(dc, kMapAnisotropic);
        SetViewportExtent(dc, width, height);
        PlayMetafile(dc, block + 16, size - 16);
        SelectDrawingObject(dc, before);
        rgb = RgbOfBitmap(bitmap, width, height);
        DeleteDrawingObject(bitmap);
    }
    DeleteContext(dc);
    return rgb.empty() ? std::vector<std::uint8_t>{} : EncodePngRgb(rgb.data(), width, height);
}

HResult DoDragDrop(DataObject* data, DropSource* source, std::uint32_t allowed, std::uint32_t* effect,
                   const std::string& file) {
    if (effect) *effect = kDropEffectNone;
    if (!data || !source || !effect) return kResultInvalidArgument;
    data->AddRef();
    source->AddRef();
    std::vector<DesktopDragOffer> offers;
    offers.push_back({"image/png", [data] { return PngOfData(data); }});
    if (const std::string uri = FileUriList(file); !uri.empty())
        offers.push_back({"text/uri-list", [uri] { return std::vector<std::uint8_t>(uri.begin(), uri.end()); }});
    DesktopDragCallbacks callbacks;
    callbacks.queryContinue = [source](bool escape, std::uint32_t keys) {
        const HResult r = source->QueryContinueDrag(escape, keys);
        return r == kDragCancel ? DesktopDragStep::kCancel : r == kDragDrop ? DesktopDragStep::kDrop : DesktopDragStep::kGoOn;
    };
    callbacks.feedback = [source, allowed](std::uint32_t e) { return source->GiveFeedback(e & allowed) == kDragUseDefaultCursors; };
    std::uint32_t taken = 0;
    const DesktopDragResult result = RunDesktopDrag(GetTopLevelWindow(GetActiveWindow()), offers, callbacks, &taken);
    source->Release();
    data->Release();
    if (result == DesktopDragResult::kUnavailable || result == DesktopDragResult::kCancelled) return kDragCancel;
    // Let go where nothing took it: the drag ended without an effect.
    *effect = result == DesktopDragResult::kDropped ? taken & allowed : kDropEffectNone;
    return kDragDrop;
}

HResult RegisterDragDrop(WindowHandle window, DropTarget* target) {
    if (!window || !IsWindow(window)) return kDragInvalidWindow;
    if (!target) return kResultInvalidArgument;
    if (Targets().count(window)) return kDragAlreadyRegistered;
    target->AddRef();
    Targets()[window] = target;
    return kResultOk;
}

HResult RevokeDragDrop(WindowHandle window) {
    auto it = Targets().find(window);
    if (it == Targets().end()) return kDragNotRegistered;
    DropTarget* target = it->second;
    Targets().erase(it);
    target->Release();
    return kResultOk;
}

DropTarget* GetRegisteredDropTarget(WindowHandle window) {
    auto it = Targets().find(window);
    return it == Targets().end() ? nullptr : it->second;
}

DataObject* NewFileDataObject(const std::string& path) { return new (std::nothrow) FileDataObject(path); }

bool DeliverDataDrop(DataObject* data, Point screen, std::uint32_t keys, std::uint32_t* effect) {
    if (effect) *effect = kDropEffectNone;
    WindowHandle w = WindowFromPoint(screen);
    while (w && !GetRegisteredDropTarget(w)) w = GetParentWindow(w);
    DropTarget* target = w ? GetRegisteredDropTarget(w) : nullptr;
    if (!target || !data) return false;
    target->AddRef();
    const std::uint32_t allowed = kDropEffectCopy | kDropEffectMove | kDropEffectLink;
    std::uint32_t e = allowed;
    target->DragEnter(data, keys, screen, &e);
    e = allowed;
    target->DragOver(keys, screen, &e);
    if ((e & allowed) == 0) {
        target->DragLeave();
    } else {
        e = allowed;
        target->Drop(data, keys & ~kDragKeyLeftButton, screen, &e);
        if (effect) *effect = e & allowed;
    }
    target->Release();
    return true;
}

bool DeliverFileDrop(const std::vector<std::string>& paths, Point screen) {
    std::uint32_t keys = 0;
    if (GetAsyncKeyState(kKeyShift) & 0x8000) keys |= kDragKeyShift;
    if (GetAsyncKeyState(kKeyControl) & 0x8000) keys |= kDragKeyControl;
    bool taken = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        DataObject* data = NewFileDataObject(paths[i]);
        if (!data) return taken;
        bool delivered = DeliverDataDrop(data, screen, keys, nullptr);
        data->Release();
        if (i == 0 && !delivered) return false;
        taken = true;
    }
    return taken;
}

}  // namespace sys
