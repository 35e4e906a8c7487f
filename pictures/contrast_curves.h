// The contrast (transfer) curves of a picture box and the working state of
// the contrast dialog: the curves being edited, the
// channels an edit affects, the tools of the curve graph, and what Apply,
// OK and Cancel do to the box and to the curve bytes at the end of its
// picture data.
//
// A curve is 256 bytes: entry i is the output level for input level i. Grey
// pictures have one curve, colour pictures four working channels (channel 3
// counts for CMYK only). While the dialog is open the picture data carries
// the working curves behind everything else (grey: 1 curve; colour:
// channels 3, 0, 1, 2), so that the renderer shows them once applied.
//
// Used by pictures/contrast_dialog (the dialog and its graph) and by the
// tests, which drive the same calls the dialog's commands make.
#pragma once

#include <cstdint>

#include "model/item.h"

using ContrastCurve = std::uint8_t[256];

// Contrast kinds and models of a picture box.
constexpr std::uint8_t kContrastNormal = 0, kContrastHigh = 1, kContrastPosterized = 2, kContrastCustom = 3;
constexpr std::uint8_t kContrastHsb = 0, kContrastRgb = 1, kContrastCmy = 2, kContrastCmyk = 3;
// The graph's tools.
constexpr std::int16_t kToolHand = 0, kToolPencil = 1, kToolLine = 2, kToolPosterizer = 3, kToolSpike = 4;

// --- Curves ------------------------------------------------------------------------

// The ready-made curve of a kind (0 identity, 1 and 2 the XFER resources);
// false when the resource is missing (the curve is then the identity).
bool GetPresetCurve(std::uint8_t kind, ContrastCurve out);
// 0 identity, 1 XFER 1, 2 XFER 2 (the curve then set to it exactly), else 3.
// Only the even entries 2 to 254 are compared, their lowest bit ignored.
std::uint8_t ClassifyCurve(ContrastCurve curve);
void InvertCurve(ContrastCurve curve);   // v becomes 255 - v
void ReverseCurve(ContrastCurve curve);  // entries i and 255 - i exchanged
// A straight segment from (x1, y1) to (x2, y2), ordered by input; an
// output of 254 at either end is taken as 255; inputs outside 0-255 skipped.
void DrawCurveSegment(ContrastCurve curve, int x1, int y1, int x2, int y2);
// The mouse-down curve moved by dy levels and shifted by dx inputs.
void ShiftCurve(const ContrastCurve down, int dx, int dy, ContrastCurve out);

// The posterizer's ten steps ([kPosterSteps[k], kPosterSteps[k + 1])) and
// their handles, and the spike tool's eleven control points.
constexpr int kPosterizerHandles = 10, kSpikeHandles = 11;
extern const int kPosterSteps[kPosterizerHandles + 1];
extern const int kPosterHandleInputs[kPosterizerHandles];
extern const int kSpikeInputs[kSpikeHandles];

// --- The dialog's working state ------------------------------------------------------

struct ContrastHandle {
    int input, output;  // the point, in curve units
    int halfHeight;     // 10 when the tool is chosen, 4 once dragged
};

struct ContrastSession {
    PictureBoxRecord* box = nullptr;
    bool colour = false;
    int channels = 1;  // 1 grey, 4 colour
    ContrastCurve curves[4]{}, previous[4]{}, down[4]{};
    bool selected[4]{};
    std::uint8_t model = 0;  // the dialog's model (colour)
    bool negative = false;   // the dialog's negative flag
    bool dirty = false;      // changes not yet applied
    // As at opening.
    std::uint8_t openKind = 0, openModel = 0;
    std::uint8_t recordKind = 0;  // the record's kind byte, even when damaged data made openKind 0
    bool openNegative = false;
    std::uint16_t openFlags = 0;
    std::int32_t base = 0;        // the data's size without the working area
    std::int32_t storedSize = 0;  // the stored curve area at opening (0: none)
    std::uint8_t storedCurves[1024]{};
    std::uint32_t openTotalSize = 0, openAppendedOffset = 0;  // the data header's
    // The graph's drag.
    int lastChannel = 0;  // the channel noted for the graph
    int handleChannel = 0;
    ContrastHandle handles[kSpikeHandles]{};
    int handleCount = 0;
    int dragHandle = -1;
    bool dragging = false;
    int downInput = 0, downOutput = 0, prevInput = 0, prevOutput = 0;
};

// What lasts from one opening to the next.
struct ContrastDialogSettings {
    std::int16_t tool = kToolHand;
    bool continuous = false;
};
ContrastDialogSettings& GetContrastDialogSettings();
ContrastSession& GetContrastSession();

// Opens the session on the box: the working curves from its contrast, the
// working area appended to its picture data. False (nothing changed) when
// the box has no picture data or the data cannot grow.
bool BeginContrastSession(PictureBoxRecord* box);
// The working area's size: 256 grey, 1024 colour.
std::int32_t WorkingAreaSize(const ContrastSession& s);
// The channels that count: 4 for CMYK, 3 for other models, 1 grey.
int CountedChannels(const ContrastSession& s);
int FirstSelectedChannel(const ContrastSession& s);

std::uint8_t ClassifyContrast(ContrastSession& s, bool all);
// With apply the working curves go into the working area and the box takes
// the dialog's contrast; without, the change is only marked. The box is
// redrawn either way.
void ApplyContrastCurves(ContrastSession& s, bool apply);
// Apply when continuous apply is on, else mark.
void ApplyContinuous(ContrastSession& s);
// 105-107: a ready-made curve in every selected channel; 108 inversion.
void SetCurveFromPreset(ContrastSession& s, ContrastCurve curve, ContrastCurve previous, std::uint8_t kind);
void ApplyPresetToSelected(ContrastSession& s, std::uint8_t kind);
void InvertSelected(ContrastSession& s);
void ToggleNegative(ContrastSession& s);
// The model pop-up chose another model; true when the model changed.
bool SwitchContrastModel(ContrastSession& s, std::uint8_t model);
void ToggleChannel(ContrastSession& s, int channel);
// The handle rectangles of a handle tool from the first selected channel.
void SetHandlesForTool(ContrastSession& s, std::int16_t tool);

// The graph's drag, in curve units; EndCurveDrag applies or marks the
// change and answers whether a drag was under way.
bool BeginCurveDrag(ContrastSession& s, int input, int output);
void DragCurveTo(ContrastSession& s, int input, int output);
bool EndCurveDrag(ContrastSession& s);
// The handle under the point (searched from the last), -1 when none.
int HandleAt(const ContrastSession& s, int input, int output);

// OK: the box keeps the curves (undoable, the document marked modified
// when something changed); Cancel: the box as it was at opening.
void FinishContrastOk(ContrastSession& s);
void FinishContrastCancel(ContrastSession& s);
