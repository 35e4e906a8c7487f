// A figure of a published polygon drawn with the current pen, as the host
// function modules call by number.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../platform/port_fixture.h"
#include "files/host_function_tables.h"
#include "platform/transform.h"
#include "plugins/program_host_functions.h"
#include "plugins/published_shapes.h"

namespace {

struct Line {
    std::int16_t fromH, fromV, toH, toV;
    bool operator==(const Line&) const = default;
};
std::vector<Line>& Lines() {
    static std::vector<Line> lines;
    return lines;
}
void RecordLine(std::uint32_t point) {
    PenState pen;
    GetPenState(&pen);
    Lines().push_back({pen.location.h, pen.location.v, static_cast<std::int16_t>(point & 0xFFFF),
                       static_cast<std::int16_t>(point >> 16)});
    DefaultLineProc(point);
}

// A figure of the points {v, h} with its bounds.
Handle Figure(std::vector<FixedPoint> points) {
    PublishedSubPolygon header{static_cast<std::int16_t>(18 + 8 * points.size()), {}};
    Fixed top = points[0].v, left = points[0].h, bottom = top, right = left;
    for (const FixedPoint& p : points) {
        top = std::min(top, p.v), left = std::min(left, p.h);
        bottom = std::max(bottom, p.v), right = std::max(right, p.h);
    }
    header.bounds[0] = top, header.bounds[1] = left, header.bounds[2] = bottom, header.bounds[3] = right;
    Handle figure = AllocateHandle(header.size);
    std::memcpy(DerefHandle(figure), &header, sizeof header);
    std::memcpy(DerefHandleAs<std::uint8_t>(figure) + 18, points.data(), 8 * points.size());
    return figure;
}

constexpr Fixed P(int n) { return n * 65536; }

class PublishedPolygonDrawing : public PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        InstallProgramHostFunctions();
        InitDrawingProcs(&procs);
        procs.line = RecordLine;
        port.drawingProcs = &procs;
        Lines().clear();
        HostFunctionAddress word = 785;
        ASSERT_EQ(ResolveHostFunctions(0, &word, 1), 0);
        draw = reinterpret_cast<decltype(&DrawPublishedPolygon)>(word);
    }
    void TearDown() override {
        port.drawingProcs = nullptr;
        PortTest::TearDown();
    }
    DrawingProcs procs{};
    decltype(&DrawPublishedPolygon) draw = nullptr;
};

TEST_F(PublishedPolygonDrawing, PixelModePullsTheFarBoundsInside) {
    Handle figure = Figure({{P(10), P(10)}, {P(10), P(30)}, {P(20), P(30)}});
    draw(figure, nullptr, 0, 0);
    const std::vector<Line> want = {{10, 10, 29, 10}, {29, 10, 29, 19}};
    EXPECT_EQ(Lines(), want);

    // Through a transform the points move before the bounds are applied.
    Lines().clear();
    TransformRecord shift{};
    MakeTranslateTransform(P(-5), P(-5), &shift);
    draw(figure, &shift, 0, 0);
    const std::vector<Line> shifted = {{5, 5, 25, 5}, {25, 5, 25, 15}};
    EXPECT_EQ(Lines(), shifted);
    FreeHandle(figure);
}

TEST_F(PublishedPolygonDrawing, SegmentModeDrawsEachSegmentAndKeepsThePen) {
    Handle figure = Figure({{P(10), P(10)}, {P(10), P(30)}, {P(20), P(30)}});
    MovePenTo(1, 2);
    draw(figure, nullptr, 0, 1);
    const std::vector<Line> want = {{10, 10, 29, 10}, {29, 10, 29, 19}};
    EXPECT_EQ(Lines(), want);
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.location.h, 1);
    EXPECT_EQ(pen.location.v, 2);
    FreeHandle(figure);
}

TEST_F(PublishedPolygonDrawing, FixedModeMovesOnePointUpAndLeft) {
    Handle figure = Figure({{P(10), P(10)}, {P(10), P(30)}});
    draw(figure, nullptr, 1, 0);
    const std::vector<Line> want = {{9, 9, 29, 9}};
    EXPECT_EQ(Lines(), want);
    FreeHandle(figure);
}

TEST_F(PublishedPolygonDrawing, WhatHoldsNoFigureDrawsNothing) {
    Handle figure = Figure({{P(10), P(10)}, {P(10), P(30)}});
    std::int16_t size = 18 + 8 * 3;  // one point more than the handle holds
    std::memcpy(DerefHandle(figure), &size, 2);
    draw(figure, nullptr, 0, 0);
    size = 21;  // no whole number of points
    std::memcpy(DerefHandle(figure), &size, 2);
    draw(figure, nullptr, 0, 0);
    draw(kNoHandle, nullptr, 0, 0);
    Handle single = Figure({{P(10), P(10)}});
    draw(single, nullptr, 0, 0);
    EXPECT_TRUE(Lines().empty());
    FreeHandle(figure);
    FreeHandle(single);
}

}  // namespace
