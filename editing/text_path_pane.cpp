// The Text Path page of the Modify dialog: how the letters of a text path
// follow it (rotated, skewed, as a ribbon or stepped), its text alignment,
// its alignment with the line and Flip Text, for a path or every member of
// a group of paths.
#include <cstdint>

#include "editing/modify_dialog.h"
#include "model/group.h"
#include "platform/control_resources.h"
#include "platform/menus.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"

namespace {

constexpr std::int32_t kRotate = 4, kStairStep = 7, kTextAlignLabel = 14,
                       kTextAlign = 15, kLineAlignLabel = 16, kLineAlign = 17, kFlipText = 20;
constexpr std::uint32_t kEventPageShown = 22, kEventPageRevert = 26;
constexpr std::int16_t kTextAlignMenu = 72, kLineAlignMenu = 73;
constexpr std::int16_t kPictureBase = 602;  // a picture button's bitmap is 602 + its id
constexpr std::uint8_t kMixedByte = 255;
constexpr std::uint32_t kPictureClassGroups = 0x48;

// The orientation bytes (first, second) of radio buttons 4 to 7.
constexpr std::uint8_t kOrientations[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};

TextBoxRecord* AsPath(ItemRecord* item) {
    return item && item->kind == kItemTextBox && ShapeInMask(item->shape, kLineShapeMask)
               ? static_cast<TextBoxRecord*>(item)
               : nullptr;
}

struct PathShown {
    std::uint8_t first = kMixedByte, second = kMixedByte;
    std::uint8_t textAlignment = kMixedByte, lineAlignment = kMixedByte;
    std::int16_t flip = 2;
};

PathShown ValuesOf(const TextBoxRecord* path) {
    PathShown v;
    v.first = path->textPathOrientation[0];
    v.second = path->textPathOrientation[1];
    v.textAlignment = path->textPathTextAlignment;
    v.lineAlignment = path->textPathLineAlignment;
    v.flip = (path->itemFlags & kItemFlipHorizontal) ? 1 : 0;
    return v;
}

PathShown Shown(ItemRecord* item) {
    if (const TextBoxRecord* path = AsPath(item)) return ValuesOf(path);
    PathShown v;
    GroupRecord* group = AsGroup(item);
    if (!group) return v;
    const GroupMembers members(group);
    bool first = true;
    for (std::int16_t i = 0; i < members.Count(); ++i) {
        const TextBoxRecord* path = AsPath(members[i]);
        if (!path) continue;
        const PathShown c = ValuesOf(path);
        if (first) {
            v = c;
            first = false;
            continue;
        }
        if (c.first != v.first) v.first = kMixedByte;
        if (c.second != v.second) v.second = kMixedByte;
        if (c.textAlignment != v.textAlignment) v.textAlignment = kMixedByte;
        if (c.lineAlignment != v.lineAlignment) v.lineAlignment = kMixedByte;
        if (c.flip != v.flip) v.flip = 2;
    }
    return v;
}

// The radio button of an orientation; 0 for none (mixed or unknown).
std::int32_t OrientationButton(std::uint8_t first, std::uint8_t second) {
    for (std::int32_t i = 0; i < 4; ++i)
        if (kOrientations[i][0] == first && kOrientations[i][1] == second) return kRotate + i;
    return 0;
}

void FillFromMenu(std::int32_t popup, std::int16_t menuId) {
    const sys::MenuHandle menu = LoadMenuResource(menuId);
    if (!menu) return;
    const sys::MenuHandle inner = sys::GetSubMenu(menu, 0);
    FillPopupFromMenu(popup, inner ? inner : menu, 0);
    sys::DestroyMenu(menu);
}

// A picture button draws its bitmap on the face the dialog gives its
// static controls; a click on it checks its radio button.
void PictureButtonProc(ControlEventRecord* e) {
    if (e->event == kControlPaint) {
        const auto dc = static_cast<sys::DeviceContext>(e->data1);
        sys::WindowHandle window = 0;
        GetControlWindow(e->item, &window);
        const sys::Rect client = window ? sys::GetClientRect(window) : sys::Rect{};
        const sys::DrawObject face = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorButtonFace));
        sys::FillRectWithBrush(dc, {client.left, client.top, client.right, client.bottom}, face);
        sys::DeleteDrawingObject(face);
        if (const sys::DrawObject bitmap = LoadBitmapFromResource(static_cast<std::int16_t>(kPictureBase + e->item))) {
            sys::BitmapInfo info;
            sys::GetBitmapInfo(bitmap, &info);
            const sys::DeviceContext memory = sys::NewMemoryContext(dc);
            const sys::DrawObject old = sys::SelectDrawingObject(memory, bitmap);
            // The bitmap's white lets the face show through.
            sys::TransferBlock(dc, 0, 0, info.width, info.height, memory, 0, 0, sys::kRopSourceAnd);
            sys::SelectDrawingObject(memory, old);
            sys::DeleteContext(memory);
            sys::DeleteDrawingObject(bitmap);
        }
        e->result = 1;
    } else if (e->event == kControlMouseDown) {
        if (IsPaneControlEnabled(e->item - 4)) {
            SetRadioGroupValue(e->item - 4);
            SetControlFocus(e->item - 4, 0);
        }
        e->result = 1;
    }
}

void CreateControls() {
    CreateRadioGroup(kRotate, kStairStep, 0);
    if (!IsControlClassRegistered(PictureButtonProc)) RegisterControlClass(PictureButtonProc, kPictureClassGroups);
    for (std::int32_t button : {8, 10, 9, 11}) {
        std::uint32_t handler = 0;
        if (CreateControlHandler(PictureButtonProc, 0, &handler) == kFrameworkOk &&
            BindDialogControl(handler, button) == kFrameworkOk)
            CompleteControlSetup(button);
    }
    CreatePopupControl(kTextAlign, kTextAlignLabel, 0, nullptr);
    CreatePopupControl(kLineAlign, kLineAlignLabel, 0, nullptr);
    CreateCheckBox(kFlipText, 0);
}

void Load() {
    ItemRecord* item = ModifyScratchItem();
    if (!item) return;
    const PathShown v = Shown(item);
    const std::int32_t button =
        v.first == kMixedByte || v.second == kMixedByte ? 0 : OrientationButton(v.first, v.second);
    if (button) SetRadioGroupValue(button);
    else ClearRadioGroup(kRotate);
    SelectListRow(kTextAlign, v.textAlignment == kMixedByte ? -1 : v.textAlignment);
    SelectListRow(kLineAlign, v.lineAlignment == kMixedByte ? -1 : v.lineAlignment);
    SetCheckBoxValue(kFlipText, v.flip);
}

}  // namespace

void GetTextPathOrientation(std::uint8_t* outFirst, std::uint8_t* outSecond) {
    std::int32_t checked = 0;
    GetRadioGroupValue(kRotate, &checked);
    if (checked < kRotate || checked > kStairStep) {
        *outFirst = *outSecond = kMixedByte;
        return;
    }
    *outFirst = kOrientations[checked - kRotate][0];
    *outSecond = kOrientations[checked - kRotate][1];
}

void ApplyTextPath(ItemRecord* item) {
    TextBoxRecord* path = AsPath(item);
    if (!path) return;
    constexpr std::uint16_t kChanged = kModifyGeometry | kModifyContentShape;
    std::uint8_t first = 0, second = 0;
    GetTextPathOrientation(&first, &second);
    if (first != kMixedByte && (first != path->textPathOrientation[0] || second != path->textPathOrientation[1])) {
        path->textPathOrientation[0] = first;
        path->textPathOrientation[1] = second;
        NoteModifyChange(kChanged);
    }
    for (const auto& [popup, into] : {std::pair{kTextAlign, &path->textPathTextAlignment},
                                      std::pair{kLineAlign, &path->textPathLineAlignment}}) {
        std::int32_t row = -1;
        GetListSelection(popup, &row);
        if (row < 0 || row == *into) continue;
        *into = static_cast<std::uint8_t>(row);
        NoteModifyChange(kChanged);
    }
    std::int16_t flip = 2;
    GetCheckBoxValue(kFlipText, &flip);
    if (flip != 2 && (flip == 1) != ((path->itemFlags & kItemFlipHorizontal) != 0)) {
        path->itemFlags ^= kItemFlipHorizontal;
        NoteModifyChange(kChanged);
    }
}

void TextPathPaneProc(DialogEventRecord* event) {
    if (HandlePaneAcceptEvents(event, nullptr, nullptr, ApplyTextPath)) return;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kTextPathPaneTemplate;
            return;
        case kEventCreateControls: CreateControls(); return;
        case kEventInitialise:
            FillFromMenu(kTextAlign, kTextAlignMenu);
            FillFromMenu(kLineAlign, kLineAlignMenu);
            return;
        case kEventPageShown:
        case kEventPageRevert: Load(); return;
        default:
            // The framework's three-state box turns itself as ToggleTriStateBox does.
            event->result = kEventNotHandled;
            return;
    }
}
