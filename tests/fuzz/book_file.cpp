// Reads arbitrary bytes as a book file: the book and its chapters are read
// as the palette reads them, and a book that reads whole is written back
// and must read again to the same chapters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/books/book_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool ReadAll(const std::string& path, BookRecord* book) {
    book->path = path;
    std::string opened = path;
    if (OpenBookFileWithRetry(&opened, 0, &book->fileReference, 1, false) != 0) return false;
    bool whole = ReadBookFile(book) == 0 && ReadChapterEntries(book->fileReference, book) == 0;
    UnlockBookFile(book);
    return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    static const bool resources = fuzz::OpenProgramResources();
    (void)resources;
    static const std::string path = fuzz::ScratchPath("book_file");
    if (!fuzz::WriteFile(path, data, size)) return 0;
    InitBufferPool(2);
    BookRecord book;
    if (ReadAll(path, &book)) {
        for (const ChapterRecord& record : book.chapters)
            if (!std::memchr(record.path, 0, sizeof record.path) || !std::memchr(record.userName, 0, 32)) std::abort();
        const std::vector<std::uint8_t> bytes = EncodeBook(book);
        if (!fuzz::WriteFile(path, bytes.data(), bytes.size())) std::abort();
        BookRecord again;
        if (!ReadAll(path, &again) || again.chapters.size() != book.chapters.size()) std::abort();
        for (std::size_t i = 0; i < book.chapters.size(); ++i)
            if (std::strcmp(again.chapters[i].path, book.chapters[i].path) != 0) std::abort();
        FreeBookContents(&again);
    }
    FreeBookContents(&book);
    FreeBufferedFiles();
    return 0;
}
