#include "plugins/published_copies.h"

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
bool gBusy = false;

// The key found by FindPublishedKey.
union ResultCell {
    GuideCopyKey guide;
    HJCopyKey hj;
    StyleSheetCopyKey style;
    ItemRecord* item;
} gResult;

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
Handle HostGuideList(const GuideCopyKey& key) { return GetGuideListEntry(key.number, key.spread); }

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

template <typename T>
void PutAt(std::uint8_t* base, int offset, T value) {
    std::memcpy(base + offset, &value, sizeof value);
}

// Not built: the paragraph attributes at 40 (their converter is not built)
// and the write-back of a style sheet copy; the copy carries the flags, the
// character attributes, the words and the name.
bool PublishHostStyle(const StyleSheetCopyKey& key, void* copy) {
    ParaStyleRecord style{};
    if (!GetStyleSheetEntry(key.index, &style, 1)) return false;
    if (style.tabs != kNoHandle) FreeHandle(style.tabs);  // the caller's copy of the tab list
    auto* out = static_cast<std::uint8_t*>(copy);
    const StyleSheetHeader& h = style.header;
    PutAt<std::uint16_t>(out, 0, PublishStyleFlags(h.workingNumber, h.flags));
    CharAttributeSet chars = style.ownChars;
    if (style.charStyle != kOwnCharStyle) {
        CharStyleRecord character{};
        const std::int32_t number = style.charStyle == 0 ? 1 : style.charStyle;
        if (GetStyleSheetEntry(number - 1, &character, 0)) chars = character.attributes;
    }
    PublishCharAttributes(reinterpret_cast<const std::uint8_t*>(&chars), out + 2);
    PutAt<std::uint16_t>(out, 288, h.keyCode);
    PutAt<std::uint16_t>(out, 290, static_cast<std::uint16_t>(h.keyModifiers | (h.keyScanCode << 8)));
    PutAt<std::int16_t>(out, 292, h.basedOn);
    PutAt<std::int16_t>(out, 298, h.nextStyle);
    PutAt<std::uint16_t>(out, 300, static_cast<std::uint16_t>(h.carried[1]));
    out[302] = static_cast<std::uint8_t>(style.carried86);
    std::memcpy(out + 306, h.name, kStyleNameBytes);
    out[306 + kStyleNameBytes - 1] = 0;
    return true;
}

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
        return PublishGuideList(host, copy) == 0;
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
        if (host != kNoHandle) GuideListFromPublished(GuideHandleOf(node), host);
        break;
    }
    case kCopyHJRecord: WriteBackHJ(node.hj, node.copy); break;
    default: break;  // style sheets (see PublishHostStyle) and items write nothing back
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

bool PublishedCopiesBusy() { return gBusy; }

void FreeAllPublishedCopies() {
    Remove([](const CopyNode&) { return true; });
    gBusy = false;
}
