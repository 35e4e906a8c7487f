// Picture proxies of printers that take no PostScript: while the proxy
// stands in, the picture keeps its printed size; afterwards the box holds
// exactly what it held; a picture cut by a band edge keeps its proxy until
// the band that holds it whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../model/model_fixture.h"
#include "../pictures/referee.h"
#include "colour/print_settings.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/picture_fields.h"
#include "model/runaround.h"
#include "model/selection.h"
#include "model/tagged_data.h"
#include "geometry/paths/path_record.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_placement.h"
#include "print/picture_proxies.h"
#include "print/print_records.h"

namespace {

using namespace picture_fields;

class PictureProxies : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallPictureBoxHooks();
        if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
        AllocatePrintRecords();
        PrintSettings()->jobFlags = 1u << 22;  // normal output
        ASSERT_GE(NewDocument(false), 0);
        box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(300), Pt(300)}));
        SetCurrentItem(box);
        // 800 x 800 pixels at 288 ppi: 200 points square, more than the screen shows.
        ASSERT_TRUE(referee::Run("convert -size 800x800 gradient:white-black -depth 8 -colorspace Gray -density 288 "
                                 "-units PixelsPerInch -compress None proxies.tif"));
        ASSERT_EQ(GetPictureCommand((referee::Folder() + "/proxies.tif").c_str()), 0);
        box->clippingType = 1;
        box->pictureFlags &= ~1u;  // grey pictures follow the device
    }
    void TearDown() override {
        RestoreAllPictureProxies();
        SetCurrentItem(nullptr);
        FreePrintRecords();
        ModelTest::TearDown();
    }
    struct Geometry {
        Fixed scale[2], resolution[2];
        std::uint8_t frame[8];
        PictureFileRecordHead head;
        bool operator==(const Geometry& o) const {
            return std::memcmp(scale, o.scale, sizeof scale) == 0 && std::memcmp(resolution, o.resolution, sizeof resolution) == 0 &&
                   std::memcmp(frame, o.frame, sizeof frame) == 0 && head.boundsTop == o.head.boundsTop &&
                   head.boundsLeft == o.head.boundsLeft && head.boundsBottom == o.head.boundsBottom &&
                   head.boundsRight == o.head.boundsRight;
        }
    };
    Geometry Now() const {
        Geometry g{};
        g.scale[0] = GetPictureField(box, kScaleH), g.scale[1] = GetPictureField(box, kScaleV);
        g.resolution[0] = GetPictureField(box, kResolutionH), g.resolution[1] = GetPictureField(box, kResolutionV);
        std::memcpy(g.frame, box->pictureSettings + kFrame, 8);
        g.head = GetPictureFileRecordHead(box->pictureRecord);
        return g;
    }
    PictureBoxRecord* box = nullptr;
};

TEST_F(PictureProxies, AProxyKeepsThePrintedSizeAndTheBoxGetsBackExactlyWhatItHad) {
    const Geometry before = Now();
    const Handle full = box->content;
    ASSERT_NE(full, kNoHandle);
    ASSERT_TRUE(MakePictureProxy(box, 144));
    EXPECT_TRUE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("VZNP")));
    EXPECT_NE(box->content, kNoHandle);
    const Fixed oldFactor = before.resolution[0], newFactor = GetPictureField(box, kResolutionH);
    EXPECT_NE(newFactor, oldFactor) << "read again at the printer's resolution";
    // The picture keeps its printed size: the scale makes up for the factor.
    EXPECT_EQ(GetPictureField(box, kScaleH), Fixed(std::int64_t(before.scale[0]) * oldFactor / newFactor));
    EXPECT_EQ(GetPictureField(box, kScaleV),
              Fixed(std::int64_t(before.scale[1]) * before.resolution[1] / GetPictureField(box, kResolutionV)));

    RestorePictureFromProxy(box);
    EXPECT_TRUE(Now() == before) << "scale, factors, frame and bounds as they were";
    EXPECT_FALSE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("VZNP")));
    EXPECT_NE(box->contentReference, 0) << "the full picture comes back from its disk copy";
}

// Turned and enlarged so that the box shows only its middle, the picture is
// read for the print only there; the picture stays where and as large as it
// was: the same middle on the page, turned about it, the same size.
TEST_F(PictureProxies, AProxyOfPartOfATurnedPictureKeepsItsPlaceAndSize) {
    SetPictureField(box, kAngle, IntToFixed(30));
    SetPictureField(box, kScaleH, 3 * GetPictureField(box, kScaleH));
    SetPictureField(box, kScaleV, 3 * GetPictureField(box, kScaleV));
    SetPictureField(box, kOffsetH, IntToFixed(-200));
    SetPictureField(box, kOffsetV, IntToFixed(-200));
    InvalidatePictureCaches(box, 0x1FF);
    struct Placed {
        FixedPoint middle;
        double width, height;
    };
    const auto placed = [this] {
        const FixedRect local = GetPictureLocalRect(box);
        const FixedPoint middle = TransformPoint(local.bottom / 2, local.right / 2, GetPictureTransform(box));
        return Placed{middle, FixedToDouble(local.right) * FixedToDouble(GetPictureScale(box, false)),
                      FixedToDouble(local.bottom) * FixedToDouble(GetPictureScale(box, true))};
    };
    const Placed before = placed();
    ASSERT_NEAR(before.width, 600, 1);
    ASSERT_TRUE(MakePictureProxy(box, 144));
    const ShortRect part = GetPictureFrameField(box);
    EXPECT_LT(part.right - part.left, FixedToDouble(GetPictureLocalRect(box).right) * 0.6) << "only the middle is read";
    const Placed proxied = placed();
    EXPECT_NEAR(FixedToDouble(proxied.middle.h), FixedToDouble(before.middle.h), 0.5);
    EXPECT_NEAR(FixedToDouble(proxied.middle.v), FixedToDouble(before.middle.v), 0.5);
    EXPECT_NEAR(proxied.width, before.width, 1.5);
    EXPECT_NEAR(proxied.height, before.height, 1.5);
}

TEST_F(PictureProxies, APictureCutByABandEdgeKeepsItsProxyUntilTheWholeBand) {
    const Geometry before = Now();
    UsePictureProxy(box);
    ASSERT_TRUE(PictureProxyInUse());
    ShortRect screen{};
    GetItemScreenRect(box, &screen, false, 0);
    // A band that holds the upper half only.
    const ShortRect upper{std::int16_t(screen.left - 10), std::int16_t(screen.top - 10), std::int16_t(screen.right + 10),
                          std::int16_t((screen.top + screen.bottom) / 2)};
    EndPictureProxy(box, &upper);
    EXPECT_FALSE(PictureProxyInUse());
    EXPECT_TRUE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("VZNP"))) << "the proxy stays for the next band";
    const Geometry proxied = Now();
    // The next band uses the same proxy, and holds the picture whole.
    UsePictureProxy(box);
    EXPECT_TRUE(Now() == proxied) << "no second proxy is made";
    const ShortRect whole{std::int16_t(screen.left - 10), std::int16_t(screen.top - 10), std::int16_t(screen.right + 10),
                          std::int16_t(screen.bottom + 10)};
    EndPictureProxy(box, &whole);
    EXPECT_FALSE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("VZNP")));
    EXPECT_TRUE(Now() == before);
}

TEST_F(PictureProxies, SwapTradesTheGeometryTwiceAndTheEndRestoresEveryProxy) {
    const Geometry before = Now();
    ASSERT_TRUE(MakePictureProxy(box, 144));
    const Geometry proxied = Now();
    SwapPictureProxy(box);
    EXPECT_TRUE(Now() == before) << "the full picture's geometry while swapped";
    SwapPictureProxy(box);
    EXPECT_TRUE(Now() == proxied);
    RestoreAllPictureProxies();
    EXPECT_TRUE(Now() == before);
    EXPECT_FALSE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("VZNP")));
}

// The clipping and runaround paths are kept in the picture's own units; the
// proxy changes the box's factor, and the paths must still cut and wrap at
// the same place on the page, and come back untouched.
TEST_F(PictureProxies, ClippingAndRunaroundPathsKeepTheirPlaceOnThePage) {
    InstallPictureClipServices();
    const FixedRect inPicture{IntToFixed(100), IntToFixed(100), IntToFixed(600), IntToFixed(600)};
    box->clippingType = 3;
    box->clipOptions |= 0x04;  // may reach past the box: the path alone decides
    box->clippingPath = NewRectPath(inPicture);
    box->runaroundType = 3;
    box->runaroundPath = NewRectPath(inPicture);
    ASSERT_NE(box->clippingPath, kNoHandle);
    ASSERT_NE(box->runaroundPath, kNoHandle);
    const auto storedBytes = [](Handle path) {
        const auto* bytes = DerefHandleAs<const std::uint8_t>(path);
        return std::string(reinterpret_cast<const char*>(bytes), std::size_t(GetHandleSize(path)));
    };
    const std::string clipBytes = storedBytes(box->clippingPath), wrapBytes = storedBytes(box->runaroundPath);
    struct OnPage {
        FixedRect clip, wrap;
    };
    const auto onPage = [this] {
        OnPage out{};
        InvalidatePictureCaches(box, 0x1FF);
        const ShapeRegion clip = GetPictureClipArea(box, 0);
        EXPECT_EQ(ShapeRegionKind(clip), kShapeRegionPath);
        if (ShapeRegionKind(clip) == kShapeRegionPath) GetPathBounds(clip.handle, &out.clip);
        ShapeRegion wrap = MakeRunaroundShape(box, false, 0, kWantPath);
        EXPECT_EQ(ShapeRegionKind(wrap), kShapeRegionPath);
        if (ShapeRegionKind(wrap) == kShapeRegionPath) GetPathBounds(wrap.handle, &out.wrap);
        DisposeShapeRegion(&wrap);
        return out;
    };
    const auto expectSame = [](const FixedRect& a, const FixedRect& b, const char* what) {
        EXPECT_NEAR(FixedToDouble(a.left), FixedToDouble(b.left), 0.05) << what;
        EXPECT_NEAR(FixedToDouble(a.top), FixedToDouble(b.top), 0.05) << what;
        EXPECT_NEAR(FixedToDouble(a.right), FixedToDouble(b.right), 0.05) << what;
        EXPECT_NEAR(FixedToDouble(a.bottom), FixedToDouble(b.bottom), 0.05) << what;
    };
    const OnPage before = onPage();
    ASSERT_GT(before.clip.right, before.clip.left);
    const Fixed oldFactor = GetPictureField(box, kResolutionH);
    ASSERT_TRUE(MakePictureProxy(box, 144));
    ASSERT_NE(GetPictureField(box, kResolutionH), oldFactor);
    const OnPage proxied = onPage();
    expectSame(proxied.clip, before.clip, "clip while the proxy stands");
    expectSame(proxied.wrap, before.wrap, "runaround while the proxy stands");
    SwapPictureProxy(box);
    expectSame(onPage().clip, before.clip, "clip with the full picture swapped back in");
    SwapPictureProxy(box);
    expectSame(onPage().clip, before.clip, "clip with the proxy swapped in again");
    RestorePictureFromProxy(box);
    const OnPage after = onPage();
    EXPECT_EQ(std::memcmp(&after.clip, &before.clip, sizeof before.clip), 0) << "exactly as before";
    EXPECT_EQ(storedBytes(box->clippingPath), clipBytes);
    EXPECT_EQ(storedBytes(box->runaroundPath), wrapBytes);
}

TEST_F(PictureProxies, RoughOutputAndSuppressedBoxesGetNoProxy) {
    const Geometry before = Now();
    PrintSettings()->jobFlags = 0;  // rough
    UsePictureProxy(box);
    EXPECT_FALSE(PictureProxyInUse());
    PrintSettings()->jobFlags = 1u << 22;
    box->flags |= 0x0010;  // suppressed
    UsePictureProxy(box);
    EXPECT_FALSE(PictureProxyInUse());
    box->flags &= ~0x0010;
    EXPECT_TRUE(Now() == before);
    EXPECT_FALSE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("VZNP")));
}

}  // namespace
