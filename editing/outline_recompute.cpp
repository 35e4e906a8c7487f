#include <cstdlib>

#include "colour/blends.h"
#include "editing/modify_dialog.h"
#include "editing/outline_panes.h"
#include "editing/outline_preview.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/path_offset.h"
#include "model/crop_path.h"
#include "model/item_outline.h"
#include "pictures/outline_path.h"
#include "pictures/picture_box.h"
#include "pictures/picture_trace.h"
#include "pictures/trace_panes.h"
#include "platform/resource_manager.h"
#include "ui/busy_cursor.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/pending_error.h"
#include "ui/progress.h"
#include "ui/tab_control.h"

namespace {

// Threshold changes this small are not worth a trace.
constexpr Fixed kThresholdTolerance = 6;
// Marks a path made from a trace that keeps its outset apart.
constexpr std::uint16_t kTracedOutlineBits = 0x1040;
constexpr std::int32_t kStatusControl = 12, kCropToBoxButton = 7, kModuleAreaTabs = 17;
constexpr std::uint32_t kEventPageShown = 22;
// The table-grid flag of the second flag word.
constexpr std::uint16_t kItemFlagTableGrid = 0x2000;
constexpr std::uint16_t kNoBackground = 0x0001;

bool gTraceInProgress = false;
std::string gStatusText;

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }
bool IsPicture(const ItemRecord* item) { return item && item->kind == kItemPictureBox; }

void SetWorkSettings(ItemRecord* work, bool clipping, const OutlineSettings& s) {
    if (!work) return;
    if (clipping)
        SetClippingSettings(work, s);
    else
        SetRunaroundSettings(work, s);
}

// Sub-paths smaller than the noise go, and the inner ones under Outside
// Edges Only.
void PruneByNoise(Handle* path, const OutlineSettings& s) {
    if (!path || !*path) return;
    if (s.noise > 0) PruneSubPaths(path, s.noise, false);
    if (s.innerEdges == 0) PruneSubPaths(path, 0, true);
}

// The pane's status control: its line 12, or the small progress window's
// text while a pane that is not shown traces there.
const OutlinePaneContext* PaneContext() {
    std::uint32_t error = 0;
    return (CurrentOutlinePane().paneFlags & kPaneControlsCreated) ? CurrentOutlinePaneContext(&error) : nullptr;
}
bool ProgressWindowInUse() {
    const OutlinePaneContext* context = PaneContext();
    return context && context->progressWindow != 0;
}
void SetStatus(const std::string& text) {
    gStatusText = text;
    if (!(CurrentOutlinePane().paneFlags & kPaneControlsCreated)) return;
    const OutlinePaneContext* context = PaneContext();
    if (context && context->progressWindow && PushCurrentWindow(context->progressWindow) == kFrameworkOk) {
        SetDialogItemText(context->statusControl, text.c_str());
        PopCurrentWindow();
    } else {
        SetDialogItemText(context ? context->statusControl : kStatusControl, text.c_str());
    }
}

// An error of the path operations: the recompute stays pending, the path
// goes, and anything but the user's interrupt is reported.
void PathOperationFailed(OutlinePaneState* pane, std::int16_t code, bool* error) {
    *error = true;
    pane->paneFlags |= kPaneRecomputePending;
    if (code != kUserInterrupt) AlertErrorCode(code);
    DisposePathAndClear(&pane->settings.path);
}

// Offsets the path by distance (positive insets), then prunes by the noise,
// showing the message while it runs.
void OffsetOutline(OutlinePaneState* pane, Fixed distance, bool* error) {
    OutlineSettings& s = pane->settings;
    const std::string message = OutlineText(distance > 0 ? outline_texts::kInsetting : outline_texts::kOutsetting);
    ShowProgressMessage(message.c_str());
    SetStatus(message);
    SetCursorById(-1);
    const std::int16_t code = PathOffset(s.path, distance, false, 3, s.innerEdges == 0);
    if (code != 0)
        PathOperationFailed(pane, code, error);
    else
        PruneByNoise(&s.path, s);
    UpdateProgressBar(100, 0);
    ShowProgressMessage("");
    SetStatus("");
    SetCursorById(kCursorIdArrow);
}

// The no-background rule of a type change: the item's own outline keeps
// the background, every other outline shows what lies behind the box.
void ApplyNoBackgroundRule(ItemRecord* work, std::uint8_t type) {
    if (!work) return;
    const bool itemOutline =
        type == kOutlineItem || (type == kOutlineSameAsClipping && GetClippingSettings(work).type == kOutlineItem);
    if (itemOutline) {
        if (work->flags & kNoBackground) {
            work->flags &= static_cast<std::uint16_t>(~kNoBackground);
            NoteModifyChange(1);
        }
        return;
    }
    if (work->itemFlags & kItemFlagTableGrid) return;
    if (GetItemBlend(work, nullptr)) return;
    if (work->backgroundColor != 0 && work->backgroundShade != 0) return;
    if (!(work->flags & kNoBackground)) NoteModifyChange(1);
    work->flags |= kNoBackground;
}

// The progress on the pane's bar, or on the small progress window's.
void PaintPaneProgress(const ProgressDisplay& display) {
    const OutlinePaneContext* context = PaneContext();
    if (!context) return;
    const bool inWindow = context->progressWindow != 0;
    if (inWindow && PushCurrentWindow(context->progressWindow) != kFrameworkOk) return;
    const std::int32_t bar = context->progressControl;
    SetProgressBarItem(bar, 100, display.shown ? display.percent : 0);
    // The pane's bar is there only while a recomputation shows progress.
    if (!inWindow) SetControlState(bar, display.shown ? kControlEnabled : kControlHidden);
    // The work runs on: the bar is painted at once.
    RedrawControlNow(bar);
    if (inWindow) PopCurrentWindow();
}

}  // namespace

PaneProgressDisplay::PaneProgressDisplay() : previous_(SetProgressPaintProc(PaintPaneProgress)) {}
PaneProgressDisplay::~PaneProgressDisplay() { SetProgressPaintProc(previous_); }

void EndOutlineProgress() {
    if (IsProgressShown()) UpdateProgressBar(100, 0);
}

OutlineSettings& LastAppliedSettings(bool clipping) {
    static OutlineSettings last[2]{};
    return last[clipping ? 1 : 0];
}
bool OutlineTraceInProgress() { return gTraceInProgress; }
const char* OutlineStatusText() { return gStatusText.c_str(); }
std::string OutlineText(std::int16_t entry) { return GetIndexedString(500, entry); }

std::uint16_t RecomputeOutline(OutlinePaneState* pane, OutlineSettings* lastApplied, std::uint16_t final,
                               std::uint16_t force) {
    const bool clipping = OutlineClippingMode() != 0;
    ItemRecord* work = ModifyScratchItem();
    ItemRecord* real = ModifyDialogItem();
    OutlineSettings& S = pane->settings;
    const OutlineSettings& L = *lastApplied;
    const std::uint8_t t = S.type;
    const bool autoImageRunaround = !clipping && t == kOutlineAutoImage;
    bool error = false;
    const PaneProgressDisplay progress;

    // 1, 2, 3. Run inside an item hit, the pane stays busy until that hit
    // ends, so a timer event taken while a later step polls for the user
    // starts no second recomputation.
    const bool wasBusy = (pane->paneFlags & kPaneBusy) != 0;
    pane->paneFlags |= kPaneBusy;
    if (IsPicture(work)) {
        // A path pruned to nothing becomes the picture's rectangle.
        CurrentTracePanes().pictureBounds = GetPictureLocalRect(static_cast<PictureBoxRecord*>(work));
    }
    if (pane->timerId) {
        StopWindowTimer(static_cast<std::uint32_t>(pane->timerId));
        pane->timerId = 0;
    }
    const bool userEdited = S.flags & kOutlineUserEdited;
    const bool cropAgain = final && IsPicture(work) && (S.flags & kOutlineCropped);
    bool reshape = userEdited;
    bool retrace = !userEdited && (L.flags & kOutlineUserEdited);

    // 4. A type change.
    const bool typeChanged = L.type != t;
    if (typeChanged) {
        if (t == kOutlineSameAsClipping && work) S.flags = GetClippingSettings(work).flags;
        ApplyNoBackgroundRule(work, t);
    }

    // 5. What the change of values asks for, by type.
    bool pruneEdges = true;
    if (retrace || typeChanged || (S.path == kNoHandle && t != kOutlineItem && t != kOutlineSameAsClipping) || force) {
        if (t != kOutlineNone && t != kOutlineItem && t != kOutlineSameAsClipping) retrace = true;
        pruneEdges = false;
    } else {
        const auto outsetChange = [&] {
            if (S.outset == L.outset) return;
            if ((S.flags & kOutlineCropped) || L.outset == 0 || userEdited)
                reshape = true;
            else
                retrace = true;
        };
        switch (t) {
            case kOutlineNone:
            case kOutlineItem:
                if (OutlineEdgesDiffer(S, L)) {
                    ReleaseOutlineScan(false);
                    DisposePathAndClear(&S.path);
                    reshape = true;
                }
                break;
            case kOutlinePictureBounds:
                if (OutlineEdgesDiffer(S, L)) (S.flags & kOutlineCropped ? reshape : retrace) = true;
                break;
            case kOutlineEmbeddedPath:
            case kOutlineAlphaChannel:
            case kOutlineNonWhiteAreas:
            case kOutlineAutoImage: {
                if (t == kOutlineEmbeddedPath || t == kOutlineAlphaChannel) {
                    if (S.sourceIndex != L.sourceIndex) {
                        retrace = true;
                        ReleaseOutlineScan(false);
                    }
                    if (S.invert != L.invert) retrace = true;
                    if (retrace) break;
                }
                if (t != kOutlineEmbeddedPath && std::abs(S.threshold - L.threshold) > kThresholdTolerance)
                    retrace = true;
                else if (S.smoothness != L.smoothness || L.noise > S.noise || S.invert != L.invert)
                    retrace = true;
                else
                    outsetChange();
                break;
            }
            case kOutlineManual:
                if (S.outset != L.outset) retrace = true;
                break;
            case kOutlineSameAsClipping:
                if (S.outset != L.outset || S.smoothness != L.smoothness) retrace = true;
                break;
            default: break;  // a module's type: its module decides
        }
    }

    // 6. Outside Edges Only.
    if (pruneEdges && !retrace && S.innerEdges != L.innerEdges) {
        if (S.innerEdges != 0 || (S.invert && t == kOutlineEmbeddedPath)) {
            retrace = true;
        } else {
            PruneSubPaths(&S.path, 0, true);
            if (autoImageRunaround && work) {
                OutlineSettings clip = GetClippingSettings(work);
                clip.flags = S.flags;
                PruneSubPaths(&clip.path, 0, true);
                SetClippingSettings(work, clip);
                ClippingPaneState().settings.flags = S.flags;
            }
            pane->paneFlags &= static_cast<std::uint16_t>(~kPaneRecomputePending);
        }
    }

    // 7, 8.
    if (reshape && S.invert) retrace = true;
    bool changed = retrace || reshape;
    if ((typeChanged || reshape || retrace) &&
        (t == kOutlineNone || t == kOutlineItem || t == kOutlineSameAsClipping)) {
        ReleaseOutlineScan(false);
        S.flags &= static_cast<std::uint16_t>(~(kOutlineUserEdited | kOutlineCropped));
        DisposePathAndClear(&S.path);
        SetWorkSettings(work, clipping, S);
        changed = true;
    }

    // 9. Only pictures and lines are traced; a quick trace is redone at full
    // resolution when the dialog is confirmed.
    const bool traceable = work && (IsPicture(work) || IsLine(work));
    if (!traceable) {
        retrace = false;
    } else if (!retrace && !(pane->paneFlags & kPanePathCurrent) && final && !userEdited && !cropAgain &&
               t != kOutlineSameAsClipping) {
        retrace = changed = true;
    }

    // 10. A larger noise only prunes.
    if (!changed && S.noise != L.noise && t > kOutlineItem) {
        changed = true;
        PruneByNoise(&S.path, S);
        if (autoImageRunaround && work) {
            OutlineSettings clip = GetClippingSettings(work);
            PruneByNoise(&clip.path, S);
            SetClippingSettings(work, clip);
        }
    }

    // 11. The path operations that follow show their progress and can be
    // interrupted.
    if (changed) {
        DiscardPreviewImages();
        UpdateProgressBar(0, 0);
    }

    bool traced = false;
    if (retrace && t != kOutlineManual && t != kOutlineSameAsClipping && !IsToolDefaultItem(work)) {
        // 12. Trace the picture again.
        traced = true;
        S.flags &= static_cast<std::uint16_t>(~(kOutlineUserEdited | kOutlineCropped));
        DisposePathAndClear(&S.path);
        SetWorkSettings(work, clipping, S);
        gTraceInProgress = true;
        if (autoImageRunaround) {
            OutlineSettings clip = GetClippingSettings(work);
            DisposePathAndClear(&clip.path);
            clip = S;
            clip.path = kNoHandle;
            clip.type = kOutlineNonWhiteAreas;
            ClippingPaneState().settings = clip;
            SetClippingSettings(work, clip);
        }
        std::uint16_t flags = clipping ? kTraceClipping : 0;
        if (final != 1) flags |= kTraceQuick;
        if (final != 1 && force != 1 && !typeChanged && std::abs(S.threshold - L.threshold) < kThresholdTolerance &&
            S.invert == L.invert)
            flags |= kTraceReuseMask;
        S.path = ComputeOutlinePath(work, flags);
        if (UserInterruptState() == kUserInterrupt) {
            error = true;
            pane->paneFlags |= kPaneRecomputePending;
            DisposePathAndClear(&S.path);
        }
        if (S.path) {
            SetWorkSettings(work, clipping, S);
            pane->paneFlags |= kPanePathCurrent;
            if (final == 0 && t >= kOutlineAlphaChannel && !IsOutlinePathFinal())
                pane->paneFlags &= static_cast<std::uint16_t>(~kPanePathCurrent);
            PruneByNoise(&S.path, S);
        }
        if (autoImageRunaround && S.path) {
            // 12.6: the clipping takes the trace; the runaround a thinned copy.
            OutlineSettings clip = GetClippingSettings(work);
            clip.path = S.path;
            std::int16_t code = 0;
            if (!IsPathSimple(clip.path)) code = NormalizePath(&clip.path, 2, false, false);
            S.path = clip.path;
            if (code == 0) {
                PathReplaceWithCopy(&clip.path);
                SetClippingSettings(work, clip);
                ClippingPaneState().settings.path = clip.path;
                FlattenPathInPlace(S.path);
                SimplifyPolygonPath(S.path, S.smoothness);
                if (S.outset == 0)
                    code = NormalizePath(&S.path, 2, false, false);
                else if (PathRecord* record = PathData(S.path))
                    record->flags |= kTracedOutlineBits;
            } else {
                clip.path = kNoHandle;  // the same handle as S.path
            }
            if (code != 0) {
                error = true;
                pane->paneFlags |= kPaneRecomputePending;
                if (code != kUserInterrupt) AlertErrorCode(code);
                DisposePathAndClear(&S.path);
                if (clip.path) {
                    // The working copy and the Clipping pane held it.
                    DisposePathAndClear(&clip.path);
                    SetClippingSettings(work, clip);
                    ClippingPaneState().settings.path = kNoHandle;
                }
            }
        }
        if (autoImageRunaround && !S.path && real) {
            // A trace that failed or was interrupted: the picture keeps the
            // clipping it had (the one set before the trace has no path).
            OutlineSettings restored = GetClippingSettings(real);
            PathReplaceWithCopy(&restored.path);
            SetClippingSettings(work, restored);
            ClippingPaneState().settings = restored;
        }
        // 12.7: the outset of a traced outline.
        if (!error && S.path && t != kOutlineNone && t != kOutlineItem && t != kOutlinePictureBounds && S.outset != 0 &&
            IsPicture(work))
            OffsetOutline(pane, -S.outset, &error);
        // 12.8: Invert keeps what the picture's bounds leave outside the outline.
        if (S.invert && !error && S.path) {
            if (Handle bounds = MakePictureBoundsPath(real ? real : work)) {
                PathSubtract(bounds, S.path, S.path);
                DisposePathAndClear(&bounds);
            }
        }
        if (!error) pane->paneFlags &= static_cast<std::uint16_t>(~kPaneRecomputePending);
        if (!S.path) {
            if (t == kOutlineNone || t == kOutlineItem)
                pane->paneFlags |= kPanePathCurrent;
            else
                pane->paneFlags &= static_cast<std::uint16_t>(~kPanePathCurrent);
        }
        gTraceInProgress = false;
    } else if (retrace && t == kOutlineManual) {
        // 13. A line's outline.
        traced = true;
        DisposePathAndClear(&S.path);
        S.path = MakeItemOutlinePath(work, 0, kOutlineUntransformed, 0, true);
        if (S.path && S.outset != 0) {
            const std::int16_t code = PathOffset(S.path, -S.outset, false, 3, true);
            if (code != 0) PathOperationFailed(pane, code, &error);
        }
    }
    if (!traced && reshape && IsPicture(work) && t != kOutlineItem && S.outset != L.outset && S.path) {
        // 14. Offset the existing path by the change of the outset.
        OffsetOutline(pane, L.outset - S.outset, &error);
    }

    // 15.
    if (cropAgain && changed && t != kOutlineSameAsClipping && t != kOutlineAutoImage && S.path)
        CropPathToBox(S.path, t, true, clipping ? 1 : 0);

    // 16.
    if (work) {
        if (S.path) {
            ClassifyPath(S.path);
            UpdatePathBounds(S.path);
        }
        SetWorkSettings(work, clipping, S);
    }

    // 17. Crop To Box needs a path (and the clipping of Auto Image is the runaround's).
    if (S.path && !(work && GetRunaroundSettings(work).type == kOutlineAutoImage))
        pane->controlMask |= kMaskCrop;
    else
        pane->controlMask &= static_cast<std::uint16_t>(~kMaskCrop);
    if (IsPicture(work) && (pane->paneFlags & kPaneControlsCreated))
        SetPaneControlState(kCropToBoxButton, (pane->controlMask & kMaskCrop) ? kControlEnabled : kControlDisabled);

    // 18.
    EndOutlineProgress();
    if (UserInterruptState() == kUserInterrupt && !ProgressWindowInUse()) SetStatus(OutlineText(outline_texts::kUserInterrupted));
    ClearUserInterrupt();

    // 19, 21.
    if (changed)
        pane->paneFlags |= kPaneChanged;
    else
        pane->paneFlags &= static_cast<std::uint16_t>(~kPaneRecomputePending);
    // 20. The Clipping pane's point count follows the path.
    if (clipping && IsPicture(work))
        ShowPathPointCount((S.path && (pane->paneFlags & kPanePathCurrent)) ? S.path : kNoHandle);
    if (!error) *lastApplied = S;
    if (!wasBusy) pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);

    // 22. Keys typed while the work ran (an Escape the work no longer looked
    // for would cancel the dialog) are swallowed.
    if (changed) {
        CheckUserInterrupt(-1, 0);
        ClearUserInterrupt();
        ClearPendingError();
    }

    // 23. The preview, and the pages a module put in the pane's module area.
    RefreshOutlinePreview(1);
    std::int32_t answer = 0;
    SendEventToTabPages(kModuleAreaTabs, 0, kEventPageShown, -1, 0, (t > kOutlineItem && S.path) ? 1 : 0, &answer);
    return changed ? 1 : 0;
}
