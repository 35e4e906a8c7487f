// What the document reader and writer share: the running item mask, the
// stored sizes and markers of item records, and the pending hand-over of a
// written file to its document. Internal to files/document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/item.h"
#include "model/text_records.h"
#include "platform/memory.h"

constexpr std::int32_t kItemHeadSize = 148;
constexpr std::int32_t kStoryReferenceSize = 12;  // story record bytes 204-215

// Where a stored picture box marks the blocks that follow it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr std::int32_t kPictureRecordAt = offsetof(PictureBoxRecord, pictureRecord);
constexpr std::int32_t kClippingPathAt = offsetof(PictureBoxRecord, clippingPath);
constexpr std::int32_t kContentTagsAt = offsetof(PictureBoxRecord, contentTaggedData);
#pragma GCC diagnostic pop
// The byte-order template of a stored picture box's kind part: 65 for the
// layouts before the clipping became one settings record, 68 since.
constexpr std::int16_t PictureTailTemplate(std::uint16_t storedLayout) { return storedLayout >= 2 ? 68 : 65; }

// The item mask: a running key and step, advanced item by item.
struct ItemMask {
    std::uint16_t key;
    std::uint16_t step;
    std::uint16_t version;
};
// One step of the key's shift: an arithmetic shift in format 64, from 65 the
// bit shifted out comes back in at the top.
std::uint16_t ShiftItemKey(std::uint16_t value, std::uint16_t version);
// The counted item total of a spread, masked or unmasked (the same XOR);
// the key then moves on by step + 1.
std::int32_t MaskItemCount(ItemMask* mask, std::int32_t count);

bool IsOwnPathShape(std::uint8_t shape);
bool IsLineShape(std::uint8_t shape);

// Pictures, module content and story structures live in chains of their
// own, named by the item's content reference; the writer's new references
// and page tables are applied when the document takes the written file.
struct WrittenStory {
    Handle story;
    std::vector<TextPageEntry> pages;
};
struct WrittenReference {
    ItemRef item;
    std::int32_t reference;
};
struct WrittenDocument {
    std::int16_t slot = -1;
    std::int16_t fileRef = 0;
    std::vector<WrittenStory> stories;
    std::vector<WrittenReference> references;
};
WrittenDocument& PendingWrittenDocument();
