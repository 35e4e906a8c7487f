// Dragging data out to the desktop: what the drag offers other programs (a
// PNG of the picture, the picture's file as a URI), and a drag where no
// desktop takes part, which ends at once as cancelled.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "system/display/display.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"
#include "system/dragdrop/desktop_drag.h"
#include "system/ole/drag_drop.h"
#include "system/ole/global_memory.h"

namespace {

// Width and height from a PNG's header chunk; {-1, -1} when it is none.
std::pair<int, int> PngSize(const std::vector<std::uint8_t>& png) {
    static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 24 || std::memcmp(png.data(), kSignature, 8) != 0 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        return {-1, -1};
    auto be = [&](std::size_t at) { return int(png[at]) << 24 | int(png[at + 1]) << 16 | int(png[at + 2]) << 8 | int(png[at + 3]); };
    return {be(16), be(20)};
}

std::vector<std::uint8_t> Dib(std::int32_t w, std::int32_t h) {
    sys::BitmapInfoHeader header;
    header.width = w;
    header.height = h;
    header.bitCount = 24;
    std::vector<std::uint8_t> d(sizeof header);
    std::memcpy(d.data(), &header, sizeof header);
    d.resize(sizeof header + sys::DibRowBytes(w, 24) * static_cast<std::size_t>(h), 0x40);
    return d;
}

TEST(DesktopDrag, AFileIsNamedAsAnEscapedUri) {
    const struct {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/home/ann/red picture.bmp", "file:///home/ann/red%20picture.bmp\r\n"},
        {"/tmp/50%_\xC3\xA9t\xC3\xA9.tif", "file:///tmp/50%25_%C3%A9t%C3%A9.tif\r\n"},
        {"/a/b#c?d", "file:///a/b%23c%3Fd\r\n"},
        {"relative/name.bmp", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sys::FileUriList(c.path), c.uri) << c.path;
}

TEST(DesktopDrag, APictureIsOfferedAsAPngOfItsSize) {
    const std::vector<std::uint8_t> dib = Dib(7, 3);
    EXPECT_EQ(PngSize(sys::PngOfPackedDib(dib.data(), dib.size())), std::make_pair(7, 3));
    // A metafile picture of 2540 by 1270 hundredths of a millimetre is an
    // inch by half an inch: 72 by 36 pixels.
    const sys::DeviceContext dc = sys::NewMetafileContext();
    ASSERT_NE(dc, sys::DeviceContext{});
    sys::PatternFill(dc, 0, 0, 10, 10, sys::kRopWhiteness);
    const std::vector<std::uint8_t> metafile = sys::CloseMetafileContext(dc);
    std::vector<std::uint8_t> block(16, 0);
    const std::int32_t head[4] = {8, 2540, 1270, 0};
    std::memcpy(block.data(), head, sizeof head);
    block.insert(block.end(), metafile.begin(), metafile.end());
    EXPECT_EQ(PngSize(sys::PngOfMetafilePicture(block.data(), block.size())), std::make_pair(72, 36));
    // Damaged or empty: nothing is offered.
    EXPECT_TRUE(sys::PngOfPackedDib(dib.data(), 20).empty());
    EXPECT_TRUE(sys::PngOfPackedDib(nullptr, 0).empty());
    std::vector<std::uint8_t> huge = Dib(1, 1);
    const std::int32_t wide = 1 << 20;
    std::memcpy(huge.data() + 4, &wide, 4);
    std::memcpy(huge.data() + 8, &wide, 4);
    EXPECT_TRUE(sys::PngOfPackedDib(huge.data(), huge.size()).empty()) << "too many pixels to draw";
    EXPECT_TRUE(sys::PngOfMetafilePicture(block.data(), 16).empty());
}

// A source that records what it was asked.
struct Source final : sys::DropSource {
    int asked = 0;
    std::uint32_t count = 1;
    sys::HResult QueryInterface(const sys::InterfaceId&, void** out) override {
        *out = nullptr;
        return sys::kResultNoInterface;
    }
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override { return --count; }
    sys::HResult QueryContinueDrag(bool, std::uint32_t) override {
        ++asked;
        return sys::kResultOk;
    }
    sys::HResult GiveFeedback(std::uint32_t) override {
        ++asked;
        return sys::kDragUseDefaultCursors;
    }
};

TEST(DesktopDrag, WithoutADesktopTheDragIsCancelledAtOnce) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::DataObject* data = sys::NewFileDataObject("/tmp/x.bmp");
    ASSERT_NE(data, nullptr);
    Source source;
    std::uint32_t effect = 99;
    EXPECT_EQ(sys::DoDragDrop(data, &source, 7, &effect, "/tmp/x.bmp"), sys::kDragCancel);
    EXPECT_EQ(effect, 0u);
    EXPECT_EQ(source.asked, 0) << "no drag ran";
    EXPECT_EQ(source.count, 1u) << "the references taken are given back";
    EXPECT_EQ(sys::DoDragDrop(nullptr, &source, 7, &effect), sys::kResultInvalidArgument);
    EXPECT_EQ(data->Release(), 0u);
}

}  // namespace
