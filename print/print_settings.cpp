#include "print/print_settings.h"

#include "shell/startup_records.h"

PrintSettingsRecord* PrintSettings() { return DerefHandleAs<PrintSettingsRecord>(GetPrintSettingsRecord()); }
