// The box's content shown while it is resized (Show Contents): an image of
// the content rendered once when the mouse was held still, drawn in XOR at
// every step, cropped by the box's new inside area while the content stays
// on the page, or stretched to the new content area with Control. And the
// picture values that go with a resize of a picture box, held on the
// scratch item so that the palette and the preview show the outcome before
// the release.
//
// Called by the box-handle track.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

// The box's content rectangle (without text insets) in window pixels: each
// edge e becomes the integer part of (e - 1 pt) times the view scale plus 1.5.
void GetContentPixelRect(ItemRecord* box, ShortRect* out, Fixed viewScale);
// The transform that maps the three reference points onto the top-left,
// top-right and bottom-left corners of the scratch item's content rectangle
// through its text content transform and the view scale; valid until the
// next call.
const TransformRecord* MapTextImageToContent(const FixedPoint reference[3]);
// Gives the box the picture angle, skew and scales of its picture frame
// (reference points relative to the inner corner of start) stretched from
// start to fresh; answers the new picture origin in document coordinates.
FixedPoint FitPictureToBoxChange(ItemRecord* box, const FixedPoint reference[3], const FixedRect& start,
                                 const FixedRect& fresh, bool keepFrame);

// The reference points of a track: the picture's unit frame (32 points along
// each axis) in the box's unturned space relative to the inner corner of the
// start rectangle; or the corners top-left, top-right and bottom-left of
// the content rectangle through the text content transform and view scale.
void GetPictureReferencePoints(ItemRecord* box, const FixedRect& start, FixedPoint out[3]);
void GetTextReferencePoints(ItemRecord* box, FixedPoint out[3]);
// (0, 0) of picture space through the box's picture transform, on the page.
FixedPoint GetPictureOrigin(ItemRecord* box);
// After each search: the scratch item takes T's picture angle and skew and,
// with Control, the scaled picture (its target origin answered); without,
// T's scales and the origin kept at the start.
FixedPoint FollowPictureWhileResizing(ItemRecord* scratch, ItemRecord* target, const FixedPoint reference[3],
                                      const FixedRect& start, const FixedRect& fresh, bool control,
                                      FixedPoint startOrigin);
// After each new position: the scratch item's picture offsets move its
// picture origin onto the target origin.
void PlaceScratchPictureAt(ItemRecord* scratch, FixedPoint target);

// The preview of one track.
struct ContentPreview {
    ItemRecord* target = nullptr;
    ItemRecord* scratch = nullptr;
    // A picture is shown whole, as the view draws it, so that a larger box
    // reveals more of it; text as its box shows it.
    bool picture = false;
    bool colored = false;           // a picture shown in its picture colour
    bool clipped = false;           // its clipping path is in force
    Handle image = kNoHandle;       // the content rendered upright, once
    Handle startImage = kNoHandle;  // that image where the content stands (itself unless turned)
    Handle lastImage = kNoHandle;   // the image drawn last
    bool turned = false;            // the box is turned, skewed or flipped
    ShortRect source{};       // the image's pixels
    ShortRect initial{};      // where the content stands unscaled (a picture: its display rectangle)
    ShortRect last{};         // where it was drawn last
    sys::DrawObject oldArea = 0;
    bool controlBefore = false;
    bool drawn = false;
    // The frame stands as its two edges when it shows at the view scale; a
    // bitmap frame is drawn plain for the track, its style kept here.
    bool frameEdges = false;
    bool plainFrame = false;
    std::uint8_t frameKind = 0;
    std::uint16_t frameStyle = 0;
};
// Renders the content of target once, upright; a turned, skewed or flipped
// box's content is drawn through its turn. False (nothing to show; the
// track keeps its outline) for a box without content, or when the image
// cannot be made.
bool MakeContentPreview(ContentPreview* preview, ItemRecord* target, ItemRecord* scratch, bool control);
// One step with the scratch item at its new geometry: the content added
// where the box now shows more of it and taken away where less, or the
// stretched image moved to the new content area with Control.
void DrawContentPreview(ContentPreview* preview, ItemRecord* scratch, bool control);
// The image taken off the screen before the view scrolls under it; the
// next step draws it whole where the content then lies.
void HideContentPreview(ContentPreview* preview);
// The last image taken off the screen (the release); the preview is freed
// and the scratch item gets its own frame style back.
void EndContentPreview(ContentPreview* preview);
// The scratch item's frame in XOR (its two edges, or the outline just
// outside it when the frame does not show) within the view, and its marks
// in the rulers; drawn again, both go.
void DrawContentPreviewFrame(const ContentPreview* preview, ItemRecord* scratch, sys::DrawObject viewClip,
                             sys::DrawObject rulerClip);
