// Type 1 and Type 42 font programs for PostScript jobs. Every offset read
// from a font file is checked against the file; a damaged file gives no
// program rather than a broken job.
#include "system/print/font_download.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "system/font/font.h"

namespace sys {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Glyph names of code page 1252 from 0x20; empty where the code page has no character.
const char* const kGlyphNames1252[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright",
    "asciicircum", "underscore",
    "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "",
    "Euro", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "", "Zcaron", "",
    "", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", "", "zcaron", "Ydieresis",
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters",
    "questiondown",
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
};

std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
std::uint16_t Be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]); }
void Put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void AppendHex(std::string& out, const std::uint8_t* data, std::size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
        if (i % 32 == 31) out += '\n';
    }
}

std::string Type1Program(const Bytes& file, std::string* reason) {
    if (file.size() > 2 && file[0] == 0x80) {  // segments: 0x80, kind, 32-bit little-endian length
        std::string out;
        std::size_t at = 0;
        while (at + 2 <= file.size() && file[at] == 0x80) {
            int kind = file[at + 1];
            if (kind == 3) return out;
            if (at + 6 > file.size()) break;
            std::uint32_t length = file[at + 2] | (file[at + 3] << 8) | (file[at + 4] << 16) | (std::uint32_t(file[at + 5]) << 24);
            at += 6;
            if (length > file.size() - at) break;
            if (kind == 1) {
                for (std::size_t i = 0; i < length; ++i) out += file[at + i] == '\r' ? '\n' : static_cast<char>(file[at + i]);
            } else if (kind == 2) {
                AppendHex(out, file.data() + at, length);
                out += '\n';
            } else {
                break;
            }
            at += length;
        }
        if (reason) *reason = "damaged Type 1 segments";
        return "";
    }
    // A font file whose encrypted part is bytes goes out with that part in
    // hexadecimal, which eexec reads as well: a job is lines of text.
    std::string text(file.begin(), file.end());
    const std::size_t eexec = text.find("eexec");
    if (eexec == std::string::npos) return text;
    std::size_t start = eexec + 5;
    while (start < text.size() && (text[start] == '\r' || text[start] == '\n' || text[start] == ' ' || text[start] == '\t'))
        ++start;
    const auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (start + 4 > text.size() || (hexDigit(text[start]) && hexDigit(text[start + 1]) && hexDigit(text[start + 2]) &&
                                    hexDigit(text[start + 3])))
        return text;  // already hexadecimal
    std::size_t end = text.find(std::string(64, '0'), start);
    if (end == std::string::npos) {
        if (reason) *reason = "damaged Type 1 font";
        return "";
    }
    // The line ending before the zeros that close the encrypted part.
    if (end > start && text[end - 1] == '\n') --end;
    if (end > start && text[end - 1] == '\r') --end;
    std::string out;
    for (std::size_t i = 0; i < start; ++i) out += text[i] == '\r' ? '\n' : text[i];
    if (out.empty() || out.back() != '\n') out += '\n';
    AppendHex(out, file.data() + start, end - start);
    out += '\n';
    for (std::size_t i = end; i < text.size(); ++i)
        if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r')) out += text[i] == '\r' ? '\n' : text[i];
    return out;
}

struct Table {
    std::uint32_t tag, checksum, offset, length;
};

std::string Type42Program(const Bytes& file, const std::string& path, const std::string& name, std::string* reason) {
    auto fail = [&](const char* why) {
        if (reason) *reason = why;
        return std::string();
    };
    if (file.size() < 12) return fail("not a font file");
    std::uint16_t count = Be16(file, 4);
    if (12 + std::size_t(count) * 16 > file.size()) return fail("damaged table directory");
    static const char* const kKept[] = {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};
    std::vector<Table> tables;
    std::map<std::string, Table> byTag;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::size_t at = 12 + std::size_t(i) * 16;
        Table t{Be32(file, at), Be32(file, at + 4), Be32(file, at + 8), Be32(file, at + 12)};
        if (t.offset > file.size() || t.length > file.size() - t.offset) return fail("damaged table directory");
        std::string tag(reinterpret_cast<const char*>(file.data() + at), 4);
        for (const char* kept : kKept)
            if (tag == kept) {
                tables.push_back(t);
                byTag[tag] = t;
            }
    }
    for (const char* needed : {"glyf", "head", "loca", "maxp", "hhea", "hmtx"})
        if (!byTag.count(needed)) return fail("a TrueType table is missing");
    const Table& head = byTag["head"];
    if (head.length < 54) return fail("damaged head table");
    bool longLoca = Be16(file, head.offset + 50) != 0;
    std::uint16_t unitsPerEm = Be16(file, head.offset + 18);
    if (unitsPerEm == 0) return fail("damaged head table");
    auto signedBe16 = [&](std::size_t at) { return static_cast<std::int16_t>(Be16(file, at)); };
    double box[4] = {signedBe16(head.offset + 36) / double(unitsPerEm), signedBe16(head.offset + 38) / double(unitsPerEm),
                     signedBe16(head.offset + 40) / double(unitsPerEm), signedBe16(head.offset + 42) / double(unitsPerEm)};

    // The new font file: the kept tables, each on a 4-byte boundary.
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
    Bytes sfnt;
    Put32(sfnt, 0x00010000);
    std::uint16_t n = static_cast<std::uint16_t>(tables.size());
    std::uint16_t power = 1, log = 0;
    while (power * 2 <= n) power = static_cast<std::uint16_t>(power * 2), ++log;
    Put16(sfnt, n);
    Put16(sfnt, static_cast<std::uint16_t>(power * 16));
    Put16(sfnt, log);
    Put16(sfnt, static_cast<std::uint16_t>(n * 16 - power * 16));
    std::uint32_t offset = 12 + n * 16u;
    std::vector<std::uint32_t> newOffsets;
    for (const Table& t : tables) {
        Put32(sfnt, t.tag);
        Put32(sfnt, t.checksum);
        Put32(sfnt, offset);
        Put32(sfnt, t.length);
        newOffsets.push_back(offset);
        offset += (t.length + 3) & ~3u;
    }
    // Break points: table starts, and glyph starts inside glyf, so that no
    // string of the sfnts array exceeds 65534 bytes.
    std::vector<std::uint32_t> breaks;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        breaks.push_back(newOffsets[i]);
        sfnt.insert(sfnt.end(), file.begin() + tables[i].offset, file.begin() + tables[i].offset + tables[i].length);
        while (sfnt.size() % 4) sfnt.push_back(0);
        if (tables[i].tag == 0x676C7966) {  // glyf
            const Table& loca = byTag["loca"];
            std::size_t entries = loca.length / (longLoca ? 4 : 2);
            for (std::size_t g = 0; g < entries; ++g) {
                std::uint32_t at = longLoca ? Be32(file, loca.offset + g * 4) : Be16(file, loca.offset + g * 2) * 2u;
                if (at < tables[i].length) breaks.push_back(newOffsets[i] + at);
            }
        }
    }
    breaks.push_back(static_cast<std::uint32_t>(sfnt.size()));
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    // Glyph indexes of the encoded characters.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::map<std::string, unsigned> glyphs;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        bool symbol = face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
        for (int c = 0x20; c <= 0xFF; ++c) {
            const char* glyphName = kGlyphNames1252[c - 0x20];
            if (!*glyphName) continue;
            unsigned index = symbol ? FT_Get_Char_Index(face, 0xF000 + c)
                                    : FT_Get_Char_Index(face, CodePage1252ToUnicode(static_cast<std::uint8_t>(c)));
            if (index && !glyphs.count(glyphName)) glyphs[glyphName] = index;
        }
    }
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);

    std::string out = "%!PS-TrueTypeFont\n11 dict begin\n/FontName /" + name + " def\n/FontType 42 def\n/PaintType 0 def\n"
                      "/FontMatrix [1 0 0 1 0 0] def\n";
    char line[160];
    std::snprintf(line, sizeof line, "/FontBBox [%.4f %.4f %.4f %.4f] def\n", box[0], box[1], box[2], box[3]);
    out += line;
    out += "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for\n";
    for (int c = 0x20; c <= 0xFF; ++c) {
        const char* glyphName = kGlyphNames1252[c - 0x20];
        if (*glyphName && glyphs.count(glyphName)) out += "dup " + std::to_string(c) + " /" + glyphName + " put\n";
    }
    out += "readonly def\n/CharStrings " + std::to_string(glyphs.size() + 1) + " dict dup begin\n/.notdef 0 def\n";
    for (const auto& [glyphName, index] : glyphs) out += "/" + glyphName + " " + std::to_string(index) + " def\n";
    out += "end readonly def\n/sfnts [\n";
    auto emit = [&](std::size_t from, std::size_t to) {
        out += "<";
        AppendHex(out, sfnt.data() + from, to - from);
        if ((to - from) % 2) out += "00";  // strings of odd length carry one more byte
        out += ">\n";
    };
    std::size_t start = 0;
    for (std::size_t b = 1; b < breaks.size(); ++b) {
        if (breaks[b] - start <= 65534) continue;
        if (breaks[b - 1] <= start) return fail("a glyph is too large");
        emit(start, breaks[b - 1]);
        start = breaks[b - 1];
        if (breaks[b] - start > 65534) return fail("a glyph is too large");
    }
    emit(start, sfnt.size());
    out += "] def\nFontName currentdict end definefont pop\n";
    return out;
}

// An OpenType font with PostScript outlines: its CFF data as a font set.
std::string CffProgram(const Bytes& file, const std::string& name, std::string* reason) {
    std::uint16_t count = Be16(file, 4);
    if (12 + std::size_t(count) * 16 > file.size()) {
        if (reason) *reason = "damaged table directory";
        return "";
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        std::size_t at = 12 + std::size_t(i) * 16;
        if (std::memcmp(file.data() + at, "CFF ", 4) != 0) continue;
        std::uint32_t offset = Be32(file, at + 8), length = Be32(file, at + 12);
        if (offset > file.size() || length > file.size() - offset) break;
        // The data section counts the StartData line's words and the bytes.
        const std::string start = "/" + name + " " + std::to_string(length) + " StartData ";
        return "/FontSetInit /ProcSet findresource begin\n%%BeginData: " + std::to_string(start.size() + length) +
               " Binary Bytes\n" + start + std::string(file.begin() + offset, file.begin() + offset + length) +
               "\n%%EndData\n";
    }
    if (reason) *reason = "no CFF data";
    return "";
}

}  // namespace

std::string MakeFontDownload(const std::string& path, const std::string& postScriptName, std::string* reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (reason) *reason = "the font file cannot be opened";
        return "";
    }
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string program;
    if (file.size() >= 4 && (Be32(file, 0) == 0x00010000 || Be32(file, 0) == 0x74727565))  // TrueType
        program = Type42Program(file, path, postScriptName, reason);
    else if (file.size() >= 12 && Be32(file, 0) == 0x4F54544F)  // "OTTO"
        program = CffProgram(file, postScriptName, reason);
    else if (file.size() >= 2 && (file[0] == 0x80 || (file[0] == '%' && file[1] == '!')))
        program = Type1Program(file, reason);
    else if (reason)
        *reason = "fonts of this format are not downloaded";
    if (program.empty()) return "";
    if (program.back() != '\n') program += '\n';
    return "%%BeginResource: font " + postScriptName + "\n" + program + "%%EndResource\n";
}

}  // namespace sys
