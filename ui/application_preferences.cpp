#include "ui/application_preferences.h"

namespace {

Handle gApplication = kNoHandle;

}  // namespace

Handle GetApplicationPreferencesHandle() { return gApplication; }

ApplicationPreferences* GetApplicationPreferences() {
    if (gApplication == kNoHandle) return nullptr;
    std::int32_t size = 0;
    void* record = DerefHandleWithSize(gApplication, &size);
    return size < 512 ? nullptr : static_cast<ApplicationPreferences*>(record);
}

void SetApplicationPreferencesHandle(Handle record) { gApplication = record; }

void ForgetApplicationPreferences() { gApplication = kNoHandle; }
