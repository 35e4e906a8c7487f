// Conversions between the host's records and the published layouts of the
// older module interface (plugins/include/vennar_published_records.h), and
// the scalar mappings the published records share. Plain functions without
// state; handle converters answer 0 or the memory error.
#pragma once

#include <cstdint>

#include "model/spread.h"
#include "model/table_grid.h"
#include "platform/memory.h"
#include "text/composition_records.h"
#include "typography/font_info.h"
#include "vennar_published_records.h"

// ---- Scalar mappings ----------------------------------------------------------
// Below 240 (signed) the low byte; 240 and above are Black (1).
std::uint8_t PublishColorId(std::int16_t id);
std::uint16_t ColorIdFromPublished(std::uint8_t id);
std::uint16_t PublishStyleIndex(std::uint16_t index);  // above 127: 127
std::uint16_t PublishFormatIndex(std::int32_t index);  // clamped to 16382
std::int32_t FormatIndexFromPublished(std::int16_t index);
std::int16_t PublishToolNumber(std::int16_t tool);
std::int16_t ToolNumberFromPublished(std::int16_t tool);

constexpr std::uint16_t kLargestPublishedFormatIndex = 16382;
// A record from a module whose counts or size do not hold together.
constexpr std::int16_t kErrorBadPublishedRecord = -50;
constexpr std::int32_t kLargestPublishedRunCount = 32766;

// Copies a NUL-terminated string; a source of size characters or more is
// cut to size - 1 and terminated. Answers the destination.
char* CopyStringLimited(char* destination, const char* source, std::int32_t size);

// ---- Records -------------------------------------------------------------------
void PublishLine(const LineRecord& line, PublishedLineRecord* out);
void LineFromPublished(const PublishedLineRecord& published, LineRecord* out);
// The destination is sized for every whole record of the source.
std::int16_t PublishLineTable(Handle lines, Handle destination);
std::int16_t LineTableFromPublished(Handle published, Handle destination);

// Internal runs are {32-bit format index, 32-bit length}; count runs of
// runs are published, at most 32766, into a destination sized for them.
struct InternalTextRun {
    std::int32_t formatIndex;
    std::int32_t length;
};
std::int16_t PublishTextRuns(Handle runs, std::int32_t count, Handle destination, std::int16_t* outCount);

// The published record's data into the internal handle, resized to 72 bytes.
std::int16_t CopyFileSpecFromPublished(Handle published, Handle internal);

void PublishFontInfo(const FontInfoRecord& info, PublishedFontInfo* out);

void PublishGuide(const GuideEntry& guide, PublishedGuide* out);
void GuideFromPublished(const PublishedGuide& published, GuideEntry* out);
// A guide list: {16-bit count 1, 16-bit count 2, count1 + count2 guides}.
// A list whose counts are negative or pass its size is refused (-50) and
// the destination left as it was.
std::int16_t PublishGuideList(Handle guides, Handle destination);
std::int16_t GuideListFromPublished(Handle published, Handle destination);

void PublishPageLocation(const PageLocation& location, PublishedPageLocation* out);
void PageLocationFromPublished(const PublishedPageLocation& published, PageLocation* out);
void PublishGridLine(const GridLineLook& line, PublishedGridLine* out);
void GridLineFromPublished(const PublishedGridLine& published, GridLineLook* out);
// The internal spec is the published one without its padding byte (9 bytes).
void GridSpecFromPublished(const PublishedGridSpec& published, std::uint8_t out[9]);

std::uint64_t LanguageSetFromPublished(const PublishedLanguageSet& published);
std::uint16_t ReportOptionsFromPublished(std::uint16_t options);  // bit 0 cleared

// A character attribute block (56 bytes) in its published layout (38):
// the colour id as PublishColorId, the shade word's bits 0-1 and 2-4 in
// bits 0-1 and 5-7 of one byte; the fields the layout lacks are dropped.
void PublishCharAttributes(const std::uint8_t* attributes, std::uint8_t* published);

// A picture box's file record as a new published record (36 bytes) whose
// path is in a handle of its own; 0 or the memory error (nothing made).
std::int16_t PublishPictureFileRecord(Handle record, Handle* out);
// The internal file record from a published one; -50 for a record or path
// handle too small or a path without its terminating NUL (nothing made).
std::int16_t PictureFileRecordFromPublished(Handle published, Handle* out);
// Frees a published picture record and its path handle.
void DisposePublishedPictureRecord(Handle published);

// The destination's handle is freed and replaced by a copy of source.
std::int16_t ReplaceHandleWithCopy(Handle* destination, Handle source);
