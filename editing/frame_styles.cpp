#include "editing/frame_styles.h"

#include <algorithm>
#include <cstring>

#include "editing/dash_sample.h"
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
    const sys::DrawObject background =
        sys::NewSolidBrush(sys::GetSystemColor(selected ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(dc, cell, background);
    sys::DeleteDrawingObject(background);
    const bool named = showName && cell.right - cell.left >= kFrameStyleNamedCellWidth;
    if (named) {
        sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockDefaultGuiFont));
        sys::SetTextColor(dc, sys::GetSystemColor(selected ? sys::kColorHighlightText : sys::kColorWindowText));
        sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
        const std::string name = Shortened(dc, RecordName(record), kFrameStyleNameWidth - 4);
        sys::DrawSize size;
        sys::GetTextExtentOf(dc, name.empty() ? "X" : name.c_str(), name.empty() ? 1 : static_cast<int>(name.size()),
                             &size);
        if (!name.empty())
            sys::DrawTextOut(dc, cell.left + 2, cell.top + (cell.bottom - cell.top - size.cy) / 2, name.c_str(),
                             static_cast<int>(name.size()));
    }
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
            const std::string name = LookUpStyle(data, &record) ? RecordName(record) : std::string();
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
