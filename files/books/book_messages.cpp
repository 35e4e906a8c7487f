#include "files/books/book_messages.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "files/books/books.h"
#include "files/books/chapter_numbering.h"
#include "files/network/module_transfer.h"
#include "files/network/net_protocol.h"
#include "files/network/net_sockets.h"
#include "files/network/node_table.h"

namespace {

constexpr char kMagic[4] = {'Z', 'V', 'B', 'K'};
constexpr std::int32_t kRecordSize = sizeof(ChapterRecord);

std::vector<BookPeer> gPeers;
bool gAskFlag = false;
BookMessageSender gSender = nullptr;
BookNodeLister gLister = nullptr;

void Put32(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + 2);
}
std::int32_t Get32(const std::uint8_t* p) {
    std::int32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t Get16(const std::uint8_t* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

bool CarriesRecord(std::int32_t operation) {
    switch (operation) {
        case kBookChapterAdded: case kBookChapterChanged: case kBookChapterOpened: case kBookChapterClosed:
        case kBookWhoHasChapter: case kBookChapterUser:
            return true;
        default: return false;
    }
}

std::int16_t Send(std::int32_t node, const std::vector<std::uint8_t>& message) {
    const auto size = static_cast<std::int32_t>(message.size());
    if (gSender) return gSender(node, message.data(), size);
    return SendModuleMessage(node, kBookMessageModule, message.data(), size);
}

std::vector<std::int32_t> ProgramNodes() {
    if (gLister) return gLister();
    NodeRecord pattern;
    std::memset(&pattern, 0xFF, sizeof pattern);
    pattern.applicationCode = kProgramApplicationCode;
    pattern.value14 = 0;
    pattern.userName[0] = 0;
    pattern.computerName[0] = 0;
    std::int32_t count = 0;
    std::int32_t* list = nullptr;
    std::vector<std::int32_t> nodes;
    if (QueryNetNodes(&pattern, &count, &list) == 0 && list) {
        nodes.assign(list, list + count);
        FreePointer(list);
    }
    return nodes;
}

std::int32_t OwnNodeId() {
    NodeRecord own;
    if (GetNodeInfo(0, &own) != 0) return 0;
    return own.nodeId;
}

// While a send waits for a busy node, the network's own notifications are
// taken (so that the acknowledgement it waits for can arrive); book messages
// that arrive meanwhile wait until the send is over.
int gWaiting = 0;
std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> gDeferred;

void Wait20Ticks() {
    ++gWaiting;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(333);
    while (std::chrono::steady_clock::now() < until) {
        if (!gSender) PumpSocketNotifications();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    --gWaiting;
}

bool IsBusy(std::int16_t result) { return result == kTransferBusy || result == 8; }

// A busy node is tried again after 20 ticks, up to 5 times more.
std::int16_t SendWaiting(std::int32_t node, const std::vector<std::uint8_t>& message) {
    std::int16_t result = Send(node, message);
    for (int attempt = 0; attempt < 5 && IsBusy(result); ++attempt) {
        Wait20Ticks();
        result = Send(node, message);
    }
    return result;
}

// The answer to a book's opening: a first busy result waits 20 ticks and
// up to 5 more tries follow, each busy result 4 waited for again, until
// one succeeds.
std::int16_t SendAnswerToOpening(std::int32_t node, const std::vector<std::uint8_t>& message) {
    std::int16_t result = Send(node, message);
    if (!IsBusy(result)) return result;
    Wait20Ticks();
    for (int attempt = 0; attempt < 5; ++attempt) {
        result = Send(node, message);
        if (result == 0) break;
        if (result == kTransferBusy) Wait20Ticks();
    }
    return result;
}

void HandleDeferred() {
    while (gWaiting == 0 && !gDeferred.empty()) {
        const auto next = gDeferred.front();
        gDeferred.erase(gDeferred.begin());
        HandleBookMessage(next.first, next.second.data(), static_cast<std::int32_t>(next.second.size()));
    }
}

// A chapter record as it arrived: its texts end inside their fields, its
// status is one of the four.
bool RecordHoldsTogether(const ChapterRecord& record) {
    return std::memchr(record.userName, 0, sizeof record.userName) && std::memchr(record.path, 0, sizeof record.path) &&
           record.status <= kChapterModified;
}

}  // namespace

std::int32_t BookMessageSize(std::int32_t operation) {
    switch (operation) {
        case kBookChapterAdded: case kBookChapterOpened: case kBookWhoHasChapter: case kBookChapterUser:
            return kBookMessageHeader + 4 + kRecordSize;
        case kBookChapterRemoved: case kBookMasterChanged: return kBookMessageHeader + 4;
        case kBookChapterMoved: return kBookMessageHeader + 6;
        case kBookChapterChanged: case kBookChapterClosed: return kBookMessageHeader + 6 + kRecordSize;
        case kBookOpened: case kBookClosed: case kBookAlsoOpen: return kBookMessageHeader;
        case kBookRowsDragged: return kBookMessageHeader + 8;
        default: return -1;
    }
}

std::vector<std::uint8_t> BuildBookMessage(std::int32_t operation, const BookRecord& book, std::int32_t row,
                                           std::uint16_t flagArgument, std::int32_t secondRow) {
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    Put32(out, 1);
    Put32(out, operation);
    Put32(out, 0);
    char path[256] = {};
    std::memcpy(path, book.path.data(), std::min<std::size_t>(book.path.size(), 255));
    out.insert(out.end(), path, path + 256);
    if (BookMessageSize(operation) == kBookMessageHeader) return out;
    Put32(out, row);
    if (operation == kBookRowsDragged) {
        Put32(out, secondRow);
        return out;
    }
    if (operation == kBookChapterMoved) {
        Put16(out, (flagArgument & 1) ? 1 : 0);
        return out;
    }
    if (CarriesRecord(operation)) {
        ChapterRecord record{};
        const std::int32_t count = static_cast<std::int32_t>(book.chapters.size());
        const std::int32_t at = row < 0 ? count - 1 : row;
        if (at >= 0 && at < count) record = book.chapters[static_cast<std::size_t>(at)];
        const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
        out.insert(out.end(), p, p + kRecordSize);
    }
    if (operation == kBookChapterChanged || operation == kBookChapterClosed) Put16(out, (flagArgument & 3) ? 1 : 0);
    return out;
}

std::int16_t NotifyBookPeers(std::int32_t operation, BookRecord* book, std::int32_t row, std::uint16_t flagArgument,
                             std::int32_t secondRow, std::int32_t targetNode) {
    if (!book || BookMessageSize(operation) < 0) return 0;
    const std::vector<std::uint8_t> message = BuildBookMessage(operation, *book, row, flagArgument, secondRow);
    std::int16_t result = 0;
    if (operation == kBookOpened) {
        // A copy busy with another message (its module list, say, just after
        // it was found) would never hear of the opening, and the two copies
        // would never pair: a busy node is tried again as for the answer.
        const std::int32_t own = OwnNodeId();
        for (const std::int32_t node : ProgramNodes())
            if (node != own) result = SendWaiting(node, message);
        HandleDeferred();
        return result;
    }
    if (operation == kBookChapterUser || operation == kBookAlsoOpen) {
        result = operation == kBookAlsoOpen ? SendAnswerToOpening(targetNode, message) : SendWaiting(targetNode, message);
        HandleDeferred();
        return result;
    }
    for (const BookPeer& peer : BookPeersOf(book)) {
        result = SendWaiting(peer.node, message);
        if (result != 0) RemoveBookPeer(peer);
    }
    HandleDeferred();
    return result;
}

std::int16_t HandleBookMessage(std::int32_t senderId, const std::uint8_t* data, std::int32_t size) {
    if (!data || size < kBookMessageHeader || std::memcmp(data, kMagic, 4) != 0) return 0;
    const std::int32_t operation = Get32(data + 8);
    if (Get32(data + 4) != 1 || size != BookMessageSize(operation)) return 0;
    const char* pathField = reinterpret_cast<const char*>(data + 16);
    if (!std::memchr(pathField, 0, 256)) return 0;
    BookRecord* book = FindOpenBook(pathField);
    if (!book) return 0;
    const std::int32_t count = static_cast<std::int32_t>(book->chapters.size());
    const std::uint8_t* body = data + kBookMessageHeader;
    const std::int32_t row = size > kBookMessageHeader ? Get32(body) : 0;
    ChapterRecord record{};
    if (CarriesRecord(operation)) {
        std::memcpy(&record, body + 4, kRecordSize);
        if (!RecordHoldsTogether(record)) return 0;
        record.document = 0;
        record.sectionStarts = kNoHandle;  // a handle of another program
    }
    const std::uint16_t flag = (operation == kBookChapterChanged || operation == kBookChapterClosed)
                                   ? Get16(body + 4 + kRecordSize)
                                   : 0;
    auto inRows = [&](std::int32_t r) { return r >= 0 && r < count; };
    const BookPaletteHooks& hooks = GetBookPaletteHooks();
    auto redraw = [&](std::int32_t r) {
        if (hooks.redrawRow) hooks.redrawRow(book, r);
    };
    switch (operation) {
        case kBookChapterAdded:
            if (row != -1 && !(row >= 0 && row <= count)) return 0;
            if (count >= kMaxBookChapters) return 0;
            // Volumes are each computer's own.
            record.volume = static_cast<std::int16_t>(book->volume);
            record.directoryId = 0;
            InsertChapterRow(book, row, record);
            break;
        case kBookChapterRemoved:
            if (!inRows(row)) return 0;
            DeleteChapterRow(book, row);
            if (row < count - 1) RefreshChapterRows(book, row);
            break;
        case kBookChapterMoved: {
            const std::uint16_t direction = Get16(body + 4);
            if (!inRows(row) || direction > 1) return 0;
            MoveChapterRow(book, row, direction == 1);
            break;
        }
        case kBookChapterChanged:
        case kBookChapterOpened:
        case kBookChapterClosed: {
            if (!inRows(row)) return 0;
            ChapterRecord& mine = book->chapters[static_cast<std::size_t>(row)];
            record.volume = mine.volume;
            record.directoryId = mine.directoryId;
            const Handle starts = mine.sectionStarts;
            record.sectionStarts = starts;
            if (operation == kBookChapterClosed) {
                record.status = kChapterAvailable;
                std::memset(record.userName, 0, sizeof record.userName);
            }
            mine = record;
            redraw(row);
            if (operation == kBookChapterChanged && flag) RefreshChapterRows(book, row);
            if (operation == kBookChapterClosed && flag) RefreshChapterRows(book, row + 1);
            break;
        }
        case kBookMasterChanged: {
            if (!inRows(row)) return 0;
            const std::int32_t master = FindMasterChapter(*book);
            if (master >= 0) {
                book->chapters[static_cast<std::size_t>(master)].flags &= static_cast<std::uint16_t>(~kChapterMaster);
                redraw(master);
            }
            book->chapters[static_cast<std::size_t>(row)].flags |= kChapterMaster;
            redraw(row);
            break;
        }
        case kBookWhoHasChapter: {
            for (std::int32_t r = 0; r < count; ++r) {
                const ChapterRecord& mine = book->chapters[static_cast<std::size_t>(r)];
                if (std::strcmp(mine.path, record.path) == 0 && IsChapterOpenHere(mine)) {
                    NotifyBookPeers(kBookChapterUser, book, r, 0, 0, senderId);
                    break;
                }
            }
            break;
        }
        case kBookChapterUser: {
            if (!inRows(row)) return 0;
            ChapterRecord& mine = book->chapters[static_cast<std::size_t>(row)];
            if (std::strcmp(mine.path, record.path) != 0) return 0;
            std::memcpy(mine.userName, record.userName, sizeof mine.userName);
            redraw(row);
            break;
        }
        case kBookOpened:
            // Answered (a busy node again after 20 ticks, up to 5 times), and a peer whatever came of it.
            NotifyBookPeers(kBookAlsoOpen, book, 0, 0, 0, senderId);
            AddBookPeer({book, senderId});
            break;
        case kBookClosed: RemoveBookPeer({book, senderId}); break;
        case kBookAlsoOpen: AddBookPeer({book, senderId}); break;
        case kBookRowsDragged: {
            const std::int32_t to = Get32(body + 4);
            if (!inRows(row) || !inRows(to)) return 0;
            DragChapterRow(book, row, to);
            break;
        }
        default: return 0;
    }
    return 1;
}

void AddBookPeer(const BookPeer& peer) {
    for (const BookPeer& known : gPeers)
        if (known.book == peer.book && known.node == peer.node) return;
    gPeers.push_back(peer);
    if (gAskFlag) {
        gAskFlag = false;
        AskWhoHasChapters(peer.book);
        return;
    }
    // The copy that has a chapter open need not be the first to answer the
    // book's opening: every later peer is asked about the chapters whose
    // user is still unknown.
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(peer.book->chapters.size()); ++row) {
        const ChapterRecord& record = peer.book->chapters[static_cast<std::size_t>(row)];
        if (record.status != kChapterOpen || IsChapterOpenHere(record) || record.pluginChapterId != 0 ||
            record.userName[0] != 0)
            continue;
        const std::int16_t result = SendWaiting(peer.node, BuildBookMessage(kBookWhoHasChapter, *peer.book, row, 0, 0));
        if (result != 0) {
            RemoveBookPeer(peer);
            break;
        }
    }
}

void RemoveBookPeer(const BookPeer& peer) {
    gPeers.erase(std::remove_if(gPeers.begin(), gPeers.end(),
                                [&](const BookPeer& p) { return p.book == peer.book && p.node == peer.node; }),
                 gPeers.end());
    if (gPeers.empty()) gPeers.shrink_to_fit();
}

void RemoveBookPeers(const BookRecord* book) {
    gPeers.erase(std::remove_if(gPeers.begin(), gPeers.end(), [&](const BookPeer& p) { return p.book == book; }),
                 gPeers.end());
}

std::vector<BookPeer> BookPeersOf(const BookRecord* book) {
    std::vector<BookPeer> peers;
    for (const BookPeer& peer : gPeers)
        if (peer.book == book) peers.push_back(peer);
    return peers;
}

void AskWhoHasChapters(BookRecord* book) {
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(book->chapters.size()); ++row) {
        ChapterRecord& record = book->chapters[static_cast<std::size_t>(row)];
        if (!(record.flags & kChapterTransient)) continue;
        record.flags &= static_cast<std::uint16_t>(~kChapterTransient);
        NotifyBookPeers(kBookWhoHasChapter, book, row, 0, 0, 0);
    }
}

void RaiseAskPeersFlag() { gAskFlag = true; }

void SetBookMessageSender(BookMessageSender sender) { gSender = sender; }
void SetBookNodeLister(BookNodeLister lister) { gLister = lister; }

std::uint32_t BookMessageCallback(void* record) {
    const auto* message = static_cast<const ModuleMessageRecord*>(record);
    if (!message || !message->data || message->size <= 0) return 0;
    if (gWaiting > 0) {
        gDeferred.emplace_back(message->senderId,
                               std::vector<std::uint8_t>(message->data, message->data + message->size));
        return 0;
    }
    const std::int16_t handled = HandleBookMessage(message->senderId, message->data, message->size);
    HandleDeferred();
    return handled == 1 ? 1 : 0;
}
