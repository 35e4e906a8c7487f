// The host callback record of the older module interface and the host option
// record whose four cells it shares. The module loader makes the record when
// an older-interface module is loaded and disposes of it at shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vennar_host_record.h"

// Four cells the host and modules read and write (cell 0 starts at 100),
// and twelve host switches. Each cell is a block of its own until the host
// callback record exists; then it lives in the record.
struct HostOptionRecord {
    std::uint16_t* cell0;
    std::uint16_t* cell1;
    std::uint8_t* cell2;
    std::uint8_t* cell3;
    std::uint8_t switches[12];
};
bool CreateHostOptionRecord();
void DisposeHostOptionRecord();
HostOptionRecord* GetHostOptionRecord();  // null before CreateHostOptionRecord

// Fills a zero-filled record: the version, the resource files, the data
// fields whose host variables exist, every function slot and the platform
// table. false when the platform table cannot be made.
bool InitHostCallbackRecord(HostCallbackRecord* record);
// Makes the record, fills it and moves the option record's cells into it;
// null when memory runs out (nothing stays allocated then).
HostCallbackRecord* CreateHostCallbackRecord();
void DisposeHostCallbackRecord();
HostCallbackRecord* GetHostCallbackRecord();

// The measurement code a slot passes on: unit and precision adapted, and
// whether the text goes to an explicit buffer.
std::uint16_t AdaptMeasurementCode(std::uint16_t unit, std::uint16_t precision, bool* explicitText);

// The slots whose host operation is not built yet: they answer 0 and mark
// the calling module with status 8.
std::vector<std::string> ListSlotsNotBuilt();
