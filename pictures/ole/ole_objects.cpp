#include "pictures/ole/ole_objects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/document.h"
#include "model/embedded_objects.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/ole/item_data_object.h"
#include "platform/resource_manager.h"
#include "system/draw/draw.h"

namespace {

// --- the id table ------------------------------------------------------------

struct IdTable {
    std::unordered_map<std::uint32_t, sys::Unknown*> objects;
    std::uint32_t next = 1;
};
IdTable& Ids() {
    static IdTable table;
    return table;
}

OleContainerHooks gHooks;

// The handles that are object records of this run (the field may also hold
// an image block that was never loaded).
std::unordered_set<Handle>& LiveRecords() {
    static std::unordered_set<Handle> records;
    return records;
}

// --- the program-wide storage state -------------------------------------------

struct OleStorageState {
    sys::Storage* root = nullptr;
    std::uint32_t runningNumber = 0;
    std::uint32_t linkCounts[kOleWindowSlots] = {};
};
OleStorageState gState;

void ReleaseOleRootStorage() { sys::ReleaseAndClear(gState.root); }

bool ValidSlot(std::int16_t slot) { return slot >= 0 && slot < kOleWindowSlots; }

// The window slot a storage was made for (its name begins with it), which
// is the slot its link was counted for; the current one when the name
// says none.
std::int16_t CountedSlot(const char* name) {
    if (!name) return CurrentDocumentSlot;
    int slot = 0;
    for (int i = 0; i < 3; ++i) {
        if (name[i] < '0' || name[i] > '9') return CurrentDocumentSlot;
        slot = slot * 10 + (name[i] - '0');
    }
    return name[3] == '_' ? static_cast<std::int16_t>(slot) : CurrentDocumentSlot;
}

// --- the site and the sink ------------------------------------------------------

OleObjectRecord* RecordOf(PictureBoxRecord* box) { return OleRecordOf(box); }

bool LinkIsManualOrInvalid(OleObjectRecord* record) {
    if (record->kind == kOleLinked && record->linkValid == 0) return true;
    auto* object = OleFromId<sys::OleObject>(record->object);
    if (!object) return true;
    sys::OleLink* link = nullptr;
    if (sys::Succeeded(object->QueryInterface(sys::kIidOleLink, reinterpret_cast<void**>(&link)))) {
        std::uint32_t option = sys::kUpdateAlways;
        link->GetUpdateOptions(&option);
        link->Release();
        if (option == sys::kUpdateOnCall) return true;
    }
    return false;
}

class EmbeddedObjectSite final : public sys::ClientSite {
public:
    explicit EmbeddedObjectSite(PictureBoxRecord* box) : box_(box) {}
    sys::HResult QueryInterface(const sys::InterfaceId& iid, void** out) override {
        OleObjectRecord* record = RecordOf(box_);
        if (!record) {
            if (out) *out = nullptr;
            return sys::kResultNoInterface;
        }
        return OleRecordQueryInterface(record, iid, out);
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override { return count_ ? --count_ : 0; }
    sys::HResult SaveObject() override {
        OleObjectRecord* record = RecordOf(box_);
        if (!record || (record->kind == kOleLinked && record->linkValid == 0)) return sys::kResultOk;
        auto* object = OleFromId<sys::OleObject>(record->object);
        if (!object) return sys::kResultOk;
        sys::OleLink* link = nullptr;
        if (sys::Succeeded(object->QueryInterface(sys::kIidOleLink, reinterpret_cast<void**>(&link)))) {
            std::uint32_t option = sys::kUpdateAlways;
            link->GetUpdateOptions(&option);
            link->Release();
            if (option == sys::kUpdateOnCall) return sys::kResultOk;
        }
        if (auto* view = OleFromId<sys::DataObject>(record->dataView)) {
            sys::FormatDesc f{sys::kFormatMetafilePict, nullptr, sys::kAspectContent, -1, sys::kMediumMetafilePict};
            sys::StorageMedium m;
            if (sys::Succeeded(view->GetData(&f, &m))) {
                RefreshBoxPicture(box_, f.format, m.global);
                sys::ReleaseStorageMedium(&m);
            }
        }
        auto* storage = OleFromId<sys::Storage>(record->storage);
        sys::PersistStorage* persist = nullptr;
        if (storage && sys::Succeeded(object->QueryInterface(sys::kIidPersistStorage, reinterpret_cast<void**>(&persist)))) {
            sys::OleSave(persist, storage, true);
            persist->SaveCompleted(nullptr);
            persist->Release();
            storage->Commit(0);
        }
        return sys::kResultOk;
    }
    sys::HResult GetMoniker(std::uint32_t, std::uint32_t, sys::Moniker** out) override {
        if (out) *out = nullptr;
        return sys::kResultNotImplemented;
    }
    sys::HResult GetContainer(void** out) override {
        if (out) *out = nullptr;
        return sys::kResultNotImplemented;
    }
    sys::HResult ShowObject() override { return sys::kResultNotImplemented; }
    sys::HResult OnShowWindow(bool) override { return sys::kResultNotImplemented; }
    sys::HResult RequestNewObjectLayout() override { return sys::kResultNotImplemented; }
    void Repoint(PictureBoxRecord* box) { box_ = box; }

private:
    PictureBoxRecord* box_;
    std::uint32_t count_ = 1;
};

class EmbeddedObjectAdviseSink final : public sys::AdviseSink {
public:
    explicit EmbeddedObjectAdviseSink(PictureBoxRecord* box) : box_(box) {}
    sys::HResult QueryInterface(const sys::InterfaceId& iid, void** out) override {
        OleObjectRecord* record = RecordOf(box_);
        if (!record) {
            if (out) *out = nullptr;
            return sys::kResultNoInterface;
        }
        return OleRecordQueryInterface(record, iid, out);
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override { return count_ ? --count_ : 0; }
    void OnDataChange(const sys::FormatDesc* format, sys::StorageMedium* medium) override {
        OleObjectRecord* record = RecordOf(box_);
        if (!record || !format || !medium || LinkIsManualOrInvalid(record)) return;
        if (format->format == sys::kFormatBitmap || format->format == sys::kFormatMetafilePict || format->format == sys::kFormatDib)
            RefreshBoxPicture(box_, format->format, medium->global);
    }
    void OnViewChange(std::uint32_t, std::int32_t) override {}
    void OnRename(sys::Moniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
    void Repoint(PictureBoxRecord* box) { box_ = box; }

private:
    PictureBoxRecord* box_;
    std::uint32_t count_ = 1;
};

// Frees the site and sink of a record and forgets their ids.
void DeleteSiteAndSink(OleObjectRecord* record) {
    std::uint32_t siteId = record->site, sinkId = record->adviseSink;
    delete OleFromId<EmbeddedObjectSite>(siteId);
    delete OleFromId<EmbeddedObjectAdviseSink>(sinkId);
    ForgetOleId(siteId);
    ForgetOleId(sinkId);
    record->site = 0;
    record->adviseSink = 0;
}

template <class T>
void ReleaseField(std::uint32_t id) {
    if (auto* p = OleFromId<T>(id)) p->Release();
    ForgetOleId(id);
}

void ReleaseDataObjectField(OleObjectRecord* record) {
    std::uint32_t id = record->dataObject;
    record->dataObject = 0;
    if (auto* data = OleFromId<ItemDataObject>(id)) {
        data->DetachOwner();
        data->Release();
    }
    ForgetOleId(id);
}

std::u16string Utf16(const std::string& s, std::size_t limit) {
    std::u16string out = sys::Utf16FromUtf8(s);
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::uint32_t MappedFormat(std::uint16_t format) {
    return format == sys::kFormatMetafilePict ? kPastedMetafileFormat : kPastedBitmapFormat;
}

// Loads the storage's object for the box and settles its kind (linked when
// it answers the link interface); used after an image or an old stream
// became the record's storage.
bool LoadFromRecordStorage(PictureBoxRecord* box) {
    OleObjectRecord* record = OleRecordOf(box);
    auto* storage = OleFromId<sys::Storage>(record->storage);
    auto* site = OleFromId<sys::ClientSite>(record->site);
    sys::OleObject* object = nullptr;
    if (!storage || sys::Failed(sys::OleLoad(storage, sys::kIidOleObject, site, reinterpret_cast<void**>(&object)))) return false;
    record->object = OleIdOf(object);
    sys::OleRun(object);
    sys::OleLink* link = nullptr;
    if (sys::Succeeded(object->QueryInterface(sys::kIidOleLink, reinterpret_cast<void**>(&link)))) {
        record->kind = kOleLinked;
        record->linkValid = 1;
        CountLinkedObject(record->storageName, kOleLinked, CurrentDocumentSlot);
        link->BindIfRunning();
        link->Release();
    } else {
        record->kind = kOleEmbedded;
    }
    return sys::Succeeded(ConnectOleObject(box, false));
}

// Undoes a load: the object and its storage go and the box keeps no record.
void AbandonLoad(PictureBoxRecord* box) {
    OleObjectRecord* record = OleRecordOf(box);
    if (!record) return;
    if (auto* object = OleFromId<sys::OleObject>(record->object)) {
        if (record->connection) object->Unadvise(record->connection);
        object->Close(sys::kCloseNoSave);
    }
    ReleaseField<sys::DataObject>(record->dataView);
    ReleaseField<sys::OleObject>(record->object);
    record->dataView = record->object = 0;
    ReleaseField<sys::Storage>(record->storage);
    record->storage = 0;
    if (record->storageName[0]) DestroyObjectStorage(record->storageName, record->kind, CurrentDocumentSlot);
    DeleteSiteAndSink(record);
    DiscardOleRecord(box);
}

}  // namespace

std::uint32_t OleIdOf(sys::Unknown* object) {
    if (!object) return 0;
    IdTable& t = Ids();
    std::uint32_t id = t.next++;
    t.objects[id] = object;
    return id;
}

sys::Unknown* OleObjectFromId(std::uint32_t id) {
    if (id == 0) return nullptr;
    auto it = Ids().objects.find(id);
    return it == Ids().objects.end() ? nullptr : it->second;
}

void ForgetOleId(std::uint32_t id) { Ids().objects.erase(id); }

void SetOleContainerHooks(const OleContainerHooks& hooks) { gHooks = hooks; }

// --- root storage ----------------------------------------------------------------

bool InitOleContainer() {
    if (gState.root) return true;
    if (sys::Failed(sys::StgCreateDocfile("", 0x4001012, &gState.root))) return false;
    gState.runningNumber = 0;
    std::memset(gState.linkCounts, 0, sizeof gState.linkCounts);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(ReleaseOleRootStorage);
    }
    return true;
}

namespace {

// Item copies, undo records and disposal reach the objects here.
int DuplicateHook(ItemRecord* source, ItemRecord* copy, std::int16_t targetSlot) {
    auto* from = AsPictureBox(source);
    auto* to = AsPictureBox(copy);
    if (!from || !to || !IsOleObjectRecord(from->embeddedObject)) return -1;
    to->embeddedObject = kNoHandle;  // the bytes copied with the record name the source's
    if (NewOleObjectRecord(to) == kNoHandle) return 0;
    if (DuplicateOleObject(from, to, targetSlot)) return 1;
    DiscardOleRecord(to);
    return 0;
}
bool ShareHook(ItemRecord* copy) {
    auto* box = AsPictureBox(copy);
    if (!box || !IsOleObjectRecord(box->embeddedObject)) return false;
    AddOleObjectUse(box, nullptr);
    return true;
}
bool RepointHook(ItemRecord* item) {
    auto* box = AsPictureBox(item);
    if (!box || !IsOleObjectRecord(box->embeddedObject)) return false;
    OleObjectRecord* record = OleRecordOf(box);
    if (auto* site = OleFromId<EmbeddedObjectSite>(record->site)) site->Repoint(box);
    if (auto* sink = OleFromId<EmbeddedObjectAdviseSink>(record->adviseSink)) sink->Repoint(box);
    return true;
}
bool DisposeHook(ItemRecord* item) {
    auto* box = AsPictureBox(item);
    if (!box || !IsOleObjectRecord(box->embeddedObject)) return false;
    DisposeOleObject(box);
    return true;
}

// The root is made before the main routine runs.
const bool gContainerReady = InitOleContainer();
const bool gHooksSet = (SetEmbeddedObjectHooks({DuplicateHook, ShareHook, RepointHook, DisposeHook}), true);

}  // namespace

sys::Storage* OleRootStorage() {
    if (!gState.root) InitOleContainer();
    return gState.root;
}

sys::HResult CreateObjectStorage(std::uint16_t kind, std::int16_t slot, sys::Storage** out, char name[32]) {
    *out = nullptr;
    sys::Storage* root = OleRootStorage();
    if (!root) return sys::kResultFail;
    if (kind == kOleLinked && ValidSlot(slot)) ++gState.linkCounts[slot];
    std::snprintf(name, 32, "%03d_%05d", slot, static_cast<int>(gState.runningNumber));
    ++gState.runningNumber;
    return root->CreateStorage(sys::Utf16FromUtf8(name), 0x1012, out);
}

void CountLinkedObject(const char*, std::uint16_t kind, std::int16_t slot) {
    if (kind == kOleLinked && ValidSlot(slot)) ++gState.linkCounts[slot];
}

void UncountLinkedObject(std::int16_t slot) {
    if (ValidSlot(slot) && gState.linkCounts[slot] > 0) --gState.linkCounts[slot];
}

bool DestroyObjectStorage(const char* name, std::uint16_t kind, std::int16_t slot) {
    if (kind == kOleLinked && ValidSlot(slot) && gState.linkCounts[slot] > 0) --gState.linkCounts[slot];
    sys::Storage* root = OleRootStorage();
    return root && name && sys::Succeeded(root->DestroyElement(sys::Utf16FromUtf8(name)));
}

std::int16_t GetLinkCount(std::int16_t slot) { return ValidSlot(slot) ? static_cast<std::int16_t>(gState.linkCounts[slot]) : 0; }
bool DocumentHasLinks(std::int16_t slot) { return GetLinkCount(slot) != 0; }
std::uint32_t OleRunningNumber() { return gState.runningNumber; }

void ResetOleStorageState(std::uint32_t runningNumber) {
    gState.runningNumber = runningNumber;
    std::memset(gState.linkCounts, 0, sizeof gState.linkCounts);
}

// --- records ---------------------------------------------------------------------

bool IsOleObjectRecord(Handle h) { return h != kNoHandle && LiveRecords().count(h) != 0; }

OleObjectRecord* OleRecordOf(const PictureBoxRecord* box) {
    if (!box || !IsOleObjectRecord(box->embeddedObject)) return nullptr;
    return DerefHandleAs<OleObjectRecord>(box->embeddedObject);
}

Handle NewOleObjectRecord(PictureBoxRecord* box) {
    if (box->embeddedObject != kNoHandle) DisposeOleObject(box);
    Handle h = AllocateHandleClear(sizeof(OleObjectRecord));
    if (h == kNoHandle) return kNoHandle;
    LockHandle(h);
    LiveRecords().insert(h);
    box->embeddedObject = h;
    return h;
}

void FreeOleObjectRecord(Handle h) {
    LiveRecords().erase(h);
    UnlockHandle(h);
    FreeHandle(h);
}

void InitOleObjectRecord(Handle h, PictureBoxRecord* box, bool isNew) {
    auto* record = DerefHandleAs<OleObjectRecord>(h);
    std::memset(record, 0, sizeof *record);
    record->useCount = 1;
    record->isNew = isNew ? 1 : 0;
    record->site = OleIdOf(new (std::nothrow) EmbeddedObjectSite(box));
    record->adviseSink = OleIdOf(new (std::nothrow) EmbeddedObjectAdviseSink(box));
}

sys::HResult OleRecordQueryInterface(OleObjectRecord* record, const sys::InterfaceId& iid, void** out) {
    if (!out) return sys::kResultPointer;
    *out = nullptr;
    sys::Unknown* found = nullptr;
    if (iid == sys::kIidClientSite) found = OleFromId<EmbeddedObjectSite>(record->site);
    else if (iid == sys::kIidAdviseSink || iid == sys::kIidUnknown) found = OleFromId<EmbeddedObjectAdviseSink>(record->adviseSink);
    else if (iid == sys::kIidDataObject) found = OleFromId<ItemDataObject>(record->dataObject);
    if (!found) return sys::kResultNoInterface;
    found->AddRef();
    if (iid == sys::kIidClientSite) *out = static_cast<sys::ClientSite*>(static_cast<EmbeddedObjectSite*>(found));
    else if (iid == sys::kIidDataObject) *out = static_cast<sys::DataObject*>(static_cast<ItemDataObject*>(found));
    else *out = static_cast<sys::AdviseSink*>(static_cast<EmbeddedObjectAdviseSink*>(found));
    return sys::kResultOk;
}

std::u16string OleApplicationName() {
    static const std::u16string name = sys::Utf16FromUtf8(GetIndexedString(500, 397));
    return name;
}

std::u16string OleDocumentName() {
    std::string title = gHooks.documentTitle ? gHooks.documentTitle(CurrentDocumentSlot) : std::string();
    if (title.size() > 128) title.resize(128);
    return Utf16(title, 40);
}

sys::HResult ConnectOleObject(PictureBoxRecord* box, bool show) {
    OleObjectRecord* record = OleRecordOf(box);
    if (!record) return sys::kResultFail;
    auto* object = OleFromId<sys::OleObject>(record->object);
    if (!object) return sys::kResultFail;
    auto* sink = OleFromId<EmbeddedObjectAdviseSink>(record->adviseSink);
    std::uint32_t connection = 0;
    object->Advise(sink, &connection);
    record->connection = connection;
    sys::OleSetContainedObject(object, true);
    sys::DataObject* view = nullptr;
    if (sys::Succeeded(object->QueryInterface(sys::kIidDataObject, reinterpret_cast<void**>(&view)))) {
        record->dataView = OleIdOf(view);
        sys::FormatDesc f;
        ChooseRenderingFormat(view, &f);
        std::uint32_t ignored = 0;
        view->DAdvise(&f, 0, sink, &ignored);
    }
    sys::HResult r = object->SetHostNames(OleApplicationName(), OleDocumentName());
    if (show) {
        sys::OleRun(object);
        r = object->DoVerb(sys::kVerbShow, nullptr, OleFromId<sys::ClientSite>(record->site), 0, 0, nullptr);
    }
    return r;
}

void ChooseRenderingFormat(sys::DataObject* data, sys::FormatDesc* out) {
    const sys::FormatDesc choices[] = {
        {sys::kFormatMetafilePict, nullptr, sys::kAspectContent, -1, sys::kMediumMetafilePict},
        {sys::kFormatDib, nullptr, sys::kAspectContent, -1, sys::kMediumGlobal},
        {sys::kFormatBitmap, nullptr, sys::kAspectContent, -1, sys::kMediumGdi},
    };
    for (const sys::FormatDesc& f : choices) {
        *out = f;
        if (data && data->QueryGetData(&f) == sys::kResultOk) return;
    }
}

bool PasteRendering(PictureBoxRecord* box, std::uint16_t format, sys::GlobalHandle data, bool keep) {
    const std::uint8_t* bytes = sys::GlobalLock(data);
    bool placed;
    if (format == sys::kFormatBitmap) {
        // A device bitmap: the medium holds the bitmap object, whose pixels
        // become a packed bitmap. The object stays the medium's.
        sys::DrawObject bitmap = 0;
        if (bytes && sys::GlobalSize(data) >= sizeof bitmap) std::memcpy(&bitmap, bytes, sizeof bitmap);
        const std::vector<std::uint8_t> packed = PackedDibOfBitmap(bitmap);
        placed = PasteClipboardPicture(box, kPastedBitmapFormat, packed.empty() ? nullptr : packed.data(), packed.size(), keep);
    } else {
        placed = PasteClipboardPicture(box, MappedFormat(format), bytes, sys::GlobalSize(data), keep);
    }
    sys::GlobalUnlock(data);
    return placed;
}

bool RefreshBoxPicture(PictureBoxRecord* box, std::uint16_t format, sys::GlobalHandle data) {
    OleObjectRecord* record = OleRecordOf(box);
    if (!record || !data) return false;
    bool placed = PasteRendering(box, format, data, record->isNew == 0);
    if ((record = OleRecordOf(box))) record->isNew = 0;
    return placed;
}

bool RefreshBoxFromObject(PictureBoxRecord* box) {
    OleObjectRecord* record = OleRecordOf(box);
    if (!record) return false;
    auto* view = OleFromId<sys::DataObject>(record->dataView);
    if (!view) return false;
    sys::FormatDesc f;
    ChooseRenderingFormat(view, &f);
    sys::StorageMedium m;
    if (sys::Failed(view->GetData(&f, &m))) return false;
    bool placed = RefreshBoxPicture(box, f.format, m.global);
    sys::ReleaseStorageMedium(&m);
    return placed;
}

void AddOleObjectUse(PictureBoxRecord* box, PictureBoxRecord* repointTo) {
    OleObjectRecord* record = OleRecordOf(box);
    if (!record) return;
    ++record->useCount;
    if (repointTo) {
        if (auto* site = OleFromId<EmbeddedObjectSite>(record->site)) site->Repoint(repointTo);
        if (auto* sink = OleFromId<EmbeddedObjectAdviseSink>(record->adviseSink)) sink->Repoint(repointTo);
    }
}

std::uint32_t ReleaseOleObject(PictureBoxRecord* box) {
    OleObjectRecord* record = OleRecordOf(box);
    if (!record) return 0;
    if (record->useCount > 1) return --record->useCount;
    record->useCount = 0;
    if (auto* object = OleFromId<sys::OleObject>(record->object)) {
        if (record->connection) object->Unadvise(record->connection);
        object->Close(sys::kCloseNoSave);
    }
    sys::CoFreeUnusedLibraries();
    ReleaseField<sys::Storage>(record->storage);
    record->storage = 0;
    DestroyObjectStorage(record->storageName, record->kind, CountedSlot(record->storageName));
    ReleaseField<sys::DataObject>(record->dataView);
    record->dataView = 0;
    ReleaseDataObjectField(record);
    // The object itself goes too, and with it its reference to the site.
    ReleaseField<sys::OleObject>(record->object);
    record->object = 0;
    DeleteSiteAndSink(record);
    return 0;
}

void DisposeOleObject(PictureBoxRecord* box) {
    if (!box || box->embeddedObject == kNoHandle) return;
    if (!IsOleObjectRecord(box->embeddedObject)) {
        // A block that is no object of this run (never loaded): it goes.
        Handle h = box->embeddedObject;
        FreeHandle(h);
    } else if (ReleaseOleObject(box) == 0) {
        FreeOleObjectRecord(box->embeddedObject);
    }
    box->embeddedObject = kNoHandle;
}

void DiscardOleRecord(PictureBoxRecord* box) {
    if (!box || !IsOleObjectRecord(box->embeddedObject)) return;
    FreeOleObjectRecord(box->embeddedObject);
    box->embeddedObject = kNoHandle;
}

bool DuplicateOleObject(PictureBoxRecord* source, PictureBoxRecord* target, std::int16_t slot) {
    OleObjectRecord* from = OleRecordOf(source);
    if (!from || target->embeddedObject == kNoHandle) return false;
    InitOleObjectRecord(target->embeddedObject, target, false);
    OleObjectRecord* to = OleRecordOf(target);
    const std::uint16_t kind = from->kind;
    sys::Storage* storage = nullptr;
    if (sys::Failed(CreateObjectStorage(kind, slot, &storage, to->storageName))) {
        DeleteSiteAndSink(to);
        return false;
    }
    to->storage = OleIdOf(storage);
    auto* object = OleFromId<sys::OleObject>(from->object);
    auto* sourceStorage = OleFromId<sys::Storage>(from->storage);
    bool ok = object && sourceStorage;
    if (ok) {
        sys::PersistStorage* persist = nullptr;
        if (sys::Succeeded(object->QueryInterface(sys::kIidPersistStorage, reinterpret_cast<void**>(&persist)))) {
            sys::OleSave(persist, sourceStorage, true);
            persist->SaveCompleted(nullptr);
            persist->Release();
        }
        ok = sys::Succeeded(sourceStorage->CopyTo(storage));
    }
    sys::OleObject* copy = nullptr;
    if (ok)
        ok = sys::Succeeded(sys::OleLoad(storage, sys::kIidOleObject, OleFromId<sys::ClientSite>(to->site),
                                         reinterpret_cast<void**>(&copy)));
    if (!ok) {
        ReleaseField<sys::Storage>(to->storage);
        to->storage = 0;
        DestroyObjectStorage(to->storageName, kind, slot);
        DeleteSiteAndSink(to);
        return false;
    }
    to->object = OleIdOf(copy);
    to->kind = kind;
    to->linkValid = from->linkValid;
    ConnectOleObject(target, false);
    RefreshBoxFromObject(target);
    return true;
}

sys::Storage* OpenObjectImage(sys::GlobalHandle image, char name[32]) {
    sys::LockBytes* bytes = nullptr;
    if (!image || sys::Failed(sys::CreateLockBytesOnGlobal(image, false, &bytes))) return nullptr;
    sys::Storage* opened = nullptr;
    sys::Storage* copy = nullptr;
    if (sys::Succeeded(sys::StgOpenStorageOnLockBytes(bytes, 0x12, &opened))) {
        if (sys::Succeeded(CreateObjectStorage(kOleKindNotKnown, CurrentDocumentSlot, &copy, name)) &&
            sys::Failed(opened->CopyTo(copy))) {
            copy->Release();
            copy = nullptr;
            DestroyObjectStorage(name, kOleKindNotKnown, CurrentDocumentSlot);
        }
        // Released unwritten: the image is only read here.
        sys::Storage* release = opened;
        opened = nullptr;
        release->Release();
    }
    bytes->Flush();
    bytes->Release();
    return copy;
}

bool LoadOleObjectFromImage(PictureBoxRecord* box, sys::GlobalHandle image) {
    if (box->embeddedObject == kNoHandle) return false;
    InitOleObjectRecord(box->embeddedObject, box, false);
    OleObjectRecord* record = OleRecordOf(box);
    sys::Storage* storage = OpenObjectImage(image, record->storageName);
    if (!storage) {
        record->storageName[0] = 0;
        AbandonLoad(box);
        return false;
    }
    record->storage = OleIdOf(storage);
    if (!LoadFromRecordStorage(box)) {
        AbandonLoad(box);
        return false;
    }
    return true;
}

bool LoadItemOleObject(PictureBoxRecord* box, sys::GlobalHandle image) {
    if (box->embeddedObject != kNoHandle) DisposeOleObject(box);
    if (NewOleObjectRecord(box) == kNoHandle) return false;
    return LoadOleObjectFromImage(box, image);
}

sys::GlobalHandle SaveOleObjectToImage(sys::Storage* storage, sys::PersistStorage* persist) {
    sys::GlobalHandle block = sys::GlobalAlloc(0x102, 0);
    sys::LockBytes* bytes = nullptr;
    if (!block || sys::Failed(sys::CreateLockBytesOnGlobal(block, false, &bytes))) {
        sys::GlobalFree(block);
        if (persist) persist->Release();
        return nullptr;
    }
    sys::Storage* image = nullptr;
    if (sys::Succeeded(sys::StgCreateDocfileOnLockBytes(bytes, 0x1012, &image))) {
        if (persist && persist->IsDirty() == sys::kResultOk) {
            sys::OleSave(persist, image, false);
            persist->SaveCompleted(nullptr);
        } else if (storage) {
            storage->CopyTo(image);
        }
        image->Release();
    }
    if (persist) persist->Release();
    bytes->Flush();
    bytes->Release();
    return block;
}

void SaveOleObjectInto(sys::OleObject* object, const OleObjectRecord* record, sys::Storage* into) {
    sys::PersistStorage* persist = nullptr;
    if (sys::Failed(object->QueryInterface(sys::kIidPersistStorage, reinterpret_cast<void**>(&persist)))) return;
    if (persist->IsDirty() == sys::kResultOk) {
        sys::OleSave(persist, into, false);
        persist->SaveCompleted(nullptr);
    } else if (auto* own = OleFromId<sys::Storage>(record->storage)) {
        own->CopyTo(into);
    }
    persist->Release();
}

sys::GlobalHandle SaveItemOleObject(PictureBoxRecord* box) {
    OleObjectRecord* record = OleRecordOf(box);
    if (!record) return nullptr;
    auto* object = OleFromId<sys::OleObject>(record->object);
    sys::PersistStorage* persist = nullptr;
    if (object) object->QueryInterface(sys::kIidPersistStorage, reinterpret_cast<void**>(&persist));
    return SaveOleObjectToImage(OleFromId<sys::Storage>(record->storage), persist);
}

bool LoadOle1Object(sys::OleStream* stream, PictureBoxRecord* box) {
    if (box->embeddedObject != kNoHandle) DisposeOleObject(box);
    if (NewOleObjectRecord(box) == kNoHandle) return false;
    InitOleObjectRecord(box->embeddedObject, box, false);
    OleObjectRecord* record = OleRecordOf(box);
    sys::Storage* storage = nullptr;
    if (sys::Failed(CreateObjectStorage(kOleKindNotKnown, CurrentDocumentSlot, &storage, record->storageName))) {
        record->storageName[0] = 0;
        AbandonLoad(box);
        return false;
    }
    record->storage = OleIdOf(storage);
    if (sys::Failed(sys::OleConvertOleStreamToStorage(stream, storage)) || !LoadFromRecordStorage(box)) {
        AbandonLoad(box);
        return false;
    }
    return true;
}

bool IsLinkedOleObject(const PictureBoxRecord* box) {
    const OleObjectRecord* record = OleRecordOf(box);
    return record && record->kind == kOleLinked;
}

std::int16_t GetOleObjectKind(const PictureBoxRecord* box) {
    const OleObjectRecord* record = OleRecordOf(box);
    if (!record) return 3;
    return record->kind == kOleLinked ? 1 : 2;
}

std::int16_t GetOleStatusCode(const PictureBoxRecord* box) {
    switch (GetOleObjectKind(box)) {
    case 1: return 49;
    case 2: return 51;
    default: return 50;
    }
}

Handle GlobalToHandle(sys::GlobalHandle global) {
    std::int32_t size = static_cast<std::int32_t>(sys::GlobalSize(global));
    Handle h = AllocateHandle(size);
    if (h == kNoHandle) return kNoHandle;
    if (size) std::memcpy(DerefHandle(h), sys::GlobalLock(global), static_cast<std::size_t>(size));
    sys::GlobalUnlock(global);
    return h;
}

sys::GlobalHandle HandleToGlobal(Handle handle) {
    std::int32_t size = handle == kNoHandle ? 0 : GetHandleSize(handle);
    if (size < 0) size = 0;
    return sys::GlobalFromBytes(size ? DerefHandle(handle) : nullptr, static_cast<std::size_t>(size));
}

bool LoadStoredItemObject(PictureBoxRecord* box, Handle image) {
    std::int32_t size = image == kNoHandle ? 0 : GetHandleSize(image);
    if (size <= 0) return false;
    static const std::uint8_t kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (size >= 8 && std::memcmp(DerefHandle(image), kCompound, 8) == 0) {
        sys::GlobalHandle global = HandleToGlobal(image);
        bool ok = global && LoadItemOleObject(box, global);
        sys::GlobalFree(global);
        return ok;
    }
    struct Reader {
        std::vector<std::uint8_t> bytes;
        std::size_t at = 0;
    } reader;
    reader.bytes.assign(DerefHandleAs<std::uint8_t>(image), DerefHandleAs<std::uint8_t>(image) + size);
    sys::OleStream stream{[](void* c, void* out, std::uint32_t n) {
                              auto* r = static_cast<Reader*>(c);
                              if (r->bytes.size() - r->at < n) return false;
                              std::memcpy(out, r->bytes.data() + r->at, n);
                              r->at += n;
                              return true;
                          },
                          &reader};
    return LoadOle1Object(&stream, box);
}

Handle StoredItemObjectImage(const PictureBoxRecord* box) {
    if (!OleRecordOf(box)) return kNoHandle;
    sys::GlobalHandle image = SaveItemOleObject(const_cast<PictureBoxRecord*>(box));
    Handle h = image ? GlobalToHandle(image) : kNoHandle;
    sys::GlobalFree(image);
    return h;
}

bool IsStaticOleObject(const PictureBoxRecord* box) {
    const OleObjectRecord* record = OleRecordOf(box);
    auto* object = record ? OleFromId<sys::OleObject>(record->object) : nullptr;
    sys::ClassId clsid{};
    return object && sys::Succeeded(object->GetUserClassID(&clsid)) && clsid == sys::kClsidStaticPicture;
}

std::string OleObjectKindText(const PictureBoxRecord* box) {
    const OleObjectRecord* record = OleRecordOf(box);
    auto* object = record ? OleFromId<sys::OleObject>(record->object) : nullptr;
    if (!object) return {};
    std::u16string type;
    if (sys::Failed(object->GetUserType(sys::kUserTypeFull, &type))) return {};
    return sys::Utf8FromUtf16(type);
}
