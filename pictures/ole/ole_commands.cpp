#include "pictures/ole/ole_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "model/document.h"
#include "model/item_invalidation.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/ole/edit_links.h"
#include "pictures/ole/item_data_object.h"
#include "pictures/ole/ole_objects.h"
#include "pictures/picture_box.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/clipboard/clipboard.h"
#include "system/dialogs/file_dialog.h"
#include "system/dialogs/insert_object_dialog.h"
#include "system/dialogs/paste_special_dialog.h"
#include "ui/busy_cursor.h"
#include "ui/command_handlers.h"
#include "ui/pending_error.h"
#include "ui/program_frame.h"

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
    if (sys::Failed(ConnectOleObject(box, createNew))) {
        // A failed connection is a failed creation (a new object whose
        // server was cancelled): the object and its storage go.
        record = OleRecordOf(box);
        record->useCount = 1;
        ReleaseOleObject(box);
        return false;
    }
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

namespace {

std::uint16_t gPictureDataFormat = 0;
char gClipboardStorageName[32] = {};
std::uint16_t gClipboardStorageKind = 0;
// The owner of clipboard copies: a record of nothing, so that the data
// object answers only for itself.
OleObjectRecord gEmptyRecord{};

std::uint16_t PictureDataFormat() {
    if (gPictureDataFormat == 0) gPictureDataFormat = sys::RegisterOleFormat("VPRS 4.0 Picture Data");
    return gPictureDataFormat;
}

// The clipboard's object when OLE can make an object of it (or link it).
sys::DataObject* ClipboardObject(bool link) {
    sys::DataObject* data = nullptr;
    if (sys::Failed(sys::OleGetClipboard(&data)) || !data) return nullptr;
    if ((link ? sys::OleQueryLinkFromData(data) : sys::OleQueryCreateFromData(data)) == sys::kResultOk) return data;
    data->Release();
    return nullptr;
}

}  // namespace

void SetPictureDataFormat(std::uint16_t format) { gPictureDataFormat = format; }

sys::GlobalHandle GetOleClipboardData(std::uint16_t format) {
    sys::DataObject* clip = nullptr;
    if (format == 0 || sys::Failed(sys::OleGetClipboard(&clip)) || !clip) return nullptr;
    const sys::FormatDesc f{format, nullptr, sys::kAspectContent, -1, sys::kMediumGlobal};
    sys::StorageMedium m;
    sys::GlobalHandle out = nullptr;
    if (sys::Succeeded(clip->GetData(&f, &m))) {
        // The medium may stay the data object's own: the caller gets a copy.
        if (m.medium == sys::kMediumGlobal && m.global) {
            out = sys::GlobalFromBytes(sys::GlobalLock(m.global), sys::GlobalSize(m.global));
            sys::GlobalUnlock(m.global);
        }
        sys::ReleaseStorageMedium(&m);
    }
    clip->Release();
    return out;
}

void CopyOleObjectToClipboard(PictureBoxRecord* box, const void* pictureData, std::size_t size) {
    OleObjectRecord* record = OleRecordOf(box);
    if (!record) return;
    auto* object = OleFromId<sys::OleObject>(record->object);
    if (!object) return;
    auto* data = new (std::nothrow) ItemDataObject(&gEmptyRecord);
    if (!data) return;
    data->AddRef();  // the record's reference
    const std::int16_t slot = CurrentDocumentSlot;
    const std::uint16_t kind = record->kind;
    if (gClipboardStorageName[0]) DestroyObjectStorage(gClipboardStorageName, gClipboardStorageKind, slot);
    sys::Storage* storage = nullptr;
    if (sys::Succeeded(CreateObjectStorage(kind, slot, &storage, gClipboardStorageName))) {
        gClipboardStorageKind = kind;
        SaveOleObjectInto(object, record, storage);
        const sys::FormatDesc f{sys::EmbeddedObjectFormat(), nullptr, sys::kAspectContent, -1, sys::kMediumStorage};
        sys::StorageMedium m;
        m.medium = sys::kMediumStorage;
        m.storage = storage;
        if (sys::Failed(data->SetData(&f, &m, true))) sys::ReleaseStorageMedium(&m);
    }
    sys::OleRun(object);
    if (auto* view = OleFromId<sys::DataObject>(record->dataView)) {
        sys::FormatDesc f;
        ChooseRenderingFormat(view, &f);
        sys::StorageMedium m;
        if (sys::Succeeded(view->GetData(&f, &m)) && sys::Failed(data->SetData(&f, &m, true))) sys::ReleaseStorageMedium(&m);
    }
    if (pictureData && size) {
        const sys::FormatDesc f{PictureDataFormat(), nullptr, sys::kAspectContent, -1, sys::kMediumGlobal};
        sys::StorageMedium m;
        m.medium = sys::kMediumGlobal;
        m.global = sys::GlobalFromBytes(pictureData, size);
        if (m.global && sys::Failed(data->SetData(&f, &m, true))) sys::ReleaseStorageMedium(&m);
    }
    // The record holds the roads' reference; the clipboard takes its own.
    if (auto* old = OleFromId<ItemDataObject>(record->dataObject)) old->Release();
    ForgetOleId(record->dataObject);
    record->dataObject = OleIdOf(static_cast<sys::DataObject*>(data));
    sys::OleSetClipboard(data);
}

bool CanCreateFromClipboard() {
    sys::DataObject* data = ClipboardObject(false);
    if (data) data->Release();
    return data != nullptr;
}

bool CanLinkFromClipboard() {
    sys::DataObject* data = ClipboardObject(true);
    if (data) data->Release();
    return data != nullptr;
}

bool CreateOleObjectFromClipboard(PictureBoxRecord* box, bool link) {
    sys::DataObject* clip = nullptr;
    if (sys::Failed(sys::OleGetClipboard(&clip)) || !clip || box->embeddedObject == kNoHandle) {
        if (clip) clip->Release();
        return false;
    }
    InitOleObjectRecord(box->embeddedObject, box, true);
    OleObjectRecord* record = OleRecordOf(box);
    const std::int16_t slot = CurrentDocumentSlot;
    sys::Storage* storage = nullptr;
    bool ok = sys::Succeeded(CreateObjectStorage(link ? kOleLinked : kOleEmbedded, slot, &storage, record->storageName));
    std::uint16_t kind = link ? kOleLinked : kOleEmbedded;
    sys::OleObject* object = nullptr;
    if (ok) {
        record->storage = OleIdOf(storage);
        record->kind = kind;
        auto* site = OleFromId<sys::ClientSite>(record->site);
        sys::HResult r = sys::kResultFail;
        if (link) r = sys::OleCreateLinkFromData(clip, sys::kIidOleObject, sys::kRenderDraw, nullptr, site, storage,
                                                 reinterpret_cast<void**>(&object));
        if (sys::Failed(r)) {
            // No link could be made: the object is embedded, and not counted as a link.
            if (link) UncountLinkedObject(slot);
            kind = kOleEmbedded;
            record->kind = kind;
            r = sys::OleCreateFromData(clip, sys::kIidOleObject, sys::kRenderDraw, nullptr, site, storage,
                                       reinterpret_cast<void**>(&object));
        }
        ok = sys::Succeeded(r) && object;
    }
    record = OleRecordOf(box);
    if (ok) {
        record->object = OleIdOf(object);
        record->kind = kind;
        record->linkValid = kind == kOleLinked ? 1 : 0;
        ok = sys::Succeeded(sys::OleRun(object)) && sys::Succeeded(ConnectOleObject(box, false));
    }
    if (!ok) {
        if (object && !record->object) object->Release();
        record->useCount = 1;
        ReleaseOleObject(box);  // storage, object, site and sink
        clip->Release();
        return false;
    }
    // The first picture is the clipboard's own rendering.
    sys::FormatDesc f;
    ChooseRenderingFormat(clip, &f);
    sys::StorageMedium m;
    if (sys::Succeeded(clip->GetData(&f, &m))) {
        RefreshBoxPicture(box, f.format, m.global);
        sys::ReleaseStorageMedium(&m);
    }
    if ((record = OleRecordOf(box))) record->isNew = 0;
    clip->Release();
    return true;
}

bool PasteOleObjectIntoPictureBox(PictureBoxRecord* box) {
    if (!box || !CanCreateFromClipboard()) return false;
    // The object's server may take its time: the wait cursor shows if it does.
    SetCursorById(-1);
    DisposeOleObject(box);
    if (NewOleObjectRecord(box) != kNoHandle && !CreateOleObjectFromClipboard(box, false)) DiscardOleRecord(box);
    SetCursorById(0);
    return true;
}

void GetOleClipboardState(bool* canPaste, bool* canPasteSpecial, bool* canLink) {
    const bool link = CanLinkFromClipboard();
    bool paste = CanCreateFromClipboard();
    if (!paste)
        for (std::uint32_t f : {std::uint32_t(sys::kFormatTiff), std::uint32_t(sys::kFormatMetafilePict),
                                std::uint32_t(sys::kFormatDib), std::uint32_t(sys::kFormatBitmap)})
            if (sys::IsClipboardFormatAvailable(f)) paste = true;
    if (canLink) *canLink = link;
    if (canPaste) *canPaste = paste;
    if (canPasteSpecial) *canPasteSpecial = link || (paste && !sys::IsClipboardFormatAvailable(sys::kFormatText));
}

bool RunInsertObjectCommand(sys::WindowHandle owner) {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box) return false;
    sys::InsertObjectDialogRequest dialog;
    dialog.owner = owner;
    dialog.flags = kInsertCreateNew | kInsertVerifyServersExist;
    if (sys::ShowInsertObjectDialog(dialog) != 1) return false;
    InsertObjectRequest request;
    request.flags = dialog.flags;
    request.clsid = dialog.clsid;
    std::snprintf(request.fileName, sizeof request.fileName, "%s", dialog.fileName.c_str());
    DisposeOleObject(box);
    if (NewOleObjectRecord(box) == kNoHandle) return false;
    if (!InsertOleObject(box, request)) {
        DiscardOleRecord(box);
        return false;
    }
    InvalidateItem(box, 0, false);
    MarkDocumentChangedNoPrompt();
    return true;
}

void RunPasteSpecialCommand(sys::WindowHandle owner) {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box) return;
    sys::DataObject* clip = nullptr;
    if (sys::Failed(sys::OleGetClipboard(&clip)) || !clip) return;
    auto text = [](std::int16_t n) { return GetIndexedString(500, n); };
    sys::PasteSpecialRequest request;
    request.owner = owner;
    request.source = clip;
    request.sourceType = "Clipboard";
    const std::uint16_t embedded = sys::EmbeddedObjectFormat(), linkSource = sys::LinkSourceFormat();
    request.entries = {
        {{embedded, nullptr, sys::kAspectContent, -1, sys::kMediumStorage}, text(467), text(468),
         sys::kPasteEntryPaste | sys::kPasteEntryEnableIcon},
        {{sys::kFormatMetafilePict, nullptr, sys::kAspectContent, -1, sys::kMediumMetafilePict}, text(473), text(474), 0},
        {{sys::kFormatDib, nullptr, sys::kAspectContent, -1, sys::kMediumGlobal}, text(471), text(472), 0},
        {{sys::kFormatBitmap, nullptr, sys::kAspectContent, -1, sys::kMediumGdi}, text(469), text(470), 0},
        {{linkSource, nullptr, sys::kAspectContent, -1, sys::kMediumStream}, "%s", "%s",
         sys::kPasteEntryLinkType1 | sys::kPasteEntryEnableIcon},
    };
    request.linkTypes = {linkSource};
    const int answer = sys::ShowPasteSpecialDialog(request);
    if (answer != 1) {
        clip->Release();
        return;
    }
    SetCursorById(-1);
    if (request.selected == 0 || request.selected == 4) {
        clip->Release();
        DisposeOleObject(box);
        if (NewOleObjectRecord(box) != kNoHandle && !CreateOleObjectFromClipboard(box, request.selected == 4))
            DiscardOleRecord(box);
    } else {
        const sys::FormatDesc f = request.entries[static_cast<std::size_t>(request.selected)].format;
        sys::StorageMedium m;
        if (sys::Succeeded(clip->GetData(&f, &m))) {
            PasteRendering(box, f.format, m.global, false);
            sys::ReleaseStorageMedium(&m);
        }
        clip->Release();
    }
    SetCursorById(0);
    InvalidateItem(box, 0, false);
    MarkDocumentChangedNoPrompt();
}

namespace {
void LinksCommand(std::uint16_t, CommandOutcome* outcome) {
    RunEditLinksCommand(GetFrameWindow());
    outcome->adjustMenus = true;
}

void PasteSpecialCommand(std::uint16_t, CommandOutcome* outcome) {
    RunPasteSpecialCommand(GetFrameWindow());
    outcome->adjustMenus = true;
}

void InsertObjectCommand(std::uint16_t, CommandOutcome* outcome) {
    RunInsertObjectCommand(GetFrameWindow());
    outcome->adjustMenus = true;
}
}  // namespace

namespace {
constexpr std::uint32_t kFileDialogFlags = sys::kFileExplorer | sys::kFileLongNames | sys::kFileHideReadOnly;

// The bytes go into a new file beside the chosen one, which is then moved
// over it: a failed write leaves a file of that name as it was. The copy
// gets the ordinary permissions of a new file, never those of a program.
FileError WritePackageCopy(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return MapSystemErrorCode(SystemErrorFromErrno(errno));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int error = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    for (std::size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return MapSystemErrorCode(SystemErrorFromErrno(error));
    }
    return kFileOk;
}

// A package's verb: the Save dialog proposes the name of the file it
// carries (never a path the stored name may hold) and the copy is written
// where the user says; a failed write is reported.
sys::HResult SavePackageCopy(std::u16string_view fileName, const std::vector<std::uint8_t>& bytes) {
    std::string name = sys::Utf8FromUtf16(fileName);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    sys::FileDialogRequest request;
    request.owner = GetFrameWindow();
    request.fileName = name;
    request.flags = kFileDialogFlags | sys::kFileOverwritePrompt | sys::kFilePathMustExist;
    if (!sys::ShowSaveFileDialog(request)) return sys::kResultOk;
    if (const FileError error = WritePackageCopy(request.fileName, bytes); error != kFileOk) {
        AlertErrorCode(error);
        return sys::kResultFail;
    }
    return sys::kResultOk;
}

// A new package: the Open dialog for the file it is to carry.
bool ChoosePackageFile(std::string* path) {
    sys::FileDialogRequest request;
    request.owner = GetFrameWindow();
    request.flags = kFileDialogFlags | sys::kFileMustExist | sys::kFilePathMustExist;
    if (!sys::ShowOpenFileDialog(request)) return false;
    *path = request.fileName;
    return true;
}
}  // namespace

void RegisterOleCommands() {
    sys::SetPackageSaveHook(&SavePackageCopy);
    sys::SetPackageChooseHook(&ChoosePackageFile);
    RegisterCommandHandler(206, 206, &PasteSpecialCommand, true, true);
    RegisterCommandHandler(210, 210, &LinksCommand, true, true);
    RegisterCommandHandler(212, 212, &InsertObjectCommand, true, true);
}
