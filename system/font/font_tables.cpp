#include "system/font/font_tables.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "system/font/font.h"

namespace sys {
namespace {

FT_Library TableLibrary() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

}  // namespace

bool ReadFontTable(const std::string& family, bool bold, bool italic, uint32_t tag, std::vector<uint8_t>& out) {
    out.clear();
    FontFaceInfo info;
    if (!FindFontFace(family, bold, italic, &info) || info.path.empty() || !TableLibrary()) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(TableLibrary(), info.path.c_str(), 0, &face) != 0 || !face) return false;
    bool ok = false;
    FT_ULong length = 0;
    if (FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0) {
        out.resize(length);
        ok = FT_Load_Sfnt_Table(face, tag, 0, out.data(), &length) == 0;
        if (!ok) out.clear();
    }
    FT_Done_Face(face);
    return ok;
}

}  // namespace sys
