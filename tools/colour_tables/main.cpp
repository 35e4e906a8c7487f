// vctab: writes the colour tables of the program as resource source.
//
//   NLFN 1000-1002  the lightness, cube-root and gamma curves, 128 points each,
//                   sampled more densely where they bend, through the points
//                   the program relies on;
//   RGBC 10         the separation of the 16 x 16 x 16 RGB lattice into inks:
//                   each point is the inverse of the program's ink model
//                   (CMYK to RGB) under a black rule that puts black ink in
//                   as the point's brightest channel falls, refined to the
//                   nearest LAB colour the inks reach: within 3 units of LAB
//                   for the greys and the colours inside the inks' gamut,
//                   at most 55 for the saturated screen colours outside it;
//                   the published entries are kept as they are;
//   PAT 121-127     the seven grey dithers of the nine-level ladder of
//                   monochrome printers, ordered 8 x 8 dithers at the middle
//                   of each level's band.
//
// Usage: vctab out.vrs
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Point {
    long x;
    long y;
};

double CubeRootRule(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; }
double LightnessRule(double y) { return std::clamp((116.0 * CubeRootRule(y) - 16.0) / 100.0, 0.0, 1.0); }
double GammaRule(double x) { return std::pow(std::max(x, 0.0), 1.8); }

// 128 points: the fixed head and tail, the rest between them spaced by a
// power law so that they crowd where the curve bends (at the start).
std::vector<Point> SampleCurve(const std::vector<Point>& head, const std::vector<Point>& tail, double power,
                               double (*rule)(double)) {
    std::vector<Point> points(head);
    const long from = head.back().x, to = tail.front().x;
    const int inner = 128 - static_cast<int>(head.size() + tail.size());
    for (int k = 1; k <= inner; ++k) {
        long x = from + std::lround((to - from) * std::pow(static_cast<double>(k) / (inner + 1), power));
        x = std::max(x, points.back().x + 1);
        long y = std::lround(rule(x / 65536.0) * 65536.0);
        y = std::max(y, points.back().y);
        points.push_back({x, y});
    }
    for (const Point& p : tail) points.push_back(p);
    return points;
}

void WriteCurve(std::FILE* out, int id, const std::vector<Point>& points) {
    std::fprintf(out, "resource NLFN %d {\n  u32 %zu\n  pad 28\n", id, points.size());
    for (const Point& p : points) std::fprintf(out, "  i32 %ld %ld\n", p.x, p.y);
    std::fprintf(out, "}\n\n");
}

// The program's ink model in floating point: the absorption sums of cyan,
// magenta and yellow, then (1 - a)(1 - K) per channel.
std::array<double, 3> InkModel(const std::array<double, 4>& ink) {
    const double c = ink[0], m = ink[1], y = ink[2], k = ink[3];
    const double s = 1.0 / 65536.0;
    const double a = s * (65051 * c + 4096 * m - 8539 * c * m + 161 * c * y - 4096 * m * y + 8670 * c * m * y);
    const double b = s * (24484 * c + 64474 * m - 23809 * c * m + 6239 * c * y + 1114 * m * y - 6914 * c * m * y);
    const double d = s * (14712 * c + 33017 * m + 65536 * y - 14195 * c * m - 28941 * c * y - 36949 * m * y +
                          28422 * c * m * y);
    return {std::clamp((1 - a) * (1 - k), 0.0, 1.0), std::clamp((1 - b) * (1 - k), 0.0, 1.0),
            std::clamp((1 - d) * (1 - k), 0.0, 1.0)};
}

// Black ink by darkness of the brightest channel: none for a full channel,
// 112 of 255 at the middle grey, 229 at black.
double BlackRule(double darkness) { return 229.0 / 255.0 * std::pow(darkness, 0.94); }

// Cyan, magenta and yellow for a fixed black, by damped Newton steps on the
// ink model, kept inside 0 ... 1.
std::array<double, 4> Separate(const std::array<double, 3>& rgb) {
    const double darkness = 1.0 - std::max({rgb[0], rgb[1], rgb[2]});
    std::array<double, 4> ink = {1 - rgb[0], 1 - rgb[1], 1 - rgb[2], BlackRule(darkness)};
    for (int i = 0; i < 3; ++i) ink[i] = std::clamp(ink[i] - ink[3], 0.0, 1.0);
    for (int iteration = 0; iteration < 60; ++iteration) {
        const auto now = InkModel(ink);
        double jac[3][3];
        for (int j = 0; j < 3; ++j) {
            auto moved = ink;
            const double h = ink[j] < 0.999 ? 1e-4 : -1e-4;
            moved[j] += h;
            const auto there = InkModel(moved);
            for (int i = 0; i < 3; ++i) jac[i][j] = (there[i] - now[i]) / h;
        }
        double r[3];
        for (int i = 0; i < 3; ++i) r[i] = rgb[i] - now[i];
        // Solve jac * step = r by Cramer's rule; a singular step ends.
        auto det3 = [](double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double det = det3(jac);
        if (std::fabs(det) < 1e-12) break;
        for (int j = 0; j < 3; ++j) {
            double m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) m[i][k] = k == j ? r[i] : jac[i][k];
            ink[j] = std::clamp(ink[j] + 0.7 * det3(m) / det, 0.0, 1.0);
        }
    }
    return ink;
}

// The program's screen colour to CIE LAB (D50): a 1.8 gamma, its matrix
// and the CIE formulas.
std::array<double, 3> ToLab(const std::array<double, 3>& rgb) {
    double lin[3];
    for (int i = 0; i < 3; ++i) lin[i] = GammaRule(rgb[i]);
    const double x = (5921 * lin[0] + 6013 * lin[1] + 3863 * lin[2]) / 16384.0 / 0.9642;
    const double y = (2908 * lin[0] + 11973 * lin[1] + 1503 * lin[2]) / 16384.0;
    const double z = (175 * lin[0] + 1581 * lin[1] + 11759 * lin[2]) / 16384.0 / 0.8249;
    const double fx = CubeRootRule(x), fy = CubeRootRule(y), fz = CubeRootRule(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double LabError(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Refines the first `inks` inks toward the nearest colour in LAB that the
// inks reach, by shrinking coordinate steps; answers the distance left.
double RefineInLab(const std::array<double, 3>& rgb, std::array<double, 4>* ink, int inks) {
    const auto goal = ToLab(rgb);
    double best = LabError(ToLab(InkModel(*ink)), goal);
    for (double step = 0.125; step > 1e-4; step /= 2) {
        for (bool improved = true; improved;) {
            improved = false;
            for (int j = 0; j < inks; ++j)
                for (double sign : {1.0, -1.0}) {
                    auto trial = *ink;
                    trial[j] = std::clamp(trial[j] + sign * step, 0.0, 1.0);
                    const double e = LabError(ToLab(InkModel(trial)), goal);
                    if (e < best - 1e-9) {
                        best = e;
                        *ink = trial;
                        improved = true;
                    }
                }
        }
    }
    return best;
}

struct Published {
    int r, g, b;
    int ink[4];
};
constexpr Published kPublished[] = {
    {0, 0, 0, {195, 153, 137, 229}}, {15, 15, 15, {0, 0, 0, 0}},   {15, 0, 0, {0, 254, 252, 0}},
    {0, 15, 0, {197, 1, 255, 1}},    {0, 0, 15, {254, 244, 0, 0}}, {15, 15, 0, {0, 0, 254, 0}},
    {8, 8, 8, {12, 8, 6, 112}},
};

void WriteSeparationTable(std::FILE* out) {
    std::vector<std::array<int, 4>> entries(4096);
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b) {
                const std::array<double, 3> rgb = {r * 4369 / 65535.0, g * 4369 / 65535.0, b * 4369 / 65535.0};
                // The black rule holds wherever the other inks can make up
                // the colour; where they cannot, black moves too.
                auto ink = Separate(rgb);
                if (RefineInLab(rgb, &ink, 3) > 1.0) RefineInLab(rgb, &ink, 4);
                auto& e = entries[r * 256 + g * 16 + b];
                for (int i = 0; i < 4; ++i) e[i] = static_cast<int>(std::lround(ink[i] * 255.0));
            }
    for (const Published& p : kPublished) {
        auto& e = entries[p.r * 256 + p.g * 16 + p.b];
        for (int i = 0; i < 4; ++i) e[i] = p.ink[i];
    }
    std::fprintf(out, "resource RGBC 10 {\n");
    for (int row = 0; row < 4096; row += 16) {
        std::fprintf(out, "  bytes \"");
        for (int i = row; i < row + 16; ++i)
            for (int v : entries[i]) std::fprintf(out, "%02X", v);
        std::fprintf(out, "\"\n");
    }
    std::fprintf(out, "}\n\n");
}

void WriteDithers(std::FILE* out) {
    static const int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                                     {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                     {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                     {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
    // The nine-level ladder's thresholds in percent; pattern n covers the
    // band from threshold n to threshold n + 1.
    static const double kThresholds[] = {0, 4, 22, 40, 56, 70, 82, 92, 100};
    for (int level = 1; level <= 7; ++level) {
        const double middle = (kThresholds[level] + kThresholds[level + 1]) / 2.0;
        const int dots = static_cast<int>(std::lround(middle * 64.0 / 100.0));
        std::fprintf(out, "resource PAT %d { bytes \"", 120 + level);
        for (int row = 0; row < 8; ++row) {
            int byte = 0;
            for (int column = 0; column < 8; ++column)
                if (kBayer[row][column] < dots) byte |= 0x80 >> column;
            std::fprintf(out, "%02X", byte);
        }
        std::fprintf(out, "\" }\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vctab out.vrs\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by vctab (tools/colour_tables); do not edit.\n\n");
    WriteCurve(out, 1000,
               SampleCurve({{0, 0}, {4, 37}, {16, 147}}, {{64508, 65136}, {65536, 65536}}, 2.2, LightnessRule));
    // The cube-root rule is a straight line below its knee: one point there.
    const long knee = 580;
    WriteCurve(out, 1001,
               SampleCurve({{-1161, 0}, {-1153, 64}, {knee, std::lround(CubeRootRule(knee / 65536.0) * 65536.0)}},
                           {{131072, 82570}}, 2.0, CubeRootRule));
    WriteCurve(out, 1002,
               SampleCurve({{0, 0}, {196, 2}, {450, 8}}, {{64916, 64425}, {65535, 65535}}, 1.6, GammaRule));
    WriteSeparationTable(out);
    WriteDithers(out);
    return std::fclose(out) == 0 ? 0 : 1;
}
