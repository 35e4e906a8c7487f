#include "print/print_status.h"

#include <algorithm>
#include <cstring>

#include "colour/print_settings.h"
#include "model/document.h"
#include "model/item.h"
#include "model/master_pages.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "platform/fixed.h"
#include "print/item_drawing.h"
#include "print/page_output.h"
#include "print/print_document.h"
#include "print/printer_marks.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "ui/text_utilities.h"

namespace {

struct StatusState {
    sys::WindowHandle window = 0;
    ItemRecord* item = nullptr;
    std::int16_t lastPage = 0;
    std::int16_t lastPlate = 0;
    std::int16_t lastColumn = -1, lastRow = -1;
    std::int16_t tileCounter = 0;
    sys::DrawRect itemBar{}, pictureBar{};
    std::int32_t itemFill = 0, pictureFill = 0;
    bool pictureDrawn = false, pictureFramed = false;
    std::uint32_t pictureTicks = 0;
    std::int32_t done = 0, total = 0;
    std::int32_t itemCounter = 0;
} gStatus;

std::int32_t gItemTotal = 0;
bool gPictureStatus = true;

sys::DrawRect ItemRect(sys::WindowHandle window, std::uint32_t id) {
    const sys::WindowHandle control = sys::GetDialogItem(window, id);
    if (!control) return {};
    const sys::Rect screen = sys::GetWindowRect(control);
    const sys::Point topLeft = sys::ScreenToClient(window, {screen.left, screen.top});
    return {topLeft.x, topLeft.y, topLeft.x + (screen.right - screen.left), topLeft.y + (screen.bottom - screen.top)};
}

sys::DrawRect Inner(const sys::DrawRect& r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

std::uint32_t Ticks() { return sys::GetTickCount() * 3 / 50; }

template <typename Draw>
void WithContext(Draw draw) {
    const std::uintptr_t dc = sys::GetWindowDeviceContext(gStatus.window);
    if (!dc) return;
    draw(sys::DeviceContext(dc));
    sys::ReleaseWindowDeviceContext(gStatus.window, dc);
}

void FillBar(sys::DeviceContext dc, const sys::DrawRect& bar, std::int32_t right, int brush) {
    sys::DrawRect fill = Inner(bar);
    fill.right = right;
    if (!fill.IsEmpty()) sys::FillRectWithBrush(dc, fill, sys::GetStockDrawingObject(brush));
}

void SetLine(std::uint32_t label, std::uint32_t textItem, std::string text, bool path) {
    sys::ShowWindow(sys::GetDialogItem(gStatus.window, label), sys::kShowNormal);
    const sys::DrawRect r = ItemRect(gStatus.window, textItem);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    WithContext([&](sys::DeviceContext dc) {
        if (path) AbbreviatePathToWidth(buffer, r.right - r.left, dc);
        else TruncateTextToWidth(buffer, r.right - r.left, dc);
    });
    if (sys::GetDialogItemText(gStatus.window, textItem) != buffer) sys::SetDialogItemText(gStatus.window, textItem, buffer);
}

constexpr std::int16_t kStatusStrings = 500;
constexpr std::int16_t kLeftPagePrefix = 291, kRightPagePrefix = 292;

// A page by its number as printed; a spread printed whole by its first and
// last pages.
std::string StatusPageText(std::int16_t page, bool spreads) {
    PageLocation location{};
    const bool located = LocatePage(&location, page, false) != nullptr;
    if (CurrentDocument && CurrentDocument->masterView) {
        // A master page by its name, a facing master's pages by their sides.
        const std::uint16_t master = CurrentDocument->shownMasterPage;
        const std::string name = GetMasterPageName(master);
        if (!IsFacingMasterSpread(master)) return name;
        const std::string left = GetIndexedString(kStatusStrings, kLeftPagePrefix) + name;
        const std::string right = GetIndexedString(kStatusStrings, kRightPagePrefix) + name;
        if (spreads) return left + "..." + right;
        return located && location.pageIndex != 0 ? right : left;
    }
    const std::string text = GetPageNumberText(page);
    if (!spreads || !located) return text;
    const SpreadRecord* spread = GetSpreadByIndex(std::int16_t(location.spreadIndex));
    const std::int32_t count = spread ? CountSpreadPages(spread) : 1;
    if (count <= 1) return text;
    const std::int32_t first = page - location.pageIndex;
    return GetPageNumberText(std::int16_t(first)) + "..." + GetPageNumberText(std::int16_t(first + count - 1));
}

}  // namespace

std::string PrintStatusTileText(std::int16_t column, std::int16_t row, std::int16_t counter, std::int16_t count) {
    return std::to_string(column + 1) + "," + std::to_string(row + 1) + "  (" + std::to_string(counter) + "/" +
           std::to_string(count) + ")";
}

void InitPrintStatusWindow(sys::WindowHandle window) {
    gStatus = StatusState{};
    gStatus.window = window;
    for (std::uint32_t id : {kStatusPageText, kStatusPlateText, kStatusTileText, kStatusPicturePath})
        sys::SetDialogItemText(window, id, "");
    for (std::uint32_t id : {kStatusTileLabel, kStatusPlateLabel, kStatusPageLabel, kStatusPictureLabel})
        sys::ShowWindow(sys::GetDialogItem(window, id), sys::kShowHide);
    gStatus.itemBar = ItemRect(window, kStatusItemBar);
    gStatus.pictureBar = ItemRect(window, kStatusPictureBar);
    gStatus.itemFill = gStatus.itemBar.left + 1;
    gStatus.pictureFill = gStatus.pictureBar.left + 1;
}

void ForgetPrintStatusWindow() { gStatus.window = 0; }

namespace {
// The picture's file as a full path, its folder's path joined to the name
// the record keeps; the name alone when the folder is not known.
std::string PicturePathShown(Handle record) {
    const PictureFileRecordHead head = GetPictureFileRecordHead(record);
    const char* name = GetPictureFileRecordPath(record);
    std::string path;
    if (head.directory != 0 && BuildFullPath(head.volume, head.directory, name, path) == kFileOk) return path;
    return name;
}
}  // namespace

void UpdatePrintStatus(ItemRecord* item, std::int16_t page) {
    if (page == -2) {
        gStatus.item = nullptr;
        return;
    }
    if (GetPrintDocumentState().printCancelled) return;
    if (!item) {
        if (!gStatus.item) return;
        item = gStatus.item;
    } else {
        gStatus.item = item;
    }
    if (!gStatus.window) return;
    const PrintSettingsRecord* s = PrintSettings();
    if (page >= 0 && page != gStatus.lastPage) {
        gStatus.lastPage = page;
        SetLine(kStatusPageLabel, kStatusPageText, StatusPageText(page, s && (s->jobFlags & kJobSpreads)), false);
        gStatus.itemCounter = 0;
    }
    if (s && (s->jobFlags & kJobSeparations) && CurrentPrintPlate() != gStatus.lastPlate) {
        gStatus.lastPlate = CurrentPrintPlate();
        SetLine(kStatusPlateLabel, kStatusPlateText, PrintPlateName(gStatus.lastPlate), false);
        gStatus.itemCounter = 0;
    }
    if (s && ((s->jobFlags & kJobTilingMask) >> kJobTilingShift) == 2 &&
        (s->tileColumn != gStatus.lastColumn || s->tileRow != gStatus.lastRow)) {
        if (s->tileColumn == 0 && s->tileRow == 0) gStatus.tileCounter = 0;
        ++gStatus.tileCounter;
        gStatus.lastColumn = s->tileColumn;
        gStatus.lastRow = s->tileRow;
        SetLine(kStatusTileLabel, kStatusTileText,
                PrintStatusTileText(s->tileColumn, s->tileRow, gStatus.tileCounter, s->tileCount), false);
        gStatus.itemCounter = 0;
    }
    // The picture being sent, when the output sends pictures at all.
    const bool rough = s && (s->jobFlags & kJobOutputMask) == 0;
    const bool shown = PrintDeviceKind() == kDevicePostScript || gPictureStatus;
    const auto* box = item->kind == kItemPictureBox ? static_cast<const PictureBoxRecord*>(item) : nullptr;
    if (box && box->pictureRecord != kNoHandle && !rough && !(box->pictureFlags & kPictureNoPrint) && shown) {
        SetLine(kStatusPictureLabel, kStatusPicturePath, PicturePathShown(box->pictureRecord), true);
    } else {
        sys::ShowWindow(sys::GetDialogItem(gStatus.window, kStatusPictureLabel), sys::kShowHide);
        sys::SetDialogItemText(gStatus.window, kStatusPicturePath, "");
    }
    // The dialogs' face colour, the window's background.
    const sys::DrawObject background = sys::GetStockDrawingObject(sys::kStockLightGrayBrush);
    if (gStatus.pictureDrawn) {
        WithContext([&](sys::DeviceContext dc) {
            sys::FrameRectWithBrush(dc, gStatus.pictureBar, background);
            sys::FillRectWithBrush(dc, Inner(gStatus.pictureBar), background);
        });
        gStatus.pictureDrawn = gStatus.pictureFramed = false;
        gStatus.pictureFill = gStatus.pictureBar.left + 1;
    }
    sys::UpdateWindow(gStatus.window);
    WithContext([&](sys::DeviceContext dc) {
        if (gStatus.itemBar.IsEmpty()) return;
        sys::FrameRectWithBrush(dc, gStatus.itemBar, sys::GetStockDrawingObject(sys::kStockBlackBrush));
        const sys::DrawRect inner = Inner(gStatus.itemBar);
        if (gStatus.itemCounter == 0) sys::FillRectWithBrush(dc, inner, background);
        if (gItemTotal != 0 && gStatus.itemCounter < gItemTotal) {
            gStatus.itemFill = inner.left + (inner.right - inner.left) * gStatus.itemCounter / gItemTotal;
            FillBar(dc, gStatus.itemBar, gStatus.itemFill, sys::kStockDarkGrayBrush);
        }
    });
    ++gStatus.itemCounter;
}

void UpdatePictureProgress(std::int32_t done, std::int32_t total) {
    if (GetPrintDocumentState().printCancelled) return;
    if (total != -1) {
        gStatus.done = done;
        gStatus.total = total;
    } else {
        gStatus.done = done;
    }
    if (!gStatus.window || gStatus.pictureBar.IsEmpty()) return;
    const std::uint32_t now = Ticks();
    if (!(now - gStatus.pictureTicks > 10 || gStatus.done >= gStatus.total)) return;
    gStatus.pictureTicks = now;
    WithContext([&](sys::DeviceContext dc) {
        if (!gStatus.pictureFramed) {
            sys::FrameRectWithBrush(dc, gStatus.pictureBar, sys::GetStockDrawingObject(sys::kStockBlackBrush));
            gStatus.pictureFramed = true;
        }
        const sys::DrawRect inner = Inner(gStatus.pictureBar);
        if (gStatus.total > 0 && gStatus.done < gStatus.total)
            gStatus.pictureFill = inner.left + FixedRoundToInt(FixedMultiply(FixedDivide(gStatus.done, gStatus.total),
                                                                             IntToFixed(inner.right - inner.left)));
        else
            gStatus.pictureFill = inner.right;
        FillBar(dc, gStatus.pictureBar, gStatus.pictureFill, sys::kStockDarkGrayBrush);
        gStatus.pictureDrawn = true;
    });
}

void PaintPrintStatusBars() {
    if (!gStatus.window) return;
    WithContext([&](sys::DeviceContext dc) {
        FillBar(dc, gStatus.itemBar, gStatus.itemFill, sys::kStockDarkGrayBrush);
        if (gStatus.pictureDrawn) {
            sys::FrameRectWithBrush(dc, gStatus.pictureBar, sys::GetStockDrawingObject(sys::kStockBlackBrush));
            FillBar(dc, gStatus.pictureBar, gStatus.pictureFill, sys::kStockDarkGrayBrush);
        }
    });
}

std::int32_t& PrintStatusItemTotal() { return gItemTotal; }
bool& PrintStatusPictureOption() { return gPictureStatus; }

PrintStatusBars GetPrintStatusBars() { return {gStatus.itemFill, gStatus.pictureFill, gStatus.pictureDrawn}; }
