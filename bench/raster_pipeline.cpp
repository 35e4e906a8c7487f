// Reducing large TIFF pictures through the raster pipeline beside libvips,
// the same files in the same run: a 10,000 x 8,000 RGB picture and a CMYK
// one of the same size, 300 pixels per inch, each reduced to 72 and to 300
// dots per inch. Ours opens the file, sets the pipeline up for the picture's
// own model at 8 bits and reads every band by ReadRasterBand; libvips runs
// "vips shrink" by the same whole factor, one thread (VIPS_CONCURRENCY=1),
// writing a raw file. Both are timed by wall clock; "ratio" is libvips's
// time over ours (target 1.0 or more for RGB, 0.5 for CMYK). Before the
// timed runs our bytes are hashed and compared with the pinned hash of each
// case, so that speed is never bought with a changed result. The fixtures
// are written once by libtiff. Without the vips command the cases are
// skipped.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "pictures/raster_pipeline.h"
#include "pictures/raster_reader.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"

namespace {

struct Fixture {
    const char* name;
    int samples;
    std::uint16_t photometric;
    FourCharCode model;
};
constexpr Fixture kRgb{"rgb", 3, PHOTOMETRIC_RGB, kModelRgb};
constexpr Fixture kCmyk{"cmyk", 4, PHOTOMETRIC_SEPARATED, kModelCmyk};
constexpr std::uint32_t kWidth = 10000, kHeight = 8000;

class FixtureFolder {
public:
    FixtureFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vennar-bench-pipeline-XXXXXX").string();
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

// Smooth bands with some noise, stored uncompressed in strips of 16 rows.
std::string Make(const Fixture& f) {
    if (Folder().empty()) return {};
    const std::string path = Folder() + "/" + f.name + ".tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<std::uint8_t> row(TIFFScanlineSize(tif));
    std::uint32_t noise = 1;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            noise = noise * 1103515245u + 12345u;
            row[i] = std::uint8_t((i / 64 + y / 64) * 7 + ((noise >> 28) & 3));
        }
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
            TIFFClose(tif);
            return {};
        }
    }
    TIFFClose(tif);
    return path;
}

const std::string& Path(const Fixture& f) {
    static const std::string rgb = Make(kRgb), cmyk = Make(kCmyk);
    return &f == &kRgb ? rgb : cmyk;
}

bool HaveVips() {
    static const bool have = std::system("command -v vips >/dev/null 2>&1") == 0;
    return have;
}

// Every band of the picture reduced to the target, in its own model; with
// a hash, every byte of every band goes into it (FNV-1a).
const char* OurReduction(const Fixture& f, const FileSpec& spec, int dpi, std::uint64_t* checksum,
                         std::uint64_t* hash = nullptr) {
    std::int16_t ref = 0;
    if (OpenFileReference(spec.volume, spec.directoryId, spec.name, kPermissionRead, &ref) != kFileOk)
        return "cannot open the fixture";
    FilePictureStream stream(ref);
    const char* failure = "";
    if (ReadRasterPicture(stream, 0, 0, kPictureTypeTiff) != 0) {
        failure = "the reader refused the fixture";
    } else {
        PipelineRequest r{};
        r.resolutionH = r.resolutionV = IntToFixed(dpi);
        r.destination = kPipelineDestinationOwnSpace;
        r.model = f.model;
        r.layout.bits = 8;
        r.layout.alignment = 1;
        r.kind = 5;
        r.budget = 1 << 20;
        if (PicturePipeline(r) != 0) {
            failure = "the pipeline refused the fixture";
        } else {
            for (;;) {
                RasterBandRequest band{};
                if (ReadRasterBand(&band) != 0) {
                    failure = "a band could not be read";
                    break;
                }
                if (band.rows == 0) break;
                const auto* bytes = DerefHandleAs<std::uint8_t>(band.band);
                *checksum += bytes[0];
                if (hash) {
                    const std::size_t n = std::size_t(band.rows) * GetRasterPipelineState().job->current.rowBytes;
                    for (std::size_t i = 0; i < n; ++i) *hash = (*hash ^ bytes[i]) * 0x100000001B3ull;
                }
            }
        }
    }
    EndRasterRead();
    CloseFileReference(ref);
    return failure;
}

const char* VipsReduction(const std::string& path, int factor) {
    const std::string out = Folder() + "/shrunk.v";
    const std::string command = "VIPS_CONCURRENCY=1 vips shrink '" + path + "' '" + out + "' " +
                                std::to_string(factor) + " " + std::to_string(factor) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? "" : "vips could not shrink the fixture";
}

void Reduce(benchmark::State& state, const Fixture& f, int dpi, std::uint64_t pinned) {
    if (!HaveVips()) {
        state.SkipWithError("the vips command is missing (libvips-tools)");
        return;
    }
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    if (!IsColorModelRegistered(kModelGray)) {
        LoadColorCurves();
        InitColorModelRegistry();
    }
    const std::string& path = Path(f);
    if (path.empty()) {
        state.SkipWithError("the fixture could not be written");
        return;
    }
    FileSpec spec{};
    MakeFileSpec(0, 0, path.c_str(), &spec);
    double ours = 0, theirs = 0;
    std::uint64_t checksum = 0, hash = 0xCBF29CE484222325ull;
    // A faster reduction must give the same bytes: checked once, untimed.
    const char* failure = OurReduction(f, spec, dpi, &checksum, &hash);
    if (*failure) {
        state.SkipWithError(failure);
        return;
    }
    if (hash != pinned) {
        char text[80];
        std::snprintf(text, sizeof text, "the reduction's bytes changed (hash 0x%016llX)", (unsigned long long)hash);
        state.SkipWithError(text);
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        failure = OurReduction(f, spec, dpi, &checksum);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (*failure) break;
        start = std::chrono::steady_clock::now();
        failure = VipsReduction(path, 300 / dpi);
        theirs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (*failure) break;
    }
    benchmark::DoNotOptimize(checksum);
    if (*failure) {
        state.SkipWithError(failure);
        return;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["vips_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
}

BENCHMARK_CAPTURE(Reduce, rgb_to_72, kRgb, 72, 0x19107443E9C34929ull)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Reduce, rgb_to_300, kRgb, 300, 0x804296AB9C096C82ull)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Reduce, cmyk_to_72, kCmyk, 72, 0x2BE2E4A3A04B9C9Aull)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Reduce, cmyk_to_300, kCmyk, 300, 0x2CC29C87514BE131ull)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
