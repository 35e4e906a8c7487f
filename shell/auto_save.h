// Auto-save, recovery and auto-backup.
//
// A changed document is written, at the interval of the Save preferences,
// into a companion file beside it (its title with the suffix ".ASV");
// opening a document whose companion exists restores the last auto-save.
// Auto-backup keeps numbered earlier versions of a document's file in the
// backup folder, pruned to the revisions the user keeps; only files that
// the program marked as its backups are ever pruned.
//
// The frame's 200 ms tick runs AutoSaveTick; the opening of documents runs
// OpenDocumentWithRecovery; Save runs BackupDocumentFile once the new file
// is whole; closing a document runs DiscardAutoSaveFile.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_manager.h"

constexpr std::uint8_t kPreferenceAutoSave = 0x04;    // byte 216 of the application preferences
constexpr std::uint8_t kPreferenceAutoBackup = 0x08;
constexpr std::uint32_t kIdleTicksBeforeAutoSave = 1800;
constexpr std::int16_t kCursorAutoSave = 39;
constexpr std::int16_t kDialogAutoSaveRestores = 531;
constexpr std::int16_t kDialogAutoSaveOrphan = 532;
constexpr std::int16_t kResultUserCancelled = 1;
constexpr std::int32_t kMaxBackupNumber = 9999;
constexpr char kBackupMark[] = "backup";

// The time of the last key press or character that reached a document
// window, in ticks; the keystroke handling keeps it.
extern std::uint32_t LastDocumentKeystrokeTicks;

// Whole intervals of `seconds` from the reference time to now, in ticks.
std::uint32_t CountAutoSaveIntervals(std::uint32_t referenceTicks, std::uint32_t nowTicks, std::uint32_t seconds);
// Whether a document whose last auto-save counted `stored` intervals is due.
bool IsAutoSaveDue(std::int32_t stored, std::uint32_t intervals, std::uint32_t nowTicks,
                   std::uint32_t lastKeystrokeTicks);
// The frame tick's pass over the open documents.
void AutoSaveTick();
// The tick's check of one document (the interval in seconds, not 0): it is
// written when it may be and is due. 0 or the save's error.
std::int16_t CheckDocumentAutoSave(std::int16_t slot, std::uint32_t seconds);
// The same check for one open document slot outside the tick, with auto-save
// on in the preferences; the current document is kept. -50 for a slot
// without a document, else 0 or the save's error.
std::int16_t AutoSaveDocumentIfDue(std::int16_t slot);
// Writes the document of the slot into its auto-save file: 0 or the error.
std::int16_t AutoSaveDocument(std::int16_t slot, std::int32_t unused);

// Per-document state of this file (in memory only).
bool HasAutoSaveFile(std::int16_t slot);
bool IsReadFromAutoSaveFile(std::int16_t slot);
bool IsOpenedReadOnly(std::int16_t slot);
// A document opened from a copy the program made of a template: its file
// may be deleted when it cannot be opened.
void NoteTemplateCopy(std::int16_t slot, const std::string& path);
bool IsTemplateCopy(std::int16_t slot);
void ForgetTemplateCopy(std::int16_t slot);  // saved under a name of its own
// The full path of the slot's auto-save file ("" when it has no file).
std::string AutoSaveFilePath(std::int16_t slot);
// After a save: the document reads from its own file and has no auto-save
// file any more (the file is deleted). Also when the document closes.
void DiscardAutoSaveFile(std::int16_t slot);
// The document no longer has its auto-save file, which stays on disk (a
// revert to the document's own file deletes it once that reading worked).
void ForgetAutoSaveFile(std::int16_t slot);
// After a save into the document's own file, which it now reads from.
void NoteDocumentSavedToOwnFile(std::int16_t slot);
// A document's window closes: its files are closed, its auto-save copy and
// a template copy the program made are deleted.
void CloseDocumentFiles(std::int16_t slot);
// Forgets the state of a slot that is claimed anew.
void ResetAutoSaveState(std::int16_t slot);

// The recovery check before a document is read. 0, 1 when the user
// cancelled, or an error; outRef is the file to read (0 when nothing was
// opened here). Works on the current document, the one being read.
std::int16_t OpenDocumentWithRecovery(const char* name, std::int16_t folder, std::int16_t* outRef);
// The same before the document's window exists: the files are opened
// (nothing is read) and handed to the document once it is made.
struct DocumentFilesToRead {
    std::int16_t read = 0;  // the file to read (0: none opened here)
    std::int16_t own = 0;   // the document's own file while its auto-save copy is read
    bool readOnly = false;
    std::string title;      // the document's name
    std::string autoSavePath;
};
std::int16_t OpenDocumentFilesWithRecovery(const char* name, std::int16_t folder, DocumentFilesToRead* files);
void AttachDocumentFiles(std::int16_t slot, const DocumentFilesToRead& files);
// Opens the current document's file (its title in its folder), read and
// write, else read-only.
std::int16_t OpenCurrentDocumentFile();
std::int16_t CheckDocumentFileWritable(std::int16_t folder, const char* name);
std::int16_t OpenFileForWriting(std::int16_t volume, std::int32_t folder, const char* name, std::int16_t* outRef);

// Copies the document's file (a full path) into the backup folder under
// the next number and, with prune, prunes the marked backups to keep. The
// file itself stays: the caller replaces it with the new contents
// afterwards. A backup folder that cannot be made gives the reason's error.
std::int16_t BackupDocumentFile(const std::string& documentPath, std::int16_t keep, bool prune = true);
// The pruning alone, for a save that prunes only once its new file is in place.
void PruneDocumentBackups(const std::string& documentPath, std::int16_t keep);
// Copies the file with its attributes and permissions; the source stays.
// The destination is reserved by an exclusive create and only that empty
// file is replaced: kErrorFileExists when the name is taken, before or
// during the copy, and the file found there is left as it is.
std::int16_t MoveFileForBackup(const std::string& source, const std::string& destination);
// Tests: called once the backup name is reserved, before the copy.
using BackupReservedHook = void (*)(const std::string& reservedPath);
void SetBackupReservedHook(BackupReservedHook hook);
// The name test of backups: the document's name up to its last dot,
// decimal digits (a number below 10000), a dot.
bool IsBackupOfDocument(const std::string& documentPath, const std::string& candidate, std::int32_t* number);
