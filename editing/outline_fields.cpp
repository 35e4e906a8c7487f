#include "editing/modify_dialog.h"
#include "editing/outline_panes.h"
#include "model/item_outline.h"
#include "pictures/outline_path.h"
#include "pictures/picture_alpha_channels.h"
#include "pictures/raster_reader.h"
#include "pictures/trace_panes.h"
#include "system/controls/control_messages.h"
#include "system/window/window.h"
#include "platform/measurement.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/group_box_class.h"
#include "ui/tab_control.h"

#include <string>

namespace {

constexpr std::int32_t kFieldsTabs = 3, kModifyTabs = 5, kPaneStatus = 12;
constexpr std::int32_t kPaneInvert = 14, kPaneOutsideEdges = 15, kPaneRestrict = 16, kPaneRescan = 6, kPaneCrop = 7;
// Page 305.
constexpr std::int32_t kTopLabel = 1, kTop = 2, kLeftLabel = 3, kLeft = 4, kBottomLabel = 5, kBottom = 6;
constexpr std::int32_t kRightLabel = 7, kRight = 8;
// Page 306.
constexpr std::int32_t kSourceLabel = 1, kSource = 2, kOutsetLabel = 3, kOutset = 4, kToleranceGroup = 5;
constexpr std::int32_t kNoiseLabel = 7, kNoise = 8, kSmoothnessLabel = 9, kSmoothness = 10;
constexpr std::int32_t kThresholdLabel = 11, kThreshold = 12;
constexpr std::int16_t kInsetUnit = 113;
constexpr std::int16_t kFieldPrecision = 27;
constexpr std::int32_t kEmpty = static_cast<std::int32_t>(0x80000000u);
// The framework's event of typing in an edit field (kEventFieldLeft
// follows when the field is left after a change).
constexpr std::uint32_t kEventTyping = 4;
constexpr std::uint32_t kOneFieldDelayMs = 1000, kFourFieldsDelayMs = 1500;
constexpr std::uint16_t kOtherValues = 0x700E;  // Left, Bottom, Right and the tolerances

bool Clipping() { return OutlineClippingMode() != 0; }
bool IsLine(const ItemRecord* item) { return item && ShapeInMask(item->shape, kLineShapeMask); }
bool IsPicture(const ItemRecord* item) { return item && item->kind == kItemPictureBox; }
bool IsRectangularBox(const ItemRecord* item) {
    return item && item->shape == kShapeRectangle && item->kind != kItemGroup;
}
bool UsesEdgePage(std::uint8_t type) {
    return type == kOutlineNone || type == kOutlineItem || type == kOutlinePictureBounds || type == kOutlineManual;
}
bool Enabled(std::uint16_t mask, std::uint16_t bit) { return (mask & bit) != 0; }

// The pane that the current pane template serves, switching the clipping
// mode to it for the time of a page's event.
class PaneOfPage {
public:
    PaneOfPage() : kept_(OutlineClippingMode()) {
        const bool clipping = CurrentOutlinePaneTemplate() == kClippingPaneTemplate;
        OutlineClippingMode() = clipping ? 1 : 0;
        if (clipping) SelectClippingScan(); else SelectRunaroundScan();
    }
    ~PaneOfPage() {
        OutlineClippingMode() = kept_;
        if (kept_) SelectClippingScan(); else SelectRunaroundScan();
    }
    OutlinePaneState& pane() { return CurrentOutlinePane(); }

private:
    std::uint8_t kept_;
};

void Show(std::int32_t field, Fixed value) { SetFieldValue(field, nullptr, value); }
void ShowEmpty(std::int32_t field) { SetFieldValue(field, "", kEmpty); }
void Pair(std::int32_t label, std::int32_t field, bool enabled) {
    const std::int16_t state = enabled ? kControlEnabled : kControlDisabled;
    SetControlState(label, state);
    SetControlState(field, state);
}

// Fills page 305 with the four edges of Picture Bounds (and of Item on a
// rectangular box).
void ShowEdges(const OutlineSettings& s) {
    SetFieldUnits(kRight, kInsetUnit, 0);
    SetFieldRange(kBottom, -kOutlineMostOutset, kOutlineMostOutset);
    SetFieldRange(kRight, -kOutlineMostOutset, kOutlineMostOutset);
    Show(kTop, s.outset);
    Show(kBottom, s.bottom);
    Show(kLeft, s.left);
    Show(kRight, s.right);
    SetDialogItemText(kTopLabel, OutlineText(outline_texts::kTop).c_str());
    SetDialogItemText(kBottomLabel, OutlineText(outline_texts::kBottom).c_str());
    SetDialogItemText(kLeftLabel, OutlineText(outline_texts::kLeft).c_str());
    SetDialogItemText(kRightLabel, OutlineText(outline_texts::kRight).c_str());
}

std::uint32_t PageWindow() {
    std::uint32_t error = 0;
    const OutlinePaneContext* context = CurrentOutlinePaneContext(&error);
    return context ? context->fieldsPageWindow : 0;
}

}  // namespace

void LoadOutlinePaneState(ItemRecord* work, OutlinePaneState* pane) {
    const bool clipping = Clipping();
    if (clipping && work) {
        OutlineSettings clip = GetClippingSettings(work);
        if (clip.type == kOutlineNone) {
            clip.type = kOutlineItem;
            SetClippingSettings(work, clip);
        }
    }
    if (work) {
        // A document's source row that the picture does not have is the first.
        OutlineSettings s = clipping ? GetClippingSettings(work) : GetRunaroundSettings(work);
        const std::int32_t sources = s.type == kOutlineEmbeddedPath  ? CurrentTracePanes().embeddedPathCount
                                     : s.type == kOutlineAlphaChannel ? GetPictureAlphaChannelCount()
                                                                      : 0;
        if ((s.type == kOutlineEmbeddedPath || s.type == kOutlineAlphaChannel) && s.sourceIndex >= sources) {
            s.sourceIndex = 0;
            if (clipping) SetClippingSettings(work, s); else SetRunaroundSettings(work, s);
        }
    }
    pane->paneFlags &= static_cast<std::uint16_t>(~kPaneControlsCreated);
    pane->settings = clipping ? GetClippingSettings(work) : GetRunaroundSettings(work);
    std::uint16_t mask = pane->settings.type > kOutlineItem ? kMaskRescan : 0;
    switch (pane->settings.type) {
        case kOutlineNone: break;
        case kOutlineItem:
            if (!clipping) mask |= kMaskOutset;
            if (!clipping && IsRectangularBox(work)) mask |= 0x000E;
            break;
        case kOutlinePictureBounds:
        case kOutlineNonWhiteAreas:
        case kOutlineManual:
        case kOutlineAutoImage: mask |= 0x000F; break;
        case kOutlineEmbeddedPath: mask |= 0x0067; break;
        case kOutlineAlphaChannel: mask |= 0x006F; break;
        case kOutlineSameAsClipping: mask |= 0x0001; break;
        default: mask |= kMaskOutsideEdges; break;
    }
    pane->controlMask = mask;
}

bool IsFieldsPaneShown() {
    // The page's parent is the pane; the pane's parent the Modify dialog.
    std::uint32_t page = 0, pane = 0, dialog = 0, shown = 0;
    if (GetCurrentWindowId(&page) != kFrameworkOk || GetParentWindowId(page, &pane) != kFrameworkOk ||
        GetParentWindowId(pane, &dialog) != kFrameworkOk)
        return false;
    if (PushCurrentWindow(dialog) != kFrameworkOk) return false;
    const bool found = GetCurrentTabPage(kModifyTabs, nullptr, &shown) == kFrameworkOk;
    PopCurrentWindow();
    return found && shown == pane;
}

// The list reports the rows the page fills in and selects itself as
// selection changes; while the page changes its own Source pop-up those
// reports are not the user's and are passed over.
int gOwnSourceChanges = 0;
struct OwnSourceChange {
    OwnSourceChange() { ++gOwnSourceChanges; }
    ~OwnSourceChange() { --gOwnSourceChanges; }
    OwnSourceChange(const OwnSourceChange&) = delete;
    OwnSourceChange& operator=(const OwnSourceChange&) = delete;
};

std::int32_t FillOutlineSourcePopup(std::uint8_t type) {
    OutlinePaneState& pane = CurrentOutlinePane();
    if (type != kOutlineEmbeddedPath && type != kOutlineAlphaChannel) {
        SetControlState(kSource, kControlHidden);
        SetControlState(kSourceLabel, kControlHidden);
        return 0;
    }
    const OwnSourceChange own;
    SetListRedraw(kSource, false);
    SetControlState(kSourceLabel, kControlEnabled);
    std::int32_t count = 0;
    GetListRowCount(kSource, &count);
    for (std::int32_t row = count - 1; row >= 0; --row) DeleteListRow(kSource, row);
    std::int32_t select = 0;
    if (type == kOutlineAlphaChannel) {
        const std::int32_t channels = GetPictureAlphaChannelCount();
        // The channels' own names when the picture names them, else
        // "Channel " and the number.
        std::uint32_t namesStart = 0, namesEnd = 0;
        const bool named = FindAlphaChannelNames(&namesStart, &namesEnd);
        for (std::int32_t i = 0; i < channels; ++i) {
            std::string name;
            if (!named || !GetExtraChannelName(static_cast<std::uint32_t>(i), &name) || name.empty())
                name = OutlineText(outline_texts::kChannel) + std::to_string(i + 1);
            InsertListRowWithText(kSource, kPositionLast, -1, name.c_str());
        }
    } else if (HasEmbeddedPathList()) {
        const std::int32_t clipRow = FillEmbeddedPathList(kSource, true);
        if (clipRow > 0) {
            select = clipRow - 1;
            pane.settings.flags |= kOutlineFileClipPath;
            pane.fileClipPathRow = static_cast<std::uint16_t>(clipRow);
        }
    }
    GetListRowCount(kSource, &count);
    if (count == 0) {
        InsertListRowWithText(kSource, kPositionLast, -1, OutlineText(outline_texts::kMissing).c_str());
        SelectListRow(kSource, 0);
        SetControlState(kSource, kControlDisabled);
    } else {
        SetControlState(kSource, kControlEnabled);
        SelectListRow(kSource, select);
    }
    SetListRedraw(kSource, true);
    return select;
}

void ShowOutlineFieldsPage(std::uint32_t event, std::uint8_t type) {
    OutlinePaneState& pane = CurrentOutlinePane();
    ItemRecord* work = ModifyScratchItem();
    const OutlineSettings kept = pane.settings;
    std::uint32_t error = 0;
    OutlinePaneContext* context = CurrentOutlinePaneContext(&error);
    std::int32_t index = UsesEdgePage(type) ? 0 : 1;
    if (type == kOutlineModuleType) {
        const std::int32_t count = context && context->moduleTypes
                                       ? GetHandleSize(context->moduleTypes) / static_cast<std::int32_t>(sizeof(OutlineTypeEntry))
                                       : 0;
        if (!context || !context->moduleTypes) {
            OutlineSettings w = Clipping() ? GetClippingSettings(work) : GetRunaroundSettings(work);
            w.type = kOutlineItem;
            if (Clipping()) SetClippingSettings(work, w); else SetRunaroundSettings(work, w);
            index = 0;
        } else {
            index = 1;
            for (std::int32_t i = 0; i < count; ++i) {
                const OutlineTypeEntry& e = DerefHandleAs<OutlineTypeEntry>(context->moduleTypes)[i];
                if (e.moduleTypeId == kept.moduleTypeId && e.moduleTypeIndex == kept.moduleTypeIndex) {
                    index = static_cast<std::int32_t>(e.fieldsPage) - 1;
                    break;
                }
            }
        }
    }
    SelectTabPage(kFieldsTabs, index);
    std::uint32_t window = 0;
    GetTabPageWindow(kFieldsTabs, index, &window);
    if ((context = CurrentOutlinePaneContext(&error))) context->fieldsPageWindow = window;
    pane.settings = kept;
    if ((index == 0 || index == 1) && window && PushCurrentWindow(window) == kFrameworkOk) {
        UpdateOutlineControls(&pane, &LastAppliedSettings(Clipping()),
                              index == 0 ? kEdgeFieldsTemplate : kToleranceFieldsTemplate);
        if (event == 26 && (pane.controlMask & kMaskOutset)) SetControlFocus(index == 0 ? kTop : kOutset, 7);
        PopCurrentWindow();
    }
}

void UpdateOutlineControls(OutlinePaneState* pane, const OutlineSettings* last, std::int16_t window) {
    ItemRecord* work = ModifyScratchItem();
    const bool clipping = Clipping();
    OutlineSettings& s = pane->settings;
    const bool autoImageClip = clipping && work && GetRunaroundSettings(work).type == kOutlineAutoImage;
    const std::uint8_t T = autoImageClip ? kOutlineAutoImage : s.type;
    const bool onPane = window == kRunaroundPaneTemplate || window == kClippingPaneTemplate;
    const bool page305 = window == kEdgeFieldsTemplate, page306 = window == kToleranceFieldsTemplate;
    const bool toolDefault = IsToolDefaultItem(work);
    const OutlineSettings clip = GetClippingSettings(work);

    // 1 to 3.
    std::uint16_t mask = (T == kOutlineNone || T == kOutlineItem) ? kMaskRestrict : 0x0680;
    if (toolDefault) mask &= static_cast<std::uint16_t>(~(kMaskOutsideEdges | kMaskRescan | kMaskCrop));
    if (T != last->type && IsPicture(work) && !toolDefault) ReleaseOutlineScan(false);
    if (onPane) SetControlState(kFieldsTabs, kControlEnabled);

    bool goToChecks = false;
    if (autoImageClip) {
        // 4. The clipping of Auto Image is the runaround's.
        mask = kMaskTolerancePage;
        if (onPane) {
            SetPaneControlState(kPaneCrop, kControlDisabled);
            SetControlState(kFieldsTabs, kControlDisabled);
        }
        if (page306) {
            Show(kOutset, 0);
            SetDialogItemText(kOutsetLabel, OutlineText(outline_texts::kOutset).c_str());
            Show(kSmoothness, s.smoothness);
            Show(kNoise, s.noise);
            Show(kThreshold, s.threshold);
        }
        goToChecks = true;
    } else if (s.flags & kOutlineUserEdited) {
        // 5. A hand-made path keeps only its outset and the box's controls.
        mask |= kMaskInvert | kMaskOutset;
        if (page305 || page306) {
            Show(page305 ? kTop : kOutset, s.outset);
            SetDialogItemText(page305 ? kTopLabel : kOutsetLabel, OutlineText(outline_texts::kOutset).c_str());
        }
        mask &= static_cast<std::uint16_t>(~(kMaskRescan | kMaskSourcePopup | kMaskSourceLabel | kMaskLeft | kMaskBottom |
                                             kMaskRight | kMaskNoise | kMaskSmoothness | kMaskThreshold));
        mask |= kMaskCrop | kMaskRestrict;
        if (T != kOutlineNone && T != kOutlineItem && T != kOutlinePictureBounds) mask |= kMaskTolerancePage;
        goToChecks = true;
    }
    if (!goToChecks) {
        switch (T) {
            case kOutlineNone:
                if (page305) {
                    for (std::int32_t f : {kTop, kLeft, kBottom, kRight}) ShowEmpty(f);
                    SetDialogItemText(kTopLabel, OutlineText(outline_texts::kTop).c_str());
                }
                mask &= static_cast<std::uint16_t>(~(kMaskRescan | kMaskCrop | kMaskRestrict));
                break;
            case kOutlineItem:
            case kOutlineManual: {
                mask &= static_cast<std::uint16_t>(~(kMaskRestrict | kMaskCrop));
                const bool ownPath = work && (work->shape == kShapePathLineHidden || work->shape == kShapePathLine ||
                                              work->shape == kShapePathBoxHidden || work->shape == kShapePathBox);
                if (!clipping && T == kOutlineItem && ownPath && !toolDefault) {
                    if (Handle path = MakeItemOutlinePath(work, 0, kOutlineUntransformed, 0, true)) {
                        if (PathData(path)->subPathCount > 1) mask |= kMaskOutsideEdges;
                        FreeHandle(path);
                    }
                }
                if (IsRectangularBox(work)) {
                    if (!clipping) mask |= 0x000F;
                    if (page305) ShowEdges(s);
                    mask &= static_cast<std::uint16_t>(~kMaskOutsideEdges);
                } else {
                    if (!clipping) mask |= kMaskOutset;
                    if (page305) {
                        if (clipping)
                            ShowEmpty(kTop);
                        else
                            Show(kTop, s.outset);
                        SetDialogItemText(kTopLabel, OutlineText(outline_texts::kOutset).c_str());
                        if (IsLine(work)) SetFieldRange(kTop, 0, kOutlineMostOutset);
                    }
                }
                break;
            }
            case kOutlinePictureBounds:
                if (page305) ShowEdges(s);
                mask &= static_cast<std::uint16_t>(~kMaskOutsideEdges);
                mask |= 0x000F;
                break;
            case kOutlineEmbeddedPath:
                mask |= kMaskInvert | kMaskSourcePopup | kMaskSourceLabel | kMaskOutset | kMaskNoise | kMaskSmoothness |
                        kMaskTolerancePage;
                if (page306) {
                    SetDialogItemText(kSourceLabel, OutlineText(outline_texts::kPath).c_str());
                    Show(kOutset, s.outset);
                    SetDialogItemText(kOutsetLabel, OutlineText(outline_texts::kOutset).c_str());
                    Show(kSmoothness, s.smoothness);
                    Show(kNoise, s.noise);
                    ShowEmpty(kThreshold);
                }
                break;
            case kOutlineAlphaChannel:
            case kOutlineNonWhiteAreas:
            case kOutlineAutoImage:
                if (T == kOutlineAlphaChannel) {
                    mask |= kMaskSourcePopup | kMaskSourceLabel;
                    if (page306) SetDialogItemText(kSourceLabel, OutlineText(outline_texts::kAlpha).c_str());
                } else {
                    s.sourceIndex = 0;
                }
                if (T != kOutlineAutoImage) mask |= kMaskInvert;
                mask |= kMaskOutset;
                if (page305) {
                    Show(kTop, s.outset);
                    SetDialogItemText(kTopLabel, OutlineText(outline_texts::kOutset).c_str());
                }
                if (page306) {
                    Show(kOutset, s.outset);
                    SetDialogItemText(kOutsetLabel, OutlineText(outline_texts::kOutset).c_str());
                    Show(kSmoothness, s.smoothness);
                    Show(kNoise, s.noise);
                    Show(kThreshold, s.threshold);
                }
                mask |= kMaskNoise | kMaskSmoothness | kMaskThreshold | kMaskTolerancePage;
                break;
            case kOutlineSameAsClipping:
                mask &= static_cast<std::uint16_t>(~(kMaskRestrict | kMaskOutsideEdges));
                mask |= kMaskOutset | kMaskTolerancePage | kMaskSmoothness;
                if (page305 || page306) {
                    Show(page305 ? kTop : kOutset, s.outset);
                    SetDialogItemText(page305 ? kTopLabel : kOutsetLabel, OutlineText(outline_texts::kOutset).c_str());
                }
                if (page306) {
                    Show(kNoise, clip.noise);
                    Show(kSmoothness, s.smoothness);
                    if (clip.type == kOutlineAlphaChannel || clip.type == kOutlineNonWhiteAreas)
                        Show(kThreshold, clip.threshold);
                    else
                        ShowEmpty(kThreshold);
                }
                break;
            default: break;  // a module's type: the mask of step 1
        }
    }
    pane->controlMask = static_cast<std::uint16_t>(mask | (pane->controlMask & kMaskItemHit));

    // 7. The check boxes.
    if (IsPicture(work) && onPane) {
        if (autoImageClip) {
            for (std::int32_t box : {kPaneInvert, kPaneOutsideEdges, kPaneRestrict}) SetCheckBoxValue(box, 0);
        } else {
            const bool sac = T == kOutlineSameAsClipping;
            SetCheckBoxValue(kPaneInvert, (Enabled(mask, kMaskInvert) && s.invert == 1) || (sac && clip.invert == 1));
            SetCheckBoxValue(kPaneOutsideEdges,
                             (Enabled(mask, kMaskOutsideEdges) && s.innerEdges == 0) || (sac && clip.innerEdges == 0));
            if (T > kOutlineItem)
                SetCheckBoxValue(kPaneRestrict, (Enabled(mask, kMaskRestrict) && !(s.flags & kOutlineNotRestricted)) ||
                                                    (sac && !(clip.flags & kOutlineNotRestricted)));
        }
    }

    // 8. Control states by window.
    if (page306) {
        SetControlState(kSource, Enabled(mask, kMaskSourcePopup) ? kControlEnabled : kControlHidden);
        SetControlState(kSourceLabel, Enabled(mask, kMaskSourceLabel) ? kControlEnabled : kControlHidden);
        Pair(kOutsetLabel, kOutset, Enabled(mask, kMaskOutset));
        if (Enabled(mask, kMaskTolerancePage)) {
            Pair(kNoiseLabel, kNoise, Enabled(mask, kMaskNoise));
            Pair(kSmoothnessLabel, kSmoothness, Enabled(mask, kMaskSmoothness));
            Pair(kThresholdLabel, kThreshold, Enabled(mask, kMaskThreshold));
        }
        if (!(s.flags & kOutlineUserEdited)) {
            const std::int32_t row = FillOutlineSourcePopup(T);
            const OwnSourceChange own;
            if (Enabled(mask, kMaskSourcePopup)) {
                if (T == last->type) {
                    SelectListRow(kSource, s.sourceIndex);
                } else {
                    s.sourceIndex = static_cast<std::uint8_t>(row);
                    SelectListRow(kSource, row);
                }
            }
        }
    } else if (page305) {
        Pair(kTopLabel, kTop, Enabled(mask, kMaskOutset));
        Pair(kLeftLabel, kLeft, Enabled(mask, kMaskLeft));
        Pair(kBottomLabel, kBottom, Enabled(mask, kMaskBottom));
        Pair(kRightLabel, kRight, Enabled(mask, kMaskRight));
    } else if (onPane && IsPicture(work)) {
        SetControlState(kPaneInvert, Enabled(mask, kMaskInvert) ? kControlEnabled : kControlDisabled);
        SetControlState(kPaneOutsideEdges, Enabled(mask, kMaskOutsideEdges) ? kControlEnabled : kControlDisabled);
        SetControlState(kPaneRestrict, Enabled(mask, kMaskRestrict) ? kControlEnabled : kControlDisabled);
        SetPaneControlState(kPaneRescan, Enabled(mask, kMaskRescan) ? kControlEnabled : kControlDisabled);
        SetPaneControlState(kPaneCrop, Enabled(mask, kMaskCrop) ? kControlEnabled : kControlDisabled);
    } else if (onPane) {
        pane->controlMask &= static_cast<std::uint16_t>(~(kMaskInvert | kMaskOutsideEdges | kMaskRestrict | kMaskCrop | kMaskRescan));
        for (std::int32_t id : {15, 16, 6, 14, 7, 8, 9, 10, 11}) SetControlState(id, kControlHidden);
    }

    // 9.
    if ((pane->paneFlags & kPaneRecomputePending) && onPane) {
        SetDialogItemText(kPaneStatus, "");
        UpdateCurrentWindow();
        RecomputeOutline(pane, &LastAppliedSettings(clipping), 0, 0);
    }
}

std::uint16_t ReadOutlineField(OutlinePaneState* pane, std::int32_t field, Fixed old, std::int16_t page) {
    ItemRecord* work = ModifyScratchItem();
    if (OwnControlState(field) != kControlEnabled) return 0;
    std::int32_t value = kEmpty;
    std::int16_t invalid = 0;
    char text[64] = {};
    if (ReadFieldValue(field, text, &value, &invalid) != kFrameworkOk || value == kEmpty || invalid) return 0;
    OutlineSettings& s = pane->settings;
    const bool itemAllSides = s.type == kOutlineItem && !IsRectangularBox(work);
    if (page == kEdgeFieldsTemplate) {
        if (field == kTop) {
            if (Clipping() && s.type == kOutlineItem) value = 0;
            s.outset = value;
            if (itemAllSides || s.type == kOutlineSameAsClipping) s.left = s.bottom = s.right = value;
        } else if (field == kLeft) {
            s.left = value;
        } else if (field == kBottom) {
            s.bottom = value;
        } else if (field == kRight) {
            s.right = value;
        }
    } else {
        switch (field) {
            case kOutset:
                s.outset = value;
                if (itemAllSides || s.type == kOutlineSameAsClipping || s.type == kOutlineAutoImage)
                    s.left = s.bottom = s.right = value;
                break;
            case kNoise: s.noise = value; break;
            case kSmoothness: s.smoothness = value; break;
            case kThreshold: s.threshold = value; break;
            default: return 0;
        }
    }
    return value != old ? 1 : 0;
}

std::uint16_t ReadOutlineFields(OutlinePaneState* pane) {
    const OutlineSettings& s = pane->settings;
    if (s.type == kOutlineSameAsClipping || s.type == kOutlineModuleType) return 0;
    const std::uint32_t window = PageWindow();
    if (!window || PushCurrentWindow(window) != kFrameworkOk) return 0;
    const std::uint16_t mask = pane->controlMask;
    std::uint16_t changed = 0;
    if (UsesEdgePage(s.type)) {
        if (mask & kMaskOutset) changed |= ReadOutlineField(pane, kTop, s.outset, kEdgeFieldsTemplate);
        if (mask & kMaskLeft) changed |= ReadOutlineField(pane, kLeft, s.left, kEdgeFieldsTemplate);
        if (mask & kMaskBottom) changed |= ReadOutlineField(pane, kBottom, s.bottom, kEdgeFieldsTemplate);
        if (mask & kMaskRight) changed |= ReadOutlineField(pane, kRight, s.right, kEdgeFieldsTemplate);
    } else {
        if (mask & kMaskOutset) changed |= ReadOutlineField(pane, kOutset, s.outset, kToleranceFieldsTemplate);
        if (mask & kMaskNoise) changed |= ReadOutlineField(pane, kNoise, s.noise, kToleranceFieldsTemplate);
        if (mask & kMaskSmoothness) changed |= ReadOutlineField(pane, kSmoothness, s.smoothness, kToleranceFieldsTemplate);
        if (mask & kMaskThreshold) changed |= ReadOutlineField(pane, kThreshold, s.threshold, kToleranceFieldsTemplate);
    }
    PopCurrentWindow();
    return changed;
}

namespace {

bool IsPageField(std::int32_t item, bool edgePage) {
    if (edgePage) return item == kTop || item == kLeft || item == kBottom || item == kRight;
    return item == kOutset || item == kNoise || item == kSmoothness || item == kThreshold;
}

Fixed OldValueOf(const OutlineSettings& s, std::int32_t item, bool edgePage) {
    if (edgePage) return item == kTop ? s.outset : item == kLeft ? s.left : item == kBottom ? s.bottom : s.right;
    return item == kOutset ? s.outset : item == kNoise ? s.noise : item == kSmoothness ? s.smoothness : s.threshold;
}

void StartTimer(OutlinePaneState* pane, std::uint32_t delay) {
    if (pane->timerId) return;
    std::uint32_t id = 0;
    if (StartWindowTimer(delay, 0, &id) == kFrameworkOk) pane->timerId = static_cast<std::int16_t>(id);
}

void StopTimer(OutlinePaneState* pane) {
    if (pane->timerId) StopWindowTimer(static_cast<std::uint32_t>(pane->timerId));
    pane->timerId = 0;
}

bool FieldModifiedByUser(std::int32_t item) {
    sys::WindowHandle field = 0;
    GetControlWindow(item, &field);
    return field && sys::SendWindowMessage(field, sys::kEditGetModify) != 0;
}

// A value typed in a field: the outset alone is read and recomputed a
// second after the typing; any other field waits until it is left.
void FieldTyped(OutlinePaneState* pane, std::int32_t item, bool edgePage) {
    const std::int16_t page = edgePage ? kEdgeFieldsTemplate : kToleranceFieldsTemplate;
    const bool outsetField = item == (edgePage ? kTop : kOutset);
    if (outsetField && !(pane->controlMask & kOtherValues)) {
        if (ReadOutlineField(pane, item, OldValueOf(pane->settings, item, edgePage), page))
            pane->paneFlags |= kPaneRecomputePending;
        else
            pane->paneFlags &= static_cast<std::uint16_t>(~kPaneRecomputePending);
        StartTimer(pane, kOneFieldDelayMs);
    } else {
        StopTimer(pane);
    }
}

void CreatePageControls(bool edgePage) {
    const std::int16_t precision = kFieldPrecision;
    if (edgePage) {
        for (std::int32_t f : {kTop, kLeft, kBottom, kRight})
            CreateEditField(f, 0, 0, kInsetUnit, -kOutlineMostOutset, kOutlineMostOutset, precision);
        // The labels stay the system's statics: the framework's own text
        // controls draw no keyboard mnemonics.
        return;
    }
    CreateEditField(kOutset, 0, 0, kInsetUnit, -kOutlineMostOutset, kOutlineMostOutset, precision);
    CreateEditField(kNoise, 0, 0, kInsetUnit, 0, kOutlineMostOutset, precision);
    CreateEditField(kSmoothness, 0, 0, kInsetUnit, 0, 100 * kFixedOne, precision);
    CreateEditField(kThreshold, 0, 11, kUnitPercent, 0, kFixedOne, precision);
    CreatePopupControl(kSource, kSourceLabel, 1, nullptr);
    SetupDialogItemPair(kToleranceGroup, 0, 0);
}

void SourceChosen(OutlinePaneState* pane) {
    std::int32_t row = -1;
    if (GetListSelection(kSource, &row) != kFrameworkOk || row < 0) return;
    OutlineSettings& s = pane->settings;
    pane->paneFlags &= static_cast<std::uint16_t>(~kPanePathCurrent);
    s.sourceIndex = static_cast<std::uint8_t>(row);
    s.flags &= static_cast<std::uint16_t>(~(kOutlineUserEdited | kOutlineCropped | kOutlineFileClipPath));
    if (s.type == kOutlineEmbeddedPath && row + 1 == pane->fileClipPathRow) s.flags |= kOutlineFileClipPath;
    if (row == LastAppliedSettings(Clipping()).sourceIndex) return;
    const std::uint16_t mask = pane->controlMask;
    if (mask & kMaskOutset) ReadOutlineField(pane, kOutset, s.outset, kToleranceFieldsTemplate);
    if (mask & kMaskNoise) ReadOutlineField(pane, kNoise, s.noise, kToleranceFieldsTemplate);
    if (mask & kMaskSmoothness) ReadOutlineField(pane, kSmoothness, s.smoothness, kToleranceFieldsTemplate);
    if (mask & kMaskThreshold) ReadOutlineField(pane, kThreshold, s.threshold, kToleranceFieldsTemplate);
    pane->paneFlags |= kPaneRecomputePending;
    std::uint32_t page = 0, paneWindow = 0;
    const bool moved = GetCurrentWindowId(&page) == kFrameworkOk && GetParentWindowId(page, &paneWindow) == kFrameworkOk &&
                       PushCurrentWindow(paneWindow) == kFrameworkOk;
    RecomputeOutline(pane, &LastAppliedSettings(Clipping()), 0, 0);
    if (moved) PopCurrentWindow();
}

void FieldsPageProc(DialogEventRecord* event, bool edgePage) {
    event->result = kEventHandled;
    if (event->event == kEventTemplateQuery) {
        if (auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1))
            answer->templateId = edgePage ? kEdgeFieldsTemplate : kToleranceFieldsTemplate;
        return;
    }
    if (event->event == kEventCreateControls) {
        CreatePageControls(edgePage);
        // A recompute left pending waits until a control of the page takes
        // the focus.
        SetWindowRecordFlags(0, kWindowFocusEvents, kWindowFocusEvents);
        return;
    }
    PaneOfPage scope;
    OutlinePaneState* pane = &scope.pane();
    const std::int16_t page = edgePage ? kEdgeFieldsTemplate : kToleranceFieldsTemplate;
    switch (event->event) {
        case kEventItemHit: {
            if (event->item == kSource && gOwnSourceChanges) return;
            // A hit that arrives while another event is still handled (a
            // click taken while a trace polls for the user) is handled too;
            // the busy bit stays set until the outer event ends.
            const bool wasBusy = (pane->paneFlags & kPaneBusy) != 0;
            pane->paneFlags |= kPaneBusy | kPaneChanged;
            pane->controlMask |= kMaskItemHit;
            const std::int32_t code = static_cast<std::int32_t>(event->data1);
            if (IsPageField(event->item, edgePage) && code >= 1 && code <= 8) {
                FieldTyped(pane, event->item, edgePage);
            } else if (!edgePage && event->item == kSource && code == kHitSelectionChanged) {
                SourceChosen(pane);
            }
            if (!wasBusy) pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
            return;
        }
        case kEventTyping:
            if (event->data1 == kFocusGained) {
                if ((pane->paneFlags & kPaneRecomputePending) && !pane->timerId) StartTimer(pane, kFourFieldsDelayMs);
                return;
            }
            // What the user types in a field (the framework's own fills of
            // the fields leave them unmodified).
            if (IsPageField(event->item, edgePage) && FieldModifiedByUser(event->item)) {
                const bool wasBusy = (pane->paneFlags & kPaneBusy) != 0;
                pane->paneFlags |= kPaneBusy | kPaneChanged;
                pane->controlMask |= kMaskItemHit;
                FieldTyped(pane, event->item, edgePage);
                if (!wasBusy) pane->paneFlags &= static_cast<std::uint16_t>(~kPaneBusy);
            }
            return;
        case kEventFieldLeft:
            StopTimer(pane);
            if (IsPageField(event->item, edgePage) &&
                ReadOutlineField(pane, event->item, OldValueOf(pane->settings, event->item, edgePage), page))
                pane->paneFlags |= kPaneRecomputePending;
            return;
        case kEventTimer:
            if (pane->timerId && (pane->paneFlags & kPaneRecomputePending) && !(pane->paneFlags & kPaneBusy)) {
                std::uint32_t self = 0, paneWindow = 0;
                const bool moved = GetCurrentWindowId(&self) == kFrameworkOk &&
                                   GetParentWindowId(self, &paneWindow) == kFrameworkOk &&
                                   PushCurrentWindow(paneWindow) == kFrameworkOk;
                RecomputeOutline(pane, &LastAppliedSettings(Clipping()), 0, 0);
                if (moved) PopCurrentWindow();
            }
            StopTimer(pane);
            return;
        case kEventValidate:
            if (IsFieldsPaneShown()) {
                const std::uint16_t mask = pane->controlMask;
                const OutlineSettings& s = pane->settings;
                std::uint16_t changed = 0;
                if (edgePage) {
                    if (mask & kMaskOutset) changed |= ReadOutlineField(pane, kTop, s.outset, page);
                    if (mask & kMaskLeft) changed |= ReadOutlineField(pane, kLeft, s.left, page);
                    if (mask & kMaskBottom) changed |= ReadOutlineField(pane, kBottom, s.bottom, page);
                    if (mask & kMaskRight) changed |= ReadOutlineField(pane, kRight, s.right, page);
                } else {
                    if (mask & kMaskOutset) changed |= ReadOutlineField(pane, kOutset, s.outset, page);
                    if (mask & kMaskNoise) changed |= ReadOutlineField(pane, kNoise, s.noise, page);
                    if (mask & kMaskSmoothness) changed |= ReadOutlineField(pane, kSmoothness, s.smoothness, page);
                    if (mask & kMaskThreshold) changed |= ReadOutlineField(pane, kThreshold, s.threshold, page);
                }
                if (changed) pane->paneFlags |= kPaneRecomputePending;
            }
            return;
        case kEventAccept:
        case kEventCancel:
        case kEventWindowEnds:
        case kEventInitialise:
        case kEventAfterCreation: return;
        default: event->result = kEventNotHandled; return;
    }
}

}  // namespace

void EdgeFieldsPageProc(DialogEventRecord* event) { FieldsPageProc(event, true); }
void ToleranceFieldsPageProc(DialogEventRecord* event) { FieldsPageProc(event, false); }
