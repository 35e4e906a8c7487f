// Reading every row of large TIFF files by our raster reader and by libtiff,
// the same files in the same run: a 10,000 x 8,000 RGB picture stored
// uncompressed (its strips in file order, and stored from the last one up)
// and with PackBits, and an A4 page at 300 dpi in Group 4.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pictures/raster_reader.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"

namespace {

struct Fixture {
    const char* name;
    std::uint32_t width, height;
    int samples, bits;
    std::uint16_t compression;
    bool fromTheLast = false;  // the strips lie in the file from the last one up
};

constexpr Fixture kRgbNone{"rgb-none", 10000, 8000, 3, 8, COMPRESSION_NONE};
constexpr Fixture kRgbPackBits{"rgb-packbits", 10000, 8000, 3, 8, COMPRESSION_PACKBITS};
constexpr Fixture kFaxG4{"a4-g4", 2480, 3508, 1, 1, COMPRESSION_CCITTFAX4};
constexpr Fixture kRgbNoneFromTheLast{"rgb-none-from-the-last", 10000, 8000, 3, 8, COMPRESSION_NONE, true};

// A folder of this run's own for the fixtures, so that two runs at once do
// not write over each other's files; removed with everything in it when the
// run ends. Empty when no folder could be made.
class FixtureFolder {
public:
    FixtureFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vennar-bench-pictures-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~FixtureFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const std::string& Folder() {
    static const FixtureFolder folder;
    return folder.Path();
}

// Written once per run by libtiff: smooth colour bands with some noise, and
// a page of text-like black strokes for the fax.
std::string Make(const Fixture& f) {
    if (Folder().empty()) return {};
    const std::string path = Folder() + "/" + f.name + ".tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<std::uint8_t> row(TIFFScanlineSize(tif));
    std::uint32_t noise = 1;
    // Raw strips written from the last: the file holds them in that order.
    std::vector<std::vector<std::uint8_t>> strips;
    for (std::uint32_t y = 0; y < f.height; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            noise = noise * 1103515245u + 12345u;
            if (f.bits == 1)
                row[i] = (y / 40) % 2 && (i / 3) % 3 == 0 ? std::uint8_t(noise >> 24 & 0x3C) : 0;
            else
                row[i] = std::uint8_t((i / 64 + y / 64) * 7 + ((noise >> 28) & 3));
        }
        if (!f.fromTheLast) {
            TIFFWriteScanline(tif, row.data(), y, 0);
            continue;
        }
        if (y % 16 == 0) strips.emplace_back();
        strips.back().insert(strips.back().end(), row.begin(), row.end());
    }
    for (std::size_t s = strips.size(); s-- > 0;)
        TIFFWriteRawStrip(tif, std::uint32_t(s), strips[s].data(), tmsize_t(strips[s].size()));
    TIFFClose(tif);
    return path;
}

const std::string& Path(const Fixture& f) {
    static std::string none = Make(kRgbNone), packbits = Make(kRgbPackBits), fax = Make(kFaxG4),
                       fromTheLast = Make(kRgbNoneFromTheLast);
    return &f == &kRgbNone ? none : &f == &kRgbPackBits ? packbits : &f == &kFaxG4 ? fax : fromTheLast;
}

void OurReader(benchmark::State& state, const Fixture& f) {
    // The fax code tables are resources of the program.
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    const std::string& path = Path(f);
    FileSpec spec{};
    MakeFileSpec(0, 0, path.c_str(), &spec);
    for (auto _ : state) {
        std::int16_t ref = 0;
        if (OpenFileReference(spec.volume, spec.directoryId, spec.name, kPermissionRead, &ref) != kFileOk) {
            state.SkipWithError("cannot open the fixture");
            return;
        }
        FilePictureStream stream(ref);
        if (ReadRasterPicture(stream, 0, 0, kPictureTypeTiff) != 0) {
            state.SkipWithError("the reader refused the fixture");
            CloseFileReference(ref);
            return;
        }
        std::vector<std::uint8_t> row(std::size_t(GetRasterReadSummary().totalRowBytes) + 16);
        std::int16_t error = 0;
        for (std::uint32_t y = 0; y < f.height && error == 0; ++y) error = ReadRasterFileRow(row.data(), true);
        benchmark::DoNotOptimize(row.data());
        ReleaseRasterRead();
        CloseFileReference(ref);
        // A read that stops early would time less than the whole picture.
        if (error != 0) {
            state.SkipWithError("a row could not be read");
            return;
        }
    }
}

void LibTiff(benchmark::State& state, const Fixture& f) {
    const std::string& path = Path(f);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif) {
            state.SkipWithError("cannot open the fixture");
            return;
        }
        std::vector<std::uint8_t> row(TIFFScanlineSize(tif));
        int result = 1;
        for (std::uint32_t y = 0; y < f.height && result == 1; ++y) result = TIFFReadScanline(tif, row.data(), y, 0);
        benchmark::DoNotOptimize(row.data());
        TIFFClose(tif);
        if (result != 1) {
            state.SkipWithError("libtiff could not read a row");
            return;
        }
    }
}

BENCHMARK_CAPTURE(OurReader, rgb_none, kRgbNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibTiff, rgb_none, kRgbNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OurReader, rgb_none_from_the_last, kRgbNoneFromTheLast)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibTiff, rgb_none_from_the_last, kRgbNoneFromTheLast)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OurReader, rgb_packbits, kRgbPackBits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibTiff, rgb_packbits, kRgbPackBits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OurReader, a4_g4, kFaxG4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibTiff, a4_g4, kFaxG4)->Unit(benchmark::kMillisecond);

}  // namespace
