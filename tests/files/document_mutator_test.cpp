// The document fuzz target's changes keep a file's prefix, block links and
// run lengths, in either byte order, and change something each time.
#include "../fuzz/document_mutator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> CorpusFile(const char* name) {
    const auto path = std::filesystem::path(VENNAR_SOURCE_DIR) / "tests/fuzz/corpus/document_file" / name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DocumentMutator, ChangesFieldsAndKeepsTheBlockStructure) {
    for (const char* name : {"ii.zvd", "mm.zvd", "rich.zvd"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> original = CorpusFile(name);
        ASSERT_GT(original.size(), 512u);
        for (unsigned seed = 1; seed <= 500; ++seed) {
            std::vector<std::uint8_t> data = original;
            document_mutator::FieldMutator mutator(seed);
            ASSERT_TRUE(mutator.Mutate(data.data(), data.size()));
            std::size_t changed = 0;
            for (std::size_t i = 0; i < data.size(); ++i) {
                if (data[i] == original[i]) continue;
                ++changed;
                ASSERT_FALSE(document_mutator::Kept(i)) << "byte " << i << " of seed " << seed;
            }
            EXPECT_GT(changed, 0u) << seed;
        }
    }
}

}  // namespace
