#include "platform/mapped_file_window.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>
#include <memory>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <algorithm>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mapped window as the handler sees it: page-rounded addresses, 0 when
// none is mapped.
std::atomic<std::uintptr_t> gStart{0};
std::atomic<std::uintptr_t> gEnd{0};
// The file offset of the mapping's first page; the offset of the lowest
// page that faulted (none: the largest offset).
std::atomic<std::int64_t> gFileStart{0};
constexpr std::int64_t kNoFault = std::numeric_limits<std::int64_t>::max();
std::atomic<std::int64_t> gFault{kNoFault};
std::atomic<bool> gFaulted{false};
const MappedFileWindow* gOwner = nullptr;
struct sigaction gPrevious {};
bool gInstalled = false;
std::uintptr_t gPageSize = 4096;

// A forked child may not start a thread (its copy of a lock of the
// allocator or of the thread list may be held by a thread it has no copy
// of): there the reader maps the pages itself as it reads them.
std::atomic<bool> gForked{false};
const bool gForkNoted = pthread_atfork(nullptr, nullptr, [] { gForked.store(true); }) == 0;

// Whether the signal came from a fault of the instruction it stopped, which
// faults again when the handler returns; not one sent by kill, raise or
// sigqueue, nor a machine-check warning given after the fact.
bool FromFault(const siginfo_t* info) {
    switch (info->si_code) {
        case BUS_ADRALN:
        case BUS_ADRERR:
        case BUS_OBJERR:
#ifdef BUS_MCEERR_AR
        case BUS_MCEERR_AR:
#endif
            return true;
        default:
            return false;
    }
}

void OnBusError(int signal, siginfo_t* info, void* context) {
    const bool fault = FromFault(info);
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t start = gStart.load(std::memory_order_relaxed);
    const std::uintptr_t end = gEnd.load(std::memory_order_relaxed);
    // A page past the end of a file cut short, and one the disk could not
    // read, are address errors; a sent signal's address field holds the
    // sender's ids, not an address.
    if (info->si_code == BUS_ADRERR && address >= start && address < end) {
        // Zero-filled pages from the faulting one to the window's end: the
        // read that faulted goes on, and the reader learns of the fault.
        const int savedErrno = errno;
        const std::uintptr_t page = address & ~(gPageSize - 1);
        const bool replaced = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
        errno = savedErrno;
        if (replaced) {
            const std::int64_t offset = gFileStart.load(std::memory_order_relaxed) + std::int64_t(page - start);
            if (offset < gFault.load(std::memory_order_relaxed)) gFault.store(offset, std::memory_order_relaxed);
            gFaulted.store(true, std::memory_order_relaxed);
            return;
        }
    }
    // The handler's two fields share their place: the default and ignoring
    // actions are told by their values whatever the flags say.
    const auto handler = gPrevious.sa_handler;
    if (handler != SIG_DFL && handler != SIG_IGN) {
        if (gPrevious.sa_flags & SA_SIGINFO) gPrevious.sa_sigaction(signal, info, context);
        else handler(signal);
        return;
    }
    // An ignored signal that was sent stays ignored.
    if (handler == SIG_IGN && !fault) return;
    // With the earlier action back in place a fault happens again and ends
    // the program as it would have without us (the system does not let a
    // fault be ignored); a sent signal is sent again, and ends it as soon as
    // this handler returns.
    sigaction(SIGBUS, &gPrevious, nullptr);
    if (!fault) raise(signal);
}

bool HandlerIsOurs() {
    struct sigaction current {};
    return sigaction(SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
           current.sa_sigaction == OnBusError;
}

bool InstallHandler() {
    // Still in place under a handler put in after it, ours is only reached
    // if that one hands the signal on; and ours over it would hand it back,
    // without end, should it do so. The window is not safe then.
    if (gInstalled) return HandlerIsOurs();
    struct sigaction ours {};
    ours.sa_sigaction = OnBusError;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    // The action ours hands on to is known before ours can be called.
    struct sigaction previous {};
    if (sigaction(SIGBUS, nullptr, &previous) != 0) return false;
    gPrevious = previous;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (sigaction(SIGBUS, &ours, &previous) != 0) return false;
    // A sanitizer may keep the signal for itself: then the window is not safe.
    if (!HandlerIsOurs()) {
        sigaction(SIGBUS, &previous, nullptr);
        return false;
    }
    gPrevious = previous;
    gInstalled = true;
    return true;
}

void RemoveHandler() {
    // A handler put in after ours may be handing signals on to it: then
    // ours stays where it is, with the action it hands on to.
    if (!gInstalled || !HandlerIsOurs()) return;
    sigaction(SIGBUS, &gPrevious, nullptr);
    gInstalled = false;
}

bool SignalBlocked() {
    sigset_t mask;
    sigemptyset(&mask);
    return pthread_sigmask(SIG_SETMASK, nullptr, &mask) != 0 || sigismember(&mask, SIGBUS) == 1;
}

// Maps the pages in from the first by reading a byte of each stretch the
// system maps around a fault (64 KiB on Linux): one fault maps a stretch,
// where asking for the pages to be mapped costs about twice as much a page.
// A page past the end of a file cut short faults with a bus error here as
// in the reader, and the handler notes it; the rest then reads as zeros.
constexpr std::size_t kMapAheadStretch = 1 << 16;

void MapPagesIn(const std::uint8_t* base, std::size_t length, const std::atomic<bool>* stop) {
    const auto* bytes = reinterpret_cast<const volatile std::uint8_t*>(base);
    for (std::size_t at = 0; at < length && !stop->load(std::memory_order_relaxed); at += kMapAheadStretch)
        (void)bytes[at];
}

}  // namespace

// Waits for the pages of each mapping given and maps them in, until told
// to end.
struct MappedFileWindow::Mapper {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake, idle;
    const std::uint8_t* base = nullptr;  // the mapping to map in, null once taken
    std::size_t length = 0;
    bool busy = false;  // a mapping was given and is not yet done with
    bool quit = false;
    std::atomic<bool> stop{false};

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return base != nullptr || quit; });
            if (quit) return;
            const std::uint8_t* const pages = base;
            base = nullptr;
            lock.unlock();
            MapPagesIn(pages, length, &stop);
            lock.lock();
            busy = false;
            idle.notify_all();
        }
    }
};

bool MappedFileWindow::Map(int systemHandle, std::int64_t offset, std::int64_t count) {
    Unmap();
    if (gOwner || systemHandle < 0 || offset < 0 || count <= 0) return false;
    struct stat info {};
    if (fstat(systemHandle, &info) != 0 || !S_ISREG(info.st_mode) || offset + count > std::int64_t(info.st_size))
        return false;
    // A blocked bus error is not delivered: the program would end.
    if (SignalBlocked()) return false;
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) gPageSize = std::uintptr_t(page);
    if (!InstallHandler()) return false;
    const std::int64_t aligned = offset & ~std::int64_t(gPageSize - 1);
    const std::int64_t lead = offset - aligned;
    // Up to a page of the file past the held bytes is mapped too, for
    // ProbeAfter to read after the last of them.
    const std::int64_t past = std::min(std::int64_t(gPageSize), std::int64_t(info.st_size) - (offset + count));
    void* base =
        mmap(nullptr, std::size_t(lead + count + past), PROT_READ, MAP_PRIVATE, systemHandle, off_t(aligned));
    if (base == MAP_FAILED) {
        RemoveHandler();
        return false;
    }
    // Strips are read from the top down: the system may read well ahead
    // and drop the pages behind.
    madvise(base, std::size_t(lead + count + past), MADV_SEQUENTIAL);
    base_ = static_cast<std::uint8_t*>(base);
    mapLength_ = lead + count + past;
    lead_ = lead;
    start_ = offset;
    length_ = count;
    handle_ = systemHandle;
    pageMask_ = gPageSize - 1;
    probeEnd_ = reinterpret_cast<std::uintptr_t>(base_) + std::uintptr_t(mapLength_);
    gOwner = this;
    gFaulted.store(false, std::memory_order_relaxed);
    gFault.store(kNoFault, std::memory_order_relaxed);
    gFileStart.store(aligned, std::memory_order_relaxed);
    const auto start = reinterpret_cast<std::uintptr_t>(base_);
    gStart.store(start, std::memory_order_relaxed);
    gEnd.store((start + std::uintptr_t(mapLength_) + gPageSize - 1) & ~(gPageSize - 1), std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // A forked child has no copy of its parent's thread, and the lock may
    // have been held when it forked: the parent's is left as it is, and
    // the child starts none of its own.
    if ((mapper_ && mapperOwner_ != getpid()) || (gForked.load() && gForkNoted)) return true;
    try {
        if (!mapper_) {
            auto mapper = std::make_unique<Mapper>();
            mapper->thread = std::thread(&Mapper::Run, mapper.get());
            mapper_ = mapper.release();
            mapperOwner_ = getpid();
        }
        const std::lock_guard<std::mutex> lock(mapper_->mutex);
        mapper_->stop.store(false, std::memory_order_relaxed);
        mapper_->base = base_;
        mapper_->length = std::size_t(mapLength_);
        mapper_->busy = true;
        mapper_->wake.notify_one();
    } catch (const std::exception&) {
        // No thread (none to be had, or no memory for one): the reader maps
        // the pages itself.
    }
    return true;
}

// The thread is done with the mapping, stopped between two stretches.
void MappedFileWindow::StopMapper() {
    if (!mapper_ || mapperOwner_ != getpid()) return;
    mapper_->stop.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(mapper_->mutex);
    // A mapping not yet taken up is not begun.
    if (mapper_->base) {
        mapper_->base = nullptr;
        mapper_->busy = false;
    }
    mapper_->idle.wait(lock, [this] { return !mapper_->busy; });
}

MappedFileWindow::~MappedFileWindow() {
    Unmap();
    if (!mapper_) return;
    if (mapperOwner_ == getpid()) {
        {
            const std::lock_guard<std::mutex> lock(mapper_->mutex);
            mapper_->quit = true;
            mapper_->wake.notify_one();
        }
        mapper_->thread.join();
        delete mapper_;
    }
    // A forked child's copy of the parent's is left: it has no thread to end.
}

void MappedFileWindow::Unmap() {
    if (!base_) return;
    StopMapper();
    gStart.store(0, std::memory_order_relaxed);
    gEnd.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    munmap(base_, std::size_t(mapLength_));
    base_ = nullptr;
    mapLength_ = lead_ = start_ = length_ = 0;
    handle_ = -1;
    probeEnd_ = pageMask_ = 0;
    gOwner = nullptr;
    RemoveHandler();
}

bool MappedFileWindow::Faulted() const {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return base_ && gFaulted.load(std::memory_order_relaxed);
}

std::int64_t MappedFileWindow::FaultOffset() const {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return gFault.load(std::memory_order_relaxed);
}

std::int64_t MappedFileWindow::FileLength() const {
    struct stat info {};
    return base_ && fstat(handle_, &info) == 0 ? std::int64_t(info.st_size) : -1;
}

bool MappedFileWindow::FileHolds(std::int64_t offset, std::int64_t count) const {
    struct stat info {};
    return base_ && fstat(handle_, &info) == 0 && offset + count <= std::int64_t(info.st_size);
}
