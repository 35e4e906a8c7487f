// The one-paragraph descriptions of style sheets that the Style Sheets
// dialog shows under its list and the Append dialogs show for style sheets
// of another document. A style sheet based on another is described by the
// based-on name, " + " and what differs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"
#include "text/style_records.h"

// The tables are those the record's numbers refer to; the character table
// may be none (no character item). The colour list is handed to the colour
// name reader; the font name list is the document's (none: the current
// document's, or the preferences file's FHDL 1).
void DescribeParaStyle(const ParaStyleRecord& record, bool withName, Handle text, std::int16_t* size,
                       Handle paraTable, Handle charTable, bool expandCharacter, Handle colorList, Handle fontList,
                       Handle hjTable);
void DescribeCharStyle(const CharStyleRecord& record, bool withName, Handle text, std::int16_t* size,
                       Handle charTable, Handle colorList, Handle fontList);

// Colour names come from the colour code; without a reader the nine
// default colours are named and others are not.
using DescriptionColorNameReader = std::string (*)(Handle colorList, std::uint16_t id);
void SetDescriptionColorNameReader(DescriptionColorNameReader reader);
