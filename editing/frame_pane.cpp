// The Frame page of the Modify dialog: the frame's width, its style (a
// dash or stripe, a bitmap frame or a module's frame), its colour and
// shade and the colour and shade of a patterned frame's gaps, with a
// preview of the chosen style.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_swatches.h"
#include "editing/bitmap_frames.h"
#include "editing/frame_styles.h"
#include "editing/item_undo.h"
#include "editing/line_width.h"
#include "editing/modify_dialog.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_painting.h"
#include "model/item_services.h"
#include "model/line_drawing.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "ui/control_handlers.h"
#include "ui/group_box_class.h"
#include "ui/list_control.h"
#include "ui/menu_utilities.h"

namespace {

constexpr std::int32_t kPreviewLabel = 4, kPreview = 5, kWidthLabel = 6, kWidth = 7, kStyleLabel = 9, kStyle = 10,
                       kColourLabel = 13, kColour = 14, kShadeLabel = 15, kShade = 16, kGapColourLabel = 20,
                       kGapGroup = 18, kGapColour = 21, kGapShadeLabel = 22, kGapShade = 23;
constexpr std::uint32_t kEventPageShown = 22, kEventPageRevert = 26;
constexpr std::int16_t kUnitLineWidth = 108;
constexpr std::int16_t kMessageTooSmall = 43, kMessageFrameTooLarge = 65, kMessageFrameOffPasteboard = 66,
                       kMessageFrameOutsideConstraint = 67;
constexpr std::uint8_t kPlacementTypedCheck = 3;
constexpr std::uint8_t kMixedStyle = 255;
constexpr std::int32_t kBitmapFrameLargest = 42;
// The class bits the Modify dialog's preview controls register with.
constexpr std::uint32_t kPreviewClassGroups = 0x48;
// The sunken edge is two pixels; the box stands 3 pixels within it.
constexpr std::int32_t kPreviewEdge = 2, kPreviewBoxInset = 3;

// The preview's record; not loaded until the page first showed the item.
FramePreview gPreview;

void Enable(std::int32_t item, bool enabled) { SetControlState(item, enabled ? kControlEnabled : kControlDisabled); }
bool Enabled(std::int32_t item) { return IsPaneControlEnabled(item); }

std::uint16_t ChosenColour(std::int32_t popup) {
    std::int32_t row = -1;
    GetListSelection(popup, &row);
    ColorId id = 0;
    if (row < 0 || GetColorPopupItemId(popup, row, &id) != kFrameworkOk) return 0xFFFF;
    return id;
}

// The chosen style row's code, -1 when none is chosen.
std::int32_t ChosenStyleCode() {
    std::int32_t row = -1, value = 0;
    GetListSelection(kStyle, &row);
    if (row < 0 || GetListRowValue(kStyle, row, &value) != kFrameworkOk) return -1;
    return value & 0xFFFF;
}

bool ChosenStyleIsSimple() {
    std::int32_t row = -1;
    GetListSelection(kStyle, &row);
    if (row < 0) return true;
    std::uint8_t simple = 0;
    std::int32_t length = 0;
    if (GetListRowData(kStyle, row, sizeof simple, &simple, &length) != kFrameworkOk || length < 1) return false;
    return simple != 0;
}

void CreateControls() {
    SetupDialogItemPair(kGapGroup, -1, 0);
    CreatePopupControl(kColour, kColourLabel, 0, nullptr);
    CreatePopupControl(kGapColour, kGapColourLabel, 0, nullptr);
    CreatePopupControl(kStyle, kStyleLabel, 0, DrawStylePopupCell);
    CreateComboField(0, 0, 0, kUnitLineWidth, 0, IntToFixed(864), 0, kWidth, kWidthLabel, 0, nullptr);
    CreateComboField(0, 0, 0, kUnitPercent, 0, kFixedOne, 0, kShade, kShadeLabel, 0, nullptr);
    CreateComboField(0, 0, 0, kUnitPercent, 0, kFixedOne, 0, kGapShade, kGapShadeLabel, 0, nullptr);
    CreateOwnerDrawStatic(kPreviewLabel, 0);
    gPreview = FramePreview{};
    if (!IsControlClassRegistered(DrawFramePreview)) RegisterControlClass(DrawFramePreview, kPreviewClassGroups);
    std::uint32_t handler = 0;
    if (CreateControlHandler(DrawFramePreview, 0, &handler) == kFrameworkOk &&
        BindDialogControl(handler, kPreview) == kFrameworkOk)
        CompleteControlSetup(kPreview);
}

void InitialiseLists() {
    FillPaneShadePopup(kShade);
    FillPaneShadePopup(kGapShade);
    FillPaneColorPopup(kColour, false);
    FillPaneColorPopup(kGapColour, true);
    FillLineStylePopup(kStyle, ModifyScratchItem());
}

// The values the page shows: a group's when its members agree, mixed where they differ.
FrameRecord ShownFrame(ItemRecord* item) {
    GroupRecord* group = AsGroup(item);
    if (!group) return GetItemFrameRecord(item);
    const GroupMembers members(group);
    FrameRecord shown{};
    bool first = true;
    for (std::int16_t i = 0; i < members.Count(); ++i) {
        if (!members[i]) continue;
        const FrameRecord f = GetItemFrameRecord(members[i]);
        if (first) {
            shown = f;
            first = false;
            continue;
        }
        if (f.width != shown.width) shown.width = kMixedValue;
        if (f.styleId != shown.styleId || f.styleClass != shown.styleClass) shown.styleId = shown.styleClass = kMixedStyle;
        if (f.colour != shown.colour || (f.flags & kLineColorNone) != (shown.flags & kLineColorNone))
            shown.colour = static_cast<std::int16_t>(kColorMixed);
        if (f.shade != shown.shade) shown.shade = kMixedValue;
        if (f.gapColour != shown.gapColour || (f.flags & kGapColorNone) != (shown.flags & kGapColorNone))
            shown.gapColour = static_cast<std::int16_t>(kColorMixed);
        if (f.gapShade != shown.gapShade) shown.gapShade = kMixedValue;
    }
    return shown;
}

void GapControlsFollowStyle() {
    Enable(kGapColourLabel, !ChosenStyleIsSimple());
    Enable(kGapColour, !ChosenStyleIsSimple());
    const bool gapOn = Enabled(kGapColour);
    const std::uint16_t gap = ChosenColour(kGapColour);
    const bool shadeOn = gapOn && gap != kColorNone && gap != 0xFFFF;
    Enable(kGapShadeLabel, shadeOn);
    Enable(kGapShade, shadeOn);
}

// The preview's record brought up to date with the page: paints draw
// nothing while the copy is made; the preview is redrawn at once when the
// record changed, and drawn once more when the refresh ends. A mixed gap
// colour leaves the record as it was.
void RefreshPreview() {
    if (!gPreview.loaded) return;
    const bool setHere = !gPreview.updating;
    gPreview.updating = true;
    FrameRecord copy = gPreview.record;
    bool stop = false;
    const std::int32_t code = ChosenStyleCode();
    if (code >= 0) {
        std::uint16_t number = 0;
        std::uint8_t kind = 0;
        FrameStyleFromValue(static_cast<std::uint16_t>(code), &number, &kind);
        copy.styleClass = kind;
        copy.styleId = static_cast<std::int16_t>(number);
    }
    const std::uint16_t colour = ChosenColour(kColour);
    if (colour != 0xFFFF && colour != kColorMixed) {
        copy.colour = static_cast<std::int16_t>(colour == kColorNone ? 0 : colour);
        copy.flags = static_cast<std::uint8_t>(colour == kColorNone ? copy.flags | kLineColorNone
                                                                    : copy.flags & ~kLineColorNone);
    }
    const std::int32_t shade = ReadPaneComboValue(kShade);
    if (shade != kMixedValue) copy.shade = shade;
    if (shade != kMixedValue && Enabled(kGapColour)) {
        const std::uint16_t gap = ChosenColour(kGapColour);
        if (gap == kColorMixed) {
            stop = true;
        } else {
            if (gap != 0xFFFF) {
                copy.gapColour = static_cast<std::int16_t>(gap == kColorNone ? 0 : gap);
                copy.flags = static_cast<std::uint8_t>(gap == kColorNone ? copy.flags | kGapColorNone
                                                                         : copy.flags & ~kGapColorNone);
            }
            const std::int32_t gapShade = ReadPaneComboValue(kGapShade);
            if (Enabled(kGapShade) && gapShade != kMixedValue) copy.gapShade = gapShade;
        }
    }
    // The copy is made: a paint may draw again.
    if (setHere) gPreview.updating = false;
    if (!stop && std::memcmp(&copy, &gPreview.record, sizeof copy) != 0) {
        gPreview.record = copy;
        RedrawControlNow(kPreview);
    }
    if (setHere) InvalidateControl(kPreview, false);
}

void Load() {
    ItemRecord* item = ModifyScratchItem();
    if (!item) return;
    const FrameRecord f = ShownFrame(item);
    SelectColorRow(kColour, f.colour == static_cast<std::int16_t>(kColorMixed) ? kColorMixed
                            : (f.flags & kLineColorNone)                        ? kColorNone
                                                                                : static_cast<std::uint16_t>(f.colour));
    const bool gapMixed = f.gapColour == static_cast<std::int16_t>(kColorMixed);
    SelectColorRow(kGapColour, !gapMixed && (f.flags & kGapColorNone) ? kColorNone : static_cast<std::uint16_t>(f.gapColour));
    ShowPaneComboValue(kShade, f.shade);
    ShowPaneComboValue(kGapShade, f.gapShade);
    ShowPaneComboValue(kWidth, f.width);
    // From here the page's item events refresh the preview's record from
    // what the controls show: the style chosen next is the first.
    gPreview.loaded = true;
    SelectStyleRow(kStyle, static_cast<std::uint16_t>(f.styleId), f.styleClass);
    RebuildFrameWidthList(kWidth, kStyle);
    // A selection that stays as it was (no style row for a group whose
    // styles differ, a colour not in the list) sends no item event: the
    // shade, the gaps and the preview follow what the page shows all the same.
    UpdateShadeForColor(kColour, kShade);
    GapControlsFollowStyle();
    RefreshPreview();
}

std::int16_t PlacementError(std::uint16_t result) {
    switch (PlacementMessage(result)) {
        case 38: return kMessageFrameOffPasteboard;
        case 39: return kMessageFrameOutsideConstraint;
        default: return kMessageFrameTooLarge;
    }
}

}  // namespace

Fixed FramePreviewWidth(const FrameRecord& record) {
    if (record.styleClass == 1 && record.styleId >= 0 && record.styleId < 128) {
        std::int32_t largest = 0;
        std::int16_t set = 0;
        if (GetBitmapFrameElement(static_cast<std::uint16_t>(record.styleId), kBitmapFrameLargest, &largest, &set) &&
            largest <= kBitmapFrameLargest)
            return IntToFixed(largest);
    }
    return IntToFixed(18);
}

const FramePreview& CurrentFramePreview() { return gPreview; }

namespace {

// The preview's box: a picture box over the rectangle (pixels of the
// control, which are points at 100 %) framed by the preview's record.
void DrawPreviewBox(const sys::Rect& rect) {
    PictureBoxRecord box{};
    box.kind = kItemPictureBox;
    box.shape = kShapeRectangle;
    SetItemBoxRect(&box, {IntToFixed(rect.top), IntToFixed(rect.left), IntToFixed(rect.bottom), IntToFixed(rect.right)},
                   false);
    const FrameRecord& f = gPreview.record;
    box.frameWidth = FramePreviewWidth(f);
    box.frameShade = static_cast<std::uint32_t>(f.shade);
    box.frameColor = static_cast<std::uint16_t>(f.colour);
    std::memcpy(&box.frameExtra[0], &f.gapColour, sizeof f.gapColour);
    std::memcpy(&box.frameExtra[2], &f.gapShade, sizeof f.gapShade);
    box.lineFlags = f.flags;
    box.frameKind = f.styleClass;
    box.frameStyle = static_cast<std::uint16_t>(f.styleId);
    const std::int16_t mode = GetOutputMode();
    {
        const ScopedItemViewScale actualSize(kFixedOne);
        SetOutputMode(kOutputOffscreen);
        ResetPen();
        PaintItem(&box, false, 0);
        SetOutputMode(mode);
    }
    // The box's region, path and picture caches go with it.
    InvalidateItemCaches(&box, kChangeAll);
}

// The edge, the background and the box, through a port of their own on
// the device context.
void DrawPreviewInto(sys::DeviceContext dc, const sys::Rect& client) {
    GraphicsPort* saved = CurrentPort();
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    AttachPortToDeviceContext(&port, dc);
    SetCurrentPort(&port);
    sys::controls::DrawEdge3d(dc, client, true, true);
    const sys::Rect inside{client.left + kPreviewEdge, client.top + kPreviewEdge, client.right - kPreviewEdge,
                           client.bottom - kPreviewEdge};
    sys::controls::FillSolid(dc, inside, sys::GetSystemColor(sys::kColorWindow));
    const sys::Rect rect{inside.left + kPreviewBoxInset, inside.top + kPreviewBoxInset,
                         inside.right - kPreviewBoxInset, inside.bottom - kPreviewBoxInset};
    if (!gPreview.updating && rect.right > rect.left && rect.bottom > rect.top) DrawPreviewBox(rect);
    SetCurrentPort(saved);
    CloseGraphicsPort(&port);
}

}  // namespace

void DrawFramePreview(ControlEventRecord* e) {
    if (e->event != kControlPaint) return;
    e->result = 1;
    const auto dc = static_cast<sys::DeviceContext>(e->data1);
    sys::WindowHandle window = 0;
    GetControlWindow(e->item, &window);
    if (!dc || !window) return;
    const sys::Rect client = sys::GetClientRect(window);
    const std::int32_t width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    // Offscreen, in a bitmap of its own: the item drawing may itself need
    // the program's offscreen port.
    const sys::DeviceContext memory = sys::NewMemoryContext(dc);
    const sys::DrawObject bitmap = memory ? sys::NewCompatibleBitmap(dc, width, height) : 0;
    if (bitmap) {
        const sys::DrawObject kept = sys::SelectDrawingObject(memory, bitmap);
        sys::SetWindowOrigin(memory, client.left, client.top);
        DrawPreviewInto(memory, client);
        sys::TransferBlock(dc, client.left, client.top, width, height, memory, client.left, client.top,
                           sys::kRopSourceCopy);
        sys::SelectDrawingObject(memory, kept);
        sys::DeleteDrawingObject(bitmap);
    } else {
        DrawPreviewInto(dc, client);
    }
    if (memory) sys::DeleteContext(memory);
}

void RebuildFrameWidthList(std::int32_t widthCombo, std::int32_t stylePopup) {
    const std::int32_t kept = ReadPaneComboValue(widthCombo);
    std::int32_t code = -1, row = -1;
    GetListSelection(stylePopup, &row);
    if (row >= 0) GetListRowValue(stylePopup, row, &code);
    DeleteComboFieldRows(widthCombo);
    // The Width submenu's rows after "Other...", each with its width; the
    // first (Hairline) reads as 0 in the line-width measure.
    const std::vector<std::string> labels = SubmenuLabelsAfter(kWidthOtherCommand);
    for (int i = 0; i < kLineWidthListSize; ++i) {
        char text[64] = {};
        if (i == 0 || static_cast<std::size_t>(i) >= labels.size())
            MeasurementToText(kUnitLineWidth, GetLineWidthListEntry(i), text);
        else
            std::snprintf(text, sizeof text, "%s", labels[static_cast<std::size_t>(i)].c_str());
        AddComboFieldRow(widthCombo, text, GetLineWidthListEntry(i));
    }
    code &= 0xFFFF;
    if (row >= 0 && code >= 8000 && code < 16000) {
        std::int32_t own = 0;
        std::int16_t set = 0;
        if (GetBitmapFrameElement(static_cast<std::uint16_t>(code - 8000), kBitmapFrameLargest, &own, &set)) {
            own = std::min(own, kBitmapFrameLargest);
            const Fixed width = IntToFixed(own);
            std::int32_t count = 0;
            GetComboFieldRow(widthCombo, -1, nullptr, nullptr, &count);
            std::int32_t at = count;
            bool equal = false;
            for (std::int32_t r = 0; r < count; ++r) {
                std::int32_t value = 0;
                GetComboFieldRow(widthCombo, r, nullptr, &value, nullptr);
                if (value >= width) {
                    at = r;
                    equal = value == width;
                    break;
                }
            }
            if (!equal) {
                char text[64] = {};
                MeasurementToText(kUnitLineWidth, width, text);
                InsertComboFieldRow(widthCombo, at, text, width);
            }
        }
    }
    if (kept != kMixedValue) ShowPaneComboValue(widthCombo, kept);
}

std::int16_t ApplyFrameWidth(ItemRecord* item, std::int32_t* outControl) {
    const std::int32_t width = ReadPaneComboValue(kWidth);
    if (width == kMixedValue || width == item->frameWidth) return 0;
    if (IsToolDefaultItem(item) || IsToolDefaultItem(ModifyDialogItem())) {
        item->frameWidth = width;
        return 0;
    }
    SetFrameWidthKeepingContent(item, width);
    NoteModifyChange(kModifyFrameGeometry);
    const bool inside = !(item->itemFlags & kItemTableFlag) && CurrentDocument && CurrentDocument->settings.framing == 1;
    NoteModifyChange(inside ? kModifyContentShape : kModifyGeometry);
    if (!outControl) return 0;
    if (inside) {
        InvalidateItemCaches(item, 0x1FF);
        FixedRect rect{};
        GetItemShapeRect(item, &rect, false);
        Fixed minimumWidth = 0, minimumHeight = 0;
        GetMinimumBoxSize(item, 0, &minimumWidth, &minimumHeight);
        if (rect.right - rect.left < minimumWidth || rect.bottom - rect.top < minimumHeight)
            return *outControl = kWidth, kMessageTooSmall;
    }
    PlacementCheck check{};
    BeginPlacementCheck(item, kPlacementTypedCheck, &check, nullptr);
    const std::uint16_t result = CheckItemPlacement(item, &check, true);
    EndPlacementCheck(&check);
    if (result != 0) return *outControl = kWidth, PlacementError(result);
    return 0;
}

void ApplyFrameStyle(ItemRecord* item) {
    const std::int32_t code = ChosenStyleCode();
    if (code >= 0) {
        std::uint16_t number = 0;
        std::uint8_t kind = 0;
        FrameStyleFromValue(static_cast<std::uint16_t>(code), &number, &kind);
        if (kind != item->frameKind || number != item->frameStyle) {
            item->frameKind = kind;
            item->frameStyle = number;
            NoteModifyChange(kModifyFrameGeometry);
        }
    }
    const auto colourInto = [&](std::uint16_t chosen, std::uint8_t noneBit, std::uint16_t* colour) {
        if (chosen == 0xFFFF || chosen == kColorMixed) return;
        const bool none = chosen == kColorNone;
        if (none != ((item->lineFlags & noneBit) != 0) || (!none && *colour != chosen)) {
            item->lineFlags = static_cast<std::uint8_t>(none ? item->lineFlags | noneBit : item->lineFlags & ~noneBit);
            *colour = none ? 0 : chosen;
            NoteModifyChange(kModifyFrameAppearance);
        }
    };
    colourInto(ChosenColour(kColour), kLineColorNone, &item->frameColor);
    const std::int32_t shade = ReadPaneComboValue(kShade);
    if (shade != kMixedValue && static_cast<std::uint32_t>(shade) != item->frameShade) {
        item->frameShade = static_cast<std::uint32_t>(shade);
        NoteModifyChange(kModifyFrameAppearance);
    }
    std::uint16_t gap = 0;
    std::memcpy(&gap, &item->frameExtra[0], sizeof gap);
    colourInto(ChosenColour(kGapColour), kGapColorNone, &gap);
    std::memcpy(&item->frameExtra[0], &gap, sizeof gap);
    const std::int32_t gapShade = ReadPaneComboValue(kGapShade);
    Fixed now = 0;
    std::memcpy(&now, &item->frameExtra[2], sizeof now);
    if (gapShade != kMixedValue && gapShade != now) {
        std::memcpy(&item->frameExtra[2], &gapShade, sizeof gapShade);
        NoteModifyChange(kModifyFrameAppearance);
    }
}

void FramePaneProc(DialogEventRecord* event) {
    if (HandlePaneAcceptEvents(event, nullptr, ApplyFrameWidth, ApplyFrameStyle)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kFramePaneTemplate;
            return;
        case kEventCreateControls: CreateControls(); return;
        case kEventInitialise: InitialiseLists(); return;
        case kEventPageShown:
        case kEventPageRevert: Load(); return;
        case kEventItemChanged:
        case kEventItemHit:
        case kEventFieldLeft:
            if (event->event != kEventFieldLeft) switch (event->item) {
                    case kStyle:
                        RebuildFrameWidthList(kWidth, kStyle);
                        GapControlsFollowStyle();
                        break;
                    case kColour: UpdateShadeForColor(kColour, kShade); break;
                    case kGapColour: UpdateShadeForColor(kGapColour, kGapShade); break;
                    default: break;
                }
            RefreshPreview();
            event->result = kEventNotHandled;
            return;
        default: event->result = kEventNotHandled; return;
    }
}
