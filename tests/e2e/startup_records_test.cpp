// What start-up sets up for the rest of the run and the quit clean-up takes
// down again: the work records, the scratch graphics, the geometry and drawing
// records, and the picture memory budget from the machine's memory.
#include "program_fixture.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "editing/marker_glyphs.h"
#include "editing/track_record.h"
#include "files/file_kinds.h"
#include "geometry/geometry_records.h"
#include "model/master_links.h"
#include "model/preference_records.h"
#include "platform/file_manager.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "platform/scratch_graphics.h"
#include "platform/settings.h"
#include "platform/window_offscreen.h"
#include "print/print_records.h"
#include "shell/add_on_files.h"
#include "shell/language_modules.h"
#include "shell/language_switch.h"
#include "shell/main_initialisation.h"
#include "shell/resource_tables.h"
#include "shell/startup_tables.h"
#include "system/locale/locale.h"
#include "system/machine/machine.h"
#include "system/settings/settings.h"
#include "text/shared_drawing_records.h"
#include "text/text_draw_work.h"
#include "typography/hyphenation_methods.h"
#include "typography/language_block.h"
#include "ui/cell_list.h"
#include "ui/file_type_lists.h"
#include "ui/filter_registry.h"
#include "ui/framework.h"
#include "ui/preferences_store.h"
#include "ui/quote_style.h"
#include "ui/system_queries.h"
#include "ui/window_geometry.h"

namespace e2e {
namespace {

using StartupRecordsRun = ProgramTest;

TEST_F(StartupRecordsRun, PresentWhileRunningAndGoneAfterQuit) {
    struct Seen {
        bool block = false, textRecords = false, eps = false, port = false, devices = false;
        bool markers = false, regions = false, purge = false, tables = false;
        std::uint32_t budget = 0;
        std::vector<FourCharCode> openTypes;
        FourCharCode documentByName = 0, textByName = 0;
        int listsBuilt = 0;
        std::int16_t quoteStyle = -1;
        std::vector<int> quoteFolding;
    } seen;
    Rec().onTick = [&](int) {
        seen.block = GetLanguageTableBlock() != nullptr;
        seen.textRecords = GetFirstTextDrawWorkRecord() != nullptr;
        seen.eps = GetPageOutputRecord() != nullptr;
        seen.port = GetScratchPort() != nullptr;
        seen.devices = GetScratchDevice(0) && GetScratchDevice(1) && GetScratchDevice(2);
        seen.markers = GetMarkerPolygon(kMarkerTriangle) != kNoHandle && GetGeometryWorkBuffer() != nullptr;
        seen.regions = GetSharedRegion(2) != 0 && GetGeometryRegion() != 0;
        seen.budget = GetPictureMemoryBudget();
        seen.purge = GetPurgeProcedure() != nullptr;
        seen.quoteStyle = GetQuoteStyle();
        if (const std::uint8_t* block = GetCharacterTableBlock())
            seen.quoteFolding = {block[kQuoteCaseFoldingTable + 0x93], block[kQuoteExactTable + 0x94],
                                 block[kPlainCaseFoldingTable + 0x93], block[kPlainExactTable + 0x94]};
        seen.tables = GetEscapeCodes() != nullptr && GetPageSizeTablePart(1) != nullptr &&
                      GetSpecialCharacterCommands() != nullptr &&
                      GetCompositionAdjustments() != nullptr && GetBitCountTable() != nullptr &&
                      GetLineTemplate(kLineTemplateCount - 1) != kNoHandle &&
                      LoadHyphenationTable(HyphenationTable::kConversion, 0) != kNoHandle;
        // The hyphenation language map of LANG 2: the English variants as U.S. English.
        const std::uint8_t* map = GetHyphenationLanguageMap();
        seen.tables = seen.tables && map != nullptr && map[2] == 0 && map[15] == 0 && map[18] == 1 && map[3] == 3;
        if (FileTypeList* open = GetFileTypeList(610))
            for (std::int32_t i = 0; i < open->Count(); ++i) seen.openTypes.push_back(open->At(i)->mainType);
        for (std::int16_t id : kFileTypeListIds) seen.listsBuilt += GetFileTypeList(id) && GetFileTypeList(id)->Count() > 0;
        seen.documentByName = GetFileTypeFromName("/tmp/Report.ZVD");
        seen.textByName = GetFileTypeFromName("notes.txt");
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(seen.block && seen.textRecords && seen.eps);
    EXPECT_TRUE(seen.port && seen.devices);
    EXPECT_TRUE(seen.markers && seen.regions);
    EXPECT_TRUE(seen.purge);
    EXPECT_TRUE(seen.tables) << "the text, line and hyphenation tables are taken";
    EXPECT_EQ(seen.quoteStyle, 0) << "the preferences' quote style is installed";
    EXPECT_EQ(seen.quoteFolding, (std::vector<int>{'"', '"', 0x93, 0x94}))
        << "its curly quotes fold in the first case-folding and exact tables only";
    EXPECT_EQ(seen.listsBuilt, static_cast<int>(std::size(kFileTypeListIds))) << "no file dialog meets an empty list";
    const FourCharCode kOpenTypes[] = {MakeFourCharCode("ZVD\0"), MakeFourCharCode("ZVT\0"), MakeFourCharCode("ZVL\0"),
                                       MakeFourCharCode("ZVB\0"), MakeFourCharCode("ASV\0")};
    EXPECT_EQ(seen.openTypes, std::vector<FourCharCode>(std::begin(kOpenTypes), std::end(kOpenTypes)));
    EXPECT_EQ(seen.documentByName, MakeFourCharCode("ZVD\0")) << "a file's type follows from its name";
    EXPECT_EQ(seen.textByName, MakeFourCharCode("TXT\0"));
    const std::uint64_t memory = sys::GetPhysicalMemoryBytes();
    ASSERT_GT(memory / 8, 524288u);
    EXPECT_EQ(seen.budget, ComputePictureMemoryBudget(0, memory)) << "an eighth of the machine's memory";

    EXPECT_EQ(GetLanguageTableBlock(), nullptr);
    EXPECT_EQ(GetFirstTextDrawWorkRecord(), nullptr);
    EXPECT_EQ(GetScratchPort(), nullptr);
    EXPECT_EQ(GetMarkerPolygon(kMarkerTriangle), kNoHandle);
    EXPECT_EQ(GetSharedRegion(0), 0u);
    EXPECT_EQ(GetFileTypeList(610), nullptr);
}

TEST_F(StartupRecordsRun, PictureBudgetSetInTheSettings) {
    // Named as text: the program's string table is not loaded before it runs.
    SettingsWriteNumber(0, "Preferences", "MaxTempPicKB", 500);
    ASSERT_EQ(SettingsReadNumber(0, "Preferences", "MaxTempPicKB", 0), 500u);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(GetPictureMemoryBudget(), 500000u);
}

TEST_F(StartupRecordsRun, SubsystemListsAndFrameworkHooksWhileRunning) {
    struct Seen {
        bool masterLists = false, books = false, windowsKeptInside = false;
        std::int16_t masterIndex = 0;
        std::size_t moduleFiles = 1;
        std::vector<std::string> textFilters;
        Fixed factor = 0;
        std::uint16_t displayCompatibility = 0;
        int offscreenContexts = 0;
        HandleHitRecord track{};
        bool lineSampleCells = false, emptyString = false, findChangeEmpty = false, frameworkSwitch = false;
        std::uint8_t dictionary = 0xFF, dictionaryResource = 0;
        bool dictionaryFound = false;
    } seen;
    // The display device's compatibility value in the machine's settings.
    sys::SettingsKey key = 0;
    ASSERT_EQ(sys::CreateSettingsKey(sys::kSettingsLocalMachine, kDisplayDeviceKey, &key), sys::kSettingsOk);
    const std::uint32_t rops = 1;
    ASSERT_EQ(sys::SetSettingsValue(key, "Brush ROPs to BitBlt", sys::kSettingNumber, &rops, 4), sys::kSettingsOk);
    sys::CloseSettingsKey(key);
    Rec().onTick = [&](int) {
        seen.masterLists = GetMasterPageList(0) != kNoHandle && GetMasterPageList(1) != kNoHandle;
        seen.masterIndex = GetMasterPageListIndex();
        seen.books = GetOpenBookList() != kNoHandle && GetHandleSize(GetOpenBookList()) == 0;
        seen.moduleFiles = *AddOnFilesOfEveryLanguage() == kNoHandle ? 0 : 1;
        for (std::int32_t i = 0; i < TextImportFilterList().Count(); ++i)
            seen.textFilters.push_back(TextImportFilterList().At(i)->name);
        // A document window placed far off is brought back inside the MDI client.
        ShortRect far{5000, 5000, 5200, 5300};
        seen.windowsKeptInside = FitRectToClientArea(&far, 1, nullptr, 0) && far.top < 5000 && far.left < 5000;
        seen.factor = GetDisplayFactor();
        seen.displayCompatibility = GetDisplayCompatibilityValue();
        seen.offscreenContexts = CountOffscreenContextSlots();
        seen.track = CurrentTrackRecord();
        seen.lineSampleCells = FindCellKind(kCellLineSample) == &MarkerGlyphCellProc;
        const Handle empty = GetEmptyOneByteString();
        seen.emptyString = empty != kNoHandle && GetHandleSize(empty) == 1 && *DerefHandleAs<std::uint8_t>(empty) == 0;
        const std::uint8_t* block = GetLanguageTableBlock();
        seen.findChangeEmpty = block != nullptr && block[kBlockFindText] == 0 && block[kBlockChangeText] == 0;
        seen.dictionary = GetAuxiliaryDictionarySetting();
        if (const Handle daux = LoadResourceByType(MakeFourCharCode("DAUX"), 1); daux != kNoHandle)
            seen.dictionaryFound = true, seen.dictionaryResource = *DerefHandleAs<std::uint8_t>(daux);
        seen.frameworkSwitch = GetFrameworkPreferenceSwitch();
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(seen.masterLists);
    EXPECT_EQ(seen.masterIndex, -1);
    EXPECT_TRUE(seen.books);
    EXPECT_EQ(seen.moduleFiles, 0u) << "no add-on file in the program folder";
    EXPECT_EQ(seen.textFilters, (std::vector<std::string>{"ASCII Text", "Rich Text Format"}));
    EXPECT_TRUE(seen.windowsKeptInside);
    EXPECT_EQ(seen.factor, ScreenDisplayFactor(GetScreenProperties().pixelsPerInch))
        << "a stored 0 means the screen's own resolution";
    EXPECT_EQ(seen.displayCompatibility, 1) << "read at start-up";
    EXPECT_EQ(seen.offscreenContexts, 3) << "the drawing-state store's context slots";
    EXPECT_EQ(seen.track.subPath, -1) << "the mouse-tracking record starts on nothing";
    EXPECT_EQ(seen.track.pointIndex, -1);
    EXPECT_EQ(seen.track.part, 2);
    EXPECT_EQ(seen.track.item, kNoHandle);
    EXPECT_TRUE(seen.lineSampleCells) << "list cells of kind tarr draw marker glyphs";
    EXPECT_TRUE(seen.emptyString);
    EXPECT_TRUE(seen.findChangeEmpty);
    ASSERT_TRUE(seen.dictionaryFound) << "DAUX 1 is there while the program runs";
    EXPECT_EQ(seen.dictionary, seen.dictionaryResource) << "DAUX 1's first byte";
    EXPECT_TRUE(seen.frameworkSwitch) << "bit 1 of the default preferences' word at byte 24 (0x033F)";
    EXPECT_EQ(GetEmptyOneByteString(), kNoHandle) << "freed at quit";

    EXPECT_EQ(GetMasterPageList(0), kNoHandle);
    EXPECT_EQ(GetOpenBookList(), kNoHandle);
    EXPECT_EQ(CountOffscreenContextSlots(), 0);
    ShortRect far{5000, 5000, 5200, 5300};
    EXPECT_FALSE(FitRectToClientArea(&far, 1, nullptr, 0)) << "no client area once the frame is gone";
}

// A system number format with the decimal comma: measurements are written with
// the comma, and the default document preferences record it; the period again
// under a locale of the period.
TEST_F(StartupRecordsRun, TheSystemsDecimalSeparatorIsTheMeasurementsOne) {
    setenv("LOCPATH", VENNAR_BINARY_DIR "/test-locales", 1);
    struct Case { const char* locale; char separator; bool commaFlag; };
    const Case cases[] = {{"de_DE.UTF-8", ',', true}, {"en_US.UTF-8", '.', false}};
    for (const Case& c : cases) {
        if (!sys::SelectUserLocale(c.locale)) {
            sys::SelectUserLocale("");
            GTEST_SKIP() << "locale " << c.locale << " is not available";
        }
        char separator = 0;
        std::string text;
        std::uint16_t flags = 0xFFFF;
        Rec().onTick = [&](int) {
            if (const std::uint8_t* record = GetLanguageCharacterRecord()) separator = static_cast<char>(record[5]);
            char buffer[kMeasurementTextSize];
            text = MeasurementToText(kUnitPoints, IntToFixed(3) / 2, buffer);
            if (const DocumentPreferences* defaults = GetDefaultDocumentPreferences()) flags = defaults->layoutFlags;
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        };
        EXPECT_EQ(Run(), 0) << c.locale;
        EXPECT_EQ(separator, c.separator) << c.locale;
        EXPECT_EQ(text, std::string("1") + c.separator + "5 pt") << c.locale;
        EXPECT_EQ((flags & 0x0001) != 0, c.commaFlag) << c.locale;
    }
    sys::SelectUserLocale("");
}

// The interface language kept in the preferences file: a first start stores
// the one it chose; a stored language without a module gives way to the
// program's own, which is stored in its place.
TEST_F(StartupRecordsRun, TheInterfaceLanguageIsKeptValidInThePreferencesFile) {
    auto storedLanguage = [] {
        std::int16_t value = -2;
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        Handle language = LoadResourceFromCurrentFile(MakeFourCharCode("LANG"), 1);
        if (language != kNoHandle && GetHandleSize(language) >= 2) std::memcpy(&value, DerefHandle(language), 2);
        SetCurrentResourceFile(current);
        return value;
    };
    std::int16_t stored = -2, inUse = -3, program = -4;
    Rec().onTick = [&](int) {
        stored = storedLanguage();
        inUse = GetInterfaceLanguage();
        program = GetProgramLanguage();
        // A language the program has no module for.
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        Handle language = LoadResourceFromCurrentFile(MakeFourCharCode("LANG"), 1);
        ASSERT_NE(language, kNoHandle);
        const std::int16_t none = 77;
        std::memcpy(DerefHandle(language), &none, 2);
        MarkResourceChanged(language);
        SetCurrentResourceFile(current);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_NE(stored, -1) << "the choice is stored, not the template's -1";
    EXPECT_EQ(stored, inUse);
    ASSERT_EQ(GetLanguageModuleIndex(77), 0u);
    Rec().onTick = [&](int) {
        stored = storedLanguage();
        inUse = GetInterfaceLanguage();
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(inUse, program);
    EXPECT_EQ(stored, program);
}

}  // namespace
}  // namespace e2e
