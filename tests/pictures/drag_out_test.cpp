// A picture box dragged out of the program: the source's answers while the
// drag lasts, and the picture offered as a metafile picture (with the
// bitmap of a raster picture).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../model/model_fixture.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/ole/drag_out.h"
#include "pictures/ole/item_data_object.h"
#include "pictures/picture_file.h"
#include "platform/metafile_playback.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"

namespace {

std::vector<std::uint8_t> Dib(std::int32_t w, std::int32_t h, std::int32_t ppm) {
    sys::BitmapInfoHeader header;
    header.width = w;
    header.height = h;
    header.bitCount = 24;
    header.xPelsPerMeter = ppm;
    header.yPelsPerMeter = ppm;
    std::vector<std::uint8_t> d(sizeof header);
    std::memcpy(d.data(), &header, sizeof header);
    d.resize(sizeof header + sys::DibRowBytes(w, 24) * static_cast<std::size_t>(h), 0x40);
    return d;
}

struct Block {
    std::int32_t mode = 0, width = 0, height = 0;
    std::vector<std::uint8_t> metafile;
};
Block Read(sys::GlobalHandle g) {
    Block b;
    const std::uint8_t* p = sys::GlobalLock(g);
    const std::size_t size = sys::GlobalSize(g);
    if (size >= 16) {
        std::memcpy(&b.mode, p, 4);
        std::memcpy(&b.width, p + 4, 4);
        std::memcpy(&b.height, p + 8, 4);
        b.metafile.assign(p + 16, p + size);
    }
    sys::GlobalUnlock(g);
    return b;
}

TEST(ItemDropSource, TheDragGoesOnWhileTheButtonIsHeldAndEscapeCancels) {
    auto* source = new ItemDropSource(0);
    source->AddRef();
    const struct {
        bool escape;
        std::uint32_t keys;
        sys::HResult result;
    } cases[] = {
        {false, sys::kDragKeyLeftButton, sys::kResultOk},
        {false, sys::kDragKeyLeftButton | sys::kDragKeyShift, sys::kResultOk},
        {false, 0, sys::kDragDrop},
        {false, sys::kDragKeyControl, sys::kDragDrop},
        {true, sys::kDragKeyLeftButton, sys::kDragCancel},
        {true, 0, sys::kDragCancel},
    };
    for (const auto& c : cases) EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.result) << c.escape << " " << c.keys;
    void* out = nullptr;
    EXPECT_EQ(source->QueryInterface(sys::kIidDropSource, &out), sys::kResultOk);
    EXPECT_EQ(out, static_cast<sys::DropSource*>(source));
    EXPECT_EQ(source->QueryInterface(sys::kIidDropTarget, &out), sys::kResultNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(source->Release(), 1u);
    EXPECT_EQ(source->Release(), 0u);
}

class DragOutTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(300), Pt(300)}));
    }
    PictureBoxRecord* box = nullptr;
};

TEST_F(DragOutTest, ABitmapIsOfferedAsAMetafilePictureAtItsResolutionAndAsItself) {
    // 2835 pixels a metre is 72 an inch; none is taken as 72 too (no
    // division by it). 5670 is 144.
    const struct {
        std::int32_t ppm;
        std::int32_t width, height;  // 0.01 mm
    } cases[] = {{2835, 60 * 100000 / 2835, 30 * 100000 / 2835}, {0, 60 * 100000 / 2835, 30 * 100000 / 2835},
                 {5670, 60 * 100000 / 5670, 30 * 100000 / 5670}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> dib = Dib(60, 30, c.ppm);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        ASSERT_NE(box->content, kNoHandle);
        std::uint16_t format = 0;
        sys::GlobalHandle bitmap = nullptr;
        sys::GlobalHandle picture = RenderBoxPictureAsMetafile(box, &format, &bitmap);
        ASSERT_NE(picture, nullptr) << c.ppm;
        EXPECT_EQ(format, sys::kFormatMetafilePict);
        const Block b = Read(picture);
        EXPECT_EQ(b.mode, sys::kMapAnisotropic);
        // 72 an inch is 2834.6 a metre: either neighbour will do.
        EXPECT_NEAR(b.width, c.width, 1) << c.ppm;
        EXPECT_NEAR(b.height, c.height, 1) << c.ppm;
        // The metafile stretches the bitmap: one record draws it.
        int stretches = 0;
        EXPECT_TRUE(sys::ForEachMetafileRecord(b.metafile.data(), b.metafile.size(), [&](const sys::MetafileRecord& r) {
            if (r.function == 0x0F43) ++stretches;
            return true;
        }));
        EXPECT_EQ(stretches, 1);
        ASSERT_NE(bitmap, nullptr) << "a raster picture gives its bitmap too";
        sys::BitmapInfoHeader header;
        ASSERT_GE(sys::GlobalSize(bitmap), sizeof header);
        std::memcpy(&header, sys::GlobalLock(bitmap), sizeof header);
        sys::GlobalUnlock(bitmap);
        EXPECT_EQ(header.width, 60);
        EXPECT_EQ(header.height, 30);
        sys::GlobalFree(picture);
        sys::GlobalFree(bitmap);
        FreeHandle(box->content);
        box->content = kNoHandle;
    }
}

TEST_F(DragOutTest, AMetafileIsOfferedAtItsOwnUnitsAndOtherPicturesNot) {
    // Converted data of a metafile picture: the header, the placeable
    // header (144 units an inch) and a metafile of its end record only.
    ConvertedPictureHeader head{};
    head.frameRight = 288;
    head.frameBottom = 72;
    head.kind = kPictureKindMetafile;
    sys::PlaceableMetafileHeader placeable{};
    placeable.key = 0x9AC6CDD7;
    placeable.right = 288;
    placeable.bottom = 72;
    placeable.unitsPerInch = 144;
    const std::uint16_t metafile[] = {1, 9, 0x300, 12, 0, 0, 3, 0, 0, 3, 0, 0};
    std::vector<std::uint8_t> data(kPictureImageOffset);
    head.totalSize = static_cast<std::uint32_t>(kPictureImageOffset + sizeof placeable + sizeof metafile);
    std::memcpy(data.data(), &head, sizeof head);
    data.insert(data.end(), reinterpret_cast<const std::uint8_t*>(&placeable),
                reinterpret_cast<const std::uint8_t*>(&placeable) + sizeof placeable);
    data.insert(data.end(), reinterpret_cast<const std::uint8_t*>(metafile),
                reinterpret_cast<const std::uint8_t*>(metafile) + sizeof metafile);
    ASSERT_EQ(CopyBytesToNewHandle(data.data(), &box->content, static_cast<std::int32_t>(data.size())), 0);
    std::uint16_t format = 0;
    sys::GlobalHandle bitmap = reinterpret_cast<sys::GlobalHandle>(1);
    sys::GlobalHandle picture = RenderBoxPictureAsMetafile(box, &format, &bitmap);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(bitmap, nullptr) << "no bitmap of a metafile";
    const Block b = Read(picture);
    EXPECT_EQ(b.width, 5080) << "two inches";
    EXPECT_EQ(b.height, 1270) << "half an inch";
    EXPECT_EQ(b.metafile.size(), sizeof metafile);
    sys::GlobalFree(picture);

    // Another kind of picture, or a box without one: nothing is offered.
    DerefHandleAs<ConvertedPictureHeader>(box->content)->kind = 7;
    EXPECT_EQ(RenderBoxPictureAsMetafile(box, &format, &bitmap), nullptr);
    FreeHandle(box->content);
    box->content = kNoHandle;
    EXPECT_EQ(RenderBoxPictureAsMetafile(box, &format, &bitmap), nullptr);
    EXPECT_FALSE(DragItemOut(box, 0)) << "an empty box is not dragged out";
}

TEST_F(DragOutTest, ARasterPictureOffersAMetafileItsBitmapAndAStaticObject) {
    const std::vector<std::uint8_t> dib = Dib(8, 8, 2835);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    sys::Storage* storage = nullptr;
    ASSERT_EQ(sys::StgCreateDocfile("", 0x4011012, &storage), sys::kResultOk);
    ItemDataObject* data = MakeDragDataObject(box, storage);
    ASSERT_NE(data, nullptr);
    sys::EnumFormats* formats = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(sys::kDataDirGet, &formats), sys::kResultOk);
    sys::FormatDesc listed[4];
    std::uint32_t fetched = 0;
    formats->Next(4, listed, &fetched);
    formats->Release();
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(listed[0].format, sys::kFormatMetafilePict);
    EXPECT_EQ(listed[0].medium, sys::kMediumMetafilePict);
    EXPECT_EQ(listed[1].format, sys::kFormatDib);
    EXPECT_EQ(listed[2].format, sys::EmbeddedObjectFormat());
    EXPECT_EQ(listed[2].medium, sys::kMediumStorage);
    sys::ClassId stored{};
    EXPECT_EQ(sys::ReadClassStg(storage, &stored), sys::kResultOk);
    EXPECT_TRUE(stored == sys::kClsidStaticPicture) << "a static object of the picture";
    EXPECT_EQ(data->Release(), 0u);
    storage->Release();
}

TEST_F(DragOutTest, WithoutADesktopADraggedPictureIsCancelledAndNothingIsKept) {
    const std::vector<std::uint8_t> dib = Dib(8, 8, 2835);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    // The drag's data object, its media and its temporary compound file are
    // all given back (the leak checker sees the rest).
    EXPECT_FALSE(DragItemOut(box, 0));
    EXPECT_EQ(+box->embeddedObject, kNoHandle) << "a plain picture gets no object";
}

}  // namespace
