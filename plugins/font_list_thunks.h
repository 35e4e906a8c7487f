// The two records of the older interface that carry a routine the host
// calls back (font lists and font sets), their font name and font
// reference lists, and the thunks that let a module's routine stand in for
// the host's: the module's routine is kept, the host's record gets the
// thunk, and the thunk converts the record outward, calls the module and
// converts it back.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "vennar_published_records.h"

#pragma pack(push, 2)
struct FontListCallbackRecord {
    std::uint32_t lead[2];
    PublishedFontCallbackRoutine function;
    Handle fontNames;
    Handle fontReferences;
    std::uint32_t value;
    std::uint16_t word;
};
struct FontSetCallbackRecord {
    std::uint32_t lead[2];
    PublishedFontCallbackRoutine function;
    Handle fontNames;
    Handle fontReferences;
    Handle fontNames2;
};
#pragma pack(pop)

// The lists are converted by ui/published_font_lists.

// Outward: the record's handles as fresh published lists and the module's
// kept routine; inward: a module routine is kept and the thunk put in its
// place, the lists converted back. Inward, the host's lists that the
// conversion replaces are freed (nothing else holds them).
std::int16_t PublishFontListCallback(const FontListCallbackRecord& record, PublishedFontListCallback* out);
std::int16_t FontListCallbackFromPublished(const PublishedFontListCallback& published, FontListCallbackRecord* record);
std::int16_t PublishFontSetCallback(const FontSetCallbackRecord& record, PublishedFontSetCallback* out);
std::int16_t FontSetCallbackFromPublished(const PublishedFontSetCallback& published, FontSetCallbackRecord* record);
// Forgets the kept routines (tests).
void ForgetFontCallbackRoutines();
