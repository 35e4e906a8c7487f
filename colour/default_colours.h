// The application's default colour list (resource CEST 1000, the preferences
// file's before the program's) and the edit copies the colour dialogs work on.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"

constexpr FourCharCode kDefaultColorListType = MakeFourCharCode("CEST");
constexpr std::int16_t kDefaultColorListId = 1000;

// Writes the default list into the preferences file (adding it there when it
// came from elsewhere); false when there is no preferences file or it failed.
bool SaveDefaultColorList();

Handle BeginColorListEdit(Handle list);
Handle CancelColorListEdit(Handle editCopy);
Handle CommitColorListEdit(Handle editCopy);
Handle GetColorListEditSource(Handle list);
std::int32_t GetColorListName(Handle list, std::uint32_t ignored, std::int32_t bufferSize, char* buffer);
std::int32_t CountCurrentColors();

// A new document's list: a prepared copy of the defaults (kNoHandle on failure).
Handle NewDocumentColorList();
