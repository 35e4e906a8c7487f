// The open preferences file: its resource file and path, the messages it
// shows and writing it back. Start-up opens the file and the quit routine
// closes it; the subsystems that keep their defaults in it read its
// reference and write their changes back with SavePreferencesFile.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"

// Message 12 of list 502: the preferences file cannot be written.
constexpr std::int16_t kMessagePreferencesAccess = 12;

// The file in use; reference 0 while none is open. The opening and closing
// code changes it.
struct PreferencesFileState {
    std::int16_t reference = 0;
    std::string path;
};
PreferencesFileState& GetPreferencesFileState();
std::int16_t GetPreferencesFileReference();  // 0 when not open
const std::string& GetPreferencesFilePath();

// The file's messages go through this; the default shows message n of list 502.
using PreferencesMessageHandler = void (*)(std::int16_t message);
void SetPreferencesMessageHandler(PreferencesMessageHandler handler);
void ShowPreferencesMessage(std::int16_t message);

// Marks the changed resource (when given) and writes the changed resources
// and the map, then flushes the volume; a failure shows message 12 and is
// answered, never dropped.
std::int16_t SavePreferencesFile(Handle changed = kNoHandle);
