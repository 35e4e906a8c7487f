// The Style Sheets dialog (Edit > Style Sheets): lists the paragraph and
// character style sheets of the current document, or the defaults with no
// document, and creates, edits, duplicates, deletes, appends and compares
// them inside one edit transaction that Save commits and Cancel discards.
// Also the style sheet row lists that the style sheet dialogs share: their
// icons, row marks, filling, searching and descriptions.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"
#include "ui/cell_list.h"

struct DialogEventRecord;

constexpr std::int16_t kStyleSheetsTemplate = 243;
constexpr std::uint16_t kCommandStyleSheets = 218;

// Row marks (16 bits of row data).
constexpr std::uint16_t kRowNotEditable = 0x0001;
constexpr std::uint16_t kRowNotDeletable = 0x0002;
constexpr std::uint16_t kRowNameLocked = 0x0004;
constexpr std::uint16_t kRowCharacter = 0x0100;

// Icon kinds of style rows.
constexpr std::int16_t kIconParagraph = 0;
constexpr std::int16_t kIconCharacter = 1;
constexpr std::int16_t kIconParagraphMixed = 2;
constexpr std::int16_t kIconCharacterMixed = 3;
constexpr std::int16_t kIconBlank = 4;
constexpr std::int16_t kIconLocal = 5;
std::int16_t StyleIconId(std::int16_t kind);
// The image of the kind's icon (kept for the program's lifetime), or none.
Handle GetStyleIconImage(std::int16_t kind);

// FillStyleSheetList flags.
constexpr std::uint32_t kFillNoStyleRow = 1;
constexpr std::uint32_t kFillDefaultRow = 2;
constexpr std::uint32_t kFillEmptyFirst = 4;

std::int32_t FillStyleSheetList(std::int32_t listId, Handle table, const char* selectName, std::int16_t usageFilter,
                                std::uint32_t flags);
// iconKind < 0: a spacer in place of the icon.
std::uint32_t MakeStyleRowCells(std::int16_t iconKind, std::uint16_t tag, const char* text, CellList* outCells);
std::int32_t FindStyleRow(std::int32_t listId, const char* name, bool isCharacter);
std::uint32_t GetStyleRowInfo(std::int32_t listId, std::int32_t row, char* nameBuffer, std::int32_t size,
                              bool* outIsCharacter);
std::uint16_t GetStyleRowMarks(std::int32_t listId, std::int32_t row);
// source 0: the list's selected row; 1: the Edit Paragraph Style Sheet
// dialog's working record; 2: charWork.
std::int32_t ShowStyleDescription(std::int32_t listId, std::int16_t source, std::int32_t fieldId);
Handle BuildStyleDescription(std::int32_t listId, std::int32_t row, std::int16_t source, std::string* nameOut,
                             std::int32_t* positionOut);

// The paragraph record that the Edit Paragraph Style Sheet dialog works on,
// for descriptions (source 1).
void SetParagraphDialogRecordSource(const void* (*source)());

void StyleSheetsDialog(DialogEventRecord* event);

// Append and Compare Items of the document files, for the dialog's Append
// button; none installed: the button beeps.
struct StyleSheetsAppendHooks {
    // Appends style sheets from another file into the two edit tables
    // (either may be replaced); true when the Append ended with OK. The
    // tables Append installs at once (font lists, H&Js, colours, dashes &
    // stripes) are saved, as they were, into *appendUndo (made by the first
    // such Append of the opening).
    bool (*append)(Handle* paraTable, Handle* charTable, void** appendUndo) = nullptr;
    // The dialog's Cancel: the saved tables are installed again.
    void (*undoAppend)(void* appendUndo) = nullptr;
    // The dialog's end: the saved tables are freed.
    void (*disposeAppendUndo)(void* appendUndo) = nullptr;
    void (*compare)(const char* name1, const char* name2, Handle description1, Handle description2,
                    const char* kindSingular, const char* kindPlural) = nullptr;
};
void SetStyleSheetsAppendHooks(const StyleSheetsAppendHooks& hooks);
void ShowStyleSheetsBy(std::int16_t kindFilter, std::int16_t usageFilter, const char* selectName,
                       std::int16_t selectKind, bool notify);
bool CompareSelectedStyles();
// Opens the dialog; the palette passes the kind (1 paragraph, 0 character)
// and the name of the style sheet to select.
bool RunStyleSheetsDialog(bool selectParagraph, const char* selectName);
// The window id of the open dialog, or 0.
std::uint32_t GetStyleSheetsDialogId();

// Edit > Style Sheets.
void RegisterStyleSheetCommands();
