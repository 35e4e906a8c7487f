#include "ui/preferences_store.h"

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "ui/pending_error.h"

namespace {

PreferencesFileState gFile;
PreferencesMessageHandler gHandler = nullptr;

}  // namespace

PreferencesFileState& GetPreferencesFileState() { return gFile; }
std::int16_t GetPreferencesFileReference() { return gFile.reference; }
const std::string& GetPreferencesFilePath() { return gFile.path; }

void SetPreferencesMessageHandler(PreferencesMessageHandler handler) { gHandler = handler; }

void ShowPreferencesMessage(std::int16_t message) {
    if (gHandler != nullptr) gHandler(message);
    else AlertErrorCode(message);
}

std::int16_t SavePreferencesFile(Handle changed) {
    if (gFile.reference == 0) return -1;
    if (changed != kNoHandle) MarkResourceChanged(changed);
    ResourceError error = UpdateResourceFile(gFile.reference);
    if (error == kResourceOk) error = FlushVolume(gFile.path.c_str(), 0);
    if (error != kResourceOk) ShowPreferencesMessage(kMessagePreferencesAccess);
    return error;
}
