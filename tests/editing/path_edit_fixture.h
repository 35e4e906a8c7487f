// Bezier paths written point by point for the point-editing tests: each
// anchor a triple {before, anchor, after} with its flag byte.
#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

#include "geometry/paths/path_record.h"
#include "ui/alert_answers.h"

// The messages shown while it stands, answered OK without a screen.
class AlertRecorder {
public:
    AlertRecorder() : previous_(SetAlertAnswerHook(&Answer)) { Codes().clear(); }
    ~AlertRecorder() { SetAlertAnswerHook(previous_); }
    static std::vector<std::int16_t>& Codes() {
        static std::vector<std::int16_t> codes;
        return codes;
    }

private:
    static std::int16_t Answer(const AlertQuestion& question) {
        Codes().push_back(question.code);
        return 1;
    }
    AlertAnswerHook previous_;
};

struct TestAnchor {
    double v, h;                  // the anchor
    double bv, bh, av, ah;        // control before, control after
    std::uint8_t flags;
};

// An anchor whose controls lie on it.
inline TestAnchor Corner(double v, double h, std::uint8_t flags) { return {v, h, v, h, v, h, flags}; }

inline Fixed P(double points) { return static_cast<Fixed>(std::lround(points * 65536.0)); }
inline double D(Fixed value) { return value / 65536.0; }

// One sub-path; closed repeats the first anchor at the end (with its flags).
inline Handle NewTestPath(const std::vector<TestAnchor>& anchors, bool closed) {
    Handle path = NewEmptyPath();
    PathData(path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
    const std::int16_t s = PathAddSubPath(path, kSubPathBezier | kSubPathHasFlags);
    std::vector<TestAnchor> all = anchors;
    if (closed) all.push_back(anchors.front());
    for (const TestAnchor& a : all)
        PathInsertPoint(path, s, -1, a.flags, P(a.bv), P(a.bh), P(a.v), P(a.h), P(a.av), P(a.ah));
    if (closed) PathData(path)->flags |= kPathClosed;
    for (std::size_t i = 0; i < anchors.size(); i++)
        if (anchors[i].flags & kSelectedPointFlag) PathData(path)->flags |= kPathHasSelection;
    return path;
}

inline double DistanceOf(FixedPoint a, FixedPoint b) { return std::hypot(D(a.v) - D(b.v), D(a.h) - D(b.h)); }
// The cross product of (b - a) and (c - a): 0 when the three points are in line.
inline double Cross(FixedPoint a, FixedPoint b, FixedPoint c) {
    return (D(b.h) - D(a.h)) * (D(c.v) - D(a.v)) - (D(b.v) - D(a.v)) * (D(c.h) - D(a.h));
}
