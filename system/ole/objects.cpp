// The class registry, the built-in object classes and the creation, load
// and save calls.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <sys/stat.h>

#include "system/clipboard/clipboard.h"
#include "system/ole/moniker.h"
#include "system/ole/ole.h"

namespace sys {

const ClassId kClsidStaticPicture{0x4C4F6E56u, 0x100, 1, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const ClassId kClsidPackage{0x4C4F6E56u, 0x100, 2, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const ClassId kClsidFileLink{0x4C4F6E56u, 0x100, 3, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

constexpr std::u16string_view kContentsStream = u"Contents";
constexpr std::u16string_view kPresentationStream = u"\x02Presentation";
constexpr std::u16string_view kLinkStream = u"\x01Link";
constexpr std::uint32_t kStreamMode = kStgReadWrite | kStgShareExclusive | kStgCreate;

std::vector<ObjectClass>& Registry() {
    static std::vector<ObjectClass> classes;
    return classes;
}

// The program's hooks: the Save dialog for a package's copy, the Open
// dialog for the file a new package carries.
PackageSaveHook gPackageSave = nullptr;
PackageChooseHook gPackageChoose = nullptr;

HResult WriteStream(Storage* storage, std::u16string_view name, const std::vector<std::uint8_t>& bytes) {
    Stream* s = nullptr;
    HResult r = storage->CreateStream(name, kStreamMode, &s);
    if (Failed(r)) return r;
    r = s->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr);
    s->Release();
    return r;
}

bool ReadStream(Storage* storage, std::u16string_view name, std::vector<std::uint8_t>* out) {
    Stream* s = nullptr;
    if (Failed(storage->OpenStream(name, kStgRead | kStgShareExclusive, &s))) return false;
    ElementStat st;
    s->Stat(&st);
    out->resize(static_cast<std::size_t>(st.size));
    std::uint32_t read = 0;
    s->Read(out->data(), static_cast<std::uint32_t>(out->size()), &read);
    s->Release();
    return read == out->size();
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* out, std::int64_t* modified = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), {});
    if (modified) *modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

std::int64_t FileModified(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A packed bitmap of a 32 × 32 grey square with a dark border: what a file
// that is not a bitmap shows.
std::vector<std::uint8_t> IconBitmap() {
    std::vector<std::uint8_t> dib;
    const std::uint32_t w = 32, h = 32;
    Put32(dib, 40);
    Put32(dib, w);
    Put32(dib, h);
    dib.push_back(1), dib.push_back(0);
    dib.push_back(24), dib.push_back(0);
    Put32(dib, 0);
    Put32(dib, w * h * 3);
    Put32(dib, 2835);
    Put32(dib, 2835);
    Put32(dib, 0);
    Put32(dib, 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t v = (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) ? 64 : 200;
            dib.insert(dib.end(), {v, v, v});
        }
    return dib;
}

// The rendering of a file's bytes: a bitmap file shows its bitmap, other
// files the icon.
void RenderFile(const std::vector<std::uint8_t>& bytes, std::uint16_t* format, std::vector<std::uint8_t>* out) {
    *format = kFormatDib;
    if (bytes.size() > 14 + 40 && bytes[0] == 'B' && bytes[1] == 'M' && Get32(&bytes[14]) >= 40) {
        out->assign(bytes.begin() + 14, bytes.end());
        return;
    }
    *out = IconBitmap();
}

std::uint32_t MediumOf(std::uint16_t format) {
    return format == kFormatMetafilePict ? kMediumMetafilePict : format == kFormatBitmap ? kMediumGdi : kMediumGlobal;
}

// What every built-in object has: its site, sinks, storage, class and one
// rendering, answered through its own data view.
class BasicObject : public OleObject, public PersistStorage, public DataObject, public OleLink {
public:
    explicit BasicObject(const ClassId& clsid, bool link) : clsid_(clsid), link_(link) {}
    virtual ~BasicObject() {
        ReleaseAndClear(site_);
        ReleaseAndClear(storage_);
        for (auto& [id, sink] : sinks_) sink->Release();
    }

    // Unknown
    HResult QueryInterface(const InterfaceId& iid, void** out) override {
        if (!out) return kResultPointer;
        *out = nullptr;
        if (iid == kIidUnknown || iid == kIidOleObject) *out = static_cast<OleObject*>(this);
        else if (iid == kIidPersistStorage) *out = static_cast<PersistStorage*>(this);
        else if (iid == kIidDataObject) *out = static_cast<DataObject*>(this);
        else if (iid == kIidOleLink && link_) *out = static_cast<OleLink*>(this);
        else return kResultNoInterface;
        AddRef();
        return kResultOk;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        if (--count_ > 0) return count_;
        delete this;
        return 0;
    }

    // OleObject
    HResult SetClientSite(ClientSite* site) override {
        if (site) site->AddRef();
        ReleaseAndClear(site_);
        site_ = site;
        return kResultOk;
    }
    HResult GetClientSite(ClientSite** out) override {
        *out = site_;
        if (site_) site_->AddRef();
        return kResultOk;
    }
    HResult SetHostNames(std::u16string_view application, std::u16string_view object) override {
        hostApplication_ = application;
        hostObject_ = object;
        return kResultOk;
    }
    HResult Close(std::uint32_t) override { return kResultOk; }
    HResult DoVerb(std::int32_t verb, const void*, ClientSite*, std::int32_t, std::uintptr_t, const void*) override {
        return RunVerb(verb);
    }
    HResult GetUserClassID(ClassId* out) override {
        *out = clsid_;
        return kResultOk;
    }
    HResult GetUserType(std::uint32_t form, std::u16string* out) override {
        const ObjectClass* c = FindObjectClass(clsid_);
        *out = c ? c->userType : u"Object";
        if (form == kUserTypeShort && out->size() > 15) out->resize(15);
        return kResultOk;
    }
    HResult Advise(AdviseSink* sink, std::uint32_t* connection) override {
        if (!sink || !connection) return kResultInvalidArgument;
        sink->AddRef();
        sinks_[++nextConnection_] = sink;
        *connection = nextConnection_;
        return kResultOk;
    }
    HResult Unadvise(std::uint32_t connection) override {
        auto it = sinks_.find(connection);
        if (it == sinks_.end()) return kResultFail;
        it->second->Release();
        sinks_.erase(it);
        return kResultOk;
    }
    HResult Update() override { return kResultOk; }
    HResult IsUpToDate() override { return kResultOk; }

    // PersistStorage
    HResult GetClassID(ClassId* out) override {
        *out = clsid_;
        return kResultOk;
    }
    HResult IsDirty() override { return dirty_ ? kResultOk : kResultFalse; }
    HResult InitNew(Storage* storage) override {
        Hold(storage);
        dirty_ = true;
        return kResultOk;
    }
    HResult Load(Storage* storage) override {
        std::vector<std::uint8_t> presentation;
        if (ReadStream(storage, kPresentationStream, &presentation) && presentation.size() >= 2) {
            renderFormat_ = static_cast<std::uint16_t>(presentation[0] | presentation[1] << 8);
            rendering_.assign(presentation.begin() + 2, presentation.end());
        }
        HResult r = LoadNative(storage);
        if (Failed(r)) return r;
        Hold(storage);
        dirty_ = false;
        return kResultOk;
    }
    HResult Save(Storage* storage, bool) override {
        if (!storage) return kResultInvalidArgument;
        std::vector<std::uint8_t> presentation{static_cast<std::uint8_t>(renderFormat_), static_cast<std::uint8_t>(renderFormat_ >> 8)};
        presentation.insert(presentation.end(), rendering_.begin(), rendering_.end());
        HResult r = WriteStream(storage, kPresentationStream, presentation);
        if (Succeeded(r)) r = SaveNative(storage);
        return r;
    }
    HResult SaveCompleted(Storage* storage) override {
        if (storage) Hold(storage);
        dirty_ = false;
        return kResultOk;
    }
    HResult HandsOffStorage() override {
        ReleaseAndClear(storage_);
        return kResultOk;
    }

    // DataObject: the rendering, in its one format.
    HResult GetData(const FormatDesc* format, StorageMedium* out) override {
        if (!format || !out) return kDataFormatInvalid;
        if (QueryGetData(format) != kResultOk) return kDataFormatInvalid;
        out->medium = MediumOf(renderFormat_);
        out->global = GlobalFromBytes(rendering_.data(), rendering_.size());
        out->releaser = nullptr;
        return out->global ? kResultOk : kResultOutOfMemory;
    }
    HResult GetDataHere(const FormatDesc*, StorageMedium*) override { return kDataFormatInvalid; }
    HResult QueryGetData(const FormatDesc* format) override {
        if (!format || rendering_.empty() || format->format != renderFormat_ || format->aspect != kAspectContent) return kDataFormatInvalid;
        return kResultOk;
    }
    HResult GetCanonicalFormatEtc(const FormatDesc*, FormatDesc*) override { return kDataSameFormat; }
    HResult SetData(const FormatDesc*, StorageMedium*, bool) override { return kResultNotImplemented; }
    HResult EnumFormatEtc(std::uint32_t, EnumFormats**) override { return kResultNotImplemented; }
    HResult DAdvise(const FormatDesc*, std::uint32_t, AdviseSink* sink, std::uint32_t* connection) override {
        return Advise(sink, connection);
    }
    HResult DUnadvise(std::uint32_t connection) override { return Unadvise(connection); }
    HResult EnumDAdvise(void**) override { return kResultNotImplemented; }

    // OleLink (file links only)
    HResult SetUpdateOptions(std::uint32_t option) override {
        if (option != kUpdateAlways && option != kUpdateOnCall) return kResultInvalidArgument;
        updateOption_ = option;
        dirty_ = true;
        return kResultOk;
    }
    HResult GetUpdateOptions(std::uint32_t* option) override {
        *option = updateOption_;
        return kResultOk;
    }
    HResult SetSourceDisplayName(std::u16string_view name) override {
        source_ = Utf8FromUtf16(name);
        item_.clear();
        dirty_ = true;
        return kResultOk;
    }
    HResult GetSourceDisplayName(std::u16string* out) override {
        *out = Utf16FromUtf8(source_ + item_);
        return kResultOk;
    }
    HResult BindIfRunning() override { return kResultOk; }
    HResult SetSourceMoniker(Moniker* moniker, const ClassId&) override {
        source_.clear();
        item_.clear();
        dirty_ = true;
        if (!moniker) return kResultOk;
        std::vector<Moniker*> parts;
        moniker->Components(&parts);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::u16string name;
            parts[i]->GetDisplayName(&name);
            if (i == 0) source_ = Utf8FromUtf16(name);
            else item_ += Utf8FromUtf16(name);
            parts[i]->Release();
        }
        return kResultOk;
    }
    HResult GetSourceMoniker(Moniker** out) override {
        if (!out) return kResultPointer;
        *out = nullptr;
        if (source_.empty()) return kLinkUnavailable;
        Moniker* file = nullptr;
        HResult r = CreateFileMoniker(Utf16FromUtf8(source_), &file);
        if (Failed(r) || item_.empty()) {
            *out = file;
            return r;
        }
        Moniker* item = nullptr;
        CreateItemMoniker(u"!", Utf16FromUtf8(item_.substr(1)), &item);
        r = CreateGenericComposite(file, item, out);
        file->Release();
        if (item) item->Release();
        return r;
    }

    void SetRendering(std::uint16_t format, std::vector<std::uint8_t> bytes) {
        renderFormat_ = format;
        rendering_ = std::move(bytes);
        dirty_ = true;
    }
    // Tells the sinks that the rendering changed.
    void SendDataChange() {
        FormatDesc f{renderFormat_, nullptr, kAspectContent, -1, MediumOf(renderFormat_)};
        std::vector<AdviseSink*> sinks;
        for (auto& [id, sink] : sinks_) sinks.push_back(sink);
        for (AdviseSink* sink : sinks) {
            StorageMedium m;
            if (Succeeded(GetData(&f, &m))) {
                sink->OnDataChange(&f, &m);
                ReleaseStorageMedium(&m);
            }
        }
    }

protected:
    virtual HResult RunVerb(std::int32_t) { return kVerbNotValid; }
    virtual HResult LoadNative(Storage*) { return kResultOk; }
    virtual HResult SaveNative(Storage*) { return kResultOk; }
    void Hold(Storage* storage) {
        if (storage == storage_) return;
        storage->AddRef();
        ReleaseAndClear(storage_);
        storage_ = storage;
    }

    ClassId clsid_;
    bool link_;
    std::uint32_t count_ = 1;
    ClientSite* site_ = nullptr;
    Storage* storage_ = nullptr;
    std::map<std::uint32_t, AdviseSink*> sinks_;
    std::uint32_t nextConnection_ = 0;
    std::u16string hostApplication_, hostObject_;
    bool dirty_ = false;
    std::uint16_t renderFormat_ = kFormatDib;
    std::vector<std::uint8_t> rendering_;
    std::uint32_t updateOption_ = kUpdateAlways;
    std::string source_;  // the file
    std::string item_;    // what names a part of it ("!Sheet1!R1C1"), or empty
};

class StaticPicture final : public BasicObject {
public:
    StaticPicture() : BasicObject(kClsidStaticPicture, false) {}
    HResult EnumVerbs(std::vector<OleVerb>* out) override {
        out->clear();  // a picture with no server has none
        return kResultOk;
    }

protected:
    HResult RunVerb(std::int32_t) override { return kObjectStatic; }
};

// A file carried whole: its name and bytes. Its verbs never run or open the
// file: they offer to save a copy of it.
class Package final : public BasicObject {
public:
    Package() : BasicObject(kClsidPackage, false) {}
    HResult EnumVerbs(std::vector<OleVerb>* out) override {
        *out = {{kVerbPrimary, u"Save &Copy..."}};
        return kResultOk;
    }
    HResult FromFile(const std::string& path) {
        if (!ReadFileBytes(path, &bytes_)) return kStorageFileNotFound;
        auto slash = path.find_last_of('/');
        name_ = Utf16FromUtf8(slash == std::string::npos ? path : path.substr(slash + 1));
        std::uint16_t format;
        std::vector<std::uint8_t> picture;
        RenderFile(bytes_, &format, &picture);
        SetRendering(format, std::move(picture));
        return kResultOk;
    }

protected:
    HResult RunVerb(std::int32_t verb) override {
        if (verb < kVerbOpen || verb > kVerbPrimary) return kVerbNotValid;
        if (name_.empty()) return ChooseFile();
        return gPackageSave ? gPackageSave(name_, bytes_) : kResultOk;
    }
    // A new package: the file it is to carry.
    HResult ChooseFile() {
        std::string path;
        if (!gPackageChoose || !gPackageChoose(&path)) return kResultAbort;
        HResult r = FromFile(path);
        if (Failed(r)) return r;
        if (site_) site_->SaveObject();
        SendDataChange();
        return kResultOk;
    }
    HResult LoadNative(Storage* storage) override {
        std::vector<std::uint8_t> contents;
        if (!ReadStream(storage, kContentsStream, &contents) || contents.size() < 4) return kStorageCorrupt;
        std::uint32_t nameBytes = Get32(contents.data());
        if (nameBytes > contents.size() - 4) return kStorageCorrupt;
        name_ = Utf16FromUtf8(std::string(contents.begin() + 4, contents.begin() + 4 + nameBytes));
        bytes_.assign(contents.begin() + 4 + nameBytes, contents.end());
        return kResultOk;
    }
    HResult SaveNative(Storage* storage) override {
        std::string name = Utf8FromUtf16(name_);
        std::vector<std::uint8_t> contents;
        Put32(contents, static_cast<std::uint32_t>(name.size()));
        contents.insert(contents.end(), name.begin(), name.end());
        contents.insert(contents.end(), bytes_.begin(), bytes_.end());
        return WriteStream(storage, kContentsStream, contents);
    }

private:
    std::u16string name_;
    std::vector<std::uint8_t> bytes_;
};

// A linked file: its path, update option and the modification time of the
// file when its rendering was last made. It is up to date while the file's
// time is unchanged; Update makes the rendering again from the file.
class FileLink final : public BasicObject {
public:
    FileLink() : BasicObject(kClsidFileLink, true) {}
    HResult EnumVerbs(std::vector<OleVerb>* out) override {
        *out = {{kVerbPrimary, u"&Open"}};
        return kResultOk;
    }
    HResult ToFile(const std::string& path) {
        source_ = path;
        return Update();
    }
    HResult Update() override {
        std::vector<std::uint8_t> bytes;
        if (!ReadFileBytes(source_, &bytes, &modified_)) return kLinkUnavailable;
        std::uint16_t format;
        std::vector<std::uint8_t> picture;
        RenderFile(bytes, &format, &picture);
        SetRendering(format, std::move(picture));
        SendDataChange();
        return kResultOk;
    }
    HResult IsUpToDate() override { return FileModified(source_) == modified_ ? kResultOk : kResultFalse; }
    HResult BindIfRunning() override { return FileModified(source_) >= 0 ? kResultOk : kLinkUnavailable; }

protected:
    HResult RunVerb(std::int32_t verb) override {
        // Opening the source shows what it is now.
        if (verb < kVerbOpen || verb > kVerbPrimary) return kVerbNotValid;
        return IsUpToDate() == kResultOk ? kResultOk : Update();
    }
    HResult LoadNative(Storage* storage) override {
        std::vector<std::uint8_t> link;
        if (!ReadStream(storage, kLinkStream, &link) || link.size() < 16) return kStorageCorrupt;
        updateOption_ = Get32(link.data()) == kUpdateOnCall ? kUpdateOnCall : kUpdateAlways;
        modified_ = static_cast<std::int64_t>(Get32(link.data() + 4) | std::uint64_t(Get32(link.data() + 8)) << 32);
        std::uint32_t n = Get32(link.data() + 12);
        if (n > link.size() - 16) return kStorageCorrupt;
        std::string name(link.begin() + 16, link.begin() + 16 + n);
        // The file, then after a NUL the items inside it.
        const auto nul = name.find('\0');
        source_ = name.substr(0, nul);
        item_ = nul == std::string::npos ? std::string() : name.substr(nul + 1);
        return kResultOk;
    }
    HResult SaveNative(Storage* storage) override {
        std::vector<std::uint8_t> link;
        Put32(link, updateOption_);
        Put32(link, static_cast<std::uint32_t>(modified_));
        Put32(link, static_cast<std::uint32_t>(static_cast<std::uint64_t>(modified_) >> 32));
        std::string name = item_.empty() ? source_ : source_ + std::string(1, '\0') + item_;
        Put32(link, static_cast<std::uint32_t>(name.size()));
        link.insert(link.end(), name.begin(), name.end());
        return WriteStream(storage, kLinkStream, link);
    }

private:
    std::int64_t modified_ = -1;
};

void RegisterBuiltIns() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry().push_back({kClsidStaticPicture, u"Picture (Static)", [] { return static_cast<OleObject*>(new StaticPicture); }, false});
    // A package is the one built-in class that is made new: it asks for its file.
    Registry().push_back({kClsidPackage, u"Package", [] { return static_cast<OleObject*>(new Package); }, true});
    Registry().push_back({kClsidFileLink, u"Linked File", [] { return static_cast<OleObject*>(new FileLink); }, false});
}

// Hands the new object to the caller as the asked interface, after giving
// it its site; the creation's own reference goes.
HResult Finish(OleObject* object, const InterfaceId& iid, ClientSite* site, void** out) {
    if (site) object->SetClientSite(site);
    HResult r = object->QueryInterface(iid, out);
    object->Release();
    return r;
}

HResult SaveNew(OleObject* object, Storage* storage) {
    PersistStorage* persist = nullptr;
    HResult r = object->QueryInterface(kIidPersistStorage, reinterpret_cast<void**>(&persist));
    if (Failed(r)) return r;
    r = persist->InitNew(storage);
    if (Succeeded(r)) r = OleSave(persist, storage, true);
    if (Succeeded(r)) persist->SaveCompleted(nullptr);
    persist->Release();
    return r;
}

bool DataFileName(DataObject* data, std::string* path) {
    FormatDesc f{FileNameFormat(), nullptr, kAspectContent, -1, kMediumGlobal};
    StorageMedium m;
    if (!data || Failed(data->GetData(&f, &m))) return false;
    // The name is read within its block: it ends at its NUL or the block's end.
    const std::uint8_t* p = GlobalLock(m.global);
    std::size_t size = GlobalSize(m.global);
    std::size_t n = p ? static_cast<std::size_t>(std::find(p, p + size, 0) - p) : 0;
    path->assign(reinterpret_cast<const char*>(p), n);
    GlobalUnlock(m.global);
    ReleaseStorageMedium(&m);
    return !path->empty();
}

bool DataStream(DataObject* data, std::uint16_t format, std::vector<std::uint8_t>* out) {
    FormatDesc f{format, nullptr, kAspectContent, -1, kMediumStream};
    StorageMedium m;
    if (!data || Failed(data->GetData(&f, &m))) return false;
    bool ok = false;
    if (m.medium == kMediumStream && m.stream) {
        ElementStat st;
        m.stream->Stat(&st);
        m.stream->Seek(0, kSeekSet, nullptr);
        out->resize(static_cast<std::size_t>(st.size));
        std::uint32_t read = 0;
        m.stream->Read(out->data(), static_cast<std::uint32_t>(out->size()), &read);
        ok = read == out->size();
    } else if (m.medium == kMediumGlobal) {
        const std::uint8_t* p = GlobalLock(m.global);
        out->assign(p, p + GlobalSize(m.global));
        GlobalUnlock(m.global);
        ok = true;
    }
    ReleaseStorageMedium(&m);
    return ok;
}

bool Offers(DataObject* data, std::uint16_t format) {
    FormatDesc f{format, nullptr, kAspectContent, -1, 0};
    return data && data->QueryGetData(&f) == kResultOk;
}

DataObject* gClipboard = nullptr;

// The clipboard's own formats as a data object, when no data object was set.
class SystemClipboardData final : public DataObject {
public:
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
        if (!f || !out || !(f->medium & (kMediumGlobal | kMediumMetafilePict | kMediumGdi))) return kDataFormatInvalid;
        std::vector<std::uint8_t> bytes;
        if (!OpenClipboard(0)) return kDataFormatInvalid;
        const bool got = GetClipboardData(f->format, &bytes);
        CloseClipboard();
        if (!got) return kDataFormatInvalid;
        out->medium = f->format == kFormatMetafilePict ? kMediumMetafilePict : kMediumGlobal;
        out->global = GlobalFromBytes(bytes.data(), bytes.size());
        out->releaser = nullptr;
        return out->global ? kResultOk : kResultOutOfMemory;
    }
    HResult GetDataHere(const FormatDesc*, StorageMedium*) override { return kDataFormatInvalid; }
    HResult QueryGetData(const FormatDesc* f) override {
        return f && IsClipboardFormatAvailable(f->format) ? kResultOk : kResultFalse;
    }
    HResult GetCanonicalFormatEtc(const FormatDesc*, FormatDesc*) override { return kDataSameFormat; }
    HResult SetData(const FormatDesc*, StorageMedium*, bool) override { return kResultNotImplemented; }
    HResult EnumFormatEtc(std::uint32_t, EnumFormats**) override { return kResultNotImplemented; }
    HResult DAdvise(const FormatDesc*, std::uint32_t, AdviseSink*, std::uint32_t*) override { return kResultNotImplemented; }
    HResult DUnadvise(std::uint32_t) override { return kResultNotImplemented; }
    HResult EnumDAdvise(void**) override { return kResultNotImplemented; }

private:
    std::uint32_t count_ = 1;
};

}  // namespace

bool RegisterObjectClass(const ObjectClass& c) {
    RegisterBuiltIns();
    if (c.clsid.IsNull() || !c.create) return false;
    UnregisterObjectClass(c.clsid);
    Registry().push_back(c);
    return true;
}

void UnregisterObjectClass(const ClassId& clsid) {
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [&](const ObjectClass& c) { return c.clsid == clsid; }), r.end());
}

const ObjectClass* FindObjectClass(const ClassId& clsid) {
    RegisterBuiltIns();
    for (const ObjectClass& c : Registry())
        if (c.clsid == clsid) return &c;
    return nullptr;
}

std::vector<ObjectClass> ListObjectClasses() {
    RegisterBuiltIns();
    std::vector<ObjectClass> out;
    for (const ObjectClass& c : Registry())
        if (c.insertable) out.push_back(c);
    return out;
}

void SetPackageSaveHook(PackageSaveHook hook) { gPackageSave = hook; }
void SetPackageChooseHook(PackageChooseHook hook) { gPackageChoose = hook; }

std::uint16_t RegisterOleFormat(std::string_view name) { return static_cast<std::uint16_t>(RegisterClipboardFormat(name)); }
std::string OleFormatName(std::uint16_t format) { return GetClipboardFormatName(format); }
std::uint16_t EmbeddedObjectFormat() { return RegisterOleFormat("Embedded Object"); }
std::uint16_t LinkSourceFormat() { return RegisterOleFormat("Link Source"); }
std::uint16_t FileNameFormat() { return RegisterOleFormat("FileName"); }

HResult WriteClassStg(Storage* storage, const ClassId& clsid) { return storage ? storage->SetClass(clsid) : kResultPointer; }

HResult ReadClassStg(Storage* storage, ClassId* out) {
    if (!storage || !out) return kResultPointer;
    ElementStat st;
    HResult r = storage->Stat(&st);
    *out = st.clsid;
    return r;
}

HResult OleCreate(const ClassId& clsid, const InterfaceId& iid, std::uint32_t, const FormatDesc*, ClientSite* site,
                  Storage* storage, void** out) {
    if (!out || !storage) return kResultPointer;
    *out = nullptr;
    const ObjectClass* c = FindObjectClass(clsid);
    if (!c) return kClassNotRegistered;
    OleObject* object = c->create();
    if (!object) return kResultOutOfMemory;
    HResult r = SaveNew(object, storage);
    if (Failed(r)) {
        object->Release();
        return r;
    }
    return Finish(object, iid, site, out);
}

HResult OleCreateFromFile(const ClassId&, std::u16string_view path, const InterfaceId& iid, std::uint32_t, const FormatDesc*,
                          ClientSite* site, Storage* storage, void** out) {
    if (!out || !storage) return kResultPointer;
    *out = nullptr;
    auto* package = new (std::nothrow) Package;
    if (!package) return kResultOutOfMemory;
    HResult r = package->FromFile(Utf8FromUtf16(path));
    if (Succeeded(r)) r = SaveNew(package, storage);
    if (Failed(r)) {
        package->Release();
        return r;
    }
    return Finish(package, iid, site, out);
}

HResult OleCreateLinkToFile(std::u16string_view path, const InterfaceId& iid, std::uint32_t, const FormatDesc*, ClientSite* site,
                            Storage* storage, void** out) {
    if (!out || !storage) return kResultPointer;
    *out = nullptr;
    auto* link = new (std::nothrow) FileLink;
    if (!link) return kResultOutOfMemory;
    HResult r = link->ToFile(Utf8FromUtf16(path));
    if (Succeeded(r)) r = SaveNew(link, storage);
    if (Failed(r)) {
        link->Release();
        return r;
    }
    return Finish(link, iid, site, out);
}

HResult OleQueryCreateFromData(DataObject* data) {
    std::string path;
    return Offers(data, EmbeddedObjectFormat()) || Offers(data, FileNameFormat()) ? kResultOk : kResultFalse;
}

HResult OleQueryLinkFromData(DataObject* data) {
    return Offers(data, LinkSourceFormat()) || Offers(data, FileNameFormat()) ? kResultOk : kResultFalse;
}

HResult OleCreateFromData(DataObject* data, const InterfaceId& iid, std::uint32_t render, const FormatDesc* format,
                          ClientSite* site, Storage* storage, void** out) {
    if (!out || !storage || !data) return kResultPointer;
    *out = nullptr;
    if (Offers(data, EmbeddedObjectFormat())) {
        // The object's storage is copied in and loaded: its class decides.
        FormatDesc f{EmbeddedObjectFormat(), nullptr, kAspectContent, -1, kMediumStorage};
        StorageMedium m;
        HResult r = data->GetData(&f, &m);
        if (Failed(r)) return r;
        if (m.medium != kMediumStorage || !m.storage) {
            ReleaseStorageMedium(&m);
            return kDataFormatInvalid;
        }
        r = m.storage->CopyTo(storage);
        ReleaseStorageMedium(&m);
        if (Failed(r)) return r;
        return OleLoad(storage, iid, site, out);
    }
    std::string path;
    if (DataFileName(data, &path)) return OleCreateFromFile(ClassId{}, Utf16FromUtf8(path), iid, render, format, site, storage, out);
    return kDataFormatInvalid;
}

HResult OleCreateLinkFromData(DataObject* data, const InterfaceId& iid, std::uint32_t render, const FormatDesc* format,
                              ClientSite* site, Storage* storage, void** out) {
    if (!out || !storage || !data) return kResultPointer;
    *out = nullptr;
    std::vector<std::uint8_t> source;
    std::string path;
    if (Offers(data, LinkSourceFormat()) && DataStream(data, LinkSourceFormat(), &source)) {
        // A link source names the file the link follows.
        path.assign(source.begin(), std::find(source.begin(), source.end(), 0));
    } else if (!DataFileName(data, &path)) {
        return kDataFormatInvalid;
    }
    if (path.empty()) return kDataFormatInvalid;
    return OleCreateLinkToFile(Utf16FromUtf8(path), iid, render, format, site, storage, out);
}

HResult OleCreateStaticFromData(DataObject* data, const InterfaceId& iid, std::uint32_t, const FormatDesc* format,
                                ClientSite* site, Storage* storage, void** out) {
    if (!out || !storage || !data) return kResultPointer;
    *out = nullptr;
    FormatDesc f = format ? *format : FormatDesc{kFormatMetafilePict, nullptr, kAspectContent, -1, kMediumMetafilePict};
    StorageMedium m;
    HResult r = data->GetData(&f, &m);
    if (Failed(r)) {
        f = {kFormatDib, nullptr, kAspectContent, -1, kMediumGlobal};
        r = data->GetData(&f, &m);
    }
    if (Failed(r)) return r;
    std::vector<std::uint8_t> bytes;
    if (m.global) {
        const std::uint8_t* p = GlobalLock(m.global);
        bytes.assign(p, p + GlobalSize(m.global));
        GlobalUnlock(m.global);
    }
    ReleaseStorageMedium(&m);
    auto* picture = new (std::nothrow) StaticPicture;
    if (!picture) return kResultOutOfMemory;
    picture->SetRendering(f.format, std::move(bytes));
    r = SaveNew(picture, storage);
    if (Failed(r)) {
        picture->Release();
        return r;
    }
    return Finish(picture, iid, site, out);
}

HResult OleLoad(Storage* storage, const InterfaceId& iid, ClientSite* site, void** out) {
    if (!out || !storage) return kResultPointer;
    *out = nullptr;
    ClassId clsid;
    HResult r = ReadClassStg(storage, &clsid);
    if (Failed(r)) return r;
    // Only the program's own and registered classes are made.
    const ObjectClass* c = FindObjectClass(clsid);
    if (!c) return kClassNotRegistered;
    OleObject* object = c->create();
    if (!object) return kResultOutOfMemory;
    PersistStorage* persist = nullptr;
    r = object->QueryInterface(kIidPersistStorage, reinterpret_cast<void**>(&persist));
    if (Succeeded(r)) {
        r = persist->Load(storage);
        persist->Release();
    }
    if (Failed(r)) {
        object->Release();
        return r;
    }
    return Finish(object, iid, site, out);
}

HResult OleSave(PersistStorage* persist, Storage* storage, bool sameAsLoad) {
    if (!persist || !storage) return kResultPointer;
    ClassId clsid;
    HResult r = persist->GetClassID(&clsid);
    if (Succeeded(r)) r = WriteClassStg(storage, clsid);
    if (Succeeded(r)) r = persist->Save(storage, sameAsLoad);
    return r;
}

HResult OleRun(Unknown* object) { return object ? kResultOk : kResultPointer; }
HResult OleSetContainedObject(Unknown* object, bool) { return object ? kResultOk : kResultPointer; }
void CoFreeUnusedLibraries() {}

// The clipboard's content when the object was set: once it is replaced the
// object is no longer what the clipboard holds.
std::uint32_t gClipboardSequence = 0;

HResult OleSetClipboard(DataObject* data) {
    if (data) data->AddRef();
    ReleaseAndClear(gClipboard);
    gClipboard = data;
    gClipboardSequence = GetClipboardSequenceNumber();
    return kResultOk;
}

HResult OleGetClipboard(DataObject** out) {
    if (!out) return kResultPointer;
    if (gClipboard && gClipboardSequence != GetClipboardSequenceNumber()) ReleaseAndClear(gClipboard);
    *out = gClipboard;
    if (!gClipboard) {
        if (CountClipboardFormats() == 0) return kResultFail;
        *out = new (std::nothrow) SystemClipboardData;
        return *out ? kResultOk : kResultOutOfMemory;
    }
    gClipboard->AddRef();
    return kResultOk;
}

HResult OleIsCurrentClipboard(DataObject* data) { return data && data == gClipboard ? kResultOk : kResultFalse; }

// ------------------------------------------------------------ old streams

namespace {

bool Get(OleStream* s, void* data, std::uint32_t size) { return s->get && s->get(s->context, data, size); }
bool GetWord(OleStream* s, std::uint32_t* v) {
    std::uint8_t b[4];
    if (!Get(s, b, 4)) return false;
    *v = Get32(b);
    return true;
}
// A counted string (its length with the NUL); at most 4 KB.
bool GetString(OleStream* s, std::string* out) {
    std::uint32_t n = 0;
    if (!GetWord(s, &n) || n > 4096) return false;
    out->assign(n, '\0');
    if (n && !Get(s, out->data(), n)) return false;
    auto nul = out->find('\0');
    if (nul != std::string::npos) out->resize(nul);
    return true;
}
// Blocks are read in pieces, so that a length the stream does not hold
// costs no more memory than the bytes that are there.
bool GetBlock(OleStream* s, std::uint32_t n, std::vector<std::uint8_t>* out) {
    out->clear();
    std::uint8_t buffer[4096];
    while (n) {
        std::uint32_t chunk = std::min<std::uint32_t>(n, sizeof buffer);
        if (!Get(s, buffer, chunk)) return false;
        out->insert(out->end(), buffer, buffer + chunk);
        n -= chunk;
    }
    return true;
}

constexpr std::uint32_t kOldLinked = 1, kOldEmbedded = 2, kOldPresentation = 5;
constexpr std::uint32_t kOldDataLimit = 256u << 20;

// The presentation that follows an object: class name, then a metafile
// (mapping mode, extents, size, bits) or a bitmap (extents, size, bits).
bool GetPresentation(OleStream* s, std::uint16_t* format, std::vector<std::uint8_t>* out) {
    std::uint32_t version = 0, id = 0;
    if (!GetWord(s, &version) || !GetWord(s, &id)) return false;
    if (id == 0) return true;  // no presentation
    std::string kind;
    if (id != kOldPresentation || !GetString(s, &kind)) return false;
    std::uint32_t width = 0, height = 0, size = 0;
    if (!GetWord(s, &width) || !GetWord(s, &height) || !GetWord(s, &size) || size > kOldDataLimit) return false;
    std::vector<std::uint8_t> bits;
    if (!GetBlock(s, size, &bits)) return false;
    if (kind == "METAFILEPICT") {
        // Stored as {mapping mode 16, x extent 16, y extent 16, spare 16} and the metafile.
        if (bits.size() < 8) return false;
        auto word = [&](int i) { return static_cast<std::int16_t>(bits[i] | bits[i + 1] << 8); };
        out->clear();
        Put32(*out, static_cast<std::uint32_t>(word(0)));
        Put32(*out, static_cast<std::uint32_t>(static_cast<std::int32_t>(word(2))));
        Put32(*out, static_cast<std::uint32_t>(static_cast<std::int32_t>(word(4))));
        Put32(*out, 0);
        out->insert(out->end(), bits.begin() + 8, bits.end());
        *format = kFormatMetafilePict;
        return true;
    }
    if (kind == "DIB" || kind == "BITMAP") {
        *format = kFormatDib;
        *out = std::move(bits);
        return true;
    }
    return false;
}

}  // namespace

HResult OleConvertOleStreamToStorage(OleStream* stream, Storage* storage) {
    if (!stream || !storage) return kResultPointer;
    std::uint32_t version = 0, id = 0;
    std::string className;
    if (!GetWord(stream, &version) || !GetWord(stream, &id) || !GetString(stream, &className)) return kStorageCorrupt;
    std::uint16_t format = 0;
    std::vector<std::uint8_t> picture;
    OleObject* object = nullptr;
    if (id == kOldEmbedded) {
        std::string topic, item;
        std::uint32_t size = 0;
        std::vector<std::uint8_t> native;
        if (!GetString(stream, &topic) || !GetString(stream, &item) || !GetWord(stream, &size) || size > kOldDataLimit ||
            !GetBlock(stream, size, &native) || !GetPresentation(stream, &format, &picture))
            return kStorageCorrupt;
        // Its server is not here: the object keeps what it showed.
        auto* p = new (std::nothrow) StaticPicture;
        if (!p) return kResultOutOfMemory;
        if (format) p->SetRendering(format, std::move(picture));
        object = p;
    } else if (id == kOldLinked) {
        std::string topic, item, network;
        std::uint32_t networkType = 0, options = 0;
        if (!GetString(stream, &topic) || !GetString(stream, &item) || !GetString(stream, &network) ||
            !GetWord(stream, &networkType) || !GetWord(stream, &options) || !GetPresentation(stream, &format, &picture))
            return kStorageCorrupt;
        auto* link = new (std::nothrow) FileLink;
        if (!link) return kResultOutOfMemory;
        link->SetSourceDisplayName(Utf16FromUtf8(topic));
        if (options == kUpdateOnCall) link->SetUpdateOptions(kUpdateOnCall);
        if (format) link->SetRendering(format, std::move(picture));
        object = link;
    } else if (id == kOldPresentation) {
        std::uint32_t width = 0, height = 0, size = 0;
        std::vector<std::uint8_t> bits;
        if (!GetWord(stream, &width) || !GetWord(stream, &height) || !GetWord(stream, &size) || size > kOldDataLimit ||
            !GetBlock(stream, size, &bits))
            return kStorageCorrupt;
        auto* p = new (std::nothrow) StaticPicture;
        if (!p) return kResultOutOfMemory;
        p->SetRendering(className == "METAFILEPICT" ? kFormatMetafilePict : kFormatDib, std::move(bits));
        object = p;
    } else {
        return kStorageCorrupt;
    }
    HResult r = SaveNew(object, storage);
    object->Release();
    return r;
}

}  // namespace sys
