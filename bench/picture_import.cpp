// Reading pictures by our readers beside the libraries that read them, the
// same files in the same run, each iteration timing one read by each side:
// every row of large TIFF files by our raster reader and by libtiff (a
// 10,000 x 8,000 RGB picture stored uncompressed, its strips in file order
// and stored from the last one up, and with PackBits, and an A4 page at
// 300 dpi in Group 4), and a 4,000 x 3,000 GIF decoded whole by our GIF
// import and by giflib (DGifSlurp). Both sides open the file, read all of
// it and close it inside the timing; the fixtures are written once before.
// Each side's wall time and process CPU time (getrusage RUSAGE_SELF: every
// thread, so the pre-loading thread of the mapped file window counts) are
// printed; "ratio" is the library's wall time over ours and "cpu_ratio" the
// same for CPU (1.0 or more: as fast; target 1.0).
#include <benchmark/benchmark.h>

#include <gif_lib.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <chrono>
#include <functional>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pictures/picture_readers.h"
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

// A 4,000 x 3,000 picture of 256 colours in bands with some noise, written
// by giflib.
std::string MakeGif() {
    if (Folder().empty()) return {};
    const std::string path = Folder() + "/bands.gif";
    constexpr int kWidth = 4000, kHeight = 3000;
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return {};
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {GifByteType(i), GifByteType((i * 7) & 0xFF), GifByteType(255 - i)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(kWidth);
    std::uint32_t noise = 1;
    for (int y = 0; ok && y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            row[std::size_t(x)] = GifPixelType((x / 64 + y / 64) * 5 + ((noise >> 29) & 1));
        }
        ok = EGifPutLine(gif, row.data(), kWidth) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) return {};
    return path;
}

const std::string& GifPath() {
    static const std::string path = MakeGif();
    return path;
}

// Wall and process CPU seconds of one call.
struct Cost {
    double wall = 0, cpu = 0;
};
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}
bool Timed(Cost& total, const std::function<bool()>& read) {
    const double cpu = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = read();
    total.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total.cpu += ProcessCpuSeconds() - cpu;
    return ok;
}

// Both sides' costs as counters, per read.
void Report(benchmark::State& state, const Cost& ours, const Cost& theirs) {
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ours_wall_ms"] = ours.wall / n * 1e3;
    state.counters["ours_cpu_ms"] = ours.cpu / n * 1e3;
    state.counters["lib_wall_ms"] = theirs.wall / n * 1e3;
    state.counters["lib_cpu_ms"] = theirs.cpu / n * 1e3;
    state.counters["ratio"] = ours.wall > 0 ? theirs.wall / ours.wall : 0;
    state.counters["cpu_ratio"] = ours.cpu > 0 ? theirs.cpu / ours.cpu : 0;
}

// Every row through our raster reader; "" or what went wrong.
const char* OurTiffRead(const Fixture& f, const FileSpec& spec) {
    std::int16_t ref = 0;
    if (OpenFileReference(spec.volume, spec.directoryId, spec.name, kPermissionRead, &ref) != kFileOk)
        return "cannot open the fixture";
    FilePictureStream stream(ref);
    if (ReadRasterPicture(stream, 0, 0, kPictureTypeTiff) != 0) {
        CloseFileReference(ref);
        return "the reader refused the fixture";
    }
    std::vector<std::uint8_t> row(std::size_t(GetRasterReadSummary().totalRowBytes) + 16);
    std::int16_t error = 0;
    for (std::uint32_t y = 0; y < f.height && error == 0; ++y) error = ReadRasterFileRow(row.data(), true);
    benchmark::DoNotOptimize(row.data());
    EndRasterRead();
    CloseFileReference(ref);
    // A read that stops early would time less than the whole picture.
    return error != 0 ? "a row could not be read" : "";
}

const char* LibTiffRead(const Fixture& f, const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return "cannot open the fixture";
    std::vector<std::uint8_t> row(TIFFScanlineSize(tif));
    int result = 1;
    for (std::uint32_t y = 0; y < f.height && result == 1; ++y) result = TIFFReadScanline(tif, row.data(), y, 0);
    benchmark::DoNotOptimize(row.data());
    TIFFClose(tif);
    return result != 1 ? "libtiff could not read a row" : "";
}

void Tiff(benchmark::State& state, const Fixture& f) {
    // The fax code tables are resources of the program.
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    const std::string& path = Path(f);
    FileSpec spec{};
    MakeFileSpec(0, 0, path.c_str(), &spec);
    Cost ours, theirs;
    const char* failure = "";
    for (auto _ : state) {
        Timed(ours, [&] { return *(failure = OurTiffRead(f, spec)) == 0; });
        if (*failure) break;
        Timed(theirs, [&] { return *(failure = LibTiffRead(f, path)) == 0; });
        if (*failure) break;
    }
    if (*failure) {
        state.SkipWithError(failure);
        return;
    }
    Report(state, ours, theirs);
}

void Gif(benchmark::State& state) {
    const std::string& path = GifPath();
    if (path.empty()) {
        state.SkipWithError("the GIF fixture could not be written");
        return;
    }
    FileSpec spec{};
    MakeFileSpec(0, 0, path.c_str(), &spec);
    Cost ours, theirs;
    const char* failure = "";
    for (auto _ : state) {
        Timed(ours, [&] {
            std::int16_t ref = 0;
            if (OpenFileReference(spec.volume, spec.directoryId, spec.name, kPermissionRead, &ref) != kFileOk) {
                failure = "cannot open the fixture";
                return false;
            }
            FilePictureStream stream(ref);
            PictureFileInfo info{};
            const std::uint16_t mode = kImportReadData | kImportDescribe;
            ClearPictureFileInfo(&info, mode);
            if (ImportGifFile(stream, &info, mode) != kPictureOk) failure = "our reader refused the fixture";
            benchmark::DoNotOptimize(info.data);
            DisposeHandleAndClear(&info.data);
            CloseFileReference(ref);
            return *failure == 0;
        });
        if (*failure) break;
        Timed(theirs, [&] {
            int error = 0;
            GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
            if (!gif) {
                failure = "giflib cannot open the fixture";
                return false;
            }
            if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) failure = "giflib could not read the picture";
            else benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
            DGifCloseFile(gif, &error);
            return *failure == 0;
        });
        if (*failure) break;
    }
    if (*failure) {
        state.SkipWithError(failure);
        return;
    }
    Report(state, ours, theirs);
}

BENCHMARK_CAPTURE(Tiff, rgb_none, kRgbNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tiff, rgb_none_from_the_last, kRgbNoneFromTheLast)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tiff, rgb_packbits, kRgbPackBits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tiff, a4_g4, kFaxG4)->Unit(benchmark::kMillisecond);
BENCHMARK(Gif)->Unit(benchmark::kMillisecond);

}  // namespace
