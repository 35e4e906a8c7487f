// Replacing every instance of the current suspect word of Check Story or
// Check Document by the Replace with text, each instance keeping its own
// capitalisation; the suspect words still to be visited keep their places
// as the text before them changes length. Called by the check dialog.
#pragma once

#include <cstdint>
#include <string>

#include "typography/spelling_check.h"

// The part of the Check Story dialog's state the replacing works on.
struct CheckStoryState {
    std::string suspect;            // the current suspect word, in lower case
    std::int32_t offset = 0;        // its first occurrence within its story
    std::uint16_t instances = 0;    // instances not yet replaced
    std::string replacement;        // the Replace with text, at most 128 characters
    std::string selectedSuggestion; // the selected entry of the suggestion list
    SpellNodeRef walk = kNoSpellNode;  // the node of the current word; those after it are not yet visited
    std::int32_t base = 0;          // document mode: the offset of the story being searched
    std::int32_t searchStart = 0;   // where ReplaceInstancesInStory starts
};
extern CheckStoryState CheckStory;

// Whether the story's selection is kept from showing; the spelling
// dialogs then leave its text and selection alone.
bool IsSelectionDisplaySuppressed(Handle story);

// Replaces the instances in the current story or, in document mode, in the
// current and the following stories until none remain; one Undo takes
// every instance back (recorded as typing over each).
void ReplaceAllInstances();
// Replaces instances in the story of the current text box from
// CheckStory.searchStart, counting the instances down.
void ReplaceInstancesInStory();
