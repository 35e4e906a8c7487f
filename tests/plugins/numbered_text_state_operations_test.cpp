// Text bounds, the text code's blocks, the number-array codecs, colour models
// and trap values of colour pairs, document tables, palette updates and Get
// Text, as modules reach them by number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "host_function_lookup.h"
#include "../model/model_fixture.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/item_trap.h"
#include "files/text/get_text.h"
#include "model/item_operations.h"
#include "platform/font_table.h"
#include "plugins/host_callback_record.h"
#include "plugins/include/vennar_host_record.h"
#include "plugins/include/vennar_plugin.h"
#include "plugins/include/vennar_published_records.h"
#include "plugins/numbered_colour_operations.h"
#include "plugins/numbered_text_state_operations.h"
#include "plugins/program_host_functions.h"
#include "text/reflow.h"
#include "text/story.h"
#include "ui/alert_answers.h"
#include "ui/filter_registry.h"
#include "ui/palette.h"

namespace {

constexpr auto kNull = kPluginNullResult;

std::int32_t gAlerts = 0;
std::int16_t CountAlert(const AlertQuestion&) {
    gAlerts++;
    return 1;
}

class NumberedTextState : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        // Text composes with real glyph widths and heights.
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        previousAlerts_ = SetAlertAnswerHook(&CountAlert);
        gAlerts = 0;
    }
    void TearDown() override {
        SetCurrentItem(nullptr);
        CurrentTextBox = nullptr;
        SetAlertAnswerHook(previousAlerts_);
        ModelTest::TearDown();
        FreeFontTable();
    }
    AlertAnswerHook previousAlerts_ = nullptr;
    // A composed text box on the first page of a new document.
    TextBoxRecord* ComposedBox(const std::string& text) {
        EXPECT_GE(NewDocument(false), 0);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        TextBoxRecord* box =
            AddStoryBox(spread, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(220), page.left + Pt(320)});
        EXPECT_NE(box, nullptr);
        if (!box) return nullptr;
        EXPECT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        ReflowChangedText(1);
        return box;
    }
};

// 268 to 273 encode and decode as the codecs do; what a module hands them
// is checked first and a refused call reads and writes nothing.
TEST_F(NumberedTextState, NumberArrayCodecsCheckWhatTheyAreGiven) {
    using EncodeWords = decltype(HostEncodeWordArray);
    using DecodeWords = decltype(HostDecodeWordArray);
    using EncodeLongs = decltype(HostEncodeLongArray);
    using DecodeLongs = decltype(HostDecodeLongArray);
    using EncodeBytes = decltype(HostEncodeByteArray);
    using DecodeBytes = decltype(HostDecodeByteArray);
    char text[64] = {};
    std::int32_t at = 0;
    const std::uint16_t words[4] = {0, 65535, 65535, 0};
    ASSERT_EQ(As<EncodeWords>(272)(text, &at, 4, words), 1);
    EXPECT_STREQ(text, "!##!");
    EXPECT_EQ(at, 4);
    const std::int32_t longs[3] = {-1, -5, 0x12345678};
    ASSERT_EQ(As<EncodeLongs>(271)(text, &at, 3, longs), 1);
    EXPECT_STREQ(text + 4, "#D%?QLDXw");
    const std::uint8_t bytes[2] = {0, 200};
    ASSERT_EQ(As<EncodeBytes>(273)(text, &at, 2, bytes), 1);

    std::int32_t read = 0;
    std::uint16_t wordsBack[4] = {};
    std::int32_t longsBack[3] = {};
    std::uint8_t bytesBack[2] = {9, 9};
    ASSERT_EQ(As<DecodeWords>(269)(text, &read, 4, wordsBack), 1);
    ASSERT_EQ(As<DecodeLongs>(268)(text, &read, 3, longsBack), 1);
    ASSERT_EQ(As<DecodeBytes>(270)(text, &read, 2, bytesBack), 1);
    EXPECT_EQ(std::memcmp(wordsBack, words, sizeof words), 0);
    EXPECT_EQ(std::memcmp(longsBack, longs, sizeof longs), 0);
    EXPECT_EQ(std::memcmp(bytesBack, bytes, sizeof bytes), 0);
    EXPECT_EQ(read, at);
    std::int32_t zero = 0;
    EXPECT_EQ(As<DecodeWords>(269)(text, &zero, 0, nullptr), 1) << "no numbers asked, none needed";

    // Refused: each leaves the text, the position and the array as they were.
    std::uint16_t out[2] = {7, 7};
    const struct {
        const char* why;
        bool encode;
        char* text;
        std::int32_t position;
        bool nullPosition;
        std::int32_t count;
        bool nullArray;
    } refused[] = {
        {"no text to encode into", true, nullptr, 0, false, 1, false},
        {"no text to decode", false, nullptr, 0, false, 1, false},
        {"no position", true, text, 0, true, 1, false},
        {"a negative position", false, text, -3, false, 1, false},
        {"a position past the text's end", false, text, 40, false, 1, false},
        {"no array for a number", true, text, 0, false, 1, true},
        {"no array to decode into", false, text, 0, false, 2, true},
        {"more numbers than any value holds", true, text, 0, false, kMostEncodedNumbers + 1, false},
    };
    const std::string before(text, sizeof text);
    for (const auto& r : refused) {
        SCOPED_TRACE(r.why);
        std::int32_t position = r.position;
        std::int32_t* p = r.nullPosition ? nullptr : &position;
        std::uint16_t* array = r.nullArray ? nullptr : out;
        const std::int32_t result = r.encode ? As<EncodeWords>(272)(r.text, p, r.count, array)
                                             : As<DecodeWords>(269)(r.text, p, r.count, array);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(position, r.position);
        EXPECT_EQ(std::string(text, sizeof text), before);
        EXPECT_EQ(out[0], 7);
    }
}

// 339 answers the model of a colour's best value; 1998 the trap engine's
// decision for a pair at full shades, with the two special ids.
TEST_F(NumberedTextState, ColourModelsAndTrapValuesOfColourIds) {
    using ModelOf = decltype(GetColorModelOfId);
    using Trap = decltype(GetTrapValue);
    FourCharCode model = 0;
    ASSERT_EQ(As<ModelOf>(339)(kNoHandle, kColorRed, &model), 1);
    EXPECT_EQ(model, MakeFourCharCode("ZRGB"));
    ASSERT_EQ(As<ModelOf>(339)(GetDefaultColorList(), kColorBlack, &model), 1);
    EXPECT_EQ(model, MakeFourCharCode("ZCMK"));
    const Handle plain = AllocateHandleClear(256);
    model = 0x11111111;
    EXPECT_EQ(As<ModelOf>(339)(kNoHandle, kColorRed, nullptr), 0);
    EXPECT_EQ(As<ModelOf>(339)(plain, kColorRed, &model), 0) << "a handle that is no colour list";
    EXPECT_EQ(As<ModelOf>(339)(kNoHandle, 0x4321, &model), 0) << "no such colour";
    EXPECT_EQ(model, 0x11111111u);
    FreeHandle(plain);

    const auto full = [](ColorId object, ColorId background) {
        return GetColorPairTrap(0, object, kFixedOne, background, kFixedOne);
    };
    std::int32_t value = 0;
    ASSERT_EQ(As<Trap>(1998)(kColorYellow, kColorBlack, &value), 0u);
    EXPECT_EQ(value, full(kColorYellow, kColorBlack));
    EXPECT_GT(value, 0) << "the lighter colour spreads into the darker";
    ASSERT_EQ(As<Trap>(1998)(kColorCyan, kColorCyan, &value), 0u);
    EXPECT_EQ(value, kTrapNeutral);
    ASSERT_EQ(As<Trap>(1998)(static_cast<std::uint32_t>(-4), kColorBlack, &value), 0u);
    EXPECT_EQ(value, 0) << "an unknown colour does not trap";
    ASSERT_EQ(As<Trap>(1998)(kColorCyan, static_cast<std::uint32_t>(-1), &value), 0u);
    EXPECT_EQ(value, full(kColorCyan, 0xFFFF)) << "the Indeterminate preference";
    ASSERT_EQ(As<Trap>(1998)(kColorCyan, static_cast<std::uint32_t>(-4), &value), 0u);
    EXPECT_EQ(value, full(kColorCyan, 0xFFFF)) << "an unknown background is indeterminate";
    value = 12345;
    EXPECT_EQ(As<Trap>(1998)(kColorCyan, kColorBlack, nullptr), kNull);
    EXPECT_EQ(As<Trap>(1998)(0x4321, kColorBlack, &value), kPluginValueOutOfRange);
    EXPECT_EQ(As<Trap>(1998)(kColorCyan, 0x4321, &value), kPluginValueOutOfRange);
    EXPECT_EQ(As<Trap>(1998)(static_cast<std::uint32_t>(-1), kColorCyan, &value), kPluginValueOutOfRange)
        << "indeterminate is only ever a background";
    EXPECT_EQ(value, 12345);
}

// 855 gives the page bounds of a range in the box that holds its start:
// wider for more of a line, taller for more lines, turned with the box.
TEST_F(NumberedTextState, TextRangeBoundsFollowTheRangeAndTheBox) {
    using Bounds = decltype(HostGetTextRangeBounds);
    TextBoxRecord* box = ComposedBox("Bounded text runs\rover a second line");
    ASSERT_NE(box, nullptr);
    if (box->lineCount < 2) GTEST_SKIP() << "no composition here";
    const auto bounds = [box](std::int32_t first, std::int32_t last, FixedRect* out) {
        ItemRecord* variable = box;
        const std::uint32_t done = As<Bounds>(855)(first, last, out, &variable);
        EXPECT_EQ(variable, box) << "the box holding the start";
        return done;
    };
    FixedRect word{}, line{}, two{}, caret{};
    ASSERT_EQ(bounds(0, 7, &word), 1u);
    ASSERT_EQ(bounds(0, 17, &line), 1u);
    ASSERT_EQ(bounds(0, 30, &two), 1u);
    ASSERT_EQ(bounds(3, 3, &caret), 1u);
    const FixedRect frame = box->geometry.box;
    for (const FixedRect& r : {word, line, two, caret}) {
        EXPECT_GE(r.top, frame.top);
        EXPECT_GE(r.left, frame.left);
        EXPECT_LE(r.bottom, frame.bottom);
        EXPECT_LE(r.right, frame.right);
        EXPECT_LT(r.top, r.bottom);
    }
    EXPECT_LT(word.right - word.left, line.right - line.left);
    EXPECT_EQ(word.top, line.top);
    EXPECT_EQ(word.bottom, line.bottom);
    EXPECT_GT(two.bottom, line.bottom) << "the second line adds its height";
    EXPECT_EQ(caret.left, caret.right) << "an empty range is its caret";
    EXPECT_GT(caret.left, word.left);

    // The current item stands in for an empty variable.
    SetCurrentItem(box);
    ItemRecord* none = nullptr;
    FixedRect current{};
    ASSERT_EQ(As<Bounds>(855)(0, 7, &current, &none), 1u);
    EXPECT_EQ(current, word);
    EXPECT_EQ(none, box);

    // Turned a quarter, the word stands upright.
    box->angle = IntToFixed(90);
    box->cacheFlags = 0;
    FixedRect turned{};
    ASSERT_EQ(bounds(0, 7, &turned), 1u);
    const Fixed wide = word.right - word.left, high = word.bottom - word.top;
    ASSERT_GT(wide, high);
    EXPECT_NEAR(turned.bottom - turned.top, wide, Pt(1));
    EXPECT_NEAR(turned.right - turned.left, high, Pt(1));

    // Refused: nothing written.
    const FixedRect untouched{1, 2, 3, 4};
    alignas(8) std::uint8_t fake[512] = {};
    const std::int32_t length = GetStoryLength(box->content);
    const struct {
        const char* why;
        ItemRecord* item;
        std::int32_t first, last;
    } refused[] = {
        {"no item at all", reinterpret_cast<ItemRecord*>(fake), 0, 1},
        {"a reversed range", box, 5, 2},
        {"before the story", box, -1, 2},
        {"past the story", box, 0, length + 1},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.why);
        FixedRect out = untouched;
        ItemRecord* variable = r.item;
        EXPECT_EQ(As<Bounds>(855)(r.first, r.last, &out, &variable), 0u);
        EXPECT_EQ(out, untouched);
        EXPECT_EQ(variable, r.item);
    }
    ItemRecord* variable = box;
    EXPECT_EQ(As<Bounds>(855)(0, 1, nullptr, &variable), 0u);
    FixedRect out = untouched;
    EXPECT_EQ(As<Bounds>(855)(0, 1, &out, nullptr), 0u);
    EXPECT_EQ(out, untouched);
}

// The text code's blocks go out and come back whole and no further; the
// hyphenation words as their entries say.
TEST_F(NumberedTextState, BlocksAndWordsCopyTheirSizeExactly) {
    using Get = std::uint32_t(std::uint8_t*);
    using Set = std::uint32_t(const std::uint8_t*);
    const struct {
        std::uint32_t get, set;
        std::int32_t size;
    } blocks[] = {{1951, 1952, kTextAttributeBlockSize}, {1473, 1474, kTextStateBlockSize}};
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.get);
        std::uint8_t in[80], out[80];
        for (int i = 0; i < 80; i++) in[i] = static_cast<std::uint8_t>(b.get + i);
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(As<Set>(b.set)(in), 0u);
        ASSERT_EQ(As<Get>(b.get)(out), 0u);
        EXPECT_EQ(std::memcmp(out, in, static_cast<std::size_t>(b.size)), 0);
        EXPECT_EQ(out[b.size], 0xEE) << "nothing past the block";
        EXPECT_EQ(As<Get>(b.get)(nullptr), kNull);
        EXPECT_EQ(As<Set>(b.set)(nullptr), kNull);
        ASSERT_EQ(As<Get>(b.get)(out), 0u);
        EXPECT_EQ(std::memcmp(out, in, static_cast<std::size_t>(b.size)), 0) << "a refused set keeps the block";
    }
    std::uint32_t word = 7;
    EXPECT_EQ(As<decltype(GetHyphenationState)>(940)(&word), 0u);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(As<decltype(SetHyphenationTableWord)>(942)(0xABCD), 0u);
    EXPECT_EQ(As<decltype(GetHyphenationTableWord)>(941)(&word), 0u);
    EXPECT_EQ(word, 0xABCDu);
    EXPECT_EQ(As<decltype(GetHyphenationTableWord)>(941)(nullptr), kNull);
    EXPECT_EQ(As<decltype(GetHyphenationState)>(940)(nullptr), kNull);
}

// Older modules reach the trap value, the document tables and the palette
// updates through the record's slots of the same names, words as they are.
TEST_F(NumberedTextState, RecordSlotsOfTheSameNamesReachTheSameOperations) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    using A = std::uintptr_t;
    const auto slot = [record](std::size_t offset) {
        A routine = 0;
        std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
        return routine;
    };
    std::int32_t value = 0;
    const auto trap = reinterpret_cast<A (*)(A, A, A)>(slot(offsetof(HostCallbackRecord, GetTrapValue)));
    EXPECT_EQ(trap(kColorYellow, kColorBlack, reinterpret_cast<A>(&value)), 0u);
    EXPECT_EQ(value, GetColorPairTrap(0, kColorYellow, kFixedOne, kColorBlack, kFixedOne));
    EXPECT_EQ(static_cast<std::uint32_t>(trap(kColorYellow, kColorBlack, 0)), kNull);
    ASSERT_GE(NewDocument(false), 0);
    const auto load = reinterpret_cast<A (*)(A)>(slot(offsetof(HostCallbackRecord, LoadDocumentTable)));
    EXPECT_EQ(static_cast<std::int32_t>(load(0)), 0);
    EXPECT_EQ(static_cast<std::int32_t>(load(7)), -50);
    QueueUpdateBroadcast(2);
    const auto send = reinterpret_cast<A (*)(A)>(slot(offsetof(HostCallbackRecord, SendPaletteCallback)));
    EXPECT_EQ(send(0), 0u);
    EXPECT_EQ(GetPendingUpdates(), 0);
    const std::vector<std::string> missing = ListSlotsNotBuilt();
    for (const char* name : {"GetTrapValue", "LoadDocumentTable", "SendPaletteCallback"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), std::string(name)), 0) << name;
    DisposeHostCallbackRecord();
}

// 978 wants a document and one of its three tables; 953 sends what waits.
TEST_F(NumberedTextState, DocumentTablesAndPaletteUpdates) {
    using Load = decltype(HostLoadDocumentTable);
    ASSERT_GE(NewDocument(false), 0);
    for (std::int32_t table : {-1, 3, 0x10000}) EXPECT_EQ(As<Load>(978)(table), -50) << table;
    for (std::int32_t table : {0, 1, 2}) EXPECT_EQ(As<Load>(978)(table), 0) << table;

    QueueUpdateBroadcast(4);
    EXPECT_EQ(As<decltype(SendPaletteCallback)>(953)(1), 0u);
    EXPECT_EQ(GetPendingUpdates(), 0) << "sent at once, with what was queued";
}

// 741 flips the record's first bit and reads the file it names into the
// current box; a record it cannot read, or no box, changes nothing.
TEST_F(NumberedTextState, ImportIntoBoxToggledChecksTheRecordFirst) {
    using Import = decltype(ImportIntoBoxToggled);
    ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
    const std::string path = std::filesystem::temp_directory_path() / ("toggled_" + std::to_string(getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << "From the file";
    Handle record = AllocateHandleClear(sizeof(TextFileSpec));
    TextFileSpec spec{};
    spec.filterIndex = 0x0102;
    std::strncpy(spec.name, path.c_str(), sizeof spec.name - 1);
    std::memcpy(DerefHandle(record), &spec, sizeof spec);
    const Handle shortRecord = AllocateHandleClear(6);
    DerefHandleAs<std::uint8_t>(shortRecord)[0] = 0x40;

    EXPECT_EQ(As<Import>(741)(shortRecord, kTextFlagNoProgress), -50);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(shortRecord)[0], 0x40);
    EXPECT_EQ(As<Import>(741)(record, kTextFlagNoProgress), 132) << "no box is current";
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(record)[0], 0x02);

    TextBoxRecord* box = ComposedBox("");
    ASSERT_NE(box, nullptr);
    SetCurrentItem(box);
    CurrentTextBox = box;
    EXPECT_EQ(As<Import>(741)(record, kTextFlagNoProgress), 0);
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(record)[0], 0x03) << "bit 0 flipped";
    EXPECT_EQ(DerefHandleAs<std::uint8_t>(record)[1], 0x01);
    const Handle story = box->content;
    std::string text(static_cast<std::size_t>(GetStoryLength(story)), '\0');
    ReadStoryText(story, 0, static_cast<std::int32_t>(text.size()), text.data());
    EXPECT_EQ(text, "From the file");
    EXPECT_EQ(gAlerts, 0);
    FreeHandle(record);
    FreeHandle(shortRecord);
    std::filesystem::remove(path);
}

// The record's text file slots take a module's 72-byte published file record:
// converted and widened for the text import, which reads 264 bytes; the
// module's own handle is neither changed nor kept, and one too short for
// such a record is refused before anything is read.
TEST_F(NumberedTextState, TextFileSlotsConvertTheModulesFileRecord) {
    ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
    const std::string path = std::filesystem::temp_directory_path() / ("slot_" + std::to_string(getpid()) + ".txt");
    ASSERT_LT(path.size(), 64u);
    std::ofstream(path, std::ios::binary) << "Through the slot";
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    using A = std::uintptr_t;
    A routine = 0;
    std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offsetof(HostCallbackRecord, ImportIntoCurrentBox),
                sizeof routine);
    const auto import = reinterpret_cast<A (*)(A)>(routine);

    const Handle published = AllocateHandleClear(sizeof(PublishedFileSpec));
    PublishedFileSpec spec{};
    spec.volume = 0x0102;
    std::strncpy(spec.name, path.c_str(), sizeof spec.name - 1);
    std::memcpy(DerefHandle(published), &spec, sizeof spec);
    const Handle shortRecord = AllocateHandleClear(6);

    TextBoxRecord* box = ComposedBox("");
    ASSERT_NE(box, nullptr);
    // Refused calls leave no handle of the slot's behind.
    const std::int32_t handles = CountLiveHandles();
    EXPECT_EQ(static_cast<std::int16_t>(import(static_cast<A>(published))), 132) << "no box is current";
    EXPECT_EQ(CountLiveHandles(), handles);
    SetCurrentItem(box);
    CurrentTextBox = box;
    EXPECT_EQ(static_cast<std::int16_t>(import(static_cast<A>(shortRecord))), -50);
    EXPECT_EQ(CountLiveHandles(), handles);
    EXPECT_EQ(GetHandleSize(shortRecord), 6);
    EXPECT_EQ(GetStoryLength(box->content), 0);
    EXPECT_EQ(static_cast<std::int16_t>(import(static_cast<A>(published))), 0);
    const Handle story = box->content;
    std::string text(static_cast<std::size_t>(GetStoryLength(story)), '\0');
    ReadStoryText(story, 0, static_cast<std::int32_t>(text.size()), text.data());
    EXPECT_EQ(text, "Through the slot");
    EXPECT_EQ(GetHandleSize(published), static_cast<std::int32_t>(sizeof(PublishedFileSpec)));
    EXPECT_EQ(std::memcmp(DerefHandle(published), &spec, sizeof spec), 0) << "the module's record as it was";
    EXPECT_EQ(gAlerts, 0);

    const std::vector<std::string> missing = ListSlotsNotBuilt();
    for (const char* name : {"ImportIntoCurrentBox", "SaveTextOfBox", "GetColorModelOfId"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), std::string(name)), 0) << name;
    DisposeHostCallbackRecord();
    FreeHandle(published);
    FreeHandle(shortRecord);
    std::filesystem::remove(path);
}

}  // namespace
