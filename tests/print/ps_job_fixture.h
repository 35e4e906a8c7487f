// A PostScript job for tests: the print settings of a small portrait page,
// the job header, pages around what a test draws, and Ghostscript to read
// the job back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "colour/colour_helpers.h"
#include "pictures/picture_display.h"
#include "platform/dates.h"
#include "platform/resource_manager.h"
#include "print/item_drawing.h"
#include "print/picture_output.h"
#include "print/postscript_job_header.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "shell/startup_tables.h"
#include "system/module/module.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/program_resources.h"
#include "ui/framework_errors.h"

namespace psjob {

inline std::string gSent;
inline void Capture(std::int16_t, std::int16_t size, Handle data) {
    gSent.append(DerefHandleAs<const char>(data), static_cast<std::size_t>(size));
}

struct Rendered {
    int status = -1;
    std::string messages;             // what Ghostscript printed
    int width = 0, height = 0, channels = 1;
    std::vector<std::uint8_t> pixels;  // rows top to bottom
    int At(int x, int y, int channel = 0) const {
        return pixels[(static_cast<std::size_t>(y) * width + x) * channels + channel];
    }
};

// The harness around a job: showpage reports operands or dictionaries left
// behind, so that every page is seen to end with the stacks it began with.
inline const char* kStackCheck =
    "%!PS-Adobe-3.0\n"
    "userdict/ZVTdc countdictstack put\n"
    "userdict/showpage{count 0 ne{(STACK-LEFT )print count =}if "
    "countdictstack ZVTdc ne{(DICTS-LEFT )print countdictstack =}if systemdict/showpage get exec}bind put\n";

inline bool HaveGhostscript() { return std::system("gs --version > /dev/null 2>&1") == 0; }

// Renders the job with the device (pgmraw, ppmraw, pbmraw or nullpage) at
// 72 dpi (or the given resolution) on a page of width by height points.
inline Rendered RunGhostscript(const std::string& job, const std::string& device, int width, int height,
                               const std::string& keepAs = "", int dpi = 72) {
    Rendered r;
    const std::string dir = VENNAR_TEST_OUTPUT_DIR;
    const std::string base = dir + "/job_" + std::to_string(getpid());
    static int serial = 0;
    const std::string ps = !keepAs.empty() ? dir + "/" + keepAs + ".ps"
                           : std::getenv("VENNAR_KEEP_PS") ? base + "_" + std::to_string(++serial) + ".ps"
                                                           : base + ".ps";
    const std::string image = base + ".img", log = base + ".log";
    std::ofstream(ps, std::ios::binary) << kStackCheck << job;
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -dGraphicsAlphaBits=1 -dTextAlphaBits=1 -sDEVICE=" +
                                device + " -r" + std::to_string(dpi) + " -g" + std::to_string(width * dpi / 72) + "x" +
                                std::to_string(height * dpi / 72) +
                                " -sOutputFile=" + image + " " + ps + " > " + log + " 2>&1";
    r.status = std::system(command.c_str());
    std::ifstream logIn(log);
    std::stringstream text;
    text << logIn.rdbuf();
    r.messages = text.str();
    if (device != "nullpage") {
        std::ifstream in(image, std::ios::binary);
        // The header's fields, with comment lines between them.
        const auto field = [&in]() {
            std::string word;
            while (in >> word && word[0] == '#') std::getline(in, word);
            return word;
        };
        const std::string magic = field();
        r.width = std::atoi(field().c_str());
        r.height = std::atoi(field().c_str());
        if (magic != "P4") field();
        in.get();
        r.channels = magic == "P6" ? 3 : 1;
        if (magic == "P4") {
            const int rowBytes = (r.width + 7) / 8;
            std::vector<std::uint8_t> packed(static_cast<std::size_t>(rowBytes) * r.height);
            in.read(reinterpret_cast<char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x)
                    r.pixels.push_back((packed[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? 0 : 255);
        } else {
            r.pixels.resize(static_cast<std::size_t>(r.width) * r.height * r.channels);
            in.read(reinterpret_cast<char*>(r.pixels.data()), static_cast<std::streamsize>(r.pixels.size()));
        }
    }
    if (keepAs.empty() && !std::getenv("VENNAR_KEEP_PS")) std::remove(ps.c_str());
    std::remove(image.c_str());
    std::remove(log.c_str());
    return r;
}

// Ghostscript's verdict on a whole job: it runs without a message, every
// page's bounding box lies within the page, every %%Begin comment has its
// %%End, and every %%BeginBinary count is the number of bytes up to its
// %%EndBinary line.
inline void ExpectRefereed(const std::string& job, int width, int height) {
    const Rendered run = RunGhostscript(job, "nullpage", width, height);
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages, "");
    const Rendered boxes = RunGhostscript(job, "bbox", width, height);
    std::istringstream lines(boxes.messages);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("%%BoundingBox:", 0) != 0) continue;
        int llx = 0, lly = 0, urx = 0, ury = 0;
        std::istringstream(line.substr(14)) >> llx >> lly >> urx >> ury;
        EXPECT_GE(llx, 0) << line;
        EXPECT_GE(lly, 0) << line;
        EXPECT_LE(urx, width) << line;
        EXPECT_LE(ury, height) << line;
    }
    for (const char* kind : {"ProcSet", "Setup", "Binary"}) {
        const std::string begin = std::string("%%Begin") + kind, end = std::string("%%End") + kind;
        std::size_t begins = 0, ends = 0;
        for (std::size_t at = job.find(begin); at != std::string::npos; at = job.find(begin, at + 1)) ++begins;
        for (std::size_t at = job.find(end); at != std::string::npos; at = job.find(end, at + 1)) ++ends;
        EXPECT_EQ(begins, ends) << kind;
    }
    for (std::size_t at = job.find("%%BeginBinary: "); at != std::string::npos; at = job.find("%%BeginBinary: ", at + 1)) {
        const std::size_t data = job.find('\n', at) + 1;
        const std::size_t end = job.find("\r\n%%EndBinary", data);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(std::strtoul(job.c_str() + at + 15, nullptr, 10), end - data) << "at byte " << at;
    }
}

// Every executable name a piece of PostScript writes, leaving out comments,
// strings, hex strings and the sample data of binary sections.
inline std::set<std::string> CollectNames(const std::string& ps) {
    std::set<std::string> names;
    std::size_t i = 0;
    const auto delimiter = [](char c) { return std::strchr("()<>[]{}/% \t\r\n", c) != nullptr; };
    while (i < ps.size()) {
        const char c = ps[i];
        if (c == '%') {
            const std::size_t end = ps.find('\n', i);
            const std::string line = ps.substr(i, end - i);
            i = end == std::string::npos ? ps.size() : end + 1;
            if (line.rfind("%%BeginBinary:", 0) == 0) {
                // the count covers what follows the comment line, words included
                const std::size_t count = std::strtoul(line.c_str() + 14, nullptr, 10);
                const std::string block = ps.substr(i, count);
                const std::size_t word = block.find('\n');
                for (const std::string& n : CollectNames(block.substr(0, word))) names.insert(n);
                i += count;
            }
        } else if (c == '(') {
            int depth = 0;
            for (; i < ps.size(); ++i) {
                if (ps[i] == '\\') { ++i; continue; }
                if (ps[i] == '(') ++depth;
                if (ps[i] == ')' && --depth == 0) { ++i; break; }
            }
        } else if (c == '<' && i + 1 < ps.size() && ps[i + 1] == '<') {
            i += 2;
        } else if (c == '<') {
            i = ps.find('>', i) + 1;
        } else if (c == '/') {
            ++i;
            while (i < ps.size() && !delimiter(ps[i])) ++i;
        } else if (delimiter(c)) {
            ++i;
        } else {
            std::size_t end = i;
            while (end < ps.size() && !delimiter(ps[end])) ++end;
            const std::string token = ps.substr(i, end - i);
            char* rest = nullptr;
            std::strtod(token.c_str(), &rest);
            // Hex sample rows follow image words outside binary sections.
            const bool samples = token.size() >= 4 && token.find_first_not_of("0123456789ABCDEF") == std::string::npos;
            if (*rest != '\0' && token.find('#') == std::string::npos && !samples) names.insert(token);
            i = end;
        }
    }
    return names;
}

// The job without the text of its prolog resources: what the program's
// writers themselves wrote.
inline std::string WithoutPrologResources(std::string job) {
    for (std::int16_t id = 1000; id <= 1034; ++id) {
        const Handle h = LoadResourceByType(MakeFourCharCode("PSHD"), id);
        if (h == kNoHandle) continue;
        const std::string text(DerefHandleAs<const char>(h), static_cast<std::size_t>(GetHandleSize(h)));
        for (std::size_t at = job.find(text); at != std::string::npos; at = job.find(text, at)) job.erase(at, text.size());
    }
    return job;
}

// The names among these that neither the procedure set nor the interpreter
// defines once the header has run.
inline std::set<std::string> UndefinedNames(const std::string& header, const std::set<std::string>& names) {
    std::string job = header + "ZovakVennar_4.0 begin\n";
    for (const std::string& n : names) job += "/" + n + " where{pop}{(UNDEFINED " + n + ")=}ifelse\n";
    job += "end\n";
    const Rendered r = RunGhostscript(job, "nullpage", 10, 10);
    std::set<std::string> undefined;
    std::istringstream lines(r.messages);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("UNDEFINED ", 0) == 0) undefined.insert(line.substr(10));
    EXPECT_EQ(r.status, 0) << r.messages;
    return undefined;
}

template <typename Base>
class PsJobOn : public Base {
protected:
    static constexpr int kWidth = 200, kHeight = 120;
    static constexpr std::uint32_t kPortrait = 1u << 31;
    // The Output setting's two bits: 0 Rough, 1 Normal, 2 Low Resolution.
    static constexpr std::uint32_t kOutputMask = 3u << 22;
    static constexpr std::uint32_t kNormalOutput = 1u << 22;

    void SetUp() override {
        Base::SetUp();
        ASSERT_NO_FATAL_FAILURE(PrepareJob());
    }
    void TearDown() override {
        ReleaseJob();
        Base::TearDown();
    }
    // The settings of a small portrait job and the stream capturing its
    // output; fixtures of other bases call these themselves.
    void PrepareJob() {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
        SetPsStreamError(0);
        SetOutputToFile(false);
        SavedStandardProcs().comment = Capture;
        gSent.clear();
        ASSERT_TRUE(AllocatePsBuffer());
        savedVersion_ = GetProgramVersionText();
        SetProgramVersionText(VersionText{"4.0", 2});
        OutputSetting() = kNormalOutput;
        SetOutputFlags(kPortrait);
        // Document colours reach the stream as the program's start-up lets them.
        InstallPostScriptColorHooks();
        // Pictures drawn through the display reach the picture output that
        // print installs at start-up.
        SetPostScriptPictureWriter(&WritePictureToPostScript);
        Store<Fixed>(48, 0x10000);
        const std::int16_t paper[4] = {0, 0, kWidth, kHeight};  // left, top, right, bottom
        std::memcpy(Settings() + 560, paper, sizeof paper);
    }
    void ReleaseJob() {
        SetPsColorHooks({});
        FreePsBuffers();
        SavedStandardProcs().comment = nullptr;
        SetProgramVersionText(savedVersion_);
        SetPsStreamFlags(0);
    }
    static std::uint8_t* Settings() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }
    template <typename T>
    static void Store(std::int32_t offset, T value) { std::memcpy(Settings() + offset, &value, sizeof value); }
    // The output flags; the Output setting is the job's (Normal, unless a
    // test chose another).
    static void SetOutputFlags(std::uint32_t flags) {
        Store<std::uint32_t>(kPsOutputFlagsOffset, (flags & ~kOutputMask) | OutputSetting());
    }
    static std::uint32_t& OutputSetting() {
        static std::uint32_t setting = kNormalOutput;
        return setting;
    }
    static std::uint32_t OutputFlags() {
        std::uint32_t flags;
        std::memcpy(&flags, Settings() + kPsOutputFlagsOffset, 4);
        return flags;
    }
    static void SetColourOutput(bool colour) { Store<std::uint32_t>(0, colour ? 1u : 0u); }

    // The printer job's header in its two calls.
    static void Header() {
        ASSERT_EQ(PsJobHeader(kPsHeaderDriverBlock, 0, 0), 0);
        ASSERT_EQ(PsJobHeader(kPsHeaderProlog | kPsHeaderSetup, 0, 0), 0);
    }
    static void BeginPage() {
        InvalidatePsColorCache();
        WritePsText("ZovakVennar_4.0 begin\r\nvpbpg\r\n");
        WritePsText(("(0 0 " + std::to_string(kHeight) + " " + std::to_string(kWidth) + " initclip F rc u)kp\r\n").c_str());
        WritePsText("F/ss X 1 1 pen 0 H 0 a 0 b[] 0 p\r\n");
    }
    static void EndPage() {
        WritePsText("end\r\nshowpage\r\n");
        FinishPsOutput();
    }
    // The items drawn for output on one page of a job, header first, as the
    // print job draws them on a PostScript printer.
    template <typename Items>
    static void PrintOnPage(const Items& items) {
        Header();
        BeginPage();
        PsDrawingPort drawing;
        drawing.Open(kWidth, kHeight);
        drawing.port.drawingProcs = &drawing.procs;
        ResetPsDrawingState(&drawing.port);
        PrintDeviceKind() = kDevicePostScript;
        for (auto* item : items) DrawItemForOutput(item, false, 0);
        PrintDeviceKind() = kDeviceScreen;
        drawing.Close();
        EndPage();
    }
    // What went out since the last call.
    static std::string Take() {
        FinishPsOutput();
        std::string out;
        out.swap(gSent);
        return out;
    }
    VersionText savedVersion_;
};
using PsJob = PsJobOn<::testing::Test>;

// The text with the date and time of printing (any second from `from` to
// `to`, in each form the program writes them) as <date> and <time>.
inline std::string WithoutPrintingTime(std::string text, std::uint32_t from, std::uint32_t to) {
    const auto replaceAll = [&text](const std::string& what, const std::string& with) {
        if (what.empty()) return;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
    };
    for (std::uint32_t now = from; now <= to; ++now) {
        char formatted[300] = {};
        for (bool withSeconds : {true, false}) {
            FormatTimeString(now, withSeconds, formatted);
            replaceAll(formatted, "<time>");
        }
        for (int form : {1, 0}) {
            FormatDateString(now, form, formatted);
            replaceAll(formatted, "<date>");
        }
    }
    return text;
}

// The job as a text dump: each prolog resource as one line naming it, the
// date and time of printing as WithoutPrintingTime leaves them, CR LF and CR
// as new lines and other control bytes as \xNN, so that two runs give the
// same text.
inline std::string JobDump(std::string job, std::uint32_t from, std::uint32_t to) {
    for (std::int16_t id = 1000; id <= 1034; ++id) {
        const Handle h = LoadResourceByType(MakeFourCharCode("PSHD"), id);
        if (h == kNoHandle) continue;
        const std::string text(DerefHandleAs<const char>(h), static_cast<std::size_t>(GetHandleSize(h)));
        const std::string mark = "%[prolog resource " + std::to_string(id) + "]\r\n";
        for (std::size_t at = job.find(text); at != std::string::npos; at = job.find(text, at + mark.size()))
            job.replace(at, text.size(), mark);
    }
    job = WithoutPrintingTime(job, from, to);
    std::string out;
    for (std::size_t i = 0; i < job.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(job[i]);
        if (c == '\r') {
            out += '\n';
            if (i + 1 < job.size() && job[i + 1] == '\n') ++i;
        } else if (c == '\n' || c == '\t' || (c >= 32 && c < 127)) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace psjob
