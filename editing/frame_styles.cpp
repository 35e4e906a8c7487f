#include "editing/frame_styles.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "editing/bitmap_frames.h"
#include "editing/dash_sample.h"
#include "model/document.h"
#include "ui/framework_errors.h"
#include "ui/list_control.h"
#include "system/controls/control_messages.h"
#include "system/draw/text.h"
#include "system/window/window.h"
#include "ui/owner_drawn_menus.h"

namespace {

constexpr const char* kEllipsis = "...";

std::string RecordName(const DashStyleRecord& record) {
    char name[sizeof record.name];
    std::memcpy(name, record.name, sizeof name);
    name[sizeof name - 1] = 0;
    return name;
}

std::int32_t TextWidth(sys::DeviceContext dc, const std::string& text) {
    sys::DrawSize size;
    if (text.empty() || !sys::GetTextExtentOf(dc, text.c_str(), static_cast<int>(text.size()), &size)) return 0;
    return size.cx;
}

std::int32_t MeasuredTextWidth(const std::string& text) {
    sys::DeviceContext dc = sys::NewScreenInformationContext();
    if (!dc) return 0;
    const sys::DrawObject old = sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockDefaultGuiFont));
    const std::int32_t width = TextWidth(dc, text);
    if (old) sys::SelectDrawingObject(dc, old);
    sys::DeleteContext(dc);
    return width;
}

// The text cut to fit, ending in "..." when cut.
std::string Shortened(sys::DeviceContext dc, const std::string& text, std::int32_t room) {
    if (TextWidth(dc, text) <= room) return text;
    std::string cut = text;
    while (!cut.empty() && TextWidth(dc, cut + kEllipsis) > room) cut.pop_back();
    return cut + kEllipsis;
}

// The dash or stripe a value names in the current list; false when it is
// not a dash or stripe value or the list lacks the id.
bool LookUpStyle(std::uint64_t data, DashStyleRecord* record) {
    std::uint16_t number = 0;
    std::uint8_t kind = 0;
    FrameStyleFromValue(static_cast<std::uint16_t>(data), &number, &kind);
    if (kind != kFrameKindDash || !GetDashStyle(number, record, kNoHandle)) return false;
    MakeDashStyleDrawable(record);
    return true;
}

bool IsRectangularBox(const ItemRecord* item) {
    return item && item->kind != kItemGroup && item->shape == kShapeRectangle;
}

// Bitmap frames go round rectangular boxes only.
bool TakesBitmapFrames(const ItemRecord* item) {
    if (!item) return false;
    if (item->kind != kItemGroup) return IsRectangularBox(item);
    const auto* group = static_cast<const GroupRecord*>(item);
    const std::int16_t n = CountGroupMembers(group);
    for (std::int16_t i = 0; i < n; ++i)
        if (!IsRectangularBox(GetGroupMember(group, i))) return false;
    return n > 0;
}

void FillCell(sys::DeviceContext dc, const sys::DrawRect& cell, bool selected) {
    const sys::DrawObject background = sys::NewSolidBrush(
        EntryBackground(selected, cell.top / kFrameStyleCellHeight, 0, selected ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(dc, cell, background);
    sys::DeleteDrawingObject(background);
}

void DrawCellName(sys::DeviceContext dc, const sys::DrawRect& cell, const std::string& text, bool selected) {
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockDefaultGuiFont));
    sys::SetTextColor(dc, sys::GetSystemColor(selected ? sys::kColorHighlightText : sys::kColorWindowText));
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    const std::string name = Shortened(dc, text, kFrameStyleNameWidth - 4);
    if (name.empty()) return;
    sys::DrawSize size;
    sys::GetTextExtentOf(dc, name.c_str(), static_cast<int>(name.size()), &size);
    sys::DrawTextOut(dc, cell.left + 2, cell.top + (cell.bottom - cell.top - size.cy) / 2, name.c_str(),
                     static_cast<int>(name.size()));
}

}  // namespace

std::uint16_t FrameStyleValue(std::uint16_t number, std::uint8_t kind) {
    if (kind == kFrameKindBitmap) return static_cast<std::uint16_t>(number + kBitmapFrameValueBase);
    if (kind == kFrameKindModule) return static_cast<std::uint16_t>(number + kModuleFrameValueBase);
    return number;
}

void FrameStyleFromValue(std::uint16_t value, std::uint16_t* number, std::uint8_t* kind) {
    std::uint8_t k = kFrameKindDash;
    std::uint16_t n = value;
    if (value >= kModuleFrameValueBase) {
        k = kFrameKindModule;
        n = static_cast<std::uint16_t>(value - kModuleFrameValueBase);
    } else if (value >= kBitmapFrameValueBase) {
        k = kFrameKindBitmap;
        n = static_cast<std::uint16_t>(value - kBitmapFrameValueBase);
    }
    if (number) *number = n;
    if (kind) *kind = k;
}

void DrawDashStyleCell(sys::DeviceContext dc, const DashStyleRecord& record, const sys::DrawRect& cell, bool showName,
                       bool selected, bool focused) {
    if (dc == 0 || cell.right <= cell.left || cell.bottom <= cell.top) return;
    const int level = sys::SaveContext(dc);
    FillCell(dc, cell, selected);
    const bool named = showName && cell.right - cell.left >= kFrameStyleNamedCellWidth;
    if (named) DrawCellName(dc, cell, RecordName(record), selected);
    const sys::DrawRect sample{named ? cell.left + kFrameStyleNameWidth : cell.left + 2, cell.top + 2, cell.right - 2,
                               cell.bottom - 2};
    const Fixed width = record.kind == kStripeKind ? IntToFixed(cell.bottom - cell.top) / 2 : kDashSampleWidth;
    DrawDashStyleSample(dc, sample, record, width);
    if (focused) {
        const sys::DrawObject frame = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindowText));
        sys::FrameRectWithBrush(dc, cell, frame);
        sys::DeleteDrawingObject(frame);
    }
    sys::RestoreContext(dc, level);
}

void HandleFrameStyleOwnerDraw(const OwnerDrawItem& item, std::uint64_t data) {
    std::uint16_t number = 0;
    std::uint8_t kind = 0;
    FrameStyleFromValue(static_cast<std::uint16_t>(data), &number, &kind);
    if (item.measure) {
        const bool menu = item.measure->controlType == sys::kOwnerDrawMenu;
        std::int32_t width = static_cast<std::int32_t>(item.measure->itemWidth);
        if (kind == kFrameKindModule) {
            width += 0;
        } else if (menu) {
            DashStyleRecord record{};
            const std::string name = kind == kFrameKindBitmap ? GetBitmapFrameName(number)
                                     : LookUpStyle(data, &record) ? RecordName(record)
                                                                  : std::string();
            width += std::min(MeasuredTextWidth(name), kFrameStyleNameWidth) + kFrameStyleSampleGap;
        } else {
            width += kFrameStyleNameWidth;
        }
        item.measure->itemWidth = static_cast<std::uint32_t>(width);
        item.measure->itemHeight = kFrameStyleCellHeight;
        return;
    }
    if (!item.draw) return;
    const sys::DrawItemRecord& d = *item.draw;
    const sys::DrawRect cell{d.rect.left, d.rect.top, d.rect.right, d.rect.bottom};
    const bool selected = (d.itemState & sys::kOwnerDrawStateSelected) != 0;
    const bool focused = (d.itemState & sys::kOwnerDrawStateFocus) != 0;
    const bool menu = d.controlType == sys::kOwnerDrawMenu;
    if (kind != kFrameKindDash) {
        DrawFrameStyleSample(d.dc, number, kind, cell, menu, selected, focused && !menu);
        return;
    }
    DashStyleRecord record{};
    bool found = d.itemId != static_cast<std::uint32_t>(-1) && LookUpStyle(data, &record);
    if (!found && !menu && kind == kFrameKindDash && d.item != 0) {
        // A style the document lacks shows the combo's current choice.
        const auto current = sys::SendWindowMessage(d.item, sys::kComboGetCurSel, 0, 0);
        if (current >= 0)
            found = LookUpStyle(static_cast<std::uint64_t>(sys::SendWindowMessage(
                                    d.item, sys::kComboGetItemData, static_cast<sys::WParam>(current), 0)),
                                &record);
    }
    if (!found) {
        const sys::DrawObject background =
            sys::NewSolidBrush(sys::GetSystemColor(selected ? sys::kColorHighlight : sys::kColorWindow));
        sys::FillRectWithBrush(d.dc, cell, background);
        sys::DeleteDrawingObject(background);
        return;
    }
    DrawDashStyleCell(d.dc, record, cell, menu, selected, focused && !menu);
}

void DrawFrameStyleSample(sys::DeviceContext dc, std::uint16_t number, std::uint8_t kind, const sys::DrawRect& cell,
                          bool showName, bool selected, bool focused) {
    if (dc == 0 || cell.right <= cell.left || cell.bottom <= cell.top) return;
    if (kind == kFrameKindDash) {
        DashStyleRecord record{};
        if (LookUpStyle(number, &record)) DrawDashStyleCell(dc, record, cell, showName, selected, focused);
        else FillCell(dc, cell, selected);
        return;
    }
    const int level = sys::SaveContext(dc);
    FillCell(dc, cell, selected);
    // A module frame's cell is drawn by the module that owns the frame.
    if (kind == kFrameKindModule) DrawModuleFrameCell(dc, number, cell, selected, focused);
    if (kind == kFrameKindBitmap) {
        const bool named = showName && cell.right - cell.left >= kFrameStyleNamedCellWidth;
        if (named) DrawCellName(dc, cell, GetBitmapFrameName(number), selected);
        const sys::DrawRect sample{named ? cell.left + kFrameStyleNameWidth : cell.left + 7, cell.top + 3,
                                   cell.right - 7, cell.bottom - 3};
        if (sample.right > sample.left && sample.bottom > sample.top) {
            sys::FillRectWithBrush(dc, sample, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
            DrawBitmapFrameSample(dc, number, sample);
        }
    }
    if (focused && kind != kFrameKindModule) {
        const sys::DrawObject frame = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindowText));
        sys::FrameRectWithBrush(dc, cell, frame);
        sys::DeleteDrawingObject(frame);
    }
    sys::RestoreContext(dc, level);
}

bool ModuleFrameApplies(const ItemRecord* item, std::uint16_t number) {
    ModuleFrameCallbackRecord record{};
    record.item = const_cast<ItemRecord*>(item);
    record.number = number;
    DispatchModuleCallback(kTargetEveryone, kCallbackModuleFrameApplies, &record);
    return record.answer != 0;
}

std::uint32_t AddFrameStylePopupRow(std::int32_t popupItem, std::uint16_t number, std::uint8_t kind) {
    std::int32_t row = 0;
    if (const std::uint32_t e = InsertListRow(popupItem, kPositionLast, &row)) return e;
    std::string name;
    if (kind == kFrameKindBitmap) {
        name = GetBitmapFrameName(number);
    } else if (kind == kFrameKindDash) {
        DashStyleRecord record{};
        if (GetDashStyle(number, &record, kNoHandle)) name = RecordName(record);
    }
    if (const std::uint32_t e = SetListRowText(popupItem, row, -1, name.c_str())) return e;
    return SetListRowValue(popupItem, row, FrameStyleValue(number, kind));
}

std::uint32_t GetFrameStylePopupValue(std::int32_t popupItem, std::int32_t row, std::uint16_t* number,
                                      std::uint8_t* kind) {
    std::int32_t value = 0;
    if (const std::uint32_t e = GetListRowValue(popupItem, row, &value)) return e;
    FrameStyleFromValue(static_cast<std::uint16_t>(value), number, kind);
    return kFrameworkOk;
}

std::uint32_t FillLineStylePopup(std::int32_t popupItem, const ItemRecord* item) {
    Handle list = kNoHandle;
    const bool borrowed = AcquireDashStyleList(&list);
    std::uint32_t error = kFrameworkOk;
    const std::int16_t count = CountDashStyles(list);
    for (std::int16_t i = 0; i < count && error == kFrameworkOk; ++i) {
        DashStyleRecord record{};
        if (!GetDashStyleAt(i, &record, list)) break;
        error = AddFrameStylePopupRow(popupItem, record.id, kFrameKindDash);
        std::int32_t rows = 0;
        if (error == kFrameworkOk) error = GetListRowCount(popupItem, &rows);
        const std::uint8_t solid = record.count < 2 ? 1 : 0;
        if (error == kFrameworkOk) error = SetListRowData(popupItem, rows - 1, sizeof solid, &solid);
    }
    if (borrowed) ReleaseDashStyleList(list);
    if (error == kFrameworkOk && TakesBitmapFrames(item))
        for (std::uint16_t number : ListBitmapFrames()) {
            error = AddFrameStylePopupRow(popupItem, number, kFrameKindBitmap);
            if (error != kFrameworkOk) break;
        }
    if (error == kFrameworkOk && CurrentDocument)
        for (std::uint16_t number : ListModuleFrames()) {
            if (!ModuleFrameApplies(item, number)) continue;
            error = AddFrameStylePopupRow(popupItem, number, kFrameKindModule);
            if (error != kFrameworkOk) break;
        }
    return error;
}

void DrawStylePopupCell(std::int32_t item, std::int32_t row, std::uintptr_t deviceContext, const sys::Rect* rect) {
    if (!deviceContext || !rect) return;
    std::int32_t value = 0;
    if (GetListRowValue(item, row, &value) != kFrameworkOk) return;
    std::int32_t selected = -1;
    GetListSelection(item, &selected);
    std::uint16_t number = 0;
    std::uint8_t kind = 0;
    FrameStyleFromValue(static_cast<std::uint16_t>(value), &number, &kind);
    DrawFrameStyleSample(static_cast<sys::DeviceContext>(deviceContext), number, kind,
                         sys::DrawRect{rect->left, rect->top, rect->right, rect->bottom}, true, selected == row, false);
}
