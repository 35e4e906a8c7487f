// Cut, Copy, Paste and Delete on the selected library entry, and the
// completion of an entry just copied into a library: its record, preview,
// label and shown state. Called by the library palette's Edit menu (the
// clipboard document as source), by drags onto a palette (the source
// document) and by the module host.
#pragma once

#include <cstdint>
#include <string>

constexpr std::int16_t kLibraryCut = 203;
constexpr std::int16_t kLibraryCopy = 204;
constexpr std::int16_t kLibraryPaste = 205;
constexpr std::int16_t kLibraryDelete = 207;
// The alert text of a deletion: entry 76 of list 507, in alert 513.
constexpr std::int16_t kLibraryDeleteQuestion = 76;

// True when the command did what it was asked; false when it was refused
// (read-only library, busy, nothing selected, 2,000 entries, Cancel) or
// failed, with nothing changed.
bool LibraryEditCommand(std::int16_t command, std::int16_t sourceSlot, bool confirm);
// The entry at position of the selected library now holds its new item.
void FinishNewEntry(std::int16_t position, const std::string& label);

// What the palette does after an edit: redraws from an entry on (0: all;
// a negative entry: only that entry's cell), gives the focus back to its
// control.
struct LibraryEditHooks {
    void (*invalidateFrom)(std::int16_t slot, std::int16_t entry) = nullptr;
    void (*focusPalette)(std::int16_t slot) = nullptr;
};
void SetLibraryEditHooks(const LibraryEditHooks& hooks);
