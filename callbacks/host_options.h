// The host option record: four cells the host and modules read and write
// (cell 0 starts at 100) and twelve host switches. Each cell is a block of
// its own until the host callback record of the older module interface takes
// it in; from then on the cells live in that record.
#pragma once

#include <cstdint>

struct HostOptionRecord {
    std::uint16_t* cell0;
    std::uint16_t* cell1;
    std::uint8_t* cell2;
    std::uint8_t* cell3;
    std::uint8_t switches[12];
};
bool CreateHostOptionRecord();
// Gives the cells back first when a record holds them (see SetHostOptionHooks).
void DisposeHostOptionRecord();
HostOptionRecord* GetHostOptionRecord();  // null before CreateHostOptionRecord

// The owner of the record that takes the cells in sets returnCells: it puts
// the cells back into blocks of their own. Left empty, the cells are the
// option record's own.
struct HostOptionHooks {
    void (*returnCells)() = nullptr;
};
void SetHostOptionHooks(const HostOptionHooks& hooks);
