// The modeless window slots: 0 the start-up splash, 1 the About splash,
// 3 Measurements, 4 Document Layout, 5 Colors. Opening a slot that is open,
// or opening without a callback, closes it.
//
// Used by the shell's start-up, its palette commands and its timer (which
// does nothing while a slot's window is being destroyed).
#pragma once

#include <cstdint>

#include "ui/framework.h"

constexpr std::int32_t kModelessSlotCount = 6;

// 1 when opened, -1 when opening failed, 0 when closed.
std::int32_t OpenModelessWindowSlot(std::int32_t slot, DialogEventCallback callback, std::int16_t templateId);
// The framework window ids of the slots (0 empty): the published table.
const std::uint32_t* GetModelessSlotTable();
std::uint32_t GetModelessSlotWindow(std::int32_t slot);
// True while a slot's window is being destroyed.
bool IsModelessChangeBusy();

// The palettes the application preferences can mark as shown, in the order
// ShowStartupPalettes opens them, with the byte and bit of the record that
// marks each.
enum StartupPalette : std::int32_t {
    kStartupToolPalette,        // byte 24, 0x10
    kStartupMeasurements,       // byte 24, 0x20 (slot 3)
    kStartupDocumentLayout,     // byte 24, 0x80 (slot 4)
    kStartupColors,             // byte 174, 0x02 (slot 5)
    kStartupStyleSheets,        // byte 174, 0x01
    kStartupTrapInformation,    // byte 174, 0x04
    kStartupLists,              // byte 30, 0x40
    kStartupPaletteCount
};
// The owner of each palette installs the routine that opens it (and leaves
// it alone when it is open already); null removes it.
using StartupPaletteOpener = void (*)();
void SetStartupPaletteOpener(StartupPalette palette, StartupPaletteOpener opener);
// Opens every palette whose shown bit the application preferences set;
// nothing without preferences.
void ShowStartupPalettes();
