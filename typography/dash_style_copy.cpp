#include "typography/dash_style_copy.h"

#include <cstring>

#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "text/character_classes.h"

namespace {

bool SameName(const char* a, const char* b) {
    const std::uint8_t* lower = GetLowerCaseTable();
    for (std::size_t i = 0; i < sizeof(DashStyleRecord::name); i++) {
        const auto x = static_cast<std::uint8_t>(a[i]), y = static_cast<std::uint8_t>(b[i]);
        if (lower[x] != lower[y]) return false;
        if (x == 0) return true;
    }
    return true;
}

}  // namespace

std::uint16_t MapDashStyleFromDocument(std::int16_t sourceSlot, std::int16_t destinationSlot, std::uint16_t id) {
    DocumentRecord* source = GetDocumentRecord(sourceSlot);
    DocumentRecord* destination = GetDocumentRecord(destinationSlot);
    if (!source || !destination) return kSolidDashStyleId;
    const DashStyleRecord* found = FindDashStyleById(source->dashStyles, id);
    if (!found) return kSolidDashStyleId;
    DashStyleRecord copy = *found;
    copy.name[sizeof copy.name - 1] = 0;
    const std::int32_t count = GetHandleSize(destination->dashStyles) / static_cast<std::int32_t>(sizeof copy);
    for (std::int32_t i = 0; i < count; i++) {
        const DashStyleRecord& other = DerefHandleAs<DashStyleRecord>(destination->dashStyles)[i];
        if (SameName(other.name, copy.name)) return other.id;
    }
    if (destination->dashStyles == kNoHandle) return kSolidDashStyleId;
    // Added to the destination's list, which gives the copy its new id.
    if (AddDashStyle(&copy, destination->dashStyles) != 0) return kSolidDashStyleId;
    return copy.id;
}
