#include "typography/spelling_check.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/spread.h"
#include "platform/message_parameters.h"
#include "text/character_classes.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_walk.h"
#include "typography/spelling_auxiliary.h"
#include "typography/spelling_dictionary.h"

SpellCheckState SpellCheck;

namespace {

constexpr std::uint8_t kRightQuote = 0x92;
constexpr std::int32_t kTrailerAt = kSpellNodeBlockSize - kSpellNodeBlockTrailer;

ShowWordCountsProc gShowWordCounts = nullptr;
StoryBoxWalk gStoryBoxWalk = nullptr;

struct BlockTrailer {
    std::int32_t end;   // where the nodes end
    std::int32_t next;  // the following block's index + 1, 0 for none
    std::uint8_t last;
};

std::uint8_t* BlockBytes(std::int32_t block) { return DerefHandleAs<std::uint8_t>(SpellCheck.blocks[static_cast<std::size_t>(block)]); }

BlockTrailer ReadTrailer(std::int32_t block) {
    BlockTrailer t;
    const std::uint8_t* p = BlockBytes(block) + kTrailerAt;
    std::memcpy(&t.end, p, 4);
    std::memcpy(&t.next, p + 4, 4);
    t.last = p[8];
    return t;
}
void WriteTrailer(std::int32_t block, const BlockTrailer& t) {
    std::uint8_t* p = BlockBytes(block) + kTrailerAt;
    std::memset(p, 0, kSpellNodeBlockTrailer);
    std::memcpy(p, &t.end, 4);
    std::memcpy(p + 4, &t.next, 4);
    p[8] = t.last;
}

SpellNodeRef* Table() { return DerefHandleAs<SpellNodeRef>(SpellCheck.wordTable); }

// Where the next node goes.
std::int32_t gFill = 0;

std::int16_t NewBlock() {
    Handle block = AllocateHandleClear(kSpellNodeBlockSize);
    if (block == kNoHandle) return kMemoryFull;
    LockHandle(block);
    if (!SpellCheck.blocks.empty()) {
        const std::int32_t full = static_cast<std::int32_t>(SpellCheck.blocks.size()) - 1;
        WriteTrailer(full, {gFill, full + 2, 0});
    }
    SpellCheck.blocks.push_back(block);
    gFill = 0;
    return 0;
}

std::uint8_t KeySize(std::size_t keyLength) {
    std::size_t size = keyLength + 1;
    if ((kSpellNodeHeader + size) % 2 != 0) ++size;
    return static_cast<std::uint8_t>(size > 0x7F ? 0xFF : size);
}

// The bucket of a word of two or more letters.
std::int32_t BucketOf(const std::uint8_t* w) {
    const auto inRange = [](std::uint8_t c) { return c >= 'a' && c <= 'z'; };
    const bool firstOther = !inRange(w[0]);
    const bool secondOther = w[1] != '\'' && !inRange(w[1]);
    if (firstOther || secondOther || (w[0] == 'q' && w[1] == 'q')) return kSpellOtherBucket;
    return (w[0] - 'a') * 27 + (w[1] == '\'' ? 0 : w[1] - 'a' + 1);
}

bool OutsideRange(std::uint8_t c) { return c != '\'' && (c < 'a' || c > 'z'); }
// Words whose first or second character is a letter outside "a" to "z"
// are never looked up in the main dictionary.
bool HasOtherLetterUpFront(const std::uint8_t* w) { return OutsideRange(w[0]) || OutsideRange(w[1]); }

void RebuildWord(std::int32_t bucket, const UniqueWordNode* node, std::uint8_t* buffer) {
    std::size_t at = 0;
    if (bucket != kSpellOtherBucket) {
        buffer[at++] = static_cast<std::uint8_t>('a' + bucket / 27);
        buffer[at++] = bucket % 27 == 0 ? '\'' : static_cast<std::uint8_t>(0x60 + bucket % 27);
    }
    std::strcpy(reinterpret_cast<char*>(buffer + at), reinterpret_cast<const char*>(node->key));
}

struct Scan {
    void* dialog = nullptr;
    std::uint32_t due = 0;
    std::uint32_t spacing = 30;
    bool flags[26] = {};
    std::int32_t lastShownSuspect = -2;
    // Each bucket's nodes in list order, so that a word finds its place by
    // a binary search rather than by walking the list node by node.
    std::vector<std::vector<SpellNodeRef>> order = std::vector<std::vector<SpellNodeRef>>(kSpellBucketCount);
    // The node blocks are locked: their bytes stay put for the whole scan.
    std::vector<std::uint8_t*> blockBytes;

    UniqueWordNode* Node(SpellNodeRef ref) {
        const auto block = static_cast<std::size_t>(ref >> 12) - 1;
        while (blockBytes.size() <= block) blockBytes.push_back(BlockBytes(static_cast<std::int32_t>(blockBytes.size())));
        return reinterpret_cast<UniqueWordNode*>(blockBytes[block] + (ref & 0xFFF));
    }

    void ShowIfDue(bool force = false) {
        const std::uint32_t now = GetTickCount60();
        if (!force && static_cast<std::int32_t>(now - due) < 0) return;
        due = now + spacing;
        if (gShowWordCounts != nullptr) gShowWordCounts(dialog, SpellCheck.counts);
    }
};

// Ends the word collected in word (length n; first letter at start).
std::int16_t EndWord(Scan& scan, std::uint8_t* word, std::int32_t n, bool overflow, std::int32_t start) {
    if (n > 0 && word[n - 1] == '\'') --n;
    if (overflow || n == 0 || n >= kSpellWordCapacity) return 0;
    word[n] = 0;
    SpellingCounts& counts = SpellCheck.counts;
    counts.total++;
    scan.ShowIfDue();
    if (n == 1) {
        const int flag = word[0] >= 'a' && word[0] <= 'z' ? word[0] - 'a' : 'q' - 'a';
        if (!scan.flags[flag]) {
            scan.flags[flag] = true;
            counts.unique++;
        }
        return 0;
    }
    const std::int32_t bucket = BucketOf(word);
    const std::uint8_t* key = bucket == kSpellOtherBucket ? word : word + 2;
    std::vector<SpellNodeRef>& nodes = scan.order[static_cast<std::size_t>(bucket)];
    const auto place = std::lower_bound(nodes.begin(), nodes.end(), key, [&scan](SpellNodeRef ref, const std::uint8_t* k) {
        return CompareKeyStrings(scan.Node(ref)->key, k) < 0;
    });
    if (place != nodes.end()) {
        UniqueWordNode* node = scan.Node(*place);
        if (CompareKeyStrings(node->key, key) == 0) {
            if (node->count < 0xFFFF) node->count++;
            return 0;
        }
    }
    const std::size_t index = static_cast<std::size_t>(place - nodes.begin());
    const std::size_t keyLength = std::strlen(reinterpret_cast<const char*>(key));
    const std::uint8_t size = KeySize(keyLength);
    if (size > 0x7F) {
        // Its key would not fit the node's size field: left out of the check.
        SpellCheck.unstored++;
        return 0;
    }
    counts.unique++;
    scan.ShowIfDue();
    if (gFill + kSpellNodeHeader + size > kTrailerAt)
        if (const std::int16_t error = NewBlock(); error != 0) return error;
    const std::int32_t block = static_cast<std::int32_t>(SpellCheck.blocks.size()) - 1;
    const SpellNodeRef ref = static_cast<SpellNodeRef>((block + 1) << 12 | gFill);
    UniqueWordNode* node = DerefSpellNode(ref);
    std::memset(node, 0, static_cast<std::size_t>(kSpellNodeHeader + size));
    // The link to the new node: the bucket's own or the previous node's
    // next field, which nodes packed one after the other hold at any byte.
    std::uint8_t* link = index == 0 ? reinterpret_cast<std::uint8_t*>(&Table()[bucket])
                                    : reinterpret_cast<std::uint8_t*>(scan.Node(nodes[index - 1])) + offsetof(UniqueWordNode, next);
    std::memcpy(reinterpret_cast<std::uint8_t*>(node) + offsetof(UniqueWordNode, next), link, sizeof ref);
    node->offset = start;
    node->count = 1;
    node->size = size;
    std::memcpy(node->key, key, keyLength);
    std::memcpy(link, &ref, sizeof ref);
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(index), ref);
    gFill += kSpellNodeHeader + size;
    return 0;
}

// Cuts the text of one story into words; base is added to its offsets.
std::int16_t ScanStory(Scan& scan, Handle story, std::int32_t base, std::uint8_t* piece) {
    const StoryRecord* record = DerefStory(story);
    const std::int32_t length = record ? record->length : 0;
    const std::uint8_t* classes = GetCharacterClassTable();
    const std::uint8_t* lower = GetLowerCaseTable();
    for (std::int32_t offset = 0; offset < length;) {
        const std::int32_t count = std::min(kSpellTextPiece, length - offset);
        const std::int32_t reached = ExtractStoryText(story, offset, count, piece, true);
        if (reached <= offset) {
            // A special character group that does not fit the piece.
            const std::int32_t end = GetSpecialGroupEnd(story, offset);
            offset = end > offset ? end : offset + 1;
            continue;
        }
        const std::int32_t n = reached - offset;
        piece[n] = 0;
        std::uint8_t word[kSpellWordCapacity + 1];
        std::int32_t w = 0, start = 0;
        bool overflow = false;
        for (std::int32_t i = 0; i <= n; ++i) {
            const std::uint8_t c = piece[i];
            std::uint8_t t = c == kRightQuote ? '\'' : c;
            const bool letter = i < n && (classes[t] & kClassLetter) != 0;
            if (letter) t = lower[t];
            if (letter) {
                if (w == 0) start = base + offset + i;
                if (w < kSpellWordCapacity) word[w++] = t;
                else overflow = true;
            } else if (t == '\'' && i < n) {
                if (w == 0) continue;
                if (word[w - 1] == '\'') {
                    if (const std::int16_t e = EndWord(scan, word, w, overflow, start); e != 0) return e;
                    w = 0;
                    overflow = false;
                } else if (w < kSpellWordCapacity) {
                    word[w++] = t;
                } else {
                    overflow = true;
                }
            } else if (w > 0 && c >= 21 && c <= 31) {
                // A soft character inside a word does not split it.
            } else if (w > 0) {
                if (const std::int16_t e = EndWord(scan, word, w, overflow, start); e != 0) return e;
                w = 0;
                overflow = false;
            }
        }
        offset = reached;
    }
    return 0;
}

// The main dictionary merge over every distinct word in sorted order.
std::int16_t MergeMain(Scan& scan) {
    SpellingCounts& counts = SpellCheck.counts;
    std::int32_t singles = 0;
    for (bool f : scan.flags) singles += f;
    counts.suspect = counts.unique - 1 - singles;
    scan.spacing = 60;
    scan.due = GetTickCount60() + 60;
    scan.lastShownSuspect = counts.suspect;
    ResetWordWalk();
    std::uint8_t w[kSpellWordCapacity + 2];
    std::uint8_t d[kDictionaryLongestWord + 2];
    std::int32_t dLength = 0;
    bool retained = false;
    bool ended = false;  // the block in the buffer has no entry left
    bool more = NextUniqueWord(w);
    while (more) {
        UniqueWordNode* node = CurrentWalkNode();
        bool suspect = false;
        if (HasOtherLetterUpFront(w)) {
            suspect = true;
        } else {
            if (GetDictionaryBlockLetter() != w[0]) {
                if (const std::int16_t e = ReadDictionaryBlock(w[0], kCheckLookAhead); e != 0) return e;
                retained = false;
                ended = false;
            }
            for (;;) {
                if (!retained && !ended) {
                    const std::int16_t r = DecodeDictionaryEntry(d, &dLength);
                    if (r < 0 || r > 1) return r;
                    ended = r == 0;
                    d[dLength] = 1;  // below every character: a text word that is a prefix sorts first
                    d[dLength + 1] = 0;
                }
                retained = false;
                if (ended) {
                    suspect = true;
                    break;
                }
                std::int32_t i = 0;
                while (w[i] != 0 && w[i] == d[i]) ++i;
                if (w[i] == 0 && d[i] == 1) break;  // in the dictionary
                if (w[i] > d[i]) {
                    if (const std::int16_t e = SkipDictionaryEntriesSharingMore(i); e != 0) return e;
                    continue;
                }
                suspect = true;
                retained = true;
                break;
            }
        }
        if (suspect) {
            node->size |= kSpellMark;
            counts.suspect++;
        }
        more = NextUniqueWord(w);
        if (more) {
            counts.suspect--;
            if (counts.suspect != scan.lastShownSuspect) {
                const std::uint32_t before = scan.due;
                scan.ShowIfDue();
                if (scan.due != before) scan.lastShownSuspect = counts.suspect;
            }
        }
    }
    return 0;
}

// The auxiliary merge over the suspect words in sorted order. The file is
// sorted by byte value, which is the walk's order for every bucket but the
// other one: its words are each looked for through the whole file, from its
// start, and reading starts over after them. Running out of words ends the
// search of the ordered words only, so that the other bucket, which the walk
// reaches later, is still looked up.
std::int16_t MergeAuxiliary(Scan& scan) {
    SpellingCounts& counts = SpellCheck.counts;
    if (const std::int16_t e = RewindAuxiliaryWords(); e != 0) return e;
    ResetWordWalk();
    std::uint8_t s[kSpellWordCapacity + 2];
    std::uint8_t a[kAuxiliaryLineLimit + 2];
    bool retained = false, exhausted = false;
    const auto rewind = [&]() {
        retained = false;
        exhausted = false;
        return RewindAuxiliaryWords();
    };
    while (NextSuspectWord(s)) {
        const bool other = HasOtherLetterUpFront(s);
        if (other)
            if (const std::int16_t e = rewind(); e != 0) return e;
        while (!exhausted) {
            if (!retained) {
                const std::int16_t r = NextAuxiliaryWord(a);
                if (r < 0 || r > 1) return r;
                if (r == 0) {
                    exhausted = true;  // the end marker
                    break;
                }
            }
            retained = false;
            std::int32_t i = 0;
            while (s[i] != 0 && s[i] == a[i]) ++i;
            if (s[i] == 0 && a[i] == 0) {
                CurrentWalkNode()->size &= static_cast<std::uint8_t>(~kSpellMark);
                counts.suspect--;
                scan.ShowIfDue();
                break;
            }
            if (s[i] > a[i] || other) continue;
            // A smaller suspect keeps the word for the next one, whatever
            // letters it holds further on: the list is in byte order, so
            // reading past the word would lose it for a later suspect.
            retained = true;
            break;
        }
        if (other)
            if (const std::int16_t e = rewind(); e != 0) return e;
    }
    return 0;
}

}  // namespace

void SetShowWordCounts(ShowWordCountsProc show) { gShowWordCounts = show; }
void SetStoryBoxWalk(StoryBoxWalk walk) { gStoryBoxWalk = walk; }
TextBoxRecord* NextStoryBox(TextBoxRecord* previous) {
    return gStoryBoxWalk != nullptr ? gStoryBoxWalk(previous) : NextStoryStartBox(previous);
}

UniqueWordNode* DerefSpellNode(SpellNodeRef node) {
    if (node == kNoSpellNode) return nullptr;
    const std::int32_t block = static_cast<std::int32_t>(node >> 12) - 1;
    return reinterpret_cast<UniqueWordNode*>(BlockBytes(block) + (node & 0xFFF));
}

void ReleaseSpellCheck() {
    for (Handle block : SpellCheck.blocks) FreeHandle(block);
    SpellCheck.blocks.clear();
    if (SpellCheck.ownTable && SpellCheck.wordTable != kNoHandle) FreeHandle(SpellCheck.wordTable);
    const bool documentMode = SpellCheck.documentMode;
    const Handle table = SpellCheck.ownTable ? kNoHandle : SpellCheck.wordTable;
    SpellCheck = SpellCheckState{};
    SpellCheck.documentMode = documentMode;
    SpellCheck.wordTable = table;
    gFill = 0;
}

std::int16_t ScanAndCheckWords(void* dialog) {
    for (Handle block : SpellCheck.blocks) FreeHandle(block);
    SpellCheck.blocks.clear();
    SpellCheck.counts = SpellingCounts{};
    SpellCheck.unstored = 0;
    Scan scan;
    scan.dialog = dialog;
    scan.due = GetTickCount60() + 5;
    std::int16_t error = IsMainDictionaryOpen() ? 0 : OpenMainDictionary();
    if (error != 0) return error;
    const bool hasAuxiliary = CurrentDocument != nullptr && CurrentDocument->auxiliaryDictionary != kNoHandle;
    if (hasAuxiliary && !IsAuxiliaryDictionaryOpen() && (error = OpenAuxiliaryDictionary()) != 0) return error;

    if (SpellCheck.wordTable == kNoHandle) {
        SpellCheck.wordTable = AllocateHandleClear(kSpellBucketCount * static_cast<std::int32_t>(sizeof(SpellNodeRef)));
        if (SpellCheck.wordTable == kNoHandle) return kMemoryFull;
        SpellCheck.ownTable = true;
    }
    std::memset(Table(), 0, kSpellBucketCount * sizeof(SpellNodeRef));
    Handle pieceHandle = AllocateHandle(kSpellTextPiece + 1);
    TextBoxRecord* const savedBox = CurrentTextBox;
    const auto finish = [&](std::int16_t result) {
        CurrentTextBox = savedBox;
        if (pieceHandle != kNoHandle) FreeHandle(pieceHandle);
        if (SpellCheck.ownTable) {
            FreeHandle(SpellCheck.wordTable);
            SpellCheck.wordTable = kNoHandle;
            SpellCheck.ownTable = false;
        }
        return result;
    };
    if (pieceHandle == kNoHandle) return finish(kMemoryFull);
    LockHandle(pieceHandle);
    if ((error = NewBlock()) != 0) return finish(error);
    auto* piece = DerefHandleAs<std::uint8_t>(pieceHandle);

    if (!SpellCheck.documentMode) {
        error = ScanStory(scan, GetBoxStory(reinterpret_cast<ItemRecord*>(savedBox)), 0, piece);
    } else {
        std::int32_t base = 0;
        for (TextBoxRecord* box = NextStoryBox(nullptr); box != nullptr && error == 0; box = NextStoryBox(box)) {
            CurrentTextBox = box;
            Handle story = GetBoxStory(reinterpret_cast<ItemRecord*>(box));
            error = ScanStory(scan, story, base, piece);
            if (const StoryRecord* record = DerefStory(story)) base += record->length;
        }
    }
    if (error != 0) return finish(error);
    WriteTrailer(static_cast<std::int32_t>(SpellCheck.blocks.size()) - 1, {gFill, 0, 1});
    scan.ShowIfDue(true);
    ResetWordWalk();
    std::int32_t singles = 0;
    for (bool f : scan.flags) singles += f;
    if (SpellCheck.counts.unique - singles <= 0) return finish(0);

    if ((error = MergeMain(scan)) != 0) return finish(error);
    if (IsAuxiliaryDictionaryOpen() && (error = MergeAuxiliary(scan)) != 0) return finish(error);
    scan.ShowIfDue(true);
    ResetWordWalk();
    return finish(0);
}

void ResetWordWalk() {
    SpellCheck.walkBucket = -1;
    SpellCheck.walkNode = kNoSpellNode;
}

bool NextUniqueWord(std::uint8_t* buffer) {
    if (SpellCheck.wordTable == kNoHandle || SpellCheck.walkBucket >= kSpellBucketCount) return false;
    SpellNodeRef node = kNoSpellNode;
    if (SpellCheck.walkNode != kNoSpellNode) node = DerefSpellNode(SpellCheck.walkNode)->next;
    while (node == kNoSpellNode) {
        if (++SpellCheck.walkBucket >= kSpellBucketCount) {
            SpellCheck.walkNode = kNoSpellNode;
            return false;
        }
        node = Table()[SpellCheck.walkBucket];
    }
    SpellCheck.walkNode = node;
    RebuildWord(SpellCheck.walkBucket, DerefSpellNode(node), buffer);
    return true;
}

bool NextSuspectWord(std::uint8_t* buffer) {
    while (NextUniqueWord(buffer))
        if (DerefSpellNode(SpellCheck.walkNode)->size & kSpellMark) return true;
    return false;
}

UniqueWordNode* CurrentWalkNode() { return DerefSpellNode(SpellCheck.walkNode); }

std::int16_t NextOccurrenceBlock(std::int32_t* block, std::int32_t* position, std::int32_t* limit) {
    const BlockTrailer t = ReadTrailer(*block);
    if (t.last || t.next == 0) return 0;
    *block = t.next - 1;
    *position = 0;
    *limit = ReadTrailer(*block).end;
    return 1;
}

SpellNodeRef FirstOccurrenceNode() {
    if (SpellCheck.blocks.empty()) return kNoSpellNode;
    std::int32_t block = 0, position = 0, limit = ReadTrailer(0).end;
    while (position >= limit)
        if (!NextOccurrenceBlock(&block, &position, &limit)) return kNoSpellNode;
    return static_cast<SpellNodeRef>((block + 1) << 12 | position);
}

SpellNodeRef NextOccurrenceNode(SpellNodeRef ref) {
    if (ref == kNoSpellNode) return kNoSpellNode;
    std::int32_t block = static_cast<std::int32_t>(ref >> 12) - 1;
    const UniqueWordNode* node = DerefSpellNode(ref);
    std::int32_t position = static_cast<std::int32_t>(ref & 0xFFF) + kSpellNodeHeader + (node->size & 0x7F);
    std::int32_t limit = ReadTrailer(block).end;
    while (position >= limit)
        if (!NextOccurrenceBlock(&block, &position, &limit)) return kNoSpellNode;
    return static_cast<SpellNodeRef>((block + 1) << 12 | position);
}
