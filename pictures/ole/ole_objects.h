// Embedded and linked objects in picture boxes: the record that ties an
// object to its box, the program-wide storage that holds every object's
// sub-storage, the client site and advise sink the container gives each
// object, and the operations that create, connect, refresh, share,
// duplicate, load, store and release objects.
//
// A box shows its object through an ordinary picture made from the
// object's rendering (metafile, bitmap), so display, printing and runaround
// treat it like any picture box.
#pragma once

#include <cstdint>
#include <string>

#include "model/item.h"
#include "platform/memory.h"
#include "system/ole/ole.h"

#pragma pack(push, 1)
// One per object, in a locked handle of 74 bytes hung from the box item's
// embeddedObject field. The interface fields hold ids of the object table
// (OleObjectFromId); 0 is none.
struct OleObjectRecord {
    std::uint32_t useCount;     // boxes sharing the record
    std::uint16_t kind;         // 1 embedded, 2 linked
    std::uint32_t dataView;     // the object's data object
    std::uint32_t object;       // the object
    std::uint32_t storage;      // its sub-storage of the root storage
    char storageName[32];       // that sub-storage's name
    std::uint32_t linkValid;    // 1 when the link's source was found
    std::uint32_t isNew;        // 1 until the first picture is made
    std::uint32_t site;         // the record's client site
    std::uint32_t adviseSink;   // the record's advise sink
    std::uint32_t dataObject;   // the last data object made for the object (copy or drag)
    std::uint32_t connection;   // the object's advise connection
};
#pragma pack(pop)
static_assert(sizeof(OleObjectRecord) == 74);

constexpr std::uint16_t kOleEmbedded = 1;
constexpr std::uint16_t kOleLinked = 2;
constexpr std::uint16_t kOleKindNotKnown = 5;  // a creation whose kind is decided after it
constexpr int kOleWindowSlots = 25;

// The table of the objects the records name: an id for an interface
// pointer, and back. Ids are never reused.
std::uint32_t OleIdOf(sys::Unknown* object);
sys::Unknown* OleObjectFromId(std::uint32_t id);
void ForgetOleId(std::uint32_t id);
template <class T>
T* OleFromId(std::uint32_t id) {
    return static_cast<T*>(OleObjectFromId(id));
}

// Where the container learns the document window's title (the object's
// host name); the shell fills it at start-up.
struct OleContainerHooks {
    std::string (*documentTitle)(std::int16_t slot) = nullptr;
};
void SetOleContainerHooks(const OleContainerHooks& hooks);

// --- Root storage ------------------------------------------------------------
// The temporary compound file made before the main routine and deleted when
// the program ends; false when it could not be made.
bool InitOleContainer();
sys::Storage* OleRootStorage();
// A named sub-storage "%03d_%05d" (slot, running number) of the root; kind
// 2 counts a linked object of the slot. 0 on success.
sys::HResult CreateObjectStorage(std::uint16_t kind, std::int16_t slot, sys::Storage** out, char name[32]);
void CountLinkedObject(const char* name, std::uint16_t kind, std::int16_t slot);
// Takes back a count made for a link that became an embedded object.
void UncountLinkedObject(std::int16_t slot);
// Lowers the slot's link count for kind 2 (never below 0) and destroys the
// named sub-storage; true when it was there.
bool DestroyObjectStorage(const char* name, std::uint16_t kind, std::int16_t slot);
std::int16_t GetLinkCount(std::int16_t slot);
bool DocumentHasLinks(std::int16_t slot);
std::uint32_t OleRunningNumber();
// Starts the storage names and link counts again (tests).
void ResetOleStorageState(std::uint32_t runningNumber);

// --- Records -------------------------------------------------------------------
// True for a handle that is a live object record.
bool IsOleObjectRecord(Handle h);
void FreeOleObjectRecord(Handle h);
OleObjectRecord* OleRecordOf(const PictureBoxRecord* box);  // null for none
Handle NewOleObjectRecord(PictureBoxRecord* box);
void InitOleObjectRecord(Handle record, PictureBoxRecord* box, bool isNew);
// The shared interface question of the site, the sink and the data objects
// that offer the record's object.
sys::HResult OleRecordQueryInterface(OleObjectRecord* record, const sys::InterfaceId& iid, void** out);
sys::HResult ConnectOleObject(PictureBoxRecord* box, bool show);
// The first offered of metafile, bitmap (packed) and bitmap, in that order;
// the bitmap request stays in out when none is offered.
void ChooseRenderingFormat(sys::DataObject* data, sys::FormatDesc* out);
// Places a rendering (a medium of metafile, packed bitmap or bitmap
// format) into the box; a bitmap medium holds the bitmap object.
bool PasteRendering(PictureBoxRecord* box, std::uint16_t format, sys::GlobalHandle data, bool keep);
// Puts a rendering (a medium's bytes in a clipboard format) into the box.
bool RefreshBoxPicture(PictureBoxRecord* box, std::uint16_t format, sys::GlobalHandle data);
// Asks the object for its rendering and shows it; false when none came.
bool RefreshBoxFromObject(PictureBoxRecord* box);
void AddOleObjectUse(PictureBoxRecord* box, PictureBoxRecord* repointTo);
std::uint32_t ReleaseOleObject(PictureBoxRecord* box);
void DisposeOleObject(PictureBoxRecord* box);
// Undoes a creation that failed before its first picture.
void DiscardOleRecord(PictureBoxRecord* box);
bool DuplicateOleObject(PictureBoxRecord* source, PictureBoxRecord* target, std::int16_t slot);
// The object of a stored image (a compound file in a memory block); false,
// with no record left on the box, when the image or its class is refused.
bool LoadItemOleObject(PictureBoxRecord* box, sys::GlobalHandle image);
bool LoadOleObjectFromImage(PictureBoxRecord* box, sys::GlobalHandle image);
sys::Storage* OpenObjectImage(sys::GlobalHandle image, char name[32]);
sys::GlobalHandle SaveOleObjectToImage(sys::Storage* storage, sys::PersistStorage* persist);
// Saves the object into a storage when it has changed since it was last
// saved, and otherwise copies the record's own sub-storage there.
void SaveOleObjectInto(sys::OleObject* object, const OleObjectRecord* record, sys::Storage* into);
sys::GlobalHandle SaveItemOleObject(PictureBoxRecord* box);
bool LoadOle1Object(sys::OleStream* stream, PictureBoxRecord* box);
// The document reader's and writer's forms: the object of a block read
// with a picture box (a compound file, or an object of the old stream
// form), and the block that stores a box's object. A block that gives no
// object leaves the box with its picture and no object.
bool LoadStoredItemObject(PictureBoxRecord* box, Handle image);
Handle StoredItemObjectImage(const PictureBoxRecord* box);  // kNoHandle when the box has no live object
// The full user type of the box's object ("Package"), empty without one.
std::string OleObjectKindText(const PictureBoxRecord* box);
bool IsLinkedOleObject(const PictureBoxRecord* box);
// Whether the box's object is a static one: a picture no server edits.
bool IsStaticOleObject(const PictureBoxRecord* box);
std::int16_t GetOleObjectKind(const PictureBoxRecord* box);  // 1 linked, 2 embedded, 3 none
std::int16_t GetOleStatusCode(const PictureBoxRecord* box);  // 49 linked, 51 embedded, 50 none
Handle GlobalToHandle(sys::GlobalHandle global);
sys::GlobalHandle HandleToGlobal(Handle handle);
// The host names every object is given.
std::u16string OleApplicationName();
std::u16string OleDocumentName();
