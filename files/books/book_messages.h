// Messages between copies of the program that have the same book open: each
// change of the chapter list one copy makes is sent to the others (the
// book's peers), which apply it to their palettes at once; a copy opening a
// book finds its peers, and asks them who has its chapters open. Messages
// travel as module messages of code VPVT, which the peer network hands to
// callback 26; the program's own subscription (BookMessageCallback) takes
// them. Every field of an arriving message is checked before it is used,
// and a message that does not hold together is ignored.
#pragma once

#include <cstdint>
#include <vector>

#include "files/books/book_file.h"

constexpr std::uint32_t kBookMessageModule = 0x54565056;  // "VPVT"
constexpr std::int32_t kBookMessageHeader = 272;

enum BookOperation : std::int32_t {
    kBookChapterAdded = 0,
    kBookChapterRemoved = 1,
    kBookChapterMoved = 2,
    kBookChapterChanged = 3,
    kBookMasterChanged = 4,
    kBookChapterOpened = 5,
    kBookChapterClosed = 6,
    kBookWhoHasChapter = 7,
    kBookChapterUser = 8,
    kBookOpened = 9,
    kBookClosed = 10,
    kBookAlsoOpen = 11,
    kBookRowsDragged = 12,
};

// The message's size for each operation.
std::int32_t BookMessageSize(std::int32_t operation);
// The message as sent (row -1: the last row's record).
std::vector<std::uint8_t> BuildBookMessage(std::int32_t operation, const BookRecord& book, std::int32_t row,
                                           std::uint16_t flagArgument, std::int32_t secondRow);
// Sends to the book's peers (9: every copy but this one; 8 and 11: the
// target node); a busy node is tried again after 20 ticks, up to 5 times.
// The result of the last send.
std::int16_t NotifyBookPeers(std::int32_t operation, BookRecord* book, std::int32_t row, std::uint16_t flagArgument,
                             std::int32_t secondRow, std::int32_t targetNode);
// An arriving message: 1 when it was for an open book and held together.
std::int16_t HandleBookMessage(std::int32_t senderId, const std::uint8_t* data, std::int32_t size);

struct BookPeer {
    BookRecord* book;
    std::int32_t node;
};
void AddBookPeer(const BookPeer& peer);
void RemoveBookPeer(const BookPeer& peer);
void RemoveBookPeers(const BookRecord* book);
std::vector<BookPeer> BookPeersOf(const BookRecord* book);
// Sends operation 7 for every chapter marked as open by an unknown user.
void AskWhoHasChapters(BookRecord* book);
// Raised while chapters open elsewhere by someone unknown are loaded.
void RaiseAskPeersFlag();

// How messages leave (tests put a recorder here; null: the module message
// transfer), and the nodes of this program the book messages reach.
using BookMessageSender = std::int16_t (*)(std::int32_t node, const std::uint8_t* data, std::int32_t size);
void SetBookMessageSender(BookMessageSender sender);
using BookNodeLister = std::vector<std::int32_t> (*)();
void SetBookNodeLister(BookNodeLister lister);
// The program's own handler of callback 26 (a module message for the host
// module code arrived; the record is a ModuleMessageRecord): 1 when it was
// a book message for an open book. A message that arrives while a send
// waits for a busy node is kept until the send is over.
std::uint32_t BookMessageCallback(void* record);
