// The host callback record: every position of its 32-bit form has its place
// in the 64-bit one, a fresh record holds the version, its platform table,
// zeros where nothing is named and the four cells it shares with the host
// option record; the measurement slots adapt their codes; reserved slots
// answer their constants and slots not built mark the calling module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "callbacks/host_api_table.h"
#include "colour/colour_conversion.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "files/text/rtf_reader.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "plugins/host_callback_record.h"
#include "plugins/module_table.h"
#include "model/item_services.h"
#include "model/scratch_file.h"
#include "print/word_group_checksum.h"
#include "text/character_classes.h"
#include "text/text_selection_display.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/filter_registry.h"
#include "ui/pending_error.h"

namespace {

// Packed record fields are compared by value.
template <typename T>
T Value(T v) {
    return v;
}

template <typename F>
F SlotAt(const HostCallbackRecord* record, std::size_t offset) {
    std::uintptr_t routine = 0;
    std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
    return reinterpret_cast<F>(routine);
}

std::size_t NewPlace(std::uint16_t oldOffset) {
    for (const HostRecordPlace& place : kHostRecordPlaces)
        if (place.oldOffset == oldOffset) return place.newOffset;
    return 0;
}

class HostRecord : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(CreateModuleTable(1));
        ASSERT_TRUE(CreateHostOptionRecord());
    }
    void TearDown() override { DisposeModuleTable(); }
};

// A gap of the 32-bit form stays, widened only by the padding that brings
// the next position to a multiple of its width.
TEST_F(HostRecord, EveryPositionHasItsPlaceAndTheGapsBetweenThemStay) {
    const HostRecordPlace* previous = nullptr;
    for (const HostRecordPlace& place : kHostRecordPlaces) {
        EXPECT_TRUE(place.newWidth == place.oldWidth || (place.oldWidth == 4 && place.newWidth == 8)) << place.oldOffset;
        const int alignment = place.newWidth == 2 || place.newWidth == 4 || place.newWidth == 8 ? place.newWidth : 1;
        EXPECT_EQ(place.newOffset % alignment, 0) << place.oldOffset;
        if (previous) {
            const int oldGap = place.oldOffset - (previous->oldOffset + previous->oldWidth);
            const int newGap = place.newOffset - (previous->newOffset + previous->newWidth);
            EXPECT_GE(oldGap, 0) << place.oldOffset;
            EXPECT_GE(newGap, oldGap) << place.oldOffset;
            EXPECT_LT(newGap - oldGap, alignment) << place.oldOffset;
        }
        previous = &place;
    }
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->oldOffset + previous->oldWidth, 3600);
    EXPECT_EQ(previous->newOffset + previous->newWidth, int(kHostCallbackRecordSize));
    // A few named fields at the places the table gives.
    EXPECT_EQ(offsetof(HostCallbackRecord, ParseMeasurement), NewPlace(222));
    EXPECT_EQ(offsetof(HostCallbackRecord, cell202), NewPlace(202));
    EXPECT_EQ(offsetof(HostCallbackRecord, cell1798), NewPlace(1798));
    EXPECT_EQ(offsetof(HostCallbackRecord, call2472), NewPlace(2472));
    EXPECT_EQ(offsetof(HostCallbackRecord, value3596), NewPlace(3596));
    EXPECT_EQ(offsetof(HostCallbackRecord, procedure3544), NewPlace(3544));
    // The message words m1 to m16 carry addresses: each is a native word.
    EXPECT_EQ(offsetof(HostCallbackRecord, call68), NewPlace(68));
    EXPECT_EQ(offsetof(HostCallbackRecord, m2), NewPlace(72));
    EXPECT_EQ(offsetof(HostCallbackRecord, m16), NewPlace(128));
    EXPECT_EQ(sizeof(HostCallbackRecord::m16), sizeof(void*));
    EXPECT_EQ(offsetof(HostCallbackRecord, call132), NewPlace(132));
    // Words that follow shorter fields, at the places the table gives.
    EXPECT_EQ(offsetof(HostCallbackRecord, call134), NewPlace(134));
    EXPECT_EQ(offsetof(HostCallbackRecord, address142), NewPlace(142));
    EXPECT_EQ(offsetof(HostCallbackRecord, address1800), NewPlace(1800));
    EXPECT_EQ(offsetof(HostCallbackRecord, unnamed2115), NewPlace(2115));
    EXPECT_EQ(offsetof(HostCallbackRecord, reserved2120), NewPlace(2120));
}

TEST_F(HostRecord, AFreshRecordHoldsItsVersionTableCellsAndZeros) {
    *GetHostOptionRecord()->cell0 = 120;
    *GetHostOptionRecord()->cell3 = 1;
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->interfaceVersion, 14);
    const auto* table = reinterpret_cast<const PlatformTable*>(record->value3596);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->recordSize, kHostCallbackRecordSize);
    EXPECT_EQ(record->call22, GetProgramResourceFile());
    for (std::uint16_t offset : kHostRecordUnnamed) {
        std::uintptr_t value = 1;
        std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof value);
        EXPECT_EQ(value, 0u) << offset;
    }
    // The cells keep their values and are one with the host option record's.
    EXPECT_EQ(record->cell202, 120);
    EXPECT_EQ(record->cell2032, 1);
    EXPECT_EQ(GetHostOptionRecord()->cell0, &record->cell202);
    EXPECT_EQ(GetHostOptionRecord()->cell1, &record->cell1798);
    EXPECT_EQ(GetHostOptionRecord()->cell2, &record->cell1202);
    EXPECT_EQ(GetHostOptionRecord()->cell3, &record->cell2032);
    record->cell1798 = 7;
    EXPECT_EQ(*GetHostOptionRecord()->cell1, 7);
    DisposeHostCallbackRecord();
    EXPECT_EQ(*GetHostOptionRecord()->cell1, 7) << "the value outlives the record";
    EXPECT_EQ(*GetHostOptionRecord()->cell0, 120);
}

// The output mode is the host's live variable; the character tables are the
// host's own, read in place.
TEST_F(HostRecord, TheRecordPublishesTheOutputModeAndTheCharacterTables) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    auto* mode = reinterpret_cast<std::int16_t*>(record->address2020);
    ASSERT_NE(mode, nullptr);
    const std::int16_t saved = PrintDeviceKind();
    PrintDeviceKind() = 3;
    EXPECT_EQ(*mode, 3);
    *mode = saved;
    EXPECT_EQ(PrintDeviceKind(), saved) << "a module writes the host's variable";
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(record->value3488), GetUpperCaseTable());
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(record->value3492), GetLowerCaseTable());
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(record->value3496), GetCharacterClassTable());
    EXPECT_NE(record->value3488, 0u);
    EXPECT_EQ(reinterpret_cast<bool*>(record->address198), &TextCaretVisible);
    EXPECT_EQ(reinterpret_cast<std::int16_t*>(record->address1424), &StoryScratchFile);
    DisposeHostCallbackRecord();
}

TEST_F(HostRecord, TheMeasurementSlotsAdaptTheirCodes) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    using Parse = std::uint32_t (*)(std::uint32_t, std::uint32_t, Fixed*, const char*);
    using Format = std::uintptr_t (*)(std::uint32_t, std::uint32_t, Fixed, char*);
    const auto parse = SlotAt<Parse>(record, offsetof(HostCallbackRecord, ParseMeasurement));
    const auto format = SlotAt<Format>(record, offsetof(HostCallbackRecord, FormatMeasurement));

    Fixed expected = 0, value = 0;
    ASSERT_TRUE(TextToMeasurement(2, 0, &expected, "3.5"));
    EXPECT_EQ(parse(1002, 0, &value, "3.5"), 1u) << "an odd thousands digit: the text given";
    EXPECT_EQ(value, expected);
    MeasurementToSharedText(2, IntToFixed(9));
    value = 0;
    EXPECT_EQ(parse(2, 0, &value, "3.5"), 1u) << "otherwise the shared buffer";
    EXPECT_EQ(value, IntToFixed(9));

    bool explicitText = false;
    EXPECT_EQ(AdaptMeasurementCode(5003, 1101, &explicitText), (3 + 4000 + 4096 + 4000) | 0x8000);
    EXPECT_TRUE(explicitText);
    EXPECT_EQ(AdaptMeasurementCode(2, 0, &explicitText), 2);
    EXPECT_FALSE(explicitText);
    EXPECT_EQ(AdaptMeasurementCode(2002, 5, &explicitText), 2 + 2000 + 0x8000);
    char text[kMeasurementTextSize] = {};
    format(1002, 0, IntToFixed(4), text);
    char direct[kMeasurementTextSize] = {};
    MeasurementToText(2, IntToFixed(4), direct);
    EXPECT_STREQ(text, direct) << "into the explicit buffer";
}

TEST_F(HostRecord, ReservedSlotsAnswerTheirConstantsAndSlotsNotBuiltMarkTheModule) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    using Answer = std::uint32_t (*)();
    EXPECT_EQ(SlotAt<Answer>(record, NewPlace(1312))(), 0xFFFFFFFFu);
    EXPECT_EQ(SlotAt<Answer>(record, NewPlace(1098))(), 0u);
    EXPECT_EQ(SlotAt<Answer>(record, NewPlace(494))(), 0u);
    const std::vector<std::string> missing = ListSlotsNotBuilt();
    EXPECT_FALSE(missing.empty());
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "ParseMeasurement"), 0);
    // A slot not built answers 0 and leaves the host itself unmarked.
    SetCurrentModuleIndex(0);
    EXPECT_EQ(SlotAt<Answer>(record, offsetof(HostCallbackRecord, GetItemFormatSummary))(), 0u);
    EXPECT_EQ(GetModuleRecord(0)->status, 0);
}

// The utility slots reach the host's own operations: rectangles, strings,
// bytes, the pending error and the measurement service, with every argument
// passed as a full register.
TEST_F(HostRecord, TheUtilitySlotsDoTheHostsOwnWork) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    using A = std::uintptr_t;
    auto slot = [&](std::size_t offset) {
        return reinterpret_cast<A>(SlotAt<void (*)()>(record, offset));
    };
    auto call = [&](std::size_t offset, auto... args) {
        return reinterpret_cast<std::uintptr_t (*)(decltype(A(args))...)>(slot(offset))(A(args)...);
    };
    auto address = [](const void* p) { return reinterpret_cast<A>(p); };

    FixedRect r{}, s{}, out{};
    call(offsetof(HostCallbackRecord, SetFixedRect), address(&r), IntToFixed(1), IntToFixed(2), IntToFixed(11),
         IntToFixed(12));
    FixedRect expected{};
    SetFixedRect(expected, IntToFixed(1), IntToFixed(2), IntToFixed(11), IntToFixed(12));
    EXPECT_TRUE(EqualFixedRects(r, expected));
    // A negative Fixed arrives in the low half of its register.
    call(offsetof(HostCallbackRecord, OffsetFixedRect), address(&r), A(std::uint32_t(IntToFixed(-1))), IntToFixed(3));
    OffsetFixedRect(expected, IntToFixed(-1), IntToFixed(3));
    EXPECT_TRUE(EqualFixedRects(r, expected));
    call(offsetof(HostCallbackRecord, InsetFixedRect), address(&r), IntToFixed(1), IntToFixed(1));
    InsetFixedRect(expected, IntToFixed(1), IntToFixed(1));
    EXPECT_EQ(call(offsetof(HostCallbackRecord, EqualFixedRects), address(&r), address(&expected)) & 0xFF, 1u);
    SetFixedRect(s, IntToFixed(100), IntToFixed(100), IntToFixed(200), IntToFixed(200));
    EXPECT_EQ(call(offsetof(HostCallbackRecord, IntersectFixedRects), address(&r), address(&s), address(&out)) & 0xFF,
              0u);
    EXPECT_EQ(call(offsetof(HostCallbackRecord, IsFixedRectEmpty), address(&out)) & 0xFF, 1u);
    call(offsetof(HostCallbackRecord, UnionFixedRects), address(&r), address(&s), address(&out));
    EXPECT_EQ(out.right, IntToFixed(200));
    EXPECT_EQ(out.left, r.left);
    ShortRect screen{};
    call(offsetof(HostCallbackRecord, RoundFixedRectToShort), address(&out), address(&screen));
    EXPECT_EQ(screen.right, 200);
    call(offsetof(HostCallbackRecord, ConvertShortRectToFixed), address(&screen), address(&s));
    EXPECT_EQ(s.right, IntToFixed(200));
    call(offsetof(HostCallbackRecord, ScaleFixedRect), address(&s), IntToFixed(2));
    EXPECT_EQ(s.right, IntToFixed(400));

    std::uint8_t text[256] = {3, 'a', 'b', 'c'};
    const std::uint8_t more[] = {2, 'd', 'e'};
    call(offsetof(HostCallbackRecord, AppendPascalString), address(text), address(more));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "abcde");
    char bytes[8] = "xxxxxxx";
    call(offsetof(HostCallbackRecord, CopyBytes), address("12345"), address(bytes), 3);
    EXPECT_STREQ(bytes, "123xxxx") << "source, destination, count";
    char path[] = "/some/folder/File.VNT";
    call(offsetof(HostCallbackRecord, StripFolderFromPath), address(path));
    EXPECT_STREQ(path, "File.VNT");
    char one[] = "Alpha", two[] = "aLPHA";
    EXPECT_EQ(call(offsetof(HostCallbackRecord, CompareLoweredStrings), address(one), address(two)) & 0xFFFF, 0u);

    call(offsetof(HostCallbackRecord, ClearPendingError));
    EXPECT_EQ(call(offsetof(HostCallbackRecord, PostPendingError), 157, 0x0203) & 0xFF, 1u);
    EXPECT_EQ(GetPendingErrorCode(), 157);
    call(offsetof(HostCallbackRecord, ClearPendingError));
    EXPECT_EQ(GetPendingErrorCode(), 0);
    call(offsetof(HostCallbackRecord, PostPendingErrorIf), 0, 158, 0x0100);
    EXPECT_EQ(GetPendingErrorCode(), 0) << "no condition, no error";
    call(offsetof(HostCallbackRecord, PostPendingErrorIf), 1, 158, 0x0100);
    EXPECT_EQ(GetPendingErrorCode(), 158);
    call(offsetof(HostCallbackRecord, ClearPendingError));
    EXPECT_EQ(call(offsetof(HostCallbackRecord, CheckIntegerInRange), 5, 1, 10, 0, 0, 159, 0x0100) & 0xFF, 0u);
    EXPECT_EQ(call(offsetof(HostCallbackRecord, CheckIntegerInRange), 11, 1, 10, 0, 0, 159, 0x0100) & 0xFF, 1u);
    EXPECT_EQ(GetPendingErrorCode(), 159);
    call(offsetof(HostCallbackRecord, ClearPendingError));
    EXPECT_EQ(call(offsetof(HostCallbackRecord, CheckValueInRange), A(std::uint32_t(IntToFixed(-5))), IntToFixed(0),
                   IntToFixed(10), 2, 0, 160, 0x0100) &
                  0xFF,
              1u)
        << "a negative value below the range";
    call(offsetof(HostCallbackRecord, ClearPendingError));

    Fixed value = 0;
    EXPECT_EQ(call(offsetof(HostCallbackRecord, TextToMeasurement), 2, 0, address(&value), address("3.5")) & 0xFF, 1u);
    Fixed direct = 0;
    ASSERT_TRUE(TextToMeasurement(2, 0, &direct, "3.5"));
    EXPECT_EQ(value, direct);
    char formatted[kMeasurementTextSize] = {};
    call(offsetof(HostCallbackRecord, MeasurementToText), 2, IntToFixed(4), address(formatted));
    char own[kMeasurementTextSize] = {};
    MeasurementToText(2, IntToFixed(4), own);
    EXPECT_STREQ(formatted, own);
    call(offsetof(HostCallbackRecord, MeasurementToSharedText), 2, IntToFixed(7));
    value = 0;
    EXPECT_EQ(call(offsetof(HostCallbackRecord, SharedTextToMeasurement), 2, 0, address(&value)) & 0xFF, 1u);
    EXPECT_EQ(value, IntToFixed(7));

    // Handles: a module's variable is freed and cleared, data copied across,
    // polygons converted and moved like the host's own.
    Handle source = AllocateHandleClear(6), copy = AllocateHandleClear(1);
    ASSERT_NE(source, kNoHandle);
    ASSERT_NE(copy, kNoHandle);
    std::memcpy(DerefHandleAs<char>(source), "hello", 6);
    EXPECT_EQ(call(offsetof(HostCallbackRecord, CopyHandleData), source, copy) & 0xFFFF, 0u);
    ASSERT_EQ(GetHandleSize(copy), 6);
    EXPECT_STREQ(DerefHandleAs<const char>(copy), "hello");
    Handle variable = copy;
    EXPECT_EQ(call(offsetof(HostCallbackRecord, DisposeHandleAndClear), address(&variable)) & 0xFF, 1u);
    EXPECT_EQ(variable, kNoHandle);

    const std::uint16_t fixedSize = 18 + 2 * 8;
    Handle fixedPolygon = AllocateHandleClear(fixedSize);
    ASSERT_NE(fixedPolygon, kNoHandle);
    const Fixed fixedValues[] = {IntToFixed(2), IntToFixed(3), IntToFixed(20), IntToFixed(30),
                                 IntToFixed(2), IntToFixed(3), IntToFixed(20), IntToFixed(30)};
    std::memcpy(DerefHandleAs<std::uint8_t>(fixedPolygon), &fixedSize, 2);
    std::memcpy(DerefHandleAs<std::uint8_t>(fixedPolygon) + 2, fixedValues, sizeof fixedValues);
    const auto converted = static_cast<Handle>(call(offsetof(HostCallbackRecord, FixedPolygonToShortPolygon), fixedPolygon));
    const Handle hostOwn = FixedPolygonToShortPolygon(fixedPolygon);
    ASSERT_NE(converted, kNoHandle);
    ASSERT_EQ(GetHandleSize(converted), GetHandleSize(hostOwn));
    EXPECT_EQ(std::memcmp(DerefHandleAs<std::uint8_t>(converted), DerefHandleAs<std::uint8_t>(hostOwn),
                          static_cast<std::size_t>(GetHandleSize(hostOwn))),
              0);
    const PolygonRecord before = *DerefHandleAs<PolygonRecord>(converted);
    call(offsetof(HostCallbackRecord, OffsetPolygon), converted, A(std::uint32_t(-3)), 5);
    const PolygonRecord after = *DerefHandleAs<PolygonRecord>(converted);
    EXPECT_EQ(after.points[0].h, before.points[0].h - 3);
    EXPECT_EQ(after.points[0].v, before.points[0].v + 5);
    for (Handle h : {source, fixedPolygon, converted, hostOwn}) FreeHandle(h);

    const std::vector<std::string> missing = ListSlotsNotBuilt();
    for (const char* name : {"SetFixedRect", "CopyBytes", "PostPendingError", "MeasurementToText"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), name), 0) << name;
}

// The platform table's pointer and resource entries are the host's own
// operations, called with full-register arguments.
TEST_F(HostRecord, MakingADocumentCurrentLeavesItsAddressInTheRecord) {
    InitColorModelRegistry();
    LoadColorCurves();
    GetDefaultColorList();
    InitDocumentTable();
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    CurrentDocument = nullptr;
    using SetCurrent = std::uintptr_t (*)(std::uintptr_t);
    SlotAt<SetCurrent>(record, offsetof(HostCallbackRecord, SetCurrentDocument))(kClipboardDocumentSlot);
    ASSERT_NE(CurrentDocument, nullptr);
    EXPECT_EQ(CurrentDocument, GetDocumentRecord(kClipboardDocumentSlot));
    EXPECT_EQ(Value(record->call134), reinterpret_cast<std::uintptr_t>(CurrentDocument));
    DisposeHostCallbackRecord();
    ShutDownDocumentTable();
}

TEST_F(HostRecord, ThePlatformTablesPointerAndResourceEntriesWork) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    const auto* table = reinterpret_cast<const PlatformTable*>(record->value3596);
    ASSERT_NE(table, nullptr);
    using A = std::uintptr_t;
    auto call = [&](int offset, auto... args) {
        const A entry = table->entries[(offset - 22) / 4];
        EXPECT_NE(entry, 0u) << offset;
        return reinterpret_cast<std::uintptr_t (*)(decltype(A(args))...)>(entry)(A(args)...);
    };

    // A module's RTF in memory goes to the RTF reader.
    EXPECT_EQ(+table->entries[(462 - 22) / 4], reinterpret_cast<A>(&RtfImportFromMemory));

    const A block = call(114, 24);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(block)[23], 0) << "cleared";
    EXPECT_EQ(call(122, block), 24u);
    EXPECT_EQ(call(118, block) & 0xFF, 1u);

    Handle made = kNoHandle;
    EXPECT_EQ(call(182, A(reinterpret_cast<A>("abc")), A(reinterpret_cast<A>(&made)), 4) & 0xFFFF, 0u);
    ASSERT_NE(made, kNoHandle);
    EXPECT_STREQ(DerefHandleAs<const char>(made), "abc");
    FreeHandle(made);

    const std::int16_t current = GetCurrentResourceFile();
    EXPECT_EQ(call(198) & 0xFFFF, std::uint16_t(current));
    const Handle version = static_cast<Handle>(call(246, kVersionType, 1));
    EXPECT_EQ(version, LoadResourceByType(kVersionType, 1));
    ASSERT_NE(version, kNoHandle) << "the program's version resource";
    EXPECT_EQ(static_cast<std::int16_t>(call(202, version)), GetResourceHomeFile(version));
    EXPECT_EQ(static_cast<std::int16_t>(call(230, kVersionType)), CountResourcesOfType(kVersionType));
    call(206, std::uint16_t(GetProgramResourceFile()));
    EXPECT_EQ(GetCurrentResourceFile(), GetProgramResourceFile());
    SetCurrentResourceFile(current);
    EXPECT_EQ(call(186) & 0xFFFF, std::uint16_t(GetResourceError()));
}

TEST_F(HostRecord, TheChecksumReachesModulesByNumberAndBySlot) {
    // Two groups, the block one byte into its storage as a module may pass it.
    const std::uint32_t words[] = {0x00000007, 0x00010000, 0x00000003};
    std::uint8_t storage[1 + 2 + sizeof words] = {};
    const std::int16_t count = 1;
    std::memcpy(storage + 1, &count, 2);
    std::memcpy(storage + 3, words, sizeof words);
    using Checksum = std::uint32_t (*)(const void*);

    Handle table = AllocateHandleClear(kHostApiTableBytes);
    ASSERT_TRUE(table != kNoHandle);
    FillHostApiTable(table);
    const auto byNumber =
        reinterpret_cast<Checksum>(static_cast<HostFunctionAddress*>(DerefHandle(table))[975 - kFirstHostFunctionNumber]);
    ASSERT_NE(byNumber, nullptr);
    EXPECT_EQ(byNumber(storage + 1), 0x0004003Eu);
    DisposeHandleAndClear(&table);

    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(NewPlace(1146), 0u);
    const auto bySlot = SlotAt<Checksum>(record, NewPlace(1146));
    EXPECT_EQ(bySlot(storage + 1), 0x0004003Eu);
    // Nothing marks the module as having called an operation not built.
    const auto missing = ListSlotsNotBuilt();
    EXPECT_EQ(std::count(missing.begin(), missing.end(), std::string("CountFontSlots")), 0);
    DisposeHostCallbackRecord();
}

// Modules ask whether a picture type is read through a row-decoding filter,
// and describe converted picture data through the raster source.
TEST_F(HostRecord, ThePictureImportSlotsAnswerForTheFilterListAndTheRasterSource) {
    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    using A = std::uintptr_t;
    const auto enabled =
        reinterpret_cast<A (*)(A)>(SlotAt<void (*)()>(record, offsetof(HostCallbackRecord, IsImportFilterEnabled)));
    const std::uint32_t type = MakeFourCharCode("XMUP");
    EXPECT_EQ(enabled(type) & 0xFF, 0u);
    PictureImportFilterList().Add("Made-up", type, 1, 0, 1);
    EXPECT_EQ(enabled(type) & 0xFF, 1u);
    const auto missing = ListSlotsNotBuilt();
    for (const char* name : {"IsImportFilterEnabled", "SetupRasterSource"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), std::string(name)), 0) << name;
    ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
    DisposeHostCallbackRecord();
}

}  // namespace
