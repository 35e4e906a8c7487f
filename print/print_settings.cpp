#include "print/print_settings.h"

#include "print/print_records.h"

PrintSettingsRecord* PrintSettings() { return DerefHandleAs<PrintSettingsRecord>(GetPrintSettingsRecord()); }
