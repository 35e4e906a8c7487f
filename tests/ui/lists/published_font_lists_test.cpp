// Font name and font reference lists in the host's and the published form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/published_font_lists.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Handle HandleOf(const Bytes& b) {
    Handle h = kNoHandle;
    CopyBytesToNewHandle(b.data(), &h, static_cast<std::int32_t>(b.size()));
    return h;
}
Bytes BytesOf(Handle h) {
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return Bytes(p, p + GetHandleSize(h));
}
void Add(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

TEST(PublishedFontLists, NameListsLoseAndRegainTheScriptCode) {
    Bytes internal{2, 0, 0x05, 0x00, 0, 0};
    Add(internal, "Arial");
    Add(internal, "ArialMT");
    internal.insert(internal.end(), {0x00, 0x44, 3, 0});
    Add(internal, "Mincho");
    Add(internal, "M");
    Bytes published{2, 0, 0x05, 0x00};
    Add(published, "Arial");
    Add(published, "ArialMT");
    published.insert(published.end(), {0x00, 0x44});
    Add(published, "Mincho");
    Add(published, "M");

    Handle source = HandleOf(internal), out = HandleOf({0});
    ASSERT_EQ(PublishFontNameList(source, out), 0);
    EXPECT_EQ(BytesOf(out), published);
    Handle back = HandleOf({0});
    ASSERT_EQ(FontNameListFromPublished(out, back), 0);
    EXPECT_EQ(BytesOf(back), internal);  // script 3 worked out from 0x4400
    EXPECT_EQ(FontScriptOfId(0x3FFF), 0);
    EXPECT_EQ(FontScriptOfId(-5), 0);
    EXPECT_EQ(FontScriptOfId(0x4000 + 0x200), 2);

    Bytes broken = published;
    broken.pop_back();  // the last name has no end
    Handle bad = HandleOf(broken);
    EXPECT_EQ(FontNameListFromPublished(bad, back), -50);
    EXPECT_EQ(BytesOf(back), internal);
    for (Handle h : {source, out, back, bad}) FreeHandle(h);
}

TEST(PublishedFontLists, ReferenceListPositionsMoveByTwiceTheirIndex) {
    Bytes list(12, 0xAA);
    for (std::uint16_t position : {10, 50, 100}) {
        list.insert(list.end(), {1, 2, static_cast<std::uint8_t>(position), static_cast<std::uint8_t>(position >> 8)});
        list.insert(list.end(), 10, 7);
        Add(list, "a");
        Add(list, "bb");
        Add(list, "");
    }
    Handle h = HandleOf(list);
    ASSERT_EQ(PublishFontRefList(h), 0);
    const Bytes published = BytesOf(h);
    const std::size_t entry = 4 + 10 + 2 + 3 + 1;
    EXPECT_EQ(published[12 + 2], 10);
    EXPECT_EQ(published[12 + entry + 2], 48);
    EXPECT_EQ(published[12 + 2 * entry + 2], 96);
    ASSERT_EQ(FontRefListFromPublished(h), 0);
    EXPECT_EQ(BytesOf(h), list);
    Bytes cut(list.begin(), list.end() - 3);  // the last entry's strings run off the end
    Handle bad = HandleOf(cut);
    EXPECT_EQ(PublishFontRefList(bad), -50);
    EXPECT_EQ(BytesOf(bad), cut);
    FreeHandle(h);
    FreeHandle(bad);
}

}  // namespace
