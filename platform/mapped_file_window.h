// A read-only window mapped onto part of an open regular file, that the
// raster reader takes the strips of large pictures from in place of copying
// them into its read buffer.
//
// A page of a mapped file that cannot be read faults with a bus error,
// which would end the program and lose the user's work: a page past the end
// of a file cut short while it is mapped, or one the disk failed to read.
// While a window is mapped, a handler of that signal puts zero-filled pages
// in place of the window's pages from the faulting one on and notes where
// the fault struck: the faulting read goes on with zeros, and the reader,
// which asks Faulted after each row, tells the two apart by the file's
// length and ends the read with the end of the file or an I/O error.
// Faults anywhere else go on to the handler that was in place before.
//
// A file cut inside a page keeps that page mapped with zeros past its new
// end, and no fault tells of it; but the page after it is gone, and
// ProbeAfter reads a byte there to bring the fault about.
//
// The pages of a window are mapped in ahead of the reader by a thread of
// the window's own, that reads a byte of each stretch the system maps
// around a fault: the reader then seldom takes a page fault of its own. The
// thread stops between two stretches whenever the window is unmapped;
// should it lag or not run at all, the reader's own faults map the pages as
// ever.
//
// One window is mapped at a time in the program.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

class MappedFileWindow {
public:
    MappedFileWindow() = default;
    ~MappedFileWindow();
    MappedFileWindow(const MappedFileWindow&) = delete;
    MappedFileWindow& operator=(const MappedFileWindow&) = delete;

    // Maps count bytes of the file (its system handle) from offset, which
    // must lie within its length, replacing this window's earlier mapping.
    // False, with nothing mapped, when the handle is no regular file, the
    // bytes run past the file's end, another window is mapped, the bus-error
    // signal cannot be caught on this thread, or the system refuses.
    bool Map(int systemHandle, std::int64_t offset, std::int64_t count);
    void Unmap();
    bool Mapped() const { return base_ != nullptr; }
    // The window holds count bytes from offset.
    bool Holds(std::int64_t offset, std::int64_t count) const {
        return base_ && offset >= start_ && count >= 0 && offset + count <= start_ + length_;
    }
    // The byte at a file offset that the window holds.
    const std::uint8_t* At(std::int64_t offset) const { return base_ + lead_ + (offset - start_); }
    // A page of the window faulted since it was mapped: it and the pages
    // after it read as zeros from then on.
    bool Faulted() const;
    // The file offset of the first byte of the lowest page that faulted.
    std::int64_t FaultOffset() const;
    // The file's length now, -1 when the system cannot tell it.
    std::int64_t FileLength() const;
    // Whether the page after the one holding the byte at a file offset that
    // the window holds starts with a byte of the file as it was when mapped
    // (the window maps up to a page of the file past its held bytes), for
    // ProbeAfter to read.
    bool ProbeableAfter(std::int64_t offset) const {
        return (reinterpret_cast<std::uintptr_t>(At(offset)) | pageMask_) + 1 < probeEnd_;
    }
    // Reads the first byte of the page after the one holding a byte of the
    // window, where ProbeableAfter allows it. A file since cut short at or
    // before that page has lost it and the read faults; the bytes before
    // the read then stand as read only if the file still holds them.
    void ProbeAfter(const std::uint8_t* byte) const {
        const std::uintptr_t next = (reinterpret_cast<std::uintptr_t>(byte) | pageMask_) + 1;
        if (next < probeEnd_) {
            // The bytes that were read come before the probe, on machines
            // that order loads loosely too.
            std::atomic_thread_fence(std::memory_order_acquire);
            (void)*reinterpret_cast<const volatile std::uint8_t*>(next);
        }
    }
    // Asks the processor for the first bytes of each page that starts in
    // the count bytes from `from` (those the window maps): its own fetching
    // ahead stops at the end of a page, and a copy running on into the next
    // one would wait for them. A page not yet mapped in is passed over.
    void PrefetchPages(const std::uint8_t* from, std::size_t count) const {
        const std::uintptr_t end = std::min(reinterpret_cast<std::uintptr_t>(from) + count, probeEnd_);
        for (std::uintptr_t page = (reinterpret_cast<std::uintptr_t>(from) + pageMask_) & ~pageMask_; page < end;
             page += pageMask_ + 1)
            __builtin_prefetch(reinterpret_cast<const void*>(page));
    }
    // The file still holds count bytes from offset: a file cut short since
    // the window was mapped is found out before its bytes are used.
    bool FileHolds(std::int64_t offset, std::int64_t count) const;

private:
    std::uint8_t* base_ = nullptr;  // the mapping, from a page boundary
    std::int64_t mapLength_ = 0;    // bytes mapped, from base_
    std::int64_t lead_ = 0;         // bytes from base_ to the first held byte
    std::int64_t start_ = 0;        // file offset of the first held byte
    std::int64_t length_ = 0;       // bytes held
    int handle_ = -1;               // the file's system handle
    std::uintptr_t probeEnd_ = 0;   // the address just past the last mapped byte of the file
    std::uintptr_t pageMask_ = 0;   // the page size less one
    // The thread that maps the pages in ahead of the reader, kept from one
    // mapping of the window to the next (a thread costs more to start than
    // a window of pages to map).
    struct Mapper;
    Mapper* mapper_ = nullptr;
    int mapperOwner_ = 0;  // the process that made it: a forked child has no copy
    void StopMapper();
};
