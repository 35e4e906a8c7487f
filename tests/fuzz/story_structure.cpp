// Story structures arrive from document files: a record the store accepts
// must survive reading, insertion, deletion, attribute changes and disposal
// with its invariants intact, and a refused one must be left alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/document.h"
#include "model/scratch_file.h"
#include "model/text_pages.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size, at;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
};

Handle Table(Reader& r, int32_t count) {
    Handle table = AllocateHandleClear(count * 8);
    for (int32_t i = 0; i < count * 2; i++) {
        const int32_t v = r.Word();
        std::memcpy(DerefHandleAs<uint8_t>(table) + i * 4, &v, 4);
    }
    return table;
}

void Check(Handle story) {
    const StoryRecord* s = DerefStory(story);
    int64_t chars = 0, paras = 0, pages = 0;
    for (int32_t i = 0; i < s->charRunCount; i++) chars += GetCharRuns(story)[i].length;
    for (int32_t i = 0; i < s->paraRunCount; i++) paras += GetParaRuns(story)[i].length;
    for (int32_t i = 0; i < s->pageCount; i++) {
        const TextPageEntry& page = DerefHandleAs<TextPageEntry>(s->pageTable)[i];
        if (page.count < 0 || page.count > kTextPageSize) std::abort();
        pages += page.count;
    }
    if (chars != s->length || paras != s->length || pages != s->length) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    // New pages need the scratch file; it lasts for the whole run.
    static const bool scratch = CreateScratchFiles() == 0;
    (void)scratch;
    InitDocumentTable();
    const int16_t slot = kClipboardDocumentSlot;
    // A few pooled formats for the runs to refer to.
    for (int i = 0; i < 3; i++) {
        CharFormatRecord c = {};
        c.attributes.size = (8 + i) << 16;
        c.attributes.specialKind = i == 2 ? kSpecialAnchor : 0;
        FindOrAddCharFormatIn(slot, c, nullptr);
        ParaFormatRecord p = {};
        p.attributes.alignment = static_cast<uint8_t>(i);
        p.attributes.tabList = -1;
        FindOrAddParaFormatIn(slot, p, nullptr);
    }
    Reader r{data, size, 0};
    Handle story = AllocateHandleClear(sizeof(StoryRecord));
    StoryRecord* s = DerefStory(story);
    const int32_t pageCount = r.Byte() % 8, charRuns = r.Byte() % 6, paraRuns = r.Byte() % 6;
    const Handle pageTable = Table(r, pageCount), charTable = Table(r, charRuns), paraTable = Table(r, paraRuns);
    s = DerefStory(story);
    s->pageTable = pageTable;
    s->charRuns = charTable;
    s->paraRuns = paraTable;
    s->pageCount = pageCount + (r.Byte() % 3) - 1;
    s->charRunCount = charRuns;
    s->paraRunCount = paraRuns;
    s->length = r.Word();
    if (AdoptStory(story, slot) == 0) {
        Check(story);
        std::string buffer(4096, '\0');
        while (r.at < r.size) {
            const uint8_t op = r.Byte();
            const int32_t at = r.Byte() * 37 + r.Byte();
            const int32_t count = r.Byte() * 5;
            switch (op % 6) {
                case 0: {
                    std::string text(static_cast<size_t>(count), 'x');
                    for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>(r.Byte());
                    InsertStoryBytes(story, at, text.data(), count);
                    break;
                }
                case 1: DeleteStoryRange(story, at, at + count); break;
                case 2: ReadStoryText(story, at, count, buffer.data()); break;
                case 3:
                    SetStorySelection(story, at, at + count);
                    SetCharAttribute(story, 3, (count + 1) << 16, nullptr, false);
                    break;
                case 4: ExtractStoryText(story, at, count, buffer.data(), (op & 8) != 0); break;
                default: InsertAnchorGroup(story, at, nullptr); break;
            }
            Check(story);
        }
        DisposeStory(story);
    } else {
        DisposeHandleAndClear(&s->pageTable);
        DisposeHandleAndClear(&DerefStory(story)->charRuns);
        DisposeHandleAndClear(&DerefStory(story)->paraRuns);
        FreeHandle(story);
    }
    ResetTextPageCache(false);
    ShutDownDocumentTable();
    return 0;
}
