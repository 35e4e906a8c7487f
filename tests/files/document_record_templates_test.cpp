// The byte-order templates of the document's table records: a record stored
// by the other platform (big-endian fields at their offsets, the name
// length-prefixed in its character set) reads back into the native record
// with every field and the name right, record after record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/resource_manager.h"
#include "record_fields.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

using stored::Bytes;

class DocumentRecordTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::ReopenProgramResources());
    }
    void TearDown() override { CloseAllResourceFiles(); }
};

std::uint32_t Native(const Bytes& b, std::size_t at, int width) {
    if (width == 1) return b[at];
    if (width == 2) {
        std::uint16_t v;
        std::memcpy(&v, &b[at], 2);
        return v;
    }
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

std::vector<fields::RecordMap> AllRecords() {
    std::vector<fields::RecordMap> maps = fields::CurrentRecords();
    for (const fields::RecordMap& m : fields::OlderRecords()) maps.push_back(m);
    return maps;
}

TEST_F(DocumentRecordTemplates, RecordsOfTheOtherByteOrderReadIntoTheNativeRecord) {
    const stored::Layout big(true, 4), little(false, 4);
    for (const fields::RecordMap& m : AllRecords()) {
        SCOPED_TRACE(m.what + std::string(" ") + std::to_string(m.templateId));
        // Three records back to back: the template starts again for each. A
        // name after the record stays length-prefixed here (the reader makes
        // it NUL-terminated), so those records go without one.
        const std::string names[3] = {m.nameAfter ? "" : "Caf\xE4 Body", m.nameAfter ? "" : std::string(63, 'N'), ""};
        Bytes table, expected;
        const std::size_t stride = fields::Record(little, false, m, 0, "").size();
        const int records = m.single ? 1 : 3;
        for (int r = 0; r < records; r++) {
            const Bytes stored = fields::Record(big, true, m, r, names[r]);
            table.insert(table.end(), stored.begin(), stored.end());
            const Bytes native = fields::Record(little, false, m, r, names[r]);
            expected.insert(expected.end(), native.begin(), native.end());
        }
        // A path after a single record stays as the file has it.
        const Bytes after = {3, 'a', ':', 'b'};
        if (m.single) {
            table.insert(table.end(), after.begin(), after.end());
            expected.insert(expected.end(), after.begin(), after.end());
        }
        ASSERT_EQ(SwapRecordByTemplate(table.data(), m.templateId, static_cast<std::int32_t>(table.size()), kFromFileForm), 1);
        for (int r = 0; r < records; r++) {
            const std::size_t base = stride * static_cast<std::size_t>(r);
            for (std::size_t f = 0; f < m.fields.size(); f++) {
                const fields::Field& field = m.fields[f];
                EXPECT_EQ(Native(table, base + field.at, field.width), fields::ValueOf(field, f, r))
                    << "record " << r << " offset " << field.at;
            }
            for (const std::size_t at : {m.nameAt, m.secondNameAt}) {
                if (at < m.size) {
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&table[base + at])), names[r])
                        << "record " << r << " name at " << at;
                }
            }
        }
        // Nothing outside the fields and the name is moved either.
        EXPECT_EQ(table, expected);
    }
}

// Writing is the inverse: a native record taken to the file's form and back
// is the record again.
TEST_F(DocumentRecordTemplates, WritingAndReadingAgainGivesTheRecord) {
    const stored::Layout little(false, 4);
    for (const fields::RecordMap& m : AllRecords()) {
        SCOPED_TRACE(m.what);
        Bytes record = fields::Record(little, false, m, 1, m.nameAfter ? "" : "Caf\xE4");
        const Bytes native = record;
        ASSERT_EQ(SwapRecordByTemplate(record.data(), m.templateId, static_cast<std::int32_t>(record.size()), kToFileForm), 1);
        EXPECT_NE(record, native);
        ASSERT_EQ(SwapRecordByTemplate(record.data(), m.templateId, static_cast<std::int32_t>(record.size()), kFromFileForm), 1);
        EXPECT_EQ(record, native);
    }
}

}  // namespace
