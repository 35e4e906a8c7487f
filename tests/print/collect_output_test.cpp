// Collect for Output's registration of picture files: a clashing name made
// from the whole path with no separator left (so the copy stays in the
// destination folder), numbered while it still clashes, within 255 bytes;
// and the path shortening the progress and the new names use.
#include "print/collect_output.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/four_char_code.h"

namespace {

class CollectedPictures : public ::testing::Test {
protected:
    void SetUp() override {
        ClearCollectedPictures();
        CollectState() = 0;
    }
    void TearDown() override { ClearCollectedPictures(); }
    static CollectedPicture At(std::int32_t i) {
        CollectedPicture entry;
        EXPECT_TRUE(GetCollectedPicture(i, &entry));
        return entry;
    }
    static constexpr FourCharCode kTiff = MakeFourCharCode("TIFF");
};

TEST_F(CollectedPictures, TheSecondFileOfANameGetsItsPathWithoutSeparators) {
    AddCollectedPicture(nullptr, 3, "/work/one/a.tif", kTiff, 0);
    AddCollectedPicture(nullptr, 3, "/work/one/a.tif", kTiff, 0);  // the same file: once
    AddCollectedPicture(nullptr, 4, "/work/two/A.TIF", kTiff, 0);  // names compare without case
    ASSERT_EQ(CountCollectedPictures(), 2);
    EXPECT_EQ(At(0).destination, "a.tif");
    EXPECT_EQ(At(0).newName, 0);
    const CollectedPicture second = At(1);
    EXPECT_EQ(second.newName, 1);
    EXPECT_EQ(second.source, "A.TIF");
    EXPECT_EQ(second.destination, "_work_two_A.TIF");
    EXPECT_EQ(second.destination.find('/'), std::string::npos);
    EXPECT_EQ(second.folderPath, "/work/two");
    EXPECT_TRUE(CollectState() & kCollectRenamed) << "the document must be saved with the new links";
}

TEST_F(CollectedPictures, ANameStillClashingIsNumberedAndKeptWithin255Bytes) {
    AddCollectedPicture(nullptr, 1, "/x/a.tif", kTiff, 0);
    AddCollectedPicture(nullptr, 2, "/y/_x_a.tif", kTiff, 0);  // takes the name the next would get
    AddCollectedPicture(nullptr, 1, "/x/a.tif", MakeFourCharCode("EPSF"), 0);  // another file of the name
    ASSERT_EQ(CountCollectedPictures(), 3);
    EXPECT_EQ(At(2).destination, "_x_a.tif1");
    EXPECT_EQ(At(2).counter, 1);

    const std::string deep = "/" + std::string(300, 'd') + "/b.tif";
    AddCollectedPicture(nullptr, 5, "/b.tif", kTiff, 0);
    AddCollectedPicture(nullptr, 6, deep.c_str(), kTiff, 0);
    const CollectedPicture renamed = At(4);
    EXPECT_LE(renamed.destination.size(), kCollectNameLimit);
    EXPECT_EQ(renamed.destination.find('/'), std::string::npos);
}

// A backslash or a colon is a letter of a name: the copy is of that very file.
TEST_F(CollectedPictures, ANameKeepsItsBackslashesAndColons) {
    AddCollectedPicture(nullptr, 1, "/x/b.tif", kTiff, 0);
    AddCollectedPicture(nullptr, 1, "/x/a:b.tif", kTiff, 0);
    AddCollectedPicture(nullptr, 1, "/x/c\\b.tif", kTiff, 0);
    ASSERT_EQ(CountCollectedPictures(), 3);
    EXPECT_EQ(At(1).destination, "a:b.tif");
    EXPECT_EQ(At(1).newName, 0);
    EXPECT_EQ(At(2).destination, "c\\b.tif");
    EXPECT_EQ(At(2).folderPath, "/x");
}

TEST_F(CollectedPictures, OtherFoldersOrTypesAreOtherFiles) {
    AddCollectedPicture(nullptr, 1, "/x/a.tif", kTiff, 7);
    AddCollectedPicture(nullptr, 1, "/x/a.tif", kTiff, 8);
    AddCollectedPicture(nullptr, 1, "/x/a.tif", MakeFourCharCode("EPSF"), 7);
    EXPECT_EQ(CountCollectedPictures(), 3);
}

// Names that differ only in case are two files of one folder: the second
// is collected too, under a name of its own, since the copies would clash
// where case is not told apart.
TEST_F(CollectedPictures, NamesDifferingInCaseAreTwoFilesOfAFolder) {
    AddCollectedPicture(nullptr, 1, "/x/a.tif", kTiff, 0);
    AddCollectedPicture(nullptr, 1, "/x/A.TIF", kTiff, 0);
    ASSERT_EQ(CountCollectedPictures(), 2);
    EXPECT_EQ(At(1).source, "A.TIF");
    EXPECT_EQ(At(1).destination, "_x_A.TIF");
}

TEST(CollectPaths, TruncateWithEllipsis) {
    const struct {
        const char* text;
        std::size_t n;
        const char* expected;
    } cases[] = {{"abcdefgh", 9, "abcdefgh"}, {"abcdefgh", 8, "abcde..."}, {"abcdefgh", 5, "ab..."},
                 {"abcdefgh", 3, "..."},      {"abcdefgh", 2, ".."},        {"", 0, ""}};
    for (const auto& c : cases) {
        std::string text = c.text;
        TruncateWithEllipsis(text, c.n);
        EXPECT_EQ(text, c.expected) << c.text << " " << c.n;
    }
}

TEST(CollectPaths, AbbreviatePathDropsWholeFoldersAfterTheFirst) {
    const struct {
        const char* path;
        std::size_t limit;
        const char* expected;
    } cases[] = {
        {"/home/user/pictures/a.tif", 40, "/home/user/pictures/a.tif"},  // fits
        {"/home/user/pictures/a.tif", 22, "/.../pictures/a.tif"},
        {"/home/user/pictures/a.tif", 12, "/.../a.tif"},
        {"/home/user/pictures/a.tif", 8, "/.../..."},                    // cut at the end at last
        {"volume/one/two/three.tif", 18, ".../.../three.tif"},            // the part before the first "/" goes too
        {"a.tif", 3, "..."},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        AbbreviatePath(path, c.limit);
        EXPECT_EQ(path, c.expected) << c.path << " " << c.limit;
        EXPECT_LE(path.size(), c.limit);
    }
}

}  // namespace
