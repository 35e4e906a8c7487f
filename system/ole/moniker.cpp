#include "system/ole/moniker.h"

#include <new>
#include <sys/stat.h>

namespace sys {

namespace {

class SimpleMoniker final : public Moniker {
public:
    SimpleMoniker(std::uint32_t kind, std::u16string delimiter, std::u16string name)
        : kind_(kind), delimiter_(std::move(delimiter)), name_(std::move(name)) {}
    HResult QueryInterface(const InterfaceId& iid, void** out) override {
        if (!out) return kResultPointer;
        *out = nullptr;
        if (iid != kIidUnknown && iid != kIidMoniker) return kResultNoInterface;
        *out = static_cast<Moniker*>(this);
        AddRef();
        return kResultOk;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        if (--count_) return count_;
        delete this;
        return 0;
    }
    HResult GetDisplayName(std::u16string* out) override {
        *out = delimiter_ + name_;
        return kResultOk;
    }
    HResult IsSystemMoniker(std::uint32_t* kind) override {
        *kind = kind_;
        return kResultOk;
    }
    HResult Components(std::vector<Moniker*>* out) override {
        AddRef();
        out->assign(1, this);
        return kResultOk;
    }
    HResult BindToObject(const InterfaceId& iid, void** out) override {
        if (!out) return kResultPointer;
        *out = nullptr;
        if (kind_ != kMonikerFile) return kLinkUnavailable;
        struct stat st {};
        if (::stat(Utf8FromUtf16(name_).c_str(), &st) != 0) return kLinkUnavailable;
        // The file's linked-file object, in a scratch memory storage.
        LockBytes* bytes = nullptr;
        if (Failed(CreateLockBytesOnGlobal(nullptr, true, &bytes))) return kResultOutOfMemory;
        Storage* storage = nullptr;
        HResult r = StgCreateDocfileOnLockBytes(bytes, kStgReadWrite | kStgShareExclusive | kStgCreate | kStgDeleteOnRelease, &storage);
        bytes->Release();
        if (Failed(r)) return r;
        r = OleCreateLinkToFile(name_, iid, kRenderNone, nullptr, nullptr, storage, out);
        storage->Release();
        return r;
    }
    const std::u16string& name() const { return name_; }

private:
    std::uint32_t kind_;
    std::u16string delimiter_, name_;
    std::uint32_t count_ = 1;
};

class CompositeMoniker final : public Moniker {
public:
    explicit CompositeMoniker(std::vector<Moniker*> parts) : parts_(std::move(parts)) {}
    ~CompositeMoniker() {
        for (Moniker* m : parts_) m->Release();
    }
    HResult QueryInterface(const InterfaceId& iid, void** out) override {
        if (!out) return kResultPointer;
        *out = nullptr;
        if (iid != kIidUnknown && iid != kIidMoniker) return kResultNoInterface;
        *out = static_cast<Moniker*>(this);
        AddRef();
        return kResultOk;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        if (--count_) return count_;
        delete this;
        return 0;
    }
    HResult GetDisplayName(std::u16string* out) override {
        out->clear();
        for (Moniker* m : parts_) {
            std::u16string part;
            m->GetDisplayName(&part);
            *out += part;
        }
        return kResultOk;
    }
    HResult IsSystemMoniker(std::uint32_t* kind) override {
        *kind = kMonikerGenericComposite;
        return kResultOk;
    }
    HResult Components(std::vector<Moniker*>* out) override {
        *out = parts_;
        for (Moniker* m : parts_) m->AddRef();
        return kResultOk;
    }
    HResult BindToObject(const InterfaceId& iid, void** out) override {
        // The file is what is bound; the items name places inside it.
        return parts_.empty() ? kLinkUnavailable : parts_.front()->BindToObject(iid, out);
    }

private:
    std::vector<Moniker*> parts_;
    std::uint32_t count_ = 1;
};

bool IsFile(const std::u16string& path) {
    struct stat st {};
    return !path.empty() && ::stat(Utf8FromUtf16(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

HResult CreateFileMoniker(std::u16string_view path, Moniker** out) {
    if (!out) return kResultPointer;
    *out = path.empty() ? nullptr : new (std::nothrow) SimpleMoniker(kMonikerFile, u"", std::u16string(path));
    return *out ? kResultOk : kResultInvalidArgument;
}

HResult CreateItemMoniker(std::u16string_view delimiter, std::u16string_view item, Moniker** out) {
    if (!out) return kResultPointer;
    *out = new (std::nothrow) SimpleMoniker(kMonikerItem, std::u16string(delimiter), std::u16string(item));
    return *out ? kResultOk : kResultOutOfMemory;
}

HResult CreateGenericComposite(Moniker* first, Moniker* rest, Moniker** out) {
    if (!out) return kResultPointer;
    *out = nullptr;
    std::vector<Moniker*> parts;
    for (Moniker* m : {first, rest}) {
        if (!m) continue;
        std::vector<Moniker*> p;
        m->Components(&p);
        parts.insert(parts.end(), p.begin(), p.end());
    }
    if (parts.empty()) return kResultInvalidArgument;
    *out = new (std::nothrow) CompositeMoniker(std::move(parts));
    return *out ? kResultOk : kResultOutOfMemory;
}

HResult MkParseDisplayName(std::u16string_view name, std::uint32_t* eaten, Moniker** out) {
    if (!out) return kResultPointer;
    *out = nullptr;
    if (eaten) *eaten = 0;
    // The longest prefix up to a "!" (or the whole name) that is a file.
    std::size_t fileEnd = std::u16string_view::npos;
    for (std::size_t at = name.size();; ) {
        if (IsFile(std::u16string(name.substr(0, at)))) {
            fileEnd = at;
            break;
        }
        if (at == 0) break;
        std::size_t bang = name.rfind(u'!', at - 1);
        if (bang == std::u16string_view::npos) break;
        at = bang;
    }
    if (fileEnd == std::u16string_view::npos) return kLinkUnavailable;
    Moniker* result = nullptr;
    if (Failed(CreateFileMoniker(name.substr(0, fileEnd), &result))) return kResultInvalidArgument;
    std::size_t at = fileEnd;
    while (at < name.size()) {
        std::size_t next = name.find(u'!', at + 1);
        if (next == std::u16string_view::npos) next = name.size();
        Moniker* item = nullptr;
        CreateItemMoniker(u"!", name.substr(at + 1, next - at - 1), &item);
        Moniker* composite = nullptr;
        CreateGenericComposite(result, item, &composite);
        result->Release();
        item->Release();
        result = composite;
        at = next;
    }
    *out = result;
    if (eaten) *eaten = static_cast<std::uint32_t>(name.size());
    return kResultOk;
}

}  // namespace sys
