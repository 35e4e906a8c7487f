#include <gtest/gtest.h>

#include <cstring>

#include "ui/file_dialogs.h"
#include "ui/filter_registry.h"

namespace {

FilterCaller gCaller{};
bool gHasCaller = false;

bool TestCaller(FilterCaller* caller) {
    if (!gHasCaller) return false;
    *caller = gCaller;
    return true;
}

class FilterRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFilterLists("ASCII Text;TXT;txt", "Rich Text Format;RTF;rtf");
        SetFilterCallerHook(TestCaller);
        gHasCaller = false;
    }
    void TearDown() override { SetFilterCallerHook(nullptr); }
    static void CallAs(std::int16_t module, std::uint16_t kind) {
        gCaller = {module, kind};
        gHasCaller = true;
    }
    const FourCharCode kTxt = MakeFourCharCode("TXT\0");
    const FourCharCode kRtf = MakeFourCharCode("RTF\0");
    const FourCharCode kWord = MakeFourCharCode("DOC ");
};

// File-type entries and dialog replies are packed records: a check takes its
// values by reference, so their wider members are copied out first (T{...}).
TEST_F(FilterRegistry, TextImportTakesOverAddsRenamesAndRefuses) {
    struct Step {
        std::int16_t module;
        std::uint16_t kind;
        FourCharCode type;
        const char* name;
        std::int32_t result;
    };
    const Step steps[] = {
        {3, 2, kTxt, "Old text", 0},           // an older module may not take a built-in entry
        {3, 4, kTxt, "Better text", 1},        // a current one takes it over
        {5, 4, kTxt, "Other text", 0},         // only once
        {3, 4, kWord, "Word", 1},              // a new type is appended
        {3, 4, kWord, "Word 2", -1},           // the same module renames it
        {5, 4, kWord, "Not mine", 0},          // another module is refused
        {5, 4, kWord, nullptr, 0},
    };
    for (const Step& s : steps) {
        CallAs(s.module, s.kind);
        EXPECT_EQ(RegisterTextImportFilter(s.type, s.name, 0x36), s.result) << (s.name ? s.name : "null");
    }
    FileTypeList& list = TextImportFilterList();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_STREQ(list.At(0)->name, "ASCII Text");  // taken over, not renamed
    EXPECT_EQ(list.At(0)->moduleIndex, 3);
    EXPECT_EQ(std::uint32_t{list.At(0)->flags}, 0x36u);
    EXPECT_EQ(list.At(1)->moduleIndex, -1);
    EXPECT_STREQ(list.At(2)->name, "Word 2");
    EXPECT_EQ(list.At(2)->moduleIndex, 3);

    gHasCaller = false;  // nobody is calling: refused
    EXPECT_EQ(RegisterTextImportFilter(MakeFourCharCode("WPD "), "Anyone", 0), 0);
}

TEST_F(FilterRegistry, ImportFlagsOfferTheTypeInTheOpenDialog) {
    struct Case {
        std::uint16_t kind;
        const char type[5];
        std::uint32_t flags;
        bool offered;
    } const cases[] = {
        {4, "AAA ", 0x02, true}, {4, "BBB ", 0x01, false}, {2, "CCC ", 0x01, true},
        {2, "VTG ", 0x01, false}, {2, "DDD ", 0x40, false}, {2, "EEE ", 0x20, true},
    };
    CallAs(7, 0);
    for (const Case& c : cases) {
        gCaller.moduleKind = c.kind;
        ASSERT_EQ(RegisterTextImportFilter(MakeFourCharCode(c.type), c.type, c.flags), 1);
        EXPECT_EQ(FindFileTypeInList(&OpenableFileTypeList(), MakeFourCharCode(c.type)), c.offered) << c.type;
    }
}

TEST_F(FilterRegistry, RichTextExportTakenOverOnlyWhileImportHasItsEntry) {
    CallAs(4, 4);
    EXPECT_EQ(RegisterTextExportFilter(MakeFourCharCode("VNAR"), kRtf, "RTF out", 0x08000000), 1);
    EXPECT_EQ(TextExportFilterList().At(1)->moduleIndex, 4);
    EXPECT_EQ(FourCharCode{TextExportFilterList().At(1)->creator}, MakeFourCharCode("VNAR"));

    ResetFilterLists("ASCII Text;TXT;txt", nullptr);  // an import list without its rich-text entry
    AddFileTypeEntries(&TextExportFilterList(), {"Rich Text Format;RTF;rtf"});
    ASSERT_EQ(TextImportFilterList().Count(), 1);
    EXPECT_EQ(RegisterTextExportFilter(0, kRtf, "RTF out", 0), 0);  // the host's entry is another's type
    EXPECT_EQ(TextExportFilterList().At(1)->moduleIndex, -1);
}

TEST_F(FilterRegistry, PictureFiltersAndTheirExtensionsReachTheDialogs) {
    const FourCharCode tiff = MakeFourCharCode("TIFF");
    EXPECT_TRUE(RegisterPictureImportFilter(2, "TIFF", tiff, 1));
    EXPECT_TRUE(RegisterPictureImportFilter(2, "Tagged Image", tiff, 1));  // renamed, not added twice
    EXPECT_FALSE(RegisterPictureImportFilter(2, "", tiff, 1));
    ASSERT_EQ(PictureImportFilterList().Count(), 1);
    EXPECT_STREQ(PictureImportFilterList().At(0)->name, "Tagged Image");
    EXPECT_EQ(PictureImportFilterList().At(0)->moduleIndex, 2);

    EXPECT_TRUE(AddImportFilterExtension(tiff, MakeFourCharCode("TIF ")));
    EXPECT_TRUE(AddImportFilterExtension(tiff, MakeFourCharCode("tiff")));
    EXPECT_TRUE(AddImportFilterExtension(tiff, MakeFourCharCode("TIF ")));  // known already: kept once
    EXPECT_FALSE(AddImportFilterExtension(MakeFourCharCode("JPEG"), MakeFourCharCode("JPG ")));
    EXPECT_EQ(PictureImportFilterList().At(0)->furtherTypeCount, 2);

    const auto filters = BuildFileFilters(&PictureImportFilterList(), nullptr);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].patterns, "*.tif;*.tiff");
    EXPECT_EQ(FileTypeForName(&PictureImportFilterList(), "/tmp/scan.TIF"), tiff);
}

}  // namespace
