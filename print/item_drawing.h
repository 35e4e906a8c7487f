// Item drawing for output: one item's background, knockout, line, frame
// and, with the PostScript error handler, its markers, drawn into the
// current port, which carries the PostScript procedures on a PostScript
// page. Installed behind the shell's DrawItem while pages are output.
#pragma once

#include <cstdint>

#include "model/item_services.h"
#include "platform/fixed.h"
#include "platform/memory.h"

struct ItemRecord;

// Where drawing goes: 0 the screen, negative another printer, positive a
// PostScript device. PrintDeviceKind() is the output mode word
// (model/item_services.h): one word, read by every drawing branch.
enum PrintDeviceKindValue : std::int16_t {
    kDeviceScreen = kOutputScreen,
    kDeviceOtherPrinter = kOutputSystemPrinting,
    kDevicePostScript = kOutputPostScript
};

// outline: the outline drawn with the normal pen; overlaps: the item's area
// is knocked out first (it meets items drawn before it).
void DrawItemForOutput(ItemRecord* item, bool outline, std::int16_t overlaps);

// A line item on a PostScript page: its outline filled (its dashes or
// stripes and its gaps in their colours) from two device pixels wide, else
// stroked with the pen along its dashed centre path. The line drawing
// hands PostScript lines here.
void DrawLineItemForPs(ItemRecord* item);

// A polygon of view points (Fixed, {v, h}) filled on a PostScript page in
// the current output colour: what the text drawing paints along a text
// path (a rule's dashes and stripes).
void FillViewPolygonPs(const FixedPoint* points, std::int32_t count);
// Rectangles of view points, given as pairs of opposite corners, filled in
// one path (the pieces of a bitmap frame).
void FillViewRectsPs(const FixedPoint* corners, std::int32_t count);
// A box's frame as a plain ring in the current output colour.
void FillItemFrameRingPs(ItemRecord* item);
// The part of a frame between two insets from the shape's edge (points), as
// a ring in the current output colour (the parts of a two-tone frame).
void FillItemFrameBandPs(ItemRecord* item, Fixed from, Fixed to);

// An item's colour for drawing, set as every drawing colour is: on a
// PostScript page it is also written as the job's colour setting (process
// colours in their inks on a composite in colour, the colour's share of the
// current plate's ink on a separated page: a spot colour on its own plate
// only, the registration colour on every one), and the shapes drawn until
// the colour is reset paint in it.
void SetOutputItemColor(std::uint16_t colorId, Fixed shade);

// The sub-paths of a path record (in view coordinates) as PostScript path
// words: moveto, lineto or curveto, and closepath for each.
void WritePsPath(Handle path);

// A member of a table grid other than its table box (a cell or a grid
// line), and the grid lines of a cell's table that meet the cell, drawn over
// it so that its background and content never cover them: on a PostScript
// page in their output form, elsewhere as the screen draws lines.
bool IsLaterGridMember(ItemRecord* item);
void DrawCellGridLines(ItemRecord* cell);

// Whether any module asks to be told of each item drawn.
bool ModulesToldOfItemDrawing();
// Modules hear each item before (phase 1) and after (phase 2) it is drawn,
// on screen and on paper; what they do to the view before is undone.
void TellModulesOfItemDrawing(ItemRecord* item, std::int16_t phase);
// A module's item is asked to draw its content (callback 153) within its
// content rectangle; the caller has put the clip in force.
void AskModuleToDrawItemContent(ItemRecord* item);

// The kind code the error handler's item marker carries: text box 1, text
// path 5, line 2, box without content of shapes 5 to 9 3, picture box 4,
// others 0.
std::int32_t ErrorHandlerItemCode(const ItemRecord* item);

// How far a PostScript background's knockout and paint stay off the frame
// less this inset: the background's trap (a spread grows it under its own
// frame), or with separations the choke its frame gives it.
Fixed GetItemBackgroundTrapInset(ItemRecord* item);

// The background colours of an item, or combined over the members of a
// group that belong to the current selection: colour id (-3 transparent,
// -2 differing), shade, and the blend's angle, second colour and shade and
// style (without a blend the first colour and shade, angle and style 0).
// Differing Fixed values read 0x80000000; differing styles -1, or -2 when
// two blend styles differ. Any out pointer may be null.
void GetItemBackgroundColors(ItemRecord* item, std::int16_t* colorId, Fixed* shade, Fixed* angle,
                             std::int16_t* secondColorId, Fixed* secondShade, std::int16_t* style);
