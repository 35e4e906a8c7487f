#include "system/ole/drag_drop.h"

#include <cstring>
#include <map>
#include <new>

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

}  // namespace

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
