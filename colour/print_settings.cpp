#include "colour/print_settings.h"

#include "print/print_records.h"

PrintSettingsRecord* PrintSettings() { return DerefHandleAs<PrintSettingsRecord>(GetPrintSettingsRecord()); }

std::int16_t& CurrentPrintPlate() {
    static std::int16_t plate = kPlateBeforeFirst;
    return plate;
}
