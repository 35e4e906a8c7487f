// The frame of every PostScript output, printed or exported as EPS: the
// output buffer, the job with its header, and each page with its comments,
// plate, drawing state reset, page clip and screen.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

// Allocates the stream's buffer; sample data is sent run-length encoded
// when the job's data form is binary on a Level 2 printer. Returns 1, or 0
// without memory.
std::int16_t BeginPsOutput();
void EndPsOutput();
// The job's tables and the job header (the first part when printing, the
// whole EPS header otherwise). 0, or -108 without memory.
std::int16_t BeginPsJob(std::int16_t pageNumber);
void EndPsJob();
// A printed page carries the printer description's code for the start and
// the end of a page; the first page defines the job's fonts.
// rect: left, top, right, bottom; none takes the settings' paper rectangle.
void BeginPsPage(std::int16_t pageNumber, bool first, const std::int16_t* pageRect);
void EndPsPage();
// The rectangle the current page's set-up placed (left, top, right,
// bottom, in the units items are drawn in; it holds the bleed, or a point,
// round the page) and true; between pages the settings' paper rectangle
// and false.
bool GetPsPageRect(std::int16_t out[4]);

// The screen of the page and the current plate (item none), or of a
// picture item's content; returns the settings' screen frequency.
Fixed LoadScreenFrequencies(const void* item);

// Whether output goes into an EPS file rather than to the printer.
bool PsExportingEps();
