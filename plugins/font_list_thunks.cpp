#include "plugins/font_list_thunks.h"

#include "plugins/published_records.h"
#include "ui/published_font_lists.h"

namespace {

PublishedFontCallbackRoutine gFontListRoutine = nullptr;
PublishedFontCallbackRoutine gFontSetRoutine = nullptr;

// The reference lists convert in place: on a copy.
std::int16_t PublishReferencesInto(Handle source, Handle destination) {
    if (const std::int16_t error = CopyHandleData(source, destination)) return error;
    return PublishFontRefList(destination);
}
std::int16_t ReferencesFromPublishedInto(Handle source, Handle destination) {
    if (const std::int16_t error = CopyHandleData(source, destination)) return error;
    return FontRefListFromPublished(destination);
}
// Inward into a list the host has: kept as it was when the list is refused.
std::int16_t ReferencesFromPublishedOver(Handle source, Handle destination) {
    Handle copy = AllocateHandleClear(2);
    if (copy == kNoHandle) return kMemoryFull;
    std::int16_t error = ReferencesFromPublishedInto(source, copy);
    if (!error) error = CopyHandleData(copy, destination);
    FreeHandle(copy);
    return error;
}

// A fresh handle holding the conversion of source, or kNoHandle.
template <typename Convert>
Handle Fresh(Handle source, Convert convert, std::int16_t* error) {
    if (source == kNoHandle) return kNoHandle;
    Handle out = AllocateHandleClear(2);  // resized by the conversion
    if (out == kNoHandle) {
        *error = kMemoryFull;
        return kNoHandle;
    }
    if ((*error = convert(source, out)) != 0) {
        FreeHandle(out);
        return kNoHandle;
    }
    return out;
}

// Replaces an internal list by the conversion of a published one, freeing
// the list it replaces: no one else holds it once the record lets it go.
template <typename Convert>
std::int16_t Replace(Handle* internal, Handle published, Convert convert) {
    std::int16_t error = 0;
    Handle fresh = Fresh(published, convert, &error);
    if (error) return error;
    if (*internal != kNoHandle && *internal != fresh) FreeHandle(*internal);
    *internal = fresh;
    return 0;
}

void FreePublished(std::uint32_t h) {
    if (h != kNoHandle) FreeHandle(h);
}

std::uint32_t FontListThunk(void* record, std::uint32_t argument) {
    auto* internal = static_cast<FontListCallbackRecord*>(record);
    PublishedFontListCallback published{};
    if (PublishFontListCallback(*internal, &published) != 0 || !gFontListRoutine) return 0;
    const std::uint32_t answer = gFontListRoutine(&published, argument);
    published.function = 0;  // keeps the thunk in place
    FontListCallbackFromPublished(published, internal);
    FreePublished(published.fontNames);
    FreePublished(published.fontReferences);
    return answer;
}

std::uint32_t FontSetThunk(void* record, std::uint32_t argument) {
    auto* internal = static_cast<FontSetCallbackRecord*>(record);
    PublishedFontSetCallback published{};
    if (PublishFontSetCallback(*internal, &published) != 0 || !gFontSetRoutine) return 0;
    const std::uint32_t answer = gFontSetRoutine(&published, argument);
    published.function = 0;
    FontSetCallbackFromPublished(published, internal);  // frees the published lists
    return answer;
}

}  // namespace

std::int16_t PublishFontListCallback(const FontListCallbackRecord& record, PublishedFontListCallback* out) {
    std::int16_t error = 0;
    *out = {};
    out->function = reinterpret_cast<std::uintptr_t>(gFontListRoutine);
    out->fontNames = Fresh(record.fontNames, PublishFontNameList, &error);
    if (error) return error;
    out->fontReferences = Fresh(record.fontReferences, PublishReferencesInto, &error);
    if (error) {
        FreePublished(out->fontNames);
        out->fontNames = kNoHandle;
        return error;
    }
    out->value = record.value;
    out->word = record.word;
    return 0;
}

std::int16_t FontListCallbackFromPublished(const PublishedFontListCallback& published, FontListCallbackRecord* record) {
    if (published.function) {
        gFontListRoutine = reinterpret_cast<PublishedFontCallbackRoutine>(published.function);
        record->function = &FontListThunk;
    }
    if (const std::int16_t error = Replace(&record->fontNames, published.fontNames, FontNameListFromPublished))
        return error;
    if (const std::int16_t error =
            Replace(&record->fontReferences, published.fontReferences, ReferencesFromPublishedInto))
        return error;
    record->value = published.value;
    record->word = published.word;
    return 0;
}

std::int16_t PublishFontSetCallback(const FontSetCallbackRecord& record, PublishedFontSetCallback* out) {
    std::int16_t error = 0;
    *out = {};
    out->function = reinterpret_cast<std::uintptr_t>(gFontSetRoutine);
    out->fontNames = Fresh(record.fontNames, PublishFontNameList, &error);
    if (!error) out->fontReferences = Fresh(record.fontReferences, PublishReferencesInto, &error);
    if (!error) out->fontNames2 = Fresh(record.fontNames2, PublishFontNameList, &error);
    if (error) {
        for (std::uint32_t h : {out->fontNames, out->fontReferences, out->fontNames2}) FreePublished(h);
        *out = {};
    }
    return error;
}

std::int16_t FontSetCallbackFromPublished(const PublishedFontSetCallback& published, FontSetCallbackRecord* record) {
    if (published.function) {
        gFontSetRoutine = reinterpret_cast<PublishedFontCallbackRoutine>(published.function);
        record->function = &FontSetThunk;
    }
    // Each published list with an internal counterpart is converted into it
    // and then freed.
    std::int16_t first = 0;
    const struct {
        std::uint32_t published;
        Handle internal;
        bool names;
    } lists[] = {{published.fontNames, record->fontNames, true},
                 {published.fontReferences, record->fontReferences, false},
                 {published.fontNames2, record->fontNames2, true}};
    for (const auto& l : lists) {
        if (l.published == kNoHandle || l.internal == kNoHandle) continue;
        const std::int16_t error = l.names ? FontNameListFromPublished(l.published, l.internal)
                                           : ReferencesFromPublishedOver(l.published, l.internal);
        if (error && !first) first = error;
        FreeHandle(l.published);
    }
    return first;
}

void ForgetFontCallbackRoutines() {
    gFontListRoutine = nullptr;
    gFontSetRoutine = nullptr;
}
