#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "geometry/paths/path_record.h"
#include "path_test_support.h"

namespace {

Handle MixedPath() {
  Handle path = NewOpenPath();
  FixedPoint a{Pt(1), Pt(2)}, b{Pt(-3), Pt(40)}, c{0x12345, -0x6789A};
  AddBezierSubPath(path, {a, a, b, b, c, c, c, a, a}, true);
  AddPolygonSubPath(path, {a, b, c, a});
  PathRemovePoint(path, 1, 1);  // spare bytes after a sub-path
  FixedRect ignored;
  GetPathBounds(path, &ignored);
  return path;
}

TEST(PathByteOrder, RoundTripIsIdentical) {
  Handle path = MixedPath();
  std::vector<uint8_t> before = PathBytes(path);
  ASSERT_EQ(SwapPathRecordForWriting(path), 0);
  std::vector<uint8_t> foreign = PathBytes(path);
  EXPECT_NE(foreign, before);
  // The header's count is stored big end first in the other order.
  EXPECT_EQ(foreign[2], 0);
  EXPECT_EQ(foreign[3], 2);
  ASSERT_EQ(SwapPathRecord(path), 0);
  EXPECT_EQ(PathBytes(path), before);
  // Flag bytes are not converted.
  SubPathRecord* sp = PathSubPath(path, 0);
  EXPECT_EQ(SubPathFlagBytes(sp)[0], kStraightSegmentFlag);
  FreeHandle(path);
}

// Damaged records, as a file or a module might hand them over.
TEST(PathValidation, DamagedRecordsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"shorter than the header", [](std::vector<uint8_t>& d) { d.resize(12); }},
      {"negative count", [](std::vector<uint8_t>& d) { d[3] = 0x80; }},
      {"count beyond the table", [](std::vector<uint8_t>& d) { d[2] = 0x40; }},
      {"offset past the end", [](std::vector<uint8_t>& d) { std::memset(&d[20], 0x7F, 4); }},
      {"offset inside the table", [](std::vector<uint8_t>& d) { d[20] = 4; d[21] = 0; d[22] = 0; d[23] = 0; }},
      {"misaligned offset", [](std::vector<uint8_t>& d) { d[24] += 2; }},
      {"sub-paths out of order", [](std::vector<uint8_t>& d) { std::memcpy(&d[24], &d[20], 4); }},
      {"point count past the end", [](std::vector<uint8_t>& d) { d[28 + 3] = 0x70; }},
      {"negative point count", [](std::vector<uint8_t>& d) { d[28 + 3] = 0xFF; }},
      {"Bezier count not in triples", [](std::vector<uint8_t>& d) { d[28 + 2] += 1; }},
      {"flag bytes past the end", [](std::vector<uint8_t>& d) { d.resize(d.size() - 4 - 8 * 3 - 20 + 4); }},
  };
  Handle good = MixedPath();
  ASSERT_EQ(ValidatePathRecord(good), 0);
  std::vector<uint8_t> bytes = PathBytes(good);
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = bytes;
    c.damage(damaged);
    Handle h = AllocateHandle(static_cast<int32_t>(damaged.size()));
    std::memcpy(DerefHandle(h), damaged.data(), damaged.size());
    EXPECT_EQ(ValidatePathRecord(h), kPathRecordDamaged) << c.name;
    EXPECT_EQ(SwapPathRecordForWriting(h), kPathRecordDamaged) << c.name;
    EXPECT_EQ(std::memcmp(DerefHandle(h), damaged.data(), damaged.size()), 0) << c.name;
    FreeHandle(h);
  }
  FreeHandle(good);
}

}  // namespace
