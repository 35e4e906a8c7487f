#include "colour/colour_conversion.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "conversion_fixture.h"
#include "platform/memory.h"

namespace {

using Rgb = std::array<std::uint16_t, 3>;
using Cmyk = std::array<std::uint16_t, 4>;

class ColourConversionTest : public ConversionFixture {};

const std::uint8_t* SeparationTable() {
    Handle table = LoadResourceByType(MakeFourCharCode("RGBC"), 10);
    return table != kNoHandle && GetHandleSize(table) == 16384 ? DerefHandleAs<std::uint8_t>(table) : nullptr;
}

double LabDistance(const std::uint16_t* a, const std::uint16_t* b) {
    const double dl = (a[0] - b[0]) * 100.0 / 65535.0, da = (a[1] - b[1]) / 256.0, db = (a[2] - b[2]) / 256.0;
    return std::sqrt(dl * dl + da * da + db * db);
}

TEST_F(ColourConversionTest, RgbSeparatesThroughTheLatticeWithItsEdges) {
    struct Case {
        Rgb rgb;
        Cmyk cmyk;
    };
    const Case cases[] = {
        {{65535, 65535, 65535}, {0, 0, 0, 0}},          // paper white
        {{65281, 65281, 65281}, {0, 0, 0, 0}},          // AND above 0xFF00 is still white
        {{127, 0, 0}, {0, 0, 0, 65535}},                // below 0x80 everywhere: black only
        {{65535, 0, 0}, {0, 65278, 64764, 0}},          // the red lattice entry
        {{4369 * 8, 4369 * 8, 4369 * 8}, {12 * 257, 8 * 257, 6 * 257, 112 * 257}},
    };
    for (const Case& c : cases) {
        Cmyk out{};
        RgbToCmyk(c.rgb.data(), out.data());
        EXPECT_EQ(out, c.cmyk) << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2];
    }
}

TEST_F(ColourConversionTest, AlmostWhiteGreyInterpolatesBetweenTheLastTwoGreyEntries) {
    const std::uint8_t* table = SeparationTable();
    ASSERT_NE(table, nullptr);
    const Rgb grey = {65280, 65280, 65280};
    Cmyk out{};
    RgbToCmyk(grey.data(), out.data());
    // Equal channels walk the diagonal: only the corners (14,14,14) and
    // (15,15,15) carry weight.
    const Fixed f = FixedDivide(IntToFixed(65280 - 14 * 4369), IntToFixed(4369));
    const std::uint8_t* near = table + 4 * (14 * 256 + 14 * 16 + 14);
    const std::uint8_t* far = table + 4 * (15 * 256 + 15 * 16 + 15);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], ((near[i] * static_cast<std::int64_t>(kFixedOne - f) + far[i] * static_cast<std::int64_t>(f)) >> 16) * 0x101);
    EXPECT_NE(out, (Cmyk{0, 0, 0, 0xFFFF - 65280}));  // not the full-black fallback
}

TEST_F(ColourConversionTest, TheTetrahedronFollowsTheChannelOrder) {
    const std::uint8_t* table = SeparationTable();
    ASSERT_NE(table, nullptr);
    // Blue above red above green inside cell (3, 1, 5): the path goes blue,
    // then red, then green.
    const Rgb rgb = {4369 * 3 + 2000, 4369 * 1 + 1000, 4369 * 5 + 3000};
    const Fixed fr = FixedDivide(IntToFixed(2000), IntToFixed(4369)), fg = FixedDivide(IntToFixed(1000), IntToFixed(4369)),
                fb = FixedDivide(IntToFixed(3000), IntToFixed(4369));
    auto e = [&](int r, int g, int b) { return table + 4 * (r * 256 + g * 16 + b); };
    Cmyk out{};
    RgbToCmyk(rgb.data(), out.data());
    for (int i = 0; i < 4; ++i) {
        const std::int64_t sum = e(3, 1, 5)[i] * std::int64_t(kFixedOne - fb) + e(3, 1, 6)[i] * std::int64_t(fb - fr) +
                                 e(4, 1, 6)[i] * std::int64_t(fr - fg) + e(4, 2, 6)[i] * std::int64_t(fg);
        EXPECT_EQ(out[i], (sum >> 16) * 0x101);
    }
}

TEST_F(ColourConversionTest, InksToScreenAndBack) {
    struct Case {
        Cmyk cmyk;
        Rgb rgb;
    };
    const Case cases[] = {{{0, 0, 0, 65535}, {0, 0, 0}}, {{0, 0, 0, 0}, {65535, 65535, 65535}}};
    for (const Case& c : cases) {
        Rgb out{};
        CmykToRgb(c.cmyk.data(), out.data());
        EXPECT_EQ(out, c.rgb);
    }
    Cmyk full{};
    const Rgb mid = {40000, 20000, 10000};
    RgbToCmykFullBlack(mid.data(), full.data());
    EXPECT_EQ(full, (Cmyk{0, 20000, 30000, 25535}));
}

TEST_F(ColourConversionTest, HsbSectorsAndGreys) {
    const std::uint16_t grey[3] = {1234, 0, 40000};
    Rgb out{};
    HsbToRgb(grey, out.data());
    EXPECT_EQ(out, (Rgb{40000, 40000, 40000}));
    const std::uint16_t lastSector[3] = {65535, 65535, 65535};
    HsbToRgb(lastSector, out.data());
    EXPECT_EQ(out[0], 65535);  // (V, p, u): red at full, green at none, blue almost none
    EXPECT_LE(out[1], 1);  // 65535 is one unit short of 1.0
    EXPECT_LT(out[2], 100);
    for (const Rgb& rgb : {Rgb{65535, 0, 0}, Rgb{0, 65535, 0}, Rgb{0, 0, 65535}, Rgb{30000, 50000, 10000},
                           Rgb{5000, 5000, 60000}}) {
        std::uint16_t hsb[3];
        RgbToHsb(rgb.data(), hsb);
        HsbToRgb(hsb, out.data());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], rgb[i], 8) << i;
    }
    const Rgb green = {0, 65535, 0};
    std::uint16_t hsb[3];
    RgbToHsb(green.data(), hsb);
    EXPECT_NEAR(hsb[0], 21845, 1);
}

TEST_F(ColourConversionTest, ShadingMovesTowardWhite) {
    Rgb black = {0, 0, 0};
    EXPECT_EQ(ShadeRgb(black.data(), 32768), 1);
    EXPECT_EQ(black, (Rgb{32768, 32768, 32768}));
    Rgb red = {65535, 0, 0};
    ShadeRgb(red.data(), 0);
    EXPECT_EQ(red, (Rgb{65535, 65535, 65535}));
    Rgb full = {100, 200, 300};
    ShadeRgb(full.data(), 65535);
    EXPECT_EQ(full, (Rgb{100, 200, 300}));
    EXPECT_EQ(ShadeRgb(nullptr, 100), 0);
}

TEST_F(ColourConversionTest, MissingCurvesLeaveTheOutput) {
    const std::uint16_t lab[3] = {65535, 32768, 2048};
    const std::uint16_t xyz[3] = {30000, 32768, 20000};
    std::uint16_t made[3];
    XyzToRgbAndLab(xyz, made, made);  // the tables of the curves just freed are not read
    FreeColorCurves();
    std::uint16_t untouched[3] = {1, 2, 3};
    const Rgb white = {65535, 65535, 65535};
    RgbToXyz(white.data(), untouched);
    RgbToLab(white.data(), untouched);
    LabToRgb(lab, untouched);
    XyzToRgb(xyz, untouched);
    XyzToLab(xyz, untouched);
    XyzToRgbAndLab(xyz, untouched, untouched);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[2], 3);
}

// The curves the tool computes: 128 points, x strictly rising, y never
// falling, and the points the conversions rely on.
TEST_F(ColourConversionTest, CurveTablesHoldTheirRulesAndFixedPoints) {
    struct Fixpoint {
        std::int16_t id;
        Fixed x, y;
    };
    const Fixpoint points[] = {{1000, 0, 0},       {1000, 4, 37},       {1000, 16, 147},   {1000, 64508, 65136},
                               {1000, 65536, 65536}, {1001, -1161, 0},  {1001, -1153, 64}, {1001, 131072, 82570},
                               {1002, 0, 0},       {1002, 196, 2},      {1002, 450, 8},    {1002, 64916, 64425},
                               {1002, 65535, 65535}};
    for (std::int16_t id = 1000; id <= 1002; ++id) {
        const CurveTableHeader* curve = GetColorCurve(id);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->pointCount, 128);
        const auto* p = reinterpret_cast<const CurvePoint*>(curve + 1);
        for (int i = 1; i < 128; ++i) {
            EXPECT_LT(p[i - 1].x, p[i].x) << id << " " << i;
            EXPECT_LE(p[i - 1].y, p[i].y) << id << " " << i;
        }
    }
    for (const Fixpoint& f : points) EXPECT_EQ(CurveLookup(f.x, GetColorCurve(f.id)), f.y) << f.id << " " << f.x;
    EXPECT_EQ(CurveLookupInverse(65136, GetColorCurve(1000)), 64508);
    // Between points: (1.0 + 2.0) / 2 lies between the cube roots.
    const Fixed mid = CurveLookup(98304, GetColorCurve(1001));
    EXPECT_NEAR(mid, std::cbrt(1.5) * 65536, 300);
}

// The loaded curves' lookups are remembered; each answer, the first (which
// computes it) and the second (which reads it back), equals the search's,
// over every input the conversions pass and past both ends, both
// directions, and again after the curves were loaded anew.
TEST_F(ColourConversionTest, RememberedCurveLookupsEqualTheSearch) {
    for (int load = 0; load < 2; ++load) {
        for (std::int16_t id = kLightnessCurveId; id <= kGammaCurveId; ++id) {
            const CurveTableHeader* curve = GetColorCurve(id);
            ASSERT_NE(curve, nullptr);
            for (bool inverse : {false, true}) {
                auto remembered = [&](Fixed v) { return inverse ? CurveLookupInverse(v, curve) : CurveLookup(v, curve); };
                int wrong = 0;
                for (int pass = 0; pass < 2; ++pass)
                    for (Fixed v = -1200; v <= 0x20010; ++v)
                        if (remembered(v) != PlainCurveLookup(v, curve, inverse) && ++wrong <= 3)
                            ADD_FAILURE() << id << (inverse ? " inverse " : " ") << v << " pass " << pass;
                EXPECT_EQ(wrong, 0) << id << (inverse ? " inverse" : "");
            }
        }
        FreeColorCurves();
        ASSERT_EQ(LoadColorCurves(), 0);
    }
}

// The conversions from XYZ as the curves' searches give them, one
// component at a time: the referee of the tables the conversions read.
struct PlainFromXyz {
    const CurveTableHeader* lightness = GetColorCurve(kLightnessCurveId);
    const CurveTableHeader* cubeRoot = GetColorCurve(kCubeRootCurveId);
    const CurveTableHeader* gamma = GetColorCurve(kGammaCurveId);

    static std::int64_t RgbSum(int channel, const std::uint16_t* xyz) {
        static constexpr std::int64_t kMatrix[3][3] = {
            {59430, -27735, -15982}, {-14569, 29604, 1004}, {1073, -3567, 22932}};
        const auto* m = kMatrix[channel];
        return m[0] * xyz[0] + m[1] * xyz[1] + m[2] * xyz[2];
    }
    // The linear light a channel's sum gives, the index of its answer.
    static Fixed Linear(int channel, const std::uint16_t* xyz) {
        return static_cast<Fixed>(std::clamp<std::int64_t>(RgbSum(channel, xyz) >> 13, 0, 65535));
    }
    Rgb ToRgb(const std::uint16_t* xyz) const {
        Rgb rgb{};
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<std::uint16_t>(std::clamp(PlainCurveLookup(Linear(c, xyz), gamma, true), 0, 65535));
        return rgb;
    }
    Rgb ToLab(const std::uint16_t* xyz) const {
        const Fixed fx = PlainCurveLookup(FixedDivide(2 * xyz[0], 63190), cubeRoot, false);
        const Fixed fy = PlainCurveLookup(2 * xyz[1], cubeRoot, false);
        const Fixed fz = PlainCurveLookup(FixedDivide(2 * xyz[2], 54061), cubeRoot, false);
        const Fixed l = std::clamp(PlainCurveLookup(2 * xyz[1], lightness, false), 0, kFixedOne);
        const Fixed limit = IntToFixed(120);
        const Fixed a = std::clamp(FixedMultiply(IntToFixed(500), fx - fy), -limit, limit);
        const Fixed b = std::clamp(FixedMultiply(IntToFixed(200), fy - fz), -limit, limit);
        return {static_cast<std::uint16_t>((static_cast<std::int64_t>(l) * 65535 + 32768) >> 16),
                static_cast<std::uint16_t>((a >> 8) + 32768), static_cast<std::uint16_t>((b >> 8) + 32768)};
    }
};

// XYZ to RGB and to LAB read whole-range tables of the curves' answers:
// every answer equals the searches'. The sweeps pass every value of each
// XYZ component (with the others low, middle, high and equal to it), and
// for each RGB channel every linear light 0 ... 65535 (counted), so every
// entry of every table is read at least once; the first pass makes the
// tables, the second reads them back.
TEST_F(ColourConversionTest, ConversionsFromXyzEqualTheCurveSearchesForEveryComponent) {
    const PlainFromXyz plain;
    ASSERT_NE(plain.gamma, nullptr);
    std::vector<std::array<std::uint16_t, 3>> inputs;
    for (std::int32_t v = 0; v <= 65535; ++v) {
        const auto u = static_cast<std::uint16_t>(v);
        inputs.push_back({u, u, u});
        for (std::uint16_t other : {std::uint16_t(0), std::uint16_t(32768), std::uint16_t(65535)}) {
            inputs.push_back({u, other, other});
            inputs.push_back({other, u, other});
            inputs.push_back({other, other, u});
        }
    }
    // Steps below one linear-light unit (8192 of the sum) for each channel:
    // red along (x + 1, y + 2), green along z, blue along x.
    for (std::int32_t x0 = 0; x0 <= 10000; x0 += 2000)
        for (std::int32_t k = 0; k <= 32767; ++k)
            inputs.push_back({static_cast<std::uint16_t>(x0 + k), static_cast<std::uint16_t>(2 * k), 0});
    for (std::int32_t y = 0; y <= 18200; ++y)
        for (std::int32_t z = 0; z <= 30; ++z) inputs.push_back({0, static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(z)});
    for (std::int32_t z = 0; z <= 23500; ++z)
        for (std::int32_t x = 0; x <= 22; ++x) inputs.push_back({static_cast<std::uint16_t>(x), 0, static_cast<std::uint16_t>(z)});

    std::vector<bool> linearSeen(3 * 65536);
    for (const auto& xyz : inputs)
        for (int c = 0; c < 3; ++c) linearSeen[static_cast<std::size_t>(c * 65536 + PlainFromXyz::Linear(c, xyz.data()))] = true;
    EXPECT_EQ(std::count(linearSeen.begin(), linearSeen.end(), false), 0);

    for (int pass = 0; pass < 2; ++pass) {
        int wrong = 0;
        for (const auto& xyz : inputs) {
            const Rgb rgb = plain.ToRgb(xyz.data()), lab = plain.ToLab(xyz.data());
            Rgb ourRgb{}, ourLab{}, bothRgb{}, bothLab{};
            XyzToRgb(xyz.data(), ourRgb.data());
            XyzToLab(xyz.data(), ourLab.data());
            XyzToRgbAndLab(xyz.data(), bothRgb.data(), bothLab.data());
            if ((ourRgb != rgb || ourLab != lab || bothRgb != rgb || bothLab != lab) && ++wrong <= 3)
                ADD_FAILURE() << xyz[0] << "," << xyz[1] << "," << xyz[2] << " pass " << pass;
        }
        EXPECT_EQ(wrong, 0);
    }
    // Either output alone; the other is left as it was.
    const std::uint16_t xyz[3] = {20000, 30000, 40000};
    Rgb rgb = {1, 2, 3};
    XyzToRgbAndLab(xyz, nullptr, rgb.data());
    EXPECT_EQ(rgb, plain.ToLab(xyz));
    XyzToRgbAndLab(xyz, rgb.data(), nullptr);
    EXPECT_EQ(rgb, plain.ToRgb(xyz));
}

TEST_F(ColourConversionTest, SeparationTableKeepsThePublishedEntriesAndConvertsBack) {
    const std::uint8_t* table = SeparationTable();
    ASSERT_NE(table, nullptr);
    struct Entry {
        int r, g, b;
        std::uint8_t ink[4];
    };
    const Entry published[] = {{0, 0, 0, {195, 153, 137, 229}}, {15, 15, 15, {0, 0, 0, 0}},   {15, 0, 0, {0, 254, 252, 0}},
                               {0, 15, 0, {197, 1, 255, 1}},    {0, 0, 15, {254, 244, 0, 0}}, {15, 15, 0, {0, 0, 254, 0}},
                               {8, 8, 8, {12, 8, 6, 112}}};
    for (const Entry& e : published)
        EXPECT_EQ(std::memcmp(table + 4 * (e.r * 256 + e.g * 16 + e.b), e.ink, 4), 0) << e.r << e.g << e.b;
    // Every lattice colour the inks can reach comes back close; the
    // saturated screen colours outside the inks' gamut come back as the
    // nearest the inks give.
    int reached = 0;
    double worst = 0;
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b) {
                const std::uint8_t* e = table + 4 * (r * 256 + g * 16 + b);
                const std::uint16_t ink[4] = {std::uint16_t(e[0] * 257), std::uint16_t(e[1] * 257),
                                              std::uint16_t(e[2] * 257), std::uint16_t(e[3] * 257)};
                std::uint16_t back[3], labBack[3], labPoint[3];
                const std::uint16_t point[3] = {std::uint16_t(r * 4369), std::uint16_t(g * 4369), std::uint16_t(b * 4369)};
                CmykToRgb(ink, back);
                RgbToLab(back, labBack);
                RgbToLab(point, labPoint);
                const double d = LabDistance(labBack, labPoint);
                worst = std::max(worst, d);
                if (d <= 3.0) ++reached;
                if (r == g && g == b && r > 0) {
                    EXPECT_LE(d, 3.0) << "grey " << r;
                }
            }
    EXPECT_GE(reached, 2200);
    EXPECT_LE(worst, 55.0);
}

// Outside referee: lcms2 with a matrix-shaper profile of the same matrix
// and a 1.8 gamma, and its D50 XYZ to LAB.
TEST_F(ColourConversionTest, AgreesWithLcmsOnXyzLabAndRgbXyz) {
    cmsCIEXYZTRIPLE primaries;
    primaries.Red = {5921 / 16384.0, 2908 / 16384.0, 175 / 16384.0};
    primaries.Green = {6013 / 16384.0, 11973 / 16384.0, 1581 / 16384.0};
    primaries.Blue = {3863 / 16384.0, 1503 / 16384.0, 11759 / 16384.0};
    cmsHPROFILE rgbProfile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(rgbProfile, cmsSigDisplayClass);
    cmsSetColorSpace(rgbProfile, cmsSigRgbData);
    cmsSetPCS(rgbProfile, cmsSigXYZData);
    cmsWriteTag(rgbProfile, cmsSigRedColorantTag, &primaries.Red);
    cmsWriteTag(rgbProfile, cmsSigGreenColorantTag, &primaries.Green);
    cmsWriteTag(rgbProfile, cmsSigBlueColorantTag, &primaries.Blue);
    cmsWriteTag(rgbProfile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsWriteTag(rgbProfile, cmsSigRedTRCTag, gamma);
    cmsWriteTag(rgbProfile, cmsSigGreenTRCTag, gamma);
    cmsWriteTag(rgbProfile, cmsSigBlueTRCTag, gamma);
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    cmsHTRANSFORM toXyz = cmsCreateTransform(rgbProfile, TYPE_RGB_16, xyzProfile, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(toXyz, nullptr);
    double worstXyz = 0, worstLab = 0;
    for (int r = 0; r <= 65535; r += 8191)
        for (int g = 0; g <= 65535; g += 8191)
            for (int b = 0; b <= 65535; b += 8191) {
                const std::uint16_t rgb[3] = {std::uint16_t(r), std::uint16_t(g), std::uint16_t(b)};
                cmsCIEXYZ ref;
                cmsDoTransform(toXyz, rgb, &ref, 1);
                std::uint16_t xyz[3];
                RgbToXyz(rgb, xyz);
                const double ours[3] = {xyz[0] / 32768.0, xyz[1] / 32768.0, xyz[2] / 32768.0};
                worstXyz = std::max({worstXyz, std::fabs(ours[0] - ref.X), std::fabs(ours[1] - ref.Y),
                                     std::fabs(ours[2] - ref.Z)});
                cmsCIELab refLab;
                const cmsCIEXYZ exact = {ours[0], ours[1], ours[2]};
                cmsXYZ2Lab(cmsD50_XYZ(), &refLab, &exact);
                std::uint16_t lab[3];
                XyzToLab(xyz, lab);
                const double dl = lab[0] * 100.0 / 65535.0 - refLab.L, da = (lab[1] - 32768) / 256.0 - refLab.a,
                             db = (lab[2] - 32768) / 256.0 - refLab.b;
                worstLab = std::max(worstLab, std::sqrt(dl * dl + da * da + db * db));
            }
    cmsDeleteTransform(toXyz);
    cmsFreeToneCurve(gamma);
    cmsCloseProfile(rgbProfile);
    cmsCloseProfile(xyzProfile);
    // Sampled curves and 16-bit steps: within 0.005 of XYZ and 1.0 of LAB.
    EXPECT_LE(worstXyz, 0.005);
    EXPECT_LE(worstLab, 1.0);
}

TEST_F(ColourConversionTest, LabAndXyzRoundTrip) {
    for (const Rgb& rgb : {Rgb{65535, 0, 0}, Rgb{20000, 40000, 60000}, Rgb{65535, 65535, 65535}, Rgb{1000, 1000, 1000}}) {
        std::uint16_t lab[3], back[3];
        RgbToLab(rgb.data(), lab);
        LabToRgb(lab, back);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], rgb[i], 400) << i;
    }
    const std::uint16_t white[3] = {65535, 65535, 65535};
    std::uint16_t lab[3];
    RgbToLab(white, lab);
    EXPECT_NEAR(lab[0], 65535, 40);
    EXPECT_NEAR(lab[1], 32768, 64);
    EXPECT_NEAR(lab[2], 32768, 64);
}

}  // namespace
