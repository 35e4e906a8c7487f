// CUPS queues: a private print server is started for each test with two
// queues whose backend writes the job to a file: one raw, one with a PPD.
// The tests skip, saying why, when the server cannot be started here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "print_test_support.h"
#include "tests/print/dsc_checker.h"
#include "system/print/ppd.h"
#include "system/print/print.h"

namespace {

using namespace printtest;
namespace fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";

class CupsPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kCupsd) || !fs::exists(kLpadmin)) GTEST_SKIP() << "cupsd or lpadmin is not installed";
        root_ = MakeTempFolder("vennar-cups");
        ASSERT_FALSE(root_.empty());
        // Each test keeps the queues' PPD copies in a folder of its own: tests
        // run side by side and some of them empty the folder.
        const char* cache = std::getenv("XDG_CACHE_HOME");
        if (cache) savedCache_ = cache;
        hadCache_ = cache != nullptr;
        setenv("XDG_CACHE_HOME", (root_ + "/xdg-cache").c_str(), 1);
        for (const char* d : {"cache", "spool", "log", "state", "out", "bin/backend"}) fs::create_directories(root_ + "/" + d);
        fs::permissions(root_, fs::perms::all);
        fs::permissions(root_ + "/out", fs::perms::all);
        for (const char* d : {"filter", "daemon", "notifier"})
            fs::create_directory_symlink(std::string("/usr/lib/cups/") + d, root_ + "/bin/" + d);
        WriteFile("bin/backend/vennartest",
                  "#!/bin/sh\n"
                  "if [ $# -eq 0 ]; then echo 'direct vennartest \"Unknown\" \"Vennar test file\"'; exit 0; fi\n"
                  "out=${DEVICE_URI#vennartest:}\n"
                  "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                  "chmod 644 \"$out.part\"; mv \"$out.part\" \"$out\"\n");
        fs::permissions(root_ + "/bin/backend/vennartest", fs::perms::owner_all | fs::perms::group_read |
                                                              fs::perms::group_exec | fs::perms::others_read |
                                                              fs::perms::others_exec);
        socket_ = root_ + "/cups.sock";
        WriteFile("cupsd.conf", "Listen " + socket_ +
                                    "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        WriteFile("cups-files.conf", "ServerRoot " + root_ + "\nCacheDir " + root_ + "/cache\nStateDir " + root_ +
                                         "/state\nRequestRoot " + root_ + "/spool\nTempDir " + root_ +
                                         "/spool\nServerBin " + root_ + "/bin\nDataDir /usr/share/cups\n"
                                         "ErrorLog " + root_ + "/log/error_log\nAccessLog " + root_ +
                                         "/log/access_log\nPageLog " + root_ + "/log/page_log\n");
        pid_ = fork();
        if (pid_ == 0) {
            execl(kCupsd, kCupsd, "-f", "-c", (root_ + "/cupsd.conf").c_str(), "-s",
                  (root_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid_, 0);
        if (!WaitFor([&] { return fs::exists(socket_); }))
            GTEST_SKIP() << "cupsd did not start here: " << ReadText(root_ + "/log/error_log");
        UseCupsServer(socket_);
        std::string env = "CUPS_SERVER='" + socket_ + "' ";
        std::string ppd = std::string(VENNAR_TEST_FIXTURES_DIR) + "/office_laser.ppd";
        ASSERT_EQ(std::system((env + kLpadmin + " -p vennar_raw -E -v vennartest:" + root_ + "/out/raw.ps").c_str()), 0);
        ASSERT_EQ(std::system((env + kLpadmin + " -p vennar_office -E -v vennartest:" + root_ +
                               "/out/office.ps -P '" + ppd + "' 2>/dev/null").c_str()),
                  0);
        ASSERT_EQ(std::system((env + kLpadmin + " -d vennar_raw").c_str()), 0);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        UseCupsServer("/nonexistent/cups.sock");
        if (hadCache_) setenv("XDG_CACHE_HOME", savedCache_.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
        if (!root_.empty()) fs::remove_all(root_);
    }
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(root_ + "/" + name, std::ios::binary) << text;
    }
    template <typename Done>
    static bool WaitFor(Done done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    std::string savedCache_;
    bool hadCache_ = false;
    std::string root_, socket_;
    pid_t pid_ = -1;
};

TEST_F(CupsPrinter, QueuesAreListedAndARawJobReachesTheQueue) {
    std::vector<sys::PrinterInfo> printers = sys::EnumeratePrinters();
    std::vector<std::string> names;
    for (const sys::PrinterInfo& p : printers) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"vennar_office", "vennar_raw", sys::kRasterFilePrinterName,
                                               sys::kFilePrinterName}));
    EXPECT_EQ(sys::GetDefaultPrinter().name, "vennar_raw");
    sys::PrinterInfo office;
    ASSERT_TRUE(sys::FindPrinter("vennar_office", office));
    EXPECT_EQ(office.driver, "Office Laser") << "the model, from the PPD";
    EXPECT_EQ(office.port, "vennartest:" + root_ + "/out/office.ps");

    sys::DeviceContext dc = sys::CreatePrinterContext("vennar_raw", "", "", nullptr, false);
    ASSERT_NE(dc, 0u);
    std::string program = TwoPageProgram();
    ASSERT_GT(sys::StartPrintDocument(dc, {"Raw job", ""}), 0);
    ASSERT_GT(sys::StartPrintPage(dc), 0);
    ASSERT_TRUE(SendPostScript(dc, program));
    ASSERT_GT(sys::EndPrintPage(dc), 0);
    ASSERT_GT(sys::EndPrintDocument(dc), 0);
    EXPECT_GT(std::stoi(sys::GetLastPrintDestination(dc)), 0) << "the CUPS job number";
    sys::DeletePrinterContext(dc);
    std::string out = root_ + "/out/raw.ps";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out); })) << ReadText(root_ + "/log/error_log");
    const std::string job = ReadText(out);
    EXPECT_NE(job.find(program), std::string::npos);
    const dsc::Report report = dsc::Check(job);
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(report.header.count("%%Requirements"), 0u) << "the queue is told the copies itself";
    std::string log;
    EXPECT_TRUE(GhostscriptAccepts(out, &log)) << log;
}

// A queue whose PPD feeds raster filters takes no PostScript: its pages
// reach the queue as one PWG raster job, a page header for each page.
TEST_F(CupsPrinter, ARasterQueueIsSentPwgRasterPages) {
    std::string ppd = ReadText(std::string(VENNAR_TEST_FIXTURES_DIR) + "/office_laser.ppd");
    ppd += "*cupsFilter2: \"image/pwg-raster image/pwg-raster 0 -\"\n";
    WriteFile("raster.ppd", ppd);
    const std::string env = "CUPS_SERVER='" + socket_ + "' ";
    ASSERT_EQ(std::system((env + kLpadmin + " -p vennar_raster -E -v vennartest:" + root_ + "/out/raster.pwg -P '" +
                           root_ + "/raster.ppd' 2>/dev/null").c_str()),
              0);
    sys::DeviceMode mode{};
    mode.size = sys::kDeviceModeSize;
    mode.specVersion = sys::kDeviceModeSpecVersion;
    mode.fields = sys::kDeviceModePrintQuality;
    mode.printQuality = 72;
    sys::DeviceContext dc = sys::CreatePrinterContext("vennar_raster", "", "", &mode, false);
    ASSERT_NE(dc, 0u);
    int32_t escape = sys::kEscapePostScriptPassThrough;
    EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeQuerySupport, 4, &escape, 0, nullptr), 0);
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsBitsPixel), 8) << "the PPD's printer has no colour";
    ASSERT_GT(sys::StartPrintDocument(dc, {"Raster job", ""}), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(sys::StartPrintPage(dc), 0);
        const sys::DrawObject brush = sys::NewSolidBrush(0);
        sys::FillRectWithBrush(dc, sys::DrawRect{0, 0, 100, 100}, brush);
        sys::DeleteDrawingObject(brush);
        ASSERT_GT(sys::EndPrintPage(dc), 0);
    }
    ASSERT_GT(sys::EndPrintDocument(dc), 0);
    EXPECT_GT(std::stoi(sys::GetLastPrintDestination(dc)), 0);
    sys::DeletePrinterContext(dc);
    const std::string out = root_ + "/out/raster.pwg";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out); })) << ReadText(root_ + "/log/error_log");
    const std::string job = ReadText(out);
    ASSERT_GE(job.size(), 4u + 1796u);
    EXPECT_EQ(job.substr(0, 4), "RaS2");
    EXPECT_EQ(job.substr(4, 9), "PwgRaster");
    std::size_t headers = 0;
    for (std::size_t at = job.find("PwgRaster"); at != std::string::npos; at = job.find("PwgRaster", at + 1)) ++headers;
    EXPECT_EQ(headers, 2u);
    // The first page's size in pixels (big-endian words): Letter at 72 dpi.
    const auto word = [&](std::size_t offset) {
        const auto* b = reinterpret_cast<const unsigned char*>(job.data() + 4 + offset);
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    };
    EXPECT_EQ(word(372), 612u);
    EXPECT_EQ(word(376), 792u);
    EXPECT_EQ(word(384), 8u) << "bits per colour";
}

TEST_F(CupsPrinter, PpdAnswersTheSettingsAndEscapes) {
    sys::DeviceMode mode{};
    ASSERT_TRUE(sys::GetPrinterDefaultDeviceMode("vennar_office", mode));
    EXPECT_EQ(mode.paperSize, sys::kPaperLetter);
    EXPECT_EQ(mode.printQuality, 1200);
    EXPECT_EQ(mode.color, sys::kColorMonochrome);
    EXPECT_EQ(mode.defaultSource, 2) << "the PPD's default slot, Lower";

    sys::DeviceContext dc = sys::CreatePrinterContext("vennar_office", "", "", nullptr, true);
    ASSERT_NE(dc, 0u);
    // Letter with the imageable area 18 36 594 756, at 1200 dots per inch.
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalWidth), 10200);
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalHeight), 13200);
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalOffsetX), 300);
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalOffsetY), 600);
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsHorzRes), 9600);
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsVertRes), 12000);
    sys::EscapePoint offset{};
    EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeGetPrintingOffset, 0, nullptr, sizeof offset, &offset), 1);
    EXPECT_EQ(offset.x, 300);
    EXPECT_EQ(offset.y, 600);

    sys::PaperBinInfo bins{};
    EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeGetSetPaperBins, 0, nullptr, sizeof bins, &bins), 1);
    EXPECT_EQ(bins.binNumber, 2);
    EXPECT_EQ(bins.binCount, 3);
    sys::PaperBinSelect select{3, {0, 0, 0}};
    EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeGetSetPaperBins, sizeof select, &select, sizeof bins, &bins), 1);
    EXPECT_EQ(bins.binNumber, 3);
    select.binNumber = 4;
    EXPECT_LT(sys::PrinterEscape(dc, sys::kEscapeGetSetPaperBins, sizeof select, &select, 0, nullptr), 0);
    int32_t wanted = 3;
    std::vector<uint8_t> names(3 * (2 + sys::kPaperBinNameSize));
    EXPECT_EQ(sys::PrinterEscape(dc, sys::kEscapeEnumPaperBins, 4, &wanted, static_cast<int>(names.size()),
                                 names.data()),
              1);
    EXPECT_STREQ(reinterpret_cast<const char*>(names.data() + 6 + 2 * sys::kPaperBinNameSize), "Manual Feed");
    sys::DeletePrinterContext(dc);

    // A4 landscape: the sheet's top margin is on the left.
    sys::DeviceMode a4{};
    a4.size = sys::kDeviceModeSize;
    a4.fields = sys::kDeviceModePaperSize | sys::kDeviceModeOrientation;
    a4.paperSize = sys::kPaperA4;
    a4.orientation = sys::kOrientationLandscape;
    dc = sys::CreatePrinterContext("vennar_office", "", "", &a4, true);
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalWidth), 14033);
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalOffsetX), 200);  // 12 points
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsVertRes), 9517);         // 571 points
    sys::DeletePrinterContext(dc);
}

TEST(PpdReader, ReadsSizesSlotsAndFontsAndRefusesOtherFiles) {
    sys::PpdSummary ppd;
    ASSERT_TRUE(sys::ReadPpdFile(std::string(VENNAR_TEST_FIXTURES_DIR) + "/office_laser.ppd", ppd));
    EXPECT_EQ(ppd.defaultPageSize, "Letter");
    ASSERT_EQ(ppd.pageSizes.size(), 3u);
    const sys::PpdPageSize* a4 = ppd.FindPageSize("A4");
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->width, 595);
    EXPECT_EQ(a4->top, 830);
    EXPECT_EQ(ppd.inputSlots, (std::vector<std::string>{"Upper", "Lower", "Manual"}));
    EXPECT_EQ(ppd.defaultInputSlot, "Lower");
    EXPECT_EQ(ppd.resolution, 1200);
    EXPECT_FALSE(ppd.colorDevice);
    EXPECT_EQ(ppd.fonts.size(), 3u);
    EXPECT_FALSE(sys::ParsePpd("%!PS-Adobe-3.0\n", ppd));
    // Damaged entries are skipped, an unterminated value ends the file.
    EXPECT_TRUE(sys::ParsePpd("*PPD-Adobe: \"4.3\"\n*PaperDimension A4: \"595\"\n*PaperDimension B: \"-1 5\"\n"
                              "*ImageableArea A4: \"50 50 10 10\"\n*InputSlot X: \"unterminated\n",
                              ppd));
    EXPECT_TRUE(ppd.pageSizes.empty());
    EXPECT_EQ(ppd.inputSlots.size(), 1u);
}

TEST_F(CupsPrinter, QueuePpdFolderHoldsEachQueuesPpd) {
    const std::string folder = sys::RefreshQueuePpdFolder();
    EXPECT_EQ(folder, sys::GetQueuePpdFolder());
    const std::string office = folder + "/vennar_office.ppd";
    ASSERT_TRUE(fs::exists(office));
    EXPECT_NE(ReadText(office).find("*ModelName: \"Office Laser\""), std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/vennar_raw.ppd")) << "a raw queue has no PPD";
    // An unchanged file keeps its stamp.
    const auto stamp = fs::last_write_time(office);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sys::RefreshQueuePpdFolder();
    EXPECT_EQ(fs::last_write_time(office), stamp);
    std::ofstream(folder + "/vennar_gone.ppd") << "*PPD-Adobe: \"4.3\"\n";
    sys::RefreshQueuePpdFolder();
    EXPECT_FALSE(fs::exists(folder + "/vennar_gone.ppd")) << "a queue that is gone";
    EXPECT_TRUE(fs::exists(office));
    fs::remove_all(folder);
}

// The report of a printer's driver: the queue's PPD with its version; a raw
// queue and the file printer have none.
TEST_F(CupsPrinter, DriverFileIsTheQueuesPpdWithItsVersion) {
    fs::remove_all(sys::GetQueuePpdFolder());
    const std::string office = sys::GetPrinterDriverFile("vennar_office");
    EXPECT_EQ(office, sys::GetQueuePpdFolder() + "/vennar_office.ppd") << "fetched when missing";
    unsigned version[4] = {9, 9, 9, 9};
    ASSERT_TRUE(sys::ReadPpdFileVersion(office, version));
    EXPECT_EQ(std::vector<unsigned>(version, version + 4), (std::vector<unsigned>{1, 0, 0, 0}));
    EXPECT_EQ(sys::GetPrinterDriverFile("vennar_raw"), "");
    EXPECT_EQ(sys::GetPrinterDriverFile(sys::kFilePrinterName), "");
    EXPECT_EQ(sys::GetPrinterDriverFile("no such queue"), "");
    EXPECT_FALSE(sys::ReadPpdFileVersion(root_ + "/cups-files.conf", version)) << "no PPD";
    fs::remove_all(sys::GetQueuePpdFolder());
}

}  // namespace

namespace {

// The folder lives in the user's cache folder; a link put in its place
// (towards someone else's files) is not written through, nor emptied.
TEST(QueuePpdFolder, LivesInTheUsersCacheAndIsNotFollowedThroughALink) {
    const fs::path root = fs::temp_directory_path() / ("vennar-cache-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere" / "kept.ppd") << "*PPD-Adobe: \"4.3\"\n";
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_CACHE_HOME", root.c_str(), 1);
    EXPECT_EQ(sys::GetQueuePpdFolder(), (root / "vennar" / "queue-ppds").string());
    fs::create_directories(root / "vennar");
    fs::create_directory_symlink(root / "elsewhere", root / "vennar" / "queue-ppds");
    sys::RefreshQueuePpdFolder();
    EXPECT_TRUE(fs::exists(root / "elsewhere" / "kept.ppd"));
    fs::remove(root / "vennar" / "queue-ppds");
    sys::RefreshQueuePpdFolder();
    struct stat st {};
    ASSERT_EQ(lstat((root / "vennar" / "queue-ppds").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (saved) setenv("XDG_CACHE_HOME", savedValue.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    fs::remove_all(root);
}

}  // namespace
