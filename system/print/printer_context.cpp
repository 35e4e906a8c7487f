// Printer device contexts: page geometry, escapes and the spooling of a job.
//
// A job is spooled to a file while it runs: for the file printer a ".part"
// file beside the destination, renamed into place when the document ends;
// for a CUPS queue a temporary file handed to the queue at the end. A job
// that is aborted, whose data could not all be written, or whose context is
// deleted with the job open, delivers nothing. A file that cannot be made or
// put in place is reported to the user here, as a spooler does: the program
// only learns that the job failed.
//
// A printer that takes no PostScript draws into a page bitmap. The Raster
// File printer writes each page, when it ends, as "<name>-<n>.png.part",
// and the files take their names when the document ends; a CUPS queue is
// sent the pages as one PWG raster job.
#include <cups/raster.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <strings.h>

#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/display/png_writer.h"
#include "system/font/font.h"
#include "system/print/font_download.h"
#include "system/print/job_structure.h"
#include "system/print/print_internal.h"

namespace sys {
namespace {

struct Job {
    bool open = false;
    bool aborted = false;
    int fd = -1;
    int number = 0;
    int failed = 0;  // the first failed write: the job can no longer be delivered whole
    int failedErrno = 0;
    bool inPage = false;
    bool begun = false;  // some data written
    std::string spoolPath;
    std::string destination;  // the file printer's target file
    std::string title;
    std::set<std::string> downloaded;  // PostScript names of the fonts in the job
    std::size_t bytes = 0;             // of the program's data so far
    std::vector<std::pair<std::size_t, std::size_t>> pages;  // where each page began and ended
    std::vector<std::pair<std::string, std::string>> fonts;  // sent in the setup section
    std::vector<std::string> neededFonts;                    // the printer's own, used
    std::vector<std::string> pageFiles;  // the Raster File printer's pages, each written as name + ".part"
    cups_raster_t* raster = nullptr;     // a raster queue's stream into the spool file
};

struct PrinterContextState {
    PrinterDescription description;
    DeviceMode mode{};
    PrinterGeometry geometry;
    bool information = false;
    PrintAbortProc abortProc = nullptr;
    Job job;
    std::string lastDestination;
    int currentBin = 1;
    bool raster = false;         // takes no PostScript: pages are drawn into `page`
    int bitsPerPixel = 24;       // of the pages sent: 24 colour, 8 grey
    std::vector<uint8_t> page;   // the printable area, 32-bit rows
};

std::map<DeviceContext, std::unique_ptr<PrinterContextState>>& Contexts() {
    static std::map<DeviceContext, std::unique_ptr<PrinterContextState>> contexts;
    return contexts;
}

int gJobCounter = 0;

PrinterContextState* Find(DeviceContext dc) {
    auto it = Contexts().find(dc);
    return it == Contexts().end() ? nullptr : it->second.get();
}

int32_t ToPixels(double points, int dpi) { return static_cast<int32_t>(std::lround(points * dpi / 72.0)); }

// Settings of `given` that it carries override the defaults.
DeviceMode MergeMode(const DeviceMode& defaults, const DeviceMode* given) {
    DeviceMode mode = defaults;
    if (!given || given->size < offsetof(DeviceMode, formName)) return mode;
    const uint32_t f = given->fields;
    if ((f & kDeviceModeOrientation) &&
        (given->orientation == kOrientationPortrait || given->orientation == kOrientationLandscape))
        mode.orientation = given->orientation;
    if (f & kDeviceModePaperSize) mode.paperSize = given->paperSize;
    if ((f & kDeviceModePaperLength) && given->paperLength > 0) mode.paperLength = given->paperLength;
    if ((f & kDeviceModePaperWidth) && given->paperWidth > 0) mode.paperWidth = given->paperWidth;
    if ((f & kDeviceModePaperSize) && !(f & (kDeviceModePaperLength | kDeviceModePaperWidth)) &&
        given->paperSize != 0) {
        mode.paperLength = mode.paperWidth = 0;
    }
    if ((f & kDeviceModeScale) && given->scale > 0) mode.scale = given->scale;
    if ((f & kDeviceModeCopies) && given->copies > 0) mode.copies = given->copies;
    if ((f & kDeviceModeDefaultSource) && given->defaultSource > 0) mode.defaultSource = given->defaultSource;
    if ((f & kDeviceModePrintQuality) && given->printQuality > 0 && given->printQuality <= 4800)
        mode.printQuality = given->printQuality;
    if ((f & kDeviceModeYResolution) && given->yResolution > 0 && given->yResolution <= 4800)
        mode.yResolution = given->yResolution;
    else if ((f & kDeviceModePrintQuality) && given->printQuality > 0 && given->printQuality <= 4800)
        mode.yResolution = given->printQuality;
    if ((f & kDeviceModeColor) && (given->color == kColorColor || given->color == kColorMonochrome))
        mode.color = given->color;
    if ((f & kDeviceModeDuplex) && given->duplex >= 1 && given->duplex <= 3) mode.duplex = given->duplex;
    return mode;
}

// Page size and imageable area (points, portrait) of the mode's paper.
void PaperOf(const PrinterContextState& s, double& width, double& height, double& left, double& bottom,
             double& right, double& top) {
    const DeviceMode& m = s.mode;
    width = 0;
    height = 0;
    const PpdPageSize* ppdSize = nullptr;
    if (m.paperWidth > 0 && m.paperLength > 0) {
        width = m.paperWidth * 72.0 / 254.0;
        height = m.paperLength * 72.0 / 254.0;
    } else if (const PaperSizeInfo* p = FindPaperSize(m.paperSize)) {
        width = p->widthPoints;
        height = p->heightPoints;
        if (s.description.hasPpd) ppdSize = s.description.ppd.FindPageSize(p->name);
    }
    if (width <= 0 || height <= 0) {  // an unknown number: the printer's default paper
        const PaperSizeInfo* a4 = FindPaperSize(kPaperA4);
        width = a4->widthPoints;
        height = a4->heightPoints;
    }
    if (ppdSize) {
        width = ppdSize->width;
        height = ppdSize->height;
    }
    left = 0;
    bottom = 0;
    right = width;
    top = height;
    if (ppdSize && ppdSize->hasImageableArea) {
        left = ppdSize->left;
        bottom = ppdSize->bottom;
        right = std::min(ppdSize->right, width);
        top = std::min(ppdSize->top, height);
    }
}

void ComputeGeometry(PrinterContextState& s) {
    double width, height, left, bottom, right, top;
    PaperOf(s, width, height, left, bottom, right, top);
    const int dpiX = s.mode.printQuality > 0 ? s.mode.printQuality : 600;
    const int dpiY = s.mode.yResolution > 0 ? s.mode.yResolution : dpiX;
    double marginLeft = left, marginTop = height - top, marginRight = width - right, marginBottom = bottom;
    PrinterGeometry& g = s.geometry;
    g.dpiX = dpiX;
    g.dpiY = dpiY;
    if (s.mode.orientation == kOrientationLandscape) {
        // The sheet turned a quarter counter-clockwise: its top edge is on the left.
        g.physicalWidth = ToPixels(height, dpiX);
        g.physicalHeight = ToPixels(width, dpiY);
        g.offsetX = ToPixels(marginTop, dpiX);
        g.offsetY = ToPixels(marginRight, dpiY);
        g.printableWidth = ToPixels(height - marginTop - marginBottom, dpiX);
        g.printableHeight = ToPixels(width - marginLeft - marginRight, dpiY);
    } else {
        g.physicalWidth = ToPixels(width, dpiX);
        g.physicalHeight = ToPixels(height, dpiY);
        g.offsetX = ToPixels(marginLeft, dpiX);
        g.offsetY = ToPixels(marginTop, dpiY);
        g.printableWidth = ToPixels(width - marginLeft - marginRight, dpiX);
        g.printableHeight = ToPixels(height - marginTop - marginBottom, dpiY);
    }
}

int BinCount(const PrinterContextState& s) {
    return s.description.hasPpd && !s.description.ppd.inputSlots.empty()
               ? static_cast<int>(s.description.ppd.inputSlots.size())
               : 1;
}

std::string BinName(const PrinterContextState& s, int index) {
    if (s.description.hasPpd && index < static_cast<int>(s.description.ppd.inputSlotTexts.size()))
        return s.description.ppd.inputSlotTexts[index];
    return "Automatically Select";
}

bool IsSupported(const PrinterContextState& s, int escape) {
    if (s.raster) {
        switch (escape) {
            case kEscapeQuerySupport:
            case kEscapeGetPhysPageSize:
            case kEscapeGetPrintingOffset:
            case kEscapeGetSetPaperBins:
            case kEscapeEnumPaperBins:
            case kEscapeEnumPaperMetrics:
                return true;
            default:
                return false;
        }
    }
    switch (escape) {
        case kEscapeQuerySupport:
        case kEscapeGetPhysPageSize:
        case kEscapeGetPrintingOffset:
        case kEscapePassThrough:
        case kEscapeGetSetPaperBins:
        case kEscapeEnumPaperBins:
        case kEscapeEnumPaperMetrics:
        case kEscapePostScriptData:
        case kEscapePostScriptPassThrough:
        case kEscapeGetFaceName:
        case kEscapeDownloadFace:
            return true;
        default:
            return false;
    }
}

int SpoolError(int error) {
    if (error == ENOSPC || error == EDQUOT) return kSpoolOutOfDisk;
    if (error == ENOMEM) return kSpoolOutOfMemory;
    return kSpoolError;
}

void DiscardJob(Job& job) {
    if (job.raster) cupsRasterClose(job.raster);
    for (const std::string& file : job.pageFiles) unlink((file + ".part").c_str());
    if (job.fd >= 0) close(job.fd);
    if (!job.spoolPath.empty()) unlink(job.spoolPath.c_str());
    job = Job{};
}

// False when the abort procedure asks to stop; the job is then discarded
// and later calls answer kSpoolAppAbort.
bool ContinueJob(DeviceContext dc, PrinterContextState& s) {
    if (s.job.aborted) return false;
    if (s.abortProc && !s.abortProc(dc, 0)) {
        DiscardJob(s.job);
        s.job.aborted = true;
        return false;
    }
    return true;
}

// Tells the user why the file printer's file is not there. Out of disk
// space is left to the program, which reports it itself.
void ReportFileFailure(const std::string& path, int error) {
    if (SpoolError(error) != kSpoolError) return;
    std::string text = "The file \"" + path + "\" could not be written: " + std::strerror(error) + ".";
    // Over the program's main window, not over a palette that happens to be active.
    WindowHandle owner = GetActiveWindow();
    while (WindowHandle above = owner ? GetOwnerWindow(owner) : 0) owner = above;
    ShowMessageBox(owner, text, "Print", kMessageBoxOk | kMessageBoxIconHand);
}

int WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SpoolError(errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Writes the program's data into the job's spool file; the first failure
// stays with the job so that a file with a gap in it is never delivered.
int WriteJob(Job& job, const uint8_t* data, size_t size) {
    if (job.failed) return job.failed;
    job.begun = job.begun || size > 0;
    job.failed = WriteAll(job.fd, data, size);
    if (job.failed) job.failedErrno = errno;
    else job.bytes += size;
    return job.failed;
}

// The spool file's data written again with the document structure around
// it (the structure a PostScript driver gives a job): 0, or a spooler
// result with the error in `failure`.
int StructureSpoolFile(const PrinterContextState& s, const Job& job, int& failure) {
    std::string data;
    {
        const int in = open(job.spoolPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return SpoolError(failure = errno);
        struct stat status {};
        if (fstat(in, &status) == 0 && status.st_size > 0) data.reserve(static_cast<size_t>(status.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failure = errno;
                close(in);
                return SpoolError(failure);
            }
            if (n == 0) break;
            data.append(buffer, static_cast<size_t>(n));
        }
        close(in);
    }
    JobStructure structure;
    structure.title = job.title;
    structure.created = std::time(nullptr);
    double width, height, left, bottom, right, top;
    PaperOf(s, width, height, left, bottom, right, top);
    structure.paperWidth = static_cast<int>(std::lround(width));
    structure.paperHeight = static_cast<int>(std::lround(height));
    if (!(s.mode.paperWidth > 0 && s.mode.paperLength > 0))
        if (const PaperSizeInfo* p = FindPaperSize(s.mode.paperSize)) structure.paperName = p->name;
    if (structure.paperName.empty())
        for (const PaperSizeInfo& p : KnownPaperSizes())
            if (p.widthPoints == structure.paperWidth && p.heightPoints == structure.paperHeight) structure.paperName = p.name;
    structure.landscape = s.mode.orientation == kOrientationLandscape;
    structure.copies = std::max<int>(1, s.mode.copies);
    structure.collate = s.mode.collate != 0;
    // A queue is told the copies with the job; a file asks the device.
    structure.copiesInFile = !job.destination.empty();
    structure.fonts = job.fonts;
    structure.neededFonts = job.neededFonts;
    structure.pages = job.pages;
    const int fd = open(job.spoolPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return SpoolError(failure = errno);
    int error = 0;
    WriteStructuredJob(data, structure, [&](const std::string& piece) {
        error = WriteAll(fd, reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        if (error) failure = errno;
        return error == 0;
    });
    if (!error && fsync(fd) != 0 && errno != EINVAL) error = SpoolError(failure = errno);
    if (close(fd) != 0 && !error) error = SpoolError(failure = errno);
    return error;
}

// The document's name made into a file name of the file printer's folder:
// no folder part, no characters that would leave the folder or hide it.
std::string OutputFileFor(const std::string& title, const char* extension = ".ps") {
    std::string name = title;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            c = '_';
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    while (!name.empty() && (name[0] == '.' || name[0] == ' ')) name.erase(0, 1);
    if (name.empty()) name = "Untitled";
    return GetFilePrinterFolder() + "/" + name + extension;
}

// ---- raster pages ----------------------------------------------------------

// The page's pixel at (x, y) of the physical page: the printable area's, white outside it.
inline const uint8_t* PagePixel(const PrinterContextState& s, int32_t x, int32_t y) {
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    const PrinterGeometry& g = s.geometry;
    x -= g.offsetX, y -= g.offsetY;
    if (x < 0 || y < 0 || x >= g.printableWidth || y >= g.printableHeight) return kWhite;
    return &s.page[(size_t(y) * size_t(g.printableWidth) + size_t(x)) * 4];
}

// Row y of the physical page as RGB or grey samples.
void PageRow(const PrinterContextState& s, int32_t y, uint8_t* out) {
    const int32_t width = s.geometry.physicalWidth;
    const bool grey = s.bitsPerPixel == 8;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = PagePixel(s, x, y);  // blue, green, red
        if (grey) {
            *out++ = uint8_t((p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000);
        } else {
            *out++ = p[2];
            *out++ = p[1];
            *out++ = p[0];
        }
    }
}

// The page file of the Raster File printer: "<name>-<n>.png".
std::string PageFileName(const std::string& destination, size_t number) {
    std::string stem = destination;
    if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".png") == 0) stem.resize(stem.size() - 4);
    return stem + "-" + std::to_string(number) + ".png";
}

// Writes the ended page: a PNG part file, or a page of the PWG raster
// stream. 0, or a spooler result (the job keeps the first failure).
int WriteRasterPage(PrinterContextState& s) {
    Job& job = s.job;
    if (job.failed) return job.failed;
    const PrinterGeometry& g = s.geometry;
    const int channels = s.bitsPerPixel == 8 ? 1 : 3;
    if (!job.destination.empty()) {
        const std::string file = PageFileName(job.destination, job.pageFiles.size() + 1);
        const std::string part = file + ".part";
        const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            job.failedErrno = errno;
            return job.failed = SpoolError(errno);
        }
        job.pageFiles.push_back(file);
        int error = 0;
        const bool written = StreamPng(
            g.physicalWidth, g.physicalHeight, channels, [&](int32_t y, uint8_t* row) { PageRow(s, y, row); },
            [&](const uint8_t* data, size_t size) {
                error = WriteAll(fd, data, size);
                if (error) job.failedErrno = errno;
                return error == 0;
            });
        if (!written && !error) error = kSpoolError;
        if (close(fd) != 0 && !error) {
            job.failedErrno = errno;
            error = SpoolError(errno);
        }
        job.begun = true;
        return job.failed = error;
    }
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    pwg_media_t* media = pwgMediaForSize(int(std::lround(g.physicalWidth * 2540.0 / g.dpiX)),
                                         int(std::lround(g.physicalHeight * 2540.0 / g.dpiY)));
    if (!media || !cupsRasterInitPWGHeader(&header, media, channels == 1 ? "sgray_8" : "srgb_8", g.dpiX, g.dpiY,
                                           "one-sided", nullptr)) {
        return job.failed = kSpoolError;
    }
    // The page as drawn, whatever size the media name rounds it to.
    header.cupsWidth = unsigned(g.physicalWidth);
    header.cupsHeight = unsigned(g.physicalHeight);
    header.cupsBytesPerLine = header.cupsWidth * unsigned(channels);
    header.NumCopies = 1;
    if (!cupsRasterWriteHeader2(job.raster, &header)) {
        job.failedErrno = errno;
        return job.failed = SpoolError(errno);
    }
    std::vector<uint8_t> row(header.cupsBytesPerLine);
    for (int32_t y = 0; y < g.physicalHeight; ++y) {
        PageRow(s, y, row.data());
        if (cupsRasterWritePixels(job.raster, row.data(), unsigned(row.size())) != row.size()) {
            job.failedErrno = errno;
            return job.failed = SpoolError(errno ? errno : EIO);
        }
    }
    job.begun = true;
    return 0;
}

// The face of the font selected into the context.
bool SelectedFace(DeviceContext dc, FontFaceInfo& face) {
    LogicalFont font;
    if (!GetFontRecord(GetCurrentDrawingObject(dc, kObjectFont), &font) || !font.faceName[0]) return false;
    std::string family(font.faceName, strnlen(font.faceName, kFaceNameSize));
    return FindFontFace(family, font.weight >= 600, font.italic != 0, &face) && !face.postScriptName.empty();
}

bool IsResidentFont(const PrinterContextState& s, const std::string& name) {
    if (!s.description.hasPpd) return false;
    const std::vector<std::string>& fonts = s.description.ppd.fonts;
    return std::find(fonts.begin(), fonts.end(), name) != fonts.end();
}

}  // namespace

DeviceContext CreatePrinterContext(const std::string& device, const std::string& driver, const std::string& port,
                                   const DeviceMode* mode, bool information) {
    (void)driver;
    (void)port;
    auto state = std::make_unique<PrinterContextState>();
    if (!DescribePrinter(device, state->description)) return 0;
    DeviceMode defaults{};
    DefaultDeviceModeFor(state->description, defaults);
    state->mode = MergeMode(defaults, mode);
    state->information = information;
    state->currentBin = state->mode.defaultSource > 0 && state->mode.defaultSource <= BinCount(*state)
                            ? state->mode.defaultSource
                            : 1;
    ComputeGeometry(*state);
    const PrinterGeometry& g = state->geometry;
    state->raster = !state->description.info.takesPostScript;
    state->bitsPerPixel = state->mode.color == kColorMonochrome ? 8 : 24;
    // A PostScript printer's page has no pixels: what reaches the printer is
    // PostScript, and the surface only gives the context its printable size.
    // A raster printer's page is the bitmap that its pages are made of.
    PixelSurface surface{nullptr, g.printableWidth, g.printableHeight, 0};
    if (state->raster && !information && g.printableWidth > 0 && g.printableHeight > 0) {
        try {
            state->page.assign(size_t(g.printableWidth) * size_t(g.printableHeight) * 4, uint8_t(255));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        surface.pixels = state->page.data();
        surface.stride = g.printableWidth * 4;
    }
    PrinterPage page{g.dpiX, g.dpiY, g.physicalWidth, g.physicalHeight, g.offsetX, g.offsetY};
    page.bitsPerPixel = state->bitsPerPixel;
    DeviceContext dc = NewPrinterContext(surface, page, information);
    if (!dc) return 0;
    Contexts()[dc] = std::move(state);
    return dc;
}

bool DeletePrinterContext(DeviceContext dc) {
    auto it = Contexts().find(dc);
    if (it == Contexts().end()) return false;
    DiscardJob(it->second->job);
    Contexts().erase(it);
    DeleteContext(dc);
    return true;
}

bool IsPrinterContext(DeviceContext dc) { return Find(dc) != nullptr; }

bool GetPrinterContextMode(DeviceContext dc, DeviceMode& mode) {
    PrinterContextState* s = Find(dc);
    if (!s) return false;
    mode = s->mode;
    return true;
}

bool GetPrinterGeometry(DeviceContext dc, PrinterGeometry& geometry) {
    PrinterContextState* s = Find(dc);
    if (!s) return false;
    geometry = s->geometry;
    return true;
}

int PrinterEscape(DeviceContext dc, int escape, int inSize, const void* in, int outSize, void* out) {
    PrinterContextState* s = Find(dc);
    if (!s) return kSpoolError;
    const auto* input = static_cast<const uint8_t*>(in);
    if (inSize < 0 || (inSize > 0 && !in)) return kSpoolError;
    if (escape != kEscapeQuerySupport && !IsSupported(*s, escape)) return 0;
    switch (escape) {
        case kEscapeQuerySupport: {
            int32_t asked = 0;
            if (inSize >= 4) std::memcpy(&asked, in, 4);
            else if (inSize >= 2) {
                int16_t shortAsked;
                std::memcpy(&shortAsked, in, 2);
                asked = shortAsked;
            } else {
                return kSpoolError;
            }
            return IsSupported(*s, asked) ? 1 : 0;
        }
        case kEscapeGetPhysPageSize:
        case kEscapeGetPrintingOffset: {
            if (!out || outSize < static_cast<int>(sizeof(EscapePoint))) return kSpoolError;
            EscapePoint p = escape == kEscapeGetPhysPageSize
                                ? EscapePoint{s->geometry.physicalWidth, s->geometry.physicalHeight}
                                : EscapePoint{s->geometry.offsetX, s->geometry.offsetY};
            std::memcpy(out, &p, sizeof p);
            return 1;
        }
        case kEscapeGetSetPaperBins: {
            if (inSize >= static_cast<int>(sizeof(PaperBinSelect))) {
                PaperBinSelect select;
                std::memcpy(&select, in, sizeof select);
                if (select.binNumber < 1 || select.binNumber > BinCount(*s)) return kSpoolError;
                s->currentBin = select.binNumber;
            }
            if (out && outSize >= static_cast<int>(sizeof(PaperBinInfo))) {
                PaperBinInfo info{s->currentBin, BinCount(*s), {0, 0}};
                std::memcpy(out, &info, sizeof info);
            }
            return 1;
        }
        case kEscapeEnumPaperBins: {
            int32_t wanted = 0;
            if (inSize >= 4) std::memcpy(&wanted, in, 4);
            int count = std::min<int>(std::max(wanted, 0), BinCount(*s));
            if (count > 0 && (!out || outSize < count * (2 + kPaperBinNameSize))) return kSpoolError;
            auto* numbers = static_cast<uint8_t*>(out);
            uint8_t* names = numbers + wanted * 2;
            if (out && static_cast<long>(wanted) * (2 + kPaperBinNameSize) > outSize) return kSpoolError;
            for (int i = 0; i < count; ++i) {
                int16_t number = static_cast<int16_t>(i + 1);
                std::memcpy(numbers + i * 2, &number, 2);
                char name[kPaperBinNameSize] = {};
                std::strncpy(name, BinName(*s, i).c_str(), kPaperBinNameSize - 1);
                std::memcpy(names + i * kPaperBinNameSize, name, kPaperBinNameSize);
            }
            return 1;
        }
        case kEscapeEnumPaperMetrics: {
            int32_t mode = 0;
            if (inSize >= 4) std::memcpy(&mode, in, 4);
            // One entry per paper bin, each holding the current paper.
            int count = BinCount(*s);
            if (mode == 0) return count;
            if (mode != 1 || !out || outSize < count * static_cast<int>(sizeof(DrawRect))) return kSpoolError;
            for (int i = 0; i < count; ++i) {
                DrawRect r{0, 0, s->geometry.printableWidth, s->geometry.printableHeight};
                std::memcpy(static_cast<uint8_t*>(out) + i * sizeof(DrawRect), &r, sizeof r);
            }
            return 1;
        }
        case kEscapeGetFaceName: {
            FontFaceInfo face;
            if (!out || outSize <= 0 || !SelectedFace(dc, face)) return kSpoolError;
            std::size_t n = std::min<std::size_t>(face.postScriptName.size(), static_cast<std::size_t>(outSize) - 1);
            std::memcpy(out, face.postScriptName.data(), n);
            static_cast<char*>(out)[n] = 0;
            return 1;
        }
        case kEscapeDownloadFace: {
            if (s->job.aborted) return kSpoolAppAbort;
            if (!s->job.open) return kSpoolError;
            FontFaceInfo face;
            if (!SelectedFace(dc, face)) return 0;
            if (s->job.downloaded.count(face.postScriptName)) return 1;
            if (IsResidentFont(*s, face.postScriptName)) {
                s->job.downloaded.insert(face.postScriptName);
                s->job.neededFonts.push_back(face.postScriptName);
                return 1;
            }
            if (!ContinueJob(dc, *s)) return kSpoolAppAbort;
            std::string program = MakeFontDownload(face.path, face.postScriptName, nullptr);
            if (program.empty()) return 0;
            // Sent once, in the setup section, so that every page finds it.
            s->job.fonts.emplace_back(face.postScriptName, std::move(program));
            s->job.downloaded.insert(face.postScriptName);
            return 1;
        }
        case kEscapePassThrough:
        case kEscapePostScriptData:
        case kEscapePostScriptPassThrough: {
            if (s->job.aborted) return kSpoolAppAbort;
            if (!s->job.open || inSize < 2) return kSpoolError;
            uint16_t count;
            std::memcpy(&count, input, 2);
            if (count > kMaxPassThroughPiece || count > inSize - 2) return kSpoolError;
            if (!ContinueJob(dc, *s)) return kSpoolAppAbort;
            int error = WriteJob(s->job, input + 2, count);
            if (error) return error;
            return count;
        }
        default:
            return 0;
    }
}

int SetPrintAbortProc(DeviceContext dc, PrintAbortProc procedure) {
    PrinterContextState* s = Find(dc);
    if (!s) return kSpoolError;
    s->abortProc = procedure;
    return 1;
}

namespace {

bool AskOutputFile(WindowHandle owner, const std::string& title, std::string* path, bool raster) {
    FileDialogRequest request;
    if (!owner) owner = GetActiveWindow();
    while (WindowHandle above = owner ? GetOwnerWindow(owner) : 0) owner = above;
    request.owner = owner;
    request.title = "Print to File";
    if (raster) {
        request.filters = {{"PNG Files (*.png)", "*.png"}, {"All Files (*.*)", "*.*"}};
        request.defaultExtension = "png";
    } else {
        request.filters = {{"PostScript Files (*.ps)", "*.ps"}, {"All Files (*.*)", "*.*"}};
        request.defaultExtension = "ps";
    }
    const std::string offered = OutputFileFor(title, raster ? ".png" : ".ps");
    request.initialFolder = offered.substr(0, offered.find_last_of('/'));
    request.fileName = offered.substr(offered.find_last_of('/') + 1);
    request.flags = kFileOverwritePrompt | kFileNoChangeDir | kFilePathMustExist;
    if (!ShowSaveFileDialog(request)) return false;
    *path = request.fileName;
    return true;
}

}  // namespace

bool AskPrintOutputFile(WindowHandle owner, const std::string& title, std::string* path) {
    return AskOutputFile(owner, title, path, false);
}

int StartPrintDocument(DeviceContext dc, const PrintDocumentInfo& info) {
    PrinterContextState* s = Find(dc);
    if (!s || s->information || s->job.open) return kSpoolError;
    Job job;
    job.title = info.name;
    if (s->description.info.isFilePrinter || !info.outputFile.empty()) {
        job.destination = info.outputFile;
        if (job.destination.empty()) {
            if (FilePrinterFolderIsSet()) job.destination = OutputFileFor(info.name, s->raster ? ".png" : ".ps");
            else if (!AskOutputFile(0, info.name, &job.destination, s->raster)) return kSpoolUserAbort;
        }
        if (s->raster) {
            // Each page makes its own file: nothing is open between pages.
            job.open = true;
            job.number = ++gJobCounter;
            s->job = job;
            s->lastDestination.clear();
            return job.number;
        }
        job.spoolPath = job.destination + ".part";
        job.fd = open(job.spoolPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vennar-job-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        job.fd = mkostemp(name.data(), O_CLOEXEC);
        if (job.fd >= 0) job.spoolPath = name.data();
    }
    if (job.fd < 0) {
        const int error = errno;
        if (!job.destination.empty()) ReportFileFailure(job.destination, error);
        return SpoolError(error);
    }
    if (s->raster && !(job.raster = cupsRasterOpen(job.fd, CUPS_RASTER_WRITE_PWG))) {
        close(job.fd);
        unlink(job.spoolPath.c_str());
        return kSpoolError;
    }
    job.open = true;
    job.number = ++gJobCounter;
    s->job = job;
    s->lastDestination.clear();
    return job.number;
}

int StartPrintPage(DeviceContext dc) {
    PrinterContextState* s = Find(dc);
    if (!s) return kSpoolError;
    if (s->job.aborted) return kSpoolAppAbort;
    if (!s->job.open || s->job.inPage) return kSpoolError;
    if (!ContinueJob(dc, *s)) return kSpoolAppAbort;
    s->job.inPage = true;
    s->job.pages.emplace_back(s->job.bytes, s->job.bytes);
    if (s->raster) std::fill(s->page.begin(), s->page.end(), uint8_t(255));  // a white sheet
    return 1;
}

int EndPrintPage(DeviceContext dc) {
    PrinterContextState* s = Find(dc);
    if (!s) return kSpoolError;
    if (s->job.aborted) return kSpoolAppAbort;
    if (!s->job.open || !s->job.inPage) return kSpoolError;
    s->job.inPage = false;
    s->job.pages.back().second = s->job.bytes;
    if (s->raster) {
        if (const int error = WriteRasterPage(*s)) return error;
    }
    if (!ContinueJob(dc, *s)) return kSpoolAppAbort;
    return 1;
}

namespace {

// The raster job's end: the page files take their names, or the stream is
// handed to the queue as one job. A job with a failed page delivers nothing.
int EndRasterDocument(PrinterContextState& s) {
    Job& job = s.job;
    int error = job.failed, failure = job.failedErrno;
    if (!error && job.inPage) error = WriteRasterPage(s), failure = job.failedErrno;
    if (job.raster) {
        cupsRasterClose(job.raster);
        job.raster = nullptr;
    }
    if (job.fd >= 0) {
        if (fsync(job.fd) != 0 && errno != EINVAL && !error) error = SpoolError(failure = errno);
        if (close(job.fd) != 0 && !error) error = SpoolError(failure = errno);
        job.fd = -1;
    }
    std::size_t renamed = 0;
    if (!error && !job.destination.empty()) {
        for (; renamed < job.pageFiles.size(); ++renamed) {
            const std::string& file = job.pageFiles[renamed];
            if (rename((file + ".part").c_str(), file.c_str()) != 0) {
                error = SpoolError(failure = errno);
                break;
            }
        }
    }
    if (error) {
        // The pages already in place go too: half a job is no job.
        for (std::size_t i = 0; i < renamed; ++i) unlink(job.pageFiles[i].c_str());
        const std::string destination = job.destination;
        DiscardJob(job);
        if (!destination.empty()) ReportFileFailure(destination, failure);
        return error;
    }
    if (!job.destination.empty()) {
        std::string files;
        for (const std::string& file : job.pageFiles) files += (files.empty() ? "" : "\n") + file;
        s.lastDestination = files;
    } else {
        const int cupsJob = SubmitCupsJob(s.description.info.name, job.spoolPath, job.title, s.mode.copies,
                                          "image/pwg-raster");
        unlink(job.spoolPath.c_str());
        if (cupsJob <= 0) {
            job = Job{};
            return kSpoolError;
        }
        s.lastDestination = std::to_string(cupsJob);
    }
    const int number = job.number;
    job = Job{};
    return number;
}

}  // namespace

int EndPrintDocument(DeviceContext dc) {
    PrinterContextState* s = Find(dc);
    if (!s) return kSpoolError;
    if (s->job.aborted) {
        s->job = Job{};
        return kSpoolAppAbort;
    }
    if (!s->job.open) return kSpoolError;
    Job& job = s->job;
    if (s->raster) return EndRasterDocument(*s);
    int error = job.failed, failure = job.failedErrno;
    if (fsync(job.fd) != 0 && errno != EINVAL && !error) error = SpoolError(failure = errno);
    if (close(job.fd) != 0 && !error) error = SpoolError(failure = errno);
    job.fd = -1;
    if (!error && job.inPage) job.pages.back().second = job.bytes;
    if (!error) error = StructureSpoolFile(*s, job, failure);
    if (error) {
        const std::string destination = job.destination;
        DiscardJob(job);
        if (!destination.empty()) ReportFileFailure(destination, failure);
        return error;
    }
    if (!job.destination.empty()) {
        if (rename(job.spoolPath.c_str(), job.destination.c_str()) != 0) {
            failure = errno;
            error = SpoolError(failure);
            const std::string destination = job.destination;
            DiscardJob(job);
            ReportFileFailure(destination, failure);
            return error;
        }
        s->lastDestination = job.destination;
    } else {
        int cupsJob = SubmitCupsJob(s->description.info.name, job.spoolPath, job.title, s->mode.copies);
        unlink(job.spoolPath.c_str());
        if (cupsJob <= 0) {
            job = Job{};
            return kSpoolError;
        }
        s->lastDestination = std::to_string(cupsJob);
    }
    int number = job.number;
    job = Job{};
    return number;
}

int AbortPrintDocument(DeviceContext dc) {
    PrinterContextState* s = Find(dc);
    if (!s) return kSpoolError;
    DiscardJob(s->job);
    return 1;
}

std::string GetLastPrintDestination(DeviceContext dc) {
    PrinterContextState* s = Find(dc);
    return s ? s->lastDestination : std::string();
}

}  // namespace sys
