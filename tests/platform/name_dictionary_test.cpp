#include "platform/name_dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(Handle d) {
    std::vector<std::string> names;
    char buffer[64];
    for (std::uint16_t i = 0; i < CountNames(d); ++i) {
        EXPECT_TRUE(GetNameAt(d, i, buffer, sizeof buffer));
        names.push_back(buffer);
    }
    return names;
}

TEST(NameDictionary, SortedByLetterWithoutRegardToCase) {
    std::int32_t handles = CountLiveHandles();
    Handle d = NewNameDictionary();
    bool added = false;
    for (const char* name : {"delta", "Alpha", "charlie", "bravo", "Beta", "9lives", "zulu", "_under"})
        LookupOrAddName(d, name, true, &added);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"Alpha", "Beta", "bravo", "charlie", "delta", "9lives", "_under", "zulu"}));
    EXPECT_EQ(LookupOrAddName(d, "ALPHA", true, &added), 0) << "alpha and Alpha are one entry";
    EXPECT_FALSE(added);
    EXPECT_EQ(LookupOrAddName(d, "9lives", false, &added), 5) << "a digit is in the Z bucket";
    EXPECT_EQ(LookupOrAddName(d, "echo", false, &added), kNameNotFound);
    EXPECT_FALSE(added);
    EXPECT_EQ(LookupOrAddName(d, "Bob", true, &added), 2);
    EXPECT_TRUE(added);
    EXPECT_EQ(LookupOrAddName(d, "zulu", false, nullptr), 8) << "later letters moved up";
    EXPECT_EQ(RemoveNameAt(d, 0), 0);
    EXPECT_EQ(LookupOrAddName(d, "zulu", false, nullptr), 7);
    EXPECT_EQ(RemoveNameAt(d, 50), kNameNotFound);
    // Walks by index after changes read the changed dictionary, not a
    // remembered position in the old one.
    EXPECT_EQ(Names(d), (std::vector<std::string>{"Beta", "Bob", "bravo", "charlie", "delta", "9lives", "_under", "zulu"}));
    char one[16];
    ASSERT_TRUE(GetNameAt(d, 6, one, sizeof one));
    EXPECT_EQ(RemoveNameAt(d, 3), 3);
    ASSERT_TRUE(GetNameAt(d, 6, one, sizeof one));
    EXPECT_STREQ(one, "zulu");
    EXPECT_EQ(LookupOrAddName(d, "charlie", true, &added), 3);
    ASSERT_TRUE(GetNameAt(d, 4, one, sizeof one));
    EXPECT_STREQ(one, "delta");
    EXPECT_EQ(CountNames(d), 8);
    FailAllocationsAfter(0, -1);
    std::string longName(300, 'q');  // needs a larger block
    EXPECT_EQ(LookupOrAddName(d, longName.c_str(), true, &added), kNameNotFound);
    StopFailingAllocations();
    EXPECT_EQ(CountNames(d), 8) << "a dictionary that cannot grow is unchanged";
    // A damaged dictionary answers nothing.
    ResizeHandle(d, 20);
    EXPECT_EQ(LookupOrAddName(d, "Alpha", true, &added), kNameNotFound);
    FreeHandle(d);
    EXPECT_EQ(CountLiveHandles(), handles);
}

}  // namespace
