// Measuring and drawing owner-drawn menu entries.
#include "ui/owner_drawn_menus.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/font_table.h"
#include "system/draw/text.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/menu_utilities.h"

namespace {

std::map<std::uint32_t, OwnerDrawnMenuEntry>& Entries() {
    static std::map<std::uint32_t, OwnerDrawnMenuEntry> entries;
    return entries;
}

constexpr std::int32_t kPictureGap = 4;  // between an icon and its text

// A font like the menu font with another face; 0 when the face is empty.
sys::DrawObject NewFaceFont(const std::string& face) {
    if (face.empty()) return 0;
    sys::LogicalFont record;
    if (!sys::GetFontRecord(sys::GetStockDrawingObject(sys::kStockDefaultGuiFont), &record)) record.height = -12;
    std::memset(record.faceName, 0, sizeof record.faceName);
    std::memcpy(record.faceName, face.data(), std::min<std::size_t>(face.size(), sizeof record.faceName - 1));
    return sys::NewFontFromRecord(record);
}

// The extent of text in font (0: the menu font).
sys::DrawSize TextExtent(sys::DrawObject font, const std::string& text) {
    sys::DrawSize size;
    sys::DeviceContext dc = sys::NewScreenInformationContext();
    if (!dc) return size;
    sys::DrawObject old = sys::SelectDrawingObject(
        dc, font ? font : sys::GetStockDrawingObject(sys::kStockDefaultGuiFont));
    if (!text.empty()) {
        sys::GetTextExtentOf(dc, text.c_str(), static_cast<int>(text.size()), &size);
    } else {
        sys::GetTextExtentOf(dc, "X", 1, &size);  // the line height of an empty entry
        size.cx = 0;
    }
    if (old) sys::SelectDrawingObject(dc, old);
    sys::DeleteContext(dc);
    return size;
}

void SetMeasure(sys::MeasureItemRecord& m, std::int32_t width, std::int32_t height) {
    m.itemWidth = static_cast<std::uint32_t>(std::max(width, 0));
    m.itemHeight = static_cast<std::uint32_t>(std::max(height, kMenuMinimumHeight));
}

bool Selected(const sys::DrawItemRecord& d) { return (d.itemState & sys::kOwnerDrawStateSelected) != 0; }
bool Greyed(const sys::DrawItemRecord& d) {
    return (d.itemState & (sys::kOwnerDrawStateGrayed | sys::kOwnerDrawStateDisabled)) != 0;
}

// The background (highlight when selected) and the check mark; answers the
// rectangle left for the entry's content.
sys::DrawRect PaintFrame(const sys::DrawItemRecord& d) {
    sys::DrawRect r{d.rect.left, d.rect.top, d.rect.right, d.rect.bottom};
    sys::DrawObject brush = sys::NewSolidBrush(EntryBackground(Selected(d), static_cast<std::int32_t>(d.itemId), d.item,
                                                               Selected(d) ? sys::kColorHighlight : sys::kColorMenu));
    sys::FillRectWithBrush(d.dc, r, brush);
    sys::DeleteDrawingObject(brush);
    const sys::ColorRef ink = sys::GetSystemColor(
        Greyed(d) ? sys::kColorGrayText : Selected(d) ? sys::kColorHighlightText : sys::kColorMenuText);
    sys::SetTextColor(d.dc, ink);
    sys::SetBackgroundMode(d.dc, sys::kBackgroundTransparent);
    if (d.itemState & sys::kOwnerDrawStateChecked) {
        sys::DrawObject pen = sys::NewPen(sys::kPenSolid, 2, ink);
        sys::DrawObject old = sys::SelectDrawingObject(d.dc, pen);
        const std::int32_t cy = (r.top + r.bottom) / 2;
        sys::MoveTo(d.dc, r.left + 3, cy);
        sys::LineTo(d.dc, r.left + 6, cy + 3);
        sys::LineTo(d.dc, r.left + 12, cy - 3);
        if (old) sys::SelectDrawingObject(d.dc, old);
        sys::DeleteDrawingObject(pen);
    }
    r.left += kMenuCheckWidth;
    return r;
}

void DrawTextAt(sys::DeviceContext dc, std::int32_t x, const sys::DrawRect& r, const std::string& text,
                const sys::DrawSize& size) {
    if (text.empty()) return;
    sys::DrawTextOut(dc, x, r.top + (r.Height() - size.cy) / 2, text.c_str(), static_cast<int>(text.size()));
}

const OwnerDrawnMenuEntry* EntryOf(std::uint64_t id) {
    auto it = Entries().find(static_cast<std::uint32_t>(id));
    return it == Entries().end() ? nullptr : &it->second;
}

}  // namespace

namespace {
EntryBackgroundHook gEntryBackground = nullptr;
}  // namespace

void SetEntryBackgroundHook(EntryBackgroundHook hook) { gEntryBackground = hook; }

namespace {
EntryColourAdvance gEntryColourAdvance = nullptr;
}  // namespace

void SetEntryColourAdvance(EntryColourAdvance advance) { gEntryColourAdvance = advance; }
EntryColourAdvance GetEntryColourAdvance() { return gEntryColourAdvance; }

sys::ColorRef EntryBackground(bool selected, std::int32_t row, sys::WindowHandle window, int systemColour) {
    const sys::ColorRef own = gEntryBackground ? gEntryBackground(selected, row, window) : sys::kInvalidColor;
    return own != sys::kInvalidColor ? own : sys::GetSystemColor(systemColour);
}

int HandleOwnerDrawItem(void* record, int dataFlag, bool isMeasure, OwnerDrawRoutine routine) {
    if (!record || !routine) return 0;
    OwnerDrawItem item;
    std::uint64_t data;
    if (isMeasure) {
        item.measure = static_cast<sys::MeasureItemRecord*>(record);
        data = dataFlag ? item.measure->itemData : item.measure->itemId;
    } else {
        item.draw = static_cast<sys::DrawItemRecord*>(record);
        if (!item.draw->dc) return 0;
        data = dataFlag ? item.draw->itemData : item.draw->itemId;
    }
    routine(item, data);
    return 1;
}

void DrawFontMenuItem(const OwnerDrawItem& item, std::uint64_t data) {
    std::string name;
    if (data >= kFontMenuFirstId && data < kFontMenuFirstId + 0x7FFF) {
        char buffer[kFontFamilyNameSize + 1] = {};
        GetFontNameByNumber(static_cast<std::int16_t>(data - kFontMenuFirstId + 1), buffer);
        name.assign(buffer, strnlen(buffer, kFontFamilyNameSize));
    }
    sys::DrawObject font = NewFaceFont(name);
    const sys::DrawSize size = TextExtent(font, name);
    if (item.measure) {
        SetMeasure(*item.measure, kMenuCheckWidth + size.cx + kMenuTextMargin, size.cy + 4);
    } else if (item.draw) {
        const sys::DrawItemRecord& d = *item.draw;
        const int level = sys::SaveContext(d.dc);
        const sys::DrawRect r = PaintFrame(d);
        if (font) sys::SelectDrawingObject(d.dc, font);
        DrawTextAt(d.dc, r.left, r, name, size);
        sys::RestoreContext(d.dc, level);
    }
    if (font) sys::DeleteDrawingObject(font);
}

void DrawIconTextMenuItem(const OwnerDrawItem& item, std::uint64_t data) {
    const OwnerDrawnMenuEntry* entry = EntryOf(data);
    std::string label, shortcut;
    std::int32_t iconW = 0, iconH = 0;
    if (entry) {
        sys::SplitMenuText(entry->text, &label, &shortcut);
        label = ConvertMenuAmpersands(label, true);
        if (entry->icon) sys::GetIconSize(entry->icon, &iconW, &iconH);
    }
    const sys::DrawSize labelSize = TextExtent(0, label);
    const sys::DrawSize shortcutSize = TextExtent(0, shortcut);
    const std::int32_t textX = kMenuCheckWidth + (iconW ? iconW + kPictureGap : 0);
    if (item.measure) {
        std::int32_t width = textX + labelSize.cx + kMenuTextMargin;
        if (shortcutSize.cx) width += kMenuTextMargin + shortcutSize.cx + kMenuTextMargin;
        SetMeasure(*item.measure, width, std::max(labelSize.cy, iconH) + 4);
    } else if (item.draw) {
        const sys::DrawItemRecord& d = *item.draw;
        const int level = sys::SaveContext(d.dc);
        const sys::DrawRect r = PaintFrame(d);
        if (entry && entry->icon) sys::DrawIconHandle(d.dc, entry->icon, r.left, r.top + (r.Height() - iconH) / 2);
        sys::SelectDrawingObject(d.dc, sys::GetStockDrawingObject(sys::kStockDefaultGuiFont));
        DrawTextAt(d.dc, d.rect.left + textX, r, label, labelSize);
        DrawTextAt(d.dc, r.right - kMenuTextMargin - shortcutSize.cx, r, shortcut, shortcutSize);
        sys::RestoreContext(d.dc, level);
    }
}

void DrawBitmapMenuItem(const OwnerDrawItem& item, std::uint64_t data) {
    const OwnerDrawnMenuEntry* entry = EntryOf(data);
    sys::BitmapInfo info;
    const bool has = entry && entry->bitmap && sys::GetBitmapInfo(entry->bitmap, &info);
    if (item.measure) {
        SetMeasure(*item.measure, kMenuCheckWidth + (has ? info.width : 0) + kMenuTextMargin,
                   (has ? info.height : 0) + 4);
    } else if (item.draw) {
        const sys::DrawItemRecord& d = *item.draw;
        const int level = sys::SaveContext(d.dc);
        const sys::DrawRect r = PaintFrame(d);
        if (has) {
            sys::DeviceContext source = sys::NewMemoryContext(d.dc);
            if (source) {
                sys::DrawObject old = sys::SelectDrawingObject(source, entry->bitmap);
                const std::int32_t w = std::min(info.width, r.Width());
                const std::int32_t h = std::min(info.height, r.Height());
                sys::TransferBlock(d.dc, r.left, r.top + (r.Height() - h) / 2, w, h, source, 0, 0,
                                   sys::kRopSourceCopy);
                if (old) sys::SelectDrawingObject(source, old);
                sys::DeleteContext(source);
            }
        }
        sys::RestoreContext(d.dc, level);
    }
}

void DrawSwatchTextMenuItem(const OwnerDrawItem& item, sys::ColorRef swatch, const std::string& text) {
    constexpr std::int32_t kSwatch = 12;
    const sys::DrawSize size = TextExtent(0, text);
    const std::int32_t textX = kMenuCheckWidth + kSwatch + kPictureGap;
    if (item.measure) {
        SetMeasure(*item.measure, textX + size.cx + kMenuTextMargin, std::max(size.cy, kSwatch) + 4);
    } else if (item.draw) {
        const sys::DrawItemRecord& d = *item.draw;
        const int level = sys::SaveContext(d.dc);
        const sys::DrawRect r = PaintFrame(d);
        const std::int32_t top = r.top + (r.Height() - kSwatch) / 2;
        const sys::DrawRect box{r.left, top, r.left + kSwatch, top + kSwatch};
        if (swatch != sys::kInvalidColor) {
            sys::DrawObject fill = sys::NewSolidBrush(swatch);
            sys::FillRectWithBrush(d.dc, box, fill);
            sys::DeleteDrawingObject(fill);
        }
        // The frame keeps White and light colours apart from the menu.
        sys::DrawObject frame = sys::NewSolidBrush(sys::MakeColorRef(0, 0, 0));
        sys::FrameRectWithBrush(d.dc, box, frame);
        sys::DeleteDrawingObject(frame);
        sys::SelectDrawingObject(d.dc, sys::GetStockDrawingObject(sys::kStockDefaultGuiFont));
        DrawTextAt(d.dc, d.rect.left + textX, r, text, size);
        sys::RestoreContext(d.dc, level);
    }
}

void SetOwnerDrawnMenuEntry(std::uint32_t id, const OwnerDrawnMenuEntry& entry) { Entries()[id] = entry; }
OwnerDrawnMenuEntry* FindOwnerDrawnMenuEntry(std::uint32_t id) {
    auto it = Entries().find(id);
    return it == Entries().end() ? nullptr : &it->second;
}
void ForgetOwnerDrawnMenuEntry(std::uint32_t id) { Entries().erase(id); }
void ForgetOwnerDrawnMenuEntries() { Entries().clear(); }
