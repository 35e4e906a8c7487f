// The printed document on the printer: which ports are the machine's own
// devices, and how the spooler's failures become the printing layer's
// errors.
#pragma once

#include <cstdint>

// True for a port that is not a local device port: "FILE:", network queues,
// LPT4 and above, COM5 and above. LPT1-3, COM1-4 and names starting with
// EPT or PRN are device ports.
bool IsNonDevicePort(const char* portName);

// A negative spooler result as the printing layer's error: out of memory
// -108, out of disk -34, anything else (a cancel among them) -27. Results
// of 0 and above leave the error alone.
void SetPrintErrorFromGdi(std::int32_t result);
