// The story store: a story's paged text, its character and paragraph runs,
// its selection and insertion formats.
//
// A story is a StoryRecord in a handle; its text lives in 256-byte pages
// named by its page table (served through the page cache), its runs are
// tables of {format index, length} over the pools of the document the story
// belongs to. Invariants kept by every operation: the character run lengths
// and the paragraph run lengths each add up to the length, as do the page
// counts; no page holds more than 256 bytes; a character run of length 0
// exists only in an empty story; every paragraph run but the last ends with
// a paragraph-ending break (13, 11 or 12) and the last does not; use counts
// of pooled formats equal the runs that refer to them. Operations that fail
// (memory, files) change nothing and return the error. Called by the
// keystroke handler, the text filters, copying, the document reader and
// writer, and the plug-in interface.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/text_records.h"

constexpr std::int16_t kTextErrorBadArgument = -50;
// A story record whose pages or runs do not fit together (as read from a damaged file).
constexpr std::int16_t kTextErrorDamagedStory = -50;

// --- Stories -------------------------------------------------------------------

// The document slot a story belongs to (the current document when unknown).
std::int16_t GetStoryDocument(Handle story);
// A story moved with its box to another document, whose pools its runs now
// refer to.
void SetStoryDocument(Handle story, std::int16_t documentSlot);
// Calls visit for every story that belongs to the document.
void ForEachStoryOfDocument(std::int16_t documentSlot, void (*visit)(Handle story, void* context), void* context);
std::int32_t CountLiveStories();

// A new empty story of the document (-1: the current one): insertion formats
// from its first style sheets, no pages, one character run and one paragraph
// run. 0 when memory runs out.
Handle NewStory(std::int16_t documentSlot);
// Takes a story record made elsewhere (zero-filled, or read from a file with
// its page table and runs) into the store: it is registered with the document
// and an empty story gets its runs. A record whose tables do not fit together
// (counts beyond their handles, pages over 256 bytes, runs or pages that do
// not add up to the length, runs of formats the pools lack) is refused with
// kTextErrorDamagedStory and left as it was. 0 or an error.
std::int16_t AdoptStory(Handle story, std::int16_t documentSlot);
// Frees the story's pages, runs (releasing their formats) and the record.
void DisposeStory(Handle story);
// Discards the text, runs and pages; the story is empty with its insertion formats.
std::int16_t ClearStory(Handle story);

// --- Text ----------------------------------------------------------------------

// Copies up to count bytes from offset; the number copied.
std::int32_t ReadStoryText(Handle story, std::int32_t offset, std::int32_t count, void* buffer);
// The same into a length-prefixed string (at most 255 bytes).
std::int32_t ReadStoryTextString(Handle story, std::int32_t offset, std::int32_t count, std::uint8_t* out);
// Inserts bytes at offset with the story's insertion character format and
// style (whose special-kind word is the insertion special kind): the text
// joins the run before it when that run has the same ordinary format, else
// forms a run of its own; paragraph runs split after each 13, 11 and 12. The
// selection moves with the text after the offset (a caret at the offset
// moves too). Recorded for reflow (NoteTextChange).
std::int16_t InsertStoryBytes(Handle story, std::int32_t offset, const void* bytes, std::int32_t count);
std::int16_t InsertStoryChar(Handle story, std::int32_t offset, std::uint8_t character);
// Counts the page-number characters of an insertion made with a page-number
// insertion special kind into the story's count; true.
bool CountInsertedPageNumberChars(Handle story, std::int32_t offset, std::int32_t count, const void* text);
// The index of a pooled format of the story's insertion attributes and
// style (found or added, one use counted); -1 when memory runs out.
std::int16_t AddInsertionCharFormat(Handle story);
// Removes [start, end) with its runs and pages; paragraphs whose break is
// removed join the paragraph before them (which keeps its format).
std::int16_t DeleteStoryRange(Handle story, std::int32_t start, std::int32_t end);
// Overwrites count bytes from offset in place (runs stay as they are).
std::int16_t WriteStoryText(Handle story, std::int32_t offset, const void* bytes, std::int32_t count);
// Maps [start, start + length) through a 256-byte table.
std::int16_t ConvertTextRange(Handle story, std::int32_t start, std::int32_t length, const Handle* table);
// The cached page holding offset, read when needed and locked so that
// purging leaves it alone until ReleaseTextPage; *outStart is the offset of
// its first byte and *outCount its byte count. 0 when there is none.
Handle FindCachedTextPage(Handle story, std::int32_t offset, std::int32_t* outStart, std::int32_t* outCount);
void ReleaseTextPage(Handle cachePage);
// Brings every page that lives in the document file into the scratch file,
// so the story no longer needs the file; sets the conversion flag.
std::int16_t DetachStoryFromFile(Handle story);

// The insertion formats from pooled formats, as the reader resolves the
// story's stored insertion references.
void SetInsertionFormatsFromPool(Handle story, std::int32_t charFormat, std::int32_t paraFormat);

// --- Runs ----------------------------------------------------------------------

// The character run holding offset (the last run at the length): its format
// index, or -1; *outIndex and *outStart the run's index and start. The last
// lookup is remembered unless doNotCache.
std::int32_t FindCharRunAt(Handle story, std::int32_t offset, std::int32_t* outIndex, std::int32_t* outStart,
                           bool doNotCache);
std::int32_t FindParaRunAt(Handle story, std::int32_t offset, std::int32_t* outIndex, std::int32_t* outStart);
// The offset where run number run starts; -1 for no such run.
std::int32_t GetCharRunStart(Handle story, std::int32_t run);
std::int32_t GetParaRunStart(Handle story, std::int32_t run);
// Run table access (nullptr when there is none).
const TextRunEntry* GetCharRuns(Handle story);
const TextRunEntry* GetParaRuns(Handle story);
// Gives [start, end) the character format index (one use is taken per run
// made); runs outside keep theirs; equal ordinary neighbours join.
std::int16_t SetCharRunFormat(Handle story, std::int32_t start, std::int32_t end, std::int32_t format);
// Gives every paragraph touching [start, end] the paragraph format.
std::int16_t SetParaRunFormat(Handle story, std::int32_t start, std::int32_t end, std::int32_t format);

// --- The current text box, selections -------------------------------------------

// The text box whose story has the selection.
extern TextBoxRecord* CurrentTextBox;
bool IsSelectionEmpty(Handle story);
// A box's story (0 = the current text box) and, for each out argument given,
// the selection and the text length. False when the item shows no story.
bool GetStorySelection(ItemRecord* item, Handle* outStory, std::int32_t* outStart, std::int32_t* outEnd,
                       std::int32_t* outLength);
void SetStorySelection(Handle story, std::int32_t start, std::int32_t end);

// Inserts into the current text box's story.
std::int16_t InsertStoryText(std::int32_t offset, std::int32_t count, const void* bytes);
// Removes [start, end) from the box's story.
std::int16_t DeleteStoryText(TextBoxRecord* box, std::int32_t start, std::int32_t end);
// Empties the box's story.
std::int16_t ClearStoryText(TextBoxRecord* box);
