// Published copies for modules of the older interface. Such a module holds
// plain addresses of host records in their published layouts: the slots it
// calls hand out a copy made on the first request for a record (guide
// lists, H&J records, style sheets, items) and the same copy for later
// requests during the same message. After each module's message the bridge
// writes the changed copies back into the host's records and drops them;
// item copies stay from one message to the next, and every slot that takes
// an item from an older module first turns a copy's address back into the
// item (ResolveItemReference).
#pragma once

#include <cstdint>

#include "platform/memory.h"

struct ItemRecord;

// Kinds of copies (0 names all of them where a function takes a kind).
constexpr std::int16_t kCopyAllKinds = 0;
constexpr std::int16_t kCopyGuideList = 1;
constexpr std::int16_t kCopyHJRecord = 2;
constexpr std::int16_t kCopyStyleSheet = 3;
constexpr std::int16_t kCopyItem = 4;

// Sizes of the copies' blocks: the H&J and style sheet copies hold the
// published record (112 and 306 bytes plus a 64-byte name) with room to
// spare; the item copy is the 246-byte published box record.
constexpr std::int32_t kHJCopyBytes = 370;
constexpr std::int32_t kStyleSheetCopyBytes = 370;
constexpr std::int32_t kItemCopyBytes = 246;

// The 6-byte keys, one per kind, packed as the list keeps them. A guide
// list is named by page (or spread) number, the page-lookup selector and
// whether the spread's guides are meant; an H&J by its index and list (0:
// the current document's, or the defaults without one); a style sheet by
// its index; an item by its address (a native word on this system, so the
// item key is wider than six bytes).
#pragma pack(push, 1)
struct GuideCopyKey {
    std::uint16_t number;
    std::uint8_t selector;
    std::uint8_t spread;  // non-zero: the spread's guides
};
struct HJCopyKey {
    std::uint16_t index;
    Handle list;
};
struct StyleSheetCopyKey {
    std::uint16_t index;
};
#pragma pack(pop)

// The copy of the record the key names, made on the first request: for a
// guide list the address of a cell holding a handle of the published list;
// otherwise the published record. 0 when memory runs out, the kind is not
// one of the four or the record does not exist. For kCopyItem the key is
// the item's address (ItemRecord*).
void* GetPublishedCopy(std::int16_t kind, const void* key);
// The key of the node of that kind whose copy is at that address, in a
// result cell that the next call overwrites; null when there is none.
const void* FindPublishedKey(std::int16_t kind, const void* copy);
// When *reference is the address of an item copy whose item still exists,
// replaces it by the item's address and returns that address; otherwise 0,
// and *reference stays as it was.
std::uintptr_t ResolveItemReference(std::uintptr_t* reference);
// The live item a module's reference names: the item behind a published
// copy's address, or the reference itself; null when that is no live item.
ItemRecord* ReferencedLiveItem(std::uintptr_t reference);
// True when the item is a live item on one of the document's spreads (a
// spread of its list, masters too).
bool IsItemOfDocument(ItemRecord* item, std::int16_t slot);
// Publishes the host records into their existing copies again (0: all).
void RefreshPublishedCopies(std::int16_t kind);
// Converts the copies back into the host's records (0: all kinds).
void WriteBackPublishedCopies(std::int16_t kind);
// Frees the nodes and copies of that kind; 0 frees kinds 1 to 3 and keeps
// the item copies.
void DropPublishedCopies(std::int16_t kind);
// The list's state, read inline by the bridge on every message.
namespace published_copies_state {
extern bool busy;
extern bool any;  // some copy is in the list
}  // namespace published_copies_state

// True while the copies are being written back or refreshed: the bridge
// refuses to run meanwhile.
inline bool PublishedCopiesBusy() { return published_copies_state::busy; }
// True when some copy is in the list (item copies included).
inline bool HavePublishedCopies() { return published_copies_state::any; }
// Writes a published style record (306 bytes, then its name) into the
// current document's paragraph style sheet of that index, as a style copy
// is written back: 0 for no such style, another style's name or no memory.
std::uint32_t WritePublishedStyleSheet(std::uint16_t index, const void* record);
// Frees every node, item copies too (the program's end, and tests).
void FreeAllPublishedCopies();
