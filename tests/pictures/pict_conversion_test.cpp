#include "pictures/pict_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../program_resources.h"
#include "converted_pixels.h"
#include "pictures/pict_state.h"
#include "referee.h"
#include "platform/byte_order.h"
#include "platform/resource_manager.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"
#include "ui/event_polling.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "system/window/messages.h"
#include "system/draw/metafile.h"

namespace {

// A PICT picture assembled opcode by opcode (all values big-endian).
struct Pict {
    std::vector<std::uint8_t> b;
    bool v2;
    Pict(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right, bool version2 = true)
        : v2(version2) {
        U16(0);
        U16(top), U16(left), U16(bottom), U16(right);
        if (v2) {
            U16(0x0011), U16(0x02FF);
        } else {
            U8(0x11), U8(0x01);
        }
    }
    Pict& U8(std::uint32_t v) {
        b.push_back(std::uint8_t(v));
        return *this;
    }
    Pict& U16(std::uint32_t v) { return U8(v >> 8).U8(v); }
    Pict& U32(std::uint32_t v) { return U16(v >> 16).U16(v); }
    Pict& Op(std::uint16_t op) {
        if (!v2) return U8(op);
        if (b.size() & 1) U8(0);
        return U16(op);
    }
    Pict& Rect(std::int16_t t, std::int16_t l, std::int16_t bo, std::int16_t r) { return U16(t).U16(l).U16(bo).U16(r); }
    Pict& End() { return Op(0xFF); }
    Handle ToHandle() const {
        Handle h = AllocateHandle(std::int32_t(b.size()));
        std::memcpy(DerefHandle(h), b.data(), b.size());
        return h;
    }
};

struct Record {
    std::uint16_t function;
    std::vector<std::int16_t> p;
};

struct Converted {
    std::uint16_t code = 0;
    std::vector<std::uint8_t> data;
    std::vector<Record> records;
    ConvertedPictureHeader head{};
    sys::MetafileHeader meta{};
    sys::PlaceableMetafileHeader placeable{};
    std::size_t Count(std::uint16_t function) const {
        std::size_t n = 0;
        for (const Record& r : records) n += r.function == function;
        return n;
    }
    const Record* First(std::uint16_t function) const {
        for (const Record& r : records)
            if (r.function == function) return &r;
        return nullptr;
    }
    // The functions from the first drawing after the opening records.
    std::vector<std::uint16_t> Functions(std::size_t from = 5) const {
        std::vector<std::uint16_t> f;
        for (std::size_t i = from; i < records.size(); ++i) f.push_back(records[i].function);
        return f;
    }
};

Converted Convert(const std::vector<std::uint8_t>& bytes, std::uint16_t trailing = 0) {
    Converted c;
    Handle source = AllocateHandle(std::int32_t(bytes.size()));
    std::memcpy(DerefHandle(source), bytes.data(), bytes.size());
    Handle out = kNoHandle;
    c.code = ConvertPictHandleCode(source, trailing, &out);
    FreeHandle(source);
    if (c.code) return c;
    const auto* p = static_cast<const std::uint8_t*>(DerefHandle(out));
    c.data.assign(p, p + GetHandleSize(out));
    FreeHandle(out);
    std::memcpy(&c.head, c.data.data(), 46);
    if (c.head.kind != kPictureKindMetafile) return c;
    std::memcpy(&c.placeable, c.data.data() + 46, 22);
    std::memcpy(&c.meta, c.data.data() + 68, 18);
    std::size_t at = 86;
    const std::size_t end = 68 + std::size_t(c.meta.size) * 2;
    while (at + 6 <= end) {
        std::uint32_t words;
        std::memcpy(&words, c.data.data() + at, 4);
        Record r;
        std::memcpy(&r.function, c.data.data() + at + 4, 2);
        for (std::size_t k = 6; k + 1 < words * 2; k += 2) {
            std::int16_t v;
            std::memcpy(&v, c.data.data() + at + k, 2);
            r.p.push_back(v);
        }
        c.records.push_back(r);
        if (words < 3) break;
        at += std::size_t(words) * 2;
    }
    return c;
}

class PictConversion : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test_resources::OpenProgramResourcesOnce()); }
};

std::vector<std::int16_t> P(std::initializer_list<std::int16_t> v) { return v; }

TEST_F(PictConversion, FramesTheMetafileAndReadsBothVersions) {
    // Version 1: one-byte opcodes, no alignment.
    Pict v1(0, 0, 50, 80, false);
    v1.Op(0x30).Rect(5, 10, 20, 40).End();
    Converted a = Convert(v1.b);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.head.kind, kPictureKindMetafile);
    EXPECT_EQ(a.head.totalSize, a.data.size());
    EXPECT_EQ(a.head.frameRight, 80);
    EXPECT_EQ(a.head.frameBottom, 50);
    EXPECT_EQ(a.placeable.key, 0x9AC6CDD7u);
    EXPECT_EQ(a.placeable.unitsPerInch, 72);
    std::uint16_t words[11];
    std::memcpy(words, a.data.data() + 46, 22);
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= words[i];
    EXPECT_EQ(words[10], sum);
    EXPECT_EQ(a.meta.size * 2u, a.data.size() - 68);
    ASSERT_NE(a.First(sys::kMetaRectangle), nullptr);
    EXPECT_EQ(a.First(sys::kMetaRectangle)->p, P({20, 40, 5, 10}));
    // The opening records, then the end: RestoreDC and the end record.
    ASSERT_GE(a.records.size(), 7u);
    EXPECT_EQ(a.records[0].function, sys::kMetaSetMapMode);
    EXPECT_EQ(a.records[1].p, P({0, 0}));
    EXPECT_EQ(a.records[2].p, P({50, 80}));
    EXPECT_EQ(a.records[3].p, P({24}));
    EXPECT_EQ(a.records[4].function, sys::kMetaSaveDc);
    EXPECT_EQ(a.records[a.records.size() - 2].function, sys::kMetaRestoreDc);
    EXPECT_EQ(a.records.back().function, sys::kMetaEof);

    // Version 2, with one pad byte before an opcode at an odd position
    // (text face carries one byte).
    Pict v2(0, 0, 50, 80);
    v2.Op(0x0004).U8(1);
    ASSERT_EQ(v2.b.size() & 1, 1u);
    v2.Op(0x0030).Rect(5, 10, 20, 40).End();
    Converted b = Convert(v2.b);
    ASSERT_EQ(b.code, 0);
    EXPECT_EQ(b.Count(sys::kMetaRectangle), 1u);
}

TEST_F(PictConversion, HeaderOpcodeScalesTheFrameOnlyForTheExtendedForm) {
    // Every opcode of high byte 0x0C is the header opcode.
    for (std::uint16_t op : {0x0C00, 0x0C7F})
    for (std::int16_t version : {-1, -2}) {
        Pict p(0, 0, 200, 400);
        p.Op(op).U16(std::uint16_t(version)).U16(0).U32(144 << 16).U32(144 << 16).Rect(0, 0, 200, 400).U32(0);
        p.End();
        Converted c = Convert(p.b);
        ASSERT_EQ(c.code, 0);
        EXPECT_EQ(c.placeable.right, version == -2 ? 200 : 400) << version << " " << op;
        EXPECT_EQ(c.placeable.bottom, version == -2 ? 100 : 200) << version << " " << op;
    }
}

TEST_F(PictConversion, PassesOverReservedOpcodes) {
    struct Case {
        std::uint16_t op;
        std::vector<std::uint8_t> data;
    };
    const std::vector<Case> cases = {
        {0x0035, std::vector<std::uint8_t>(8, 0x30)},
        {0x003D, {}},
        {0x0065, std::vector<std::uint8_t>(12, 0x30)},
        {0x006D, std::vector<std::uint8_t>(4, 0x30)},
        {0x0075, {0x00, 0x06, 0x30, 0x30, 0x30, 0x30}},  // a size that counts itself
        {0x0085, {0x00, 0x04, 0x30, 0x30}},
        {0x0024, {0x00, 0x03, 0x30, 0x30, 0x30, 0x00}},
        {0x00A1, {0x00, 0x64, 0x00, 0x02, 0x30, 0x30}},
        {0x00D0, {0x00, 0x00, 0x00, 0x02, 0x30, 0x30}},
        {0x0123, {0x30, 0x30}},
        {0x8000, {}},
        {0x8123, {0x00, 0x00, 0x00, 0x02, 0x30, 0x30}},
    };
    for (const Case& k : cases) {
        Pict p(0, 0, 50, 50);
        p.Op(k.op);
        for (std::uint8_t d : k.data) p.U8(d);
        p.Op(0x0030).Rect(1, 2, 3, 4).End();
        Converted c = Convert(p.b);
        ASSERT_EQ(c.code, 0) << std::hex << k.op;
        ASSERT_NE(c.First(sys::kMetaRectangle), nullptr) << std::hex << k.op;
        EXPECT_EQ(c.First(sys::kMetaRectangle)->p, P({3, 4, 1, 2})) << std::hex << k.op;
    }
}

TEST_F(PictConversion, FailuresGiveTheirCodes) {
    // No end opcode: the input runs out.
    Pict noEnd(0, 0, 10, 10);
    noEnd.Op(0x0030).Rect(1, 1, 5, 5);
    EXPECT_EQ(Convert(noEnd.b).code & 0xFF, 0x18);
    // The data ends inside an opcode.
    Pict cut(0, 0, 10, 10);
    cut.Op(0x0030).U16(1).U16(1);
    EXPECT_EQ(Convert(cut.b).code, 0x1018);
    // Regions and polygons smaller than their own header, scan data
    // without its ends.
    Pict region(0, 0, 10, 10);
    region.Op(0x0001).U16(8).Rect(0, 0, 10, 10).End();
    EXPECT_EQ(Convert(region.b).code, 0x0B18);
    Pict scan(0, 0, 10, 10);
    scan.Op(0x0001).U16(16).Rect(0, 0, 10, 10).U16(0).U16(2).U16(5).End();
    EXPECT_EQ(Convert(scan.b).code, 0x0B18);
    Pict polygon(0, 0, 10, 10);
    polygon.Op(0x0070).U16(6).Rect(0, 0, 10, 10).End();
    EXPECT_EQ(Convert(polygon.b).code, 0x4F58);
    // Its size and bounds cut short: the opcode's data.
    Pict shortPolygon(0, 0, 10, 10);
    shortPolygon.Op(0x0070).U16(14).U16(0);
    EXPECT_EQ(Convert(shortPolygon.b).code, 0x0A18);
    Pict colour(0, 0, 10, 10);
    colour.Op(0x000E).U32(31).End();
    EXPECT_EQ(Convert(colour.b).code, 0x0D38);
    Pict pattern(0, 0, 10, 10);
    pattern.Op(0x0012).U16(3).End();
    EXPECT_EQ(Convert(pattern.b).code, 0x1D38);
    // Pen mode 0 fails when the pen pattern is selected.
    Pict mode(0, 0, 10, 10);
    mode.Op(0x0008).U16(0).Op(0x0031).Rect(1, 1, 5, 5).End();
    EXPECT_EQ(Convert(mode.b).code, 0x1238);

    // The handle road alerts 107 with the code, frees its source when
    // asked and answers 0.
    static std::vector<std::string> shown;
    shown.clear();
    SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        shown.push_back(std::to_string(q.code) + ": " + (q.text ? q.text : ""));
        return kAlertButtonOk;
    });
    std::int32_t before = 0;
    for (int round = 0; round < 2; ++round) {
        before = CountLiveHandles();
        EXPECT_EQ(ConvertPictHandle(cut.ToHandle(), 1, 0), kNoHandle);
    }
    SetAlertAnswerHook(nullptr);
    EXPECT_EQ(CountLiveHandles(), before);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "107: An error occurred during PICT file conversion (error #4120).");
}

TEST_F(PictConversion, TheFontMapIsNotKeptLoaded) {
    Handle map = LoadResourceByType(MakeFourCharCode("P2MF"), 1);
    ASSERT_NE(map, kNoHandle);
    EXPECT_EQ(GetHandleSize(map), 25 * 60);
    ReleaseResourceHandle(map);
    const std::int32_t before = CountLiveHandles();
    Pict p(0, 0, 10, 10);
    p.Op(0x0030).Rect(1, 1, 5, 5).End();
    ASSERT_EQ(Convert(p.b).code, 0);
    EXPECT_EQ(CountLiveHandles(), before);
}

TEST_F(PictConversion, TrailingBytesFollowTheMetafile) {
    Pict p(0, 0, 10, 10);
    p.Op(0x0030).Rect(1, 1, 5, 5).End();
    for (int i = 0; i < 1024; ++i) p.U8(std::uint8_t(i * 7));
    Converted c = Convert(p.b, 1024);
    ASSERT_EQ(c.code, 0);
    EXPECT_EQ(c.head.totalSize, c.data.size());
    EXPECT_EQ(std::size_t(c.meta.size) * 2 + 68 + 1024, c.data.size());
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(c.data[c.data.size() - 1024 + std::size_t(i)], std::uint8_t(i * 7));
}

TEST_F(PictConversion, ObjectsAreCreatedOnceAndReselectedAfterARestart) {
    // Two painted rectangles: one pattern brush, two rectangles.
    Pict p(0, 0, 100, 100);
    p.Op(0x0031).Rect(0, 0, 10, 10).Op(0x0031).Rect(20, 20, 30, 30).End();
    Converted c = Convert(p.b);
    ASSERT_EQ(c.code, 0);
    EXPECT_EQ(c.Count(sys::kMetaDibCreatePatternBrush), 1u);
    EXPECT_EQ(c.Count(sys::kMetaRectangle), 2u);
    EXPECT_EQ(c.Count(sys::kMetaCreatePenIndirect), 1u);  // the null pen

    // An origin change: the objects are selected again, not re-created.
    Pict o(0, 0, 100, 100);
    o.Op(0x0031).Rect(0, 0, 10, 10).Op(0x000C).U16(10).U16(20).Op(0x0031).Rect(0, 0, 10, 10).End();
    Converted d = Convert(o.b);
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.Count(sys::kMetaDibCreatePatternBrush), 1u);
    EXPECT_EQ(d.Count(sys::kMetaCreatePenIndirect), 1u);
    const Record* origin = nullptr;
    std::size_t at = 0;
    for (std::size_t i = 5; i < d.records.size(); ++i)
        if (d.records[i].function == sys::kMetaSetWindowOrg) {
            origin = &d.records[i];
            at = i;
        }
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->p, P({20, 10}));
    EXPECT_EQ(d.records[at - 1].function, sys::kMetaRestoreDc);
    EXPECT_EQ(d.records[at + 1].function, sys::kMetaSaveDc);
    std::size_t selects = 0;
    for (std::size_t i = at; i < d.records.size(); ++i) selects += d.records[i].function == sys::kMetaSelectObject;
    EXPECT_EQ(selects, 2u);

    // Thirteen pen patterns: objects replaced, never more than 12 indices.
    Pict m(0, 0, 100, 100);
    for (int i = 0; i < 13; ++i) {
        m.Op(0x0009);
        for (int k = 0; k < 8; ++k) m.U8(std::uint8_t(i * 16 + k));
        m.Op(0x0031).Rect(0, 0, 10, 10);
    }
    m.End();
    Converted e = Convert(m.b);
    ASSERT_EQ(e.code, 0);
    EXPECT_EQ(e.Count(sys::kMetaDibCreatePatternBrush), 13u);
    EXPECT_EQ(e.Count(sys::kMetaDeleteObject), 12u);
    for (const Record& r : e.records)
        if (r.function == sys::kMetaSelectObject || r.function == sys::kMetaDeleteObject) EXPECT_LT(r.p[0], 12);
    EXPECT_EQ(e.meta.objects, 3);  // brush and null pen live, plus one
}

TEST_F(PictConversion, ClipRegionsBecomeClipRecords) {
    // Rectangular.
    Pict r(0, 0, 100, 100);
    r.Op(0x0001).U16(10).Rect(10, 20, 60, 70).Op(0x0030).Rect(0, 0, 50, 50).End();
    Converted a = Convert(r.b);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(a.Count(sys::kMetaIntersectClipRect), 1u);
    EXPECT_EQ(a.First(sys::kMetaIntersectClipRect)->p, P({60, 70, 10, 20}));
    EXPECT_EQ(a.Count(sys::kMetaExcludeClipRect), 0u);
    // L-shaped: the missing corner is excluded band by band.
    Pict l3(0, 0, 100, 100);
    const std::vector<int> scan = {0, 0, 100, 0x7FFF, 50, 50, 100, 0x7FFF, 100, 0, 50, 0x7FFF, 0x7FFF};
    l3.Op(0x0001).U16(std::uint16_t(10 + 2 * scan.size())).Rect(0, 0, 100, 100);
    for (int v : scan) l3.U16(std::uint16_t(v));
    l3.Op(0x0030).Rect(0, 0, 100, 100).End();
    Converted b = Convert(l3.b);
    ASSERT_EQ(b.code, 0);
    ASSERT_EQ(b.Count(sys::kMetaExcludeClipRect), 1u);
    EXPECT_EQ(b.First(sys::kMetaExcludeClipRect)->p, P({100, 100, 50, 50}));
    // Bounds too wide for 16-bit extents are narrowed round their centre.
    Pict w(0, 0, 100, 100);
    w.Op(0x0001).U16(10).Rect(0, -32767, 10, 32767).Op(0x0030).Rect(0, 0, 5, 5).End();
    Converted c = Convert(w.b);
    ASSERT_EQ(c.code, 0);
    EXPECT_EQ(c.First(sys::kMetaIntersectClipRect)->p, P({10, 16384, 0, -16383}));
}

TEST_F(PictConversion, LinesAndShapes) {
    // A thin line: MoveTo and LineTo; a 3 x 2 pen: one hexagon; then a
    // thin line from the pen location moves there first.
    Pict p(0, 0, 100, 100);
    p.Op(0x0020).U16(10).U16(10).U16(20).U16(30);
    p.Op(0x0007).U16(2).U16(3).Op(0x0020).U16(10).U16(10).U16(20).U16(30);
    p.Op(0x0007).U16(1).U16(1).Op(0x0021).U16(40).U16(50).End();
    Converted a = Convert(p.b);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.Count(sys::kMetaLineTo), 2u);
    ASSERT_EQ(a.Count(sys::kMetaPolygon), 1u);
    EXPECT_EQ(a.First(sys::kMetaPolygon)->p, P({6, 10, 10, 13, 10, 33, 20, 33, 22, 30, 22, 10, 12}));
    const std::vector<std::uint16_t> f = a.Functions();
    const auto poly = std::find(f.begin(), f.end(), sys::kMetaPolygon) - f.begin();
    const auto lastMove = std::find(f.rbegin(), f.rend(), sys::kMetaMoveTo).base() - f.begin() - 1;
    EXPECT_GT(lastMove, poly);
    const Record* move = nullptr;
    for (const Record& r : a.records)
        if (r.function == sys::kMetaMoveTo) move = &r;
    EXPECT_EQ(move->p, P({20, 30}));

    // Arcs: 0 to 90 degrees, framed and painted.
    for (std::uint16_t op : {0x0060, 0x0061}) {
        Pict arc(0, 0, 100, 100);
        arc.Op(op).Rect(0, 0, 100, 100).U16(0).U16(90).End();
        Converted c = Convert(arc.b);
        ASSERT_EQ(c.code, 0);
        const Record* r = c.First(op == 0x60 ? sys::kMetaArc : sys::kMetaPie);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->p, P({0, 50, 50, 100, 100, 100, 0, 0}));
    }
    // Polygons: a closed square writes four corners, an open triangle
    // frames as a polyline and paints as a polygon.
    auto polygon = [](std::uint16_t op, std::vector<std::int16_t> vh) {
        Pict q(0, 0, 100, 100);
        q.Op(op).U16(std::uint16_t(10 + vh.size() * 2)).Rect(0, 0, 100, 100);
        for (std::int16_t v : vh) q.U16(std::uint16_t(v));
        q.End();
        return Convert(q.b);
    };
    Converted square = polygon(0x70, {0, 0, 0, 10, 10, 10, 10, 0, 0, 0});
    ASSERT_NE(square.First(sys::kMetaPolygon), nullptr);
    EXPECT_EQ(square.First(sys::kMetaPolygon)->p, P({4, 0, 0, 10, 0, 10, 10, 0, 10}));
    EXPECT_NE(polygon(0x70, {0, 0, 0, 10, 10, 10}).First(sys::kMetaPolyline), nullptr);
    EXPECT_NE(polygon(0x71, {0, 0, 0, 10, 10, 10}).First(sys::kMetaPolygon), nullptr);
    EXPECT_EQ(polygon(0x70, {5, 6}).First(sys::kMetaPolyline)->p, P({1, 6, 5}));
    // A size between whole points reads only the whole ones.
    Pict odd(0, 0, 100, 100);
    odd.Op(0x0070).U16(15).Rect(0, 0, 100, 100).U16(5).U16(6).Op(0x0030).Rect(1, 2, 3, 4).End();
    Converted o = Convert(odd.b);
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(o.First(sys::kMetaPolyline)->p, P({1, 6, 5}));
    ASSERT_NE(o.First(sys::kMetaRectangle), nullptr);
    EXPECT_EQ(o.First(sys::kMetaRectangle)->p, P({3, 4, 1, 2}));

    // Framing a region: the plain form only clips; the "same" form frames
    // the region's bounds with the pen inside that clip.
    for (std::uint16_t op : {0x0080, 0x0088}) {
        Pict r(0, 0, 100, 100);
        r.Op(op).U16(10).Rect(10, 20, 60, 70).End();
        Converted c = Convert(r.b);
        ASSERT_EQ(c.code, 0);
        EXPECT_EQ(c.First(sys::kMetaIntersectClipRect)->p, P({60, 70, 10, 20}));
        if (op == 0x80) {
            EXPECT_EQ(c.Count(sys::kMetaRectangle), 0u);
        } else {
            ASSERT_NE(c.First(sys::kMetaRectangle), nullptr);
            EXPECT_EQ(c.First(sys::kMetaRectangle)->p, P({60, 70, 10, 20}));
            EXPECT_EQ(c.Count(sys::kMetaCreatePenIndirect), 1u);
        }
    }
}

TEST_F(PictConversion, TextAndFonts) {
    // Font 20, bold, 12 points.
    Pict p(0, 0, 100, 100);
    p.Op(0x0003).U16(20).Op(0x0004).U8(1).Op(0x000D).U16(12).Op(0x0028).U16(50).U16(10).U8(3).U8('a').U8(0xA5).U8('c');
    p.End();
    Converted a = Convert(p.b);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(a.Count(sys::kMetaCreateFontIndirect), 1u);
    const Record& font = *a.First(sys::kMetaCreateFontIndirect);
    EXPECT_EQ(font.p[0], -12);
    EXPECT_EQ(font.p[4], 700);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(font.p.data() + 9)), "Times");
    const Record& text = *a.First(sys::kMetaTextOut);
    EXPECT_EQ(text.p[0], 3);
    const auto* chars = reinterpret_cast<const std::uint8_t*>(text.p.data() + 1);
    EXPECT_EQ(chars[0], 'a');
    EXPECT_EQ(chars[1], GetConversionTable(kTableFromMacRoman)[0xA5]);
    EXPECT_EQ(chars[3], 0);  // padded to even
    EXPECT_EQ(text.p[3], 50);
    EXPECT_EQ(text.p[4], 10);

    // A ratio of 1/2 gives height 0; a name for a font beyond the map is
    // kept, cut to 31 characters, and used when that font is set.
    Pict q(0, 0, 100, 100);
    q.Op(0x0010).U16(1).U16(1).U16(2).U16(2).Op(0x000D).U16(12);
    const std::string name(40, 'N');
    q.Op(0x002C).U16(std::uint16_t(3 + name.size())).U16(1000).U8(std::uint8_t(name.size()));
    for (char ch : name) q.U8(std::uint8_t(ch));
    q.Op(0x0003).U16(1000).Op(0x0028).U16(5).U16(5).U8(0).End();
    Converted b = Convert(q.b);
    ASSERT_EQ(b.code, 0);
    const Record& f2 = *b.First(sys::kMetaCreateFontIndirect);
    EXPECT_EQ(f2.p[0], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f2.p.data() + 9)), std::string(31, 'N'));
    EXPECT_EQ(b.First(sys::kMetaTextOut)->p[0], 0);
}

TEST_F(PictConversion, PixelPatternsBecomePatternBrushes) {
    // A pen pixel pattern: a one-bit 8 x 8 map, red and blue.
    Pict p(0, 0, 20, 20);
    p.Op(0x0013).U16(1).U32(0).U32(0);
    p.U16(0x8002).Rect(0, 0, 8, 8).U16(0).U16(0).U32(0).U32(72 << 16).U32(72 << 16).U16(0).U16(1).U16(1).U16(1);
    p.U32(0).U32(0).U32(0);
    p.U32(0).U16(0).U16(1).U16(0).U16(0xFFFF).U16(0).U16(0).U16(1).U16(0).U16(0).U16(0xFFFF);
    for (int y = 0; y < 8; ++y) p.U8(0xF0).U8(0);
    p.Op(0x0031).Rect(0, 0, 10, 10);
    // A pixel pattern of one colour: a solid brush.
    p.Op(0x0014).U16(2).U32(0).U32(0).U16(0).U16(0x8000).U16(0).Op(0x0034).Rect(0, 0, 10, 10).End();
    Converted c = Convert(p.b);
    ASSERT_EQ(c.code, 0);
    const Record* brush = c.First(sys::kMetaDibCreatePatternBrush);
    ASSERT_NE(brush, nullptr);
    ASSERT_GE(brush->p.size(), 26u);
    EXPECT_EQ(brush->p[0], 5);
    EXPECT_EQ(brush->p[2 + 2], 8);                    // width
    EXPECT_EQ(std::uint16_t(brush->p[22]), 0x0000);  // colour 0: blue 0, green 0
    EXPECT_EQ(std::uint16_t(brush->p[23]), 0x00FF);  // red 255
    EXPECT_EQ(std::uint16_t(brush->p[24]), 0x00FF);  // colour 1: blue 255
    const Record* solid = c.First(sys::kMetaCreateBrushIndirect);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->p, P({0, std::int16_t(0x8000), 0, 0, 0}));  // 0x00008000: green 128
    // An old pattern is read as a bit map: its header takes the picture's
    // resolution (72 dots per inch: 2835 per metre) and both colours.
    Pict old(0, 0, 20, 20);
    old.Op(0x0009).U32(0x55AA55AA).U32(0x55AA55AA).Op(0x0031).Rect(0, 0, 10, 10).End();
    Converted o = Convert(old.b);
    ASSERT_EQ(o.code, 0);
    const Record* oldBrush = o.First(sys::kMetaDibCreatePatternBrush);
    ASSERT_NE(oldBrush, nullptr);
    EXPECT_EQ(oldBrush->p[14], 2835);
    EXPECT_EQ(oldBrush->p[16], 2835);
    EXPECT_EQ(oldBrush->p[20], 2);
    // An 8-bit pixel pattern keeps its packed rows as run-length rows.
    Pict eight(0, 0, 20, 20);
    eight.Op(0x0014).U16(1).U32(0).U32(0);
    eight.U16(0x8008).Rect(0, 0, 8, 8).U16(0).U16(0).U32(0).U32(72 << 16).U32(72 << 16).U16(0).U16(8).U16(1).U16(8);
    eight.U32(0).U32(0).U32(0);
    eight.U32(0).U16(0).U16(1).U16(0).U16(0xFFFF).U16(0).U16(0).U16(1).U16(0).U16(0).U16(0xFFFF);
    for (int y = 0; y < 8; ++y) eight.U8(2).U8(0xF9).U8(std::uint8_t(y & 1));
    eight.Op(0x0034).Rect(0, 0, 10, 10).End();
    Converted e = Convert(eight.b);
    ASSERT_EQ(e.code, 0);
    const Record* eightBrush = e.First(sys::kMetaDibCreatePatternBrush);
    ASSERT_NE(eightBrush, nullptr);
    EXPECT_EQ(eightBrush->p[10], 1);  // RLE8
    EXPECT_EQ(eightBrush->p[9], 8);
    // A 4-bit pixel pattern of two given colours: the other fourteen are
    // steps from the background (white) towards the drawing colour (black).
    Pict four(0, 0, 20, 20);
    four.Op(0x0012).U16(1).U32(0).U32(0);
    four.U16(0x8004).Rect(0, 0, 8, 8).U16(0).U16(0).U32(0).U32(72 << 16).U32(72 << 16).U16(0).U16(4).U16(1).U16(4);
    four.U32(0).U32(0).U32(0);
    four.U32(0).U16(0).U16(1).U16(0).U16(0).U16(0).U16(0xFFFF).U16(1).U16(0xFFFF).U16(0).U16(0);
    for (int y = 0; y < 8; ++y) four.U32(0x01234567);
    four.Op(0x0032).Rect(0, 0, 10, 10).End();
    Converted f = Convert(four.b);
    ASSERT_EQ(f.code, 0);
    const Record* fourBrush = f.First(sys::kMetaDibCreatePatternBrush);
    ASSERT_NE(fourBrush, nullptr);
    ASSERT_GE(fourBrush->p.size(), 22u + 32);
    EXPECT_EQ(std::uint16_t(fourBrush->p[22]), 0x00FF);  // colour 0 as given: blue
    EXPECT_EQ(std::uint16_t(fourBrush->p[25]), 0x00FF);  // colour 1 as given: red
    EXPECT_EQ(std::uint16_t(fourBrush->p[26]), 0xEEEE);  // colour 2: 14/15 of white
    EXPECT_EQ(std::uint16_t(fourBrush->p[27]), 0x00EE);
    EXPECT_EQ(std::uint16_t(fourBrush->p[52]), 0x1111);  // colour 15: 1/15
    // A pixel pattern of a packing beyond 4: its rows are passed over and
    // the fill keeps the pattern it had (no brush without pixels).
    Pict unknown(0, 0, 20, 20);
    unknown.Op(0x0014).U16(1).U32(0).U32(0);
    unknown.U16(0x8008).Rect(0, 0, 8, 8).U16(0).U16(7).U32(0).U32(72 << 16).U32(72 << 16).U16(0).U16(8).U16(1).U16(8);
    unknown.U32(0).U32(0).U32(0);
    unknown.U32(0).U16(0).U16(1).U16(0).U16(0xFFFF).U16(0).U16(0).U16(1).U16(0).U16(0).U16(0xFFFF);
    for (int y = 0; y < 8; ++y) unknown.U8(2).U8(0xF9).U8(1);
    unknown.Op(0x0034).Rect(0, 0, 10, 10).End();
    Converted u = Convert(unknown.b);
    ASSERT_EQ(u.code, 0);
    const Record* kept = u.First(sys::kMetaDibCreatePatternBrush);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->p[9], 1);   // the initial black pattern: one bit
    EXPECT_EQ(kept->p[12], 32);  // and its 32 bytes of bits
    // Type 0 is refused as a pixel map of odd row bytes.
    Pict q(0, 0, 20, 20);
    q.Op(0x0012).U16(0).U32(0).U32(0).End();
    EXPECT_EQ(Convert(q.b).code, 0x0238);
}

TEST_F(PictConversion, HighlightColoursTheNextTextOnly) {
    // A highlight colour, highlight mode, text, then a framed rectangle in
    // the foreground colour (red).
    Pict p(0, 0, 100, 100);
    p.Op(0x001A).U16(0xFFFF).U16(0).U16(0).Op(0x001D).U16(0).U16(0x8000).U16(0);
    p.Op(0x0028).U16(50).U16(10).U8(1).U8('a').Op(0x0030).Rect(0, 0, 10, 10).End();
    Converted c = Convert(p.b);
    ASSERT_EQ(c.code, 0);
    const Record* text = c.First(sys::kMetaSetTextColor);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->p, P({std::int16_t(0x8000), 0}));  // green 128
    std::vector<const Record*> pens;
    for (const Record& r : c.records)
        if (r.function == sys::kMetaCreatePenIndirect) pens.push_back(&r);
    ASSERT_FALSE(pens.empty());
    EXPECT_EQ(pens.back()->p, P({0, 1, 1, 0x00FF, 0}));  // the frame's pen: red
}

// --- Pixel maps ------------------------------------------------------------------------

// An 8-bit packed bits rectangle of `rows` rows at `top`, every row one
// run of colour `index`, with a two-entry colour table.
void PackedBand(Pict& p, std::int16_t top, std::int16_t rows, std::int16_t width, std::uint8_t index,
                std::uint16_t mode = 0, std::uint16_t red = 0xFFFF) {
    p.Op(0x0098).U16(0x8000 | std::uint16_t(width)).Rect(top, 0, std::int16_t(top + rows), width);
    p.U16(0).U16(0).U32(0).U32(72 << 16).U32(72 << 16).U16(0).U16(8).U16(1).U16(8).U32(0).U32(0).U32(0);
    p.U32(0).U16(0).U16(1).U16(0).U16(red).U16(0).U16(0).U16(1).U16(0).U16(0xFFFF).U16(0);
    p.Rect(top, 0, std::int16_t(top + rows), width).Rect(top, 0, std::int16_t(top + rows), width).U16(mode);
    for (int y = 0; y < rows; ++y) {
        // width 10 < 250: byte counts
        p.U8(2).U8(std::uint8_t(257 - width)).U8(index);
    }
}

TEST_F(PictConversion, ALonePixelMapBecomesABitmap) {
    Pict p(0, 0, 20, 10);
    PackedBand(p, 0, 20, 10, 1, 64);
    p.End();
    Converted a = Convert(p.b);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.head.kind, kPictureKindBitmap);
    EXPECT_EQ(a.head.flags & 1, 1);  // dither copy
    EXPECT_EQ(a.data[46], 'B');
    EXPECT_EQ(a.data[47], 'M');
    EXPECT_EQ(a.head.totalSize, a.data.size());
    Handle h = AllocateHandle(std::int32_t(a.data.size()));
    std::memcpy(DerefHandle(h), a.data.data(), a.data.size());
    const std::vector<std::uint8_t> rgb = ConvertedRgb(h);
    FreeHandle(h);
    ASSERT_EQ(rgb.size(), 20u * 10 * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        ASSERT_EQ(rgb[i], 0);
        ASSERT_EQ(rgb[i + 1], 255);  // colour 1 of the table
    }

    // A rectangle after it: a metafile of the bit-block record and the rectangle.
    Pict q(0, 0, 20, 10);
    PackedBand(q, 0, 20, 10, 1);
    q.Op(0x0030).Rect(0, 0, 5, 5).End();
    Converted b = Convert(q.b);
    ASSERT_EQ(b.code, 0);
    EXPECT_EQ(b.head.kind, kPictureKindMetafile);
    EXPECT_EQ(b.head.flags, 0);
    ASSERT_EQ(b.Count(sys::kMetaDibBitBlt), 1u);
    EXPECT_EQ(b.Count(sys::kMetaRectangle), 1u);
}

TEST_F(PictConversion, BandsOfOneImageAreJoined) {
    Pict p(0, 0, 20, 10);
    for (int band = 0; band < 4; ++band) PackedBand(p, std::int16_t(band * 5), 5, 10, 1);
    p.Op(0x0030).Rect(0, 0, 5, 5).End();
    Converted a = Convert(p.b);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(a.Count(sys::kMetaDibBitBlt), 1u);
    EXPECT_EQ(a.First(sys::kMetaDibBitBlt)->p[4], 20);  // destination height
    // Different colour tables: two records.
    Pict q(0, 0, 10, 10);
    PackedBand(q, 0, 5, 10, 1, 0, 0xFFFF);
    PackedBand(q, 5, 5, 10, 1, 0, 0x8000);
    q.End();
    EXPECT_EQ(Convert(q.b).Count(sys::kMetaDibBitBlt), 2u);
}

TEST_F(PictConversion, DirectPixelsAndRowChecks) {
    // 16-bit unpacked (pack type 1): 0x0421 is (8, 8, 8), 0x7FFF white.
    Pict p(0, 0, 1, 2);
    p.Op(0x009A).U32(0xFF).U16(0x8004).Rect(0, 0, 1, 2);
    p.U16(0).U16(1).U32(0).U32(72 << 16).U32(72 << 16).U16(16).U16(16).U16(3).U16(5).U32(0).U32(0).U32(0);
    p.Rect(0, 0, 1, 2).Rect(0, 0, 1, 2).U16(0).U16(0x0421).U16(0x7FFF).End();
    Converted a = Convert(p.b);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(a.head.kind, kPictureKindBitmap);
    Handle h = AllocateHandle(std::int32_t(a.data.size()));
    std::memcpy(DerefHandle(h), a.data.data(), a.data.size());
    EXPECT_EQ(ConvertedRgb(h), (std::vector<std::uint8_t>{8, 8, 8, 255, 255, 255}));
    FreeHandle(h);
    // Rows that the picture cannot hold are refused before any allocation,
    // with the short read that reading them would end in.
    Pict q(0, 0, 30000, 2);
    q.Op(0x009A).U32(0xFF).U16(0x8004).Rect(0, 0, 30000, 2);
    q.U16(0).U16(1).U32(0).U32(72 << 16).U32(72 << 16).U16(16).U16(16).U16(3).U16(5).U32(0).U32(0).U32(0);
    q.Rect(0, 0, 30000, 2).Rect(0, 0, 30000, 2).U16(0).U16(0).U16(0).End();
    EXPECT_EQ(Convert(q.b).code, 0x0218);
}

// A pixel map header of `rows` rows and `width` pixels of `depth` bits
// (indexed, two colours given) with the given pack type, covering 0, 0.
void IndexedMap(Pict& p, std::uint16_t op, std::uint16_t rowBytes, std::int16_t rows, std::int16_t width,
                std::uint16_t depth, std::uint16_t packType) {
    p.Op(op).U16(0x8000 | rowBytes).Rect(0, 0, rows, width);
    p.U16(0).U16(packType).U32(0).U32(72 << 16).U32(72 << 16).U16(0).U16(depth).U16(1).U16(depth);
    p.U32(0).U32(0).U32(0);
    p.U32(0).U16(0).U16(1).U16(0).U16(0xFFFF).U16(0).U16(0).U16(1).U16(0).U16(0).U16(0xFFFF);
    p.Rect(0, 0, rows, width).Rect(0, 0, rows, width).U16(0);
}

TEST_F(PictConversion, PixelRowsAreReadAsTheyAreStored) {
    // Packed rows that the picture cannot hold: the short read of a row.
    Pict bits(0, 0, 30000, 64);
    bits.Op(0x0098).U16(8).Rect(0, 0, 30000, 64).Rect(0, 0, 30000, 64).Rect(0, 0, 30000, 64).U16(0);
    for (int y = 0; y < 3; ++y) bits.U8(2).U8(0xF9).U8(0xFF);
    EXPECT_EQ(Convert(bits.b).code, 0x1618);
    Pict eight(0, 0, 30000, 10);
    IndexedMap(eight, 0x0098, 10, 30000, 10, 8, 0);
    for (int y = 0; y < 3; ++y) eight.U8(2).U8(0xF7).U8(1);
    EXPECT_EQ(Convert(eight.b).code, 0x1618);

    // An 8-bit row may pack into up to twice the bitmap's row bytes (12 for
    // 9 pixels), more than twice the picture's (10).
    Pict wide(0, 0, 1, 9);
    IndexedMap(wide, 0x0098, 10, 1, 9, 8, 0);
    wide.U8(22);
    for (int i = 0; i < 12; ++i) wide.U8(0x80);
    wide.U8(8);
    for (int i = 0; i < 9; ++i) wide.U8(std::uint8_t(~i & 1));
    wide.End();
    Converted w = Convert(wide.b);
    ASSERT_EQ(w.code, 0);
    Handle h = AllocateHandle(std::int32_t(w.data.size()));
    std::memcpy(DerefHandle(h), w.data.data(), w.data.size());
    const std::vector<std::uint8_t> rgb = ConvertedRgb(h);
    ASSERT_EQ(rgb.size(), 27u);
    for (int x = 0; x < 9; ++x) EXPECT_EQ(rgb[std::size_t(x) * 3 + 2], x % 2 ? 0 : 255) << x;  // index 1 is blue
    FreeHandle(h);

    // A packing beyond 4: each row's byte count of pixels is passed over
    // and the drawing goes on after it.
    Pict unknown(0, 0, 20, 20);
    IndexedMap(unknown, 0x0098, 4, 2, 4, 8, 5);
    unknown.U8(3).U8(9).U8(9).U8(9).U8(1).U8(9);
    unknown.Op(0x0030).Rect(1, 2, 3, 4).End();
    Converted u = Convert(unknown.b);
    ASSERT_EQ(u.code, 0);
    EXPECT_EQ(u.head.kind, kPictureKindMetafile);
    EXPECT_EQ(u.Count(sys::kMetaDibBitBlt), 0u);
    ASSERT_NE(u.First(sys::kMetaRectangle), nullptr);
    EXPECT_EQ(u.First(sys::kMetaRectangle)->p, P({3, 4, 1, 2}));
}

// A direct pixel map of one row: `op` 0x9A with its base address.
void DirectRow(Pict& p, std::uint16_t rowBytes, std::int16_t width, std::uint16_t packType, std::uint16_t pixelSize,
               std::uint16_t components, std::uint16_t componentSize) {
    p.Op(0x009A).U32(0xFF).U16(0x8000 | rowBytes).Rect(0, 0, 1, width);
    p.U16(0).U16(packType).U32(0).U32(72 << 16).U32(72 << 16).U16(16).U16(pixelSize).U16(components).U16(componentSize);
    p.U32(0).U32(0).U32(0);
    p.Rect(0, 0, 1, width).Rect(0, 0, 1, width).U16(0);
}

TEST_F(PictConversion, RowsOfEachStorageBecomeBitmapRows) {
    struct Case {
        const char* name;
        std::int16_t width;
        std::function<void(Pict&)> rows;
        std::vector<std::uint8_t> rgb;
    };
    const std::vector<Case> cases = {
        {"16-bit packed (pack type 3): literals and a run", 5,
         [](Pict& p) {
             DirectRow(p, 10, 5, 0, 16, 3, 5);
             p.U8(10).U8(0x02).U16(0x7C00).U16(0x03E0).U16(0x001F).U8(0xFF).U16(0x0421);
         },
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 8, 8, 8, 8, 8, 8}},
        {"32-bit packed planes, three components: red, green, blue", 2,
         [](Pict& p) {
             DirectRow(p, 8, 2, 4, 32, 3, 8);
             p.U8(7).U8(5).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6);
         },
         {1, 3, 5, 2, 4, 6}},
        {"32-bit packed planes, four components: alpha first", 2,
         [](Pict& p) {
             DirectRow(p, 8, 2, 4, 32, 4, 8);
             p.U8(9).U8(7).U8(9).U8(9).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6);
         },
         {1, 3, 5, 2, 4, 6}},
        {"32-bit pack type 2: red, green, blue bytes", 2,
         [](Pict& p) {
             DirectRow(p, 8, 2, 2, 32, 3, 8);
             p.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6);
         },
         {1, 2, 3, 4, 5, 6}},
        {"32-bit unpacked (pack type 1): x, red, green, blue", 2,
         [](Pict& p) {
             DirectRow(p, 8, 2, 1, 32, 3, 8);
             p.U32(0x00010203).U32(0x00040506);
         },
         {1, 2, 3, 4, 5, 6}},
        {"2-bit indexed, packed: widened to four bits", 12,
         [](Pict& p) {
             IndexedMap(p, 0x0098, 8, 1, 12, 2, 0);
             p.U8(4).U8(0x02).U8(0x1B).U8(0x1B).U8(0x1B);
         },
         {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0,
          0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        Pict p(0, 0, 1, k.width);
        k.rows(p);
        p.End();
        Converted c = Convert(p.b);
        ASSERT_EQ(c.code, 0) << k.name;
        ASSERT_EQ(c.head.kind, kPictureKindBitmap) << k.name;
        Handle h = AllocateHandle(std::int32_t(c.data.size()));
        std::memcpy(DerefHandle(h), c.data.data(), c.data.size());
        EXPECT_EQ(ConvertedRgb(h), k.rgb) << k.name;
        FreeHandle(h);
    }
}

// --- Run-length rows ---------------------------------------------------------------------------

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& packed, std::int32_t width, std::uint16_t* code) {
    std::vector<std::uint8_t> out;
    *code = pict::EncodePackBitsRowAsRle8(std::uint16_t(packed.size()), out, packed.data(), width);
    return out;
}

std::vector<std::uint8_t> Literal(std::size_t n, std::uint8_t first = 1) {
    std::vector<std::uint8_t> v{std::uint8_t(n - 1)};
    for (std::size_t i = 0; i < n; ++i) v.push_back(std::uint8_t(first + i));
    return v;
}

TEST(PictRle8, PackedRowsBecomeRunLengthRows) {
    std::uint16_t code;
    // 300 equal pixels in three runs.
    EXPECT_EQ(Encode({0x81, 7, 0x81, 7, 0xD5, 7}, 300, &code), (std::vector<std::uint8_t>{255, 7, 45, 7, 0, 0}));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Encode(Literal(2), 2, &code), (std::vector<std::uint8_t>{1, 1, 1, 2, 0, 0}));
    EXPECT_EQ(Encode(Literal(3), 3, &code), (std::vector<std::uint8_t>{0, 3, 1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(Encode(Literal(4), 4, &code), (std::vector<std::uint8_t>{0, 4, 1, 2, 3, 4, 0, 0}));
    // Groups of 200 and 100: blocks of 255 and 45, each padded.
    std::vector<std::uint8_t> groups = Literal(100);
    std::vector<std::uint8_t> second = Literal(100);
    groups.insert(groups.end(), second.begin(), second.end());
    second = Literal(100);
    groups.insert(groups.end(), second.begin(), second.end());
    const std::vector<std::uint8_t> out = Encode(groups, 300, &code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(out.size(), 2 + 255 + 1 + 2 + 45 + 1 + 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[258], 0);
    EXPECT_EQ(out[259], 45);
    // Width 7 decoded to 9 ending in literals: the last group loses two.
    EXPECT_EQ(Encode(Literal(9), 7, &code), (std::vector<std::uint8_t>{0, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0}));
    // A last run one short of the width is lengthened.
    EXPECT_EQ(Encode({0xFE, 5}, 4, &code), (std::vector<std::uint8_t>{4, 5, 0, 0}));
    // Too many pixels.
    Encode(Literal(12), 7, &code);
    EXPECT_EQ(code, 0x1638);
}

TEST_F(PictConversion, RunLengthStreamSpansChunksWithOneEndCode) {
    // 400 rows of 300 literal pixels: more than one 65,520-byte chunk.
    const std::int16_t width = 300, rows = 400;
    Pict p(0, 0, rows, width);
    p.Op(0x0098).U16(0x8000 | std::uint16_t(width)).Rect(0, 0, rows, width);
    p.U16(0).U16(0).U32(0).U32(72 << 16).U32(72 << 16).U16(0).U16(8).U16(1).U16(8).U32(0).U32(0).U32(0);
    p.U32(0).U16(0x8000).U16(255);
    for (int i = 0; i < 256; ++i) p.U16(std::uint16_t(i)).U16(std::uint16_t(i * 257)).U16(0).U16(0);
    p.Rect(0, 0, rows, width).Rect(0, 0, rows, width).U16(0);
    for (int y = 0; y < rows; ++y) {
        std::vector<std::uint8_t> row;
        for (int g = 0; g < 3; ++g) {
            row.push_back(99);
            for (int i = 0; i < 100; ++i) row.push_back(std::uint8_t(y + i + g));
        }
        p.U16(std::uint16_t(row.size()));
        for (std::uint8_t b : row) p.U8(b);
    }
    p.End();
    Converted a = Convert(p.b);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(a.head.kind, kPictureKindBitmap);
    pict::BitmapInfoHeader info;
    std::memcpy(&info, a.data.data() + 60, 40);
    EXPECT_EQ(info.compression, 1u);
    EXPECT_GT(info.imageSize, 65520u);
    const std::size_t bits = 60 + 40 + 256 * 4;
    ASSERT_EQ(bits + info.imageSize, a.data.size());
    EXPECT_EQ(a.data[a.data.size() - 2], 0);
    EXPECT_EQ(a.data[a.data.size() - 1], 1);
    std::size_t ends = 0;
    // Walk the codes: exactly one end-of-bitmap code.
    for (std::size_t i = bits; i + 1 < a.data.size();) {
        const std::uint8_t n = a.data[i], v = a.data[i + 1];
        if (n) {
            i += 2;
        } else if (v == 1) {
            ++ends;
            i += 2;
        } else if (v == 0) {
            i += 2;
        } else {
            i += 2 + v + (v & 1);
        }
    }
    EXPECT_EQ(ends, 1u);
    Handle h = AllocateHandle(std::int32_t(a.data.size()));
    std::memcpy(DerefHandle(h), a.data.data(), a.data.size());
    const std::vector<std::uint8_t> rgb = ConvertedRgb(h);
    FreeHandle(h);
    ASSERT_EQ(rgb.size(), std::size_t(width) * rows * 3);
    // Row 7, pixel 150: index 7 + 50 + 1 = 58, red 58.
    EXPECT_EQ(rgb[(7 * std::size_t(width) + 150) * 3], 58);
}

// A PICT file: the 512-byte file header is passed over; a key press while
// it converts cancels it silently, another failure leaves message 110 with
// the conversion's code.
TEST_F(PictConversion, FileImportCancelsAndFails) {
    Pict p(0, 0, 10, 10);
    p.Op(0x0030).Rect(1, 1, 5, 5).End();
    std::vector<std::uint8_t> file(512, 0xEE);
    file.insert(file.end(), p.b.begin(), p.b.end());
    {
        MemoryPictureStream stream(file.data(), file.size());
        PictureFileInfo info{};
        ASSERT_EQ(ImportPictFile(stream, &info, kImportReadData), kPictureOk);
        EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(info.data)->kind, kPictureKindMetafile);
        FreeHandle(info.data);
    }
    {
        // A key press waiting in the queue of a window that has the focus.
        sys::WindowClass wc;
        wc.name = "PictCancelWindow";
        wc.procedure = sys::DefaultWindowProcedure;
        sys::RegisterWindowClass(wc);
        const sys::WindowHandle window = sys::CreateWindowWithClass(
            0, "PictCancelWindow", "test", sys::kStyleOverlapped | sys::kStyleVisible, 10, 10, 100, 100, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        sys::SetActiveWindow(window);
        sys::SetFocusWindow(window);
        sys::InjectKey('X', true);
        MemoryPictureStream stream(file.data(), file.size());
        PictureFileInfo info{};
        EXPECT_EQ(ImportPictFile(stream, &info, kImportReadData), kPictureCancelled);
        EXPECT_EQ(info.data, kNoHandle);
        EXPECT_EQ(GetPictConversionFileError(), 0);
        // Placed interactively, the conversion shows its progress instead
        // and is not cancelled.
        MemoryPictureStream shown(file.data(), file.size());
        ASSERT_EQ(ImportPictFile(shown, &info, kImportReadData | kImportInteractive), kPictureOk);
        FreeHandle(info.data);
        // The key was looked at, not taken.
        sys::QueuedMessage m;
        EXPECT_TRUE(sys::PeekWindowMessage(&m, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekRemove));
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield)) sys::DispatchWindowMessage(m);
        sys::DestroyWindow(window);
    }
    {
        file.resize(file.size() - 1);  // no end opcode
        MemoryPictureStream stream(file.data(), file.size());
        PictureFileInfo info{};
        EXPECT_EQ(ImportPictFile(stream, &info, kImportReadData), kPictureUnreadable);
        EXPECT_EQ(info.data, kNoHandle);
        EXPECT_EQ(GetPictConversionFileError(), 110);
        EXPECT_STREQ(GetErrorMessageText(110), "Unable to read picture (#1304).");  // 0x0518: the last opcode cut short
    }
    {
        // A reference that is not open: the conversion fails on the file
        // header, and the failed close is alerted at once.
        static std::vector<std::int16_t> alerted;
        alerted.clear();
        SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
            alerted.push_back(q.code);
            return kAlertButtonOk;
        });
        Handle result = kNoHandle;
        EXPECT_EQ(ConvertPictFile(4321, &result, 0), 1);
        SetAlertAnswerHook(nullptr);
        EXPECT_EQ(result, kNoHandle);
        EXPECT_EQ(GetPictConversionFileError(), 110);
        EXPECT_EQ(alerted, std::vector<std::int16_t>{std::int16_t(kErrorBadReference)});
    }
}

// --- ImageMagick as referee -------------------------------------------------------------------------

TEST_F(PictConversion, PicturesMadeByImageMagickDecodeToItsPixels) {
    if (!referee::HaveTools() || !referee::MakeSources()) GTEST_SKIP() << "ImageMagick is not installed";
    struct Case {
        const char* name;
        const char* options;
    };
    for (const Case& k : {Case{"one.pict", "-monochrome"}, Case{"eight.pict", "-colors 200 -type Palette"},
                          Case{"direct.pict", "-type TrueColor"}}) {
        // An even width: ImageMagick writes odd row bytes, which QuickDraw never does.
        ASSERT_TRUE(referee::Run(std::string("convert src.png -crop 36x23+0+0 +repage ") + k.options + " " + k.name))
            << k.name;
        const std::vector<std::uint8_t> file = referee::ReadBytes(k.name);
        MemoryPictureStream stream(file.data(), file.size());
        Handle out = kNoHandle;
        ASSERT_EQ(ConvertPictStream(stream, 0, &out), 0) << k.name;
        const auto* head = static_cast<const ConvertedPictureHeader*>(DerefHandle(out));
        EXPECT_EQ(head->kind, kPictureKindBitmap) << k.name;
        // Colour tables hold 16-bit components, of which the bitmap keeps
        // the high byte where ImageMagick rounds: they may differ by one.
        const std::vector<std::uint8_t> ours = ConvertedRgb(out), theirs = referee::Pixels(k.name, "rgb");
        ASSERT_EQ(ours.size(), theirs.size()) << k.name;
        int worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        EXPECT_LE(worst, std::string(k.name) == "direct.pict" ? 0 : 1) << k.name;
        FreeHandle(out);
    }
}

// libwmf plays the converted metafile as drawn: a red filled rectangle and
// a blue painted one (solid pixel patterns: its image device fills nothing
// with bitmap pattern brushes, nor ellipses without a pen, which the
// program's own player shows, see the picture rendering tests).
TEST_F(PictConversion, LibwmfPlaysTheConvertedMetafile) {
    if (std::system("command -v wmf2gd >/dev/null && command -v convert >/dev/null") != 0)
        GTEST_SKIP() << "libwmf or ImageMagick missing";
    Pict p(0, 0, 100, 200);
    // A frame round the whole picture: libwmf's image spans what is drawn.
    p.Op(0x0030).Rect(0, 0, 100, 200);
    p.Op(0x0014).U16(2).U32(0).U32(0).U16(0xFFFF).U16(0).U16(0).Op(0x0034).Rect(10, 10, 90, 90);
    p.Op(0x0013).U16(2).U32(0).U32(0).U16(0).U16(0).U16(0xFFFF).Op(0x0031).Rect(10, 110, 90, 190).End();
    Converted c = Convert(p.b);
    ASSERT_EQ(c.code, 0);
    referee::WriteBytes("drawing.wmf", std::vector<std::uint8_t>(c.data.begin() + 46, c.data.end()));
    ASSERT_TRUE(referee::Run("wmf2gd -t png --maxwidth=200 --maxheight=100 -o drawing.png drawing.wmf && "
                             "convert drawing.png -resize 200x100! -depth 8 rgb:drawing.rgb"));
    const std::vector<std::uint8_t> rgb = referee::ReadBytes("drawing.rgb");
    ASSERT_EQ(rgb.size(), 200u * 100 * 3);
    auto at = [&](int x, int y) {
        const std::uint8_t* q = &rgb[(std::size_t(y) * 200 + std::size_t(x)) * 3];
        return std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2];
    };
    EXPECT_EQ(at(50, 50), 0xFF0000u);
    EXPECT_EQ(at(150, 50), 0x0000FFu);
    EXPECT_EQ(at(100, 50), 0xFFFFFFu);
    EXPECT_EQ(at(5, 5), 0xFFFFFFu);
}

}  // namespace
