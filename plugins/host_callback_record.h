// The host callback record of the older module interface, which takes in the
// four cells of the host option record (callbacks/host_options.h). The
// module loader makes the record when an older-interface module is loaded
// and disposes of it at shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "callbacks/host_options.h"
#include "vennar_host_record.h"

// Fills a zero-filled record: the version, the resource files, the data
// fields whose host variables exist, every function slot and the platform
// table. false when the platform table cannot be made.
bool InitHostCallbackRecord(HostCallbackRecord* record);
// Makes the record, fills it and moves the option record's cells into it;
// null when memory runs out (nothing stays allocated then).
HostCallbackRecord* CreateHostCallbackRecord();
void DisposeHostCallbackRecord();
namespace host_callback_record_detail {
extern HostCallbackRecord* record;
}
// Inline: the older-interface bridge asks for it on every dispatch.
inline HostCallbackRecord* GetHostCallbackRecord() { return host_callback_record_detail::record; }

// The measurement code a slot passes on: unit and precision adapted, and
// whether the text goes to an explicit buffer.
std::uint16_t AdaptMeasurementCode(std::uint16_t unit, std::uint16_t precision, bool* explicitText);

// The slots without a host operation: they answer 0 and mark the calling
// module with status 8.
// Not built: the host operations of these slots.
std::vector<std::string> ListSlotsNotBuilt();
