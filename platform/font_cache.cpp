// The font cache and family data, measured from the faces system/font opens.
#include "platform/font_cache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "system/draw/text.h"
#include "system/font/font.h"

namespace {


Handle gCache = kNoHandle;   // Handle[24], most recently used first
Handle gHeldFamilyData = kNoHandle;
std::int16_t gHeldNumber = 0;

Handle* Slots() { return DerefHandleAs<Handle>(gCache); }
SystemFontCacheEntry* Entry(int slot) { return DerefHandleAs<SystemFontCacheEntry>(Slots()[slot]); }

std::int16_t ValidNumber(std::int16_t number) {
    return number >= 1 && number <= CountFontFamilies() ? number : GetDefaultFontNumber();
}

void FreeEntry(Handle entry) {
    auto* e = DerefHandleAs<SystemFontCacheEntry>(entry);
    if (e) {
        if (e->font) sys::DeleteDrawingObject(e->font);
        DisposeHandleAndClear(&e->familyData);
        DisposeHandleAndClear(&e->doubleByteWidths);
    }
    FreeHandle(entry);
}

std::shared_ptr<sys::FontFace> OpenFace(std::int16_t number, int style) {
    FontFamilyRecord record{};
    if (!GetFontFamilyRecord(number, &record)) return nullptr;
    return sys::OpenFontFace(record.familyName, style & 1, style & 2);
}

// A style's widths as the system gives them, measured at the em (at most
// the largest size the system makes).
struct StyleWidths {
    bool ok = false;
    std::int32_t size = 0;
    std::int32_t widths[256] = {};
    std::int32_t average = 0;
};

StyleWidths MeasureStyle(const FontFamilyRecord& record, int style, std::int32_t em, int first, int last) {
    StyleWidths out;
    sys::LogicalFont logical;
    std::memcpy(logical.faceName, record.familyName, sys::kFaceNameSize - 1);
    logical.charSet = static_cast<std::uint8_t>(record.bits >> kFontCharSetShift);
    out.size = std::clamp<std::int32_t>(em, 1, 4096);
    logical.height = -out.size;
    logical.weight = (style & 1) ? 700 : 400;
    logical.italic = (style & 2) ? 1 : 0;
    sys::DrawObject font = sys::NewFontFromRecord(logical);
    if (!font) return out;
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    sys::DrawObject previous = sys::SelectDrawingObject(screen, font);
    sys::TextMetrics metrics;
    out.ok = previous && sys::GetContextTextMetrics(screen, &metrics) &&
             sys::GetCharWidthsOf(screen, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last),
                                  out.widths + first);
    out.average = out.ok ? metrics.aveCharWidth : 0;
    if (previous) sys::SelectDrawingObject(screen, previous);
    sys::DeleteContext(screen);
    sys::DeleteDrawingObject(font);
    return out;
}

Handle MakeFamilyData(std::int16_t number) {
    FontFamilyRecord record{};
    if (!GetFontFamilyRecord(number, &record)) return kNoHandle;
    std::shared_ptr<sys::FontFace> regular = OpenFace(number, 0);
    if (!regular) return kNoHandle;
    const sys::FontDesignMetrics& m = regular->Metrics();
    std::int32_t em = m.unitsPerEm ? m.unitsPerEm : 1000;
    int first = 255, last = 0;
    for (int c = 0; c < 256; ++c) {
        if (regular->HasChar(static_cast<std::uint8_t>(c))) {
            first = std::min(first, c);
            last = std::max(last, c);
        }
    }
    if (first > last) first = last = 32;
    std::vector<std::uint8_t> data(sizeof(FontFamilyDataHeader));
    auto put16 = [&](std::int32_t v) {
        std::uint16_t u = static_cast<std::uint16_t>(v);
        data.push_back(static_cast<std::uint8_t>(u));
        data.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    std::vector<int> styles;
    for (int s = 0; s < 4; ++s)
        if (record.styles & (1 << s)) styles.push_back(s);
    put16(static_cast<std::int32_t>(styles.size()) - 1);
    std::vector<std::pair<int, std::vector<sys::FontFace::KernPair>>> kerning;
    std::int32_t widest = 0;
    for (int s : styles) {
        std::shared_ptr<sys::FontFace> face = s == 0 ? regular : OpenFace(number, s);
        if (!face) face = regular;
        std::int32_t faceEm = face->Metrics().unitsPerEm ? face->Metrics().unitsPerEm : em;
        put16(s);
        StyleWidths measured = MeasureStyle(record, s, em, first, last);
        for (int c = first; c <= last; ++c) {
            std::int32_t advance;
            std::int32_t unitsPerEm = em;
            if (measured.ok) {
                advance = measured.widths[c];
                unitsPerEm = measured.size;
            } else {
                advance = face->AdvanceUnits(static_cast<std::uint8_t>(c));
                unitsPerEm = faceEm;
            }
            widest = std::max(widest, static_cast<std::int32_t>(std::int64_t(advance) * em / unitsPerEm));
            put16(EmFraction(advance, unitsPerEm));
        }
        // The width the system gives missing characters.
        if (measured.ok) put16(EmFraction(measured.average, measured.size));
        else put16(EmFraction(face->Metrics().averageWidth, faceEm));
        put16(0);
        std::vector<sys::FontFace::KernPair> pairs = face->KerningPairs();
        for (auto& p : pairs) p.amount = p.amount * em / faceEm;
        if (!pairs.empty()) kerning.push_back({s, pairs});
    }
    FontFamilyDataHeader header{};
    header.flags = m.fixedPitch ? 0x9000 : 0x1000;
    header.fontNumber = number;
    header.firstChar = static_cast<std::uint16_t>(first);
    header.lastChar = static_cast<std::uint16_t>(last);
    header.ascent = EmFraction(m.ascent, em);
    header.descent = EmFraction(-m.descent, em);
    header.leading = EmFraction(m.lineGap, em);
    header.widestWidth = EmFraction(m.fixedPitch ? m.averageWidth : std::max(widest, m.maxAdvance), em);
    header.widthTableOffset = sizeof(FontFamilyDataHeader);
    if (!kerning.empty()) {
        header.kerningTableOffset = static_cast<std::uint32_t>(data.size());
        put16(static_cast<std::int32_t>(kerning.size()) - 1);
        for (auto& [style, pairs] : kerning) {
            std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first < b.first : a.second < b.second;
            });
            std::size_t count = std::min<std::size_t>(pairs.size(), 0xFFFF);
            put16(style);
            put16(static_cast<std::int32_t>(count));
            for (std::size_t i = 0; i < count; ++i) {
                data.push_back(pairs[i].first);
                data.push_back(pairs[i].second);
                put16(EmFraction(pairs[i].amount, em));
            }
        }
    }
    std::memcpy(data.data(), &header, sizeof header);
    Handle handle = kNoHandle;
    CopyBytesToNewHandle(data.data(), &handle, static_cast<std::int32_t>(data.size()));
    return handle;
}

Handle FamilyDataResource(std::int32_t id, const char* name) {
    std::int16_t number = name ? FontNumberOfName(name) : static_cast<std::int16_t>(id);
    if (number < 1 || number > CountFontFamilies()) return kNoHandle;
    return BuildFontFamilyData(number);
}

// The system's widths of the entry's font in whole pixels, as 16.16 values
// (0 outside the font's first to last character), and its average width.
std::int32_t FillWidths(SystemFontCacheEntry& e, sys::DrawObject font) {
    std::memset(e.widths, 0, sizeof e.widths);
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    sys::DrawObject previous = sys::SelectDrawingObject(screen, font);
    sys::TextMetrics metrics;
    std::int32_t pixels[256] = {};
    std::int32_t average = 0;
    if (previous && sys::GetContextTextMetrics(screen, &metrics) && sys::GetCharWidthsOf(screen, 0, 255, pixels)) {
        for (int c = metrics.firstChar; c <= metrics.lastChar; ++c)
            e.widths[c] = static_cast<Fixed>(std::clamp(pixels[c], 0, 32767) << 16);
        average = metrics.aveCharWidth;
    }
    if (previous) sys::SelectDrawingObject(screen, previous);
    sys::DeleteContext(screen);
    return average;
}

}  // namespace

std::int16_t EmFraction(std::int32_t units, std::int32_t em) {
    if (em <= 0) return 0;
    std::int64_t value = static_cast<std::int64_t>(units) * 65536 / em;  // truncated toward zero
    return static_cast<std::int16_t>(value >> 4);
}

void InitFontCache() {
    if (gCache == kNoHandle) gCache = AllocateHandleClear(kFontCacheSlots * sizeof(Handle));
    SetFontFamilyResourceMaker(FamilyDataResource);
}

void EmptyFontCache() {
    if (gCache != kNoHandle) {
        for (int i = 0; i < kFontCacheSlots; ++i) {
            if (Slots()[i]) FreeEntry(Slots()[i]);
            Slots()[i] = kNoHandle;
        }
    }
    DisposeHandleAndClear(&gHeldFamilyData);
    gHeldNumber = 0;
}

void ShutdownFonts() {
    EmptyFontCache();
    DisposeHandleAndClear(&gCache);
    SetFontFamilyResourceMaker(nullptr);
    FreeFontTable();
}

Handle GetFontCache() { return gCache; }

bool GetFontCacheEntry(int slot, SystemFontCacheEntry* entry) {
    if (gCache == kNoHandle || slot < 0 || slot >= kFontCacheSlots || !Slots()[slot]) return false;
    if (entry) *entry = *Entry(slot);
    return true;
}

sys::DrawObject FindCachedSystemFont(std::int16_t number, std::int16_t face, std::int16_t size, Fixed scale) {
    if (gCache == kNoHandle) return 0;
    for (int i = 0; i < kFontCacheSlots; ++i) {
        Handle h = Slots()[i];
        if (!h) continue;
        SystemFontCacheEntry* e = Entry(i);
        if (e->fontNumber == number && e->face == face && e->size == size && e->scale == scale) {
            std::memmove(Slots() + 1, Slots(), static_cast<std::size_t>(i) * sizeof(Handle));
            Slots()[0] = h;
            return e->font;
        }
    }
    return 0;
}

sys::DrawObject AddCachedSystemFont(const sys::LogicalFont& font, std::int16_t number, std::uint16_t, Fixed scale) {
    if (gCache == kNoHandle) InitFontCache();
    if (gCache == kNoHandle) return 0;
    // The last entry leaves; its family data is kept when it is of this number.
    Handle reused = kNoHandle;
    if (Handle last = Slots()[kFontCacheSlots - 1]) {
        SystemFontCacheEntry* e = Entry(kFontCacheSlots - 1);
        if (e->fontNumber == number) {
            reused = e->familyData;
            e->familyData = kNoHandle;
        }
        FreeEntry(last);
        Slots()[kFontCacheSlots - 1] = kNoHandle;
    }
    Handle entry = AllocateHandleClear(sizeof(SystemFontCacheEntry));
    if (entry == kNoHandle) {
        DisposeHandleAndClear(&reused);
        return 0;
    }
    std::memmove(Slots() + 1, Slots(), (kFontCacheSlots - 1) * sizeof(Handle));
    Slots()[0] = entry;
    SystemFontCacheEntry& e = *Entry(0);
    e.fontNumber = number;
    e.face = static_cast<std::int16_t>((font.weight >= 700 ? kFaceBold : 0) | (font.italic ? kFaceItalic : 0));
    e.size = static_cast<std::int16_t>(font.height < 0 ? -font.height : font.height);
    e.scale = scale;
    if (reused) {
        e.familyData = reused;
    } else {
        Handle data = BuildFontFamilyData(number);
        Handle copy = kNoHandle;
        if (data) CopyBytesToNewHandle(DerefHandle(data), &copy, GetHandleSize(data));
        Entry(0)->familyData = copy;
    }
    sys::DrawObject made = sys::NewFontFromRecord(font);
    std::int32_t average = made ? FillWidths(*Entry(0), made) : 0;
    if (made && scale != kFixedOne && scale != 0) {
        // Horizontally scaled: made again at the average width times the
        // scale; the widths stay those of the unscaled font.
        sys::LogicalFont scaled = font;
        scaled.width = FixedRoundToInt(FixedMultiply(average << 16, scale));
        if (scaled.width != 0) {
            sys::DeleteDrawingObject(made);
            made = sys::NewFontFromRecord(scaled);
        }
    }
    Entry(0)->font = made;
    return Entry(0)->font;
}

sys::DrawObject SelectFontIntoDC(sys::DeviceContext dc, std::int16_t number, std::int16_t face, std::int16_t size,
                                 Fixed scale) {
    if (size == 0) size = GetDefaultTextSize();
    if (scale == 0) scale = kFixedOne;
    face = static_cast<std::int16_t>(face & (kFaceBold | kFaceItalic));
    number = ValidNumber(number);
    FontFamilyRecord record{};
    if (!GetFontFamilyRecord(number, &record)) return sys::GetStockDrawingObject(sys::kStockDeviceDefaultFont);
    if (size == kSizeFromEm) {
        std::int32_t em = static_cast<std::int32_t>(record.bits & kFontEmSizeMask);
        size = static_cast<std::int16_t>(em ? std::min(em, 32767) : 1000);
    }
    sys::DrawObject font = FindCachedSystemFont(number, face, size, scale);
    if (!font) {
        sys::LogicalFont logical;
        std::memcpy(logical.faceName, record.familyName, sys::kFaceNameSize - 1);
        logical.charSet = static_cast<std::uint8_t>(record.bits >> kFontCharSetShift);
        logical.outPrecision = record.technology == kFontTechnologyType1 ? 5 : 7;
        logical.clipPrecision = 16;
        logical.height = -size;
        logical.weight = (face & kFaceBold) ? 700 : 400;
        logical.italic = (face & kFaceItalic) ? 1 : 0;
        font = AddCachedSystemFont(logical, number, record.technology, scale);
    }
    if (!font) return sys::GetStockDrawingObject(sys::kStockDeviceDefaultFont);
    return sys::SelectDrawingObject(dc, font);
}

Handle BuildFontFamilyData(std::int16_t number) {
    number = ValidNumber(number);
    if (gCache != kNoHandle) {
        for (int i = 0; i < kFontCacheSlots; ++i)
            if (Slots()[i] && Entry(i)->fontNumber == number && Entry(i)->familyData) return Entry(i)->familyData;
    }
    if (gHeldFamilyData && gHeldNumber == number) return gHeldFamilyData;
    DisposeHandleAndClear(&gHeldFamilyData);
    gHeldFamilyData = MakeFamilyData(number);
    gHeldNumber = gHeldFamilyData ? number : 0;
    return gHeldFamilyData;
}

Handle BuildDoubleByteWidths(std::int16_t) { return kNoHandle; }

std::int16_t ScriptOfCharacterSet(std::uint8_t charSet) {
    switch (charSet) {
        case 128: return 1;
        case 129:
        case 130: return 3;
        case 134: return 25;
        case 136: return 2;
        case 161: return 6;
        case 177: return 5;
        case 178: return 4;
        case 186:
        case 238: return 29;
        case 204: return 7;
        case 222: return 21;
        default: return 0;
    }
}

std::int16_t GetFontScriptCode(std::int16_t number) {
    if (number == 0) number = GetDefaultFontNumber();
    FontFamilyRecord record{};
    if (!GetFontFamilyRecord(number, &record)) return 0;
    return ScriptOfCharacterSet(static_cast<std::uint8_t>(record.bits >> kFontCharSetShift));
}

std::int32_t GetScriptSystemInfo(std::int16_t script, std::int16_t selector) {
    if (selector == 4) return script == 0 ? 255 : 0;  // no East Asian writing system is installed here
    if (selector == 12 || selector == 14) {
        if (script == 0) {
            std::int16_t number = FontNumberOfName("Arial");
            if (!number) number = FontNumberOfName(sys::ResolveFontFamily("Arial").c_str());
            return number ? number : GetDefaultFontNumber();
        }
        if (script != 1 && script != 2 && script != 3 && script != 25) return 0;
        // The first horizontal family of the script, else the default font.
        for (std::int16_t number = 1; number <= CountFontFamilies(); ++number) {
            FontFamilyRecord record{};
            if (GetFontFamilyRecord(number, &record) && record.familyName[0] != '@' &&
                ScriptOfCharacterSet(static_cast<std::uint8_t>(record.bits >> kFontCharSetShift)) == script)
                return number;
        }
        return GetDefaultFontNumber();
    }
    return 0;
}

bool FindVerticalFontFamily(std::int16_t* number) {
    if (!number) return false;
    char name[kFontFamilyNameSize];
    GetFontNameByNumber(*number, name);
    if (!name[0]) return false;
    if (name[0] == '@') return true;
    std::string vertical = std::string("@") + name;
    std::int16_t found = FontNumberOfName(vertical.c_str());
    FontFamilyRecord record{};
    if (found && GetFontFamilyRecord(found, &record) && ScriptOfCharacterSet(static_cast<std::uint8_t>(record.bits >> kFontCharSetShift)) != 0) {
        *number = found;
        return true;
    }
    return false;
}
