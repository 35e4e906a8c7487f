// Quote styles fold their curly quotes to the straight ones in the character
// tables and give the previous style's characters back.
#include <cstdint>
#include <vector>

#include "tests/ui/lists/framework_fixture.h"
#include "ui/quote_style.h"

namespace {

class QuoteStyleTest : public ListsFrameworkTest {
protected:
    void SetUp() override {
        ListsFrameworkTest::SetUp();
        block_.assign(kQuoteTableBlockSize, 0);
        for (int c = 0; c < 256; ++c) {
            block_[c] = static_cast<std::uint8_t>(0x40 | (c & 0x3F));   // a class of its own
            block_[256 + c] = block_[512 + c] = static_cast<std::uint8_t>(c ^ 0x01);  // a folding of its own
            block_[768 + c] = block_[1024 + c] = static_cast<std::uint8_t>(c);
        }
        original_ = block_;
        InstallQuoteTables(block_.data());
    }
    void TearDown() override {
        InstallQuoteTables(nullptr);
        ListsFrameworkTest::TearDown();
    }
    // Class, quote case-folding and quote exact entry of a character.
    std::vector<int> Entry(int c) const {
        return {block_[kCharacterClassTable + c], block_[kQuoteCaseFoldingTable + c], block_[kQuoteExactTable + c]};
    }
    std::vector<int> Folded(int straight) const { return {original_[straight], straight, straight}; }
    std::vector<int> Own(int c) const { return {original_[c], original_[kQuoteCaseFoldingTable + c], c}; }
    std::vector<std::uint8_t> block_, original_;
};

TEST_F(QuoteStyleTest, AStyleFoldsItsQuotesAndTheNextGivesThemBack) {
    ASSERT_TRUE(SetQuoteStyle(0));  // 0x93 0x94 0x91 0x92
    EXPECT_EQ(Entry(0x93), Folded('"'));
    EXPECT_EQ(Entry(0x94), Folded('"'));
    EXPECT_EQ(Entry(0x91), Folded('\''));
    EXPECT_EQ(Entry(0x92), Folded('\''));
    EXPECT_EQ(Entry(0xAB), Own(0xAB));

    ASSERT_TRUE(SetQuoteStyle(3));  // 0xAB 0xBB 0x91 0x92
    EXPECT_EQ(Entry(0x93), Own(0x93));
    EXPECT_EQ(Entry(0x94), Own(0x94));
    EXPECT_EQ(Entry(0xAB), Folded('"'));
    EXPECT_EQ(Entry(0xBB), Folded('"'));
    EXPECT_EQ(Entry(0x92), Folded('\''));  // shared by both styles: still folded
    EXPECT_EQ(GetQuoteStyle(), 3);
    EXPECT_EQ(GetQuoteCharacters().openDouble, 0xAB);
    // The plain pair, the second case-folding and exact tables, is never touched.
    for (int c = 0; c < 256; ++c) {
        ASSERT_EQ(block_[kPlainCaseFoldingTable + c], original_[kPlainCaseFoldingTable + c]) << c;
        ASSERT_EQ(block_[kPlainExactTable + c], original_[kPlainExactTable + c]) << c;
    }

    const std::vector<std::uint8_t> before = block_;
    EXPECT_FALSE(SetQuoteStyle(5));
    EXPECT_FALSE(SetQuoteStyle(-1));
    EXPECT_EQ(block_, before);
    EXPECT_EQ(GetQuoteStyle(), 3);
}

}  // namespace
