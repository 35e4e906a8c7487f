#include "model/master_compare.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "callbacks/callback_registry.h"
#include "geometry/paths/path_record.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/master_chains.h"
#include "model/master_links.h"
#include "model/memory_purge.h"
#include "model/picture_fields.h"
#include "model/scratch_file.h"
#include "model/story_copy_hooks.h"
#include "model/tagged_data.h"
#include "model/text_records.h"

bool PictureDiffers = false;

namespace {

constexpr std::uint16_t kGeneralFlagBits = 0x001D;  // bits 0, 2, 3, 4
constexpr std::uint16_t kMasterGuideFlag = 0x0004;
constexpr Fixed kPositionGrain = ~static_cast<Fixed>(0x7FF);  // 1/32 point

Fixed PageWidth() { return CurrentDocument->settings.pageSize[0]; }

Fixed Grain(Fixed value) { return value & kPositionGrain; }

bool FrameEqual(const ItemRecord* a, const ItemRecord* b) {
    return a->frameWidth == b->frameWidth && a->frameShade == b->frameShade && a->frameColor == b->frameColor &&
           std::memcmp(a->frameExtra, b->frameExtra, sizeof a->frameExtra) == 0 &&
           (a->lineFlags & 0x3F) == (b->lineFlags & 0x3F) && a->frameKind == b->frameKind &&
           a->frameStyle == b->frameStyle;
}

bool TextSettingsEqual(const TextBoxRecord* a, const TextBoxRecord* b) {
    return a->gutter == b->gutter && std::memcmp(a->textInsets, b->textInsets, sizeof a->textInsets) == 0 &&
           a->textAngle == b->textAngle && a->textSkew == b->textSkew && a->columnCount == b->columnCount &&
           a->verticalAlignment == b->verticalAlignment && a->interParagraphMax == b->interParagraphMax &&
           a->firstBaselineOffset == b->firstBaselineOffset;
}

void CopyTextSettings(TextBoxRecord* to, const TextBoxRecord* from) {
    to->gutter = from->gutter;
    std::memcpy(to->textInsets, from->textInsets, sizeof to->textInsets);
    to->textAngle = from->textAngle;
    to->textSkew = from->textSkew;
    to->columnCount = from->columnCount;
    to->verticalAlignment = from->verticalAlignment;
    to->interParagraphMax = from->interParagraphMax;
    to->firstBaselineOffset = from->firstBaselineOffset;
}

// The trap parts whose codes the general attributes hold: 2 the
// background (a line's line), 3 the frame inside, 4 the frame outside, each
// a 3-bit field of the trap word with its custom amount under its own tag.
constexpr std::uint16_t kTrapCodeBits = 0x01FF;
constexpr std::uint8_t kTrapCustom = 5;
struct TrapPart {
    int shift;
    std::uint32_t tag;
};
constexpr TrapPart kTrapParts[] = {{0, MakeTag("VPT3")}, {3, MakeTag("VPT2")}, {6, MakeTag("VPT1")}};

std::uint8_t TrapCode(const ItemRecord* item, const TrapPart& part) { return (item->trapWord >> part.shift) & 7; }

// The first 32-bit value of the tagged data, or 0 when there is none.
std::uint32_t TaggedWord(ItemRecord* item, std::int16_t kind, std::uint32_t tag) {
    std::uint32_t value = 0;
    if (ReadTaggedData(TaggedItem(item), kind, tag, &value, sizeof value) < 0) return 0;
    return value;
}

// Equal custom amounts for every part that a has set to custom.
bool CustomTrapAmountsEqual(ItemRecord* a, ItemRecord* b) {
    for (const TrapPart& part : kTrapParts) {
        if (TrapCode(a, part) == kTrapCustom &&
            TaggedWord(a, kTaggedItem, part.tag) != TaggedWord(b, kTaggedItem, part.tag)) {
            return false;
        }
    }
    return true;
}

bool HandlesEqual(Handle a, Handle b);

constexpr std::uint8_t kDirectColourContent = 5;

bool ModuleSettingsEqual(const ModuleItemRecord* a, const ModuleItemRecord* b) {
    return a->moduleSettingLong == b->moduleSettingLong && a->moduleIndex == b->moduleIndex &&
           a->moduleSettingByte == b->moduleSettingByte;
}

void CopyModuleSettings(ModuleItemRecord* copy, const ModuleItemRecord* master) {
    copy->moduleSettingLong = master->moduleSettingLong;
    copy->moduleIndex = master->moduleIndex;
    copy->moduleSettingByte = master->moduleSettingByte;
}

// Both absent, or of equal size and bytes.
bool TaggedEntriesEqual(ItemRecord* a, ItemRecord* b, std::int16_t kind, std::uint32_t tag) {
    Handle da = GetTaggedData(TaggedItem(a), kind, tag);
    Handle db = GetTaggedData(TaggedItem(b), kind, tag);
    const bool equal = HandlesEqual(da, db);
    if (da != kNoHandle) FreeHandle(da);
    if (db != kNoHandle) FreeHandle(db);
    return equal;
}

// The copy takes the master's entry under the tag, or loses its own when the master has none.
void CopyTaggedEntry(ItemRecord* copy, ItemRecord* master, std::uint32_t tag) {
    Handle data = GetTaggedData(TaggedItem(master), kTaggedItem, tag);
    SetTaggedData(TaggedItem(copy), kTaggedItem, tag, data);
    if (data != kNoHandle) FreeHandle(data);
}

bool HandlesEqual(Handle a, Handle b) {
    const std::int32_t sa = a == kNoHandle ? 0 : GetHandleSize(a);
    const std::int32_t sb = b == kNoHandle ? 0 : GetHandleSize(b);
    if (sa != sb) return false;
    return sa == 0 || std::memcmp(DerefHandle(a), DerefHandle(b), static_cast<std::size_t>(sa)) == 0;
}

// A path as it stands: one purged to the disk is read back for the
// comparison, and that copy goes with the view.
class PathToCompare {
public:
    PathToCompare(const ItemRecord* item, Handle path, ItemDataKind which)
        : path_(path), read_(path == kNoHandle ? ReadItemDiskCopy(item, which) : kNoHandle) {}
    ~PathToCompare() { DisposeHandleAndClear(&read_); }
    PathToCompare(const PathToCompare&) = delete;
    PathToCompare& operator=(const PathToCompare&) = delete;
    Handle get() const { return path_ != kNoHandle ? path_ : read_; }

private:
    Handle path_;
    Handle read_;
};

bool PathsEqualAsStored(const ItemRecord* a, Handle pathA, const ItemRecord* b, Handle pathB, ItemDataKind which) {
    const PathToCompare left(a, pathA, which), right(b, pathB, which);
    return HandlesEqual(left.get(), right.get());
}

bool RunsEqual(Handle a, Handle b, std::int32_t count) {
    if ((a == kNoHandle) != (b == kNoHandle)) return false;
    if (a == kNoHandle || count == 0) return true;
    const auto* ra = DerefHandleAs<TextRunEntry>(a);
    const auto* rb = DerefHandleAs<TextRunEntry>(b);
    if (!ra || !rb) return ra == rb;
    return std::memcmp(ra, rb, static_cast<std::size_t>(count) * sizeof(TextRunEntry)) == 0;
}

// Equal text with equal formats: an empty story by its insertion formats,
// any other by its character and paragraph runs and then its text.
bool StoriesEqual(Handle a, Handle b) {
    const StoryRecord* sa = DerefStory(a);
    const StoryRecord* sb = DerefStory(b);
    if (!sa || !sb) return sa == sb;
    if (sa->length != sb->length || sa->charRunCount != sb->charRunCount) return false;
    if (sa->length == 0) {
        if (std::memcmp(&sa->insertionChar, &sb->insertionChar, sizeof sa->insertionChar) != 0 ||
            sa->insertionCharStyle != sb->insertionCharStyle ||
            std::memcmp(&sa->insertionPara, &sb->insertionPara, sizeof sa->insertionPara) != 0 ||
            sa->insertionParaStyle != sb->insertionParaStyle) {
            return false;
        }
    } else if (!RunsEqual(sa->charRuns, sb->charRuns, sa->charRunCount) || sa->paraRunCount != sb->paraRunCount ||
               !RunsEqual(sa->paraRuns, sb->paraRuns, sa->paraRunCount)) {
        return false;
    }
    // Special characters compare by what they stand for: two anchors of the
    // same place may carry different ids in their two stories.
    const std::int32_t la = sa->length;
    char sliceA[256], sliceB[256];
    for (std::int32_t offset = 0; offset < la; offset += 256) {
        const std::int32_t count = std::min<std::int32_t>(256, la - offset);
        const StoryCopyHooks& stories = GetStoryCopyHooks();
        const std::int32_t n = stories.extractStoryText(a, offset, count, sliceA, false);
        if (stories.extractStoryText(b, offset, count, sliceB, false) != n ||
            std::memcmp(sliceA, sliceB, static_cast<std::size_t>(std::max(n, 0))) != 0) {
            return false;
        }
    }
    return true;
}

GuideEntry* GuideEntries(Handle guides) {
    return reinterpret_cast<GuideEntry*>(DerefHandleAs<std::uint8_t>(guides) + sizeof(GuideListHeader));
}

struct GuideSet {
    std::vector<GuideEntry> vertical, horizontal;
};

GuideSet ReadGuides(Handle guides, bool masterOnly) {
    GuideSet set;
    if (guides == kNoHandle || GetHandleSize(guides) < static_cast<std::int32_t>(sizeof(GuideListHeader))) return set;
    const auto* header = DerefHandleAs<GuideListHeader>(guides);
    const std::int32_t vertical = header->verticalCount, horizontal = header->horizontalCount;
    for (std::int32_t i = 0; i < vertical + horizontal; i++) {
        GuideEntry entry;
        std::memcpy(&entry, GuideEntries(guides) + i, sizeof entry);
        if (masterOnly && !(entry.flags & kMasterGuideFlag)) continue;
        (i < vertical ? set.vertical : set.horizontal).push_back(entry);
    }
    return set;
}

void WriteGuides(Handle guides, const GuideSet& set) {
    const auto total = static_cast<std::int32_t>(set.vertical.size() + set.horizontal.size());
    if (!ResizeHandle(guides, static_cast<std::int32_t>(sizeof(GuideListHeader)) + total * 14)) return;
    auto* header = DerefHandleAs<GuideListHeader>(guides);
    header->verticalCount = static_cast<std::int16_t>(set.vertical.size());
    header->horizontalCount = static_cast<std::int16_t>(set.horizontal.size());
    std::int32_t i = 0;
    for (const GuideEntry& entry : set.vertical) std::memcpy(GuideEntries(guides) + i++, &entry, sizeof entry);
    for (const GuideEntry& entry : set.horizontal) std::memcpy(GuideEntries(guides) + i++, &entry, sizeof entry);
}

// Two paths of equal size whose points agree once a's are moved by the
// column offset (a's path is moved back afterwards).
bool PathsEqualWithOffset(Handle a, Handle b, Fixed offset) {
    if (a == kNoHandle || b == kNoHandle) return a == b;
    if (GetHandleSize(a) != GetHandleSize(b)) return false;
    if (offset == 0) return PathsHaveEqualPoints(a, b);
    PathTranslate(a, offset, 0);
    const bool equal = PathsHaveEqualPoints(a, b);
    PathTranslate(a, -offset, 0);
    return equal;
}

// Each item anchored in the master box has its copy anchored at the same
// place of the page box's text, equal in attributes and content.
bool AnchoredItemsEqual(TextBoxRecord* a, TextBoxRecord* b) {
    SpreadRecord* spread = SpreadAt(b->spread);
    for (ItemRecord* anchored : GetAnchoredItems(a)) {
        if (anchored->masterItemNumber == 0) return false;
        ItemRecord* partner = nullptr;
        for (ItemRecord* cursor = spread ? ItemAt(spread->next) : nullptr; cursor && !partner; cursor = ItemAt(cursor->next)) {
            if (cursor->anchorId != 0 && cursor->masterItemNumber == anchored->masterItemNumber &&
                FindAnchorOwnerBox(cursor) == b) {
                partner = cursor;
            }
        }
        if (!partner || !MasterAttributesEqual(anchored, partner) || !MasterContentEqual(anchored, partner, true)) return false;
        const StoryCopyHooks& stories = GetStoryCopyHooks();
        if (stories.findAnchorOffset(a->content, anchored) != stories.findAnchorOffset(b->content, partner)) return false;
        if ((anchored->itemFlags & 0x0004) != (partner->itemFlags & 0x0004)) return false;
    }
    return true;
}

// The clipping settings and, from clipping type 2 on, the clipping path.
bool ClippingEqual(const PictureBoxRecord* a, const PictureBoxRecord* b) {
    OutlineSettings sa{}, sb{};
    std::memcpy(&sa, &a->clipModuleTypeId, sizeof sa);
    std::memcpy(&sb, &b->clipModuleTypeId, sizeof sb);
    // The paths are compared below; where they are kept is no setting.
    sa.path = sb.path = kNoHandle;
    sa.purgeReference = sb.purgeReference = 0;
    if (std::memcmp(&sa, &sb, sizeof sa) != 0) return false;
    return a->clippingType < 2 || PathsEqualAsStored(a, a->clippingPath, b, b->clippingPath, kItemClippingPath);
}

// The settings that place and show a picture in its box.
// The picture flags that are settings: bits 0 to 10 and 12 (bit 11 is not).
constexpr std::uint16_t kPictureSettingFlags = 0x17FF;

bool PictureSettingsEqual(const PictureBoxRecord* a, const PictureBoxRecord* b) {
    return std::memcmp(a->pictureSettings, b->pictureSettings, sizeof a->pictureSettings) == 0 &&
           (a->pictureFlags & kPictureSettingFlags) == (b->pictureFlags & kPictureSettingFlags) &&
           a->pictureContentType == b->pictureContentType;
}

// The same picture: equal picture records and file identity when both have
// one; pictures kept with files of their own are then equal without
// reading their data, others are compared by their bytes (unless b is
// known to be equal already). With markPicture an equal b is marked.
bool PicturesEqual(PictureBoxRecord* a, PictureBoxRecord* b, bool markPicture) {
    if ((a->pictureRecord == kNoHandle) != (b->pictureRecord == kNoHandle)) return false;
    if (a->pictureRecord != kNoHandle) {
        if (!HandlesEqual(a->pictureRecord, b->pictureRecord) || a->pictureContentType != b->pictureContentType ||
            GetPictureFileIdentity(a) != GetPictureFileIdentity(b)) {
            return false;
        }
        const bool aFiled = a->pictureStorageKind <= 2, bFiled = b->pictureStorageKind <= 2;
        if (aFiled != bFiled) return false;
        if (aFiled) {
            if (markPicture) SetMark(b, kMarkPictureKnownEqual, true);
            return true;
        }
    }
    Handle da = LoadPictureData(a);
    Handle db = LoadPictureData(b);
    const std::int32_t sa = da == kNoHandle ? 0 : GetHandleSize(da);
    const std::int32_t sb = db == kNoHandle ? 0 : GetHandleSize(db);
    if (sa != sb) return false;
    if (da != kNoHandle && db != kNoHandle && !HasMark(b, kMarkPictureKnownEqual)) {
        if (std::memcmp(DerefHandle(da), DerefHandle(db), static_cast<std::size_t>(sa)) != 0) return false;
        if (markPicture) SetMark(b, kMarkPictureKnownEqual, true);
    }
    return true;
}

// Modules may declare a master item and its copy different.
bool ModulesAgree(std::int16_t callback, ItemRecord* master, ItemRecord* copy) {
    MasterEqualityCallbackRecord record{{0, 0}, master, copy, 1};
    DispatchModuleCallback(kTargetEveryone, callback, &record);
    return record.result != 0;
}

}  // namespace

std::int32_t ItemPageColumn(ItemRecord* item) {
    PageLocation location;
    LocateItemPage(&location, item, true);
    if (location.pageNumber >= kOnNoPage) {
        SpreadRecord* spread = SpreadAt(GetOutermostGroup(item)->spread);
        const PageEntry* first = spread ? GetPageEntry(spread, 0) : nullptr;
        return first ? PageColumn(first->rect.left) : 0;
    }
    return location.column;
}

ItemRecord* FindItemByMasterNumber(SpreadRecord* spread, std::uint16_t number, std::int16_t pageIndex,
                                   std::int16_t mode) {
    if (!spread || number == 0) return nullptr;
    auto matches = [&](ItemRecord* item) {
        if (item->masterItemNumber != number) return false;
        if (pageIndex < 0) return true;
        PageLocation location;
        LocateItemPage(&location, item, true);
        return location.pageNumber < kOnNoPage && location.pageIndex == pageIndex;
    };
    if (mode != 1) {
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next)) {
            if (matches(item)) return item;
        }
    }
    if (mode != 0) {
        for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) {
            if (matches(group)) return group;
        }
    }
    return nullptr;
}

bool MasterAttributesEqual(ItemRecord* a, ItemRecord* b) {
    if (!a || !b || a->kind != b->kind || a->shape != b->shape) return false;
    if (a->kind != kItemGroup) {
        if ((a->flags & kGeneralFlagBits) != (b->flags & kGeneralFlagBits) || a->angle != b->angle ||
            a->skew != b->skew || a->backgroundColor != b->backgroundColor ||
            a->backgroundShade != b->backgroundShade || (a->trapWord & kTrapCodeBits) != (b->trapWord & kTrapCodeBits) ||
            !CustomTrapAmountsEqual(a, b)) {
            return false;
        }
    }
    const Fixed offset = (ItemPageColumn(b) - ItemPageColumn(a)) * PageWidth();
    const bool box = a->shape > 4 && a->kind != kItemSpread && a->kind != kItemGroup;
    if ((box || ShapeInMask(a->shape, kLineShapeMask)) && !FrameEqual(a, b)) return false;
    if (box) {
        if (a->anchorId != 0) {
            // Anchored items stand where their text puts them: only their size counts.
            FixedRect ra, rb;
            GetModelItemShapeRect(a, &ra, false);
            GetModelItemShapeRect(b, &rb, false);
            if (ra.right - ra.left != rb.right - rb.left || ra.bottom - ra.top != rb.bottom - rb.top) return false;
        } else {
            FixedRect ra, rb;
            GetModelItemShapeRect(a, &ra, false);
            GetModelItemShapeRect(b, &rb, false);
            OffsetFixedRect(ra, offset, 0);
            if (Grain(ra.top) != Grain(rb.top) || Grain(ra.left) != Grain(rb.left) ||
                Grain(ra.bottom) != Grain(rb.bottom) || Grain(ra.right) != Grain(rb.right)) {
                return false;
            }
        }
        if (!TaggedEntriesEqual(a, b, kTaggedItem, MakeTag("VZBK"))) return false;
    }
    if (GroupRecord* ga = AsGroup(a)) {
        GroupRecord* gb = AsGroup(b);
        if ((ga->groupFlags & kGroupConstrained) != (gb->groupFlags & kGroupConstrained)) return false;
        // Constrained alike: by boxes that copy the same master item.
        if (ga->groupFlags & kGroupConstrained) {
            const ItemRecord* boxA = GetGroupMember(ga, 0);
            const ItemRecord* boxB = GetGroupMember(gb, 0);
            if (!boxA || !boxB || boxA->masterItemNumber != boxB->masterItemNumber) return false;
        }
    }
    if (TextBoxRecord* ta = AsTextBox(a)) {
        if (!TextSettingsEqual(ta, AsTextBox(b))) return false;
    }
    if (a->kind == kItemTextBox || a->kind == kItemPictureBox) {
        const std::uint16_t flips = kItemFlipHorizontal | kItemFlipVertical;
        if ((a->itemFlags & flips) != (b->itemFlags & flips)) return false;
    }
    if (PictureBoxRecord* pa = AsPictureBox(a); pa && pa->pictureContentType != AsPictureBox(b)->pictureContentType) {
        return false;
    }
    if (ModuleItemRecord* ma = AsModuleItem(a); ma && !ModuleSettingsEqual(ma, AsModuleItem(b))) return false;
    if (ShapeInMask(a->shape, kStraightLineMask)) {
        for (int i = 0; i < 2; i++) {
            if (a->geometry.ends[i].h + offset != b->geometry.ends[i].h || a->geometry.ends[i].v != b->geometry.ends[i].v) {
                return false;
            }
        }
    } else if (ShapeInMask(a->shape, kOwnPathShapeMask)) {
        if (!PathsEqualWithOffset(a->geometry.path, b->geometry.path, offset)) return false;
    } else if (a->shape >= kShapeRoundedRect && a->shape <= kShapeBevelledRect && a->cornerRadius != b->cornerRadius) {
        return false;
    }
    return ModulesAgree(kCallbackMasterAttributesEqual, a, b);
}

bool RunaroundEqual(const ItemRecord* a, const ItemRecord* b) {
    if (a->runaroundType != b->runaroundType ||
        std::memcmp(a->runaroundOutsets, b->runaroundOutsets, sizeof a->runaroundOutsets) != 0 ||
        a->runaroundWord != b->runaroundWord) {
        return false;
    }
    if (a->runaroundType < 2) return true;
    return PathsEqualAsStored(a, a->runaroundPath, b, b->runaroundPath, kItemRunaroundPath);
}

bool MasterContentEqual(ItemRecord* a, ItemRecord* b, bool markPicture) {
    if (!a || !b || a->kind != b->kind) return false;
    if (TextBoxRecord* ta = AsTextBox(a)) {
        TextBoxRecord* tb = AsTextBox(b);
        // A box that continues a chain holds no text of its own.
        const Handle sa = ta->previousBox == kNoItem ? ta->content : kNoHandle;
        const Handle sb = tb->previousBox == kNoItem ? tb->content : kNoHandle;
        if (!StoriesEqual(sa, sb)) return false;
        if (!AnchoredItemsEqual(ta, tb)) return false;
    } else if (PictureBoxRecord* pa = AsPictureBox(a)) {
        PictureBoxRecord* pb = AsPictureBox(b);
        if (!markPicture) PictureDiffers = false;
        if (!PicturesEqual(pa, pb, markPicture)) {
            if (!markPicture) PictureDiffers = true;
            return false;
        }
        if (!PictureSettingsEqual(pa, pb) || !ClippingEqual(pa, pb)) return false;
        // A direct-colour picture keeps a custom amount with its content.
        if (pa->pictureContentType == kDirectColourContent &&
            TaggedWord(pa, kTaggedContent, MakeTag("VPT1")) != TaggedWord(pb, kTaggedContent, MakeTag("VPT1"))) {
            return false;
        }
    } else if (a->kind == kItemModule) {
        if (!HandlesEqual(a->content, b->content)) return false;
    }
    return RunaroundEqual(a, b) && ModulesAgree(kCallbackMasterContentEqual, a, b);
}

namespace {

constexpr std::uint16_t kAutomaticCopyFlag = 0x0004;     // the text box's autoTextFlags
constexpr std::uint16_t kAutomaticTextBoxFlag = 0x0004;  // the text box's boxFlags

// A group copy follows its master's constraint. An unconstrained copy is
// constrained only when its would-be constraining box copies the same master
// item as the master's, so that its members are not tied to a foreign box.
void CopyGroupConstraint(GroupRecord* group, GroupRecord* from) {
    const bool constrained = (group->groupFlags & kGroupConstrained) != 0;
    const bool masterConstrained = (from->groupFlags & kGroupConstrained) != 0;
    if (!constrained && !(masterConstrained && CanConstrainGroup(group))) return;
    if (!constrained) {
        const ItemRecord* box = GetGroupMember(group, 0);
        const ItemRecord* masterBox = GetGroupMember(from, 0);
        if (box && masterBox && box->masterItemNumber == masterBox->masterItemNumber) ToggleGroupConstraint(group);
        return;
    }
    group->groupFlags = static_cast<std::uint16_t>((group->groupFlags & ~kGroupConstrained) |
                                                   (masterConstrained ? kGroupConstrained : 0));
}

}  // namespace

void CopyMasterAttributes(ItemRecord* copy, ItemRecord* master, std::int32_t copyColumn) {
    if (!copy || !master) return;
    const std::int32_t masterColumn = ItemPageColumn(master);
    if (copy->kind != kItemGroup) {
        copy->flags = static_cast<std::uint16_t>((copy->flags & ~kGeneralFlagBits) | (master->flags & kGeneralFlagBits));
        copy->angle = master->angle;
        copy->skew = master->skew;
        copy->backgroundColor = master->backgroundColor;
        copy->backgroundShade = master->backgroundShade;
        copy->trapWord = static_cast<std::uint16_t>((copy->trapWord & ~kTrapCodeBits) | (master->trapWord & kTrapCodeBits));
        // A custom trap code brings its amount along.
        for (const TrapPart& part : kTrapParts) {
            if (TrapCode(master, part) == kTrapCustom) CopyTaggedEntry(copy, master, part.tag);
        }
        if (!ShapeInMask(master->shape, kLineShapeMask)) CopyTaggedEntry(copy, master, MakeTag("VZBK"));
    }
    // A named copy takes the master's whole tagged-data list and keeps its name.
    if (Handle name = GetTaggedData(TaggedItem(copy), kTaggedItem, MakeTag("Vnam")); name != kNoHandle) {
        Handle list = master->taggedData;
        if (list == kNoHandle || CloneHandleInPlace(&list) == 0) {
            DisposeHandleAndClear(&copy->taggedData);
            copy->taggedData = list;
            SetTaggedData(TaggedItem(copy), kTaggedItem, MakeTag("Vnam"), name);
        }
        FreeHandle(name);
    }
    InvalidateItemCaches(copy, 0x81FF);
    CopyItemFrame(copy, master);
    if (ShapeInMask(copy->shape, kOwnPathShapeMask)) DisposeItemPath(copy);
    copy->geometry = master->geometry;
    copy->cornerRadius = master->cornerRadius;
    copy->shape = master->shape;
    if (ShapeInMask(copy->shape, kOwnPathShapeMask) && copy->geometry.path != kNoHandle &&
        CloneHandleInPlace(&copy->geometry.path) != 0) {
        copy->geometry.path = kNoHandle;
    }
    if (TextBoxRecord* text = AsTextBox(copy); text && AsTextBox(master)) {
        CopyTextSettings(text, AsTextBox(master));
        // The copy of the master's automatic text box is the page's automatic copy.
        text->autoTextFlags = static_cast<std::uint16_t>((text->autoTextFlags & ~kAutomaticCopyFlag) |
                                                         ((AsTextBox(master)->boxFlags & kAutomaticTextBoxFlag)
                                                              ? kAutomaticCopyFlag
                                                              : 0));
    }
    if (GroupRecord* group = AsGroup(copy), *from = AsGroup(master); group && from) CopyGroupConstraint(group, from);
    if (ModuleItemRecord* module = AsModuleItem(copy), *from = AsModuleItem(master); module && from) {
        CopyModuleSettings(module, from);
    }
    OffsetItem(copy, (copyColumn - masterColumn) * PageWidth(), 0, false);
    if (GroupRecord* parent = GroupAt(copy->group)) UpdateGroupGeometry(parent);
    const std::uint16_t kept = kItemFlipHorizontal | kItemFlipVertical;
    copy->itemFlags = static_cast<std::uint16_t>((copy->itemFlags & ~kept) | (master->itemFlags & kept));
    copy->flags = static_cast<std::uint16_t>((copy->flags & ~kItemFlagMasterLeftEdge) |
                                             (master->flags & kItemFlagMasterLeftEdge));
}

namespace {

// The copy takes the master's picture settings, record, content tagged data
// and clipping, and, when the pictures differ, its picture data. Every copy
// is made before anything of the copy's own goes; false, with the copy as it
// was, when memory or scratch room is short.
bool CopyMasterPicture(PictureBoxRecord* picture, PictureBoxRecord* from) {
    Handle data = picture->content;
    bool handOver = false;
    if (PictureDiffers) {
        data = LoadPictureData(from);
        if (data != kNoHandle) {
            // The master keeps a scratch copy to reload its data from, so
            // that it may hand its own data over when no copy can be had;
            // when that copy cannot be written the master keeps its data.
            const bool reloadable = from->contentReference < 0 || WritePictureDataToScratch(from) == 0;
            if (!CheckScratchSpace(GetHandleSize(data)) || CloneHandleInPlace(&data) != 0) {
                if (!reloadable) return false;
                data = from->content;
                handOver = true;
            }
        }
    }
    Handle record = from->pictureRecord, tags = from->contentTaggedData;
    Handle clip = from->clippingType >= 2 ? from->clippingPath : kNoHandle;
    // A purged clipping path is read back into a handle of the copy's own.
    const bool clipPurged = from->clippingType >= 2 && clip == kNoHandle && from->clippingReference != 0;
    Handle* copies[] = {&record, &tags, &clip};
    for (std::size_t i = 0; i < std::size(copies); i++) {
        bool failed = false;
        if (copies[i] == &clip && clipPurged) {
            clip = ReadItemDiskCopy(from, kItemClippingPath);
            failed = clip == kNoHandle;
        } else {
            failed = *copies[i] != kNoHandle && CloneHandleInPlace(copies[i]) != 0;
        }
        if (failed) {
            *copies[i] = kNoHandle;
            for (std::size_t j = 0; j < i; j++) DisposeHandleAndClear(copies[j]);
            if (PictureDiffers && !handOver && data != kNoHandle) FreeHandle(data);
            return false;
        }
    }
    if (PictureDiffers) {
        if (picture->content != data) DisposeHandleAndClear(&picture->content);
        picture->content = data;
        // The scratch copy of the old data would be read back for the new.
        FreeItemDiskCopy(picture, kItemPictureData);
        if (handOver) from->content = kNoHandle;
    }
    SetMark(picture, kMarkPictureKnownEqual, true);
    std::memcpy(picture->pictureSettings, from->pictureSettings, sizeof picture->pictureSettings);
    picture->pictureFlags = static_cast<std::uint16_t>((picture->pictureFlags & ~kPictureSettingFlags) |
                                                       (from->pictureFlags & kPictureSettingFlags));
    SetPictureFileIdentity(picture, GetPictureFileIdentity(from));
    picture->pictureContentType = from->pictureContentType;
    picture->pictureStorageKind = from->pictureStorageKind;
    DisposeHandleAndClear(&picture->pictureRecord);
    picture->pictureRecord = record;
    DisposeHandleAndClear(&picture->contentTaggedData);
    picture->contentTaggedData = tags;
    // The copy's old path goes with its disk copy.
    DisposeHandleAndClear(&picture->clippingPath);
    FreeItemDiskCopy(picture, kItemClippingPath);
    // The clipping settings as the master's, with the copy's own path.
    std::memcpy(&picture->clipModuleTypeId, &from->clipModuleTypeId, sizeof(OutlineSettings));
    picture->clippingPath = clip;
    picture->clippingReference = 0;
    return true;
}

}  // namespace

void CopyMasterContent(ItemRecord* copy, ItemRecord* master) {
    if (!copy || !master || copy->kind != master->kind) return;
    if (TextBoxRecord* text = AsTextBox(copy)) {
        TextBoxRecord* source = AsTextBox(master);
        // A box that continues a chain holds no text of its own, but its
        // runaround still follows the master's.
        if (text->previousBox == kNoItem && DerefStory(text->content)) {
            const std::int32_t length = GetStoryLength(source->content);
            // Room for the text and for the data of the items anchored in it.
            std::int64_t bytes = static_cast<std::int64_t>(length + kCharactersPerScratchPage - 1) /
                                 kCharactersPerScratchPage * kTextPageSize;
            for (ItemRecord* anchored : GetAnchoredItems(source)) bytes += EstimateItemDataSize(anchored, true, true, false);
            if (!CheckScratchSpace(static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX)))) return;
            if (source->anchoredCount > 0) {
                CopyAnchoredItemsInto(text, source);
            } else {
                // The copy's own anchored items go with its old text.
                const StoryCopyHooks& stories = GetStoryCopyHooks();
                stories.clearStoryWithItems(text->content);
                if (length > 0) stories.insertStoryRange(text->content, 0, source->content, 0, length, true);
            }
            text->lineCount = 0;
        }
    } else if (PictureBoxRecord* picture = AsPictureBox(copy)) {
        if (!CopyMasterPicture(picture, AsPictureBox(master))) return;
    } else if (copy->kind == kItemModule) {
        // The module lets go of the copy's content before it takes the master's.
        Handle content = master->content;
        if (content != kNoHandle && CloneHandleInPlace(&content) != 0) return;
        ReleaseModuleContent(copy);
        copy->content = content;
    }
    const bool runsAround = ShapeInMask(copy->shape, kLineShapeMask) || copy->kind == kItemPlain ||
                            copy->kind == kItemTextBox || copy->kind == kItemPictureBox || copy->kind == kItemModule;
    if (!runsAround) return;
    Handle path = master->runaroundPath;
    if (path == kNoHandle && master->runaroundReference != 0) {
        // Purged: read back into a handle of the copy's own.
        path = ReadItemDiskCopy(master, kItemRunaroundPath);
        if (path == kNoHandle) return;
    } else if (path != kNoHandle && CloneHandleInPlace(&path) != 0) {
        return;
    }
    DisposeHandleAndClear(&copy->runaroundPath);
    copy->runaroundPath = path;
    FreeItemDiskCopy(copy, kItemRunaroundPath);
    copy->runaroundType = master->runaroundType;
    std::memcpy(copy->runaroundOutsets, master->runaroundOutsets, sizeof copy->runaroundOutsets);
    copy->runaroundWord = master->runaroundWord;
}

bool MasterSpreadsEqual(SpreadRecord* a, SpreadRecord* b) {
    if (!a || !b || a->masterItemCounter != b->masterItemCounter || CountSpreadPages(a) != CountSpreadPages(b)) {
        return false;
    }
    ItemRecord* x = ItemAt(a->next);
    ItemRecord* y = ItemAt(b->next);
    bool equal = true;
    for (; x && y && equal; x = ItemAt(x->next), y = ItemAt(y->next)) {
        equal = x->masterItemNumber == y->masterItemNumber && MasterAttributesEqual(x, y) &&
                MasterContentEqual(x, y, true) && SameChainLinks(x, y);
    }
    // The known-equal marks mean something only within one comparison.
    for (ItemRecord* item = ItemAt(b->next); item; item = ItemAt(item->next)) {
        if (AsPictureBox(item)) SetMark(item, kMarkPictureKnownEqual, false);
    }
    if (!equal || x || y) return false;
    for (std::int32_t i = 0; i < CountSpreadPages(a); i++) {
        if (!MarginsEqual(GetPageEntry(a, i), GetPageEntry(b, i)) ||
            !MasterGuidesEqual(GetPageEntry(b, i), GetPageEntry(a, i), 0)) {
            return false;
        }
    }
    return true;
}

bool MarginsEqual(const PageEntry* a, const PageEntry* b) {
    return a && b && a->topMargin == b->topMargin && a->bottomMargin == b->bottomMargin &&
           a->insideMargin == b->insideMargin && a->outsideMargin == b->outsideMargin && a->columns == b->columns &&
           a->gutter == b->gutter;
}

void CopyMargins(PageEntry* page, const PageEntry* master) {
    page->topMargin = master->topMargin;
    page->bottomMargin = master->bottomMargin;
    page->insideMargin = master->insideMargin;
    page->outsideMargin = master->outsideMargin;
    page->columns = master->columns;
    page->gutter = master->gutter;
}

bool MasterGuidesEqual(const PageEntry* page, const PageEntry* master, Fixed columnOffset) {
    const GuideSet own = ReadGuides(page->guides, true);
    const GuideSet wanted = ReadGuides(master->guides, false);
    if (own.vertical.size() != wanted.vertical.size() || own.horizontal.size() != wanted.horizontal.size()) return false;
    // Every master guide has its page guide: the same flags and further
    // fields, at its position (vertical guides moved with the page's column).
    auto matched = [](const std::vector<GuideEntry>& mine, const std::vector<GuideEntry>& masters, Fixed offset) {
        for (const GuideEntry& guide : masters) {
            bool found = false;
            for (const GuideEntry& entry : mine) {
                if (entry.flags == guide.flags && entry.viewWords[0] == guide.viewWords[0] &&
                    entry.viewWords[1] == guide.viewWords[1] && entry.position == guide.position + offset) {
                    found = true;
                    break;
                }
            }
            if (!found) return false;
        }
        return true;
    };
    return matched(own.vertical, wanted.vertical, columnOffset) && matched(own.horizontal, wanted.horizontal, 0);
}

namespace {

// Where guides changed the page is repainted, with the guide pixels along
// its edges (a guide stands a pixel or so right of or below its position).
void InvalidatePageGuides(const PageEntry* page) {
    if (!CurrentDocument) return;
    for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
        SpreadRecord* spread = GetSpreadListEntry(k);
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
            if (GetPageEntry(spread, i) != page) continue;
            const Fixed scale = CurrentDocument->settings.viewScale;
            auto pixels = [scale](Fixed c) { return static_cast<std::int16_t>(FixedMultiply(c, scale) >> 16); };
            const ShortRect area = {static_cast<std::int16_t>(pixels(page->rect.left) - 1),
                                    static_cast<std::int16_t>(pixels(page->rect.top) - 1),
                                    static_cast<std::int16_t>(pixels(page->rect.right) + 3),
                                    static_cast<std::int16_t>(pixels(page->rect.bottom) + 3)};
            InvalidateSpreadArea(GetItemSpreadIndex(spread), area);
            return;
        }
    }
}

bool SameGuides(const GuideSet& a, const GuideSet& b) {
    auto same = [](const std::vector<GuideEntry>& x, const std::vector<GuideEntry>& y) {
        return x.size() == y.size() &&
               (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(GuideEntry)) == 0);
    };
    return same(a.vertical, b.vertical) && same(a.horizontal, b.horizontal);
}

}  // namespace

void CopyMasterGuides(PageEntry* page, const PageEntry* master, Fixed columnOffset) {
    if (page->guides == kNoHandle) page->guides = NewGuideList();
    const GuideSet own = ReadGuides(page->guides, false);
    const GuideSet from = ReadGuides(master->guides, false);
    // The page's master guides are overwritten in place by the master's,
    // in order; those the master no longer has go, its further ones are
    // added after the page's guides of their direction. The page's own
    // guides keep their places.
    auto merge = [](const std::vector<GuideEntry>& mine, const std::vector<GuideEntry>& masters, Fixed offset) {
        std::vector<GuideEntry> result;
        std::size_t next = 0;
        for (const GuideEntry& entry : mine) {
            if (!(entry.flags & kMasterGuideFlag)) {
                result.push_back(entry);
            } else if (next < masters.size()) {
                GuideEntry taken = masters[next++];
                taken.position += offset;
                taken.flags |= kMasterGuideFlag;
                result.push_back(taken);
            }
        }
        for (; next < masters.size(); next++) {
            GuideEntry taken = masters[next];
            taken.position += offset;
            taken.flags |= kMasterGuideFlag;
            result.push_back(taken);
        }
        return result;
    };
    GuideSet result;
    result.vertical = merge(own.vertical, from.vertical, columnOffset);
    result.horizontal = merge(own.horizontal, from.horizontal, 0);
    if (SameGuides(own, result)) return;
    WriteGuides(page->guides, result);
    InvalidatePageGuides(page);
}

bool PageDataEqual(const PageEntry* page, const PageEntry* master) { return HandlesEqual(page->taggedData, master->taggedData); }

namespace {

struct TaggedEntryView {
    std::int32_t at;
    std::int32_t size;
    std::uint32_t tag;
};

// The entries of a well-formed list; a malformed tail is ignored.
std::vector<TaggedEntryView> ListEntries(Handle list) {
    std::vector<TaggedEntryView> entries;
    if (list == kNoHandle) return entries;
    const std::int32_t size = GetHandleSize(list);
    const auto* bytes = DerefHandleAs<std::uint8_t>(list);
    for (std::int32_t at = 0; at + 12 <= size;) {
        std::uint32_t length = 0, tag = 0;
        std::memcpy(&length, bytes + at, 4);
        std::memcpy(&tag, bytes + at + 4, 4);
        // {data length, tag, 3, data padded to even}
        if (length > static_cast<std::uint32_t>(size - at - 12)) break;
        const std::int32_t entrySize = 12 + static_cast<std::int32_t>((length + 1) & ~1u);
        if (at + entrySize > size) break;
        entries.push_back({at, entrySize, tag});
        at += entrySize;
    }
    return entries;
}

}  // namespace

void CopyMasterPageData(PageEntry* page, const PageEntry* master) {
    if (master->taggedData == kNoHandle) return;
    for (const TaggedEntryView& entry : ListEntries(master->taggedData)) {
        // The master's entry fills a missing tag, or replaces the page's own
        // entry when its tag says so (bit 31).
        const std::vector<TaggedEntryView> own = ListEntries(page->taggedData);
        const TaggedEntryView* present = nullptr;
        for (const TaggedEntryView& mine : own) {
            if (((mine.tag ^ entry.tag) & ~kTagFlagBit) == 0) present = &mine;
        }
        if (present && !(entry.tag & kTagFlagBit)) continue;
        const std::vector<std::uint8_t> bytes(DerefHandleAs<std::uint8_t>(master->taggedData) + entry.at,
                                              DerefHandleAs<std::uint8_t>(master->taggedData) + entry.at + entry.size);
        if (page->taggedData == kNoHandle) {
            if (CopyBytesToNewHandle(bytes.data(), &page->taggedData, entry.size) != 0) page->taggedData = kNoHandle;
            continue;
        }
        const std::int32_t old = GetHandleSize(page->taggedData);
        const std::int32_t removed = present ? present->size : 0;
        const std::int32_t grown = old - removed + entry.size;
        if (grown > old && !ResizeHandle(page->taggedData, grown)) continue;  // the page keeps its own
        auto* list = DerefHandleAs<std::uint8_t>(page->taggedData);
        if (present) {
            // The replaced entry goes; the master's value is stored at the end.
            std::memmove(list + present->at, list + present->at + removed,
                         static_cast<std::size_t>(old - present->at - removed));
        }
        std::memcpy(list + old - removed, bytes.data(), static_cast<std::size_t>(entry.size));
        if (grown < old) ResizeHandle(page->taggedData, grown);
    }
}
