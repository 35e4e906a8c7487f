#include <string>

#include "callbacks/callback_registry.h"
#include "editing/modify_dialog.h"
#include "editing/outline_panes.h"
#include "editing/outline_preview.h"
#include "geometry/paths/path_record.h"
#include "model/item_outline.h"
#include "pictures/outline_path.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_import.h"
#include "pictures/picture_trace.h"
#include "geometry/paths/path_set_operations.h"
#include "model/crop_path.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "pictures/picture_alpha_channels.h"
#include "pictures/trace_panes.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/group_box_class.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/progress.h"
#include "ui/tab_control.h"

namespace {

// Controls of templates 239 and 240.
constexpr std::int32_t kPreview = 1, kPreviewLabel = 2, kFieldsTabs = 3, kTypeLabel = 4, kTypePopup = 5;
constexpr std::int32_t kRescan = 6, kCropToBox = 7, kInfoLabel = 8, kInfoGroup = 9, kInfoLabels = 10;
constexpr std::int32_t kInfoValues = 11, kStatus = 12, kProgress = 13, kInvert = 14, kOutsideEdges = 15;
constexpr std::int32_t kRestrict = 16, kModuleTabs = 17;
constexpr std::int32_t kModifyTabs = 5;
constexpr std::uint32_t kEventPageShown = 22, kEventPageRevert = 26;
constexpr std::uint32_t kEventFinalCheck = 0x28000000;
constexpr std::int16_t kTexts = 500, kNoneText = 58, kUnknownText = 396, kAutoImageText = 399, kItemText = 403,
                       kUserEditedText = 405, kAlphaChannelsText = 401, kEmbeddedPathsText = 402,
                       kPointsText = 407;
constexpr std::int16_t kMissingFileText = 7, kDeleteClippingText = 75;
constexpr std::int16_t kTypeMenu = 65;
constexpr std::int16_t kAlertMissingFile = 512, kAlertDeleteClipping = 513;
constexpr std::uint32_t kCallbackClippingTypes = 343, kCallbackRunaroundTypes = 344;
constexpr std::uint32_t kPaneTimerMs = 2000;
constexpr std::uint32_t kContextFileChecked = 0x01, kContextUnknownType = 0x02;

// The list reports the rows the pane selects or deletes itself as selection
// changes; while the pane changes its own pop-up those reports are not the
// user's and are passed over.
int gOwnPopupChanges = 0;
void OwnSelectRow(std::int32_t row) {
    ++gOwnPopupChanges;
    SelectListRow(kTypePopup, row);
    --gOwnPopupChanges;
}
void OwnDeleteRow(std::int32_t row) {
    ++gOwnPopupChanges;
    DeleteListRow(kTypePopup, row);
    --gOwnPopupChanges;
}

bool IsLine(const ItemRecord* item) { return item && ShapeInMask(item->shape, kLineShapeMask); }
bool IsPicture(const ItemRecord* item) { return item && item->kind == kItemPictureBox; }
bool HasPicture(const ItemRecord* item) { return IsPicture(item) && (item->content != kNoHandle || item->embeddedObject); }

bool Clipping() { return OutlineClippingMode() != 0; }
std::int16_t PaneTemplate() { return Clipping() ? kClippingPaneTemplate : kRunaroundPaneTemplate; }

OutlineSettings WorkSettings(ItemRecord* work) {
    return Clipping() ? GetClippingSettings(work) : GetRunaroundSettings(work);
}
void SetWorkSettings(ItemRecord* work, const OutlineSettings& s) {
    if (Clipping())
        SetClippingSettings(work, s);
    else
        SetRunaroundSettings(work, s);
}

std::string Text(std::int16_t entry) { return GetIndexedString(kTexts, entry); }

void FillFromMenu(std::int32_t popup, std::int16_t menuId) {
    const sys::MenuHandle menu = LoadMenuResource(menuId);
    if (!menu) return;
    const sys::MenuHandle inner = sys::GetSubMenu(menu, 0);
    FillPopupFromMenu(popup, inner ? inner : menu, 0);
    sys::DestroyMenu(menu);
}

std::int32_t RowCount(std::int32_t popup) {
    std::int32_t count = 0;
    GetListRowCount(popup, &count);
    return count;
}

std::int32_t FirstModuleRow(const ItemRecord* work) {
    if (Clipping()) return 5;
    if (IsLine(work)) return 3;
    return IsPicture(work) ? 8 : 2;
}

std::int32_t ModuleEntryCount(const OutlinePaneContext* context) {
    return context && context->moduleTypes
               ? GetHandleSize(context->moduleTypes) / static_cast<std::int32_t>(sizeof(OutlineTypeEntry))
               : 0;
}

// The position of the settings' module type among the pane's entries, -1
// when no module added it.
std::int32_t ModuleEntryOf(const OutlinePaneContext* context, const OutlineSettings& s) {
    const std::int32_t count = ModuleEntryCount(context);
    for (std::int32_t i = 0; i < count; ++i) {
        const OutlineTypeEntry& e = DerefHandleAs<OutlineTypeEntry>(context->moduleTypes)[i];
        if (e.moduleTypeId == s.moduleTypeId && e.moduleTypeIndex == s.moduleTypeIndex) return i;
    }
    return -1;
}

// Whether an item's outline was edited by hand on the page: the row
// "User-Edited Path" then stands last in the pop-up.
bool UserEditedCondition(ItemRecord* item, bool clipping) {
    if (!item) return false;
    if (clipping) {
        if (!IsPicture(item)) return false;
        const OutlineSettings s = GetClippingSettings(item);
        return s.type > kOutlineItem && (s.path || s.purgeReference) && (s.flags & kOutlineUserEdited);
    }
    const bool kindAllows = IsLine(item) || item->kind == kItemPlain || item->kind == kItemTextBox ||
                            item->kind == kItemPictureBox || item->kind == kItemModule;
    const OutlineSettings s = GetRunaroundSettings(item);
    return kindAllows && s.type > kOutlineItem && (s.path || s.purgeReference) && (s.flags & kOutlineUserEdited);
}

void SendModuleAreaEvent(const OutlineSettings& s) {
    std::int32_t answer = 0;
    SendEventToTabPages(kModuleTabs, 0, kEventPageShown, -1, 0, (s.type > kOutlineItem && s.path) ? 1 : 0, &answer);
}

void StopTimer(OutlinePaneState* pane) {
    if (pane->timerId) StopWindowTimer(static_cast<std::uint32_t>(pane->timerId));
    pane->timerId = 0;
}

bool DialogValid() {
    std::int32_t refused = 0;
    return ValidateCurrentDialog(&refused) == kFrameworkOk && !refused;
}

void ReadFieldsMarkingPending(OutlinePaneState* pane) {
    if (ReadOutlineFields(pane)) pane->paneFlags |= kPaneRecomputePending;
}

void Recompute(OutlinePaneState* pane) {
    RecomputeOutline(pane, &LastAppliedSettings(Clipping()), 0, 0);
}

void ShowPointCountOfPane(OutlinePaneState* pane) {
    ShowPathPointCount((pane->settings.path && (pane->paneFlags & kPanePathCurrent)) ? pane->settings.path
                                                                                       : kNoHandle);
}

// Crop To Box, and Outside Edges Only on a cropped outline: recompute when
// pending, then crop the path to the box.
void CropSequence(OutlinePaneState* pane) {
    ItemRecord* work = ModifyScratchItem();
    OutlineSettings& s = pane->settings;
    if (pane->paneFlags & kPaneRecomputePending) Recompute(pane);
    s.flags |= kOutlineCropped;
    OutlineSettings w = WorkSettings(work);
    w.flags = s.flags;
    SetWorkSettings(work, w);
    const PaneProgressDisplay progress;
    UpdateProgressBar(0, 0);
    if (s.path) CropPathToBox(s.path, s.type, true, Clipping() ? 1 : 0);
    if (Clipping() && IsPicture(work)) ShowPointCountOfPane(pane);
    EndOutlineProgress();
    if (IsPicture(work)) SetPaneControlState(kCropToBox, kControlDisabled);
    RefreshOutlinePreview(1);
}

bool PictureFileIsReachable(const PictureBoxRecord* box) {
    const auto* head = DerefHandleAs<PictureFileRecordHead>(box->pictureRecord);
    if (!head || GetHandleSize(box->pictureRecord) <= static_cast<std::int32_t>(sizeof(PictureFileRecordHead)))
        return false;
    std::string name(reinterpret_cast<const char*>(head + 1),
                     static_cast<std::size_t>(GetHandleSize(box->pictureRecord)) - sizeof(PictureFileRecordHead));
    name = name.c_str();
    std::int16_t volume = head->volume;
    const std::int16_t reference = OpenFileReadOnlyWithFallback(&volume, head->directory, name.c_str());
    if (reference == 0) return false;
    CloseFileReference(reference);
    return true;
}

// Alpha Channel is offered for a picture whose filter is on and that has channels.
bool OutlinePictureHasAlphaChannels(ItemRecord* item) {
    const PictureBoxRecord* box = static_cast<const PictureBoxRecord*>(item);
    if (box->pictureRecord == kNoHandle) return false;
    const auto* head = DerefHandleAs<PictureFileRecordHead>(box->pictureRecord);
    return head && IsImportFilterEnabled(head->fileType) && GetPictureAlphaChannelCount() != 0;
}

// ---- Events -------------------------------------------------------------------------

void AfterCreation(OutlinePaneState* pane) {
    ItemRecord* work = ModifyScratchItem();
    pane->controlMask = 0;
    LoadOutlinePaneState(work, pane);
    pane->fileClipPathRow = 0xFFFF;
    pane->settings = WorkSettings(work);
    LastAppliedSettings(Clipping()) = pane->settings;
    if (IsPicture(work) && !IsToolDefaultItem(work)) {
        pane->paneFlags |= kPaneBusy;
        ComputeOutlinePath(work, static_cast<std::uint16_t>(0x0E | (Clipping() ? kTraceClipping : 0)));
        pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
    }
    pane->paneFlags |= kPanePathCurrent;
    pane->paneFlags &= static_cast<std::uint16_t>(~(kPaneChanged | kPaneApplied));
}

void CreateControls(OutlinePaneState* pane) {
    CurrentOutlinePaneTemplate() = PaneTemplate();
    CreatePopupControl(kTypePopup, kTypeLabel, 1, nullptr);
    CreateOwnerDrawStatic(kInfoLabel, 0);
    CreateOwnerDrawStatic(kInfoLabels, 1);
    CreateOwnerDrawStatic(kInfoValues, 1);
    CreateOwnerDrawStatic(kStatus, 5);
    SetupDialogItemPair(kInfoGroup, 0, 0);
    InitProgressBarItem(kProgress);
    for (std::int32_t box : {kInvert, kOutsideEdges, kRestrict}) CreateCheckBox(box, 0);
    CreatePushButton(kRescan, 0, 0);
    CreatePushButton(kCropToBox, 0, 0);
    CreateTabControl(kFieldsTabs, 3);
    CreateTabControl(kModuleTabs, 3);
    BindOutlinePreview(Clipping());
    pane->paneFlags |= kPaneControlsCreated;
}

void Initialise(OutlinePaneState* pane) {
    ItemRecord* work = ModifyScratchItem();
    ItemRecord* real = ModifyDialogItem();
    const bool clipping = Clipping();
    DataContainer container = kNoHandle;
    std::uint32_t entry = 0;
    void* address = nullptr;
    if (GetCurrentWindowContainer(&container) == kFrameworkOk &&
        AllocContainerEntry(container, sizeof(OutlinePaneContext), &entry, &address) == kFrameworkOk && address) {
        *static_cast<OutlinePaneContext*>(address) = {kStatus, kProgress, 0, 0, kNoHandle, 0};
        SetWindowUserData(static_cast<std::intptr_t>(entry));
    }
    SetControlState(kProgress, kControlHidden);
    // The delayed recompute starts when a control of the pane takes the focus.
    SetWindowRecordFlags(0, kWindowFocusEvents, kWindowFocusEvents);

    if (!clipping) InsertListRowWithText(kTypePopup, kPositionLast, -1, Text(kNoneText).c_str());
    FillFromMenu(kTypePopup, kTypeMenu);
    if (!clipping && real && real->anchorId != 0) {
        // An anchored item runs text around its own shape only; the copy
        // the other pages apply from says so too.
        real->runaroundType = kOutlineItem;
        if (work) work->runaroundType = kOutlineItem;
        pane->settings.type = kOutlineItem;
        LastAppliedSettings(false).type = kOutlineItem;
        SetControlState(kTypePopup, kControlDimmed);
    } else if (!IsPicture(work)) {
        for (std::int32_t row = RowCount(kTypePopup) - 1; row >= 2; --row) OwnDeleteRow(row);
        if (IsLine(work) && !IsToolDefaultItem(work))
            InsertListRowWithText(kTypePopup, kPositionLast, -1, OutlineText(outline_texts::kManual).c_str());
    } else if (!clipping) {
        InsertListRowWithText(kTypePopup, 6, -1, OutlineText(outline_texts::kSameAsClipping).c_str());
    } else {
        OwnDeleteRow(1);
    }
    AddTabPage(kFieldsTabs, EdgeFieldsPageProc, kPositionLast, kEdgeFieldsTemplate, 0);
    AddTabPage(kFieldsTabs, ToleranceFieldsPageProc, kPositionLast, kToleranceFieldsTemplate, 0);

    if (IsPicture(work)) {
        const std::string labels = Text(kAlphaChannelsText) + "\r" + Text(kEmbeddedPathsText) +
                                   (clipping ? "\r" + Text(kPointsText) : std::string());
        SetDialogItemText(kInfoLabels, labels.c_str());
        ShowOutlineSourceCounts(kInfoValues);
        struct {
            std::uint32_t header[2];
            std::int16_t tabItem;
            std::int16_t reserved;
        } record{{0, 0}, static_cast<std::int16_t>(kFieldsTabs), 0};
        static_assert(sizeof(record) == 12);
        const std::uint32_t callback = clipping ? kCallbackClippingTypes : kCallbackRunaroundTypes;
        DispatchModuleCallback(kTargetEveryone, callback, &record);
        SendModuleAreaEvent(pane->settings);
    }

    std::uint32_t error = 0;
    OutlinePaneContext* context = CurrentOutlinePaneContext(&error);
    if (pane->settings.type == kOutlineModuleType) {
        const bool known = ModuleEntryOf(context, pane->settings) >= 0;
        if (!known) InsertListRowWithText(kTypePopup, kPositionLast, -1, Text(kUnknownText).c_str());
        if ((context = CurrentOutlinePaneContext(&error))) {
            if (known)
                context->contextFlags &= ~kContextUnknownType;
            else
                context->contextFlags |= kContextUnknownType;
        }
    }
    if (UserEditedCondition(real, clipping))
        InsertListRowWithText(kTypePopup, kPositionLast, -1, Text(kUserEditedText).c_str());
}

// The Clipping pane checks once per opening that the picture's file is there.
void CheckPictureFile() {
    std::uint32_t error = 0;
    OutlinePaneContext* context = CurrentOutlinePaneContext(&error);
    if (!context || (context->contextFlags & kContextFileChecked)) return;
    context->contextFlags |= kContextFileChecked;
    ItemRecord* real = ModifyDialogItem();
    if (!IsPicture(real)) return;
    const PictureBoxRecord* box = static_cast<const PictureBoxRecord*>(real);
    if (box->pictureRecord == kNoHandle) return;
    if (PictureFileIsReachable(box)) return;
    SetMessageParams(107, 0, GetPendingErrorCode(), 0, 0);
    SetAlertTextsFromList(0, kMissingFileText, 0, 0);
    RunAlert(kIconCaution, kAlertMissingFile, nullptr);
    ClearPendingError();
}

void Shown(OutlinePaneState* pane, std::uint32_t event) {
    ItemRecord* work = ModifyScratchItem();
    if (event == kEventPageRevert) {
        ClippingPaneState().settings = GetClippingSettings(work);
        RunaroundPaneState().settings = GetRunaroundSettings(work);
    }
    if (!IsOutlinePaneShown()) return;
    CurrentOutlinePaneTemplate() = PaneTemplate();
    DiscardPreviewImages();
    if (Clipping()) {
        CheckPictureFile();
        ShowPathPointCount(pane->settings.path);
    }
    if (event == kEventPageRevert) pane->paneFlags |= kPaneRecomputePending;
    SyncOutlineTypePopup(pane->settings.type);
    ShowOutlineFieldsPage(event, pane->settings.type);
    UpdateOutlineControls(pane, &LastAppliedSettings(Clipping()), PaneTemplate());
}

std::int32_t TypeChosen(OutlinePaneState* pane) {
    ItemRecord* work = ModifyScratchItem();
    ItemRecord* real = ModifyDialogItem();
    std::int32_t row = -1;
    if (GetListSelection(kTypePopup, &row) != kFrameworkOk || row < 0) return kEventNotHandled;
    OutlineSettings& s = pane->settings;
    const std::uint8_t oldType = s.type;
    const std::uint8_t type = RowToOutlineType(row, Clipping());
    if (type == kOutlineAutoImage && GetClippingSettings(work).path) {
        SetMessageParams(1000, 0, 0, 0, 0);
        SetAlertTextsFromList(0, kDeleteClippingText, 0, 0);
        if (RunAlert(kIconCaution, kAlertDeleteClipping, nullptr) == kAlertButtonCancel) {
            OwnSelectRow(OutlineTypeToRow(oldType, Clipping()));
            return kEventRefused;
        }
    }
    if (oldType == kOutlineAutoImage && type != kOutlineAutoImage) {
        // The picture's own clipping comes back.
        OutlineSettings clip = GetClippingSettings(work);
        DisposePathAndClear(&clip.path);
        clip = GetClippingSettings(real);
        if (IsPicture(real) && clip.type > kOutlineItem && (clip.path || clip.purgeReference)) {
            clip.path = GetClippingPath(static_cast<PictureBoxRecord*>(real));
            clip.purgeReference = 0;
            PathReplaceWithCopy(&clip.path);
        } else {
            clip.path = kNoHandle;
        }
        SetClippingSettings(work, clip);
        ClippingPaneState().settings = GetClippingSettings(work);
    }
    bool changes = type != oldType;
    if (s.flags & kOutlineUserEdited) {
        OwnDeleteRow(RowCount(kTypePopup) - 1);
        changes = true;
    }
    if (changes) {
        pane->paneFlags &= static_cast<std::uint16_t>(~kPanePathCurrent);
        s.type = type;
        if (type == kOutlinePictureBounds) s.invert = 0;
        s.sourceIndex = 0;
        s.flags &= static_cast<std::uint16_t>(~(kOutlineUserEdited | kOutlineCropped | kOutlineFileClipPath));
        if (type == kOutlineModuleType) {
            std::uint32_t error = 0;
            const OutlinePaneContext* context = CurrentOutlinePaneContext(&error);
            const std::int32_t index = row - FirstModuleRow(work);
            if (index >= 0 && index < ModuleEntryCount(context)) {
                const OutlineTypeEntry& e = DerefHandleAs<OutlineTypeEntry>(context->moduleTypes)[index];
                s.moduleTypeId = e.moduleTypeId;
                s.moduleTypeIndex = e.moduleTypeIndex;
            }
        }
        ShowOutlineFieldsPage(kEventItemHit, type);
        pane->paneFlags &= static_cast<std::uint16_t>(~kPaneRecomputePending);
        UpdateOutlineControls(pane, &LastAppliedSettings(Clipping()), PaneTemplate());
        UpdateCurrentWindow();
        pane->paneFlags |= kPaneRecomputePending;
        StopTimer(pane);
        Recompute(pane);
        RefreshOutlinePreview(1);
    }
    return kEventHandled;
}

void InvertHit(OutlinePaneState* pane) {
    ItemRecord* work = ModifyScratchItem();
    ItemRecord* real = ModifyDialogItem();
    OutlineSettings& s = pane->settings;
    DiscardPreviewImages();
    if (!DialogValid()) return;
    ReadFieldsMarkingPending(pane);
    s.invert = s.invert ? 0 : 1;
    const bool userEdited = s.flags & kOutlineUserEdited;
    const OutlineSettings* kept = OutlineSnapshotSettings(Clipping());
    auto takeInvert = [&] {
        OutlineSettings w = WorkSettings(work);
        w.invert = s.invert;
        SetWorkSettings(work, w);
        RefreshOutlinePreview(1);
    };
    if (userEdited && kept && s.path && kept->invert == s.invert && kept->path) {
        PathCopyInto(kept->path, s.path);
        takeInvert();
    } else if (s.path && (s.invert == 1 || userEdited)) {
        if (Handle bounds = MakePictureBoundsPath(real)) {
            PathSubtract(bounds, s.path, s.path);
            DisposePathAndClear(&bounds);
        }
        takeInvert();
    } else {
        pane->paneFlags |= kPaneRecomputePending;
        Recompute(pane);
    }
}

void OutsideEdgesHit(OutlinePaneState* pane) {
    ItemRecord* work = ModifyScratchItem();
    OutlineSettings& s = pane->settings;
    DiscardPreviewImages();
    if (!DialogValid()) return;
    ReadOutlineFields(pane);
    pane->paneFlags |= kPaneRecomputePending;
    s.innerEdges = s.innerEdges ? 0 : 1;
    auto takeEdges = [&] {
        OutlineSettings w = WorkSettings(work);
        w.innerEdges = s.innerEdges;
        SetWorkSettings(work, w);
    };
    if (!(s.flags & kOutlineUserEdited)) {
        if (s.type == kOutlineItem || (s.flags & kOutlineCropped)) {
            takeEdges();
            CropSequence(pane);
        } else {
            Recompute(pane);
        }
        return;
    }
    takeEdges();
    const OutlineSettings* kept = OutlineSnapshotSettings(Clipping());
    if (kept && kept->innerEdges == s.innerEdges && kept->path && s.path) {
        PathCopyInto(kept->path, s.path);
    } else {
        PruneSubPaths(&s.path, s.noise, false);
        if (s.innerEdges == 0) PruneSubPaths(&s.path, 0, true);
        OutlineSettings w = WorkSettings(work);
        w.path = s.path;
        SetWorkSettings(work, w);
    }
    pane->paneFlags &= static_cast<std::uint16_t>(~kPaneRecomputePending);
    RefreshOutlinePreview(1);
}

void RestrictHit(OutlinePaneState* pane) {
    ItemRecord* work = ModifyScratchItem();
    OutlineSettings& s = pane->settings;
    DiscardPreviewImages();
    if (DialogValid()) {
        std::int16_t checked = 0;
        GetCheckBoxValue(kRestrict, &checked);
        if (checked)
            s.flags &= static_cast<std::uint16_t>(~kOutlineNotRestricted);
        else
            s.flags |= kOutlineNotRestricted;
        OutlineSettings w = WorkSettings(work);
        w.flags = s.flags;
        SetWorkSettings(work, w);
        ReadFieldsMarkingPending(pane);
        if (!(pane->paneFlags & kPaneRecomputePending)) {
            w = WorkSettings(work);
            w.flags = s.flags;
            SetWorkSettings(work, w);
            RefreshOutlinePreview(1);
        } else {
            Recompute(pane);
        }
    }
    if (!Clipping() && s.type == kOutlineAutoImage) {
        OutlineSettings clip = GetClippingSettings(work);
        clip.flags = s.flags;
        SetClippingSettings(work, clip);
        ClippingPaneState().settings.flags = s.flags;
    }
}

std::int32_t ItemHit(OutlinePaneState* pane, const DialogEventRecord* event) {
    if (event->item == kTypePopup && gOwnPopupChanges) return kEventHandled;
    // A hit that arrives while another event is still handled (a click taken
    // while a trace polls for the user) is handled too; the busy bit stays
    // set until the outer event ends.
    const bool wasBusy = (pane->paneFlags & kPaneBusy) != 0;
    pane->paneFlags |= kPaneBusy | kPaneChanged;
    pane->controlMask |= kMaskItemHit;
    std::int32_t answer = kEventHandled;
    const std::int32_t code = static_cast<std::int32_t>(event->data1);
    switch (event->item) {
        case kTypePopup:
            answer = code == kHitSelectionChanged ? TypeChosen(pane) : kEventNotHandled;
            break;
        case kRescan:
            if (code != kHitPressed) {
                answer = kEventNotHandled;
                break;
            }
            if (DialogValid()) {
                pane->paneFlags |= kPaneRecomputePending;
                pane->settings.flags &= static_cast<std::uint16_t>(~kOutlineCropped);
                ReadFieldsMarkingPending(pane);
                RecomputeOutline(pane, &LastAppliedSettings(Clipping()), 0, 1);
            }
            break;
        case kCropToBox:
            if (code != kHitPressed) {
                answer = kEventNotHandled;
                break;
            }
            DiscardPreviewImages();
            if (DialogValid()) {
                RefreshOutlinePreview(0);
                ReadFieldsMarkingPending(pane);
                CropSequence(pane);
            }
            break;
        case kInvert:
            if (code == kHitPressed) InvertHit(pane); else answer = kEventNotHandled;
            break;
        case kOutsideEdges:
            if (code == kHitPressed) OutsideEdgesHit(pane); else answer = kEventNotHandled;
            break;
        case kRestrict:
            if (code == kHitPressed) RestrictHit(pane); else answer = kEventNotHandled;
            break;
        default: answer = kEventNotHandled; break;
    }
    if (!wasBusy) pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
    return answer;
}

void FocusIn(OutlinePaneState* pane, std::int32_t item) {
    if (!(pane->paneFlags & kPaneRecomputePending) || pane->timerId) return;
    for (std::int32_t skipped : {kTypePopup, kPreviewLabel, kCropToBox, kOutsideEdges, kInvert, kRescan, kRestrict})
        if (item == skipped) return;
    std::uint32_t id = 0;
    if (StartWindowTimer(kPaneTimerMs, 0, &id) == kFrameworkOk) pane->timerId = static_cast<std::int16_t>(id);
}

void Timer(OutlinePaneState* pane) {
    if (pane->timerId && (pane->paneFlags & kPaneRecomputePending) && !(pane->paneFlags & kPaneBusy)) Recompute(pane);
    if (pane->timerId && !(pane->paneFlags & kPaneRecomputePending)) StopTimer(pane);
}

}  // namespace

std::int16_t& CurrentOutlinePaneTemplate() {
    static std::int16_t pane = kRunaroundPaneTemplate;
    return pane;
}

std::uint8_t OutlineTypeToRow(std::uint8_t type, bool clipping) {
    ItemRecord* work = ModifyScratchItem();
    std::uint32_t error = 0;
    const OutlinePaneContext* context = CurrentOutlinePaneContext(&error);
    if (type == kOutlineModuleType) {
        OutlineSettings s = clipping ? ClippingPaneState().settings : RunaroundPaneState().settings;
        const std::int32_t entry = ModuleEntryOf(context, s);
        const std::int32_t first = clipping ? 5 : (IsLine(work) ? 3 : (IsPicture(work) ? 8 : 2));
        return static_cast<std::uint8_t>(first + (entry < 0 ? 0 : entry));
    }
    if (clipping) {
        switch (type) {
            case kOutlineItem: return 0;
            case kOutlineEmbeddedPath: return 1;
            case kOutlineAlphaChannel: return 2;
            case kOutlineNonWhiteAreas: return 3;
            case kOutlinePictureBounds: return 4;
            default: return 0;
        }
    }
    switch (type) {
        case kOutlineNone: return 0;
        case kOutlineItem: return 1;
        case kOutlinePictureBounds: return 7;
        case kOutlineEmbeddedPath: return 3;
        case kOutlineAlphaChannel: return 4;
        case kOutlineNonWhiteAreas: return 5;
        case kOutlineManual: return 2;
        case kOutlineSameAsClipping: return 6;
        case kOutlineAutoImage: return 2;
        default: return 0;
    }
}

std::uint8_t RowToOutlineType(std::int32_t row, bool clipping) {
    ItemRecord* work = ModifyScratchItem();
    if (clipping) {
        static const std::uint8_t kRows[] = {kOutlineItem, kOutlineEmbeddedPath, kOutlineAlphaChannel,
                                             kOutlineNonWhiteAreas, kOutlinePictureBounds};
        return row >= 0 && row < 5 ? kRows[row] : kOutlineModuleType;
    }
    if (IsPicture(work)) {
        static const std::uint8_t kRows[] = {kOutlineNone,          kOutlineItem,          kOutlineAutoImage,
                                             kOutlineEmbeddedPath,  kOutlineAlphaChannel,  kOutlineNonWhiteAreas,
                                             kOutlineSameAsClipping, kOutlinePictureBounds};
        return row >= 0 && row < 8 ? kRows[row] : kOutlineModuleType;
    }
    if (IsLine(work)) {
        static const std::uint8_t kRows[] = {kOutlineNone, kOutlineItem, kOutlineManual};
        return row >= 0 && row < 3 ? kRows[row] : kOutlineModuleType;
    }
    return row == 0 ? kOutlineNone : row == 1 ? kOutlineItem : kOutlineModuleType;
}

bool IsOutlinePaneShown() {
    std::uint32_t self = 0, parent = 0, shown = 0;
    if (GetCurrentWindowId(&self) != kFrameworkOk || GetParentWindowId(self, &parent) != kFrameworkOk) return false;
    if (PushCurrentWindow(parent) != kFrameworkOk) return false;
    const bool found = GetCurrentTabPage(kModifyTabs, nullptr, &shown) == kFrameworkOk;
    PopCurrentWindow();
    return found && shown == self;
}

std::int16_t OwnControlState(std::int32_t control) {
    // The control's own state, whether or not its page is on the screen.
    sys::WindowHandle window = 0;
    if (GetControlWindow(control, &window) != kFrameworkOk || !window) return kControlHidden;
    const std::uint32_t style = sys::GetWindowStyle(window);
    if (!(style & sys::kStyleVisible)) return kControlHidden;
    return (style & sys::kStyleDisabled) ? kControlDisabled : kControlEnabled;
}

void SetPaneControlState(std::int32_t control, std::int16_t state) {
    if (OwnControlState(control) == kControlHidden) return;
    SetControlState(control, state);
}

void SyncOutlineTypePopup(std::uint8_t type) {
    ItemRecord* work = ModifyScratchItem();
    ItemRecord* real = ModifyDialogItem();
    const bool clipping = Clipping();
    const std::int32_t count = RowCount(kTypePopup);
    const bool userEdited = UserEditedCondition(work, clipping);
    if (!IsPicture(work)) {
        if (UserEditedCondition(work, false)) {
            OwnSelectRow(count - 1);
            EnableListRow(kTypePopup, count - 1, false);
        } else {
            OwnSelectRow(OutlineTypeToRow(type, clipping));
        }
        return;
    }
    SetListRedraw(kTypePopup, false);
    if (clipping) {
        if (GetRunaroundSettings(work).type == kOutlineAutoImage) {
            SetListRowText(kTypePopup, 0, -1, Text(kAutoImageText).c_str());
            OwnSelectRow(0);
            EnableListRow(kTypePopup, 0, false);
            SetControlState(kTypePopup, kControlDimmed);
            SetListRedraw(kTypePopup, true);
            return;
        }
        SetControlState(kTypePopup, kControlEnabled);
        SetListRowText(kTypePopup, 0, -1, Text(kItemText).c_str());
        EnableListRow(kTypePopup, 0, true);
    }
    if (userEdited) {
        OwnSelectRow(count - 1);
        EnableListRow(kTypePopup, count - 1, false);
    } else {
        const std::int32_t row = OutlineTypeToRow(type, clipping);
        if (type == kOutlineModuleType) EnableListRow(kTypePopup, row, true);
        OwnSelectRow(row);
    }
    const auto grey = [&](std::uint8_t t, bool enable) {
        EnableListRow(kTypePopup, OutlineTypeToRow(t, clipping), enable);
    };
    if (real && !IsToolDefaultItem(real)) {
        if (real->content == kNoHandle && real->embeddedObject == 0) {
            for (std::uint8_t t : {kOutlinePictureBounds, kOutlineEmbeddedPath, kOutlineAlphaChannel, kOutlineNonWhiteAreas})
                grey(t, false);
            if (!clipping) {
                grey(kOutlineSameAsClipping, false);
                grey(kOutlineAutoImage, false);
            }
        } else {
            grey(kOutlineAlphaChannel, OutlinePictureHasAlphaChannels(real));
            grey(kOutlineEmbeddedPath, HasEmbeddedPathList());
        }
    } else if (IsToolDefaultItem(real ? real : work)) {
        const std::int32_t itemRow = OutlineTypeToRow(kOutlineItem, clipping);
        for (std::int32_t row = itemRow + 1; row < count; ++row) EnableListRow(kTypePopup, row, false);
        if (!clipping) grey(kOutlineSameAsClipping, true);
    }
    SetListRedraw(kTypePopup, true);
}

void ShowPathPointCount(Handle path) {
    if (!Clipping() || !IsOutlinePaneShown()) return;
    std::int32_t n = 0;
    if (path) {
        const PathRecord* record = PathData(path);
        for (std::int16_t i = 0; record && i < record->subPathCount; ++i) {
            const SubPathRecord* sub = PathSubPath(path, i);
            const std::int32_t points = (sub->flags & kSubPathBezier) ? sub->pointCount / 3 : sub->pointCount;
            n += points - 1;
        }
    }
    std::string text;
    if (n >= 1) {
        char digits[kMeasurementTextSize];
        MeasurementToText(2100, IntToFixed(n), digits);
        text = digits;
    }
    ShowOutlineSourceCounts(kInfoValues);
    char current[256] = {};
    GetDialogItemText(kInfoValues, current, sizeof current);
    SetDialogItemText(kInfoValues, (std::string(current) + "\r" + text).c_str());
}

void OutlinePaneProc(DialogEventRecord* event, OutlinePaneState* pane) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventAfterCreation: AfterCreation(pane); return;
        case kEventCreateControls: CreateControls(pane); return;
        case kEventInitialise: Initialise(pane); return;
        case kEventPageShown:
        case kEventPageRevert:
            pane->paneFlags |= kPaneBusy;
            Shown(pane, event->event);
            pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
            return;
        case kEventItemHit: event->result = ItemHit(pane, event); return;
        case kEventControlFocused:
            if (event->data1 == kFocusGained) FocusIn(pane, event->item);
            else event->result = kEventNotHandled;
            return;
        case kEventTimer: Timer(pane); return;
        case kEventValidate: ReadFieldsMarkingPending(pane); return;
        case kEventFinalCheck: event->result = OutlinePaneFinalCheck(pane); return;
        case kEventAccept: OutlinePaneAccepted(pane, false); return;
        case kEventApply: OutlinePaneAccepted(pane, true); return;
        case kEventCancel: OutlinePaneCancelled(pane); return;
        case kEventWindowEnds: OutlinePaneEnded(pane); return;
        default: event->result = kEventNotHandled; return;
    }
}

namespace {

void RunPane(DialogEventRecord* event, bool clipping) {
    if (event->event == kEventTemplateQuery) {
        auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
        if (answer) answer->templateId = clipping ? kClippingPaneTemplate : kRunaroundPaneTemplate;
        event->result = kEventHandled;
        return;
    }
    const std::uint8_t kept = OutlineClippingMode();
    OutlineClippingMode() = clipping ? 1 : 0;
    if (clipping) SelectClippingScan(); else SelectRunaroundScan();
    OutlinePaneProc(event, clipping ? &ClippingPaneState() : &RunaroundPaneState());
    if (kept != OutlineClippingMode()) {
        OutlineClippingMode() = kept;
        if (kept) SelectClippingScan(); else SelectRunaroundScan();
    }
}

}  // namespace

void RunaroundPaneProc(DialogEventRecord* event) { RunPane(event, false); }
void ClippingPaneProc(DialogEventRecord* event) { RunPane(event, true); }
