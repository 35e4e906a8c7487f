// Text files as Get Text reads them: the bytes as RTF into a story of a
// document (tables, groups, notes, pictures, bad numbers and all), and the
// same bytes through the plain-text rules and quote conversion. The story
// must keep its invariants and the reader must end on any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "colour/builtin_models.h"
#include "colour/colour_models.h"
#include "files/text/plain_text.h"
#include "files/text/rtf_reader.h"
#include "fuzz_support.h"
#include "model/document.h"
#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "text/story.h"
#include "ui/alert_answers.h"

namespace {

std::int16_t AnswerOk(const AlertQuestion&) { return 1; }

Handle MakeStory() {
    if (!fuzz::OpenProgramResources()) return kNoHandle;
    SetAlertAnswerHook(&AnswerOk);
    LoadApplicationPreferences();
    InitColorModelRegistry();
    RegisterColorModels();
    InitDocumentTable();
    if (CreateScratchFiles() != 0) return kNoHandle;
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    MasterGuidesMode = true;
    const std::int16_t slot = ApplyDocumentSetup(true, nullptr, 792 << 16, 612 << 16, margins, false, 1, 12 << 16, false, 1);
    MasterGuidesMode = false;
    if (slot < 0) return kNoHandle;
    return NewStory(slot);
}

void Check(Handle story) {
    const StoryRecord* s = DerefStory(story);
    std::int64_t chars = 0, paras = 0;
    for (std::int32_t i = 0; i < s->charRunCount; i++) chars += GetCharRuns(story)[i].length;
    for (std::int32_t i = 0; i < s->paraRunCount; i++) paras += GetParaRuns(story)[i].length;
    if (chars != s->length || paras != s->length) std::abort();
    if (s->selectionStart < 0 || s->selectionEnd > s->length || s->selectionStart > s->selectionEnd) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Handle story = MakeStory();
    if (story == kNoHandle || size > (1u << 16)) return 0;
    ClearStory(story);
    SetStorySelection(story, 0, 0);
    Handle block = kNoHandle;
    if (size > 0 && CopyBytesToNewHandle(data, &block, static_cast<std::int32_t>(size)) == 0) {
        RtfImportFromMemory(block, story, data[0] & 1, 0);
        FreeHandle(block);
        Check(story);
    }

    std::uint8_t previous = ' ';
    for (std::size_t at = 0; at < size; at += 256) {
        const std::int32_t count = static_cast<std::int32_t>(std::min<std::size_t>(256, size - at));
        std::uint8_t chunk[256];
        std::memcpy(chunk, data + at, static_cast<std::size_t>(count));
        std::int32_t kept = KeepPlainTextBytes(chunk, count);
        bool joins = false;
        kept = ConvertImportedQuotes(chunk, kept, &previous, &joins);
        if (kept < 0 || kept > count) std::abort();
        std::uint8_t overflow[512];
        std::int32_t overflowCount = 0;
        ExpandLineEnds(chunk, &kept, overflow, &overflowCount);
        if (kept > 255 || overflowCount > 257) std::abort();
    }
    return 0;
}
