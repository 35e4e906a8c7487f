#include <cstring>

#include <gtest/gtest.h>

#include "model/item.h"
#include "model/outline_settings.h"
#include "model/picture_fields.h"
#include "model/tagged_data.h"
#include "platform/memory.h"

namespace {

Fixed Pt(double v) { return static_cast<Fixed>(v * 65536); }

void Put(std::uint8_t* record, int at, const void* value, std::size_t size) { std::memcpy(record + at, value, size); }
void PutLong(std::uint8_t* record, int at, std::uint32_t value) { Put(record, at, &value, 4); }

// A picture box's stored bytes 296 to 419 as the layouts before 2 kept
// them (this machine's byte order): the 88-byte settings block at 300 with
// the clipping outsets at 32 and its tolerances at 76, the clipping type
// and option byte at 396, the display bytes at 398, the clipping path and
// reference at 400, the content tagged data at 408, the trap word at 416.
void OldPictureTail(std::uint8_t* record) {
    PutLong(record, 296, 0x11);                    // picture record marker
    PutLong(record, 300 + 0, Pt(30));              // angle
    PutLong(record, 300 + 28, Pt(0.5));            // vertical resolution factor
    const Fixed outsets[4] = {Pt(1), -Pt(2), Pt(3), -Pt(4)};
    Put(record, 300 + 32, outsets, 16);
    const std::int16_t frame[4] = {1, 2, 300, 400};
    Put(record, 300 + 48, frame, 8);
    const std::uint16_t colour = 7;
    Put(record, 300 + 56, &colour, 2);
    PutLong(record, 300 + 60, Pt(0.25));           // shade
    record[300 + 64] = 3;                          // contrast kind
    record[300 + 65] = 1;                          // contrast model
    record[300 + 66] = 5;                          // halftone flags
    record[300 + 67] = 2;                          // halftone function
    PutLong(record, 300 + 68, Pt(45));             // screen angle
    PutLong(record, 300 + 72, Pt(60));             // screen frequency
    PutLong(record, 300 + 76, Pt(6));              // noise
    PutLong(record, 300 + 80, Pt(7));              // smoothness
    PutLong(record, 300 + 84, 0x8000);             // threshold
    PutLong(record, 388, 1234);                    // picture data size
    PutLong(record, 392, 99);                      // its date
    record[396] = kOutlineNonWhiteAreas;
    record[397] = kOutlineCropped | kOutlineNotRestricted | 0x20 | 0x40;  // Outside Edges Only, Invert
    record[398] = 0x10;
    record[399] = 2;
    PutLong(record, 400, 1);                       // clipping path marker
    PutLong(record, 404, 0x2400);                  // its disk reference
    PutLong(record, 408, 1);                       // content tagged-data marker
    const std::uint16_t flags = kPictureNegative;
    Put(record, 412, &flags, 2);
    record[414] = 2;
    record[415] = 3;
    PutLong(record, 416, 0x00000005);              // trap code word
}

}  // namespace

// A picture box stored before its clipping became one settings record:
// each value comes to its place in the record of now, the flags of the
// option byte split into flag word, inner-edges and invert bytes.
TEST(OutlineSettingsRecord, APictureBoxOfTheLayoutBeforeTakesItsClippingIntoOneRecord) {
    for (const std::uint16_t layout : {0, 1}) {
        SCOPED_TRACE(layout);
        alignas(PictureBoxRecord) std::uint8_t record[sizeof(PictureBoxRecord)] = {};
        record[42] = kItemPictureBox;
        OldPictureTail(record);
        const StoredPictureTailExtras extras = UpgradeStoredPictureTail(record, layout);
        EXPECT_EQ(extras.fileSize, 1234u);
        EXPECT_EQ(extras.fileDate, 99u);
        EXPECT_TRUE(extras.clipExtrasTagged);
        const auto* box = reinterpret_cast<const PictureBoxRecord*>(record);

        const OutlineSettings clip = GetClippingSettings(box);
        EXPECT_EQ(clip.type, kOutlineNonWhiteAreas);
        EXPECT_EQ(clip.flags, kOutlineCropped | kOutlineNotRestricted);
        EXPECT_EQ(clip.innerEdges, 0) << "Outside Edges Only";
        EXPECT_EQ(clip.invert, 1);
        EXPECT_EQ(clip.outset, Pt(1));
        EXPECT_EQ(clip.left, -Pt(2));
        EXPECT_EQ(clip.bottom, Pt(3));
        EXPECT_EQ(clip.right, -Pt(4));
        EXPECT_EQ(clip.noise, Pt(6));
        EXPECT_EQ(clip.smoothness, Pt(7));
        EXPECT_EQ(clip.threshold, 0x8000);
        EXPECT_EQ(clip.path, 1u) << "the path's marker";
        EXPECT_EQ(clip.purgeReference, 0x2400);
        EXPECT_EQ(clip.moduleTypeId, 0u);
        EXPECT_EQ(clip.moduleTypeIndex, 0);
        EXPECT_EQ(clip.sourceIndex, 0);

        EXPECT_EQ(box->pictureRecord, 0x11u);
        EXPECT_EQ(GetPictureField(box, picture_fields::kAngle), Pt(30));
        EXPECT_EQ(GetPictureField(box, picture_fields::kResolutionV), Pt(0.5));
        const ShortRect frame = GetPictureFrameField(box);
        EXPECT_EQ(frame.left, 1);
        EXPECT_EQ(frame.bottom, 400);
        EXPECT_EQ(GetPictureColor(box), 7);
        EXPECT_EQ(GetPictureField(box, picture_fields::kShade), Pt(0.25));
        EXPECT_EQ(box->pictureSettings[picture_fields::kContrastKind], 3);
        EXPECT_EQ(box->pictureSettings[picture_fields::kContrastModel], 1);
        EXPECT_EQ(box->pictureSettings[picture_fields::kHalftoneFlags], 5);
        EXPECT_EQ(box->pictureSettings[picture_fields::kHalftoneFunction], 2);
        EXPECT_EQ(GetPictureField(box, picture_fields::kScreenAngle), Pt(45));
        EXPECT_EQ(GetPictureField(box, picture_fields::kScreenFrequency), Pt(60));
        EXPECT_EQ(box->contentTaggedData, 1u);
        EXPECT_EQ(box->pictureFlags, kPictureNegative);
        EXPECT_EQ(box->pictureContentType, 2);
        EXPECT_EQ(box->pictureStorageKind, 3);
        EXPECT_EQ(box->pictureDisplay[0], 0x10);
        EXPECT_EQ(box->pictureDisplay[1], 2);
        EXPECT_EQ(box->pictureTrapCode, 5);
    }
}

TEST(OutlineSettingsRecord, APictureBoxOfLayoutTwoIsLeftAsItIs) {
    alignas(PictureBoxRecord) std::uint8_t record[sizeof(PictureBoxRecord)] = {};
    for (std::size_t i = 296; i < 420; i++) record[i] = static_cast<std::uint8_t>(i * 5);
    std::uint8_t before[sizeof record];
    std::memcpy(before, record, sizeof record);
    const StoredPictureTailExtras extras = UpgradeStoredPictureTail(record, 2);
    EXPECT_FALSE(extras.clipExtrasTagged);
    EXPECT_EQ(std::memcmp(before, record, sizeof record), 0);
}

// The source row and module type an older document kept in the box's
// tagged data come into the record, and the entry goes; other entries stay.
TEST(OutlineSettingsRecord, ClipExtrasOfAnOlderDocumentComeIntoTheRecord) {
    PictureBoxRecord box{};
    box.kind = kItemPictureBox;
    const std::uint8_t extras[8] = {'M', 'o', 'd', 'l', 0x01, 0x02, 4, 0};
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(extras, &data, 8), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(&box), kTaggedItem, MakeTag("VZCX"), data), kTaggedDone);
    Handle other = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle("keep", &other, 4), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(&box), kTaggedItem, MakeTag("Othr"), other), kTaggedDone);
    FreeHandle(data);
    FreeHandle(other);

    AdoptStoredClipExtras(&box);
    const OutlineSettings clip = GetClippingSettings(&box);
    EXPECT_EQ(clip.moduleTypeId, 0x4D6F646Cu) << "the creator code, most significant byte first";
    EXPECT_EQ(clip.moduleTypeIndex, 0x0102);
    EXPECT_EQ(clip.sourceIndex, 4);
    EXPECT_FALSE(HasTaggedData(TaggedItem(&box), kTaggedItem, MakeTag("VZCX")));
    EXPECT_TRUE(HasTaggedData(TaggedItem(&box), kTaggedItem, MakeTag("Othr")));

    // The picture's file identity lives in tagged data of its own, and
    // goes when it is 0.
    ASSERT_TRUE(SetPictureFileIdentity(&box, {1234, 99}));
    EXPECT_EQ(GetPictureFileIdentity(&box), (PictureFileIdentity{1234, 99}));
    ASSERT_TRUE(SetPictureFileIdentity(&box, {0, 0}));
    EXPECT_FALSE(HasTaggedData(TaggedItem(&box), kTaggedItem, MakeTag("VZFI")));
    SetTaggedData(TaggedItem(&box), kTaggedItem, 0, kNoHandle);
}
