// Shared between the printer list and the printer contexts.
#pragma once

#include <string>

#include "system/print/ppd.h"
#include "system/print/print.h"

namespace sys {

struct PrinterDescription {
    PrinterInfo info;
    bool hasPpd = false;
    PpdSummary ppd;
};

// The printer and, for a CUPS queue that has one, its PPD.
bool DescribePrinter(const std::string& name, PrinterDescription& description);
void DefaultDeviceModeFor(const PrinterDescription& description, DeviceMode& mode);
// Hands a spooled file to a CUPS queue (PostScript unless a document
// format is given): the job number, or 0.
int SubmitCupsJob(const std::string& printer, const std::string& file, const std::string& title, int copies,
                  const char* format = nullptr);

}  // namespace sys
