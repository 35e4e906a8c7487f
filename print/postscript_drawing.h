// The PostScript drawing procedures: put into a port's procedure table while
// a page prints to PostScript (or is exported as EPS), they turn the port's
// shape drawing into PostScript through the output stream instead of pixels.
//
// They read what to draw with from the port and its device context (pen,
// brush, raster operation, colours, extents, clip) and write only what the
// stream does not hold yet: grey level, colours, pattern and pen size are
// cached in one program-wide drawing state that each page start resets.
#pragma once

#include <cstdint>

#include "platform/four_char_code.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"

struct PsDrawingState {
    std::int16_t depth = 0;  // nesting of BeginPsDrawing calls
    RGBColor savedFore{}, savedBack{};
    std::uint8_t savedPattern[8] = {};
    bool plainColor = true;  // false while a pattern screen is in force
    ShortPoint lastPenSize{1, 1};
    std::uint8_t lastPattern[8] = {};
    RGBColor lastFore{}, lastBack{};
};
PsDrawingState& GetPsDrawingState();
// The last grey level lives in the stream's cached pen state, which other
// writers set to -2 so that the next paint is written again.
std::int16_t& PsLastGreyLevel();

// The page start forgets what the stream holds: solid pattern, black on
// white, grey 0, plain colour, the port's pen size.
void ResetPsDrawingState(const GraphicsPort* port);
// After a graphics state written around drawings is restored: the paint,
// pen and item colour last written are no longer in force, so the next
// drawing writes its own again.
void ForgetPsDrawingState();

// Program-wide values that other parts of printing set:
// the resource survey draws only to learn which plates a page needs;
bool& PsSurveyDrawing();
// which it records in the page's plate flags (0x10 grey, 0x20 colour);
std::uint32_t& PsPagePlateFlags();
constexpr std::uint32_t kPlateFlagGrey = 0x10;
constexpr std::uint32_t kPlateFlagColor = 0x20;
// colours read from the context are converted for grey or separated output
// while a picture's content is drawn;
bool& PsColorConversion();
// a document colour, written as the job's own colour setting
// (WritePsColor), is in force: the shape procedures paint in it and write
// no paint of their own until a drawing colour is set or reset again;
bool& PsItemColorInForce();
// the picture item being drawn and its clip (a screen rectangle), already
// in force in the stream.
void SetPsPictureClip(const void* item, const ShortRect* clip);
const void* PsCurrentPictureItem();

// Slots 0 to 8, 13 and 19 of a procedure table become the PostScript procedures
// (the plain text and region slots draw nothing); the rest keep what they
// hold.
void InstallPsDrawingProcs(DrawingProcs* table);
// Whether the port's drawing goes to PostScript through these procedures.
bool PortDrawsPostScript(const GraphicsPort* port);

// The frame of every PostScript drawing call. False: draw nothing (and do
// not call EndPsDrawing). A verb of -1 means text; erase arrives as paint.
// The current plate's ink: the separation model, the plate's component in
// it (-1 when the plate is none of its inks) and its black component.
struct PsPlateInk {
    FourCharCode model = 0;
    std::int32_t component = -1;
    std::int32_t black = -1;
};
PsPlateInk LookUpPsPlateInk();
// A colour as the grey of the plate's ink (white for none): neutral colours
// print on the black plate only.
void PsPlateGrey(const PsPlateInk& ink, RGBColor* c);

bool BeginPsDrawing(std::int16_t* verb);
void EndPsDrawing();
// The pen size and the paint (grey, colour or pattern) a shape needs; no
// pattern means the port's pen pattern.
void SetPsPenAndPaint(std::int16_t verb, const std::uint8_t* pattern);
// True when a clip was written, which the shape closes with "G cps np mif".
bool WritePsClipForDrawing();
void WritePsPatternScreen(const std::uint8_t pattern[8]);

// Scale a logical width or height to device units by the context's extents;
// a zero window extent leaves the value as it is.
std::int32_t LogicalToDeviceWidth(sys::DeviceContext dc, std::int32_t value);
std::int32_t LogicalToDeviceHeight(sys::DeviceContext dc, std::int32_t value);

// The shape procedures.
void PsLineProc(std::uint32_t point);  // h low, v high
void PsRectProc(std::int16_t verb, const ShortRect* rect);
void PsOvalProc(std::int16_t verb, const ShortRect* rect);
void PsRoundRectProc(std::int16_t verb, const ShortRect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
void PsArcProc(std::int16_t verb, const ShortRect* rect, std::int16_t startAngle, std::int16_t arcAngle);
// The low byte the verb; 0x8000 continues the path of the previous call,
// 0x4000 tells that more sub-paths follow.
void PsPolygonProc(std::int16_t verbFlags, Handle polygon);
constexpr std::uint16_t kPsPolygonContinue = 0x8000;
constexpr std::uint16_t kPsPolygonMore = 0x4000;
