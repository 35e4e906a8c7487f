// The pane state around traced paths: the current pane, its type check and
// the embedded path names of the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geometry/convert/trace_panes.h"
#include "platform/memory.h"

namespace {

class TracePanesTest : public ::testing::Test {
protected:
  void TearDown() override {
    DisposeHandleAndClear(&CurrentTracePanes().embeddedPathNames);
    CurrentTracePanes() = {0, {0, 0, 0}, {0, 0, 0}, nullptr, 0, kNoHandle, -1};
  }
  // Entries as the picture code collects them: each name padded to an even
  // length, then the path's offset and length.
  static Handle Names(const std::vector<std::string>& names, std::vector<std::int32_t>* offsets = nullptr) {
    std::vector<char> bytes;
    for (const std::string& name : names) {
      if (offsets) offsets->push_back(static_cast<std::int32_t>(bytes.size()));
      bytes.insert(bytes.end(), name.begin(), name.end());
      bytes.push_back(0);
      if (bytes.size() % 2) bytes.push_back(0);
      bytes.insert(bytes.end(), 8, 0);
    }
    Handle h = AllocateHandle(static_cast<std::int32_t>(bytes.size()));
    std::memcpy(DerefHandle(h), bytes.data(), bytes.size());
    return h;
  }
};

TEST_F(TracePanesTest, ThePaneTypeCheckFollowsTypeSecondValueAndFlag) {
  struct Case {
    bool runaround;
    std::int16_t type, second;
    std::uint8_t flags;
    bool served;
  };
  const Case cases[] = {
      {true, 1, 0, 0x02, true},   {true, 2, 0, 0, false},    {true, 2, 1, 0x02, true},
      {true, 3, 1, 0x02, false},  {true, 3, 1, 0, true},     {true, 0, 1, 0x01, true},
      {false, 0, 0, 0x02, true},  {false, 1, 0, 0x02, true}, {false, 2, 0, 0, false},
      {false, 2, 1, 0x02, true},  {false, 8, 1, 0x02, false}, {false, 8, 1, 0x04, true},
      {false, 8, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.runaround ? "runaround" : "clipping") << " type " << c.type << " second "
                                    << c.second << " flags " << int(c.flags));
    if (c.runaround) SelectRunaroundPane();
    else SelectClippingPane();
    *CurrentTracePanes().current = {c.type, c.second, c.flags};
    EXPECT_EQ(CheckPaneType(), c.served);
  }
  // Each pane keeps its own settings: the other pane's are as they were.
  SelectRunaroundPane();
  *CurrentTracePanes().current = {1, 0, 0};
  SelectClippingPane();
  *CurrentTracePanes().current = {8, 0, 0};
  EXPECT_FALSE(CheckPaneType());
  SelectRunaroundPane();
  EXPECT_TRUE(CheckPaneType());
}

TEST_F(TracePanesTest, TheClippingPathIsFoundAmongTheEmbeddedNames) {
  TracePanes& panes = CurrentTracePanes();
  EXPECT_FALSE(HasEmbeddedPathList());
  EXPECT_EQ(FillEmbeddedPathList(5, false), 0);
  std::vector<std::int32_t> offsets;
  panes.embeddedPathNames = Names({"Outline", "Hair", "Path 3"}, &offsets);
  panes.embeddedPathCount = 3;
  EXPECT_TRUE(HasEmbeddedPathList());
  panes.clipNameOffset = -1;
  EXPECT_EQ(FillEmbeddedPathList(5, false), 0) << "the picture has no clipping path";
  for (int i = 0; i < 3; ++i) {
    panes.clipNameOffset = offsets[i];
    EXPECT_EQ(FillEmbeddedPathList(5, false), i + 1);
  }
  // A count beyond the entries the handle holds reads no further.
  panes.embeddedPathCount = 9;
  EXPECT_EQ(FillEmbeddedPathList(5, false), 3);
}

}  // namespace
