#include "ui/application_preferences.h"

namespace {

Handle gApplication = kNoHandle;

}  // namespace

Handle GetApplicationPreferencesHandle() { return gApplication; }

ApplicationPreferences* GetApplicationPreferences() {
    if (gApplication == kNoHandle || GetHandleSize(gApplication) < 512) return nullptr;
    return DerefHandleAs<ApplicationPreferences>(gApplication);
}

void SetApplicationPreferencesHandle(Handle record) { gApplication = record; }

void ForgetApplicationPreferences() { gApplication = kNoHandle; }
