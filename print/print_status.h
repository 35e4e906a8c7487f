// The detailed Print Status window kept up to date while a document prints:
// the page, plate, tile and picture lines, and two bars, one for the items
// of the page and one for the data of the picture being sent. Without the
// detailed window (or without any) these do nothing.
//
// The printed document opens and paints the window; the page output calls
// UpdatePrintStatus for every item, the picture output UpdatePictureProgress.
#pragma once

#include <cstdint>
#include <string>

#include "system/window/window.h"

struct ItemRecord;

// Dialog items of the detailed window.
constexpr std::uint32_t kStatusPageLabel = 103, kStatusPageText = 104;
constexpr std::uint32_t kStatusPlateLabel = 105, kStatusPlateText = 106;
constexpr std::uint32_t kStatusTileLabel = 107, kStatusTileText = 108;
constexpr std::uint32_t kStatusItemBar = 109;
constexpr std::uint32_t kStatusPictureLabel = 110, kStatusPicturePath = 111;
constexpr std::uint32_t kStatusPictureBar = 112;

void InitPrintStatusWindow(sys::WindowHandle window);
// page -2 forgets the item (a job starts); item null: the remembered one.
void UpdatePrintStatus(ItemRecord* item, std::int16_t page);
// total -1 keeps the last total.
void UpdatePictureProgress(std::int32_t done, std::int32_t total);
void PaintPrintStatusBars();
// The page's item total, which the page output sets before it draws the items.
std::int32_t& PrintStatusItemTotal();
// The program-wide picture status option (on from start-up): on a printer
// that is not PostScript the picture line is shown only while it is on.
bool& PrintStatusPictureOption();
// The window went (Cancel, or the document closed).
void ForgetPrintStatusWindow();

// What the lines read, for the page output's own use and for inspection.
std::string PrintStatusTileText(std::int16_t column, std::int16_t row, std::int16_t counter, std::int16_t count);
// The right edges of the bars' current fills (the inner left edge when empty).
struct PrintStatusBars {
    std::int32_t itemFill = 0, pictureFill = 0;
    bool pictureDrawn = false;
};
PrintStatusBars GetPrintStatusBars();
