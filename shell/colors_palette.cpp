#include "shell/colors_palette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_output.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "model/page_dialogs.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/control_resources.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "shell/command_dispatch.h"
#include "shell/mouse_location.h"
#include "shell/view_commands.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/cursor.h"
#include "system/window/messages.h"
#include "text/story.h"
#include "ui/application_preferences.h"
#include "ui/command_handlers.h"
#include "ui/current_event.h"
#include "ui/document_windows.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/modeless_slots.h"
#include "ui/owner_drawn_menus.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/preferences_store.h"
#include "ui/program_frame.h"
#include "ui/tool_tips.h"
#include "ui/window_placement.h"

namespace {

constexpr std::uint32_t kFrameButton = 15, kContentButton = 16, kBackgroundButton = 17;
constexpr std::uint16_t kColorsShownBit = 0x02;   // application preferences, word at byte 174
constexpr std::uint16_t kColorDragBit = 0x04;     // word at byte 26, while a swatch is dragged
constexpr std::int16_t kToolTipList = 716;
constexpr std::int16_t kNoneRowList = 500, kNoneRowEntry = 58;
constexpr std::int32_t kSolidPosition = 1;
constexpr std::int32_t kPreviewTicks = 5;
constexpr std::int32_t kCallbackColorSwatch = 172;
constexpr ColorId kRowNone = 0xFFFD;
ColorId gDialogStartColor = 0xFFFF;

// Bitmaps of the part buttons: the picture, and the second one beside it
// (0 none).
struct PartPictures {
    std::int16_t picture, second;
};
constexpr PartPictures kFramePictures{350, 355}, kLineFramePictures{352, 356}, kTextPictures{353, 355},
    kPicturePictures{354, 355}, kLinePictures{357, 0}, kBackgroundPictures{351, 355};

struct PaletteState {
    sys::WindowHandle window = 0;
    std::int32_t part = kPaletteBackground;
    std::int32_t mode = kColorsLayoutPlain;
    std::int32_t selectedRow = -2;
    ColorId shownColor = kPaletteMixed;
    Fixed shownShade = kMixedFixed;
    Fixed shownAngle = kMixedFixed;
    std::int16_t shownStyle = -99;
    bool editingSecond = false;
    std::int16_t slot = -1;
    ItemRecord* item = nullptr;
    std::int32_t blendEntries = 0;
    std::uint32_t signature = 0;
    bool noneRow = false;
    bool applying = false;
    bool lineItem = false;
    Handle placement = kNoHandle;
    sys::Point minimumSize{0, 0};
    sys::WindowProcedure listProcedure = nullptr;
    bool pressed = false;
    sys::Point press{0, 0};
};
PaletteState gPalette;

sys::WindowHandle ListWindow() { return gPalette.window ? sys::GetDialogItem(gPalette.window, kColorsList) : 0; }

sys::LResult ListMessage(std::uint32_t message, sys::WParam wParam = 0, sys::LParam lParam = 0) {
    return gPalette.window ? sys::SendDialogItemMessage(gPalette.window, kColorsList, message, wParam, lParam) : -1;
}

bool HaveDocument() {
    return CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot;
}

std::uint32_t Fold(std::uint32_t h, std::uint8_t byte) { return (h + byte) * 0x14F1u; }

std::uint32_t RowData(ColorId id) {
    return static_cast<std::uint32_t>(id) | (static_cast<std::uint32_t>(CurrentDocumentSlot + 1) << 16);
}

// --- item classification ----------------------------------------------------

bool IsLineShape(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }
bool IsBoxShape(const ItemRecord* item) {
    return item->shape >= kShapeRectangle && item->kind != kItemSpread && item->kind != kItemGroup;
}
bool HoldsPicture(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    return box && box->pictureRecord != kNoHandle;
}
// Pictures of one channel (bitmaps and grey pictures) take a colour and a shade.
bool OneColorPicture(ItemRecord* item) {
    PictureBoxRecord* box = AsPictureBox(item);
    return box && box->pictureRecord != kNoHandle && box->pictureContentType >= 1 && box->pictureContentType < 3;
}
bool TextCanBeColored(ItemRecord* item) {
    return item->kind == kItemTextBox && CurrentTool == kToolContent && GetBoxStory(item) != kNoHandle &&
           static_cast<ItemRecord*>(static_cast<void*>(CurrentTextBox)) == item;
}

struct ItemClass {
    bool group = false, line = false, box = false, text = false, picture = false, oneColor = false;
    bool empty = false, module = false, groupHasBox = false, groupHasLine = false, styledLine = false;
};

ItemClass Classify(ItemRecord* item) {
    ItemClass c;
    if (!item) return c;
    auto look = [&c](ItemRecord* member) {
        if (IsLineShape(member)) {
            c.groupHasLine = true;
            if (member->frameStyle != 0) c.styledLine = true;
        } else if (IsBoxShape(member)) {
            c.groupHasBox = true;
        }
    };
    if (GroupRecord* group = AsGroup(item)) {
        c.group = true;
        for (std::int16_t i = 0; i < CountGroupMembers(group); ++i)
            if (ItemRecord* member = GetGroupMember(group, i)) look(member);
        return c;
    }
    look(item);
    c.line = IsLineShape(item);
    c.box = !c.line && IsBoxShape(item);
    c.text = item->kind == kItemTextBox;
    c.picture = item->kind == kItemPictureBox;
    c.oneColor = c.picture && OneColorPicture(item);
    c.module = item->kind == kItemModule;
    c.empty = item->kind == kItemPlain && !c.line;
    return c;
}

// Step 2 of the update: the part the item can show.
std::int32_t ChoosePart(std::int32_t part, ItemRecord* item, const ItemClass& c) {
    if (c.text) {
        if (part == kPaletteContent && !TextCanBeColored(item)) part = kPaletteFrame;
        if (part == kPaletteBackground && c.line) part = kPaletteFrame;
    }
    if (!c.line) {
        if (c.group) {
            if (part == kPaletteContent) part = kPaletteBackground;
            if (part == kPaletteFrame && !c.groupHasBox) part = kPaletteBackground;
        }
        if (c.picture && part == kPaletteContent && !c.oneColor) part = kPaletteFrame;
        if ((c.empty || c.module) && part == kPaletteContent) part = kPaletteFrame;
    } else if (!c.text) {
        part = kPaletteFrame;
    }
    return part;
}

// --- the fields ------------------------------------------------------------

std::string ValueText(std::int16_t unit, Fixed value) {
    if (value == kMixedFixed) return {};
    char buffer[64] = {};
    MeasurementToText(unit, value, buffer);
    return buffer;
}

// The part's picture with the second one beside it, on the picture's own
// background (its top left pixel), centred in height.
sys::DrawObject ComposePartPictures(PartPictures pictures) {
    const sys::DrawObject picture = LoadBitmapFromResource(pictures.picture);
    const sys::DrawObject second = pictures.second ? LoadBitmapFromResource(pictures.second) : 0;
    sys::BitmapInfo a{}, b{};
    if (!picture || !second || !sys::GetBitmapInfo(picture, &a) || !sys::GetBitmapInfo(second, &b)) {
        if (second) sys::DeleteDrawingObject(second);
        return picture;
    }
    constexpr std::int32_t kGap = 1;
    const std::int32_t width = a.width + kGap + b.width, height = std::max(a.height, b.height);
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    sys::DrawObject both = sys::NewCompatibleBitmap(screen, width, height);
    sys::DeviceContext target = sys::NewMemoryContext(screen), source = sys::NewMemoryContext(screen);
    if (both && target && source) {
        const sys::DrawObject oldTarget = sys::SelectDrawingObject(target, both);
        sys::DrawObject oldSource = sys::SelectDrawingObject(source, picture);
        const sys::ColorRef background = sys::GetPixelColor(source, 0, 0);
        if (sys::DrawObject brush = sys::NewSolidBrush(background)) {
            sys::FillRectWithBrush(target, sys::DrawRect{0, 0, width, height}, brush);
            sys::DeleteDrawingObject(brush);
        }
        sys::TransferBlock(target, 0, (height - a.height) / 2, a.width, a.height, source, 0, 0, sys::kRopSourceCopy);
        sys::SelectDrawingObject(source, second);
        sys::TransferBlock(target, a.width + kGap, (height - b.height) / 2, b.width, b.height, source, 0, 0,
                           sys::kRopSourceCopy);
        sys::SelectDrawingObject(source, oldSource);
        sys::SelectDrawingObject(target, oldTarget);
    } else if (both) {
        sys::DeleteDrawingObject(both);
        both = 0;
    }
    if (source) sys::DeleteContext(source);
    if (target) sys::DeleteContext(target);
    sys::DeleteContext(screen);
    sys::DeleteDrawingObject(second);
    if (!both) return picture;
    sys::DeleteDrawingObject(picture);
    return both;
}

void SetPartPictures(sys::WindowHandle w, std::uint32_t id, PartPictures pictures) {
    const sys::DrawObject picture = ComposePartPictures(pictures);
    const sys::LResult old =
        sys::SendDialogItemMessage(w, id, sys::kButtonSetImage, sys::kImageBitmap, static_cast<sys::LParam>(picture));
    if (old) sys::DeleteDrawingObject(static_cast<sys::DrawObject>(old));
}

void SetPartButtons(sys::WindowHandle w, bool line, bool text) {
    SetPartPictures(w, kFrameButton, line ? kLineFramePictures : kFramePictures);
    SetPartPictures(w, kContentButton, line ? kLinePictures : text ? kTextPictures : kPicturePictures);
    SetPartPictures(w, kBackgroundButton, kBackgroundPictures);
    AttachToolTip(sys::GetDialogItem(w, kFrameButton), kColorsPaletteTemplate, line ? 115 : 15);
    if (line) AttachToolTip(sys::GetDialogItem(w, kContentButton), kColorsPaletteTemplate, 0);
    else AttachToolTip(sys::GetDialogItem(w, kContentButton), kColorsPaletteTemplate, text ? 16 : 116);
    AttachToolTip(sys::GetDialogItem(w, kBackgroundButton), kColorsPaletteTemplate, 17);
}

void CheckPart(sys::WindowHandle w, std::int32_t part) {
    for (std::uint32_t id : {kFrameButton, kContentButton, kBackgroundButton})
        sys::CheckDialogButton(w, id, static_cast<std::int32_t>(id) == part ? 1 : 0);
}

void Enable(sys::WindowHandle w, std::uint32_t id, bool on) {
    if (const sys::WindowHandle control = sys::GetDialogItem(w, id)) sys::EnableWindow(control, on);
}

// The blend combo: Solid, the registered styles and, while the selection
// mixes styles, Mixed Fills.
void FillBlendCombo(sys::WindowHandle w, bool mixed) {
    sys::SendDialogItemMessage(w, kColorsBlendCombo, sys::kComboResetContent);
    const std::string solid = GetIndexedString(500, 462);
    sys::SendDialogItemMessage(w, kColorsBlendCombo, sys::kComboAddString, 0,
                               reinterpret_cast<sys::LParam>(solid.empty() ? "Solid" : solid.c_str()));
    for (std::int32_t i = 0; i < CountBlendStyles(); ++i) {
        BlendStyleEntry style{};
        if (GetBlendStyle(i, &style))
            sys::SendDialogItemMessage(w, kColorsBlendCombo, sys::kComboAddString, 0, reinterpret_cast<sys::LParam>(style.name));
    }
    if (mixed) {
        const std::string text = GetIndexedString(500, 316);
        sys::SendDialogItemMessage(w, kColorsBlendCombo, sys::kComboAddString, 0,
                                   reinterpret_cast<sys::LParam>(text.empty() ? "Mixed Fills" : text.c_str()));
    }
    gPalette.blendEntries = static_cast<std::int32_t>(sys::SendDialogItemMessage(w, kColorsBlendCombo, sys::kComboGetCount));
}

// The style position of the blend combo: 1 Solid, 2 and up the styles,
// the one after them Mixed Fills.
std::int32_t StylePosition(sys::WindowHandle w) {
    const sys::LResult row = sys::SendDialogItemMessage(w, kColorsBlendCombo, sys::kComboGetCurSel);
    return row < 0 ? kSolidPosition : static_cast<std::int32_t>(row) + 1;
}

std::int32_t PositionOfStyle(std::int16_t style) {
    if (style == 0) return kSolidPosition;
    if (style < 0) return CountBlendStyles() + 2;
    for (std::int32_t i = 0; i < CountBlendStyles(); ++i) {
        BlendStyleEntry entry{};
        if (GetBlendStyle(i, &entry) && entry.styleId == static_cast<std::uint16_t>(style)) return i + 2;
    }
    return kSolidPosition;
}

// Whether the angle field holds what the blend cannot take: it is read for
// the background part of a blend style only, and an empty field keeps the angle.
bool AngleFieldBad(sys::WindowHandle w, const char* text) {
    const std::int32_t position = StylePosition(w);
    if (gPalette.part != kPaletteBackground || position < 2 || position >= CountBlendStyles() + 2) return false;
    const std::string t = text ? text : "";
    if (t.find_first_not_of(" \t") == std::string::npos) return false;
    Fixed angle = gPalette.shownAngle == kMixedFixed ? 0 : gPalette.shownAngle;
    if (ParseMeasurementIfChanged(kUnitDegrees, 0, &angle, t.c_str()) == kMeasureUnreadable) return true;
    return !NormaliseBlendAngle(&angle);
}

// Hands the fields to the item's part; false when a field holds a bad value
// (the error is pending and the field selected again).
bool ApplyFields(sys::WindowHandle w, ColorId rowColor) {
    if (!HaveDocument() || !CurrentItem) return true;
    const std::string shade = sys::GetDialogItemText(w, kColorsShadeCombo);
    const std::string angle = sys::GetDialogItemText(w, kColorsAngleField);
    const PaletteColorFields fields{rowColor, shade.c_str(), angle.c_str(), gPalette.editingSecond};
    gPalette.applying = true;
    const bool ok = ApplyPaletteColor(fields, StylePosition(w), gPalette.part);
    gPalette.applying = false;
    if (ok) return true;
    // The field with the bad value takes the focus with its whole text
    // selected. Both fields report the same errors, so the field is told by
    // the order of the checks: a blend's angle is read before the shade.
    const std::uint32_t field = AngleFieldBad(w, angle.c_str()) ? kColorsAngleField : kColorsShadeCombo;
    AlertPendingError();
    sys::MoveDialogFocus(w, sys::GetDialogItem(w, field));
    if (field == kColorsAngleField) sys::SendDialogItemMessage(w, field, sys::kEditSetSel, 0, -1);
    else sys::SendDialogItemMessage(w, field, sys::kComboSetEditSel, 0, static_cast<sys::LParam>(0xFFFF0000u));
    return false;
}

ColorId ShownRowColor() {
    const sys::LResult row = ListMessage(sys::kListGetCurSel);
    return row < 0 ? kPaletteMixed : ListRowColorId(static_cast<std::int32_t>(row));
}

}  // namespace

// --- the list ----------------------------------------------------------------

std::uint32_t ColorsListSignature(Handle list) {
    std::uint32_t h = 0;
    ForEachDisplayColor(
        list, 0,
        [](void* context, ColorId, const std::uint16_t* rgb, const char* name) {
            auto& sum = *static_cast<std::uint32_t*>(context);
            std::uint8_t bytes[6];
            std::memcpy(bytes, rgb, sizeof bytes);
            for (std::uint8_t b : bytes) sum = Fold(sum, b);
            for (std::size_t i = 0; i < 64 && name[i]; ++i) sum = Fold(sum, static_cast<std::uint8_t>(name[i]));
        },
        &h);
    return h;
}

void FillColorsList(sys::WindowHandle palette) {
    if (!palette) return;
    ListMessage(sys::kListResetContent);
    if (!HaveDocument()) return;
    const Handle list = CurrentDocument->colorList;
    if (gPalette.noneRow) {
        const std::string none = GetIndexedString(kNoneRowList, kNoneRowEntry);
        const sys::LResult row = ListMessage(sys::kListAddString, 0, reinterpret_cast<sys::LParam>(none.c_str()));
        if (row >= 0) ListMessage(sys::kListSetItemData, static_cast<sys::WParam>(row), RowData(kRowNone));
    }
    for (ColorId id = GetFirstColorId(list, 0); (id & 0x8000) == 0; id = GetNextColorId(list, 0, id)) {
        char name[65] = {};
        GetColorName(list, id, 0, sizeof name, name);
        const sys::LResult row = ListMessage(sys::kListAddString, 0, reinterpret_cast<sys::LParam>(name));
        if (row >= 0) ListMessage(sys::kListSetItemData, static_cast<sys::WParam>(row), RowData(id));
    }
    gPalette.signature = ColorsListSignature(list);
    gPalette.slot = CurrentDocumentSlot;
}

bool RefreshColorsListIfChanged(sys::WindowHandle palette) {
    if (!palette || !HaveDocument()) return false;
    const std::uint32_t h = ColorsListSignature(CurrentDocument->colorList);
    if (h == gPalette.signature && gPalette.slot == CurrentDocumentSlot) return false;
    const ColorId selected = ShownRowColor();
    const sys::WindowHandle list = ListWindow();
    sys::SendWindowMessage(list, sys::kMessageSetRedraw, 0, 0);
    FillColorsList(palette);
    if (selected != kPaletteMixed) SelectColorRow(selected);
    sys::SendWindowMessage(list, sys::kMessageSetRedraw, 1, 0);
    sys::InvalidateWindowRect(list, nullptr, true);
    return true;
}

std::int32_t SelectColorRow(ColorId id) {
    if (id == kPaletteMixed || !CurrentItem) {
        ListMessage(sys::kListSetCurSel, static_cast<sys::WParam>(-1));
        gPalette.selectedRow = -2;
        return -2;
    }
    const auto count = static_cast<std::int32_t>(ListMessage(sys::kListGetCount));
    std::int32_t row = 0;
    for (std::int32_t r = 0; r < count; ++r)
        if (ListRowColorId(r) == id) {
            row = r;
            break;
        }
    ListMessage(sys::kListSetCurSel, static_cast<sys::WParam>(row));
    gPalette.selectedRow = row;
    return row;
}

ColorId ListRowColorId(std::int32_t row) {
    const sys::LResult data = ListMessage(sys::kListGetItemData, static_cast<sys::WParam>(row));
    return data == sys::kListError ? kPaletteMixed : static_cast<ColorId>(data & 0xFFFF);
}

// --- the drag ----------------------------------------------------------------

namespace {

// The square that follows the pointer while a swatch is dragged.
sys::WindowHandle gSwatchWindow = 0;
sys::ColorRef gSwatchColor = 0;
sys::Point gSwatchOffset{0, 0};

struct ColorSwatchCallbackRecord {
    std::int32_t callback;
    std::int32_t result;
    std::int16_t action;  // 0 entering, 1 leaving, 2 dropped
    std::int16_t frame;
    std::uint16_t reserved;
    std::uint16_t color;  // 6: the internal colour id
    std::int16_t v, h;    // the screen point
    ItemRecord* item;
};

void TellModules(std::int16_t action, ColorId color, const SwatchDragTarget& target, sys::Point at) {
    if (!target.item || target.item->kind != kItemModule) return;
    if (IsCallbackSubscribed(kCallbackColorSwatch) <= 0) return;
    ColorSwatchCallbackRecord record{kCallbackColorSwatch, 0, action, target.frame ? std::int16_t(1) : std::int16_t(0),
                                     0, color, static_cast<std::int16_t>(at.y), static_cast<std::int16_t>(at.x),
                                     target.item};
    DispatchModuleCallback(kTargetFirstEligible, kCallbackColorSwatch, &record);
}

bool TakesLine(const ItemRecord* item) { return IsLineShape(item); }

SwatchDragTarget ValuesOf(ItemRecord* item, bool frame) {
    SwatchDragTarget t;
    t.item = item;
    t.frame = frame || TakesLine(item);
    if (t.frame) {
        t.color = item->frameColor;
        t.shade = item->frameShade;
        t.none = (item->lineFlags & 0x01) != 0;
    } else {
        t.color = item->backgroundColor;
        t.shade = item->backgroundShade;
        t.none = (item->flags & 1) != 0;
    }
    return t;
}

}  // namespace

void SwatchDragPreview::Put(const SwatchDragTarget& values, bool redraw) {
    ItemRecord* item = values.item;
    if (!item || item->kind == kItemModule) return;
    if (values.frame) {
        item->frameColor = values.color;
        item->frameShade = values.shade;
        item->lineFlags = static_cast<std::uint8_t>(values.none ? item->lineFlags | 0x01 : item->lineFlags & ~0x01);
        if (redraw) InvalidateItemFrame(item);
    } else {
        item->backgroundColor = values.color;
        item->backgroundShade = values.shade;
        item->flags = static_cast<std::uint16_t>(values.none ? item->flags | 1 : item->flags & ~1u);
        if (redraw) InvalidateItem(item, 0, false);
    }
}

bool SwatchDragPreview::Track(ItemRecord* item, bool frame) {
    const bool asFrame = item && (frame || TakesLine(item));
    if (item == target_.item && (!item || asFrame == target_.frame)) return false;
    Restore();
    target_ = item ? ValuesOf(item, asFrame) : SwatchDragTarget{};
    return true;
}

void SwatchDragPreview::Show(bool fullShade) {
    if (!target_.item || shown_) return;
    SwatchDragTarget values = target_;
    values.none = color_ == kRowNone;
    if (!values.none) values.color = color_;
    if (fullShade) values.shade = static_cast<std::uint32_t>(kFixedOne);
    Put(values, true);
    shown_ = true;
}

void SwatchDragPreview::Restore() {
    if (shown_) Put(target_, true);
    shown_ = false;
}

bool SwatchDragPreview::Drop(bool fullShade) {
    if (!target_.item) return false;
    const SwatchDragTarget before = target_;
    Restore();
    ItemRecord* item = before.item;
    SwatchDragTarget values = before;
    values.none = color_ == kRowNone;
    if (!values.none) values.color = color_;
    if (fullShade) values.shade = static_cast<std::uint32_t>(kFixedOne);
    Put(values, false);
    const bool onlyShade = values.color == before.color && values.none == before.none;
    if (onlyShade || before.frame || !WrapFollowsBackground(item)) {
        if (before.frame) InvalidateItemFrame(item);
        else InvalidateItem(item, 0, false);
    } else {
        FreeRunaroundCache(item);
        InvalidateItemAndWrap(item, nullptr, false);
    }
    (void)slot_;
    MarkDocumentModified();
    target_ = SwatchDragTarget{};
    return true;
}

namespace {

constexpr const char* kSwatchClass = "ZFColorSwatch";

sys::LResult SwatchProc(sys::WindowHandle w, std::uint32_t message, sys::WParam wp, sys::LParam lp) {
    if (message == sys::kMessagePaint) {
        sys::PaintInfo paint;
        const auto dc = static_cast<sys::DeviceContext>(sys::BeginPaint(w, &paint));
        const sys::Rect r = sys::GetClientRect(w);
        const sys::DrawObject brush = sys::NewSolidBrush(gSwatchColor);
        sys::FillRectWithBrush(dc, sys::DrawRect{r.left, r.top, r.right, r.bottom}, brush);
        sys::DeleteDrawingObject(brush);
        const sys::DrawObject frame = sys::NewSolidBrush(sys::MakeColorRef(0, 0, 0));
        sys::FrameRectWithBrush(dc, sys::DrawRect{r.left, r.top, r.right, r.bottom}, frame);
        sys::DeleteDrawingObject(frame);
        sys::EndPaint(w, paint);
        return 0;
    }
    return sys::DefaultWindowProcedure(w, message, wp, lp);
}

sys::ColorRef ColorRefOf(const std::uint16_t* rgb) {
    return sys::MakeColorRef(static_cast<std::uint8_t>(rgb[0] >> 8), static_cast<std::uint8_t>(rgb[1] >> 8),
                             static_cast<std::uint8_t>(rgb[2] >> 8));
}

// The document item under a screen point, and whether the point lies on
// its frame (outside the shape inside the frame).
ItemRecord* ItemUnderPoint(sys::Point screen, bool* frame) {
    *frame = false;
    if (!HaveDocument()) return nullptr;
    const sys::WindowHandle documentWindow = GetDocumentWindowHandle(CurrentDocumentSlot);
    // The swatch follows the pointer: what lies under it is asked with it out of the way.
    const bool swatchShown = gSwatchWindow != 0 && sys::IsWindowVisible(gSwatchWindow);
    if (swatchShown) sys::ShowWindow(gSwatchWindow, sys::kShowHide);
    struct ShowAgain {
        bool on;
        ~ShowAgain() {
            if (on) sys::ShowWindow(gSwatchWindow, sys::kShowNoActivate);
        }
    } showAgain{swatchShown};
    const sys::WindowHandle under = sys::WindowFromPoint(screen);
    if (!documentWindow || !under) return nullptr;
    if (under != documentWindow && sys::GetParentWindow(under) != documentWindow) return nullptr;
    UseCurrentDocumentPort();
    QueueEventRecord& event = GetCurrentEvent();
    const QueueEventRecord saved = event;
    event.h = static_cast<std::int16_t>(screen.x);
    event.v = static_cast<std::int16_t>(screen.y);
    ItemRecord* item = nullptr;
    if (LocateSpreadUnderMouse(true)) {
        SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
        item = FindItemAtPoint(nullptr, true);
    }
    if (item && !IsLineShape(item) && item->kind != kItemGroup) {
        // The shape inside the frame is made at the view's scale, in the port's pixels.
        ShortPoint port{event.h, event.v};
        ScreenPointToPort(&port);
        ShapeRegion inside = MakeItemInsideFrameShape(item, kShapeWantRegion);
        *frame = !ShapeRegionContainsPoint(IntToFixed(port.v), IntToFixed(port.h), inside);
        DisposeShapeRegion(&inside);
    }
    event = saved;
    return item && item->kind != kItemGroup && item->kind != kItemSpread ? item : nullptr;
}

bool AltHeld() { return (sys::GetAsyncKeyState(sys::kKeyMenu) & 0x8000) != 0; }

void HandleListSelection(sys::WindowHandle palette, std::int32_t row);

}  // namespace

void CreateDragSwatch(const std::uint16_t* rgb, std::int32_t size) {
    DisposeDragSwatch();
    sys::WindowClass existing;
    if (!sys::GetWindowClassInfo(kSwatchClass, &existing)) {
        sys::WindowClass c;
        c.name = kSwatchClass;
        c.procedure = SwatchProc;
        c.instance = 0;
        sys::RegisterWindowClass(c);
    }
    gSwatchColor = ColorRefOf(rgb);
    gSwatchWindow = sys::CreateWindowWithClass(sys::kExStyleTopmost | sys::kExStyleToolWindow, kSwatchClass, "",
                                               sys::kStylePopup, 0, 0, size, size, 0, 0, 0, nullptr);
}

void MoveDragSwatch(bool show, sys::Point screen) {
    if (!gSwatchWindow) return;
    if (!show) {
        sys::ShowWindow(gSwatchWindow, sys::kShowHide);
        return;
    }
    const sys::Rect r = sys::GetWindowRect(gSwatchWindow);
    sys::MoveWindow(gSwatchWindow, screen.x - gSwatchOffset.x, screen.y - gSwatchOffset.y, r.right - r.left,
                    r.bottom - r.top, true);
    sys::ShowWindow(gSwatchWindow, sys::kShowNoActivate);
    sys::UpdateWindow(gSwatchWindow);
}

void DisposeDragSwatch() {
    if (gSwatchWindow) sys::DestroyWindow(gSwatchWindow);
    gSwatchWindow = 0;
}

void DragColorSwatch(sys::WindowHandle palette, ColorId id, const std::uint16_t* rgb, std::int32_t rowHeight) {
    ApplicationPreferences* preferences = GetApplicationPreferences();
    const std::uint16_t savedFlags = preferences ? preferences->flags26 : 0;
    if (preferences) preferences->flags26 = static_cast<std::uint16_t>(preferences->flags26 | kColorDragBit);
    const sys::WindowHandle list = ListWindow();
    sys::SetCaptureWindow(list);
    const sys::Point press = gPalette.press;
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int height = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    const std::int16_t slot = CurrentDocumentSlot;
    SwatchDragPreview preview(id, slot);
    bool started = false;
    bool released = false;
    sys::Point at = press, rest = press;
    std::uint64_t restSince = TicksNow64();
    for (;;) {
        sys::QueuedMessage m;
        if (sys::PeekWindowMessage(&m, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekRemove) &&
            m.wParam == sys::kKeyEscape)
            break;
        if (sys::GetCaptureWindow() != list) break;
        const bool message = sys::PeekWindowMessage(&m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekRemove);
        if (!message) {
            if ((sys::GetAsyncKeyState(sys::kKeyLeftButton) & 0x8000) == 0) {
                released = true;
                at = sys::GetCursorPosition();
                break;
            }
            // The pointer rests: the target is previewed once it has rested long enough.
            if (started && !preview.Shown() && preview.Target().item &&
                TicksNow64() - restSince >= static_cast<std::uint64_t>(kPreviewTicks)) {
                MoveDragSwatch(false, at);
                preview.Show(AltHeld());
                if (const sys::WindowHandle dw = GetDocumentWindowHandle(slot)) sys::UpdateWindow(dw);
                MoveDragSwatch(true, at);
            }
            sys::WaitForQueueEvent(sys::kQueueMouse, 20);
            continue;
        }
        // The message's own point: the pointer's position is known as the queue hands it out.
        at = sys::Point{m.point.x, m.point.y};
        if (m.message == sys::kMessageLeftButtonUp) {
            released = true;
            break;
        }
        if (!started) {
            if (std::abs(at.x - press.x) < width && std::abs(at.y - press.y) < height) continue;
            started = true;
            CreateDragSwatch(rgb, rowHeight);
            sys::ShowCursorCount(false);
        }
        MoveDragSwatch(true, at);
        bool frame = false;
        ItemRecord* item = ItemUnderPoint(at, &frame);
        const SwatchDragTarget left = preview.Target();
        if (preview.Track(item, frame)) {
            if (left.item) {
                TellModules(1, id, left, at);
                if (const sys::WindowHandle dw = GetDocumentWindowHandle(slot)) sys::UpdateWindow(dw);
            }
            TellModules(0, id, preview.Target(), at);
            rest = at;
            restSince = TicksNow64();
        } else if (std::abs(at.x - rest.x) >= width || std::abs(at.y - rest.y) >= height) {
            rest = at;
            restSince = TicksNow64();
        }
    }
    if (sys::GetCaptureWindow() == list) sys::ReleaseCaptureWindow();
    if (preferences) preferences->flags26 = static_cast<std::uint16_t>(
                         (preferences->flags26 & ~kColorDragBit) | (savedFlags & kColorDragBit));
    if (started) {
        DisposeDragSwatch();
        sys::ShowCursorCount(true);
    }
    if (!started) {
        if (released) {
            const sys::Point client = sys::ScreenToClient(list, at);
            const sys::LResult hit = sys::SendWindowMessage(
                list, sys::kListItemFromPoint, 0,
                static_cast<sys::LParam>((static_cast<std::uint32_t>(client.y) << 16) | (client.x & 0xFFFF)));
            const auto row = static_cast<std::int32_t>(hit & 0xFFFF);
            if (hit >= 0 && (hit >> 16) == 0) {
                ListMessage(sys::kListSetCurSel, static_cast<sys::WParam>(row));
                HandleListSelection(palette, row);
            }
        }
        return;
    }
    bool frame = false;
    ItemRecord* item = released ? ItemUnderPoint(at, &frame) : nullptr;
    if (!released || item != preview.Target().item) {
        // Ended without a release over the target (capture lost, Escape):
        // the preview is taken back.
        preview.Restore();
        if (const sys::WindowHandle dw = GetDocumentWindowHandle(slot)) sys::UpdateWindow(dw);
        return;
    }
    const SwatchDragTarget target = preview.Target();
    if (preview.Drop(AltHeld())) {
        TellModules(2, id, target, at);
        EndToolState();
        QueueUpdateBroadcast(kUpdateGeneral);
    }
}

// --- the palette -------------------------------------------------------------

namespace {

void MarkShown(bool shown) {
    if (ApplicationPreferences* preferences = GetApplicationPreferences())
        preferences->flags174 = static_cast<std::uint16_t>(shown ? preferences->flags174 | kColorsShownBit
                                                                 : preferences->flags174 & ~kColorsShownBit);
}

void SavePlacement(sys::WindowHandle w) {
    if (gPalette.placement == kNoHandle) return;
    RecordWindowPlacement(w, gPalette.placement);
    if (auto* record = DerefHandleAs<WindowPlacementRecord>(gPalette.placement)) {
        record->state = kPlacementSavedState;
        record->flags = static_cast<std::uint16_t>((record->flags & 0x00FF) | (gPalette.part << 8));
    }
    SaveWindowPlacement(gPalette.placement);
}

sys::Rect ControlRect(sys::WindowHandle w, std::uint32_t id) {
    const sys::WindowHandle control = sys::GetDialogItem(w, id);
    sys::Rect r = control ? sys::GetWindowRect(control) : sys::Rect{};
    const sys::Point a = sys::ScreenToClient(w, {r.left, r.top});
    const sys::Point b = sys::ScreenToClient(w, {r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

void MoveControl(sys::WindowHandle w, std::uint32_t id, int left, int top, int width, int height) {
    if (const sys::WindowHandle control = sys::GetDialogItem(w, id))
        sys::MoveWindow(control, left, top, std::max(width, 0), std::max(height, 0), true);
}

void ShowControl(sys::WindowHandle w, std::uint32_t id, bool show) {
    if (const sys::WindowHandle control = sys::GetDialogItem(w, id))
        sys::ShowWindow(control, show ? sys::kShowNormal : sys::kShowHide);
}

void UpdatePalette(bool forced);

void HandleListSelectionImpl(sys::WindowHandle w, std::int32_t row) {
    const ColorId id = ListRowColorId(row);
    const bool control = (GetCurrentEvent().modifiers & 0x2C) == 0x08;
    if (control && id != kRowNone) {
        if (IsMenuEntryAvailable(GetMenuEntryFlags(GetMainMenuBar(), kCommandColorsDialog, false))) {
            SetColorsDialogStartColor(id);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandColorsDialog, 0);
        } else {
            SystemBeep();
        }
        SelectColorRow(gPalette.shownColor);
        return;
    }
    if (row == gPalette.selectedRow) return;
    if (!ApplyFields(w, id)) {
        SelectColorRow(gPalette.shownColor);
        return;
    }
    gPalette.selectedRow = row;
    gPalette.shownColor = id;
    UpdatePalette(true);
}

// Part and blend buttons: the fields go to the old choice first.
void ChoosePartButton(sys::WindowHandle w, std::int32_t part) {
    if (part == gPalette.part) {
        CheckPart(w, part);
        return;
    }
    if (!ApplyFields(w, ShownRowColor())) {
        CheckPart(w, gPalette.part);
        return;
    }
    gPalette.part = part;
    CheckPart(w, part);
    UpdatePalette(true);
}

void ChooseBlendColor(sys::WindowHandle w, bool second) {
    if (second == gPalette.editingSecond) return;
    if (!ApplyFields(w, ShownRowColor())) {
        sys::CheckRadioButton(w, kColorsBlendFirst, kColorsBlendSecond,
                              gPalette.editingSecond ? kColorsBlendSecond : kColorsBlendFirst);
        return;
    }
    gPalette.editingSecond = second;
    UpdatePalette(true);
}

void ChooseBlendStyle(sys::WindowHandle w) {
    const std::int32_t position = StylePosition(w);
    const std::int32_t mixed = CountBlendStyles() + 2;
    if (position != mixed && gPalette.blendEntries >= mixed) {
        sys::SendDialogItemMessage(w, kColorsBlendCombo, sys::kComboDeleteString, static_cast<sys::WParam>(mixed - 1));
        gPalette.blendEntries = mixed - 1;
    }
    if (position == kSolidPosition) {
        gPalette.editingSecond = false;
        sys::CheckRadioButton(w, kColorsBlendFirst, kColorsBlendSecond, kColorsBlendFirst);
    }
    ApplyFields(w, ShownRowColor());
    UpdatePalette(true);
}

void ChooseShade(sys::WindowHandle w) {
    const sys::LResult row = sys::SendDialogItemMessage(w, kColorsShadeCombo, sys::kComboGetCurSel);
    if (row >= 0) {
        char text[32] = {};
        sys::SendDialogItemMessage(w, kColorsShadeCombo, sys::kComboGetListText, static_cast<sys::WParam>(row),
                                   reinterpret_cast<sys::LParam>(text));
        sys::SetDialogItemText(w, kColorsShadeCombo, text);
    }
    ApplyFields(w, ShownRowColor());
}

// Steps 2 to 5 of the update broadcast.
void UpdatePalette(bool forced) {
    const sys::WindowHandle w = gPalette.window;
    if (!w) return;
    const bool documentChanged = gPalette.slot != CurrentDocumentSlot;
    if (documentChanged) {
        FillColorsList(w);
        gPalette.selectedRow = -2;
    } else {
        RefreshColorsListIfChanged(w);
    }
    ItemRecord* item = HaveDocument() ? CurrentItem : nullptr;
    const ItemClass c = Classify(item);
    const std::int32_t part = item ? ChoosePart(gPalette.part, item, c) : gPalette.part;
    PaletteColorState state{-2, kMixedFixed, kMixedFixed, 0};
    if (item) GetPaletteColorState(part, &state, gPalette.editingSecond);
    const ColorId shown = state.color == -3 ? kRowNone : state.color == -2 ? kPaletteMixed : static_cast<ColorId>(state.color);
    const bool line = item && (c.line || (c.group && c.groupHasLine && !c.groupHasBox));
    const bool changed = forced || documentChanged || item != gPalette.item || part != gPalette.part ||
                         shown != gPalette.shownColor || state.shade != gPalette.shownShade ||
                         state.angle != gPalette.shownAngle || state.style != gPalette.shownStyle ||
                         line != gPalette.lineItem;
    gPalette.item = item;
    gPalette.part = part;
    if (changed) {
        gPalette.shownColor = shown;
        gPalette.shownShade = state.shade;
        gPalette.shownAngle = state.angle;
        gPalette.shownStyle = state.style;
        gPalette.lineItem = line;
        sys::SetDialogItemText(w, kColorsShadeCombo, item ? ValueText(kUnitPercent, state.shade) : std::string());
        SetPartButtons(w, line, c.text);
        CheckPart(w, part);
        FillBlendCombo(w, state.style < 0);
        sys::SendDialogItemMessage(w, kColorsBlendCombo, sys::kComboSetCurSel,
                                   static_cast<sys::WParam>(PositionOfStyle(state.style) - 1));
        sys::SetDialogItemText(w, kColorsAngleField, ValueText(kUnitDegrees, state.style > 0 ? state.angle : kMixedFixed));
        sys::CheckRadioButton(w, kColorsBlendFirst, kColorsBlendSecond,
                              gPalette.editingSecond ? kColorsBlendSecond : kColorsBlendFirst);
    }
    // Step 5: the None row.
    const bool noneRow = item && !c.styledLine &&
                         ((part == kPaletteBackground && state.style == 0) || (c.line && part != kPaletteContent));
    if (noneRow != gPalette.noneRow) {
        gPalette.noneRow = noneRow;
        FillColorsList(w);
    }
    SelectColorRow(shown);
    // Step 4: what can be used.
    Enable(w, kColorsList, item != nullptr);
    const bool pictureWithoutColor = part == kPaletteContent && c.picture && !c.oneColor;
    Enable(w, kColorsShadeCombo, item && shown != kRowNone && shown != 0 && !pictureWithoutColor);
    Enable(w, kFrameButton, item && (c.box || c.line || (c.group && c.groupHasBox)));
    Enable(w, kContentButton, item && !c.group && !c.empty && !c.module &&
                                  ((c.text && TextCanBeColored(item)) || c.oneColor));
    Enable(w, kBackgroundButton, item && !c.line);
    const std::int32_t mode = part == kPaletteBackground && item && !c.module && !(c.group && c.groupHasLine)
                                  ? kColorsLayoutBlend
                                  : kColorsLayoutPlain;
    if (mode != gPalette.mode) {
        const sys::Rect client = sys::GetClientRect(w);
        LayOutColorsPalette(w, mode, client.right, client.bottom);
    }
    const bool blendOn = mode == kColorsLayoutBlend && state.style > 0;
    Enable(w, kColorsBlendCombo, mode == kColorsLayoutBlend);
    Enable(w, kColorsBlendFirst, blendOn);
    Enable(w, kColorsBlendSecond, blendOn);
    Enable(w, kColorsAngleField, blendOn);
}

void HandleListSelection(sys::WindowHandle palette, std::int32_t row) { HandleListSelectionImpl(palette, row); }

// The list's own procedure: erasing below the last row, and the press that
// may start a swatch drag.
sys::LResult ColorsListProc(sys::WindowHandle list, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    const sys::WindowProcedure old = gPalette.listProcedure;
    auto pass = [&] {
        return old ? sys::CallWindowProcedure(old, list, message, wParam, lParam)
                   : sys::DefaultWindowProcedure(list, message, wParam, lParam);
    };
    if (message == sys::kMessageEraseBackground) {
        const auto count = static_cast<std::int32_t>(sys::SendWindowMessage(list, sys::kListGetCount, 0, 0));
        const sys::Rect client = sys::GetClientRect(list);
        std::int32_t top = 0;
        if (count > 0) {
            sys::Rect last{};
            sys::SendWindowMessage(list, sys::kListGetItemRect, static_cast<sys::WParam>(count - 1),
                                   reinterpret_cast<sys::LParam>(&last));
            top = last.bottom;
        }
        if (top < client.bottom) {
            const sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindow));
            sys::FillRectWithBrush(static_cast<sys::DeviceContext>(wParam),
                                   sys::DrawRect{client.left, top, client.right, client.bottom}, brush);
            sys::DeleteDrawingObject(brush);
        }
        return 1;
    }
    if (message == sys::kMessageLeftButtonDown && HaveDocument() && CurrentItem) {
        const int x = static_cast<std::int16_t>(lParam & 0xFFFF), y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
        const auto rowHeight = static_cast<std::int32_t>(sys::SendWindowMessage(list, sys::kListGetItemHeight, 0, 0));
        const sys::LResult hit = sys::SendWindowMessage(list, sys::kListItemFromPoint, 0, lParam);
        const bool onRow = hit >= 0 && (hit >> 16) == 0;
        const bool contentPicture = gPalette.part == kPaletteContent && CurrentItem->kind == kItemPictureBox &&
                                    HoldsPicture(CurrentItem) && !OneColorPicture(CurrentItem);
        if (onRow && x < rowHeight && !contentPicture && sys::IsWindowEnabled(list)) {
            const auto row = static_cast<std::int32_t>(hit & 0xFFFF);
            const ColorId id = ListRowColorId(row);
            std::uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
            if (id != kRowNone) GetColorDisplayRgb(CurrentDocument->colorList, id, kFixedOne, rgb);
            sys::Rect rowRect{};
            sys::SendWindowMessage(list, sys::kListGetItemRect, static_cast<sys::WParam>(row),
                                   reinterpret_cast<sys::LParam>(&rowRect));
            gSwatchOffset = {x - rowRect.left, y - rowRect.top};
            // The press's own point: the pointer may have moved on by now.
            gPalette.press = sys::ClientToScreen(list, {x, y});
            sys::SetFocusWindow(list);
            DragColorSwatch(gPalette.window, id, rgb, rowHeight);
            return 0;
        }
    }
    return pass();
}

void DrawColorRow(const OwnerDrawItem& item, std::uint64_t data) {
    if (item.measure) {
        item.measure->itemHeight = 16;
        return;
    }
    const sys::DrawItemRecord& d = *item.draw;
    const sys::DrawRect r{d.rect.left, d.rect.top, d.rect.right, d.rect.bottom};
    const bool selected = (d.itemState & sys::kOwnerDrawStateSelected) != 0;
    const sys::DrawObject back = sys::NewSolidBrush(sys::GetSystemColor(selected ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(d.dc, r, back);
    sys::DeleteDrawingObject(back);
    if (d.itemId == static_cast<std::uint32_t>(-1)) return;
    const auto id = static_cast<ColorId>(data & 0xFFFF);
    const std::int32_t size = r.bottom - r.top;
    const sys::DrawRect swatch{r.left + 1, r.top + 1, r.left + size - 1, r.bottom - 1};
    std::string name;
    if (id == kRowNone) {
        name = GetIndexedString(kNoneRowList, kNoneRowEntry);
    } else if (HaveDocument()) {
        std::uint16_t rgb[3] = {};
        GetColorDisplayRgb(CurrentDocument->colorList, id, kFixedOne, rgb);
        const sys::DrawObject fill = sys::NewSolidBrush(ColorRefOf(rgb));
        sys::FillRectWithBrush(d.dc, swatch, fill);
        sys::DeleteDrawingObject(fill);
        char buffer[65] = {};
        GetColorName(CurrentDocument->colorList, id, 0, sizeof buffer, buffer);
        name = buffer;
    }
    const sys::DrawObject frame = sys::NewSolidBrush(sys::MakeColorRef(0, 0, 0));
    sys::FrameRectWithBrush(d.dc, swatch, frame);
    sys::DeleteDrawingObject(frame);
    sys::SetBackgroundMode(d.dc, 1);
    sys::SetTextColor(d.dc, sys::GetSystemColor(selected ? sys::kColorHighlightText : sys::kColorWindowText));
    sys::SelectDrawingObject(d.dc, sys::GetStockDrawingObject(sys::kStockDefaultGuiFont));
    if (!name.empty()) sys::DrawTextOut(d.dc, r.left + size + 4, r.top + 1, name.c_str(), static_cast<int>(name.size()));
}

void InitialisePalette(sys::WindowHandle w) {
    gPalette.window = w;
    gPalette.slot = -2;
    gPalette.item = nullptr;
    gPalette.noneRow = false;
    gPalette.editingSecond = false;
    gPalette.mode = 0;
    if (const sys::WindowHandle list = sys::GetDialogItem(w, kColorsList))
        gPalette.listProcedure = sys::SetWindowProcedure(list, ColorsListProc);
    if (const sys::MenuHandle shades = GetMenuSlot(kMenuSlotShade))
        FillComboBoxFromMenu(w, static_cast<std::int32_t>(kColorsShadeCombo), shades, 2, 0, true);
    const sys::Rect outer = sys::GetWindowRect(w);
    gPalette.minimumSize = {outer.right - outer.left, outer.bottom - outer.top};
    const sys::WindowHandle frame = GetFrameWindow();
    const sys::Rect area = frame ? sys::GetWindowRect(frame) : GetWorkArea();
    const sys::Rect client = sys::GetClientRect(w);
    const sys::Point topLeft{area.right - (outer.right - outer.left) - 8, area.top + 80};
    SetPlacementResourceFile(GetPreferencesFileReference());
    gPalette.placement = LoadWindowPlacement(kColorsPaletteTemplate, topLeft,
                                             sys::Point{topLeft.x + client.right, topLeft.y + client.bottom}, 0, nullptr);
    gPalette.part = kPaletteBackground;
    if (gPalette.placement != kNoHandle) {
        if (auto* record = DerefHandleAs<WindowPlacementRecord>(gPalette.placement)) {
            const std::int32_t part = record->flags >> 8;
            if (part >= kPaletteFrame && part <= kPaletteBackground) gPalette.part = part;
        }
        PlaceSavedWindow(w, gPalette.placement, 0, true);
    }
    PlaceColorsPaletteControls(w);
    sys::ShowWindow(w, sys::kShowNoActivate);
    UpdatePalette(true);
}

void ClosePaletteWindow() {
    const sys::WindowHandle w = gPalette.window;
    if (!w) return;
    sys::ShowWindow(w, sys::kShowHide);
    sys::DestroyWindow(w);
}

void OpenPalette() {
    if (gPalette.window) return;
    const sys::WindowHandle w =
        CreatePaletteWindow(GetProgramInstance(), kColorsPaletteTemplate, GetFrameWindow(), ColorsPaletteProc, 5);
    if (w) InitialisePalette(w);
}

void ColorsCommand(std::uint16_t, CommandOutcome* outcome) {
    ToggleColorsPalette();
    if (outcome) outcome->updateBroadcast = false;
}

void OpenAtStartup() {
    OpenPalette();
    MarkShown(gPalette.window != 0);
}

}  // namespace

void PlaceColorsPaletteControls(sys::WindowHandle palette) {
    const sys::Rect client = sys::GetClientRect(palette);
    gPalette.mode = 0;
    LayOutColorsPalette(palette, kColorsLayoutPlain, client.right, client.bottom);
}

void LayOutColorsPalette(sys::WindowHandle palette, std::int32_t mode, std::int32_t width, std::int32_t height) {
    if (!palette) return;
    const sys::Rect button = ControlRect(palette, kFrameButton);
    const int bw = std::max(button.right - button.left, 1), bh = std::max(button.bottom - button.top, 1);
    int y = 1;
    int x = 1;
    for (std::uint32_t id : {kFrameButton, kContentButton, kBackgroundButton}) {
        MoveControl(palette, id, x, y, bw, bh);
        x += bw + 1;
    }
    const sys::Rect shade = ControlRect(palette, kColorsShadeCombo);
    MoveControl(palette, kColorsShadeCombo, x + 2, y, width - x - 3, shade.bottom - shade.top);
    y += std::max(bh, 1) + 2;
    const bool blend = mode == kColorsLayoutBlend;
    for (std::uint32_t id : {kColorsBlendCombo, kColorsBlendFirst, kColorsBlendSecond, kColorsAngleField})
        ShowControl(palette, id, blend);
    if (blend) {
        const sys::Rect combo = ControlRect(palette, kColorsBlendCombo);
        MoveControl(palette, kColorsBlendCombo, 1, y, width - 2, combo.bottom - combo.top);
        y += bh + 2;
        const sys::Rect radio = ControlRect(palette, kColorsBlendFirst);
        const int rw = radio.right - radio.left;
        MoveControl(palette, kColorsBlendFirst, 1, y, rw, bh);
        MoveControl(palette, kColorsBlendSecond, 2 + rw, y, rw, bh);
        MoveControl(palette, kColorsAngleField, 3 + 2 * rw, y, width - 4 - 2 * rw, bh);
        y += bh + 2;
    }
    MoveControl(palette, kColorsList, 0, y, width, height - y);
    if (mode != gPalette.mode) {
        gPalette.mode = mode;
        FillColorsList(palette);
        SelectColorRow(gPalette.shownColor);
    }
}

sys::LResult ColorsPaletteProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case kMessagePaletteRefresh:
            if (!gPalette.applying) UpdatePalette(false);
            return 0;
        case kMessagePaletteCommit:
            ApplyFields(window, ShownRowColor());
            return 0;
        case sys::kMessageMeasureItem:
        case sys::kMessageDrawItem:
            if (wParam == kColorsList && lParam != 0) {
                HandleOwnerDrawItem(reinterpret_cast<void*>(lParam), 1, message == sys::kMessageMeasureItem, DrawColorRow);
                return 1;
            }
            break;
        case sys::kMessagePaletteChanged:
            if (static_cast<sys::WindowHandle>(wParam) != window && ListWindow() && sys::IsWindowVisible(window))
                sys::InvalidateWindowRect(ListWindow(), nullptr, false);
            break;
        case sys::kMessageSize:
            if (gPalette.window == window) {
                const int width = static_cast<int>(lParam & 0xFFFF), height = static_cast<int>((lParam >> 16) & 0xFFFF);
                const std::int32_t mode = gPalette.mode;
                gPalette.mode = mode;  // a resize keeps the list
                LayOutColorsPalette(window, mode ? mode : kColorsLayoutPlain, width, height);
                SavePlacement(window);
            }
            break;
        case sys::kMessageGetMinMaxInfo:
            if (lParam != 0 && gPalette.minimumSize.x > 0) {
                auto* info = reinterpret_cast<sys::MinMaxInfo*>(lParam);
                info->minTrackSize = gPalette.minimumSize;
                return 0;
            }
            break;
        case sys::kMessageCommand: {
            const std::uint32_t id = static_cast<std::uint32_t>(wParam & 0xFFFF);
            const std::uint32_t code = static_cast<std::uint32_t>((wParam >> 16) & 0xFFFF);
            switch (id) {
                case kFrameButton:
                case kContentButton:
                case kBackgroundButton:
                    if (code == sys::kButtonClicked) ChoosePartButton(window, static_cast<std::int32_t>(id));
                    return 0;
                case kColorsBlendFirst:
                case kColorsBlendSecond:
                    if (code == sys::kButtonClicked) ChooseBlendColor(window, id == kColorsBlendSecond);
                    return 0;
                case kColorsBlendCombo:
                    if (code == sys::kComboSelEndOk) ChooseBlendStyle(window);
                    return 0;
                case kColorsShadeCombo:
                    if (code == sys::kComboSelEndOk) ChooseShade(window);
                    else if (code == sys::kComboKillFocusNote) ApplyFields(window, ShownRowColor());
                    return 0;
                case kColorsAngleField:
                    if (code == sys::kEditKillFocusNote) ApplyFields(window, ShownRowColor());
                    return 0;
                case kColorsList:
                    if (code == sys::kListSelChange) {
                        const sys::LResult row = ListMessage(sys::kListGetCurSel);
                        if (row >= 0) HandleListSelectionImpl(window, static_cast<std::int32_t>(row));
                    }
                    return 0;
                case 1:  // Enter
                    ApplyFields(window, ShownRowColor());
                    return 0;
                case 2:  // Escape: the angle shown again
                    sys::SetDialogItemText(window, kColorsAngleField, ValueText(kUnitDegrees, gPalette.shownAngle));
                    UpdatePalette(true);
                    return 0;
                default: break;
            }
            break;
        }
        case sys::kMessageClose:
            if (const sys::WindowHandle frame = GetFrameWindow())
                sys::PostWindowMessage(frame, sys::kMessageCommand, kCommandColorsPalette, 0);
            return 0;
        case sys::kMessageDestroy:
            if (gPalette.window == window) {
                ListMessage(sys::kListResetContent);
                SavePlacement(window);
                DisposeWindowPlacement(gPalette.placement);
                gPalette.placement = kNoHandle;
                if (const sys::WindowHandle list = ListWindow())
                    if (gPalette.listProcedure) sys::SetWindowProcedure(list, gPalette.listProcedure);
                gPalette.listProcedure = nullptr;
                for (std::uint32_t id : {kFrameButton, kContentButton, kBackgroundButton})
                    RemoveToolTips(sys::GetDialogItem(window, id));
                if (FocusedPaletteWindow() == window) SetFocusedPaletteWindow(0);
                gPalette.window = 0;
            }
            break;
        default: break;
    }
    return sys::DefaultDialogProcedure(window, message, wParam, lParam);
}

sys::WindowHandle GetColorsPaletteWindow() { return gPalette.window; }

void SetColorsDialogStartColor(ColorId id) { gDialogStartColor = id; }
ColorId TakeColorsDialogStartColor() {
    const ColorId id = gDialogStartColor;
    gDialogStartColor = 0xFFFF;
    return id;
}

void ToggleColorsPalette() {
    if (gPalette.window) {
        ClosePaletteWindow();
        MarkShown(false);
        return;
    }
    OpenPalette();
    MarkShown(gPalette.window != 0);
}

void InstallColorsPalette() {
    RegisterCommandHandler(kCommandColorsPalette, kCommandColorsPalette, ColorsCommand, false, true);
    SetStartupPaletteOpener(kStartupColors, OpenAtStartup);
}
