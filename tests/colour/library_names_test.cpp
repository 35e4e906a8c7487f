#include "colour/library_names.h"

#include "colour_fixture.h"

namespace {

using LibraryNameTest = ColourTest;

TEST_F(LibraryNameTest, AbbreviatedLibraryNamesAreExpandedOnce) {
    struct Case {
        const char* name;
        bool expanded;
        const char* shortForm;
        const char* longForm;
    };
    const Case cases[] = {
        {"PANTONE Wm Gy 5 CV", true, "PANTONE Warm Gray 5 CV", "PANTONE Warm Gray 5 CVC"},
        {"PANTONE Pro Mag C", true, "PANTONE Process Magenta ", "PANTONE Process Magenta C"},
        {"PANTONE Process Blue C", true, "PANTONE Process Blue ", "PANTONE Process Blue C"},
        {"PANTONE  Ref Blue", true, "PANTONE  Reflex Blue", "PANTONE  Reflex Blue"},
        {"PANTONE", false, "", ""},
        {"Pantone Wm Gy 5", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shortForm, longForm;
        EXPECT_EQ(ExpandLibraryColorName(c.name, &shortForm, &longForm), c.expanded);
        EXPECT_EQ(shortForm, c.shortForm);
        EXPECT_EQ(longForm, c.longForm);
    }
}

}  // namespace
