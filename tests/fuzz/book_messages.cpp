// Arbitrary bytes as a message from another copy of the program about an
// open book of two chapters: whatever arrives, the book's rows stay within
// their limits, their texts end inside their fields, and the book is put
// back as it was for the next input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/books/book_messages.h"
#include "files/books/books.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::int16_t Nowhere(std::int32_t, const std::uint8_t*, std::int32_t) { return 0; }

BookRecord* TheBook() {
    static BookRecord* book = [] {
        fuzz::OpenProgramResources();
        SetBookMessageSender(Nowhere);
        SetBookNodeLister([] { return std::vector<std::int32_t>{}; });
        // The path every seed names.
        const std::string path = "/tmp/vennar-fuzz-book-messages.zvb";
        fuzz::RemoveWhenRunEnds(path);
        CreateBookFile(path, 1);
        FileDialogReply reply{};
        reply.good = 1;
        std::strncpy(reply.path, path.c_str(), sizeof reply.path - 1);
        OpenBook(reply);
        return FindOpenBook(path);
    }();
    return book;
}

ChapterRecord Chapter(const char* path) {
    ChapterRecord record{};
    std::strncpy(record.path, path, sizeof record.path - 1);
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    BookRecord* book = TheBook();
    if (!book) return 0;
    book->chapters = {Chapter("/x/one.zvd"), Chapter("/x/two.zvd")};
    // The message's path field is the book's, so that every operation is reached.
    std::vector<std::uint8_t> message(data, data + size);
    if (message.size() >= kBookMessageHeader) {
        std::memset(message.data() + 16, 0, 256);
        std::memcpy(message.data() + 16, book->path.data(), book->path.size());
    }
    HandleBookMessage(5, message.data(), static_cast<std::int32_t>(message.size()));
    if (book->chapters.size() > static_cast<std::size_t>(kMaxBookChapters)) std::abort();
    for (const ChapterRecord& record : book->chapters)
        if (!std::memchr(record.path, 0, sizeof record.path) || !std::memchr(record.userName, 0, 32) ||
            record.status > kChapterModified || record.sectionStarts != kNoHandle)
            std::abort();
    book->chapters.clear();
    RemoveBookPeers(book);
    return 0;
}
