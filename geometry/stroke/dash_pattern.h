// Dash patterns along curves: a sub-path is walked by arc length and cut
// into the ink pieces of a dash style, each an open Bezier sub-path of the
// builder's path, ready for stroking.
#pragma once

#include <cstdint>

#include "geometry/curves/bezier.h"
#include "geometry/paths/path_builder.h"
#include "geometry/stroke/dash_stripe.h"

// The parameter in [t0, t1] at which accumulated plus the arc length along
// the cubic reaches target, advancing accumulated; -1.0 when the target lies
// beyond the cubic (accumulated then holds the cubic's end).
Fixed FindCurveParamAtLength(const WideCurve& curve, WideValue target, WideValue* accumulated, Fixed t0, Fixed t1);
// Walks length along the chain (3k + 1 points, changed in place) from the
// cursor; with a builder the stretch walked becomes an open sub-path of its
// path. Answers the length walked.
Fixed TakeLengthAlongCurves(Fixed length, WidePoint** cursor, int16_t* remaining, PathBuilder* builder);
void DashCurveChain(WidePoint* chain, int16_t count, const DashStyleRecord& record, Fixed width, int16_t firstIndex,
                    PathBuilder* builder, bool dropShortLastDash);
// Appends the dashes of the sub-path (a copy of it for a solid style).
void DashSubPath(Handle path, int16_t subPath, Fixed width, const DashStyleRecord& record, PathBuilder* builder);
// 100 × (4/3)·tan(θ/4) from the sine of an arc's angle, for arcs up to 45°.
Fixed GetArcControlPercent(Fixed sine);
