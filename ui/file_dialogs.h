// The Open and Save dialogs with their file-type lists, and the 270-byte
// reply they fill; the file-type filter lists built from string lists whose
// entries read "display name;TYPE;suffix[;flags]"; and auto-save names.
//
// Used by the Open, Save, Get Text, Get Picture, library and plug-in
// commands; the lists are built at start-up and on a language switch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/four_char_code.h"
#include "system/controls/dialog.h"
#include "system/controls/dialog_template.h"
#include "system/dialogs/file_dialog.h"

#pragma pack(push, 1)
struct FileDialogReply {
    std::uint8_t good;  // nonzero when a file was chosen
    std::uint8_t reserved;
    FourCharCode fileType;
    std::int16_t folder;  // the folder's reference in the file layer
    std::uint16_t reserved2;
    char path[260];
};
#pragma pack(pop)
static_assert(sizeof(FileDialogReply) == 270);
static_assert(offsetof(FileDialogReply, fileType) == 2);
static_assert(offsetof(FileDialogReply, folder) == 6);
static_assert(offsetof(FileDialogReply, path) == 10);

// Modules read these entries: packed, as published.
#pragma pack(push, 1)
struct FileTypeFilterEntry {
    char name[30];
    std::uint16_t furtherTypeCount;
    FourCharCode mainType;
    std::int16_t moduleIndex;  // -1 the host
    FourCharCode creator;
    std::uint32_t flags;
    std::uint32_t furtherTypes;  // the first further type (others in the list's own table)
};
#pragma pack(pop)
static_assert(sizeof(FileTypeFilterEntry) == 50);
static_assert(offsetof(FileTypeFilterEntry, creator) == 38);
static_assert(offsetof(FileTypeFilterEntry, furtherTypes) == 46);

// A file-type list: entries in order, as a null-terminated array of entry
// pointers, with the suffixes each type is known by.
class FileTypeList {
public:
    FileTypeFilterEntry* Add(const char* name, FourCharCode type, std::int16_t moduleIndex, FourCharCode creator,
                             std::uint32_t flags);
    // The null-terminated array.
    FileTypeFilterEntry* const* Entries() const { return pointers_.data(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    FileTypeFilterEntry* At(std::int32_t index) const;
    std::vector<std::string>& SuffixesOf(FourCharCode type);
    const std::vector<std::string>* FindSuffixes(FourCharCode type) const;
    std::vector<FourCharCode>& FurtherTypesOf(std::int32_t index);

private:
    std::vector<std::unique_ptr<FileTypeFilterEntry>> entries_;
    std::vector<FileTypeFilterEntry*> pointers_{nullptr};
    std::vector<std::pair<FourCharCode, std::vector<std::string>>> suffixes_;
    std::vector<std::vector<FourCharCode>> further_;
};

// Reads one "display name;TYPE;suffix[;flags]" entry; false when malformed.
bool ParseFileTypeEntry(const std::string& text, std::string* name, FourCharCode* type, std::string* suffix,
                        std::uint32_t* flags);
// Adds every well-formed entry of the strings (malformed ones are skipped).
void AddFileTypeEntries(FileTypeList* list, const std::vector<std::string>& entries);
// Builds a list from a STRZ list of the resource chain.
std::unique_ptr<FileTypeList> BuildFileTypeList(std::int16_t stringListId);

std::uint32_t AddFileTypeEntry(FileTypeList* list, const char* name, FourCharCode type, std::int16_t moduleIndex,
                               FourCharCode creator, std::uint32_t flags);
std::uint32_t AddFileTypeSuffix(FileTypeList* list, FourCharCode type, const char* suffix);
// 1 added, -1 already in the list, 0 without a list; also tells the file layer.
std::int32_t RegisterFileTypeExtension(FileTypeList* list, FourCharCode type, const char* extension);
bool FindFileTypeInList(const FileTypeList* list, FourCharCode type);
// By main or further type, starting at *index; true with *index and *further set.
bool FindFilterEntryByType(const FileTypeList* list, FourCharCode type, std::int32_t* index, std::int32_t* further);
// The type of a file name's suffix in the list, 0 when none.
FourCharCode FileTypeForName(const FileTypeList* list, const char* path);

// The dialog's filters: one per entry ("name (*.a;*.b)"), then "all types" when a label is given.
std::vector<sys::FileFilter> BuildFileFilters(const FileTypeList* list, const char* allTypesLabel);

// The program-wide platform flags byte of the file dialogs.
constexpr std::uint8_t kPlatformFlagSecond = 0x08;
constexpr std::uint8_t kPlatformFlagNewShell = 0x10;
constexpr std::uint8_t kPlatformFlagRememberedType = 0x04;  // the next reply takes the remembered type
std::uint8_t& PlatformFlags();
// The type the Get Text preview remembered.
void SetRememberedFileType(FourCharCode type);

// Fills the reply for a chosen path. The type is the suffix's (or the
// remembered one, once, under kPlatformFlagRememberedType); the folder is
// the file layer's reference of the path's folder. False (and good 0) for a
// path that does not fit.
bool FillFileDialogReply(FileDialogReply* reply, const char* path, const FileTypeList* list);
// The program-wide copy of the last reply.
FileDialogReply& LastFileDialogReply();

// Run the system's dialogs; true when a file was chosen.
bool RunOpenFileDialog(sys::WindowHandle owner, std::uint32_t options, const char* prompt, const FileTypeList* types,
                       sys::DialogProcedure hook, const sys::DialogTemplate* childTemplate, FileDialogReply* reply,
                       const char* allTypesLabel, const char* defaultName);
bool RunSaveFileDialog(sys::WindowHandle owner, std::uint32_t options, const char* prompt, const FileTypeList* types,
                       sys::DialogProcedure hook, const sys::DialogTemplate* childTemplate, FileDialogReply* reply,
                       const char* allTypesLabel, const char* defaultName);
// The dialog's default suffix becomes that of the type at filterIndex (1-based)
// of the list; the "all types" entry changes nothing.
void SetDefaultExtFromFilter(sys::WindowHandle dialog, const FileTypeList* list, std::uint32_t filterIndex);
// The same from a hook's type-changed notification of a dialog run by
// RunOpenFileDialog or RunSaveFileDialog: the type selected in its pop-up.
void SetDefaultExtFromFilter(const sys::FileDialogNotify* notify);

// The child template every Open dialog of the program adds below the file
// list (the hook shows the selected file's kind and version in item 22).
constexpr std::int16_t kOpenDialogTemplate = 170;
constexpr std::int32_t kOpenDialogVersionItem = 22;


// The name with its suffix (from the last ".", a leading "." not counting)
// replaced by ".ASV", or ".ASV" appended. destination holds size bytes.
void MakeAutoSaveFileName(const char* name, char* destination, std::int32_t size);
