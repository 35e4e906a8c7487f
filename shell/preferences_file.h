// The preferences file: found or created at start-up, checked against the
// program's version, kept open ahead of the program's resources in the chain
// and written back by SavePreferencesFile (ui/preferences_store, which also
// holds the open file's reference and path). Main initialisation calls
// OpenPreferencesFile and CheckPreferencesVersion; the quit routine calls
// ClosePreferencesFile.
#pragma once

#include <cstdint>

// Messages of list 502 the preferences file shows.
constexpr std::int16_t kMessageReadOnlyDisk = 84;
constexpr std::int16_t kMessagePreferencesIncompatible = 87;
constexpr std::int16_t kMessageRegistryPathInvalid = 108;

// The version the program writes into vers 128 and 129 (major 4, minor 0, release).
constexpr std::uint32_t kProgramPreferencesVersion = 0x04008000;

// The two file operations whose failures mean a read-only disk or folder:
// clearing a found file's read-only attribute and creating a new file. Tests
// install their own; an empty record restores the file layer's.
struct PreferencesFileOperations {
    std::int16_t (*resetLock)(const char* path) = nullptr;
    std::int16_t (*create)(const char* path) = nullptr;
};
void SetPreferencesFileOperations(const PreferencesFileOperations& operations);

// Looks at the path of the "VennarPrefs" setting when it has a folder part
// (the file itself, or the file inside that folder), then in the program
// folder and the configuration folder; renames a file of the older name,
// creates a new file (at the setting's path, else in the configuration
// folder) when none is found, and opens it as the current resource file. *outIsNew is 1
// for a new file. 0, or -1 after the message was shown (start-up must end).
std::int16_t OpenPreferencesFile(std::uint8_t* outIsNew);
// Compares the file's vers 128 with the program's version: a missing or newer
// one shows message 87 and closes the file unwritten (-1); an older one is
// marked upgraded (*outUpgraded 1), gets the program's updated defaults
// (VNST 129) and the program's version records.
std::int16_t CheckPreferencesVersion(std::uint8_t* outUpgraded);
// Copies the program's defaults (VNST 128) into a new file, telling the user
// in the splash; a failure shows message 12 and answers -1.
std::int16_t InstallDefaultResources();
// Closes the file, writing it first when asked; answers the write's result.
std::int16_t ClosePreferencesFile(bool write);
