// Counted interfaces: the result codes, interface ids, the base every
// interface derives from, and the format and medium records that data
// objects exchange. Interfaces are abstract classes; an object answers the
// ids of the interfaces it carries through QueryInterface and lives as long
// as its count (or its owner) says.
#pragma once

#include <cstdint>
#include <cstring>

namespace sys {

using HResult = std::int32_t;

constexpr HResult kResultOk = 0;
constexpr HResult kResultFalse = 1;
constexpr HResult kResultNotImplemented = static_cast<HResult>(0x80004001u);
constexpr HResult kResultNoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult kResultPointer = static_cast<HResult>(0x80004003u);
constexpr HResult kResultAbort = static_cast<HResult>(0x80004004u);  // the user cancelled
constexpr HResult kResultFail = static_cast<HResult>(0x80004005u);
constexpr HResult kResultOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kResultInvalidArgument = static_cast<HResult>(0x80070057u);
constexpr HResult kDataFormatInvalid = static_cast<HResult>(0x80040064u);  // no such format
constexpr HResult kDataSameFormat = 0x40130;                                // canonical format is the same
constexpr HResult kClassNotRegistered = static_cast<HResult>(0x80040154u);
constexpr HResult kObjectNotRunning = static_cast<HResult>(0x80040005u);
constexpr HResult kObjectStatic = static_cast<HResult>(0x80040011u);  // a static object has no verbs
constexpr HResult kVerbNotValid = static_cast<HResult>(0x80040141u);
constexpr HResult kLinkUnavailable = static_cast<HResult>(0x800401E6u);  // the link's source cannot be bound

inline bool Succeeded(HResult r) { return r >= 0; }
inline bool Failed(HResult r) { return r < 0; }

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
    friend bool operator==(const Guid& a, const Guid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    bool IsNull() const { return *this == Guid{}; }
};
static_assert(sizeof(Guid) == 16);

using InterfaceId = Guid;
using ClassId = Guid;

// The program's own interface ids: "VnOL" followed by the interface number.
constexpr Guid MakeInterfaceId(std::uint16_t n) {
    return Guid{0x4C4F6E56u, n, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}
inline constexpr InterfaceId kIidUnknown = MakeInterfaceId(0);
inline constexpr InterfaceId kIidStorage = MakeInterfaceId(1);
inline constexpr InterfaceId kIidStream = MakeInterfaceId(2);
inline constexpr InterfaceId kIidLockBytes = MakeInterfaceId(3);
inline constexpr InterfaceId kIidDataObject = MakeInterfaceId(4);
inline constexpr InterfaceId kIidEnumFormats = MakeInterfaceId(5);
inline constexpr InterfaceId kIidOleObject = MakeInterfaceId(6);
inline constexpr InterfaceId kIidClientSite = MakeInterfaceId(7);
inline constexpr InterfaceId kIidAdviseSink = MakeInterfaceId(8);
inline constexpr InterfaceId kIidPersistStorage = MakeInterfaceId(9);
inline constexpr InterfaceId kIidOleLink = MakeInterfaceId(10);
inline constexpr InterfaceId kIidDropTarget = MakeInterfaceId(11);
inline constexpr InterfaceId kIidDropSource = MakeInterfaceId(12);

class Unknown {
public:
    virtual HResult QueryInterface(const InterfaceId& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~Unknown() = default;
};

// Releases an interface held in a variable and clears the variable.
template <class T>
void ReleaseAndClear(T*& p) {
    if (p) {
        T* q = p;
        p = nullptr;
        q->Release();
    }
}

// Medium types (bits of the format record's medium field).
constexpr std::uint32_t kMediumNull = 0;
constexpr std::uint32_t kMediumGlobal = 1;
constexpr std::uint32_t kMediumFile = 2;
constexpr std::uint32_t kMediumStream = 4;
constexpr std::uint32_t kMediumStorage = 8;
constexpr std::uint32_t kMediumGdi = 0x10;
constexpr std::uint32_t kMediumMetafilePict = 0x20;
constexpr std::uint32_t kMediumEnhMetafile = 0x40;

// Aspects.
constexpr std::uint32_t kAspectContent = 1;
constexpr std::uint32_t kAspectThumbnail = 2;
constexpr std::uint32_t kAspectIcon = 4;
constexpr std::uint32_t kAspectDocPrint = 8;

// Standard clipboard format numbers the data objects carry.
constexpr std::uint16_t kFormatText = 1;
constexpr std::uint16_t kFormatBitmap = 2;
constexpr std::uint16_t kFormatMetafilePict = 3;
constexpr std::uint16_t kFormatTiff = 6;
constexpr std::uint16_t kFormatDib = 8;
constexpr std::uint16_t kFormatEnhMetafile = 14;

// A format request (FORMATETC).
struct FormatDesc {
    std::uint16_t format = 0;
    void* device = nullptr;  // target device; always none here
    std::uint32_t aspect = kAspectContent;
    std::int32_t lindex = -1;
    std::uint32_t medium = kMediumNull;
};

class Storage;
class Stream;
struct GlobalBlock;
using GlobalHandle = GlobalBlock*;

// A medium (STGMEDIUM): its type, what carries the data, and the object that
// releases it (none: the receiver frees the data itself).
struct StorageMedium {
    std::uint32_t medium = kMediumNull;
    union {
        GlobalHandle global;  // global memory, metafile picture, GDI handle (held as a global block)
        Stream* stream;
        Storage* storage;
        void* pointer;
    };
    Unknown* releaser = nullptr;
    StorageMedium() : pointer(nullptr) {}
};

// ReleaseStgMedium: drops the release object's reference when there is one,
// otherwise frees what the medium carries. The medium is cleared.
void ReleaseStorageMedium(StorageMedium* medium);

}  // namespace sys
