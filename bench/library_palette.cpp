// The library palette with a 2,000-entry library beside a 20-entry one, in
// the same run and in this thread's processor time (medians of alternating
// rounds):
// - a paint of the whole entries control and one scroll step (a quarter row
//   down, then back up), scrolled to the middle of each library: only the
//   cells in view are drawn, so counter "ratio" (long over short) should be
//   1.5 or less;
// - opening the long library (its document read, its palette made) and
//   closing it again, beside reading its file's bytes as `cat` does;
//   counter "ratio" (open over read) should be 100 or less.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_program.h"
#include "editing/library_edit.h"
#include "files/library/library_file.h"
#include "files/library/library_palette_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "shell/library_palette.h"
#include "system/controls/control_messages.h"
#include "ui/document_windows.h"
#include "ui/program_frame.h"

namespace {

constexpr int kRounds = 15;

using bench::Median;
using bench::ThreadSeconds;

struct Libraries {
    std::int16_t document = -1;
    std::int16_t shortOne = -1, longOne = -1;
    std::string folder, longPath;
};

// The library at path, filled with count copies of the document's box.
std::int16_t MakeLibrary(std::int16_t document, const std::string& path, std::int16_t count) {
    if (CreateLibraryAtPath(path) != 0) return -1;
    std::int16_t slot = -1;
    for (std::int16_t s : OpenLibrarySlots())
        if (GetLibraryWindowRecord(s)->open && sys::GetWindowText(GetLibraryWindowRecord(s)->palette) == path) slot = s;
    if (slot < 0) return -1;
    for (std::int16_t n = 1; n <= count; n++) {
        GetLibrarySelection() = {slot, static_cast<std::int16_t>(-n)};
        if (!LibraryEditCommand(kLibraryPaste, document, false)) return -1;
    }
    SetCurrentDocument(static_cast<std::int16_t>(document | kDocumentWindowWordBit));
    return slot;
}

Libraries& Setup() {
    static Libraries libraries;
    static bool done = false;
    if (done) return libraries;
    done = true;
    libraries.folder = bench::MakeRunFolder("vennar-bench-library");
    if (libraries.folder.empty()) return libraries;
    const std::int16_t document = bench::StartWithNewDocument(false);
    if (document < 0 || !bench::OpenProgramDocumentWindow(document, 800, 600)) return libraries;
    // The palettes are owned by the frame, as in the program.
    SetFrameWindow(sys::GetParentWindow(GetMdiClientWindow()));
    if (GetFrameWindow() == 0) return libraries;
    InstallLibraryPalette();
    // A box on the document's first page: each entry is a copy of it.
    SpreadRecord* spread = GetSpreadByIndex(1);
    ItemRecord* box = spread ? AllocItemRecord(kItemPlain, true) : nullptr;
    if (!box) return libraries;
    box->kind = kItemPlain;
    box->shape = kShapeRectangle;
    box->geometry.box = {bench::Pt(100), bench::Pt(100), bench::Pt(150), bench::Pt(140)};
    box->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(box, spread);
    SetCurrentItem(box);
    libraries.document = document;
    libraries.shortOne = MakeLibrary(document, libraries.folder + "/short.zvl", 20);
    libraries.longPath = libraries.folder + "/long.zvl";
    libraries.longOne = MakeLibrary(document, libraries.longPath, 2000);
    GetLibrarySelection() = {};
    return libraries;
}

sys::WindowHandle Control(std::int16_t slot) { return GetLibraryWindowRecord(slot)->control; }
sys::WindowHandle ScrollBar(std::int16_t slot) { return GetLibraryWindowRecord(slot)->scrollBar; }

// Scrolled to the middle of its range.
void ScrollToMiddle(std::int16_t slot) {
    std::int32_t minimum = 0, maximum = 0;
    sys::SendWindowMessage(ScrollBar(slot), sys::kScrollBarGetRange, reinterpret_cast<sys::WParam>(&minimum),
                           reinterpret_cast<sys::LParam>(&maximum));
    const std::int32_t middle = maximum / 2;
    sys::SendWindowMessage(Control(slot), sys::kMessageVScroll, sys::MakeLong(sys::kScrollThumbPosition, middle), 0);
    sys::UpdateWindow(Control(slot));
}

double PaintOnce(std::int16_t slot) {
    const double a = ThreadSeconds();
    sys::InvalidateWindowRect(Control(slot), nullptr, false);
    sys::UpdateWindow(Control(slot));
    return ThreadSeconds() - a;
}

// A quarter row down and back up: two steps, each moving the pixels and
// painting the uncovered strip.
double ScrollOnce(std::int16_t slot) {
    const double a = ThreadSeconds();
    sys::SendWindowMessage(Control(slot), sys::kMessageVScroll, sys::MakeLong(sys::kScrollLineDown, 0), 0);
    sys::SendWindowMessage(Control(slot), sys::kMessageVScroll, sys::MakeLong(sys::kScrollLineUp, 0), 0);
    return (ThreadSeconds() - a) / 2;
}

void PaintAndScrollLongBesideShort(benchmark::State& state) {
    Libraries& l = Setup();
    if (l.shortOne < 0 || l.longOne < 0) {
        state.SkipWithError("the libraries were not made");
        return;
    }
    ScrollToMiddle(l.shortOne);
    ScrollToMiddle(l.longOne);
    std::vector<double> paintShort, paintLong, scrollShort, scrollLong;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            paintShort.push_back(PaintOnce(l.shortOne));
            paintLong.push_back(PaintOnce(l.longOne));
            scrollShort.push_back(ScrollOnce(l.shortOne));
            scrollLong.push_back(ScrollOnce(l.longOne));
        }
    }
    const double ps = Median(paintShort), pl = Median(paintLong), ss = Median(scrollShort), sl = Median(scrollLong);
    state.counters["paint20_us"] = ps * 1e6;
    state.counters["paint2000_us"] = pl * 1e6;
    state.counters["scroll20_us"] = ss * 1e6;
    state.counters["scroll2000_us"] = sl * 1e6;
    state.counters["paint_ratio"] = ps > 0 ? pl / ps : 0;
    state.counters["scroll_ratio"] = ss > 0 ? sl / ss : 0;
    state.counters["ratio"] = (ps + ss) > 0 ? (pl + sl) / (ps + ss) : 0;
}

// The file's bytes read through a 128 KiB buffer, as `cat` reads them.
double ReadLikeCat(const std::string& path, std::size_t* bytes) {
    static std::vector<char> buffer(128 * 1024);
    const double a = ThreadSeconds();
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t total = 0;
    if (fd >= 0) {
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
        ::close(fd);
    }
    *bytes = total;
    return ThreadSeconds() - a;
}

void OpenBesideCat(benchmark::State& state) {
    Libraries& l = Setup();
    if (l.longOne < 0) {
        state.SkipWithError("the libraries were not made");
        return;
    }
    // Closed once, so that it is written out; then opened and closed again.
    sys::SendWindowMessage(GetLibraryWindowRecord(l.longOne)->palette, sys::kMessageClose, 0, 0);
    if (GetLibraryWindowRecord(l.longOne)->open) {
        state.SkipWithError("the library did not close");
        return;
    }
    FileDialogReply reply{};
    reply.good = 1;
    reply.fileType = kLibraryFileType;
    std::strncpy(reply.path, l.longPath.c_str(), sizeof reply.path - 1);
    std::vector<double> opens, reads;
    std::size_t bytes = 0;
    std::int32_t entries = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            double a = ThreadSeconds();
            const std::int16_t result = OpenLibrary(&reply);
            double b = ThreadSeconds();
            if (result != 0) {
                state.SkipWithError("the library did not open");
                return;
            }
            opens.push_back(b - a);
            for (std::int16_t s : OpenLibrarySlots())
                if (GetLibraryWindowRecord(s)->open && sys::GetWindowText(GetLibraryWindowRecord(s)->palette) == l.longPath) {
                    entries = ShownCountOf(GetLibraryWindowRecord(s)->stateWord);
                    sys::SendWindowMessage(GetLibraryWindowRecord(s)->palette, sys::kMessageClose, 0, 0);
                }
            reads.push_back(ReadLikeCat(l.longPath, &bytes));
        }
    }
    const double o = Median(opens), c = Median(reads);
    state.counters["entries"] = entries;
    state.counters["file_kb"] = static_cast<double>(bytes) / 1024;
    state.counters["open_ms"] = o * 1e3;
    state.counters["cat_ms"] = c * 1e3;
    state.counters["ratio"] = c > 0 ? o / c : 0;
}

BENCHMARK(PaintAndScrollLongBesideShort)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenBesideCat)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
