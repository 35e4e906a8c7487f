// The area, path and transform slots of the host callback record: adapters
// that take an older module's published areas, path records and published
// transforms into the host's own forms, run the geometry operation on them
// and hand the result back in the module's form. Every temporary form is
// freed before a slot returns; a path that a module changes through these
// slots comes back flattened.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "vennar_host_record.h"

// The routine of the slot of that name, or 0 when the name is not one of
// these slots.
HostSlotRoutine AreaSlotRoutine(const char* name);

// A published polygon (a count of figures and their handles) into the path:
// 0, or -50 for a polygon whose counts or figures pass their handles (the
// path then unchanged). The two flags are accepted for the callers that
// pass them; the conversion does not depend on them.
std::int16_t PathFromPolygonRecord(Handle polygon, Handle path, std::int32_t flag1, std::int32_t flag2);
