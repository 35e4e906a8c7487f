// The formats made current for the code that walks a story run by run (the
// line composer, drawing, export, the plug-in interface): the character
// format of the run last loaded with the end of that run, and the paragraph
// format of the paragraph run last loaded with its tab list and H&J record.
#pragma once

#include <cstdint>

#include "model/text_records.h"

constexpr std::int32_t kHJRecordSize = 112;

struct CurrentFormats {
    Handle story;
    CharFormatRecord character;
    std::int32_t charRunIndex;        // -1 when none is loaded
    std::int32_t charRunEnd;
    bool special;                     // the run holds special characters
    ParaFormatRecord paragraph;
    std::int32_t paraRunIndex;        // -1 when none is loaded
    std::int32_t paraRunEnd;
    std::int16_t tabListIndex;        // the shared list last loaded; -1 none
    std::int16_t tabStopCount;
    TabStop tabStops[64];             // the first stops of that list
    std::uint8_t hj[kHJRecordSize];   // the paragraph's H&J record
};
extern CurrentFormats CurrentTextFormats;

// Forgets what is loaded (a story changed or went away).
void ResetCurrentFormats();
// Makes a character run's format current with the run's end offset.
void LoadCharFormatOfRun(Handle story, std::int32_t run);
// Makes a paragraph run's format current (once per run), with its tab list
// and H&J record.
void LoadParaFormatOfRun(Handle story, std::int32_t run);
// Stores the current paragraph format into the run (pooled, find or add; the
// tab list shared), releasing the run's old format. 0 or an error.
std::int16_t StoreCurrentParaFormat(Handle story, std::int32_t run);
// The character at offset with its run's format made current (loaded only
// when the run changes).
std::uint8_t GetStyledCharAt(Handle story, std::int32_t offset);

// The story text from *offset up to the next run boundary (or end, or the
// capacity): its bytes, and whether a new character run and a new paragraph
// run begin at its start. *offset moves past it. 0 at the end.
std::int32_t ReadNextRunChunk(Handle story, std::int32_t* offset, std::int32_t end, void* buffer,
                              std::int32_t capacity, bool* newCharRun, bool* newParaRun);
