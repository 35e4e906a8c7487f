#include "model/item_delete.h"
#include "model/undo_recording.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>
#include "callbacks/callback_registry.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/model_strings.h"
#include "model/page_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "system/sound/sound.h"
#include "system/window/window.h"
#include "text/text_chain.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

Handle DeletionUndoRecord = kNoHandle;

namespace {

ItemDeleteHooks DeleteHooks;

bool StoreUndoCopy() {
    return DeleteHooks.storeUndoCopy && DeleteHooks.storeUndoCopy(kClipboardDocumentSlot, kUndoDeletionSpread);
}

// The caution alert with OK and Cancel that shows a question of the list; true for OK.
bool AskCautionQuestion(std::int16_t entry) {
    SetAlertTextsFromList(0, entry, 0, 0);
    return AlertWithWarningIcon(kAlertCaution, nullptr) == kAlertButtonOk;
}


struct DeleteCallbackRecord {
    std::uint32_t words[2];
    ItemRecord* item;
    std::uint8_t veto;
};

constexpr std::int32_t kLargestItemRecord = sizeof(PictureBoxRecord);
// The shredder's sound: resource "SND" 128, a PCM wave.
constexpr FourCharCode kShredSoundType = 'S' | 'N' << 8 | 'D' << 16;
constexpr std::int16_t kShredSoundId = 128;
constexpr std::uint16_t kUndoFlagBits = 0xFC00;

// Modules are told of the deletion and may take over its animation.
void NotifyDeletion(ItemRecord* item, bool confirmed) {
    DeletionCallbackRecord record{};
    record.confirmed = 1;
    record.asked = confirmed ? 1 : 0;
    record.item = item;
    DispatchModuleCallback(kTargetEveryone, kCallbackDeletionNotice, &record);
    const std::uint16_t shredKeys = kModifierAlt | kModifierShift;
    if (record.answer == 0 && (EventModifiers & shredKeys) == shredKeys &&
        SettingsReadNumber(0, SettingName(kSettingPreferences), SettingName(kSettingHumour), kDefaultHumour) != 0) {
        ShredItem(item);
    }
}

// Where the deleted item stood, for the undo of the deletion.
void FillUndoRecord(ItemRecord* item, std::uint16_t extraFlags) {
    auto* record = DerefHandleAs<TextBoxRecord>(DeletionUndoRecord);
    record->cacheFlags = static_cast<std::uint16_t>((record->cacheFlags & ~kUndoFlagBits) | extraFlags);
    PageLocation location;
    LocateItemPage(&location, item, true);
    record->contentReference = location.pageNumber < kOnNoPage ? location.pageNumber : location.pageIndex;
    ItemRecord* before = nullptr;
    if (GroupRecord* group = AsGroup(item)) {
        ItemRecord* front = GetFrontMember(group);
        before = front ? GetPreviousItem(front, true) : nullptr;
    } else {
        before = GetPreviousItem(item, true);
    }
    record->next = RefOf(before);
    record->group = item->group;
    GroupRecord* parent = GroupAt(item->group);
    if (parent) {
        if (parent->groupFlags & kGroupConstrained) record->cacheFlags |= kUndoParentConstrained;
        if (parent->memberCount == 2) {
            // The parent will be dissolved: the member that remains stands for it.
            ItemRecord* other = GetOtherMember(parent, item);
            record->group = RefOf(other);
            if (other && other->kind == kItemGroup) record->cacheFlags |= kUndoRemainingIsGroup;
            if (parent->group != kNoItem) record->cacheFlags |= kUndoParentHasParent;
        }
    }
    if (TextBoxRecord* box = AsTextBox(item)) {
        record->nextBox = box->nextBox;
        record->previousBox = box->previousBox;
    } else {
        record->nextBox = record->previousBox = kNoItem;
    }
    if (ShapeInMask(item->shape, kStraightLineMask)) {
        record->geometry.ends[0] = item->geometry.ends[0];
        record->geometry.ends[1] = item->geometry.ends[1];
    } else {
        GetModelItemShapeRect(item, &record->geometry.box, false);
    }
    record->itemNumber = item->itemNumber;
    record->kind = item->kind;
    record->shape = item->shape;
}

}  // namespace

void NoteTableChangeTool(bool otherTool) {
    if (DeletionUndoRecord == kNoHandle || GetHandleSize(DeletionUndoRecord) != kLargestItemRecord) {
        DisposeHandleAndClear(&DeletionUndoRecord);
        DeletionUndoRecord = AllocateHandleClear(kLargestItemRecord);
    }
    auto* record = DerefHandleAs<TextBoxRecord>(DeletionUndoRecord);
    if (!record) return;
    record->cacheFlags = static_cast<std::uint16_t>(otherTool ? record->cacheFlags | kUndoToolSwitched
                                                              : record->cacheFlags & ~kUndoToolSwitched);
}

bool CheckChainsBeforeDelete(ItemRecord* root, ItemRecord* group, bool* asked) {
    GroupRecord* g = AsGroup(group);
    if (!g) return false;
    auto outside = [&](ItemRef ref) {
        ItemRecord* other = ItemAt(ref);
        return other && other != root && !IsItemInGroup(other, root);
    };
    auto confirm = [&]() {
        if (*asked) return true;
        if (!AskCautionQuestion(kQuestionDeleteLinkedBoxes)) return false;
        *asked = true;
        return true;
    };
    for (std::int16_t i = static_cast<std::int16_t>(g->memberCount - 1); i >= 0; i--) {
        ItemRecord* member = GetGroupMember(g, i);
        if (!member) continue;
        if (member->kind == kItemGroup) {
            if (CheckChainsBeforeDelete(root, member, asked)) return true;
            continue;
        }
        TextBoxRecord* box = AsTextBox(member);
        if (!box) continue;
        if (outside(box->previousBox)) {
            if (!confirm()) return true;
            UnlinkTextBox(box, 1, true);
        }
        if (outside(box->nextBox)) {
            if (!confirm()) return true;
            UnlinkTextBox(box, 2, true);
        }
    }
    return false;
}

std::int32_t NextShredStripLeft(std::uint32_t* seed, const ShortRect& area, const ShredPlan& plan) {
    *seed = *seed * 1103515245u + 12345u;
    return area.left + static_cast<std::int32_t>((*seed & 0xFFFF) % static_cast<std::uint32_t>(plan.lastOffset + 1));
}

ShredPlan PlanShred(const ShortRect& area, std::uint32_t seed) {
    ShredPlan plan;
    const std::int32_t w = area.right - area.left, h = area.bottom - area.top;
    plan.stripWidth = std::max<std::int32_t>(5, w / 20);
    plan.lastOffset = std::max<std::int32_t>(0, w - plan.stripWidth);
    plan.stripCount = std::max<std::int32_t>(600, h / 5);
    plan.step = std::max<std::int32_t>(5, h / 20);
    plan.firstStripLeft = NextShredStripLeft(&seed, area, plan);
    return plan;
}

bool GetShredArea(ItemRecord* item, ShortRect* out) {
    if (!item || !CurrentDocument || !GetDocumentPort(CurrentDocumentSlot)) return false;
    GetItemScreenRect(item, out, false, 0);
    ShortPoint origin;
    GetSpreadOrigin(GetItemSpreadIndex(item), &origin);
    OffsetShortRect(out, origin.h, origin.v);
    return ClipRectToDocView(out) && out->right > out->left && out->bottom > out->top;
}

std::int32_t ShredCount = 0;

namespace {

// The shredder's sound, looping while the strips fall and switched off and
// on again at random moments; without audio output there is none.
class ShredSound {
public:
    ShredSound() {
        if (sys::CountWaveOutputDevices() == 0) return;
        resource_ = LoadResourceByType(kShredSoundType, kShredSoundId);
        if (resource_ == kNoHandle) return;
        LockHandle(resource_);
        synchronous_ = (sys::GetWaveOutputCapabilities(0) & sys::kWaveCapsSynchronous) != 0;
        playing_ = Play();
    }
    ~ShredSound() {
        if (playing_) sys::StopWaveSound();
        if (resource_ != kNoHandle) {
            UnlockHandle(resource_);
            ReleaseResourceHandle(resource_);
        }
    }
    void Toggle(std::uint32_t seed) {
        if (resource_ == kNoHandle) return;
        const std::uint32_t now = sys::GetTickCount();
        if (static_cast<std::int32_t>(now - nextToggle_) < 0) return;
        if (playing_) {
            sys::StopWaveSound();
            playing_ = false;
        } else {
            playing_ = Play();
        }
        nextToggle_ = now + 200 + seed % (synchronous_ ? 1500u : 500u);
    }

private:
    bool Play() {
        return sys::PlayWaveSound(DerefHandle(resource_), static_cast<std::size_t>(GetHandleSize(resource_)), true);
    }
    Handle resource_ = kNoHandle;
    bool playing_ = false;
    bool synchronous_ = false;
    std::uint32_t nextToggle_ = 0;
};

}  // namespace

void ShredItem(ItemRecord* item) {
    ShredCount++;
    ShortRect area;
    // Without a document window there is nothing to melt.
    if (!GetShredArea(item, &area)) return;
    GraphicsPort* savedPort = CurrentPort();
    if (!UseCurrentDocumentPort()) return;
    ResetViewOrigin();
    const ShredPlan plan = PlanShred(area, 0);
    std::uint32_t seed = sys::GetTickCount();
    ShredSound sound;
    const auto speed = static_cast<std::int32_t>(
        SettingsReadNumber(0, SettingName(kSettingPreferences), SettingName(kSettingMeltSpeed), kDefaultMeltSpeed));
    const std::int32_t batch = speed < 0 ? plan.stripCount : std::max<std::int32_t>(1, speed);
    GraphicsPort* port = CurrentPort();
    const RGBColor savedColour = port->foreColor;
    SetForeColorRGB({0xFFFF, 0xFFFF, 0xFFFF});
    for (std::int32_t done = 0; done < plan.stripCount;) {
        const std::uint32_t batchStart = sys::GetTickCount();
        for (std::int32_t i = 0; i < batch && done < plan.stripCount; i++, done++) {
            const std::int32_t left = NextShredStripLeft(&seed, area, plan);
            const ShortRect strip = {static_cast<std::int16_t>(left), area.top,
                                     static_cast<std::int16_t>(std::min<std::int32_t>(left + plan.stripWidth, area.right)),
                                     area.bottom};
            ScrollPortRect(strip, 0, static_cast<std::int16_t>(plan.step), 0);
            PaintShortRect({strip.left, strip.top, strip.right,
                            static_cast<std::int16_t>(std::min<std::int32_t>(strip.top + plan.step, strip.bottom))});
            sound.Toggle(seed);
        }
        if (speed >= 0) {
            while (sys::GetTickCount() - batchStart < 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    SetForeColorRGB(savedColour);
    InvalidatePortRect(area);
    if (savedPort) SetCurrentPort(savedPort);
}

ItemDeleteHooks GetItemDeleteHooks() { return DeleteHooks; }
void SetItemDeleteHooks(const ItemDeleteHooks& hooks) { DeleteHooks = hooks; }

bool DeleteItem(ItemRecord* item) {
    if (!item) return true;
    if (item == CurrentItem && ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemBusy) &&
        item->geometry.path != kNoHandle && ValidatePathRecord(item->geometry.path) == 0) {
        // The point editor's; it beeps when it refuses.
        if (DeleteHooks.deleteSelectedPathPoints) DeleteHooks.deleteSelectedPathPoints(item);
        return true;
    }
    if ((item->itemFlags & kItemTableFlag) && item->kind != kItemGroup && item->group != kNoItem) {
        item = ItemAt(item->group);  // a cell stands for its table
    }
    DeleteCallbackRecord record{};
    record.item = item;
    DispatchModuleCallback(kTargetEveryone, kCallbackDeleteItemVeto, &record);
    if (record.veto != 0) return false;
    TextBoxRecord* box = AsTextBox(item);
    const bool loneBoxWithAnchors = box && box->anchoredCount > 0 && box->previousBox == kNoItem && box->nextBox == kNoItem;
    if (item->kind != kItemGroup && item->group == kNoItem && !loneBoxWithAnchors) {
        NotifyDeletion(item, false);
        if (DeleteHooks.deleteForUndo) {
            DeleteHooks.deleteForUndo(item);
            return true;
        }
        if (item == CurrentItem) SetCurrentItem(nullptr);
        DisposeItem(item, true);
        return true;
    }
    const std::int16_t entry = item->group != kNoItem && item->kind != kItemGroup ? kQuestionDeleteFromGroup
                                                                                 : kQuestionDeleteLinkedBoxes;
    const std::int16_t savedTool = CurrentTool;
    std::uint16_t undoFlags = 0;
    bool undoCopy = false;
    bool asked = false;
    if (UndoableDeletionsPreference) {
        if (DeletionUndoRecord == kNoHandle || GetHandleSize(DeletionUndoRecord) != kLargestItemRecord) {
            DeletionUndoRecord = AllocateHandleClear(kLargestItemRecord);
        }
        if ((item->itemFlags & kItemTableFlag) && CurrentTool != kToolItem) {
            CurrentTool = kToolItem;
            undoFlags |= kUndoToolSwitched;
        } else if (CurrentTool == kToolContent && item->kind == kItemGroup) {
            CurrentTool = kToolItem;
            undoFlags |= kUndoToolSwitched;
        }
        ItemRecord* saved = CurrentItem;
        if (item != CurrentItem) SetCurrentItem(item);
        const bool quiet = QuietLinkCheck;
        QuietLinkCheck = true;
        undoCopy = StoreUndoCopy();
        if (!undoCopy) {
            // The links that the copy cannot carry are cut, after one
            // question: Cancel leaves every chain as it was.
            if (CheckChainsBeforeDelete(item, item, &asked)) {
                QuietLinkCheck = quiet;
                CurrentTool = savedTool;
                if (saved != CurrentItem && (!saved || IsItemRecordInUse(saved))) SetCurrentItem(saved);
                return false;
            }
            undoCopy = StoreUndoCopy();
        }
        QuietLinkCheck = quiet;
    }
    if (!undoCopy) {
        // The question was asked already when links had to be cut for the copy.
        if (!asked && !AskCautionQuestion(entry)) {
            CurrentTool = savedTool;
            return false;
        }
        asked = true;
        CheckChainsBeforeDelete(item, item, &asked);
    }
    NotifyDeletion(item, true);
    if (undoCopy && DerefHandle(DeletionUndoRecord)) FillUndoRecord(item, undoFlags);
    if (undoCopy && DeleteHooks.deleteForUndo) {
        DeleteHooks.deleteForUndo(item);
        CurrentTool = savedTool;
        return true;
    }
    // A deletion without its copy cannot be undone: the state goes too.
    if (!undoCopy) PrepareUndo(kUndoNothing);
    if (item == CurrentItem || IsItemInGroup(CurrentItem, item)) SetCurrentItem(nullptr);
    DisposeItem(item, true);
    CurrentTool = savedTool;
    return true;
}
