// A read-only window mapped onto part of an open regular file, that the
// raster reader takes the strips of large pictures from in place of copying
// them into its read buffer.
//
// A file cut short while it is mapped makes the pages past its new end
// fault with a bus error, which would end the program and lose the user's
// work. While a window is mapped, a handler of that signal puts zero-filled
// pages in place of the window's missing ones and marks the window cut: the
// faulting read goes on with zeros, and the reader, which asks Cut after
// each row, reports the end of the file instead. Faults anywhere else go on
// to the handler that was in place before.
//
// The pages of a window are mapped in ahead of the reader by a thread of
// the window's own, that asks the system to map them without touching their
// bytes: the reader then seldom takes a page fault of its own. The thread
// stops between two stretches whenever the window is unmapped; should it
// lag or not run at all, the reader's own faults map the pages as ever.
//
// One window is mapped at a time in the program.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class MappedFileWindow {
public:
    MappedFileWindow() = default;
    ~MappedFileWindow() { Unmap(); }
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
    // A page of the window was found past the file's end since it was mapped.
    bool Cut() const;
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
    std::thread mapper_;            // maps the pages in ahead of the reader
    std::atomic<bool> stopMapping_{false};
    int mapperOwner_ = 0;  // the process that made it: a forked child has no copy
};
