// The printer list: CUPS destinations of the configured server (CUPS_SERVER
// or the client configuration) and the built-in file printer; printers'
// default settings from their PPD or from the user's locale.
#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <langinfo.h>
#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "system/print/print_internal.h"

namespace sys {
namespace {

std::string gFilePrinterFolder;

// Connects to the print server without falling back to network discovery,
// so that a machine without CUPS answers at once.
http_t* ConnectCups() {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 3000, nullptr);
}

const char* DestOption(const cups_dest_t& dest, const char* name) {
    return cupsGetOption(name, dest.num_options, dest.options);
}

PrinterInfo InfoOfDest(const cups_dest_t& dest) {
    PrinterInfo info;
    info.name = dest.name;
    if (dest.instance) info.name += std::string("/") + dest.instance;
    const char* model = DestOption(dest, "printer-make-and-model");
    info.driver = model && *model ? model : "CUPS";
    const char* uri = DestOption(dest, "device-uri");
    if (!uri || !*uri) uri = DestOption(dest, "printer-uri-supported");
    info.port = uri && *uri ? uri : "cups:" + info.name;
    info.isDefault = dest.is_default != 0;
    return info;
}

std::vector<PrinterInfo> CupsPrinters() {
    std::vector<PrinterInfo> printers;
    http_t* http = ConnectCups();
    if (!http) return printers;
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(http, &dests);
    for (int i = 0; i < count; ++i) printers.push_back(InfoOfDest(dests[i]));
    cupsFreeDests(count, dests);
    httpClose(http);
    return printers;
}

PrinterInfo FilePrinter() {
    PrinterInfo info;
    info.name = kFilePrinterName;
    info.driver = kFilePrinterDriver;
    info.port = kFilePrinterPort;
    info.isFilePrinter = true;
    return info;
}

PrinterInfo RasterFilePrinter() {
    PrinterInfo info;
    info.name = kRasterFilePrinterName;
    info.driver = kRasterFilePrinterDriver;
    info.port = kFilePrinterPort;
    info.isFilePrinter = true;
    info.takesPostScript = false;
    return info;
}

bool FetchPpd(const std::string& queue, PpdSummary& ppd) {
    http_t* http = ConnectCups();
    if (!http) return false;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vennar-ppd-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    bool ok = false;
    if (fd >= 0) {
        // Queue names hold no characters that need quoting in a resource path.
        std::string resource = "/printers/" + queue + ".ppd";
        http_status_t status = cupsGetFd(http, resource.c_str(), fd);
        close(fd);
        ok = status == HTTP_STATUS_OK && ReadPpdFile(name.data(), ppd);
        unlink(name.data());
    }
    httpClose(http);
    return ok;
}

// The paper of the user's locale, by number when it is a known size.
void LocalePaper(DeviceMode& mode) {
    locale_t locale = newlocale(LC_ALL_MASK, "", nullptr);
    int heightMm = 297, widthMm = 210;
    if (locale) {
        // These items are numbers packed into the pointer-sized answer.
        heightMm = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, locale)));
        widthMm = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
        freelocale(locale);
    }
    for (const PaperSizeInfo& p : KnownPaperSizes()) {
        int w = static_cast<int>(std::lround(p.widthPoints * 25.4 / 72));
        int h = static_cast<int>(std::lround(p.heightPoints * 25.4 / 72));
        if (std::abs(w - widthMm) <= 1 && std::abs(h - heightMm) <= 1) {
            mode.paperSize = p.number;
            return;
        }
    }
    mode.paperSize = kPaperA4;
}

}  // namespace

const std::vector<PaperSizeInfo>& KnownPaperSizes() {
    static const std::vector<PaperSizeInfo> kSizes = {
        {kPaperLetter, "Letter", 612, 792},        {kPaperTabloid, "Tabloid", 792, 1224},
        {kPaperLedger, "Ledger", 1224, 792},       {kPaperLegal, "Legal", 612, 1008},
        {kPaperStatement, "Statement", 396, 612},  {kPaperExecutive, "Executive", 522, 756},
        {kPaperA3, "A3", 842, 1191},               {kPaperA4, "A4", 595, 842},
        {kPaperA5, "A5", 420, 595},                {kPaperB4, "B4", 729, 1032},
        {kPaperB5, "B5", 516, 729},                {kPaperEnvelope10, "Env10", 297, 684},
        {kPaperEnvelopeDL, "EnvDL", 312, 624},     {kPaperEnvelopeC5, "EnvC5", 459, 649},
    };
    return kSizes;
}

const PaperSizeInfo* FindPaperSize(int16_t number) {
    for (const PaperSizeInfo& p : KnownPaperSizes())
        if (p.number == number) return &p;
    return nullptr;
}

const PaperSizeInfo* FindPaperSizeByName(const std::string& name) {
    for (const PaperSizeInfo& p : KnownPaperSizes())
        if (name == p.name) return &p;
    return nullptr;
}

std::vector<PrinterInfo> EnumeratePrinters() {
    std::vector<PrinterInfo> printers = CupsPrinters();
    printers.push_back(RasterFilePrinter());
    printers.push_back(FilePrinter());
    return printers;
}

PrinterInfo GetDefaultPrinter() {
    for (const PrinterInfo& p : CupsPrinters())
        if (p.isDefault) return p;
    PrinterInfo file = FilePrinter();
    file.isDefault = true;
    return file;
}

bool FindPrinter(const std::string& name, PrinterInfo& info) {
    if (name == kFilePrinterName) {
        info = FilePrinter();
        return true;
    }
    if (name == kRasterFilePrinterName) {
        info = RasterFilePrinter();
        return true;
    }
    for (const PrinterInfo& p : CupsPrinters()) {
        if (p.name == name) {
            info = p;
            return true;
        }
    }
    return false;
}

bool DescribePrinter(const std::string& name, PrinterDescription& description) {
    description = PrinterDescription{};
    if (!FindPrinter(name, description.info)) return false;
    if (!description.info.isFilePrinter) {
        std::string queue = name.substr(0, name.find('/'));
        description.hasPpd = FetchPpd(queue, description.ppd);
        description.info.takesPostScript = !description.hasPpd || description.ppd.postScript;
    }
    return true;
}

void DefaultDeviceModeFor(const PrinterDescription& d, DeviceMode& mode) {
    std::memset(&mode, 0, sizeof mode);
    std::strncpy(mode.deviceName, d.info.name.c_str(), kDeviceNameSize - 1);
    mode.specVersion = kDeviceModeSpecVersion;
    mode.size = kDeviceModeSize;
    mode.fields = kDeviceModeOrientation | kDeviceModePaperSize | kDeviceModePaperLength | kDeviceModePaperWidth |
                  kDeviceModeScale | kDeviceModeCopies | kDeviceModeDefaultSource | kDeviceModePrintQuality |
                  kDeviceModeColor | kDeviceModeDuplex | kDeviceModeYResolution;
    mode.orientation = kOrientationPortrait;
    mode.scale = 100;
    mode.copies = 1;
    mode.defaultSource = 1;
    mode.duplex = kDuplexSimplex;
    int resolution = d.hasPpd && d.ppd.resolution > 0 ? d.ppd.resolution : 600;
    mode.printQuality = static_cast<int16_t>(resolution);
    mode.yResolution = static_cast<int16_t>(resolution);
    mode.color = !d.hasPpd || d.ppd.colorDevice ? kColorColor : kColorMonochrome;
    LocalePaper(mode);
    if (d.hasPpd) {
        const PpdPageSize* size = d.ppd.FindPageSize(d.ppd.defaultPageSize);
        if (size) {
            const PaperSizeInfo* known = FindPaperSizeByName(size->name);
            if (known) {
                mode.paperSize = known->number;
            } else {
                mode.paperSize = 0;
                mode.paperWidth = static_cast<int16_t>(std::lround(size->width * 254 / 72));
                mode.paperLength = static_cast<int16_t>(std::lround(size->height * 254 / 72));
            }
            std::strncpy(mode.formName, size->name.c_str(), sizeof mode.formName - 1);
        }
        for (size_t i = 0; i < d.ppd.inputSlots.size(); ++i)
            if (d.ppd.inputSlots[i] == d.ppd.defaultInputSlot) mode.defaultSource = static_cast<int16_t>(i + 1);
    }
    if (!mode.formName[0]) {
        if (const PaperSizeInfo* p = FindPaperSize(mode.paperSize))
            std::strncpy(mode.formName, p->name, sizeof mode.formName - 1);
    }
}

bool GetPrinterDefaultDeviceMode(const std::string& name, DeviceMode& mode) {
    PrinterDescription d;
    if (!DescribePrinter(name, d)) return false;
    DefaultDeviceModeFor(d, mode);
    return true;
}

void SetFilePrinterFolder(const std::string& folder) { gFilePrinterFolder = folder; }

bool FilePrinterFolderIsSet() { return !gFilePrinterFolder.empty(); }

std::string GetFilePrinterFolder() {
    if (!gFilePrinterFolder.empty()) return gFilePrinterFolder;
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

int SubmitCupsJob(const std::string& printer, const std::string& file, const std::string& title, int copies,
                  const char* format) {
    http_t* http = ConnectCups();
    if (!http) return 0;
    std::string queue = printer.substr(0, printer.find('/'));
    cups_option_t* options = nullptr;
    int count = 0;
    if (copies > 1) count = cupsAddOption("copies", std::to_string(copies).c_str(), count, &options);
    count = cupsAddOption("document-format", format ? format : CUPS_FORMAT_POSTSCRIPT, count, &options);
    int job = cupsPrintFile2(http, queue.c_str(), file.c_str(), title.empty() ? "Vennar" : title.c_str(), count,
                             options);
    cupsFreeOptions(count, options);
    httpClose(http);
    return job;
}

// In the user's cache folder: a folder of the shared temporary folder could
// be made beforehand by someone else, who would then be handed the files.
std::string GetQueuePpdFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* entry = getpwuid(getuid());
            home = entry ? entry->pw_dir : nullptr;
        }
        base = std::string(home && *home ? home : "/") + "/.cache";
    }
    return base + "/vennar/queue-ppds";
}

namespace {

// Makes the folder and those above it (each private when new); true when it
// is a real folder of this user's, not a link.
bool MakePrivateFolder(const std::string& folder) {
    for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        mkdir(folder.substr(0, at).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

}  // namespace

std::string RefreshQueuePpdFolder() {
    std::string folder = GetQueuePpdFolder();
    if (!MakePrivateFolder(folder)) return folder;
    std::vector<PrinterInfo> printers = CupsPrinters();
    http_t* http = printers.empty() ? nullptr : ConnectCups();
    for (const PrinterInfo& p : printers) {
        std::string queue = p.name.substr(0, p.name.find('/'));
        if (queue.empty() || queue.find_first_of("/.") == 0) continue;
        std::string path = folder + "/" + queue + ".ppd";
        std::string partial = path + ".part";
        int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (fd < 0) continue;
        std::string resource = "/printers/" + queue + ".ppd";
        http_status_t status = http ? cupsGetFd(http, resource.c_str(), fd) : HTTP_STATUS_ERROR;
        close(fd);
        // A file that is unchanged keeps its stamp, so that a scan does not read it again.
        std::ifstream fresh(partial, std::ios::binary), old(path, std::ios::binary);
        std::string a((std::istreambuf_iterator<char>(fresh)), {}), b((std::istreambuf_iterator<char>(old)), {});
        if (status == HTTP_STATUS_OK && (!old || a != b)) rename(partial.c_str(), path.c_str());
        else unlink(partial.c_str());
    }
    if (http) httpClose(http);
    // A queue that is gone takes its description with it.
    if (DIR* dir = opendir(folder.c_str())) {
        std::vector<std::string> stale;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() < 5 || name.compare(name.size() - 4, 4, ".ppd") != 0) continue;
            bool current = false;
            for (const PrinterInfo& p : printers) current = current || p.name.substr(0, p.name.find('/')) + ".ppd" == name;
            if (!current) stale.push_back(folder + "/" + name);
        }
        closedir(dir);
        for (const std::string& path : stale) unlink(path.c_str());
    }
    return folder;
}

std::string GetPrinterDriverFile(const std::string& name) {
    PrinterInfo info;
    if (!FindPrinter(name, info) || info.isFilePrinter) return {};
    const std::string queue = info.name.substr(0, info.name.find('/'));
    if (queue.empty() || queue.find_first_of("/.") == 0) return {};
    const std::string path = GetQueuePpdFolder() + "/" + queue + ".ppd";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) RefreshQueuePpdFolder();
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

}  // namespace sys
