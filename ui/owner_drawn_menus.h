// Owner-drawn menu entries: the frame hands each measure or draw request of a
// menu entry to HandleOwnerDrawItem with the routine it chose by the entry's
// command id. The routines here draw Font menu entries in their own font,
// entries with an icon and text (style sheets with their shortcut, the
// Display sub-menu, No Style) and entries that show a bitmap (arrowheads and
// shapes).
//
// Used by the frame window (menu drawing) and by dialogs that owner-draw the
// rows of a combo or list box.
#pragma once

#include <cstdint>
#include <string>

#include "system/controls/control_messages.h"
#include "system/controls/image_list.h"
#include "system/draw/draw.h"

// One request: exactly one of the two records is set.
struct OwnerDrawItem {
    sys::MeasureItemRecord* measure = nullptr;
    sys::DrawItemRecord* draw = nullptr;
};
using OwnerDrawRoutine = void (*)(const OwnerDrawItem& item, std::uint64_t data);

// record: a sys::MeasureItemRecord when isMeasure, else a sys::DrawItemRecord.
// The routine gets the entry's item data when dataFlag is nonzero, its command
// id otherwise. Answers 1 when the routine ran, 0 without a routine or record.
int HandleOwnerDrawItem(void* record, int dataFlag, bool isMeasure, OwnerDrawRoutine routine);

// The Font menu's first command id: font number n has id 11555 + n.
constexpr std::uint32_t kFontMenuFirstId = 11556;

// data: the command id. The font's name in that font; a number outside the
// font table shows nothing but keeps the entry's height.
void DrawFontMenuItem(const OwnerDrawItem& item, std::uint64_t data);
// data: the command id, whose picture comes from SetOwnerDrawnMenuEntry.
void DrawIconTextMenuItem(const OwnerDrawItem& item, std::uint64_t data);
void DrawBitmapMenuItem(const OwnerDrawItem& item, std::uint64_t data);
// An entry that shows a framed swatch of one colour before its text (the
// Color menus); kInvalidColor leaves the swatch empty.
void DrawSwatchTextMenuItem(const OwnerDrawItem& item, sys::ColorRef swatch, const std::string& text);

// What an owner-drawn entry shows, kept by command id (menus keep only the
// item data of owner-drawn entries). The caller keeps the icon and bitmap
// alive while the entry exists; text may carry the shortcut after a tab.
struct OwnerDrawnMenuEntry {
    sys::IconHandle icon = 0;
    sys::DrawObject bitmap = 0;
    std::string text;
};
void SetOwnerDrawnMenuEntry(std::uint32_t id, const OwnerDrawnMenuEntry& entry);
// The entry kept for the command id, null when there is none.
OwnerDrawnMenuEntry* FindOwnerDrawnMenuEntry(std::uint32_t id);
void ForgetOwnerDrawnMenuEntry(std::uint32_t id);
void ForgetOwnerDrawnMenuEntries();

// A display mode may give owner-drawn entries (menus, lists, combo boxes)
// backgrounds of its own: the hook answers the colour of a row's entry in a
// window, selected or not, or kInvalidColor for the system's.
using EntryBackgroundHook = sys::ColorRef (*)(bool selected, std::int32_t row, sys::WindowHandle window);
void SetEntryBackgroundHook(EntryBackgroundHook hook);
// Moves the entries' own colours on one step; set while they have their
// own colours (null otherwise), called by an animating window's timer.
using EntryColourAdvance = void (*)();
void SetEntryColourAdvance(EntryColourAdvance advance);
EntryColourAdvance GetEntryColourAdvance();
// The background an owner-drawn entry paints: the hook's, else the system colour.
sys::ColorRef EntryBackground(bool selected, std::int32_t row, sys::WindowHandle window, int systemColour);

// The layout constants the routines share.
constexpr std::int32_t kMenuCheckWidth = 16;   // the check mark's column
constexpr std::int32_t kMenuTextMargin = 8;    // after the text, and between text and shortcut
constexpr std::int32_t kMenuMinimumHeight = 18;
