// Undo of item operations: an item change is taken back and repeated by
// exchanging the item's record with the undo state's copy (with the frames
// or attributes of a group's members when the change was group-wide); a
// deleted item is put back where it stood; the copies of a duplication are
// removed; a split box gets its path back; a picture box or module item
// gets its content back after a Cut, Paste or Deletion.
//
// Called by Undo and Redo (editing/undo_state) and by PrepareUndo for the
// data of the item kinds; the colours palette and the Modify dialog apply
// member records through ApplyFrameRecord and ApplyGroupMemberAttributes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

#pragma pack(push, 2)
// The frame part of an item record. In records applied to members, Fixed
// fields of 0x80000000, colour ids of -2 and a style id of 255 mean
// unchanged.
struct FrameRecord {
    Fixed width;
    Fixed shade;
    std::int16_t colour;
    std::int16_t gapColour;
    Fixed gapShade;
    std::uint8_t flags;       // bit 0 frame colour none, bit 1 gap colour none, bits 2-5 arrowheads
    std::uint8_t styleClass;  // 0, 1 or 2
    std::int16_t styleId;     // negative: a bitmap frame number
};
static_assert(sizeof(FrameRecord) == 20);

// What a group-wide change keeps of each member.
struct MemberAttributeRecord {
    std::int32_t cornerRadius;     // rounded, concave and bevelled rectangles, else 0
    std::uint8_t backgroundNone;   // item flag bit 0
    std::uint8_t flagBit4;         // item flag bit 4
    std::int16_t backgroundColour;
    Fixed backgroundShade;
    FrameRecord frame;
    union {
        struct {
            Fixed gutter;
            Fixed insets[4];       // top, left, right, bottom
            Fixed interParagraphMax;
            Fixed firstBaselineOffset;
            std::uint16_t boxFlags;  // bits 3, 4, 6 and 7 of the text box flags
            std::uint8_t columnCount;
            std::uint8_t verticalAlignment;
            // A text path's orientation (two bytes), text alignment and
            // alignment with the line.
            std::uint8_t settings[4];
        } text;
        struct {
            Fixed values[8];       // angle, skew, offsets, scales, two scaling values
            std::uint8_t suppressPrintout;
            std::uint8_t spare[3];
        } picture;
    };
};
static_assert(sizeof(MemberAttributeRecord) == 68);
#pragma pack(pop)

// An item's trap settings: its option words, a picture box's picture
// option, and its custom values (bit n of present: slot n holds one), which
// live as tagged data on the item and on its content. A group-wide trap
// change keeps one per member beside the member attribute records.
struct ItemTrapSettings {
    std::uint16_t trapWord;
    std::uint16_t secondTrapWord;
    std::uint32_t pictureTrapCode;
    std::uint16_t present;
    Fixed values[10];
};
ItemTrapSettings GetItemTrapSettings(const ItemRecord* item);
void ApplyItemTrapSettings(ItemRecord* item, const ItemTrapSettings& settings);

constexpr Fixed kFrameUnchanged = static_cast<Fixed>(0x80000000u);
constexpr std::int16_t kColourUnchanged = -2;
constexpr std::int16_t kStyleUnchanged = 255;

// The frame record of an item as it stands, and an item's frame set from a
// record (fields marked unchanged are left).
FrameRecord GetItemFrameRecord(const ItemRecord* item);
void ApplyFrameRecord(ItemRecord* item, const FrameRecord& record);
// The member attribute record of an item as it stands, and the item set
// back from one.
MemberAttributeRecord GetMemberAttributes(const ItemRecord* item);
void ApplyGroupMemberAttributes(ItemRecord* item, const MemberAttributeRecord& record);
// The frame width set so that the content area stays (framing outside, or a
// group member) or the picture stays where it is on the page (framing inside).
void SetFrameWidthKeepingContent(ItemRecord* item, Fixed width);
// Every picture in the group (and in groups inside it) drops its caches.
void InvalidateGroupPictureCaches(ItemRecord* group);

// With save, for a group as current item, *out becomes a list of each
// member's frame (attribute) record in member order (left empty when there
// is no memory); without save, both of the state's lists are freed.
void SaveGroupMemberFrames(bool save, Handle* out);
void SaveGroupMemberAttributes(bool save, Handle* out);

// The item part of recording (PrepareUndo): the item copy and the data of
// the kind. False when the copy could not be made (memory).
bool RecordItemUndo(std::int16_t kind);
// The item as it was when its item change was recorded (content scaling
// and picture placement derive from it while the change is tracked); null
// when no item change is recorded.
ItemRecord* GetUndoItemCopy();
// Frees what the item kinds hold (the copy, the member lists, the slots).
void FreeItemUndoData();

// Undo and Redo of an item change: the same exchange both ways. False when
// the change cannot be exchanged (the item or a member list is gone); the
// state is then dropped by the caller.
bool ExchangeItemChange(bool redo);
// Undo of an item deletion or merge, of a duplication, of a split, and the
// content restore of a Cut, Paste, Deletion or Text to Box of a picture box
// or module item. False when nothing could be put back.
// Told to modules when Undo has brought back a deleted item (or the items
// of a merge), with the item now current.
constexpr std::int32_t kCallbackItemDeletionUndone = 384;
struct ItemCallbackRecord {
    std::uint32_t words[2];
    ItemRecord* item;
};
bool UndoItemDeletion();
bool UndoDuplication();
bool UndoSplitBox();
bool RestoreItemContent(std::int16_t kind);
// A merge, just recorded as the deletion of its group: the state becomes
// Merge with the command for Redo and a copy of the target as it stands
// before its shape changes; with selectionGroup the restored group is a
// multiple selection again.
void RecordMergedTarget(ItemRecord* target, std::int16_t command, bool selectionGroup);
// A split, just recorded: the produced items in order, the split item first.
void RecordSplitPiece(ItemRecord* piece);
// Deletes the item with Item Deletion undo; false when the deletion was
// refused (by the user or a module) and nothing changed.
bool DeleteItemWithUndoRecord(ItemRecord* item);
