// Items for the Item menu's Shape, Merge and Split commands: boxes, lines
// and path items on the first page, the scratch-item questions answered
// and recorded, and the areas of paths measured by an independent polygon
// clipper.
#pragma once

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <vector>

#include "../editing/edit_fixture.h"
#include "../editing/path_edit_fixture.h"
#include "editing/undo_state.h"
#include "geometry/paths/path_record.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/preference_records.h"
#include "platform/resource_manager.h"
#include "shell/item_merge.h"
#include "ui/alert_answers.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

class ItemCommandTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        Questions().clear();
        QuestionAnswer() = true;
        editHook_ = SetAlertAnswerHook(AnswerQuestion);
        CurrentDocument->settings.hitBytes[1] = 5;
    }
    void TearDown() override {
        SetAlertAnswerHook(editHook_);
        EventModifiers = 0;
        EditTest::TearDown();
    }
    // The caution questions (list entries of 507) asked, answered with QuestionAnswer.
    static std::vector<std::int16_t>& Questions() {
        static std::vector<std::int16_t> asked;
        return asked;
    }
    static bool& QuestionAnswer() {
        static bool answer = true;
        return answer;
    }
    // The caution alert (513) shows its question as its whole text: the
    // entry is found by that text; other alerts go to the edit fixture.
    static std::int16_t AnswerQuestion(const AlertQuestion& question) {
        if (question.alertId != kCautionQuestionAlert) return Answer(question);
        for (std::int16_t entry = 1; entry < 64; entry++) {
            if (GetIndexedString(kAlertTextList, entry) == question.text) {
                Questions().push_back(entry);
                break;
            }
        }
        return QuestionAnswer() ? kAlertButtonOk : kAlertButtonCancel;
    }
    static constexpr std::int16_t kCautionQuestionAlert = 513;
    AlertAnswerHook editHook_ = nullptr;

    FixedPoint PagePoint(double h, double v) const {
        const FixedRect r = OnPage(h, v, 0, 0);
        return {r.top, r.left};
    }
    // A straight line between two page points, width points wide.
    ItemRecord* Line(double h0, double v0, double h1, double v1, double width = 1) {
        ItemRecord* line = Box(h0, v0);
        line->shape = kShapeLine;
        line->geometry.ends[0] = PagePoint(h0, v0);
        line->geometry.ends[1] = PagePoint(h1, v1);
        line->frameWidth = Pt(width);
        line->frameColor = 2;
        line->frameShade = static_cast<std::uint32_t>(Pt(40));
        InvalidateItemCaches(line, kChangeAll);
        return line;
    }
    // A Bezier line through corner points {h, v} on the page.
    ItemRecord* PathLine(const std::vector<std::pair<double, double>>& points, double width = 1) {
        std::vector<TestAnchor> anchors;
        const FixedPoint origin = PagePoint(0, 0);
        for (auto [h, v] : points) anchors.push_back(Corner(v + D(origin.v), h + D(origin.h), 0));
        ItemRecord* line = Box(points[0].first, points[0].second);
        line->shape = kShapePathLine;
        line->geometry.path = NewTestPath(anchors, false);
        line->frameWidth = Pt(width);
        line->frameColor = 2;
        line->frameShade = static_cast<std::uint32_t>(Pt(40));
        InvalidateItemCaches(line, kChangeAll);
        return line;
    }
    // A Bezier box whose path holds the rectangles (page left, top, width, height).
    ItemRecord* PathBox(const std::vector<std::vector<double>>& rects) {
        ItemRecord* box = Box(rects[0][0], rects[0][1]);
        box->shape = kShapePathBox;
        Handle path = NewEmptyPath();
        for (const auto& r : rects) {
            Handle one = NewRectPath(OnPage(r[0], r[1], r[2], r[3]));
            PathAppendSubPathCopy(path, one, 0);
            DisposeHandleAndClear(&one);
        }
        UpdatePathBounds(path);
        box->geometry.path = path;
        InvalidateItemCaches(box, kChangeAll);
        return box;
    }
    GroupRecord* Group(std::initializer_list<ItemRecord*> members) {
        GroupRecord* group = MakePermanentGroup(spread_, members);
        SetCurrentItem(group);
        return group;
    }
    static bool Alive(const ItemRecord* item) { return item && IsItemRecordInUse(item); }

    // --- Areas, measured by the clipper ---------------------------------------------
    static ClipperLib::Paths ToPaths(Handle path) {
        ClipperLib::Paths paths;
        for (std::int16_t s = 0; path && s < PathData(path)->subPathCount; s++) {
            ClipperLib::Path polygon;
            const std::int32_t n = SubPathAnchorCount(PathSubPath(path, s));
            for (std::int32_t i = 0; i < n; i++) {
                const FixedPoint p = PathGetPoint(path, s, static_cast<std::int16_t>(i));
                polygon.push_back({p.h, p.v});
            }
            paths.push_back(polygon);
        }
        return paths;
    }
    static double AreaOf(const ClipperLib::Paths& paths) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        ClipperLib::Paths solution;
        clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        double area = 0;
        for (const auto& p : solution) area += ClipperLib::Area(p);
        return std::fabs(area) / 65536.0 / 65536.0;  // square points
    }
    static double AreaOf(Handle path) { return AreaOf(ToPaths(path)); }
    ClipperLib::Paths OnPageRectPaths(double left, double top, double width, double height) const {
        Handle rect = NewRectPath(OnPage(left, top, width, height));
        ClipperLib::Paths paths = ToPaths(rect);
        DisposeHandleAndClear(&rect);
        return paths;
    }
    static ClipperLib::Paths Combined(ClipperLib::ClipType type, const ClipperLib::Paths& a, const ClipperLib::Paths& b) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(a, ClipperLib::ptSubject, true);
        clipper.AddPaths(b, ClipperLib::ptClip, true);
        ClipperLib::Paths solution;
        clipper.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        return solution;
    }
    // An item's outline on the page, as the merge takes it.
    static ClipperLib::Paths PageOutline(ItemRecord* item) {
        Handle outline = ShapeInMask(item->shape, kLineShapeMask)
                             ? MakeItemFramePath(item, kOutlineTransformed, kNoHandle)
                             : MakeItemOutlinePath(item, 0, kOutlineTransformed, GetOutlineParameter(), false);
        ClipperLib::Paths paths = ToPaths(outline);
        DisposeHandleAndClear(&outline);
        return paths;
    }
    static FixedPoint Anchor(Handle path, std::int32_t index) {
        const std::int32_t n = SubPathAnchorCount(PathSubPath(path, 0));
        return PathGetPoint(path, 0, static_cast<std::int16_t>(index < 0 ? n + index : index));
    }
};
