// The survey of the pages a print job prints, made before the job writes
// them: which inks each page's items use (backgrounds and blends, frames
// and gaps, lines, text runs and rules, pictures' colours) and which fonts,
// condensed into a record per page (its plate flags and its entries in the
// job's font and plate tables). The job loop reads the record to skip
// blank pages and to choose the plates of a separated page.
#pragma once

#include <cstdint>
#include <vector>

#include "colour/colour_list.h"
#include "model/spread.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// Plate flags of a page (and of the job, ORed): bits 0-3 the CMYK plates a
// placed picture names, 4 a grey drawing, 5 a colour drawing, 6 something
// on every plate, 7 + n component n of the output model.
constexpr std::uint32_t kSurveyGreyDrawing = 0x10;
constexpr std::uint32_t kSurveyColourDrawing = 0x20;
constexpr std::uint32_t kSurveyAllPlates = 0x40;
constexpr int kSurveyComponentShift = 7;

// Surveys the items of the spread that meet area (page coordinates): the
// flags stand for the job's spot-to-process, separation, colour and
// PostScript settings for the call; output is the picture output (0 rough,
// pictures skipped; 1 normal, placed EPS files read; 2 low resolution).
// The job record gathers what the page needs, and the names of DCS
// pictures whose plate files are missing or whose plates cannot be used.
void SurveySpreadResources(SpreadRecord* spread, const FixedRect* area, bool resolveToProcess, bool separations,
                           bool colourDevice, bool postScript, std::int16_t output);
// One item's part of the survey.
void SurveyItemResources(ItemRecord* item, bool resolveToProcess, bool separations, bool colourDevice, bool postScript,
                         std::int16_t output);

// The survey of the spread (as above) followed by the record of the page
// the area starts on (the page rectangle the walk gives).
// composite: spot colours go to process; colourDevice: the printer prints
// colour; output: 0 rough (pictures skipped), 1 normal, 2 low resolution.
void CollectPageResources(SpreadRecord* spread, const FixedRect* area, bool composite, bool separations,
                          bool colourDevice, bool postScript, std::int16_t output);

// The page's use of one colour at a shade (mode 0), of the custom colours
// a placed EPS file names ("c m y k (name)" entries in customNames, mode 1)
// and the end of the page (mode 2, the drawing bits become the output
// model's components).
void CollectColorUsage(std::int16_t mode, ColorId colour, Fixed shade, bool resolveToProcess, Handle customNames);

// The colour ids the item's parts use, as the survey finds them, marked in
// a byte per id (grown when an id lies beyond it); plates a picture needs
// without naming its colours mark the process inks. For reports that list
// the plates of each page without a print job.
void SurveyItemColourIds(ItemRecord* item, std::vector<std::uint8_t>* used);

// Ends the survey of one page: the page's fonts and plates join the job's
// tables and the page's record is kept in its page entry.
void StorePageResourceRecord(SpreadRecord* spread, std::int16_t pageIndex);
// The job's end: every page record the survey made is freed.
void FreePageResourceRecords();
// The start of a job's survey: the records of an earlier job go, and every
// page's slot is emptied (a page entry read from a file may hold anything
// there), so that a page holds a record only when this job surveyed it.
void ResetPageResourceRecords();
Handle PageResourceRecordOf(const PageEntry* entry);
// True once this job's survey has stored a page's record.
bool PageResourcesSurveyed();
