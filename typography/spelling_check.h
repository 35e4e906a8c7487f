// The spelling check engine behind Check Story and Check Document: one pass
// over the text cuts it into words, counts them and keeps each distinct
// word once (with its first occurrence and its number of instances) in 702
// sorted buckets; the distinct words are then merged in sorted order with
// the main dictionary and the suspects with the auxiliary dictionary. The
// check dialogs read the counts and visit the suspect words in the order of
// their first occurrence.
#pragma once

#include <cstdint>
#include <vector>

#include "model/item.h"
#include "platform/memory.h"

constexpr std::int32_t kSpellWordCapacity = 128;
constexpr std::int32_t kSpellBucketCount = 702;
constexpr std::int32_t kSpellOtherBucket = 449;  // the place of "qq"
constexpr std::int32_t kSpellNodeBlockSize = 4096;
constexpr std::int32_t kSpellNodeBlockTrailer = 17;
constexpr std::int32_t kSpellTextPiece = 16384;

// A node: the next node of its bucket, the first occurrence's offset, the
// instance count, the key size with the mark in bit 7, and the key (the word
// without its first two letters, the whole word in the other bucket),
// zero-terminated and padded to an even node size. Nodes are referred to by
// their block and their place in it.
using SpellNodeRef = std::uint32_t;
constexpr SpellNodeRef kNoSpellNode = 0;
#pragma pack(push, 1)
struct UniqueWordNode {
    SpellNodeRef next;
    std::int32_t offset;
    std::uint16_t count;
    std::uint8_t size;  // bits 0-6 the key bytes, bit 7 the mark
    std::uint8_t key[1];
};
#pragma pack(pop)
constexpr std::int32_t kSpellNodeHeader = 11;
constexpr std::uint8_t kSpellMark = 0x80;

struct SpellingCounts {
    std::int32_t total = 0;
    std::int32_t unique = 0;
    std::int32_t suspect = -1;
};

// The program-wide state of one check, from the Word Count dialog until the
// Check Story dialog ends.
struct SpellCheckState {
    bool documentMode = false;
    SpellingCounts counts;
    Handle wordTable = kNoHandle;  // 702 node references
    bool ownTable = false;
    std::vector<Handle> blocks;  // 4,096 bytes each, the last one being filled
    // The walk of NextUniqueWord and NextSuspectWord.
    std::int32_t walkBucket = -1;
    SpellNodeRef walkNode = kNoSpellNode;
    // Words skipped because their key does not fit a node's size field.
    std::int32_t unstored = 0;
};
extern SpellCheckState SpellCheck;

// Shows the counts in the Word Count dialog while the check runs; the
// dialog installs it (none: nothing is shown).
using ShowWordCountsProc = void (*)(void* dialog, const SpellingCounts& counts);
void SetShowWordCounts(ShowWordCountsProc show);

// The story walk of document mode: the first box of the story after the
// given box's story in document order (null: the first story), null at the
// end. Without a walk set, the boxes of the view's spreads in stacking order
// that start a chain serve.
// Not built: the document's own story walk, which SetStoryBoxWalk takes.
using StoryBoxWalk = TextBoxRecord* (*)(TextBoxRecord* previous);
void SetStoryBoxWalk(StoryBoxWalk walk);
TextBoxRecord* NextStoryBox(TextBoxRecord* previous);

// The whole check of the current box's story, or of every story in
// document mode: 0 or an error code (of the dictionaries, a file or memory
// error). The dictionaries stay open and the node blocks stay for the
// Check Story dialog; ReleaseSpellCheck frees them.
std::int16_t ScanAndCheckWords(void* dialog);
void ReleaseSpellCheck();

// Walks in sorted order: the full word (zero-terminated) into buffer (at
// least 130 bytes); false at the end. The cursor starts before the first
// bucket (ResetWordWalk).
void ResetWordWalk();
bool NextUniqueWord(std::uint8_t* buffer);
bool NextSuspectWord(std::uint8_t* buffer);
// The node the walk stands on.
UniqueWordNode* CurrentWalkNode();

// Walks in first-occurrence order. NextOccurrenceBlock moves a walk to the
// start of the block after *block and sets *limit to where its nodes end:
// 1, or 0 when *block was the last. The node forms step node by node
// across blocks; kNoSpellNode at the end.
std::int16_t NextOccurrenceBlock(std::int32_t* block, std::int32_t* position, std::int32_t* limit);
SpellNodeRef FirstOccurrenceNode();
SpellNodeRef NextOccurrenceNode(SpellNodeRef node);
UniqueWordNode* DerefSpellNode(SpellNodeRef node);
