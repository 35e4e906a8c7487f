// The preference and document field entries, called through the addresses
// their numbers resolve to, as a module calls them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "../model/model_fixture.h"
#include "files/host_function_tables.h"
#include "model/memory_purge.h"
#include "model/view_state.h"
#include "model/preference_records.h"
#include "platform/resource_file.h"
#include "platform/resource_manager.h"
#include "plugins/application_preference_entries.h"
#include "plugins/preference_field_entries.h"
#include "plugins/program_host_functions.h"
#include "shell/item_commands.h"
#include "shell/preferences_file.h"
#include "shell/startup_tables.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "ui/preferences_store.h"

namespace fs = std::filesystem;

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

std::uint16_t Word(const DocumentSettings& s, int offset) {
    std::uint16_t w;
    std::memcpy(&w, reinterpret_cast<const std::uint8_t*>(&s) + offset, 2);
    return w;
}
std::uint32_t Long(const DocumentSettings& s, int offset) {
    std::uint32_t w;
    std::memcpy(&w, reinterpret_cast<const std::uint8_t*>(&s) + offset, 4);
    return w;
}

class PreferenceFieldEntries : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-fields-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        OpenPreferences(true);
    }
    void TearDown() override {
        ForgetPreferenceRecords();
        ClosePreferencesFile(false);
        fs::remove_all(root);
        ModelTest::TearDown();
    }
    void OpenPreferences(bool expectNew) {
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(isNew, expectNew ? 1 : 0);
        if (expectNew) ASSERT_EQ(InstallDefaultResources(), 0);
        SetCurrentResourceFile(GetPreferencesFileReference());
        ASSERT_TRUE(LoadDefaultDocumentPreferences());
        ASSERT_TRUE(LoadApplicationPreferences());
    }
    DocumentSettings& Doc() { return CurrentDocument->settings; }
    DocumentSettings& Defaults() { return *GetDefaultDocumentPreferences(); }
    void OpenDocument() {
        ASSERT_GE(NewDocument(false), 0);
        CurrentDocument->changeFlags = 0;
    }
    fs::path root;
};

TEST_F(PreferenceFieldEntries, NullResultPointersAreRefusedBeforeAnyWrite) {
    OpenDocument();
    EXPECT_EQ(Entry<FieldGetter1>(1284)(nullptr), kHostErrorNullResult);
    Fixed m[4] = {11, 12, 13, 14};
    EXPECT_EQ(Entry<FieldGetter4>(570)(&m[0], &m[1], nullptr, &m[3]), kHostErrorNullResult);
    EXPECT_EQ(Entry<FieldGetter4>(1868)(&m[0], &m[1], &m[2], nullptr), kHostErrorNullResult);
    EXPECT_EQ(m[0], 11);
    EXPECT_EQ(m[1], 12);
    EXPECT_EQ(m[3], 14);
    std::uint8_t units[2] = {0xEE, 0xEE};
    EXPECT_EQ(Entry<FieldGetter2>(1196)(nullptr, &units[1]), kHostErrorNullResult);
    EXPECT_EQ(units[1], 0xEE);
    // The flags come as one byte, 0 or 1.
    Doc().preferenceFlags = 0x0001;
    std::uint8_t bytes[2] = {0xEE, 0xEE};
    EXPECT_EQ(Entry<FieldGetter1>(1284)(bytes), 0u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0xEE) << "one byte written";
    // Margins come in the record's order, through four pointers.
    EXPECT_EQ(Entry<FieldGetter4>(570)(&m[0], &m[1], &m[2], &m[3]), 0u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(m[i], Doc().margins[i]);
}

TEST_F(PreferenceFieldEntries, ValuesOutOfRangeChangeNothing) {
    OpenDocument();
    struct Case {
        std::uint32_t setter;
        std::uint32_t value;
        bool accepted;
    };
    const Case cases[] = {
        {1381, 3, false},       {1379, 3, false},       {1325, 3, false},      {1323, 3, false},
        {1361, 0x10001, false}, {1363, 0x10001, false}, {1361, 0xFFFFFFFF, false}, {1359, 0x80000000, false},
        {1361, 0, true},        {1365, 0x10000, true},  {1359, 0x10000, true}, {1325, 2, true},
    };
    for (const Case& c : cases) {
        const DocumentSettings doc = Doc(), defaults = Defaults();
        const std::uint32_t answer = Entry<FieldSetter1>(c.setter)(c.value);
        if (c.accepted) {
            EXPECT_EQ(answer, 0u) << c.setter << " " << c.value;
            continue;
        }
        EXPECT_EQ(answer, kHostErrorOutOfRange) << c.setter << " " << c.value;
        EXPECT_EQ(std::memcmp(&doc, &Doc(), sizeof doc), 0) << c.setter;
        EXPECT_EQ(std::memcmp(&defaults, &Defaults(), sizeof defaults), 0) << c.setter;
        EXPECT_EQ(CurrentDocument->changeFlags, 0) << c.setter;
    }
    EXPECT_EQ(Long(Doc(), 228), 0u);
    EXPECT_EQ(Long(Doc(), 232), 0x10000u);
    EXPECT_EQ(Word(Doc(), 0) >> 14, 2);
}

TEST_F(PreferenceFieldEntries, TrappingChoicesAreCodedInTheTrapFlags) {
    OpenDocument();
    auto setMethod = Entry<FieldSetter1>(1381);
    auto getMethod = Entry<FieldGetter1>(1380);
    struct Case {
        std::uint32_t method;
        std::uint16_t bits;
    };
    for (const Case c : {Case{2, 0x0010}, Case{0, 0x0001}, Case{1, 0x0000}}) {
        ASSERT_EQ(setMethod(c.method), 0u);
        EXPECT_EQ(Word(Doc(), 244) & 0x0011, c.bits) << c.method;
        std::uint8_t read = 9;
        ASSERT_EQ(getMethod(&read), 0u);
        EXPECT_EQ(read, c.method);
    }
    // Both bits set reads as knockout all.
    std::uint16_t both = Word(Doc(), 244) | 0x0011;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&Doc()) + 244, &both, 2);
    std::uint8_t read = 9;
    ASSERT_EQ(getMethod(&read), 0u);
    EXPECT_EQ(read, 2);

    // Process trapping: 0 (on) sets the bit, and reads 0 while it is set.
    ASSERT_EQ(Entry<FieldSetter1>(1377)(0), 0u);
    EXPECT_NE(Word(Doc(), 244) & 0x0004, 0);
    ASSERT_EQ(Entry<FieldGetter1>(1376)(&read), 0u);
    EXPECT_EQ(read, 0);
    ASSERT_EQ(Entry<FieldSetter1>(1377)(1), 0u);
    EXPECT_EQ(Word(Doc(), 244) & 0x0004, 0);
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);
}

TEST_F(PreferenceFieldEntries, DefaultSettersTouchOnlyTheDefaults) {
    OpenDocument();
    const DocumentSettings doc = Doc();
    ASSERT_EQ(Entry<FieldSetter1>(1279)(Defaults().snapDistance + 3), 0u);
    ASSERT_EQ(Entry<FieldSetter1>(1311)(1), 0u);
    ASSERT_EQ(Entry<FieldSetter3>(1331)(Pt(1), Pt(2), Pt(3)), 0u);
    EXPECT_EQ(std::memcmp(&doc, &Doc(), sizeof doc), 0);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(Word(Defaults(), 0) & 0x0200, 0x0200);
    // Offset, then the horizontal scale (+160), then the vertical (+156).
    EXPECT_EQ(Defaults().superscript[0], Pt(1));
    EXPECT_EQ(Defaults().superscript[2], Pt(2));
    EXPECT_EQ(Defaults().superscript[1], Pt(3));
    Fixed a = 0, b = 0, c = 0;
    ASSERT_EQ(Entry<FieldGetter3>(1330)(&a, &b, &c), 0u);
    EXPECT_EQ(a, Pt(1));
    EXPECT_EQ(b, Pt(2));
    EXPECT_EQ(c, Pt(3));
}

TEST_F(PreferenceFieldEntries, SaveDefaultPreferencesWritesTheDefaultRecord) {
    ASSERT_EQ(Entry<FieldSetter1>(1279)(17), 0u);
    ASSERT_EQ(Entry<std::uint32_t (*)()>(kHostSaveDefaultPreferences)(), 0u);
    ForgetPreferenceRecords();
    ClosePreferencesFile(false);
    OpenPreferences(false);
    EXPECT_EQ(Defaults().snapDistance, 17);
}

TEST_F(PreferenceFieldEntries, DocumentSettersTakeTheirEffectsOnlyOnChange) {
    OpenDocument();
    const std::int16_t snap = Doc().snapDistance;
    ASSERT_EQ(Entry<FieldSetter1>(1281)(static_cast<std::uint16_t>(snap)), 0u);
    EXPECT_EQ(CurrentDocument->changeFlags, 0) << "the same value marks nothing";
    const std::uint8_t show = Doc().showMode;
    ASSERT_EQ(Entry<FieldSetter1>(522)(show), 0u);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    ASSERT_EQ(Entry<FieldSetter1>(1281)(snap + 2), 0u);
    EXPECT_EQ(Doc().snapDistance, snap + 2);
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);

    // The greek size waits for greek below to be on for its effects.
    CurrentDocument->changeFlags = 0;
    Doc().displayFlags &= ~0x0800;
    ASSERT_EQ(Entry<FieldSetter1>(1201)(Pt(9)), 0u);
    EXPECT_EQ(Doc().greekBelow, Pt(9));
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    ASSERT_EQ(Entry<FieldSetter1>(1205)(1), 0u);
    CurrentDocument->changeFlags = 0;
    ASSERT_EQ(Entry<FieldSetter1>(1201)(Pt(8)), 0u);
    EXPECT_NE(CurrentDocument->changeFlags & kChangedNoPrompt, 0);

    // 539 reads the flag 538 reads and changes nothing.
    Doc().layoutFlags |= 0x0008;
    std::uint8_t first = 7, second = 7;
    ASSERT_EQ(Entry<FieldGetter1>(538)(&first), 0u);
    ASSERT_EQ(Entry<FieldGetter1>(539)(&second), 0u);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_NE(Doc().layoutFlags & 0x0008, 0);

    // The zero point is one 8-byte pair both ways.
    ASSERT_EQ(Entry<FieldPairSetter>(543)({Pt(5), Pt(6)}), 0u);
    PublishedFixedPair pair{};
    ASSERT_EQ(Entry<FieldGetter1>(542)(&pair), 0u);
    EXPECT_EQ(pair.vertical, Pt(5));
    EXPECT_EQ(pair.horizontal, Pt(6));
    EXPECT_EQ(Doc().zeroPoint[0], Pt(5));
}

// Showing the rulers and the view scale run the View menu's own operations,
// which start from the state in force: the setters leave the value as asked,
// whether or not there is a window to redraw.
TEST_F(PreferenceFieldEntries, RulersAndViewScaleRunTheViewOperations) {
    OpenDocument();
    auto check = [&] {
        auto set = Entry<FieldSetter1>(578);
        auto get = Entry<FieldGetter1>(577);
        for (std::uint32_t shown : {1u, 1u, 0u, 0u, 1u}) {
            ASSERT_EQ(set(shown), 0u);
            std::uint8_t read = 0xEE;
            ASSERT_EQ(get(&read), 0u);
            EXPECT_EQ(read, shown);
            EXPECT_EQ((Doc().displayFlags & 0x0004) != 0, shown != 0);
        }
        EXPECT_EQ(CurrentDocument->changeFlags, kChangedNoPrompt);
        CurrentDocument->changeFlags = 0;
    };
    check();  // no window to redraw
    sys::WindowClass wc;
    wc.name = "VennarFieldsTest";
    wc.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(wc);
    const sys::WindowHandle window =
        sys::CreateWindowWithClass(0, "VennarFieldsTest", "Document1", sys::kStyleVisible, 0, 0, 600, 400, 0, 0, 0,
                                   nullptr);
    ASSERT_NE(window, 0u);
    ASSERT_NE(OpenDocumentPort(CurrentDocumentSlot, window), nullptr);
    check();  // the View menu's toggle runs

    // A new view scale zooms the window to it; the same scale does nothing.
    auto setScale = Entry<FieldSetter1>(573);
    const Fixed scale = Doc().viewScale == kFixedOne ? 2 * kFixedOne : kFixedOne;
    sys::UpdateWindow(window);
    CurrentDocument->scrollH = 100;
    ASSERT_EQ(setScale(static_cast<std::uint32_t>(scale)), 0u);
    EXPECT_EQ(Doc().viewScale, scale);
    EXPECT_NE(CurrentDocument->scrollH, 100) << "the view keeps its top left corner at the new scale";
    sys::Rect update{};
    EXPECT_TRUE(sys::GetUpdateRect(window, &update, false)) << "the view is drawn again at the new scale";
    sys::UpdateWindow(window);
    ASSERT_EQ(setScale(static_cast<std::uint32_t>(scale)), 0u);
    EXPECT_FALSE(sys::GetUpdateRect(window, &update, false));
    CloseDocumentPort(CurrentDocumentSlot);
    sys::DestroyWindow(window);
}

TEST_F(PreferenceFieldEntries, DocumentEntriesNeedAnOpenDocument) {
    ASSERT_FALSE(HostDocumentIsOpen());
    const DocumentSettings clipboard = CurrentDocument->settings;
    std::uint8_t flag = 0xEE;
    EXPECT_EQ(Entry<FieldGetter1>(1284)(&flag), kHostErrorNoObject);
    EXPECT_EQ(flag, 0xEE);
    EXPECT_EQ(Entry<FieldSetter1>(1285)(1), kHostErrorNoObject);
    EXPECT_EQ(Entry<FieldSetter1>(584)(1), kHostErrorNoObject);
    EXPECT_EQ(std::memcmp(&clipboard, &CurrentDocument->settings, sizeof clipboard), 0);
    // The defaults need no document.
    EXPECT_EQ(Entry<FieldGetter1>(1282)(&flag), 0u);
}

TEST_F(PreferenceFieldEntries, DocumentRecordFieldsAreReadAndSetInTheRecord) {
    OpenDocument();
    DocumentRecord* d = CurrentDocument;
    d->windowStateBits = 0x15;  // A, C and E
    d->secondFileOpen = 1;
    d->secondFileRef = 0x1234;
    d->lazyTables[kLazyHyphenationTables] = 0x777;
    struct Read {
        std::uint32_t getter;
        std::size_t width;
        std::uint32_t expected;
    };
    const Read reads[] = {
        {524, 1, 1}, {526, 1, 0}, {527, 1, 1}, {525, 1, 0}, {533, 1, 1},
        {528, 1, 1}, {529, 2, 0x1234}, {939, 4, 0x777},
    };
    for (const Read& r : reads) {
        std::uint8_t out[8];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(Entry<FieldGetter1>(r.getter)(nullptr), kHostErrorNullResult) << r.getter;
        ASSERT_EQ(Entry<FieldGetter1>(r.getter)(out), 0u) << r.getter;
        std::uint32_t value = 0;
        std::memcpy(&value, out, r.width);
        EXPECT_EQ(value, r.expected) << r.getter;
        EXPECT_EQ(out[r.width], 0xEE) << r.getter << ": only its width written";
    }
    d->lazyTables[kLazyHyphenationTables] = kNoHandle;
    EXPECT_EQ(GetDocSharedData(), +d->tabLists);
    EXPECT_EQ(Entry<std::uint32_t (*)()>(kHostGetDocSharedData)(), +d->tabLists);

    // Setters: which field, and whether the document is marked changed.
    struct Write {
        std::uint32_t setter, getter, value;
        std::uint8_t marks;
    };
    const Write writes[] = {
        {521, 520, 1, kChangedPrompt},
        {537, 533, 0, 0},
        {1468, 1467, 0xDEADBEEF, 0},
    };
    for (const Write& w : writes) {
        d->changeFlags = 0;
        ASSERT_EQ(Entry<FieldSetter1>(w.setter)(w.value), 0u) << w.setter;
        std::uint32_t read = 0;
        ASSERT_EQ(Entry<FieldGetter1>(w.getter)(&read), 0u) << w.getter;
        EXPECT_EQ(read, w.value) << w.getter;
        EXPECT_EQ(d->changeFlags, w.marks) << w.setter;
    }
    EXPECT_NE(d->cacheFlags & kDocumentHoldsTables, 0);
    EXPECT_EQ(d->windowStateBits, 0x05);
    EXPECT_EQ(d->bookLink, 0xDEADBEEFu);
    ASSERT_EQ(Entry<FieldSetter1>(521)(0), 0u);

    // The data handle: a different one frees the old; the record owns it.
    const Handle first = AllocateHandle(8), second = AllocateHandle(8);
    d->changeFlags = 0;
    ASSERT_EQ(Entry<FieldSetter1>(1472)(first), 0u);
    EXPECT_EQ(d->changeFlags, kChangedPrompt);
    const std::int32_t live = CountLiveHandles();
    ASSERT_EQ(Entry<FieldSetter1>(1472)(second), 0u);
    EXPECT_EQ(CountLiveHandles(), live - 1) << "the previous handle freed";
    ASSERT_EQ(Entry<FieldSetter1>(1472)(second), 0u);
    EXPECT_EQ(CountLiveHandles(), live - 1) << "the same handle is kept";
    EXPECT_EQ(GetHandleSize(second), 8);
    Handle held = 0;
    ASSERT_EQ(Entry<FieldGetter1>(1471)(&held), 0u);
    EXPECT_EQ(held, second);
}

TEST_F(PreferenceFieldEntries, DocumentRecordFieldsNeedAnOpenDocument) {
    ASSERT_FALSE(HostDocumentIsOpen());
    EXPECT_EQ(GetDocSharedData(), 0xFFFFFFFFu) << "not a result code";
    std::uint32_t out = 0xEEEEEEEE;
    for (std::uint32_t getter : {520u, 524u, 528u, 939u, 1467u, 1471u}) {
        EXPECT_EQ(Entry<FieldGetter1>(getter)(&out), kHostErrorNoObject) << getter;
        EXPECT_EQ(out, 0xEEEEEEEEu) << getter;
    }
    for (std::uint32_t setter : {521u, 537u, 1468u, 1472u})
        EXPECT_EQ(Entry<FieldSetter1>(setter)(1), kHostErrorNoObject) << setter;
}

using ApplicationPreferenceEntries = PreferenceFieldEntries;

TEST_F(ApplicationPreferenceEntries, RangesAndUnitsOfTheApplicationRecord) {
    InstallDisplayFactorHooks();
    ApplicationPreferences& app = *GetApplicationPreferences();
    auto setSpeed = Entry<FieldSetter1>(1401);
    const std::int16_t speed = app.scrollSpeed;
    EXPECT_EQ(setSpeed(0), kHostErrorOutOfRange);
    EXPECT_EQ(setSpeed(145), kHostErrorOutOfRange);
    EXPECT_EQ(app.scrollSpeed, speed);
    for (std::uint32_t v : {1u, 144u}) {
        ASSERT_EQ(setSpeed(v), 0u);
        EXPECT_EQ(app.scrollSpeed, static_cast<std::int16_t>(v));
    }

    ASSERT_EQ(Entry<FieldSetter1>(1415)(Pt(1.5)), 0u);
    EXPECT_EQ(app.dragDelay, 90);
    Fixed seconds = 0;
    ASSERT_EQ(Entry<FieldGetter1>(1414)(&seconds), 0u);
    EXPECT_EQ(seconds, Pt(1.5));

    ASSERT_EQ(Entry<FieldSetter1>(1383)(Pt(72)), 0u);
    EXPECT_EQ(app.displayFactor, kFixedOne);
    EXPECT_EQ(GetDisplayFactor(), kFixedOne);
    Fixed dpi = 0;
    ASSERT_EQ(Entry<FieldGetter1>(1382)(&dpi), 0u);
    EXPECT_EQ(dpi, Pt(72));

    // Guide colours come in the order margin (+108), ruler (+120), grid (+114).
    PreferenceColour c[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    ASSERT_EQ(Entry<FieldSetter3>(1391)(0, 0, 0), kHostErrorNullResult);
    ASSERT_EQ(SetGuideColors(&c[0], &c[1], &c[2]), 0u);
    EXPECT_EQ(app.colours[6].red, 1);
    EXPECT_EQ(app.colours[8].red, 4);
    EXPECT_EQ(app.colours[7].red, 7);
}

TEST_F(ApplicationPreferenceEntries, PasteboardWidthNeedsADocumentAndAFraction) {
    ApplicationPreferences& app = *GetApplicationPreferences();
    auto set = Entry<FieldSetter1>(1411);
    const Fixed stored = app.pasteboardWidth;
    EXPECT_EQ(set(static_cast<std::uint32_t>(stored)), kHostErrorNoObject) << "no document open";
    OpenDocument();
    EXPECT_EQ(set(0x10001), kHostErrorOutOfRange);
    EXPECT_EQ(set(0xFFFFFFFF), kHostErrorOutOfRange);
    const Fixed offset = CurrentDocument->settings.pageOffset[0];
    ASSERT_EQ(set(static_cast<std::uint32_t>(stored)), 0u);
    EXPECT_EQ(CurrentDocument->settings.pageOffset[0], offset) << "the same width sets nothing up";
    const std::int16_t slot = CurrentDocumentSlot;
    ASSERT_EQ(set(stored == kFixedOne ? kFixedOne / 2 : kFixedOne), 0u);
    EXPECT_NE(CurrentDocument->settings.pageOffset[0], offset) << "the spreads take the new pasteboard";
    EXPECT_EQ(app.pasteboardWidth, stored == kFixedOne ? kFixedOne / 2 : kFixedOne);
    EXPECT_EQ(CurrentDocumentSlot, slot);
}

TEST_F(ApplicationPreferenceEntries, EditModeFollowsTheEditSubmenu) {
    EXPECT_EQ(Entry<FieldSetter1>(582)(1401), kHostErrorNoObject);
    OpenDocument();
    auto set = Entry<FieldSetter1>(582);
    auto get = Entry<FieldGetter1>(581);
    auto mode = [&] {
        std::uint8_t m = 0xEE;
        EXPECT_EQ(get(&m), 0u);
        return m;
    };
    CurrentDocument->settings.editFlags = 0;
    const std::uint16_t before = CurrentDocument->settings.editFlags;
    EXPECT_EQ(set(1404), kHostErrorBadCommand);
    EXPECT_EQ(set(0), kHostErrorBadCommand);
    EXPECT_EQ(CurrentDocument->settings.editFlags, before);
    ASSERT_EQ(set(1401), 0u);
    EXPECT_EQ(mode(), 0x2) << "shape editing on";
    ASSERT_EQ(set(1401), 0u);
    EXPECT_EQ(mode(), 0x1) << "shape editing off, its off bit set";
    ASSERT_EQ(set(1403), 0u);
    EXPECT_EQ(mode() & 0x8, 0x8);
    ASSERT_EQ(set(1402), 0u);
    EXPECT_EQ(mode() & 0xC, 0x4) << "runaround on, clipping path off";

    // The default record's option: its low two bits, and UTIL 2 marked.
    ASSERT_EQ(Entry<FieldSetter1>(1427)(7), 0u);
    std::uint8_t option = 0;
    ASSERT_EQ(Entry<FieldGetter1>(1426)(&option), 0u);
    EXPECT_EQ(option, 3);
    EXPECT_NE(GetResourceAttributes(GetDefaultDocumentPreferencesHandle()) & kResourceChanged, 0);
}

}  // namespace
