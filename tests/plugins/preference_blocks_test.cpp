// Preference blocks as older modules read and write them through the host
// callback record's slots: which record each offset comes from, what a
// write-back ignores, and what it redraws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "../model/model_fixture.h"
#include "colour/print_settings.h"
#include "model/preference_records.h"
#include "platform/resource_manager.h"
#include "plugins/host_callback_record.h"
#include "plugins/preference_blocks.h"
#include "plugins/program_host_functions.h"
#include "shell/preferences_file.h"
#include "tests/program_resources.h"
#include "ui/preferences_store.h"
#include "vennar_host_record.h"

namespace fs = std::filesystem;

namespace {

using Block = std::vector<std::uint8_t>;

std::uint32_t At32(const std::uint8_t* b, int offset) {
    std::uint32_t v;
    std::memcpy(&v, b + offset, 4);
    return v;
}
std::uint16_t At16(const std::uint8_t* b, int offset) {
    std::uint16_t v;
    std::memcpy(&v, b + offset, 2);
    return v;
}
void Put32(std::uint8_t* b, int offset, std::uint32_t v) { std::memcpy(b + offset, &v, 4); }
void Put16(std::uint8_t* b, int offset, std::uint16_t v) { std::memcpy(b + offset, &v, 2); }

int gRedraws = 0;
std::int16_t gDepth = 8;
std::int16_t Depth() { return gDepth; }
void Redraw() { ++gRedraws; }

class PreferenceBlocks : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-blocks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(InstallDefaultResources(), 0);
        SetCurrentResourceFile(GetPreferencesFileReference());
        ASSERT_TRUE(LoadDefaultDocumentPreferences());
        ASSERT_TRUE(LoadApplicationPreferences());
        gRedraws = 0;
        gDepth = 8;
        previous = SetPreferenceBlockHooks({&Depth, &Redraw});
    }
    void TearDown() override {
        SetPreferenceBlockHooks(previous);
        ResetPreferenceBlockCopies();
        ForgetPreferenceRecords();
        ClosePreferencesFile(false);
        fs::remove_all(root);
        ModelTest::TearDown();
    }
    static std::uint8_t* Defaults() { return reinterpret_cast<std::uint8_t*>(GetDefaultDocumentPreferences()); }
    static std::uint8_t* DocPrefs() { return reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings); }
    static std::uint8_t* App() { return reinterpret_cast<std::uint8_t*>(GetApplicationPreferences()); }
    static std::uint8_t* Print() { return DerefHandleAs<std::uint8_t>(CurrentDocument->printSettings); }
    void OpenDocument() {
        ASSERT_GE(NewDocument(false), 0);
        ASSERT_NE(CurrentDocument->printSettings, kNoHandle);
        CurrentDocument->changeFlags = 0;
    }
    static Block Get(std::uint16_t kind, std::size_t size, std::uint8_t fill = 0xA5) {
        Block block(size, fill);
        ExchangePreferenceBlock(0, kind, block.data());
        return block;
    }
    fs::path root;
    PreferenceBlockHooks previous;
};

TEST_F(PreferenceBlocks, DocumentBlocksAreLeftAloneWithoutADocument) {
    for (std::uint16_t kind : {kDocumentPreferenceBlock, kDocumentSettingsBlock}) {
        EXPECT_EQ(Get(kind, 254), Block(254, 0xA5)) << "kind " << kind;
        const std::vector<std::uint8_t> before(Defaults(), Defaults() + 512);
        Block zero(254, 0);
        ExchangePreferenceBlock(1, kind, zero.data());
        EXPECT_EQ(std::vector<std::uint8_t>(Defaults(), Defaults() + 512), before) << "kind " << kind;
    }
}

TEST_F(PreferenceBlocks, DefaultAndDocumentBlocksPlaceThePageFieldsApart) {
    Put32(Defaults(), 20, 0x11110000);  // page width
    Put32(Defaults(), 16, 0x22220000);  // page height
    const Block defaults = Get(kDefaultPreferenceBlock, kGeneralPreferenceBlockBytes);
    EXPECT_EQ(At32(defaults.data(), 8), 0u);
    EXPECT_EQ(At32(defaults.data(), 40), 0xA5A5A5A5u) << "not written";
    EXPECT_EQ(At32(defaults.data(), 44), 0xA5A5A5A5u);
    EXPECT_EQ(At32(defaults.data(), 48), 0x11110000u);
    EXPECT_EQ(At32(defaults.data(), 52), 0x22220000u);
    EXPECT_EQ(At32(defaults.data(), 152), 0u);

    OpenDocument();
    Put32(DocPrefs(), 132, 0x33330000);
    Put32(DocPrefs(), 136, 0x44440000);
    Put32(Print(), 28, 0x00090000);  // tile overlap
    const Block document = Get(kDocumentPreferenceBlock, kGeneralPreferenceBlockBytes);
    EXPECT_EQ(At32(document.data(), 8), 0u);
    EXPECT_EQ(At32(document.data(), 40), At32(DocPrefs(), 20));
    EXPECT_EQ(At32(document.data(), 44), At32(DocPrefs(), 16));
    EXPECT_EQ(At32(document.data(), 48), 0x33330000u);
    EXPECT_EQ(At32(document.data(), 52), 0x44440000u);
    EXPECT_EQ(At32(document.data(), 152), 0x00090000u);
}

TEST_F(PreferenceBlocks, TheApplicationBlockSkipsAndIgnoresTheDefaultsTrapFields) {
    Put32(Defaults(), 228, 0x00010000);
    Put32(Defaults(), 236, 0x00020000);
    Put32(Defaults(), 240, 0x00030000);
    Put32(App(), 36, 0x12345678);
    Block block = Get(kApplicationPreferenceBlock, kApplicationPreferenceBlockBytes);
    EXPECT_EQ(At32(block.data(), 12), 0xA5A5A5A5u) << "12-15 not written";
    EXPECT_EQ(At32(block.data(), 16), 0x00010000u);
    EXPECT_EQ(At32(block.data(), 20), 0x00020000u);
    EXPECT_EQ(At32(block.data(), 166), 0x00030000u);
    EXPECT_EQ(At32(block.data(), 36), 0x12345678u);
    EXPECT_EQ(At16(block.data(), 24) & 0x8000, 0) << "bit 15 not published";

    const std::vector<std::uint8_t> app(App(), App() + 512);
    Put32(block.data(), 16, 7);
    Put32(block.data(), 20, 8);
    Put32(block.data(), 166, 9);
    Put32(block.data(), 36, 0x0BADF00D);
    ExchangePreferenceBlock(1, kApplicationPreferenceBlock, block.data());
    EXPECT_EQ(At32(Defaults(), 228), 0x00010000u) << "ignored";
    EXPECT_EQ(At32(Defaults(), 236), 0x00020000u);
    EXPECT_EQ(At32(Defaults(), 240), 0x00030000u);
    EXPECT_EQ(At32(App(), 16), At32(app.data(), 16));
    EXPECT_EQ(At32(App(), 20), At32(app.data(), 20));
    EXPECT_EQ(At32(App(), 36), 0x0BADF00Du) << "back";
}

TEST_F(PreferenceBlocks, TheApplicationBlockMovesFieldsToTheirPublishedPlaces) {
    // Every byte of the record tells where it came from.
    for (int i = 0; i < 512; ++i) App()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::vector<std::uint8_t> app(App(), App() + 512);
    const Block block = Get(kApplicationPreferenceBlock, kApplicationPreferenceBlockBytes);
    struct Place {
        int block, record, bytes;
    } places[] = {{0, 0, 12},    {32, 32, 8},   {40, 40, 6},   {46, 48, 24},  {70, 72, 48}, {118, 132, 4},
                  {122, 46, 2},  {124, 120, 12}, {136, 136, 26}, {162, 164, 4}, {170, 172, 2}, {174, 176, 46},
                  {224, 226, 6}};
    for (const Place& p : places)
        EXPECT_EQ(std::memcmp(block.data() + p.block, app.data() + p.record, p.bytes), 0) << "block " << p.block;
    struct Masked {
        int block, record;
        std::uint16_t mask;
    } words[] = {{24, 24, 0x7FFF}, {26, 26, 0x7FFF}, {30, 30, 0x000F}, {222, 224, 0x001F}};
    for (const Masked& w : words) EXPECT_EQ(At16(block.data(), w.block), At16(app.data(), w.record) & w.mask) << w.block;
    EXPECT_EQ(At16(block.data(), 172) & 0x080F, At16(app.data(), 174) & 0x080F);

    // Written back into the same places; the bits that do not come back stay.
    Block changed = block;
    for (const Place& p : places)
        for (int i = 0; i < p.bytes; ++i) changed[p.block + i] = static_cast<std::uint8_t>(~changed[p.block + i]);
    Put16(changed.data(), 30, 0xFFFF);
    ExchangePreferenceBlock(1, kApplicationPreferenceBlock, changed.data());
    for (const Place& p : places)
        for (int i = 0; i < p.bytes; ++i)
            ASSERT_EQ(App()[p.record + i], static_cast<std::uint8_t>(~app[p.record + i])) << "record " << p.record + i;
    EXPECT_EQ(At16(App(), 30), (At16(app.data(), 30) & 0xFFF0) | 0x000F) << "bits 4-15 stay";
    EXPECT_EQ(At32(App(), 12), At32(app.data(), 12)) << "12-15 untouched";
}

TEST_F(PreferenceBlocks, GuideColourChangesRedrawOnlyOnAColourScreen) {
    struct Case {
        std::int16_t depth;
        int offset;  // block offset changed, -1 none
        int redraws;
    } cases[] = {{8, 70, 1}, {8, 130, 1}, {8, -1, 0}, {1, 70, 0}, {8, 46, 0}};
    for (const Case& c : cases) {
        gDepth = c.depth;
        gRedraws = 0;
        Block block = Get(kApplicationPreferenceBlock, kApplicationPreferenceBlockBytes);
        if (c.offset >= 0) block[c.offset] ^= 0x40;
        ExchangePreferenceBlock(1, kApplicationPreferenceBlock, block.data());
        EXPECT_EQ(gRedraws, c.redraws) << "depth " << c.depth << " offset " << c.offset;
    }
}

TEST_F(PreferenceBlocks, TheApplicationGetterCopiesNoMoreThanTheBlock) {
    Block dest(600, 0xEE);
    const HostSlotRoutine get = PreferenceSlotRoutine("GetApplicationPreferenceBlock");
    ASSERT_NE(get, 0u);
    reinterpret_cast<std::uintptr_t (*)(std::uintptr_t, std::uintptr_t)>(get)(
        reinterpret_cast<std::uintptr_t>(dest.data()), 600);
    EXPECT_EQ(At32(dest.data(), 36), At32(App(), 36));
    EXPECT_EQ(dest[512], 0xEE) << "nothing past 512 bytes";
    EXPECT_EQ(dest[599], 0xEE);
}

TEST_F(PreferenceBlocks, ADocumentBlockSetBackAsItCameChangesNothingButTheChangedMark) {
    OpenDocument();
    const std::vector<std::uint8_t> prefs(DocPrefs(), DocPrefs() + 512);
    const std::vector<std::uint8_t> print(Print(), Print() + kPrintSettingsBlockSize);
    for (std::uint16_t kind : {kDocumentPreferenceBlock, kDocumentSettingsBlock}) {
        CurrentDocument->changeFlags = 0;
        Block block = Get(kind, 254, 0);
        ExchangePreferenceBlock(1, kind, block.data());
        EXPECT_EQ(std::vector<std::uint8_t>(DocPrefs(), DocPrefs() + 512), prefs) << "kind " << kind;
        EXPECT_EQ(std::vector<std::uint8_t>(Print(), Print() + kPrintSettingsBlockSize), print) << "kind " << kind;
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "kind " << kind;
    }
}

TEST_F(PreferenceBlocks, TheOutputFlagWordMapsTheJobFlags) {
    OpenDocument();
    struct Case {
        std::uint32_t jobFlags;
        std::uint16_t word;
    } cases[] = {
        {0, 0x0040},                                   // absolute overlap clear
        {kJobAbsoluteOverlap | kJobThumbnails, 0x0001},
        {kJobAbsoluteOverlap | (2u << 9), 0x0090},     // registration off center
        {kJobAbsoluteOverlap | (1u << 9), 0x0080},     // centred
        {kJobAbsoluteOverlap | (2u << 7) | kJobIncludeBlankPages | kJobSeparations, 0x4220},
    };
    for (const Case& c : cases) {
        Put32(Print(), 8, c.jobFlags);
        Block block = Get(kDocumentPreferenceBlock, kGeneralPreferenceBlockBytes, 0);
        EXPECT_EQ(At16(block.data(), 156), c.word) << std::hex << c.jobFlags;
        EXPECT_EQ(At16(block.data(), 28) & 1, 1) << "a PostScript printer";
        Put32(Print(), 8, 0xFFFFFFFF & ~(kJobAbsoluteOverlap | kJobRegistrationMask | kJobPageSequenceMask | 0x7E | (1u << 14)));
        ExchangePreferenceBlock(1, kDocumentPreferenceBlock, block.data());
        const std::uint32_t mapped = kJobAbsoluteOverlap | kJobRegistrationMask | kJobPageSequenceMask | 0x7E;
        EXPECT_EQ(At32(Print(), 8) & mapped, c.jobFlags) << std::hex << c.jobFlags;
        EXPECT_EQ(At32(Print(), 8) & (1u << 14), 0u);
    }
}

TEST_F(PreferenceBlocks, DocumentBlocksWriteTheirFieldsAndFlagsBack) {
    OpenDocument();
    Block general = Get(kDocumentPreferenceBlock, kGeneralPreferenceBlockBytes, 0);
    Put32(general.data(), 4, 0x00240000);   // tab interval 36 pt
    Put32(general.data(), 30, 0x00078000);  // snap distance 7.5: rounds to 8
    general[38] = 2;
    Put32(general.data(), 40, 0x01000000);  // the page width is not written back
    Put16(general.data(), 28, At16(general.data(), 28) ^ (1u << 11));
    const std::uint32_t width = At32(DocPrefs(), 20);
    const bool em = (At16(DocPrefs(), 0) >> 11) & 1;
    ExchangePreferenceBlock(1, kDocumentPreferenceBlock, general.data());
    EXPECT_EQ(At32(DocPrefs(), 76), 0x00240000u);
    EXPECT_EQ(At16(DocPrefs(), 60), 8);
    EXPECT_EQ(DocPrefs()[52], 2);
    EXPECT_EQ(At32(DocPrefs(), 20), width);
    EXPECT_NE(((At16(DocPrefs(), 0) >> 11) & 1) != 0, em);

    Block settings = Get(kDocumentSettingsBlock, kDocumentSettingsBlockBytes, 0);
    const std::uint16_t b = At16(settings.data(), 52);
    Put16(settings.data(), 52, b ^ 0x0021);  // auto kern above (pref+0 bit 9), greek pictures (pref+2 bit 1)
    settings[54] = 2;                       // automatic tiling
    Put32(settings.data(), 150, 0x00005000);
    Put16(settings.data(), 84, At16(settings.data(), 84) | 1);  // binary data
    const std::uint16_t flags0 = At16(DocPrefs(), 0), flags2 = At16(DocPrefs(), 2);
    ExchangePreferenceBlock(1, kDocumentSettingsBlock, settings.data());
    EXPECT_EQ(At16(DocPrefs(), 0) ^ flags0, 1u << 9);
    EXPECT_EQ(At16(DocPrefs(), 2) ^ flags2, 1u << 1);
    EXPECT_EQ((At32(Print(), 8) & kJobTilingMask) >> 11, 2u);
    EXPECT_EQ((At32(Print(), 8) >> 24) & 3, 1u);
    EXPECT_EQ(At32(DocPrefs(), 236), 0x00005000u);
    EXPECT_EQ(At16(Get(kDocumentSettingsBlock, 254, 0).data(), 52), b ^ 0x0021);
}

TEST_F(PreferenceBlocks, TheDefaultBlockWritesTheDefaultRecordOnly) {
    OpenDocument();
    Block block = Get(kDefaultPreferenceBlock, kGeneralPreferenceBlockBytes, 0);
    Put32(block.data(), 16, 0x000E0000);   // baseline grid increment
    Put32(block.data(), 4, 0x00300000);
    const std::uint32_t document = At32(DocPrefs(), 84);
    ExchangePreferenceBlock(1, kDefaultPreferenceBlock, block.data());
    EXPECT_EQ(At32(Defaults(), 84), 0x000E0000u);
    EXPECT_EQ(At32(Defaults(), 76), 0x00300000u);
    EXPECT_EQ(At32(DocPrefs(), 84), document);
}

TEST_F(PreferenceBlocks, TheRecordSlotsReachTheBlocks) {
    for (const char* name : {"GetDefaultPreferenceBlock", "SetDefaultPreferenceBlock", "GetDocumentPreferenceBlock",
                             "SetDocumentPreferenceBlock", "GetDocumentSettingsBlock", "SetDocumentSettingsBlock",
                             "GetApplicationPreferenceBlock", "SetApplicationPreferenceBlock"})
        EXPECT_NE(PreferenceSlotRoutine(name), 0u) << name;
    EXPECT_EQ(PreferenceSlotRoutine("CopyBytes"), 0u);
    for (const std::string& missing : ListSlotsNotBuilt()) EXPECT_EQ(missing.find("PreferenceBlock"), std::string::npos) << missing;

    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    Block block(kGeneralPreferenceBlockBytes, 0xA5);
    Put32(Defaults(), 88, 0x00480000);
    reinterpret_cast<std::uintptr_t (*)(std::uintptr_t)>(record->GetDefaultPreferenceBlock)(
        reinterpret_cast<std::uintptr_t>(block.data()));
    EXPECT_EQ(At32(block.data(), 0), 0x00480000u);
    DisposeHostCallbackRecord();
}

}  // namespace

namespace {

TEST_F(PreferenceBlocks, TheApplicationSetWritesNothingOfTheFieldsItIgnores) {
    // Bit 8 of the word at 28 goes out from the defaults and comes back into
    // the record: the two agree here, so the record keeps its bytes.
    Put16(App(), 28, static_cast<std::uint16_t>((At16(App(), 28) & ~0x0100u) | ((At16(Defaults(), 244) & 1u) << 8)));
    const Block block = Get(kApplicationPreferenceBlock, kApplicationPreferenceBlockBytes);
    const std::vector<std::uint8_t> app(App(), App() + 512);
    const std::vector<std::uint8_t> defaults(Defaults(), Defaults() + 512);
    Block changed = block;
    for (int offset : {12, 16, 20, 166})
        for (int i = 0; i < 4; ++i) changed[offset + i] = static_cast<std::uint8_t>(~changed[offset + i]);
    for (int i = 230; i < 512; ++i) changed[i] = static_cast<std::uint8_t>(i);
    ExchangePreferenceBlock(1, kApplicationPreferenceBlock, changed.data());
    EXPECT_EQ(std::vector<std::uint8_t>(App(), App() + 512), app);
    EXPECT_EQ(std::vector<std::uint8_t>(Defaults(), Defaults() + 512), defaults);
}

TEST_F(PreferenceBlocks, DocumentBlocksSetWithoutADocumentLeaveTheClipboardAlone) {
    // Only the clipboard document is open: it is current but counts as no
    // document window of the user's.
    ASSERT_NE(CurrentDocument, nullptr);
    const std::vector<std::uint8_t> prefs(DocPrefs(), DocPrefs() + 512);
    const std::uint8_t changeFlags = CurrentDocument->changeFlags;
    for (std::uint16_t kind : {kDocumentPreferenceBlock, kDocumentSettingsBlock}) {
        Block block(254, 0x5A);
        ExchangePreferenceBlock(1, kind, block.data());
        EXPECT_EQ(std::vector<std::uint8_t>(DocPrefs(), DocPrefs() + 512), prefs) << "kind " << kind;
        EXPECT_EQ(CurrentDocument->changeFlags, changeFlags) << "kind " << kind;
    }
}

TEST_F(PreferenceBlocks, TheDefaultBlockKeepsTheModulesBitsOfTheDocumentFlags) {
    Put16(Defaults(), 0, 0);
    Put16(Defaults(), 2, 0);
    Put16(Defaults(), 4, 1u << 3);
    const Block block = Get(kDefaultPreferenceBlock, kGeneralPreferenceBlockBytes, 0xFF);
    // Bit 0 is 0 and bits 5, 11-13 come from the record; the others are the buffer's.
    EXPECT_EQ(At16(block.data(), 28), 0xFFFF & ~(1u << 0 | 1u << 11 | 1u << 12 | 1u << 13));
}

TEST_F(PreferenceBlocks, RulerOriginFieldsFollowTheSpreadRulerBit) {
    OpenDocument();
    for (const bool spread : {false, true}) {
        DocPrefs()[3] = static_cast<std::uint8_t>(spread ? DocPrefs()[3] | 1 : DocPrefs()[3] & ~1);
        Put32(DocPrefs(), 48, 0x00010000);
        Put32(DocPrefs(), 44, 0x00020000);
        Put32(DocPrefs(), 144, 0x00030000);
        Put32(DocPrefs(), 140, 0x00040000);
        Block block = Get(kDocumentPreferenceBlock, kGeneralPreferenceBlockBytes, 0);
        EXPECT_EQ(At32(block.data(), 56), spread ? 0x00010000u : 0x00030000u) << spread;
        EXPECT_EQ(At32(block.data(), 60), spread ? 0x00020000u : 0x00040000u) << spread;
        Put32(block.data(), 56, 0x00070000);
        Put32(block.data(), 60, 0x00080000);
        ExchangePreferenceBlock(1, kDocumentPreferenceBlock, block.data());
        EXPECT_EQ(At32(DocPrefs(), spread ? 48 : 144), 0x00070000u) << spread;
        EXPECT_EQ(At32(DocPrefs(), spread ? 44 : 140), 0x00080000u) << spread;
        EXPECT_EQ(At32(DocPrefs(), spread ? 144 : 48), spread ? 0x00030000u : 0x00010000u) << "the other pair stays";
    }
}

TEST_F(PreferenceBlocks, TheDocumentHandlePairMayBeSwappedOrRepeated) {
    OpenDocument();
    const Handle first = AllocateHandleClear(8), second = AllocateHandleClear(12);
    CurrentDocument->printLibraryHandles[0] = first;
    CurrentDocument->printLibraryHandles[1] = second;
    Block block = Get(kDocumentPreferenceBlock, kGeneralPreferenceBlockBytes, 0);
    Put32(block.data(), 128, second);
    Put32(block.data(), 132, first);
    ExchangePreferenceBlock(1, kDocumentPreferenceBlock, block.data());
    const Handle now0 = CurrentDocument->printLibraryHandles[0], now1 = CurrentDocument->printLibraryHandles[1];
    EXPECT_EQ(now0, second);
    EXPECT_EQ(now1, first);
    EXPECT_EQ(GetHandleSize(first), 8) << "a handle the document still holds is not freed";
    EXPECT_EQ(GetHandleSize(second), 12);

    // One handle given for both: the first cell takes it, the handle the
    // second cell held is freed and the cell left empty.
    Put32(block.data(), 128, second);
    Put32(block.data(), 132, second);
    const std::int32_t live = CountLiveHandles();
    ExchangePreferenceBlock(1, kDocumentPreferenceBlock, block.data());
    EXPECT_EQ(GetHandleSize(second), 12);
    EXPECT_EQ(CountLiveHandles(), live - 1) << "the replaced handle is freed";
    EXPECT_EQ(+CurrentDocument->printLibraryHandles[0], second);
    EXPECT_EQ(+CurrentDocument->printLibraryHandles[1], kNoHandle) << "held once";
}

TEST_F(PreferenceBlocks, TheSettingsBlockPaperSizeIsItsLowByteZeroExtended) {
    OpenDocument();
    Put16(Print(), 16, 0x1234);
    Block block = Get(kDocumentSettingsBlock, kDocumentSettingsBlockBytes, 0);
    EXPECT_EQ(block[56], 0x34);
    ExchangePreferenceBlock(1, kDocumentSettingsBlock, block.data());
    EXPECT_EQ(At16(Print(), 16), 0x0034);
}

}  // namespace

namespace {

TEST_F(PreferenceBlocks, TheDefaultBlockSetReachesThePreferencesFile) {
    Block block = Get(kDefaultPreferenceBlock, kGeneralPreferenceBlockBytes, 0);
    Put32(block.data(), 20, 0x00123456);
    Put16(block.data(), 28, At16(block.data(), 28) ^ (1u << 13));  // accents for all caps
    const bool accents = (At16(block.data(), 28) >> 13) & 1;
    ExchangePreferenceBlock(1, kDefaultPreferenceBlock, block.data());

    ForgetPreferenceRecords();
    ClosePreferencesFile(false);
    std::uint8_t isNew = 1;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    EXPECT_EQ(isNew, 0);
    SetCurrentResourceFile(GetPreferencesFileReference());
    ASSERT_TRUE(LoadDefaultDocumentPreferences());
    ASSERT_TRUE(LoadApplicationPreferences());
    EXPECT_EQ(At32(Defaults(), 112), 0x00123456u);
    EXPECT_EQ(((At16(Defaults(), 0) >> 13) & 1) != 0, accents);
}

TEST_F(PreferenceBlocks, DocumentStateBitsGoBackOnlyWhereTheBlocksSaySo) {
    OpenDocument();
    CurrentDocument->windowStateBits = 0;
    CurrentDocument->viewWord = 0;
    CurrentDocument->masterView = 0;
    Block general = Get(kDocumentPreferenceBlock, kGeneralPreferenceBlockBytes, 0);
    // Bit 6 the master view, bit 14 the state word's bit 1, bit 10 only
    // published; bit 0 clear: a printer without PostScript.
    Put16(general.data(), 28, static_cast<std::uint16_t>((At16(general.data(), 28) | 1u << 6 | 1u << 10 | 1u << 14) & ~1u));
    ExchangePreferenceBlock(1, kDocumentPreferenceBlock, general.data());
    EXPECT_EQ(CurrentDocument->masterView, 1);
    EXPECT_EQ(CurrentDocument->windowStateBits, 0x02);
    EXPECT_NE(At32(Print(), 8) & (1u << 14), 0u);
    CurrentDocument->masterView = 0;

    // The settings block's bits of the state words (C bit 1, D bit 6) and C
    // bits 6-7 do not go back.
    Block settings = Get(kDocumentSettingsBlock, kDocumentSettingsBlockBytes, 0);
    const std::vector<std::uint8_t> prefs(DocPrefs(), DocPrefs() + 512);
    Put16(settings.data(), 84, At16(settings.data(), 84) | 1u << 1 | 1u << 6 | 1u << 7);
    Put16(settings.data(), 148, At16(settings.data(), 148) | 1u << 6);
    ExchangePreferenceBlock(1, kDocumentSettingsBlock, settings.data());
    EXPECT_EQ(CurrentDocument->windowStateBits, 0x02);
    EXPECT_EQ(CurrentDocument->viewWord, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(DocPrefs(), DocPrefs() + 512), prefs);
}

TEST_F(PreferenceBlocks, GuideDisplayBitsRedrawLikeTheColours) {
    struct Case {
        int offset;
        std::uint16_t bit;
    } cases[] = {{28, 1u << 12}, {24, 1u << 11}, {26, 1u << 1}, {28, 1u << 3}};
    for (const Case& c : cases) {
        gRedraws = 0;
        Block block = Get(kApplicationPreferenceBlock, kApplicationPreferenceBlockBytes);
        Put16(block.data(), c.offset, At16(block.data(), c.offset) ^ c.bit);
        ExchangePreferenceBlock(1, kApplicationPreferenceBlock, block.data());
        const bool shown = c.bit != (1u << 3);
        EXPECT_EQ(gRedraws, shown ? 1 : 0) << c.offset << " " << std::hex << c.bit;
    }
}

}  // namespace
