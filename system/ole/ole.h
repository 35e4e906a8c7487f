// Embedded and linked objects: the interfaces a container and its objects
// exchange (data objects and their format lists, client sites, advise sinks,
// objects, persistence in storages, links), the class registry that makes
// objects, and the creation, loading and saving calls.
//
// No other program serves objects here, so every class is one of the
// program's own: the built-in static pictures, file packages and file links,
// and classes registered in process (by tests or modules). An object names
// its class in its storage; a storage naming an unknown class is refused
// (kClassNotRegistered), never made into an object of some other kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/ole/com.h"
#include "system/ole/storage.h"

namespace sys {

// Data directions of EnumFormatEtc.
constexpr std::uint32_t kDataDirGet = 1;
constexpr std::uint32_t kDataDirSet = 2;

class EnumFormats : public Unknown {
public:
    virtual HResult Next(std::uint32_t count, FormatDesc* out, std::uint32_t* fetched) = 0;
    virtual HResult Skip(std::uint32_t count) = 0;
    virtual HResult Reset() = 0;
    virtual HResult Clone(EnumFormats** out) = 0;

protected:
    ~EnumFormats() = default;
};

class AdviseSink;

class DataObject : public Unknown {
public:
    virtual HResult GetData(const FormatDesc* format, StorageMedium* out) = 0;
    virtual HResult GetDataHere(const FormatDesc* format, StorageMedium* medium) = 0;
    virtual HResult QueryGetData(const FormatDesc* format) = 0;
    virtual HResult GetCanonicalFormatEtc(const FormatDesc* in, FormatDesc* out) = 0;
    virtual HResult SetData(const FormatDesc* format, StorageMedium* medium, bool release) = 0;
    virtual HResult EnumFormatEtc(std::uint32_t direction, EnumFormats** out) = 0;
    virtual HResult DAdvise(const FormatDesc* format, std::uint32_t flags, AdviseSink* sink, std::uint32_t* connection) = 0;
    virtual HResult DUnadvise(std::uint32_t connection) = 0;
    virtual HResult EnumDAdvise(void** out) = 0;

protected:
    ~DataObject() = default;
};

class Moniker;

class AdviseSink : public Unknown {
public:
    virtual void OnDataChange(const FormatDesc* format, StorageMedium* medium) = 0;
    virtual void OnViewChange(std::uint32_t aspect, std::int32_t lindex) = 0;
    virtual void OnRename(Moniker* moniker) = 0;
    virtual void OnSave() = 0;
    virtual void OnClose() = 0;

protected:
    ~AdviseSink() = default;
};

class ClientSite : public Unknown {
public:
    virtual HResult SaveObject() = 0;
    virtual HResult GetMoniker(std::uint32_t assign, std::uint32_t which, Moniker** out) = 0;
    virtual HResult GetContainer(void** out) = 0;
    virtual HResult ShowObject() = 0;
    virtual HResult OnShowWindow(bool show) = 0;
    virtual HResult RequestNewObjectLayout() = 0;

protected:
    ~ClientSite() = default;
};

// Verbs.
constexpr std::int32_t kVerbPrimary = 0;
constexpr std::int32_t kVerbShow = -1;
constexpr std::int32_t kVerbOpen = -2;
// Close options.
constexpr std::uint32_t kCloseSaveIfDirty = 0;
constexpr std::uint32_t kCloseNoSave = 1;
// User type forms.
constexpr std::uint32_t kUserTypeFull = 1;
constexpr std::uint32_t kUserTypeShort = 2;

struct OleVerb {
    std::int32_t verb = 0;
    std::u16string name;  // "&" marks the mnemonic
};

class OleObject : public Unknown {
public:
    virtual HResult SetClientSite(ClientSite* site) = 0;
    virtual HResult GetClientSite(ClientSite** out) = 0;
    virtual HResult SetHostNames(std::u16string_view application, std::u16string_view object) = 0;
    virtual HResult Close(std::uint32_t option) = 0;
    virtual HResult DoVerb(std::int32_t verb, const void* message, ClientSite* site, std::int32_t lindex,
                           std::uintptr_t window, const void* rect) = 0;
    virtual HResult GetUserClassID(ClassId* out) = 0;
    virtual HResult GetUserType(std::uint32_t form, std::u16string* out) = 0;
    virtual HResult Advise(AdviseSink* sink, std::uint32_t* connection) = 0;
    virtual HResult Unadvise(std::uint32_t connection) = 0;
    virtual HResult Update() = 0;
    virtual HResult IsUpToDate() = 0;
    // The verbs the object offers for its menu, primary first.
    virtual HResult EnumVerbs(std::vector<OleVerb>* out) {
        out->clear();
        return kResultOk;
    }

protected:
    ~OleObject() = default;
};

class PersistStorage : public Unknown {
public:
    virtual HResult GetClassID(ClassId* out) = 0;
    virtual HResult IsDirty() = 0;  // kResultOk dirty, kResultFalse clean
    virtual HResult InitNew(Storage* storage) = 0;
    virtual HResult Load(Storage* storage) = 0;
    virtual HResult Save(Storage* storage, bool sameAsLoad) = 0;
    virtual HResult SaveCompleted(Storage* storage) = 0;
    virtual HResult HandsOffStorage() = 0;

protected:
    ~PersistStorage() = default;
};

// Link update options.
constexpr std::uint32_t kUpdateAlways = 1;
constexpr std::uint32_t kUpdateOnCall = 3;

class OleLink : public Unknown {
public:
    virtual HResult SetUpdateOptions(std::uint32_t option) = 0;
    virtual HResult GetUpdateOptions(std::uint32_t* option) = 0;
    virtual HResult SetSourceDisplayName(std::u16string_view name) = 0;
    virtual HResult GetSourceDisplayName(std::u16string* out) = 0;
    virtual HResult BindIfRunning() = 0;
    // The source as a moniker: a file, and after it the items inside it.
    // Null breaks the link (it then has no source).
    virtual HResult SetSourceMoniker(Moniker* moniker, const ClassId& clsid) = 0;
    virtual HResult GetSourceMoniker(Moniker** out) = 0;

protected:
    ~OleLink() = default;
};

// Render options of the creation calls.
constexpr std::uint32_t kRenderNone = 0;
constexpr std::uint32_t kRenderDraw = 1;
constexpr std::uint32_t kRenderFormat = 2;

// A class of objects: what makes a new object of it. The object comes with
// one reference and is not yet initialised (InitNew or Load follows).
struct ObjectClass {
    ClassId clsid{};
    std::u16string userType;  // the full user type ("Package")
    OleObject* (*create)() = nullptr;
    bool insertable = true;  // listed by Insert Object's Create New
};
// Registers a class (replacing one of the same id); false for a null id
// or no maker.
bool RegisterObjectClass(const ObjectClass& c);
void UnregisterObjectClass(const ClassId& clsid);
const ObjectClass* FindObjectClass(const ClassId& clsid);
std::vector<ObjectClass> ListObjectClasses();  // the insertable ones

// The built-in classes.
extern const ClassId kClsidStaticPicture;  // a picture with no server: no verbs
extern const ClassId kClsidPackage;         // a file carried whole
extern const ClassId kClsidFileLink;        // a linked file

// The registered formats of embedding and linking.
std::uint16_t EmbeddedObjectFormat();  // "Embedded Object"
std::uint16_t LinkSourceFormat();      // "Link Source"
std::uint16_t FileNameFormat();        // "FileName"
std::uint16_t RegisterOleFormat(std::string_view name);
std::string OleFormatName(std::uint16_t format);

// Storage class and stream helpers.
HResult WriteClassStg(Storage* storage, const ClassId& clsid);
HResult ReadClassStg(Storage* storage, ClassId* out);

HResult OleCreate(const ClassId& clsid, const InterfaceId& iid, std::uint32_t render, const FormatDesc* format,
                  ClientSite* site, Storage* storage, void** out);
HResult OleCreateFromFile(const ClassId& clsid, std::u16string_view path, const InterfaceId& iid, std::uint32_t render,
                          const FormatDesc* format, ClientSite* site, Storage* storage, void** out);
HResult OleCreateLinkToFile(std::u16string_view path, const InterfaceId& iid, std::uint32_t render, const FormatDesc* format,
                            ClientSite* site, Storage* storage, void** out);
HResult OleCreateFromData(DataObject* data, const InterfaceId& iid, std::uint32_t render, const FormatDesc* format,
                          ClientSite* site, Storage* storage, void** out);
HResult OleCreateLinkFromData(DataObject* data, const InterfaceId& iid, std::uint32_t render, const FormatDesc* format,
                              ClientSite* site, Storage* storage, void** out);
HResult OleCreateStaticFromData(DataObject* data, const InterfaceId& iid, std::uint32_t render, const FormatDesc* format,
                                ClientSite* site, Storage* storage, void** out);
// kResultOk when the data can be embedded (it carries "Embedded Object",
// a file name, or a picture for a static object), kResultFalse otherwise.
HResult OleQueryCreateFromData(DataObject* data);
HResult OleQueryLinkFromData(DataObject* data);  // "Link Source" or a file name
HResult OleLoad(Storage* storage, const InterfaceId& iid, ClientSite* site, void** out);
HResult OleSave(PersistStorage* persist, Storage* storage, bool sameAsLoad);
HResult OleRun(Unknown* object);
HResult OleSetContainedObject(Unknown* object, bool contained);
void CoFreeUnusedLibraries();

// What a package's verb does with the file it carries: it never runs or
// opens it, it offers to save a copy (the program's hook shows the Save
// dialog and writes the bytes). Without a hook the verb does nothing.
using PackageSaveHook = HResult (*)(std::u16string_view fileName, const std::vector<std::uint8_t>& bytes);
void SetPackageSaveHook(PackageSaveHook hook);
// A new package (Insert Object's Create New) carries nothing until it is
// shown: its verb then asks the program's hook for the file to carry (the
// Open dialog); the hook answers the path, or false when the user
// cancelled, and the verb fails then (kResultAbort), as it does without a
// hook. The file's bytes are read at once; the package then saves through
// its site and tells its sinks, so that the container gets its picture.
using PackageChooseHook = bool (*)(std::string* path);
void SetPackageChooseHook(PackageChooseHook hook);

// The clipboard of data objects: set holds a reference until replaced or
// cleared (null); get answers the object with a reference added.
HResult OleSetClipboard(DataObject* data);
HResult OleGetClipboard(DataObject** out);
HResult OleIsCurrentClipboard(DataObject* data);

// Objects of the old stream form: the reader calls get for every byte run
// it needs; false when the stream ends early.
struct OleStream {
    bool (*get)(void* context, void* data, std::uint32_t size) = nullptr;
    void* context = nullptr;
};
// Converts an object of the old stream form into a storage: an embedded
// object becomes a package of its native data under its class name, a
// static picture a static picture object. Damaged streams give
// kStorageCorrupt.
HResult OleConvertOleStreamToStorage(OleStream* stream, Storage* storage);

}  // namespace sys
