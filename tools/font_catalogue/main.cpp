// vfontcat: builds the font information catalogue from AFM files.
//
//   vfontcat <AFM folder> <output folder>
//
// Writes finf0.bin (the name index), finf2.bin (one 46-byte record per name,
// in the same order) and font_catalogue.vrs, which holds them as FINF 0 and
// FINF 2. Each font is listed under its own PostScript name and, for the
// base fonts of PostScript printers, under the standard name it replaces.
// Records: flag word 0x4000 for a symbol font (its own encoding), 0x8000 for
// an upright text font; face class 0x04 italic, else 0x02; heights in
// 1/4096 em: the ascender (top of "d"), the cap height, the top of the font
// box; left side bearings of 0-9 and A-Z in 1/256 em. The published rows of
// a few standard names are kept as they are.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Record {
    std::uint16_t flags = 0;
    std::uint8_t faceClass = 0;
    std::uint16_t heights[3] = {};
    std::int8_t bearings[36] = {};
};

const std::map<std::string, std::string> kStandardNames = {
    {"C059-Roman", "NewCenturySchlbk-Roman"},        {"C059-Italic", "NewCenturySchlbk-Italic"},
    {"C059-Bold", "NewCenturySchlbk-Bold"},          {"C059-BdIta", "NewCenturySchlbk-BoldItalic"},
    {"D050000L", "ZapfDingbats"},                    {"NimbusMonoPS-Regular", "Courier"},
    {"NimbusMonoPS-Bold", "Courier-Bold"},           {"NimbusMonoPS-Italic", "Courier-Oblique"},
    {"NimbusMonoPS-BoldItalic", "Courier-BoldOblique"}, {"NimbusRoman-Regular", "Times-Roman"},
    {"NimbusRoman-Bold", "Times-Bold"},              {"NimbusRoman-Italic", "Times-Italic"},
    {"NimbusRoman-BoldItalic", "Times-BoldItalic"},  {"NimbusSans-Regular", "Helvetica"},
    {"NimbusSans-Bold", "Helvetica-Bold"},           {"NimbusSans-Italic", "Helvetica-Oblique"},
    {"NimbusSans-BoldItalic", "Helvetica-BoldOblique"}, {"NimbusSansNarrow-Regular", "Helvetica-Narrow"},
    {"NimbusSansNarrow-Bold", "Helvetica-Narrow-Bold"}, {"NimbusSansNarrow-Oblique", "Helvetica-Narrow-Oblique"},
    {"NimbusSansNarrow-BoldOblique", "Helvetica-Narrow-BoldOblique"}, {"P052-Roman", "Palatino-Roman"},
    {"P052-Italic", "Palatino-Italic"},              {"P052-Bold", "Palatino-Bold"},
    {"P052-BoldItalic", "Palatino-BoldItalic"},      {"StandardSymbolsPS", "Symbol"},
    {"URWBookman-Light", "Bookman-Light"},           {"URWBookman-LightItalic", "Bookman-LightItalic"},
    {"URWBookman-Demi", "Bookman-Demi"},             {"URWBookman-DemiItalic", "Bookman-DemiItalic"},
    {"URWGothic-Book", "AvantGarde-Book"},           {"URWGothic-BookOblique", "AvantGarde-BookOblique"},
    {"URWGothic-Demi", "AvantGarde-Demi"},           {"URWGothic-DemiOblique", "AvantGarde-DemiOblique"},
    {"Z003-MediumItalic", "ZapfChancery-MediumItalic"},
};

// The published rows: {flags, class, heights}.
struct Published {
    std::uint16_t flags;
    std::uint8_t faceClass;
    std::uint16_t heights[3];
    bool hasHeights;
};
const std::map<std::string, Published> kPublished = {
    {"Helvetica", {0x8004, 0x02, {2903, 2986, 3849}, true}},
    {"Times-Roman", {0x8000, 0x02, {2770, 2712, 3654}, true}},
    {"Courier", {0x8000, 0x02, {2538, 2302, 3248}, true}},
};

std::uint16_t EmUnits(double afm) { return static_cast<std::uint16_t>(std::lround(std::max(0.0, afm) * 4096.0 / 1000.0)); }

const char* const kDigitNames[10] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

bool ReadAfm(const fs::path& path, std::string* name, Record* record) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line, encoding;
    double italicAngle = 0, capHeight = 0, boxTop = 0, ascender = 0;
    std::map<std::string, double> leftBearings;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "FontName") words >> *name;
        else if (key == "EncodingScheme") words >> encoding;
        else if (key == "ItalicAngle") words >> italicAngle;
        else if (key == "CapHeight") words >> capHeight;
        else if (key == "FontBBox") {
            double l, b, r;
            words >> l >> b >> r >> boxTop;
        } else if (key == "C") {
            // C code ; WX w ; N name ; B llx lly urx ury ;
            std::string glyph;
            double llx = 0, ury = 0;
            bool box = false;
            for (std::string part; std::getline(words, part, ';');) {
                std::istringstream field(part);
                std::string tag;
                field >> tag;
                if (tag == "N") field >> glyph;
                else if (tag == "B") {
                    double lly, urx;
                    field >> llx >> lly >> urx >> ury;
                    box = true;
                }
            }
            if (!box) continue;
            leftBearings[glyph] = llx;
            if (glyph == "d") ascender = ury;
        }
    }
    if (name->empty()) return false;
    const bool symbol = encoding == "FontSpecific";
    record->flags = symbol ? 0x4000 : italicAngle == 0 ? 0x8000 : 0x0000;
    record->faceClass = italicAngle == 0 ? 0x02 : 0x04;
    record->heights[0] = EmUnits(ascender);
    record->heights[1] = EmUnits(capHeight);
    record->heights[2] = EmUnits(boxTop);
    for (int i = 0; i < 36; ++i) {
        const std::string glyph = i < 10 ? kDigitNames[i] : std::string(1, static_cast<char>('A' + i - 10));
        auto it = leftBearings.find(glyph);
        if (it == leftBearings.end()) continue;
        const long v = std::lround(it->second * 256.0 / 1000.0);
        record->bearings[i] = static_cast<std::int8_t>(std::clamp(v, -128L, 127L));
    }
    return true;
}

int BucketOf(const std::string& name) {
    const auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(name[0]) - 'A');
    return b > 25 ? 25 : b;
}

template <typename T>
void Put(std::vector<std::uint8_t>& out, T value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vfontcat <AFM folder> <output folder>\n");
        return 2;
    }
    std::vector<std::pair<std::string, Record>> fonts;
    std::error_code error;
    for (const auto& file : fs::directory_iterator(argv[1], error)) {
        if (file.path().extension() != ".afm") continue;
        std::string name;
        Record record;
        if (!ReadAfm(file.path(), &name, &record)) {
            std::fprintf(stderr, "vfontcat: %s is no AFM file\n", file.path().c_str());
            return 1;
        }
        fonts.push_back({name, record});
        if (auto it = kStandardNames.find(name); it != kStandardNames.end()) fonts.push_back({it->second, record});
    }
    if (error || fonts.empty()) {
        std::fprintf(stderr, "vfontcat: no AFM files in %s\n", argv[1]);
        return 1;
    }
    for (auto& [name, record] : fonts) {
        auto it = kPublished.find(name);
        if (it == kPublished.end()) continue;
        record.flags = it->second.flags;
        record.faceClass = it->second.faceClass;
        if (it->second.hasHeights) std::copy(std::begin(it->second.heights), std::end(it->second.heights), record.heights);
    }
    std::sort(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
        const int ba = BucketOf(a.first), bb = BucketOf(b.first);
        if (ba != bb) return ba < bb;
        return strcasecmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    std::vector<std::uint8_t> names;
    std::uint32_t offsets[26];
    std::uint16_t firsts[26];
    std::uint32_t offset = 158;
    std::size_t next = 0;
    for (int b = 0; b < 26; ++b) {
        offsets[b] = offset;
        firsts[b] = static_cast<std::uint16_t>(next);
        for (; next < fonts.size() && BucketOf(fonts[next].first) == b; ++next) {
            names.insert(names.end(), fonts[next].first.begin(), fonts[next].first.end());
            names.push_back(0);
            offset += static_cast<std::uint32_t>(fonts[next].first.size() + 1);
        }
    }
    std::vector<std::uint8_t> index;
    for (std::uint32_t o : offsets) Put(index, o);
    for (std::uint16_t f : firsts) Put(index, f);
    Put(index, static_cast<std::uint16_t>(fonts.size()));
    index.insert(index.end(), names.begin(), names.end());
    std::vector<std::uint8_t> records;
    for (const auto& [name, r] : fonts) {
        Put(records, r.flags);
        Put(records, r.faceClass);
        Put(records, std::uint8_t{0});
        for (std::uint16_t h : r.heights) Put(records, h);
        for (std::int8_t v : r.bearings) Put(records, v);
    }
    const fs::path out = argv[2];
    fs::create_directories(out, error);
    std::ofstream vrs(out / "font_catalogue.vrs");
    vrs << "// Made by vfontcat from the installed AFM files.\n"
           "resource FINF 0 file \"finf0.bin\"\n"
           "resource FINF 2 file \"finf2.bin\"\n";
    if (!WriteFile(out / "finf0.bin", index) || !WriteFile(out / "finf2.bin", records) || !vrs) {
        std::fprintf(stderr, "vfontcat: cannot write to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
