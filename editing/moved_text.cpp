#include "editing/moved_text.h"

#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "platform/transform.h"
#include "text/story.h"
#include "text/text_formats.h"

namespace {

// Composition flags of a text box: laid out once for good (bit 2) and
// placed by its position on the page (bit 3).
constexpr std::uint16_t kComposedSettled = 0x0004;
constexpr std::uint16_t kComposedByPosition = 0x0008;
// The paragraph attribute whose value depends on where the box stands.
constexpr std::uint16_t kParaPlacedByPosition = 0x0002;

bool HasPositionDependentParagraph(const StoryRecord& story) {
    if (story.paraRuns == kNoHandle || story.paraRunCount <= 0) return false;
    const std::int16_t slot = CurrentDocumentSlot;
    for (std::int32_t i = story.paraRunCount - 1; i >= 0; --i) {
        // Read each run afresh: GetParaFormatRecord may move memory.
        const TextRunEntry run = DerefHandleAs<TextRunEntry>(story.paraRuns)[i];
        ParaFormatRecord format;
        if (GetParaFormatRecord(slot, run.format, &format) && (format.attributes.flags & kParaPlacedByPosition)) return true;
    }
    return false;
}

bool Overlaps(const FixedRect& a, const FixedRect& b) {
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

}  // namespace

bool DoesMoveAffectText(ItemRecord* item) {
    if (!item) return false;
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = static_cast<std::int16_t>(CountGroupMembers(group) - 1); i >= 0; --i)
            if (DoesMoveAffectText(GetGroupMember(group, i))) return true;
        return false;
    }
    TextBoxRecord* box = AsTextBox(item);
    if (!box) return false;
    if (box->previousBox != kNoItem || box->nextBox != kNoItem) return true;
    const StoryRecord* story = DerefStory(box->content);
    if (story && story->pageNumberCharCount != 0) return true;
    if (box->anchoredCount != 0) return true;
    if (!(box->compositionFlags & kComposedSettled) || (box->compositionFlags & kComposedByPosition)) return true;
    if (story) {
        const StoryRecord copy = *story;
        if (HasPositionDependentParagraph(copy)) return true;
    }
    return HasRunaroundItemInFront(box);
}

bool HasRunaroundItemInFront(ItemRecord* box) {
    if (!box || !IsItemShown(box)) return false;
    FixedRect area;
    GetBoxContentRect(box, &area, true);
    TextBoxRecord* text = AsTextBox(box);
    if (IsItemTransformed(box) || (text && (text->textAngle != 0 || text->textSkew != 0))) {
        FixedRect mapped;
        GetTransformedRectBounds(&mapped, area.top, area.left, area.bottom, area.right, GetTextContentTransform(box));
        area = mapped;
    }
    // A cell of a table is covered by what lies in front of the whole grid.
    ItemRecord* stop = box;
    GroupRecord* parent = GroupAt(box->group);
    if ((box->itemFlags & kItemTableFlag) && box->kind != kItemGroup && parent && GetGroupMember(parent, 0) != box) {
        if (ItemRecord* last = FindLastDirectMember(parent)) stop = last;
    }
    for (ItemRecord* item = GetSpreadFirstItem(GetItemSpreadIndex(box), false); item && item != stop;) {
        if (item->runaroundType != 0) {
            if (item->anchorId == 0) {
                FixedRect bounds;
                GetItemBounds(item, &bounds, false, kBoundsWithRunaround);
                if (Overlaps(bounds, area) && IsItemShown(item)) return true;
            }
        } else if (GroupRecord* group = GroupAt(item->group);
                   group && (group->groupFlags & kGroupConstrained) && GetGroupMember(group, 0) != item) {
            // A constrained group stacked with its box behind its second
            // member is passed over from there.
            ItemRecord* first = GetGroupMember(group, 0);
            ItemRecord* second = GetGroupMember(group, 1);
            if (second && GetNextItem(second, false) == first) {
                item = GetNextItem(second, false);
                continue;
            }
        }
        item = GetNextItem(item, false);
    }
    return false;
}
