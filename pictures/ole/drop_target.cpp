#include "pictures/ole/drop_target.h"

#include <algorithm>
#include <new>

#include "model/document.h"
#include "model/document_slots.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/ole/ole_objects.h"

namespace {

DropTargetHooks gHooks;
FileDropTarget* gTargets[kDropTargetSlots] = {};

int TableIndex(std::int16_t slot) { return slot + 1; }
bool ValidSlot(std::int16_t slot) { return slot >= -1 && slot < kDropTargetSlots - 1; }

bool Has(bool (*f)(const std::string&), const std::string& name) { return f && !name.empty() && f(name); }

// Asks the data for its file name.
std::string DataFileName(sys::DataObject* data) {
    sys::FormatDesc f{sys::FileNameFormat(), nullptr, sys::kAspectContent, -1, sys::kMediumGlobal};
    sys::StorageMedium m;
    if (!data || sys::Failed(data->GetData(&f, &m))) return {};
    std::string name = FileNameOfMedium(m);
    sys::ReleaseStorageMedium(&m);
    return name;
}

}  // namespace

void SetDropTargetHooks(const DropTargetHooks& hooks) { gHooks = hooks; }

std::string FileNameOfMedium(const sys::StorageMedium& medium) {
    if (medium.medium != sys::kMediumGlobal || !medium.global) return {};
    const std::uint8_t* p = sys::GlobalLock(medium.global);
    const std::size_t size = sys::GlobalSize(medium.global);
    // The name ends at its NUL, or at the end of its block when it has none.
    const std::size_t n = static_cast<std::size_t>(std::find(p, p + size, 0) - p);
    std::string name(reinterpret_cast<const char*>(p), n);
    sys::GlobalUnlock(medium.global);
    return name;
}

FileDropTarget::FileDropTarget(sys::WindowHandle window, std::int16_t slot) : slot_(slot), window_(window) {
    fileNameFormat_ = new (std::nothrow) sys::FormatDesc{sys::FileNameFormat(), nullptr, sys::kAspectContent, -1, sys::kMediumGlobal};
    fileName_ = new (std::nothrow) sys::StorageMedium;
}

FileDropTarget::~FileDropTarget() {
    if (fileName_) sys::ReleaseStorageMedium(fileName_);
    delete fileName_;
    delete fileNameFormat_;
}

sys::HResult FileDropTarget::QueryInterface(const sys::InterfaceId& iid, void** out) {
    if (!out) return sys::kResultPointer;
    *out = nullptr;
    if (iid != sys::kIidUnknown && iid != sys::kIidDropTarget) return sys::kResultNoInterface;
    *out = static_cast<sys::DropTarget*>(this);
    AddRef();
    return sys::kResultOk;
}

std::uint32_t FileDropTarget::Release() {
    if (count_ == 0 || --count_ > 0) return count_;
    delete this;
    return 0;
}

sys::HResult FileDropTarget::DragEnter(sys::DataObject* data, std::uint32_t, sys::Point, std::uint32_t*) {
    isTextFile = isOpenableFile = false;
    if (!fileName_ || !fileNameFormat_ || !data) return sys::kResultOk;
    sys::ReleaseStorageMedium(fileName_);
    if (data->GetData(fileNameFormat_, fileName_) == sys::kResultOk) {
        const std::string name = FileNameOfMedium(*fileName_);
        isTextFile = Has(gHooks.isTextFile, name);
        isOpenableFile = Has(gHooks.isOpenableFile, name);
    }
    return sys::kResultOk;
}

std::uint32_t FileDropTarget::Judge(std::uint32_t keys, sys::Point screen, ItemRecord** box) {
    *box = nullptr;
    if (!enabled) return sys::kDropEffectNone;
    if (!isOpenableFile) *box = FindDropBox(slot_, screen);
    const bool accepted = isOpenableFile || (*box && (*box)->kind == kItemPictureBox && !isTextFile) ||
                          (*box && (*box)->kind == kItemTextBox && isTextFile);
    if (!accepted) return sys::kDropEffectNone;
    const bool control = keys & sys::kDragKeyControl, shift = keys & sys::kDragKeyShift;
    if (control && shift) return sys::kDropEffectLink;
    if (control) return sys::kDropEffectCopy;
    return sys::kDropEffectMove;
}

sys::HResult FileDropTarget::DragOver(std::uint32_t keys, sys::Point screen, std::uint32_t* effect) {
    ItemRecord* box = nullptr;
    const std::uint32_t e = Judge(keys, screen, &box);
    if (effect) *effect = (*effect & ~7u) | e;
    return sys::kResultOk;
}

sys::HResult FileDropTarget::Drop(sys::DataObject* data, std::uint32_t keys, sys::Point screen, std::uint32_t* effect) {
    ItemRecord* box = nullptr;
    const std::uint32_t e = Judge(keys, screen, &box);
    if (effect) *effect = (*effect & ~7u) | e;
    if (e == sys::kDropEffectNone) return sys::kResultOk;
    const int mode = isTextFile ? 1 : isOpenableFile ? 2 : 0;
    // A box of a window behind the front one is filled in its own document
    // (its current item, its storage and link counts), and the front
    // document is current again after. An opened file is left current.
    const std::int16_t previous = CurrentDocumentSlot;
    const bool otherDocument = mode != 2 && slot_ >= 0 && slot_ != previous;
    if (otherDocument) SetCurrentDocument(slot_);
    const int result = AcceptDroppedData(box, data, e, mode);
    if (otherDocument) SetCurrentDocument(previous);
    if (result != 0 && gHooks.alert) gHooks.alert(kMessageUnableToReadPicture);
    return sys::kResultOk;
}

void RegisterDropTarget(sys::WindowHandle window, std::int16_t slot) {
    if (!ValidSlot(slot)) return;
    // The table holds a reference of its own, as the window's registration
    // does; revoking gives both back.
    FileDropTarget*& held = gTargets[TableIndex(slot)];
    if (held) held->Release();
    held = new (std::nothrow) FileDropTarget(window, slot);
    if (!held) return;
    held->AddRef();
    sys::RegisterDragDrop(window, held);
}

void RevokeDropTarget(sys::WindowHandle window, std::int16_t slot) {
    sys::RevokeDragDrop(window);
    if (!ValidSlot(slot)) return;
    FileDropTarget*& held = gTargets[TableIndex(slot)];
    if (held) held->Release();
    held = nullptr;
}

void EnableDropTargets() {
    for (FileDropTarget* t : gTargets)
        if (t) t->enabled = true;
}

void DisableDropTargets() {
    for (FileDropTarget* t : gTargets)
        if (t) t->enabled = false;
}

FileDropTarget* GetDropTarget(std::int16_t slot) { return ValidSlot(slot) ? gTargets[TableIndex(slot)] : nullptr; }

ItemRecord* FindDropBox(std::int16_t slot, sys::Point screen) {
    if (slot < 0 || !gHooks.itemAtScreenPoint) return nullptr;
    ItemRecord* item = gHooks.itemAtScreenPoint(slot, screen);
    if (item && (item->kind == kItemPictureBox || item->kind == kItemTextBox)) return item;
    return nullptr;
}

bool ImportDroppedFile(const std::string& droppedName, ItemRecord* box) {
    const std::string name = gHooks.longPathName ? gHooks.longPathName(droppedName) : droppedName;
    if (!box) return gHooks.openFile && gHooks.openFile(name);
    if (!Has(gHooks.isPictureFile, name) && !Has(gHooks.isTextFile, name)) return true;
    if (gHooks.importIntoBox) {
        const std::int16_t result = gHooks.importIntoBox(box, name);
        if (result != 0 && gHooks.alert) gHooks.alert(result);
    }
    return true;
}

int AcceptDroppedData(ItemRecord* item, sys::DataObject* data, std::uint32_t effect, int mode) {
    const std::string name = DataFileName(data);
    if (!name.empty() && (Has(gHooks.isOpenableFile, name) || Has(gHooks.isTextFile, name) || Has(gHooks.isPictureFile, name))) {
        if (ImportDroppedFile(name, mode == 2 ? nullptr : item)) return 0;
    }
    if (mode == 2) return 1;
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box || !data) return 1;
    if (sys::OleQueryCreateFromData(data) == sys::kResultOk) {
        const sys::FormatDesc linkSource{sys::LinkSourceFormat(), nullptr, sys::kAspectContent, -1, sys::kMediumStream};
        const bool link = data->QueryGetData(&linkSource) == sys::kResultOk && effect == sys::kDropEffectLink;
        if (NewOleObjectRecord(box) == kNoHandle) return 1;
        InitOleObjectRecord(box->embeddedObject, box, true);
        OleObjectRecord* record = OleRecordOf(box);
        const std::uint16_t kind = link ? kOleLinked : kOleEmbedded;
        const std::int16_t slot = CurrentDocumentSlot;
        sys::Storage* storage = nullptr;
        auto undo = [&] {
            OleObjectRecord* r = OleRecordOf(box);
            if (auto* object = OleFromId<sys::OleObject>(r->object)) {
                object->Release();
                ForgetOleId(r->object);
                r->object = 0;
            }
            if (auto* s = OleFromId<sys::Storage>(r->storage)) {
                s->Release();
                ForgetOleId(r->storage);
                r->storage = 0;
            }
            DestroyObjectStorage(r->storageName, kind, slot);
            r->storageName[0] = 0;
            r->kind = 0;
            r->useCount = 1;
            ReleaseOleObject(box);  // the site and the sink
            DiscardOleRecord(box);
            return 1;
        };
        if (sys::Failed(CreateObjectStorage(kind, slot, &storage, record->storageName))) return undo();
        record->storage = OleIdOf(storage);
        auto* site = OleFromId<sys::ClientSite>(record->site);
        sys::OleObject* object = nullptr;
        sys::HResult r = link ? sys::OleCreateLinkFromData(data, sys::kIidOleObject, sys::kRenderDraw, nullptr, site, storage,
                                                           reinterpret_cast<void**>(&object))
                              : sys::OleCreateFromData(data, sys::kIidOleObject, sys::kRenderDraw, nullptr, site, storage,
                                                       reinterpret_cast<void**>(&object));
        if (sys::Failed(r) || !object) return undo();
        record->object = OleIdOf(object);
        record->kind = kind;
        record->linkValid = link ? 1 : 0;
        if (sys::Failed(sys::OleRun(object)) || sys::Failed(ConnectOleObject(box, false))) return undo();
        RefreshBoxFromObject(box);
        if ((record = OleRecordOf(box))) record->isNew = 0;
        return 0;
    }
    // A plain picture.
    sys::FormatDesc f;
    ChooseRenderingFormat(data, &f);
    sys::StorageMedium m;
    if (sys::Failed(data->GetData(&f, &m))) return 1;
    const std::uint8_t* bytes = sys::GlobalLock(m.global);
    PasteClipboardPicture(box, f.format == sys::kFormatMetafilePict ? kPastedMetafileFormat : kPastedBitmapFormat, bytes,
                          sys::GlobalSize(m.global), false);
    sys::GlobalUnlock(m.global);
    sys::ReleaseStorageMedium(&m);
    return 0;
}
