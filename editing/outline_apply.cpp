#include "colour/blends.h"
#include "editing/modify_dialog.h"
#include "editing/outline_panes.h"
#include "editing/outline_preview.h"
#include "editing/selection_marks.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/runaround.h"
#include "model/tagged_data.h"
#include "model/view_state.h"
#include "pictures/outline_path.h"
#include "pictures/picture_box.h"
#include "pictures/trace_panes.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "text/reflow.h"
#include "ui/busy_cursor.h"
#include "ui/framework.h"
#include "ui/pending_error.h"
#include "ui/progress.h"

namespace {

constexpr std::uint16_t kNoBackground = 0x0001;
constexpr std::uint16_t kSnapshotNoBackground = 0x0001, kSnapshotHadBlend = 0x0002;
// What a picture box drops when its clipping or runaround changed.
constexpr std::uint16_t kPictureOutlineCaches = 0x41;
constexpr std::int32_t kPaneStatusLine = 12, kPaneProgressBar = 13;

struct OutlineSnapshot {
    OutlineSettings runaround;
    OutlineSettings clipping;
    Handle blendCopy;
    std::uint16_t flags;
};

Handle gSnapshot = kNoHandle;

OutlineSnapshot* Snapshot() { return gSnapshot ? DerefHandleAs<OutlineSnapshot>(gSnapshot) : nullptr; }

bool IsClippingPane(const OutlinePaneState* pane) { return pane == &ClippingPaneState(); }
bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

// The document's port for the time of a redraw.
class DocumentPortScope {
public:
    DocumentPortScope() : kept_(CurrentPort()) {
        if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
        SetCurrentSpreadOrigin();
    }
    ~DocumentPortScope() { SetCurrentPort(kept_); }

private:
    GraphicsPort* kept_;
};

// Keeps the item's runaround area before it changes, when text in front may
// wrap around it.
void KeepOldRunaroundArea(OutlinePaneState* pane, ItemRecord* item) {
    if (pane->oldRunaroundArea.kind == kShapeRegionNone && AffectsTextWrap(item))
        pane->oldRunaroundArea = MakeRunaroundShape(item, false, 1, 1);
}

void DisposeClippingPath(ItemRecord* item) {
    if (item->kind != kItemPictureBox) return;
    OutlineSettings clip = GetClippingSettings(item);
    DisposePathAndClear(&clip.path);
    SetClippingSettings(item, clip);
}

void DisposeRunaroundPath(ItemRecord* item) {
    OutlineSettings runaround = GetRunaroundSettings(item);
    DisposePathAndClear(&runaround.path);
    SetRunaroundSettings(item, runaround);
}

// Gives the working copy a path of its own where it shared one with the
// pane's settings that passed to the item.
void FreshWorkPath(ItemRecord* work, bool clipping) {
    OutlineSettings s = clipping ? GetClippingSettings(work) : GetRunaroundSettings(work);
    PathReplaceWithCopy(&s.path);
    if (clipping)
        SetClippingSettings(work, s);
    else
        SetRunaroundSettings(work, s);
}

void RedrawWrap(OutlinePaneState* pane, ItemRecord* item, bool reflow) {
    InvalidateItemAndWrap(item, pane->oldRunaroundArea.kind != kShapeRegionNone ? &pane->oldRunaroundArea : nullptr,
                          reflow);
    DisposeShapeRegion(&pane->oldRunaroundArea);
}

// Points the pane's status and progress at the small progress window (or
// back at its own controls 12 and 13 with window 0).
void PointPaneProgressAt(std::int32_t status, std::int32_t progress, std::uint32_t window) {
    std::uint32_t error = 0;
    if (OutlinePaneContext* context = CurrentOutlinePaneContext(&error)) {
        context->statusControl = status;
        context->progressControl = progress;
        context->progressWindow = window;
    }
}

// The final trace of a pane the dialog does not show: its status and
// progress go to the small progress window for the time of the trace.
void RecomputeInProgressWindow(OutlinePaneState* pane, bool clipping) {
    CurrentOutlinePaneTemplate() = clipping ? kClippingPaneTemplate : kRunaroundPaneTemplate;
    std::uint32_t window = 0;
    if (OpenDialogFromCallback(OutlineProgressDialogProc, 0, &window) != kFrameworkOk) window = 0;
    if (window) PointPaneProgressAt(kOutlineProgressStatus, kOutlineProgressBar, window);
    RecomputeOutline(pane, &LastAppliedSettings(clipping), 1, 0);
    if (window) {
        PointPaneProgressAt(kPaneStatusLine, kPaneProgressBar, 0);
        if (PushCurrentWindow(window) == kFrameworkOk) {
            CloseCurrentDialog(kCloseCancel, 0, nullptr);
            PopCurrentWindow();
        }
    }
    ClearPendingError();
    ClearUserInterrupt();
    CurrentOutlinePaneTemplate() = clipping ? kRunaroundPaneTemplate : kClippingPaneTemplate;
}

}  // namespace

void FreeOutlineSnapshot() {
    // The item is not asked: a group never takes a snapshot, and at quit the
    // item may be gone before the dialog closes.
    if (gSnapshot) {
        OutlineSnapshot* s = Snapshot();
        DisposePathAndClear(&s->clipping.path);
        DisposePathAndClear(&s->runaround.path);
        DisposeHandleAndClear(&s->blendCopy);
        FreeHandle(gSnapshot);
        gSnapshot = kNoHandle;
    }
}

void TakeOutlineSnapshot() {
    FreeOutlineSnapshot();
    ItemRecord* item = ModifyDialogItem();
    ItemRecord* work = ModifyScratchItem();
    if (!item) return;
    // Same As Clipping shares the clipping path: the copy's own one goes.
    if (item->runaroundType == kOutlineSameAsClipping && work) DisposeRunaroundPath(work);
    if (item->kind == kItemGroup) return;
    gSnapshot = AllocateHandleClear(sizeof(OutlineSnapshot));
    if (!gSnapshot) return;
    OutlineSnapshot* s = Snapshot();
    s->runaround = GetRunaroundSettings(item);
    if (item->kind == kItemPictureBox) {
        s->clipping = GetClippingSettings(item);
        PathReplaceWithCopy(&s->clipping.path);
    } else {
        s->clipping.path = kNoHandle;
    }
    PathReplaceWithCopy(&s->runaround.path);
    s->flags = (item->flags & kNoBackground) ? kSnapshotNoBackground : 0;
    if (GetItemBlend(item, nullptr)) {
        const Handle blend = GetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag);
        s = Snapshot();  // the copy may have moved memory
        s->flags |= kSnapshotHadBlend;
        s->blendCopy = blend;
    }
}

bool HasOutlineSnapshot() { return gSnapshot != kNoHandle; }

const OutlineSettings* OutlineSnapshotSettings(bool clipping) {
    OutlineSnapshot* s = Snapshot();
    return s ? (clipping ? &s->clipping : &s->runaround) : nullptr;
}

void ApplyOutlineToItem(OutlinePaneState* pane) {
    ItemRecord* item = ModifyDialogItem();
    ItemRecord* work = ModifyScratchItem();
    DisposeShapeRegion(&pane->oldRunaroundArea);
    if (!(pane->paneFlags & kPaneChanged) || !item || !work) return;
    const bool clipping = IsClippingPane(pane);
    const bool toolDefault = IsToolDefaultItem(item);
    {
        // 2, 3.
        if (!toolDefault) {
            DocumentPortScope port;
            if (clipping)
                InvalidateItem(item, 0, false);
            else
                KeepOldRunaroundArea(pane, item);
        }
        if (item->kind == kItemPictureBox)
            InvalidatePictureCaches(static_cast<PictureBoxRecord*>(item), kPictureOutlineCaches);
        else
            FreeRunaroundCache(item);
    }
    const std::uint8_t workRunaround = GetRunaroundSettings(work).type;
    // 4. The no-background flag follows the change of type.
    if (item->runaroundType != pane->settings.type && !IsLine(item)) {
        if (pane->settings.type != kOutlineItem) {
            if (work->flags & kNoBackground) {
                SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, kNoHandle);
                item->flags |= kNoBackground;
            }
        } else if (!(work->flags & kNoBackground) && (item->flags & kNoBackground)) {
            item->flags &= static_cast<std::uint16_t>(~kNoBackground);
        }
    }
    if (!clipping) {
        // 5. The item takes the pane's path; the working copy a fresh one.
        DiscardRunaroundPath(item);
        SetRunaroundSettings(item, pane->settings);
        if (pane->settings.type == kOutlineSameAsClipping) {
            item->runaroundPath = kNoHandle;
        } else {
            FreshWorkPath(work, false);
        }
        if (pane->settings.type == kOutlineAutoImage) {
            DisposeClippingPath(item);
            SetClippingSettings(item, GetClippingSettings(work));
            FreshWorkPath(work, true);
            ClippingPaneState().settings = GetClippingSettings(work);
        }
    } else if (workRunaround != kOutlineAutoImage) {
        // 6. Auto Image keeps the clipping with the runaround.
        DisposeClippingPath(item);
        SetClippingSettings(item, pane->settings);
        FreshWorkPath(work, true);
        if (workRunaround == kOutlineSameAsClipping) {
            DiscardRunaroundPath(item);
            DiscardRunaroundPath(work);
            const std::uint16_t flags = GetClippingSettings(work).flags;
            for (ItemRecord* target : {item, work}) {
                OutlineSettings r = GetRunaroundSettings(target);
                r.flags = flags;
                SetRunaroundSettings(target, r);
            }
            RunaroundPaneState().settings.flags = flags;
        }
    }
    // 7, 8.
    pane->settings = clipping ? GetClippingSettings(work) : GetRunaroundSettings(work);
    if (!clipping) FreeRunaroundCache(item);
}

std::int32_t OutlinePaneFinalCheck(OutlinePaneState* pane) {
    ItemRecord* work = ModifyScratchItem();
    if (!work) return 1;
    SetCursorById(-1);
    pane->paneFlags |= kPaneBusy;
    const bool clipping = IsClippingPane(pane);
    const OutlineSettings& s = pane->settings;
    if (clipping && GetRunaroundSettings(work).type == kOutlineAutoImage) {
        pane->paneFlags &= static_cast<std::uint16_t>(~kPaneRecomputePending);
    } else {
        if (ReadOutlineFields(pane)) pane->paneFlags |= kPaneRecomputePending;
        if (s.type > kOutlineItem && !s.path) pane->paneFlags |= kPaneRecomputePending;
        if (s.path && !IsLine(work) && !(pane->paneFlags & kPanePathCurrent) &&
            !(s.flags & (kOutlineUserEdited | kOutlineCropped)) && s.type != kOutlineSameAsClipping)
            pane->paneFlags |= kPaneRecomputePending;
    }
    if (pane->paneFlags & kPaneRecomputePending) {
        const std::uint8_t kept = OutlineClippingMode();
        OutlineClippingMode() = clipping ? 1 : 0;
        if (IsOutlinePaneShown())
            RecomputeOutline(pane, &LastAppliedSettings(clipping), 1, 0);
        else
            RecomputeInProgressWindow(pane, clipping);
        OutlineClippingMode() = kept;
        if ((s.type == kOutlineEmbeddedPath || s.type == kOutlineAlphaChannel || s.type == kOutlineNonWhiteAreas) &&
            !s.path) {
            pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
            SetCursorById(kCursorIdArrow);
            return kEventRefused;
        }
    }
    if (pane->paneFlags & kPaneChanged) NoteModifyChange(1);
    pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
    SetCursorById(kCursorIdArrow);
    return kEventHandled;
}

void OutlinePaneAccepted(OutlinePaneState* pane, bool apply) {
    ItemRecord* item = ModifyDialogItem();
    ApplyOutlineToItem(pane);
    const bool clipping = IsClippingPane(pane);
    if (apply) {
        pane->paneFlags |= kPaneApplied;
        if ((pane->paneFlags & kPaneChanged) && item && !IsToolDefaultItem(item)) {
            const std::uint8_t runaround = item->runaroundType;
            DocumentPortScope port;
            if (clipping || runaround == kOutlineAutoImage) FreePictureRenderCache(item);
            if (!clipping) FreeRunaroundCache(item);
            InvalidateItemCaches(item, kChangeRunaround);
            if (clipping) InvalidateItem(item, 0, false);
            if (!clipping || runaround == kOutlineSameAsClipping) RedrawWrap(pane, item, true);
        }
        if ((pane->paneFlags & kPaneChanged) && item) MarkDocumentModified();
    } else {
        pane->paneFlags &= static_cast<std::uint16_t>(~kPaneCancelled);
    }
    pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
}

void OutlinePaneCancelled(OutlinePaneState* pane) {
    ItemRecord* item = ModifyDialogItem();
    ItemRecord* work = ModifyScratchItem();
    const bool clipping = IsClippingPane(pane);
    pane->paneFlags |= kPaneBusy | kPaneCancelled;
    // The working copy takes the pane's path, to be freed with it.
    if (work) {
        OutlineSettings s = clipping ? GetClippingSettings(work) : GetRunaroundSettings(work);
        if (s.path != pane->settings.path) {
            DisposePathAndClear(&s.path);
            s.path = pane->settings.path;
        }
        if (clipping)
            SetClippingSettings(work, s);
        else
            SetRunaroundSettings(work, s);
        pane->settings.path = kNoHandle;
    }
    OutlineSnapshot* snapshot = Snapshot();
    if ((pane->paneFlags & kPaneApplied) && snapshot && item) {
        const bool toolDefault = IsToolDefaultItem(item);
        GraphicsPort* const kept = CurrentPort();
        if (!toolDefault) {
            if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
            SetCurrentSpreadOrigin();
            DrawSelectionMarks(nullptr, 0);
            InvalidateItem(item, 0, false);
        }
        if (snapshot->flags & kSnapshotNoBackground)
            item->flags |= kNoBackground;
        else
            item->flags &= static_cast<std::uint16_t>(~kNoBackground);
        if ((snapshot->flags & kSnapshotHadBlend) && snapshot->blendCopy) {
            // The item's entry takes a copy of the bytes: the snapshot keeps
            // its own for a second Cancel.
            SetTaggedData(TaggedItem(item), kTaggedItem, kBlendTag, snapshot->blendCopy);
            snapshot = Snapshot();
        }
        const std::uint8_t workRunaround = work ? GetRunaroundSettings(work).type : 0;
        if (item->kind != kItemGroup) {
            if (clipping) {
                DisposeClippingPath(item);
                SetClippingSettings(item, snapshot->clipping);
                snapshot->clipping.path = kNoHandle;
            }
            if (!clipping || workRunaround == kOutlineSameAsClipping) {
                KeepOldRunaroundArea(pane, item);
                DisposeRunaroundPath(item);
                SetRunaroundSettings(item, snapshot->runaround);
                snapshot->runaround.path = kNoHandle;
            }
        }
        if (!toolDefault) DrawSelectionMarks(nullptr, 1);
        if (clipping || item->runaroundType == kOutlineAutoImage) FreePictureRenderCache(item);
        if (!clipping) FreeRunaroundCache(item);
        SetCurrentPort(kept);
    }
    pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
}

void OutlinePaneEnded(OutlinePaneState* pane) {
    ItemRecord* item = ModifyDialogItem();
    const bool clipping = IsClippingPane(pane);
    SetCursorById(-1);
    pane->paneFlags &= static_cast<std::uint16_t>(~kPaneControlsCreated);
    GraphicsPort* const kept = CurrentPort();
    if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
    DiscardPreviewImages();
    if (item && !IsToolDefaultItem(item)) {
        const std::uint8_t runaround = item->runaroundType;
        const bool wraps = !clipping || runaround == kOutlineSameAsClipping;
        if (pane->paneFlags & kPaneCancelled) {
            if (pane->paneFlags & kPaneApplied) {
                InvalidateItem(item, 0, false);
                if (wraps) {
                    RedrawWrap(pane, item, false);
                    if (item->kind != kItemTextBox) ReflowChangedText(1);
                }
                UpdateDocumentWindowNow();
            }
        } else if (pane->paneFlags & kPaneChanged) {
            if (clipping || runaround == kOutlineAutoImage) {
                InvalidateItem(item, 0, false);
                FreePictureRenderCache(item);
            }
            if (!clipping) FreeRunaroundCache(item);
            InvalidateItemCaches(item, kChangeRunaround);
            if (clipping) InvalidateItem(item, 0, false);
            if (wraps) RedrawWrap(pane, item, true);
            UpdateDocumentWindowNow();
            MarkDocumentModified();
        }
    }
    DisposeShapeRegion(&pane->oldRunaroundArea);
    ReleaseOutlineScan(true);
    pane->paneFlags &= static_cast<std::uint16_t>(~kPaneChanged);
    SetCurrentPort(kept);
    SetCursorById(kCursorIdArrow);
}
