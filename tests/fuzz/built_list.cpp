// Stories of arbitrary marker sequences as the Lists palette's Build scans
// them: text, list and entry markers with data of any length, in any order.
// Every built list found lies inside its story, starts before it ends and
// carries a name of at most 63 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

#include "colour/builtin_models.h"
#include "colour/colour_models.h"
#include "fuzz_support.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "text/special_text.h"
#include "text/story.h"
#include "typography/list_building.h"
#include "ui/alert_answers.h"

namespace {

std::int16_t AnswerOk(const AlertQuestion&) { return 1; }

// A text box on the first spread with a story of its own.
TextBoxRecord* MakeBox() {
    if (!fuzz::OpenProgramResources()) return nullptr;
    SetAlertAnswerHook(&AnswerOk);
    LoadApplicationPreferences();
    InitColorModelRegistry();
    RegisterColorModels();
    InitDocumentTable();
    if (CreateScratchFiles() != 0) return nullptr;
    const Fixed margins[4] = {36 << 16, 36 << 16, 36 << 16, 36 << 16};
    MasterGuidesMode = true;
    const std::int16_t slot = ApplyDocumentSetup(true, nullptr, 792 << 16, 612 << 16, margins, false, 1, 12 << 16, false, 1);
    MasterGuidesMode = false;
    if (slot < 0) return nullptr;
    ItemRecord* item = AllocItemRecord(kItemTextBox, true);
    if (!item) return nullptr;
    item->kind = kItemTextBox;
    item->shape = kShapeRectangle;
    item->geometry.box = {72 << 16, 72 << 16, 300 << 16, 300 << 16};
    RelinkItemAfter(item, GetSpreadByIndex(1));
    TextBoxRecord* box = AsTextBox(item);
    box->content = NewStory(slot);
    return box->content != kNoHandle ? box : nullptr;
}

constexpr std::uint32_t kKinds[] = {kBuiltListStart, kBuiltListEnd, kBuiltEntryStart, kBuiltEntryEnd};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TextBoxRecord* box = MakeBox();
    if (!box || size > (1u << 14)) return 0;
    const Handle story = box->content;
    ClearStory(story);
    SetStorySelection(story, 0, 0);
    // Each step: an operation byte, a length byte, then that many bytes.
    for (std::size_t at = 0; at + 2 <= size;) {
        const std::uint8_t op = data[at] % 5, length = data[at + 1];
        at += 2;
        const std::size_t taken = std::min<std::size_t>(length, size - at);
        const std::int32_t end = DerefStory(story)->length;
        if (op == 4) {
            if (taken > 0) InsertStoryBytes(story, end, data + at, static_cast<std::int32_t>(taken));
        } else {
            InsertSpecialRun(story, end, kKinds[op], static_cast<std::int32_t>(taken), taken ? data + at : nullptr, nullptr);
        }
        at += taken;
    }
    const std::string name = size > 0 ? std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 5)) : "";
    for (const char* wanted : {name.c_str(), "", "Contents"}) {
        std::int16_t spread = 1;
        ItemRecord* item = nullptr;
        std::int32_t offset = 0, after = 0;
        bool fromStart = true;
        for (int n = 0; n < 10000 && FindBuiltList(&spread, &item, &offset, &after, wanted, fromStart); n++) {
            const std::int32_t length = DerefStory(story)->length;
            if (item != box || offset < 0 || offset >= after || after > length) std::abort();
            fromStart = false;
            offset = after;
        }
    }
    for (std::int32_t at = 0; at < DerefStory(story)->length; at++)
        if (GetSpecialKindAt(story, at) == kBuiltListEnd && BuiltListNameAt(story, at).size() > 63) std::abort();
    return 0;
}
