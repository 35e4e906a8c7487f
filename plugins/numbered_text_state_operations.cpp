#include "plugins/numbered_text_state_operations.h"
#include "callbacks/host_function_address.h"

#include <cstring>

#include "callbacks/host_api_table.h"
#include "files/text/get_text.h"
#include "model/document.h"
#include "model/item_operations.h"
#include "model/memory_purge.h"
#include "plugins/include/vennar_plugin.h"
#include "plugins/item_entries.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_selection_display.h"
#include "ui/palette.h"

namespace {

constexpr std::int16_t kBadArgument = -50;
constexpr std::int16_t kMessageNoBox = 132;  // "no text or picture box is current"

// Not built: the text code that would read these; until it keeps blocks
// and words of these sizes, the ones modules hand over are kept here and
// handed back unchanged.
struct ModuleTextState {
    std::uint8_t attributeBlock[kTextAttributeBlockSize] = {};
    std::uint8_t stateBlock[kTextStateBlockSize] = {};
    std::uint32_t hyphenationState = 0;
    std::uint32_t hyphenationTable = 0;
};
ModuleTextState gState;

std::uint32_t CopyOut(std::uint8_t* out, const std::uint8_t* block, std::int32_t size) {
    if (out == nullptr) return kPluginNullResult;
    std::memcpy(out, block, static_cast<std::size_t>(size));
    return 0;
}

std::uint32_t CopyIn(const std::uint8_t* in, std::uint8_t* block, std::int32_t size) {
    if (in == nullptr) return kPluginNullResult;
    std::memcpy(block, in, static_cast<std::size_t>(size));
    return 0;
}

// A file record the commands can read: the whole record, or the bytes a
// filter module reads of a source or destination that is no file.
bool UsableFileRecord(Handle record, std::uint32_t flags) {
    const std::int32_t least = (flags & kTextFlagNotAFile) ? 8 : static_cast<std::int32_t>(sizeof(TextFileSpec));
    return GetHandleSize(record) >= least;
}

}  // namespace

std::uint32_t HostGetTextRangeBounds(std::int32_t first, std::int32_t last, FixedRect* out, ItemRecord** variable) {
    if (out == nullptr || variable == nullptr) return 0;
    ItemRecord* item = *variable != nullptr ? *variable : CurrentItem;
    if (item == nullptr || IsValidItem(item) == 0 || AsTextBox(item) == nullptr) return 0;
    ReflowChangedText(1);
    // Composing may have removed the box.
    if (IsValidItem(item) == 0) return 0;
    TextBoxRecord* box = AsTextBox(item);
    const Handle story = box ? GetBoxStory(box) : kNoHandle;
    if (story == kNoHandle || first < 0 || last < first || last > GetStoryLength(story)) return 0;
    FixedRect bounds{};
    TextBoxRecord* found = nullptr;
    if (!GetTextRangeBounds(box, first, last, &bounds, &found)) return 0;
    *out = bounds;
    *variable = found;
    return 1;
}

std::uint32_t GetTextAttributeBlock(std::uint8_t* out58) {
    return CopyOut(out58, gState.attributeBlock, kTextAttributeBlockSize);
}
std::uint32_t SetTextAttributeBlock(const std::uint8_t* in58) {
    return CopyIn(in58, gState.attributeBlock, kTextAttributeBlockSize);
}
std::uint32_t GetTextStateBlock(std::uint8_t* out62) { return CopyOut(out62, gState.stateBlock, kTextStateBlockSize); }
std::uint32_t SetTextStateBlock(const std::uint8_t* in62) { return CopyIn(in62, gState.stateBlock, kTextStateBlockSize); }

std::uint32_t GetHyphenationState(std::uint32_t* out) {
    if (out == nullptr) return kPluginNullResult;
    *out = gState.hyphenationState;
    return 0;
}
std::uint32_t GetHyphenationTableWord(std::uint32_t* out) {
    if (out == nullptr) return kPluginNullResult;
    *out = gState.hyphenationTable;
    return 0;
}
std::uint32_t SetHyphenationTableWord(std::uint32_t value) {
    gState.hyphenationTable = value;
    return 0;
}

std::int32_t HostLoadDocumentTable(std::int32_t table) {
    if (table < kCacheKerning || table > kCacheFrames) return kBadArgument;
    return LoadDocumentTable(static_cast<DocumentCacheTable>(table));
}

std::uint32_t SendPaletteCallback(std::uint32_t flags) {
    QueueUpdateBroadcast(static_cast<std::uint16_t>(flags));
    BroadcastPendingUpdates();
    return 0;
}

std::int16_t ImportIntoBoxToggled(Handle fileRecord, std::uint32_t flags) {
    if (fileRecord != kNoHandle && !UsableFileRecord(fileRecord, flags)) return kBadArgument;
    if (AsTextBox(CurrentItem) == nullptr && AsPictureBox(CurrentItem) == nullptr) return kMessageNoBox;
    if (fileRecord != kNoHandle) DerefHandleAs<std::uint8_t>(fileRecord)[0] ^= 1;
    return ImportFileIntoBox(fileRecord, flags);
}

void RegisterNumberedTextStateOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {855, HostAddress<&HostGetTextRangeBounds>()},
        {1951, HostAddress<&GetTextAttributeBlock>()},
        {1952, HostAddress<&SetTextAttributeBlock>()},
        {1473, HostAddress<&GetTextStateBlock>()},
        {1474, HostAddress<&SetTextStateBlock>()},
        {940, HostAddress<&GetHyphenationState>()},
        {941, HostAddress<&GetHyphenationTableWord>()},
        {942, HostAddress<&SetHyphenationTableWord>()},
        {978, HostAddress<&HostLoadDocumentTable>()},
        {953, HostAddress<&SendPaletteCallback>()},
        {738, HostAddress<&SaveTextCommand>()},
        {741, HostAddress<&ImportIntoBoxToggled>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}
