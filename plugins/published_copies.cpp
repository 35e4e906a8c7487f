#include "plugins/published_copies.h"

#include <algorithm>
#include <cstring>

#include "model/document.h"
#include "model/item.h"
#include "plugins/box_record_services.h"
#include "plugins/document_entries.h"
#include "plugins/hj_entries.h"
#include "plugins/item_entries.h"
#include "plugins/older_interface_bridge.h"
#include "plugins/published_box_records.h"
#include "plugins/published_records.h"
#include "plugins/style_sheet_entries.h"
#include "text/style_records.h"
#include "vennar_published_records.h"

namespace published_copies_state {
bool busy = false;
bool any = false;
}  // namespace published_copies_state

namespace {

// One copy. The key keeps the kind's fields; an item is named by its
// address, a native word.
struct CopyNode {
    std::int16_t kind;
    GuideCopyKey guide;
    HJCopyKey hj;
    StyleSheetCopyKey style;
    ItemRecord* item;
    void* copy;
    CopyNode* next;
};

constexpr std::int32_t kEmptyGuideCopyBytes = 18;

CopyNode* gHead = nullptr;
CopyNode* gTail = nullptr;
bool& gBusy = published_copies_state::busy;

void NoteList() { published_copies_state::any = gHead != nullptr; }

// The key found by FindPublishedKey.
union ResultCell {
    GuideCopyKey guide;
    HJCopyKey hj;
    StyleSheetCopyKey style;
    ItemRecord* item;
} gResult;

std::uint16_t Load16(const std::uint8_t* base, int offset) {
    std::uint16_t value;
    std::memcpy(&value, base + offset, 2);
    return value;
}
void Store16(std::uint8_t* base, int offset, std::uint16_t value) { std::memcpy(base + offset, &value, 2); }

bool SameKey(const CopyNode& node, std::int16_t kind, const void* key) {
    if (node.kind != kind) return false;
    switch (kind) {
    case kCopyGuideList: {
        GuideCopyKey k;
        std::memcpy(&k, key, sizeof k);
        return node.guide.number == k.number && node.guide.selector == k.selector &&
               (node.guide.spread != 0) == (k.spread != 0);
    }
    case kCopyHJRecord: {
        HJCopyKey k;
        std::memcpy(&k, key, sizeof k);
        return +node.hj.index == +k.index && +node.hj.list == +k.list;
    }
    case kCopyStyleSheet: {
        StyleSheetCopyKey k;
        std::memcpy(&k, key, sizeof k);
        return +node.style.index == +k.index;
    }
    default: return node.item == key;
    }
}

// The host's guide list the key names (checked), or none.
// Not built: the document's page-lookup selector switched to the key's
// selector byte while the list is fetched (the document record has no
// such selector yet); the byte tells copies apart only.
Handle HostGuideList(const GuideCopyKey& key) { return GetDocumentGuideList(key.number, key.spread); }

Handle GuideHandleOf(const CopyNode& node) {
    Handle handle;
    std::memcpy(&handle, node.copy, sizeof handle);
    return handle;
}

// ---- H&J records in their published layout ------------------------------------------

// Bits 0-7 the number value (at most 127), 8-12 the flag bits 8-12, 13-14
// the flag bits 14-15.
std::uint16_t PublishStyleFlags(std::uint16_t number, std::uint16_t flags) {
    return static_cast<std::uint16_t>(PublishStyleIndex(number) | (flags & 0x1F00) | ((flags >> 1) & 0x6000));
}

void PublishHJ(const HJRecord& hj, std::uint8_t* out) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(&hj);
    const std::uint16_t flags = PublishStyleFlags(hj.workingNumber, hj.flags);
    std::memcpy(out, &flags, 2);
    out[2] = in[14];
    out[3] = in[15];
    std::memcpy(out + 4, in + 4, 10);
    std::memcpy(out + 16, in + 16, 32);
    std::memcpy(out + 48, hj.name, kStyleNameBytes);
    out[48 + kStyleNameBytes - 1] = 0;
}

// Into the existing record, so that the flag bits 0-7 keep their value.
void HJFromPublished(const std::uint8_t* published, HJRecord* hj) {
    auto* out = reinterpret_cast<std::uint8_t*>(hj);
    std::uint16_t word;
    std::memcpy(&word, published, 2);
    hj->workingNumber = word & 0x00FF;
    hj->flags = static_cast<std::uint16_t>((hj->flags & 0x00FF) | (word & 0x1F00));
    std::memcpy(out + 4, published + 4, 10);
    out[14] = published[2];
    out[15] = published[3];
    std::memcpy(out + 16, published + 16, 32);
    std::memcpy(hj->name, published + 48, kStyleNameBytes);
    hj->name[kStyleNameBytes - 1] = 0;
}

bool PublishHostHJ(const HJCopyKey& key, void* copy) {
    HJRecord hj{};
    if (GetHJRecord(key.index, &hj, key.list) != 0) return false;
    PublishHJ(hj, static_cast<std::uint8_t*>(copy));
    return true;
}

void WriteBackHJ(const HJCopyKey& key, const void* copy) {
    HJRecord hj{};
    if (GetHJRecord(key.index, &hj, key.list) != 0) return;
    HJFromPublished(static_cast<const std::uint8_t*>(copy), &hj);
    ReplaceHJRecord(key.index, &hj, key.list);
}

// ---- Style sheets -------------------------------------------------------------------


// The paragraph style records are read byte by byte in their stored
// layout: name (64), W1, W2, number, flags, W3, sequence word, a 32-bit
// value, W4, a word, the character style number, B1 and a byte, the tab
// resource id, tab count and handle, the paragraph attributes (92 bytes at
// 96) and the style's own character attributes (56 bytes at 188).
constexpr int kPublishedParaAttributes = 40;
constexpr int kPublishedStyleName = 306;
constexpr int kPublishedTabs = kPublishedParaAttributes + 88;
constexpr int kMostPublishedTabs = 20;

// A paragraph attribute block (92 bytes) in its published layout (248),
// with the stops given in place of those of its tab list (fillers after).
void PublishParaAttributes(const std::uint8_t* in, std::uint8_t* out, const TabStop* stops, std::int32_t count) {
    std::memset(out, 0, 248);
    std::memcpy(out, in, 8);  // the first two bytes and the six single bytes
    out[10] = in[8];          // the low byte of field N
    out[11] = in[11];         // language
    std::memcpy(out + 12, in + 12, 24);
    std::memcpy(out + 36, in + 40, 4);  // U
    std::uint8_t reference[4] = {1, 0, in[44], in[45]};
    out[40] = PublishLineStyle(reference, true);
    out[41] = PublishColorId(static_cast<std::int16_t>(Load16(in, 46)));
    std::memcpy(out + 42, in + 48, 20);
    reference[2] = in[68];
    reference[3] = in[69];
    out[62] = PublishLineStyle(reference, true);
    out[63] = PublishColorId(static_cast<std::int16_t>(Load16(in, 70)));
    std::memcpy(out + 64, in + 72, 16);
    const TabStop filler{0, '.', 0x2020, -1};
    for (std::int32_t i = 0; i < kMostPublishedTabs; ++i)
        std::memcpy(out + 88 + 8 * i, i < count ? &stops[i] : &filler, sizeof(TabStop));
}

// Inward without tab registration: the tab list index becomes none.
void ParaAttributesFromPublished(const std::uint8_t* published, std::uint8_t* in) {
    std::memset(in, 0, 92);
    std::memcpy(in, published, 8);
    const auto n = static_cast<std::int16_t>(static_cast<std::int8_t>(published[10]));
    std::memcpy(in + 8, &n, 2);
    in[11] = published[11];
    std::memcpy(in + 12, published + 12, 24);
    const std::int32_t t = -1;
    std::memcpy(in + 36, &t, 4);
    std::memcpy(in + 40, published + 36, 4);
    auto entry = [](std::uint8_t code) { return static_cast<std::uint16_t>(code < 128 ? code : code - 123); };
    Store16(in, 44, entry(published[40]));
    Store16(in, 46, ColorIdFromPublished(published[41]));
    std::memcpy(in + 48, published + 42, 20);
    Store16(in, 68, entry(published[62]));
    Store16(in, 70, ColorIdFromPublished(published[63]));
    std::memcpy(in + 72, published + 64, 16);
    Store16(in, 88, 0xFFFF);
}

// The published character attributes (38 bytes) into an attribute block:
// the words the layout lacks become 0, the script byte follows the font.
void CharAttributesFromPublished(const std::uint8_t* published, std::uint8_t* in) {
    std::memset(in, 0, 56);
    std::memcpy(in, published, 12);
    Store16(in, 12, ColorIdFromPublished(published[12]));
    const std::uint8_t shade = published[13];
    Store16(in, 14, static_cast<std::uint16_t>((shade & 0x03) | (((shade >> 5) & 0x07) << 2)));
    std::memcpy(in + 16, published + 14, 24);
    const auto font = static_cast<std::int16_t>(Load16(in, 0));
    in[42] = font < 0x4000 ? 0 : static_cast<std::uint8_t>(((font - 0x4000) >> 9) + 1);
}

// The stops of a style's own tab list, at most 20.
std::int32_t StyleTabs(const ParaStyleRecord& style, TabStop* stops) {
    if (style.tabs == kNoHandle) return 0;
    const std::int32_t held = GetHandleSize(style.tabs) / static_cast<std::int32_t>(sizeof(TabStop));
    const std::int32_t count = std::min<std::int32_t>({style.tabCount, held, kMostPublishedTabs});
    if (count > 0) std::memcpy(stops, DerefHandle(style.tabs), static_cast<std::size_t>(count) * sizeof(TabStop));
    return std::max<std::int32_t>(count, 0);
}

// The paragraph style sheet of the index, a copy the caller frees with
// FreeStyleCopy (its tab list is the caller's own).
bool ReadStyle(std::uint16_t index, ParaStyleRecord* style) { return GetStyleSheetEntry(index, style, 1) != 0; }
void FreeStyleCopy(ParaStyleRecord* style) {
    if (style->tabs != kNoHandle) FreeHandle(style->tabs);
    style->tabs = kNoHandle;
}

bool PublishHostStyle(const StyleSheetCopyKey& key, void* copy) {
    ParaStyleRecord style{};
    if (!ReadStyle(key.index, &style)) return false;
    const auto* in = reinterpret_cast<const std::uint8_t*>(&style);
    auto* out = static_cast<std::uint8_t*>(copy);
    std::memset(out, 0, kStyleSheetCopyBytes);
    Store16(out, 0, PublishStyleFlags(Load16(in, 68), Load16(in, 70)));
    // The character attributes of its character style (0 taken as 1), or
    // the style's own.
    CharAttributeSet chars = style.ownChars;
    if (style.charStyle != kOwnCharStyle) {
        CharStyleRecord character{};
        const std::int32_t number = style.charStyle == 0 ? 1 : style.charStyle;
        if (GetStyleSheetEntry(number - 1, &character, 0)) chars = character.attributes;
    }
    PublishCharAttributes(reinterpret_cast<const std::uint8_t*>(&chars), out + 2);
    TabStop stops[kMostPublishedTabs];
    const std::int32_t count = StyleTabs(style, stops);
    PublishParaAttributes(in + 96, out + kPublishedParaAttributes, stops, count);
    std::memcpy(out + 288, in + 64, 4);  // W1, W2
    std::memcpy(out + 292, in + 72, 2);  // W3
    std::memcpy(out + 298, in + 74, 2);  // sequence word
    std::memcpy(out + 300, in + 80, 2);  // W4
    out[302] = in[86];                   // B1
    std::memcpy(out + kPublishedStyleName, style.header.name, kStyleNameBytes);
    out[kPublishedStyleName + kStyleNameBytes - 1] = 0;
    FreeStyleCopy(&style);
    return true;
}

}  // namespace

// A published record into the style of its index; the style's character
// style stays, its own attributes take the record's unless the flags' low
// byte is 1. The name is read up to its end (at most 63 characters), so a
// module's record need not hold all 64 bytes of the field.
std::uint32_t WritePublishedStyleSheet(std::uint16_t index, const void* record) {
    ParaStyleRecord style{};
    if (!record || !ReadStyle(index, &style)) return 0;
    const auto* published = static_cast<const std::uint8_t*>(record);
    auto* out = reinterpret_cast<std::uint8_t*>(&style);
    const std::uint16_t word = Load16(published, 0);
    const char* name = reinterpret_cast<const char*>(published + kPublishedStyleName);
    std::memset(style.header.name, 0, kStyleNameBytes);
    std::memcpy(style.header.name, name, strnlen(name, kStyleNameBytes - 1));
    std::memcpy(out + 64, published + 288, 4);
    Store16(out, 68, word & 0x00FF);
    Store16(out, 70, static_cast<std::uint16_t>((Load16(out, 70) & 0x00FF) | (word & 0x1F00)));
    std::memcpy(out + 72, published + 292, 2);
    std::memcpy(out + 74, published + 298, 2);
    std::memcpy(out + 80, published + 300, 2);
    Store16(out, 82, 0);
    ParaAttributesFromPublished(published + kPublishedParaAttributes, out + 96);
    if ((word & 0x00FF) != 1) CharAttributesFromPublished(published + 2, out + 188);
    // The stops up to the first empty one become the style's tab list.
    std::int32_t count = 0;
    while (count < kMostPublishedTabs) {
        TabStop stop;
        std::memcpy(&stop, published + kPublishedTabs + 8 * count, sizeof stop);
        if (stop.position < 0) break;
        ++count;
    }
    style.tabResource = 0;
    style.tabCount = static_cast<std::uint16_t>(count);
    const auto bytes = static_cast<std::int32_t>(count * sizeof(TabStop));
    if (count == 0) {
        FreeStyleCopy(&style);
    } else if (style.tabs == kNoHandle ? (style.tabs = AllocateHandle(bytes)) == kNoHandle
                                       : !ResizeHandle(style.tabs, bytes)) {
        FreeStyleCopy(&style);
        return 0;  // out of memory: the style stays as it was
    }
    if (count > 0) std::memcpy(DerefHandle(style.tabs), published + kPublishedTabs, static_cast<std::size_t>(bytes));
    // The style takes its own copy of the tab list: ours is freed after.
    const std::uint32_t written = ReplaceStyleSheetEntry(index, &style, 1, 1);
    FreeStyleCopy(&style);
    return written;
}

namespace {

void WriteBackStyle(const StyleSheetCopyKey& key, const void* copy) { WritePublishedStyleSheet(key.index, copy); }

// ---- Filling, writing back ----------------------------------------------------------

bool Fill(CopyNode& node) {
    switch (node.kind) {
    case kCopyGuideList: {
        const Handle host = HostGuideList(node.guide);
        const Handle copy = GuideHandleOf(node);
        if (host == kNoHandle) {
            // No such list: an empty published list (counts 0).
            if (GetHandleSize(copy) < 4 && !ResizeHandle(copy, kEmptyGuideCopyBytes)) return false;
            std::memset(DerefHandle(copy), 0, 4);
            return true;
        }
        // Published in the modules' order: horizontal guides first.
        return PublishGuideList(host, copy) == 0 && SwapGuideGroups(copy);
    }
    case kCopyHJRecord: return PublishHostHJ(node.hj, node.copy);
    case kCopyStyleSheet: return PublishHostStyle(node.style, node.copy);
    default: {
        auto* box = static_cast<PublishedBoxRecord*>(node.copy);
        ReleaseBoxRecordHandles(box);
        std::memset(box, 0, kItemCopyBytes);
        return GetItemBoxRecord(box, node.item, 0) != nullptr;
    }
    }
}

void WriteBack(const CopyNode& node) {
    switch (node.kind) {
    case kCopyGuideList: {
        const Handle host = HostGuideList(node.guide);
        // The module's order back into the document's; the copy is left
        // as the module wrote it.
        const Handle copy = GuideHandleOf(node);
        if (host != kNoHandle && SwapGuideGroups(copy)) {
            GuideListFromPublished(copy, host);
            SwapGuideGroups(copy);
        }
        break;
    }
    case kCopyHJRecord: WriteBackHJ(node.hj, node.copy); break;
    case kCopyStyleSheet: WriteBackStyle(node.style, node.copy); break;
    default: break;  // an item copy writes nothing back
    }
}

void FreeNode(CopyNode* node) {
    if (node->kind == kCopyGuideList) {
        const Handle handle = GuideHandleOf(*node);
        if (handle != kNoHandle) FreeHandle(handle);
    } else if (node->kind == kCopyItem) {
        ReleaseBoxRecordHandles(static_cast<PublishedBoxRecord*>(node->copy));
    }
    FreePointer(node->copy);
    delete node;
}

bool Matches(const CopyNode& node, std::int16_t kind) { return kind == kCopyAllKinds || node.kind == kind; }

// Unlinks and frees the nodes the test picks, keeping the tail on the last
// node left.
template <typename Pick>
void Remove(Pick pick) {
    CopyNode* previous = nullptr;
    for (CopyNode* node = gHead; node;) {
        CopyNode* next = node->next;
        if (pick(*node)) {
            (previous ? previous->next : gHead) = next;
            FreeNode(node);
        } else {
            previous = node;
        }
        node = next;
    }
    gTail = previous;
    NoteList();
}

std::int32_t CopyBytes(std::int16_t kind) {
    switch (kind) {
    case kCopyGuideList: return static_cast<std::int32_t>(sizeof(Handle));
    case kCopyHJRecord: return kHJCopyBytes;
    case kCopyStyleSheet: return kStyleSheetCopyBytes;
    default: return kItemCopyBytes;
    }
}

}  // namespace

void* GetPublishedCopy(std::int16_t kind, const void* key) {
    if (kind < kCopyGuideList || kind > kCopyItem || (!key && kind != kCopyItem)) return nullptr;
    for (CopyNode* node = gHead; node; node = node->next)
        if (SameKey(*node, kind, key)) return node->copy;
    if (kind == kCopyItem && !IsValidItem(static_cast<ItemRecord*>(const_cast<void*>(key)))) return nullptr;

    auto* node = new CopyNode{};
    node->kind = kind;
    switch (kind) {
    case kCopyGuideList: std::memcpy(&node->guide, key, sizeof node->guide); break;
    case kCopyHJRecord: std::memcpy(&node->hj, key, sizeof node->hj); break;
    case kCopyStyleSheet: std::memcpy(&node->style, key, sizeof node->style); break;
    default: node->item = static_cast<ItemRecord*>(const_cast<void*>(key)); break;
    }
    node->copy = AllocatePointerClear(CopyBytes(kind));
    bool made = node->copy != nullptr;
    if (made && kind == kCopyGuideList) {
        // Sized from the host's list (4 bytes and 14 a guide); 18 bytes
        // without one.
        const Handle host = HostGuideList(node->guide);
        std::int32_t size = kEmptyGuideCopyBytes;
        if (host != kNoHandle) {
            GuideListHeader header;
            std::memcpy(&header, DerefHandle(host), sizeof header);
            size = 4 + (header.verticalCount + header.horizontalCount) * static_cast<std::int32_t>(sizeof(PublishedGuide));
        }
        const Handle guides = AllocateHandleClear(size);
        std::memcpy(node->copy, &guides, sizeof guides);
        made = guides != kNoHandle;
    }
    if (made) made = Fill(*node);
    if (!made) {
        if (node->copy) FreeNode(node);
        else delete node;
        return nullptr;
    }
    (gTail ? gTail->next : gHead) = node;
    gTail = node;
    NoteList();
    return node->copy;
}

const void* FindPublishedKey(std::int16_t kind, const void* copy) {
    for (CopyNode* node = gHead; node; node = node->next) {
        if (node->kind != kind || node->copy != copy) continue;
        switch (kind) {
        case kCopyGuideList: gResult.guide = node->guide; break;
        case kCopyHJRecord: gResult.hj = node->hj; break;
        case kCopyStyleSheet: gResult.style = node->style; break;
        default: gResult.item = node->item; break;
        }
        return &gResult;
    }
    return nullptr;
}

std::uintptr_t ResolveItemReference(std::uintptr_t* reference) {
    if (!reference || !gHead) return 0;
    const void* found = FindPublishedKey(kCopyItem, reinterpret_cast<const void*>(*reference));
    if (!found) return 0;
    ItemRecord* item = *static_cast<ItemRecord* const*>(found);
    if (!IsValidItem(item)) return 0;
    *reference = reinterpret_cast<std::uintptr_t>(item);
    return *reference;
}

ItemRecord* ReferencedLiveItem(std::uintptr_t reference) {
    ResolveItemReference(&reference);
    auto* item = reinterpret_cast<ItemRecord*>(reference);
    return IsValidItem(item) ? item : nullptr;
}

// True when the item is a live item on one of the document's spreads (a
// spread of its list, masters too).
bool IsItemOfDocument(ItemRecord* item, std::int16_t slot) {
    if (!item || !IsValidItem(item)) return false;
    const DocumentRecord* document = GetDocumentRecord(slot);
    if (!document) return false;
    const ItemRef spread = item->spread;
    std::int32_t size = 0;
    const auto* refs = static_cast<const std::uint8_t*>(DerefHandleWithSize(document->spreadList, &size));
    for (std::int32_t at = 0; refs && at + 4 <= size; at += 4) {
        ItemRef ref = kNoItem;
        std::memcpy(&ref, refs + at, sizeof ref);
        if (ref == spread && SpreadAt(ref)) return true;
    }
    return false;
}

void RefreshPublishedCopies(std::int16_t kind) {
    if (gBusy) return;
    gBusy = true;
    for (CopyNode* node = gHead; node; node = node->next) {
        if (!Matches(*node, kind)) continue;
        if (node->kind == kCopyItem && !IsValidItem(node->item)) continue;
        Fill(*node);
    }
    gBusy = false;
}

void WriteBackPublishedCopies(std::int16_t kind) {
    if (gBusy || !gHead) return;
    gBusy = true;
    ApplyRecordStateToHost();
    for (CopyNode* node = gHead; node; node = node->next)
        if (Matches(*node, kind)) WriteBack(*node);
    gBusy = false;
}

void DropPublishedCopies(std::int16_t kind) {
    if (gBusy || !gHead) return;
    gBusy = true;
    Remove([kind](const CopyNode& node) { return kind == kCopyAllKinds ? node.kind != kCopyItem : node.kind == kind; });
    gBusy = false;
}

void FreeAllPublishedCopies() {
    Remove([](const CopyNode&) { return true; });
    gBusy = false;
}
