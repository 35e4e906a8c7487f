#include "pictures/ole/ole_commands.h"

#include <cstring>
#include <string>

#include "model/document.h"
#include "pictures/ole/ole_objects.h"
#include "pictures/picture_box.h"

bool InsertOleObject(PictureBoxRecord* box, const InsertObjectRequest& request) {
    if (box->embeddedObject == kNoHandle) return false;
    InitOleObjectRecord(box->embeddedObject, box, true);
    OleObjectRecord* record = OleRecordOf(box);
    const std::int16_t slot = CurrentDocumentSlot;
    sys::Storage* storage = nullptr;
    if (sys::Failed(CreateObjectStorage(kOleKindNotKnown, slot, &storage, record->storageName))) {
        DiscardOleRecord(box);
        return false;
    }
    record->storage = OleIdOf(storage);
    auto* site = OleFromId<sys::ClientSite>(record->site);
    sys::OleObject* object = nullptr;
    sys::HResult r;
    const bool createNew = (request.flags & kInsertCreateNew) != 0;
    std::uint16_t kind = kOleEmbedded;
    if (createNew) {
        const sys::FormatDesc f{sys::kFormatMetafilePict, nullptr, sys::kAspectContent, -1, sys::kMediumMetafilePict};
        r = sys::OleCreate(request.clsid, sys::kIidOleObject, sys::kRenderFormat, &f, site, storage,
                           reinterpret_cast<void**>(&object));
    } else {
        std::string name(request.fileName, strnlen(request.fileName, sizeof request.fileName));
        std::u16string path = sys::Utf16FromUtf8(name);
        if (path.size() > 256) path.resize(256);
        if (request.flags & kInsertCheckLink) {
            r = sys::OleCreateLinkToFile(path, sys::kIidOleObject, sys::kRenderDraw, nullptr, site, storage,
                                         reinterpret_cast<void**>(&object));
            sys::OleLink* link = nullptr;
            if (object && sys::Succeeded(object->QueryInterface(sys::kIidOleLink, reinterpret_cast<void**>(&link)))) {
                kind = kOleLinked;
                link->Release();
            }
        } else {
            r = sys::OleCreateFromFile(sys::ClassId{}, path, sys::kIidOleObject, sys::kRenderDraw, nullptr, site, storage,
                                       reinterpret_cast<void**>(&object));
        }
    }
    record = OleRecordOf(box);
    if (sys::Failed(r) || !object) {
        if (object) object->Release();
        ForgetOleId(record->storage);
        storage->Release();
        record->storage = 0;
        DestroyObjectStorage(record->storageName, kOleKindNotKnown, slot);
        // Site and sink go with the record the caller frees.
        record->useCount = 1;
        ReleaseOleObject(box);
        return false;
    }
    record->object = OleIdOf(object);
    record->kind = kind;
    record->linkValid = kind == kOleLinked ? 1 : 0;
    CountLinkedObject(record->storageName, kind, slot);
    sys::OleRun(object);
    ConnectOleObject(box, createNew);
    if (!createNew) RefreshBoxFromObject(box);
    return true;
}

sys::HResult DoOleVerb(PictureBoxRecord* box, std::int32_t verb) {
    OleObjectRecord* record = OleRecordOf(box);
    auto* object = record ? OleFromId<sys::OleObject>(record->object) : nullptr;
    if (!object) return sys::kResultFail;
    sys::OleRun(object);
    object->SetHostNames(OleApplicationName(), OleDocumentName());
    return object->DoVerb(verb, nullptr, OleFromId<sys::ClientSite>(record->site), 0, 0, nullptr);
}

void RunObjectVerbCommand(std::int32_t verb) {
    if (PictureBoxRecord* box = AsPictureBox(CurrentItem)) DoOleVerb(box, verb);
}

bool OpenObjectOnDoubleClick(PictureBoxRecord* box) {
    if (!OleRecordOf(box)) return false;
    if (!IsPictureLocked(box)) DoOleVerb(box, 0);
    return true;
}
