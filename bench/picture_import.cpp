// Reading pictures by our readers beside the libraries that read them, the
// same files in the same run, each iteration timing one read by each side:
// every row of large TIFF files by our raster reader and by libtiff (a
// 10,000 x 8,000 RGB picture stored uncompressed, its strips in file order
// and stored from the last one up, and with PackBits, and an A4 page at
// 300 dpi in Group 4), a 4,000 x 3,000 GIF decoded whole by our GIF
// import and by giflib (DGifSlurp), and 6,000 x 4,000 pictures read whole
// by our readers and by ImageMagick's (Magick++): an 8-bit packed and a
// 32-bit direct PICT (written by ImageMagick) converted by ConvertPictFile,
// and a four-plane Scitex CT file whose every row our row source delivers.
// Both sides open the file, read all of it and close it inside the timing;
// the fixtures are written once before.
// Each side's wall time and process CPU time (getrusage RUSAGE_SELF: every
// thread, so the pre-loading thread of the mapped file window counts) are
// printed; "ratio" is the library's wall time over ours and "cpu_ratio" the
// same for CPU (1.0 or more: as fast; target 1.0).
#include <benchmark/benchmark.h>

#include <Magick++.h>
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

#include "pictures/pict_conversion.h"
#include "pictures/picture_readers.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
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

// --- 6,000 x 4,000 pictures beside ImageMagick ------------------------------

constexpr std::uint32_t kLargeWidth = 6000, kLargeHeight = 4000;

void StartMagick() {
    static const bool started = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)started;
}

// Bands of colour with some noise, as RGB bytes; with `indexed` the colours
// come from 256 only.
std::vector<std::uint8_t> LargePixels(bool indexed) {
    std::vector<std::uint8_t> rgb(std::size_t(kLargeWidth) * kLargeHeight * 3);
    std::uint32_t noise = 1;
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < kLargeHeight; ++y)
        for (std::uint32_t x = 0; x < kLargeWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const std::uint32_t band = (x / 64 + y / 64) * 5 + ((noise >> 29) & 1);
            if (indexed) {
                const std::uint8_t v = std::uint8_t(band);
                rgb[i++] = v, rgb[i++] = std::uint8_t(v * 7), rgb[i++] = std::uint8_t(255 - v);
            } else {
                rgb[i++] = std::uint8_t(band + (noise >> 24 & 7));
                rgb[i++] = std::uint8_t(band * 3 + (noise >> 16 & 7));
                rgb[i++] = std::uint8_t(255 - band);
            }
        }
    return rgb;
}

// A PICT written by ImageMagick: 8-bit packed (a palette picture) or
// 32-bit direct.
std::string MakePict(bool indexed) {
    if (Folder().empty()) return {};
    StartMagick();
    const std::string path = Folder() + (indexed ? "/bands8.pict" : "/bands32.pict");
    try {
        const std::vector<std::uint8_t> rgb = LargePixels(indexed);
        Magick::Image image(kLargeWidth, kLargeHeight, "RGB", Magick::CharPixel, rgb.data());
        image.type(indexed ? Magick::PaletteType : Magick::TrueColorType);
        image.write("PICT:" + path);
    } catch (const std::exception&) {
        return {};
    }
    return path;
}

// A CMYK Scitex CT file: the parameter block and four planes a row.
std::string MakeCt() {
    if (Folder().empty()) return {};
    const std::string path = Folder() + "/bands.sct";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return {};
    std::vector<std::uint8_t> head(2048, 0);
    std::fill(head.begin(), head.begin() + 1024, std::uint8_t(' '));
    head[80] = 'C', head[81] = 'T';
    head[1024] = 1;  // inches
    head[1025] = 4;
    head[1027] = 15;
    const std::string height = "+.13333333E+02", width = "+.20000000E+02";  // 300 dpi
    std::copy(height.begin(), height.end(), head.begin() + 1028);
    std::copy(width.begin(), width.end(), head.begin() + 1042);
    const std::string rows = std::to_string(kLargeHeight), columns = std::to_string(kLargeWidth);
    std::fill(head.begin() + 1056, head.begin() + 1080, std::uint8_t(' '));
    std::copy(rows.begin(), rows.end(), head.begin() + 1056);
    std::copy(columns.begin(), columns.end(), head.begin() + 1068);
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    std::vector<std::uint8_t> row(std::size_t(kLargeWidth) * 4);
    std::uint32_t noise = 1;
    for (std::uint32_t y = 0; ok && y < kLargeHeight; ++y) {
        for (std::uint32_t p = 0; p < 4; ++p)
            for (std::uint32_t x = 0; x < kLargeWidth; ++x) {
                noise = noise * 1103515245u + 12345u;
                row[std::size_t(p) * kLargeWidth + x] = std::uint8_t((x / 64 + y / 64) * (p + 3) + ((noise >> 29) & 3));
            }
        ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
    }
    if (std::fclose(out) != 0 || !ok) return {};
    return path;
}

const std::string& LargePath(int which) {
    static const std::string pict8 = MakePict(true), pict32 = MakePict(false), ct = MakeCt();
    return which == 0 ? pict8 : which == 1 ? pict32 : ct;
}

// The whole picture by ImageMagick's reader, into its pixels.
const char* MagickRead(const std::string& path) {
    try {
        Magick::Image image;
        image.read(path);
        if (image.columns() != kLargeWidth || image.rows() != kLargeHeight) return "ImageMagick read another size";
        benchmark::DoNotOptimize(image.getConstPixels(0, 0, 1, 1));
    } catch (const std::exception&) {
        return "ImageMagick could not read the fixture";
    }
    return "";
}

const char* OurPictRead(const FileSpec& spec) {
    std::int16_t ref = 0;
    if (OpenFileReference(spec.volume, spec.directoryId, spec.name, kPermissionRead, &ref) != kFileOk)
        return "cannot open the fixture";
    Handle data = kNoHandle;
    // The conversion closes the file when it fails.
    if (ConvertPictFile(ref, &data, 0) != 0) return "the conversion failed";
    benchmark::DoNotOptimize(DerefHandle(data));
    DisposeHandleAndClear(&data);
    CloseFileReference(ref);
    return "";
}

const char* OurCtRead(const FileSpec& spec) {
    std::int16_t ref = 0;
    if (OpenFileReference(spec.volume, spec.directoryId, spec.name, kPermissionRead, &ref) != kFileOk)
        return "cannot open the fixture";
    FilePictureStream stream(ref);
    if (ReadRasterPicture(stream, 0, 0, kPictureTypeScitex) != 0) {
        CloseFileReference(ref);
        return "the reader refused the fixture";
    }
    SetRasterRowSource(PrepareRasterRowSource(1, 1, false));
    std::vector<std::uint16_t> sums(GetRasterRowSource().valuesPerRow);
    std::int16_t error = 0;
    const std::uint32_t height = GetRasterReadSummary().height;
    for (std::uint32_t y = 0; y < height && error == 0; ++y) error = ReadRasterCellRow(sums.data());
    benchmark::DoNotOptimize(sums.data());
    EndRasterRead();
    CloseFileReference(ref);
    return error != 0 ? "a row could not be read" : "";
}

// which: 0 the 8-bit packed PICT, 1 the 32-bit direct PICT, 2 the CT file.
void Large(benchmark::State& state, int which) {
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    StartMagick();
    const std::string& path = LargePath(which);
    if (path.empty()) {
        state.SkipWithError("the fixture could not be written");
        return;
    }
    FileSpec spec{};
    MakeFileSpec(0, 0, path.c_str(), &spec);
    Cost ours, theirs;
    const char* failure = "";
    for (auto _ : state) {
        Timed(ours, [&] { return *(failure = which == 2 ? OurCtRead(spec) : OurPictRead(spec)) == 0; });
        if (*failure) break;
        Timed(theirs, [&] { return *(failure = MagickRead(path)) == 0; });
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
BENCHMARK_CAPTURE(Large, pict_8bit_packed, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Large, pict_32bit_direct, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Large, scitex_ct_cmyk, 2)->Unit(benchmark::kMillisecond);

}  // namespace
