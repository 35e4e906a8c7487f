// Writes the seeds that the program itself makes: metafiles recorded with
// bitmaps and regions, a run-length bitmap of its own compressor, record
// pools, a new preferences file, settings.txt and window placements, and
// the byte-order forms its tests document. Deterministic.
//
//     write_fuzz_seeds CORPUS_DIR SOURCE_DIR
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colour/colour_conversion.h"
#include "platform/dib.h"
#include "platform/memory.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "shell/preferences_file.h"
#include "system/display/display.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"
#include "system/module/module.h"
#include "system/settings/settings.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/colour/library_fixtures.h"
#include "tests/program_resources.h"
#include "ui/preferences_store.h"
#include "ui/window_placement.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

fs::path gCorpus;

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(gCorpus / target);
    std::ofstream out(gCorpus / target / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes Prefixed(std::uint8_t first, const Bytes& rest) {
    Bytes out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// A 4-bit image of stripes and a block, its header and colours, then its
// rows as the program's run-length compressor writes them.
Bytes RunLengthBitmap() {
    sys::BitmapInfoHeader h;
    h.width = 23;
    h.height = 9;
    h.bitCount = 4;
    h.clrUsed = 16;
    const std::size_t rowBytes = sys::DibRowBytes(h.width, 4);
    Bytes pixels(rowBytes * h.height, 0);
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x) {
            const std::uint8_t v = static_cast<std::uint8_t>(x < 8 ? (y & 1) * 5 : x < 15 ? 9 : (x + y) & 15);
            std::uint8_t& b = pixels[rowBytes * y + x / 2];
            b = static_cast<std::uint8_t>(x & 1 ? (b & 0xF0) | v : (b & 0x0F) | v << 4);
        }
    Bytes stream(pixels.size() * 2 + 64);
    std::uint32_t compression = 0;
    const std::int32_t length = CompressDibRle(pixels.data(), h, stream.data(), std::int32_t(stream.size()), &compression);
    stream.resize(std::size_t(std::max(length, 0)));
    h.compression = compression;
    h.sizeImage = std::uint32_t(stream.size());
    Bytes out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t c[4] = {std::uint8_t(i * 16), std::uint8_t(255 - i * 16), std::uint8_t(i * 8), 0};
        out.insert(out.end(), c, c + 4);
    }
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Drawing recorded as a metafile: bitmaps stretched and copied, regions
// filled and used as the clip, a pattern brush from a bitmap.
Bytes RecordedMetafile(const Bytes& packedRle) {
    sys::DeviceContext dc = sys::NewMetafileContext();
    // An 8-bit bitmap of a few colours, drawn stretched and at its size.
    sys::BitmapInfoHeader h;
    h.width = 12;
    h.height = 6;
    h.bitCount = 8;
    h.clrUsed = 4;
    const sys::RgbQuad colors[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};
    Bytes packed(sizeof h + sizeof colors);
    std::memcpy(packed.data(), &h, sizeof h);
    std::memcpy(packed.data() + sizeof h, colors, sizeof colors);
    Bytes rows(sys::DibRowBytes(12, 8) * 6);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::uint8_t((i / 3) % 4);
    sys::DibDescription dib;
    std::size_t used = 0;
    sys::ReadDibDescription(packed.data(), packed.size(), dib, &used);
    sys::StretchDibPixels(dc, 2, 2, 30, 20, 0, 0, 12, 6, rows.data(), rows.size(), dib, sys::kDibRgbColors,
                          sys::kRopSourceCopy);
    sys::SetDibPixelsToDevice(dc, 40, 4, 12, 6, 0, 0, 0, 6, rows.data(), rows.size(), dib, sys::kDibRgbColors);
    // The run-length bitmap, stretched.
    sys::DibDescription rle;
    if (sys::ReadDibDescription(packedRle.data(), packedRle.size(), rle, &used))
        sys::StretchDibPixels(dc, 0, 30, 46, 18, 0, 0, rle.header.width, rle.header.height, packedRle.data() + used,
                              packedRle.size() - used, rle, sys::kDibRgbColors, sys::kRopSourceCopy);
    // A copy from a bitmap of another context.
    sys::DeviceContext memory = sys::NewMemoryContext(0);
    std::uint8_t* bits = nullptr;
    sys::BitmapInfoHeader m;
    m.width = 8;
    m.height = 8;
    m.bitCount = 24;
    const sys::DrawObject section = sys::NewDibSection(m, nullptr, sys::kDibRgbColors, nullptr, &bits);
    for (int i = 0; i < 8 * 8 * 3; ++i) bits[i] = std::uint8_t(i * 5);
    const sys::DrawObject old = sys::SelectDrawingObject(memory, section);
    sys::TransferBlock(dc, 50, 30, 8, 8, memory, 0, 0, sys::kRopSourceCopy);
    sys::SelectDrawingObject(memory, old);
    sys::DeleteDrawingObject(section);
    sys::DeleteContext(memory);
    // Regions: two rectangles filled, then the clip of an ellipse's drawing.
    const sys::DrawRect rects[2] = {{4, 50, 20, 60}, {10, 55, 40, 62}};
    const sys::DrawObject region = sys::NewRegionFromRects(rects, 2);
    const sys::DrawObject red = sys::NewSolidBrush(0x0000FF);
    sys::FillRegionWithBrush(dc, region, red);
    sys::SelectClipRegion(dc, region);
    sys::DrawEllipse(dc, 0, 45, 50, 64);
    sys::SelectClipRegion(dc, 0);
    // A pattern brush made from a packed bitmap.
    const sys::DrawObject pattern = sys::NewDibPatternBrush(packedRle.data(), packedRle.size(), sys::kDibRgbColors);
    if (pattern) {
        const sys::DrawObject previous = sys::SelectDrawingObject(dc, pattern);
        sys::DrawRectangle(dc, 30, 40, 60, 60);
        sys::SelectDrawingObject(dc, previous);
        sys::DeleteDrawingObject(pattern);
    }
    sys::DeleteDrawingObject(red);
    sys::DeleteDrawingObject(region);
    return sys::CloseMetafileContext(dc);
}

Bytes HandleBytes(Handle h) {
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return Bytes(p, p + GetHandleSize(h));
}

// A colour list's pool: names and records of several types, one deleted.
Bytes ColourPool() {
    Handle pool = PoolCreate(MakeFourCharCode("COLR"));
    PoolAddString(pool, "Black");
    PoolAddString(pool, "Registration");
    std::int32_t offset = 0;
    const std::uint16_t record = PoolAddTypedRecord(pool, 10, 3, &offset);
    std::memcpy(DerefHandleAs<std::uint8_t>(pool) + offset, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10);
    const std::uint16_t gone = PoolAddString(pool, "Cyan");
    PoolAddString(pool, "Magenta");
    PoolDeleteRecord(pool, gone);
    PoolResizeRecord(pool, record, 14);
    PoolCompact(pool);
    Bytes out = HandleBytes(pool);
    PoolDispose(pool);
    return out;
}

void ByteOrderSeeds() {
    Put("byte_order_records", "pool", Prefixed(1, ColourPool()));
    Put("byte_order_records", "pool_converted", Prefixed(2, ColourPool()));
    // A template (its length, its codes) and the record in the file's form.
    Put("byte_order_records", "template_fields", Bytes{0x00, 7, 2, 2, 4, 0, 6, 5, 99, 0, 1, 0, 2, 0, 0, 0, 9, 4, 0x8A,
                                                       'b', 'c', 'd', 0, 3, 'a', 'b', 'c', 0, 0, 1});
    Put("byte_order_records", "template_bits", Bytes{0x80, 5, -3 & 0xFF, -5 & 0xFF, -8 & 0xFF, 3, 4, 0xA5, 0x5A,
                                                     1, 2, 3, 4, 5, 6, 7, 8});
    Put("byte_order_records", "tagged_list", Bytes{0x15, 0, 0, 0, 4, 'V', 'P', 'T', '1', 0, 0, 0, 3, 1, 2, 3, 4, 0,
                                                   0, 0, 3, 'M', 'I', 'N', 'E', 0, 0, 0, 3, 7, 8, 9, 0, 0, 0, 0, 6,
                                                   'V', 'Z', 'S', 'S', 0, 0, 0, 3, 1, 1, 2, 2, 5, 6});
    Put("byte_order_records", "kerning", Bytes{0x06, 0, 0, 0, 7, 0, 2, 0x8A, 'b', 0, 5, 'c', 'd', 0xFF, 0xFE});
    Put("byte_order_records", "pair_strings", Bytes{0x18, 0, 1, 0, 2, 9, 9, 1, 0x8A, 2, 'a', 'b'});
    Put("byte_order_records", "packed_strings", Bytes{0x0B, 2, 'a', 'b', 1, 'c'});
}

sys::WindowHandle MakeWindow() {
    if (!sys::SelectDisplay("headless")) return 0;
    sys::WindowClass c;
    c.name = "SeedWindow";
    c.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(c);
    return sys::CreateWindowWithClass(0, "SeedWindow", "", sys::kStyleOverlappedWindow | sys::kStyleVisible, 30, 40,
                                      320, 240, 0, 0, 0, nullptr);
}

void Quiet(std::int16_t) {}

void PreferencesAndSettingsSeeds(const fs::path& source) {
    const fs::path root = fs::temp_directory_path() / "vennar-seed-config";
    fs::remove_all(root);
    fs::create_directories(root / "vennar");
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    InitResourceManager(sys::GetProgramModulePath().c_str());
    SetPreferencesMessageHandler(Quiet);

    // A preferences file as the first start makes it.
    std::uint8_t isNew = 0, upgraded = 0;
    if (OpenPreferencesFile(&isNew) == 0) {
        if (isNew) InstallDefaultResources();
        CheckPreferencesVersion(&upgraded);
        // The frame's placement kept in it.
        const sys::WindowHandle window = MakeWindow();
        SetPlacementResourceFile(GetPreferencesFileReference());
        Handle placement = LoadWindowPlacement(0, sys::Point{30, 40}, sys::Point{350, 280}, 0, nullptr);
        if (window && placement) {
            sys::MoveWindow(window, 64, 48, 500, 380, false);
            RecordWindowPlacement(window, placement);
            SaveWindowPlacement(placement);
            Put("window_placement", "frame_record", Prefixed(0, HandleBytes(placement)));
        }
        // A palette's placement kept as a setting.
        Handle palette = LoadWindowPlacement(0, sys::Point{600, 80}, sys::Point{760, 300}, 0x0100, "Colors");
        if (window && palette) {
            sys::MoveWindow(window, 610, 90, 150, 200, false);
            RecordWindowPlacement(window, palette);
            SaveWindowPlacement(palette);
            char text[128] = {};
            std::uint32_t size = sizeof text - 1;
            if (SettingsRead(0, SettingName(), "Colors", text, &size) == 0)
                Put("window_placement", "palette_setting", Prefixed(1, Bytes(text, text + std::strlen(text))));
        }
        SetPlacementResourceFile(-1);
        ClosePreferencesFile(true);
        Put("preferences_file", "new_file", ReadAll(root / "vennar" / "Vennar Preferences"));
    }
    // A file written by version 3.1, upgraded when read.
    Put("preferences_file", "version_3_1", ReadAll(source / "tests/shell/fixtures/preferences_version_3_1"));

    // settings.txt with the kinds of values the program and the user keep.
    SettingsWriteNumber(0, kSettingPreferences, kSettingMaximizeApp, 1);
    SettingsWriteNumber(0, kSettingPreferences, kSettingMeltSpeed, 7);
    const std::string folder = (root / "elsewhere").string();
    SettingsWrite(0, kSettingPreferences, kSettingVennarPrefs, folder.c_str(), std::uint32_t(folder.size() + 1),
                  sys::kSettingString);
    const char fonts[] = "Symbol;Wingdings, Zapf Dingbats";
    SettingsWrite(0, kSettingPreferences, kSettingDoNotTranslate, fonts, sizeof fonts, sys::kSettingString);
    const char temp[] = "%TMPDIR%/vennar";
    SettingsWrite(0, kSettingPreferences, kSettingVennarTemp, temp, sizeof temp, sys::kSettingExpandString);
    const std::uint8_t binary[] = {0x00, 0x7F, 0x80, 0xFF, 0x22, 0x5C};
    SettingsWrite(0, kSettingPreferences, kSettingDeltas, binary, sizeof binary, sys::kSettingBinary);
    const char paths[] = "/usr/lib/vennar\0/opt/modules\0";
    SettingsWrite(0, kSettingPreferences, kSettingEnabledSearchPath, paths, sizeof paths, 7);
    sys::SettingsKey key = 0;
    if (sys::CreateSettingsKey(sys::kSettingsLocalMachine, "Software\\Zovak\\Shared \"Tools\"", &key) == sys::kSettingsOk) {
        const char odd[] = "tab\there, quote \" and backslash \\ and \xE9";
        sys::SetSettingsValue(key, "Odd \\ name", sys::kSettingString, odd, sizeof odd);
        sys::CloseSettingsKey(key);
    }
    Put("settings_file", "settings.txt", ReadAll(sys::GetSettingsFilePath()));
    CloseAllResourceFiles();
    fs::remove_all(root);
}

}  // namespace

// The colour-library fixtures of the tests: a library block and a legacy
// swatch resource of 3 rows of 7 with an empty place.
void ColourLibrarySeeds() {
    if (!test_resources::OpenProgramResourcesOnce() || (!ColorCurvesLoaded() && LoadColorCurves() != 0)) return;
    Put("colour_library", "block", Prefixed(0, library_fixtures::BuildBlock(3, "Lib0", 402, false)));
    Put("colour_library", "legacy_3x7", Prefixed(1, library_fixtures::LegacySwatches(3, 7, true)));
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR SOURCE_DIR\n", argv[0]);
        return 2;
    }
    gCorpus = argv[1];
    const Bytes rle = RunLengthBitmap();
    Put("dib_conversion", "rle4", Prefixed(0x66, rle));
    const Bytes metafile = RecordedMetafile(rle);
    Put("metafile_playback", "bitmaps_and_regions.wmf", metafile);
    Put("picture_data", "bitmaps_and_regions_metafile", metafile);
    ByteOrderSeeds();
    PreferencesAndSettingsSeeds(argv[2]);
    ColourLibrarySeeds();
    return 0;
}
