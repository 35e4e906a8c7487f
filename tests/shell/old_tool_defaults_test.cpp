// Tool preferences of an older preferences file (the 3.1 fixture, its
// 442-byte TLDF 1 rewritten by each test) and of an older document, turned
// into per-tool defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "../model/model_fixture.h"
#include "pictures/picture_box.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "shell/tool_defaults.h"
#include "shell/tool_defaults_conversion.h"
#include "shell/tools.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/preferences_store.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename T>
void Put(Bytes& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// An old record with a value in every block that the tests read back.
Bytes OldRecord(Fixed zoomMaximum) {
    Bytes r(kOldToolDefaultsSize, 0);
    // Orthogonal lines: 3 pt, style 5, colour 3; item runaround.
    Put<Fixed>(r, 0 + 2, 3 * kFixedOne);
    r[0 + 1] = 5;
    r[0 + 6] = 3;
    // The other lines: arrowheads 2, style 0x81, 2 pt, colour 2, half shade,
    // runaround kind 2 with its outset at 18, flag bits.
    r[34 + 0] = 0xF2;
    r[34 + 1] = 0x81;
    Put<Fixed>(r, 34 + 2, 2 * kFixedOne);
    r[34 + 6] = 2;
    r[34 + 7] = 1;
    Put<Fixed>(r, 34 + 8, kFixedOne / 2);
    r[34 + 12] = 2;
    Put<Fixed>(r, 34 + 12 + 18, 5 * kFixedOne);
    // Text boxes: 3 columns, 9 pt gutter, 2 pt insets, colour 4, a frame
    // of 1 pt in style 0x85, no runaround.
    r[68 + 4] = 3;
    r[68 + 5] = 1;
    Put<Fixed>(r, 68 + 8, 9 * kFixedOne);
    for (int i = 0; i < 4; i++) Put<Fixed>(r, 68 + 12 + 4 * i, 2 * kFixedOne);
    r[68 + 36] = 4;
    Put<Fixed>(r, 68 + 42, kFixedOne);
    r[68 + 42 + 9] = 0x85;
    r[68 + 52] = 1;
    // Rectangle picture boxes: half scale across, a quarter down, turned
    // 10 degrees, skewed 5, offset 3 pt and 4 pt, not printed, dash 7 frame.
    Put<Fixed>(r, 142 + 6, kFixedOne / 2);
    Put<Fixed>(r, 142 + 10, kFixedOne / 4);
    Put<Fixed>(r, 142 + 18, 10 * kFixedOne);
    Put<Fixed>(r, 142 + 22, 5 * kFixedOne);
    r[142 + 26] = 1;
    Put<Fixed>(r, 142 + 32, 3 * kFixedOne);
    Put<Fixed>(r, 142 + 36, 4 * kFixedOne);
    r[142 + 40 + 9] = 7;
    // Rounded picture boxes: a 6 pt corner.
    Put<Fixed>(r, 214 + 14, 6 * kFixedOne);
    Put<Fixed>(r, 430, zoomMaximum);
    Put<Fixed>(r, 434, kFixedOne / 5);
    Put<Fixed>(r, 438, kFixedOne / 2);
    return r;
}

template <typename T = ItemRecord>
T* Default(std::int16_t tool) {
    return static_cast<T*>(GetToolDefaultsRecord(tool));
}

class OldToolDefaults : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-oldtools-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        fs::create_directories(root / "vennar");
        file = root / "vennar" / "Vennar Preferences";
        fs::copy_file(fs::path(VENNAR_TEST_FIXTURES_DIR) / "preferences_version_3_1", file);
    }
    void TearDown() override {
        ClosePreferencesFile(false);
        fs::remove_all(root);
        ModelTest::TearDown();
    }
    void ReplaceOldRecord(const Bytes& bytes) {
        std::int16_t reference = 0;
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, file.c_str(), kPermissionReadWrite, &reference), kResourceOk);
        Handle old = LoadResourceFromCurrentFile(kToolDefaultsType, kOldToolDefaultsId);
        ASSERT_NE(old, kNoHandle);
        ASSERT_TRUE(ResizeHandle(old, static_cast<std::int32_t>(bytes.size())));
        std::memcpy(DerefHandle(old), bytes.data(), bytes.size());
        MarkResourceChanged(old);
        ASSERT_EQ(UpdateResourceFile(reference), kResourceOk);
        CloseResourceFile(reference);
    }
    // Opens the file as start-up does, which upgrades it.
    void Open() {
        std::uint8_t isNew = 1, upgraded = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(CheckPreferencesVersion(&upgraded), 0);
        ASSERT_EQ(upgraded, 1);
        SetCurrentResourceFile(GetPreferencesFileReference());
    }
    bool Has(std::int16_t id) { return LoadResourceFromCurrentFile(kToolDefaultsType, id) != kNoHandle; }
    fs::path root, file;
};

TEST_F(OldToolDefaults, APreferencesFileGetsOneDefaultPerToolInPlaceOfItsOldRecord) {
    ReplaceOldRecord(OldRecord(4 * kFixedOne));
    Open();
    EXPECT_FALSE(Has(kOldToolDefaultsId)) << "the old record is gone";
    ASSERT_TRUE(Has(kToolDefaultsDirectoryId));
    Handle list = ListToolDefaultIds();
    const auto* ids = DerefHandleAs<const std::uint16_t>(list);
    ASSERT_EQ(ids[0], 23);
    for (int i = 1; i <= ids[0]; i++) EXPECT_TRUE(Has(static_cast<std::int16_t>(ids[i]))) << ids[i];
    FreeHandle(list);

    auto* orthogonal = Default(26);
    EXPECT_EQ(orthogonal->frameWidth, 3 * kFixedOne);
    EXPECT_EQ(orthogonal->frameStyle, 5);
    EXPECT_EQ(orthogonal->frameColor, 3);
    EXPECT_EQ(orthogonal->runaroundType, 1) << "old kind 0 is item runaround";
    FreePointer(orthogonal);

    auto* line = Default(27);
    EXPECT_EQ(line->lineFlags & 0x3C, 2 << 2) << "the low four bits only";
    EXPECT_EQ(line->frameStyle, 0x81 - 123);
    EXPECT_EQ(line->frameKind, 0);
    EXPECT_EQ(line->frameWidth, 2 * kFixedOne);
    EXPECT_EQ(line->frameColor, 2);
    EXPECT_EQ(line->frameShade, static_cast<std::uint32_t>(kFixedOne / 2));
    EXPECT_EQ(line->flags & 0x10, 0x10);
    EXPECT_EQ(line->runaroundType, 5);
    EXPECT_EQ(line->runaroundOutsets[0], 5 * kFixedOne) << "kind 2 takes its outset from 18";
    EXPECT_EQ(line->runaroundWord, static_cast<std::uint32_t>(2 * kFixedOne));
    FreePointer(line);

    auto* text = Default<TextBoxRecord>(34);
    EXPECT_EQ(text->columnCount, 3);
    EXPECT_EQ(text->verticalAlignment, 1);
    EXPECT_EQ(text->gutter, 9 * kFixedOne);
    for (Fixed inset : text->textInsets) EXPECT_EQ(inset, 2 * kFixedOne);
    EXPECT_EQ(text->backgroundColor, 4);
    EXPECT_EQ(text->frameWidth, kFixedOne);
    EXPECT_EQ(text->frameStyle, 0x85 - 124);
    EXPECT_EQ(text->runaroundType, 0) << "old kind 1 is none";
    FreePointer(text);

    // A text path takes the text settings and then the line's; its line
    // has no colour, so no style either.
    auto* textPath = Default<TextBoxRecord>(53);
    EXPECT_EQ(textPath->columnCount, 3);
    EXPECT_EQ(textPath->frameWidth, 2 * kFixedOne);
    EXPECT_EQ(textPath->lineFlags & 0x01, 0x01);
    EXPECT_EQ(textPath->frameStyle, 0);
    EXPECT_EQ(textPath->frameColor, 0);
    FreePointer(textPath);

    auto* picture = Default<PictureBoxRecord>(21);
    EXPECT_EQ(GetPictureField(picture, picture_fields::kScaleH), kFixedOne / 2);
    EXPECT_EQ(GetPictureField(picture, picture_fields::kScaleV), kFixedOne / 4);
    EXPECT_EQ(GetPictureField(picture, picture_fields::kAngle), 10 * kFixedOne);
    EXPECT_EQ(GetPictureField(picture, picture_fields::kSkew), 5 * kFixedOne);
    EXPECT_EQ(GetPictureField(picture, picture_fields::kOffsetH), 3 * kFixedOne);
    EXPECT_EQ(GetPictureField(picture, picture_fields::kOffsetV), 4 * kFixedOne);
    EXPECT_EQ(picture->pictureFlags & kPictureNoPrint, kPictureNoPrint);
    EXPECT_EQ(picture->frameStyle, 7);
    EXPECT_EQ(picture->frameKind, 1) << "a dash of the document's list";
    FreePointer(picture);
    auto* rounded = Default(40);
    EXPECT_EQ(rounded->cornerRadius, 6 * kFixedOne);
    FreePointer(rounded);

    auto* zoom = Default<ZoomToolRecord>(kToolZoom);
    EXPECT_EQ(zoom->maximum, 8 * kFixedOne) << "400 % reads as this version's 800 %";
    EXPECT_EQ(zoom->minimum, kFixedOne / 5);
    EXPECT_EQ(zoom->increment, kFixedOne / 2);
    FreePointer(zoom);
}

TEST_F(OldToolDefaults, ADamagedOldRecordIsRefusedAndNothingIsLost) {
    ReplaceOldRecord(Bytes(100, 0xEE));
    Open();
    ASSERT_TRUE(Has(kOldToolDefaultsId)) << "left where it was";
    EXPECT_EQ(GetHandleSize(LoadResourceFromCurrentFile(kToolDefaultsType, kOldToolDefaultsId)), 100);
    EXPECT_TRUE(Has(kToolDefaultsDirectoryId)) << "the factory set is there";
    EXPECT_TRUE(LoadResourceFromCurrentFile(MakeFourCharCode("UTIL"), 1) != kNoHandle);
    auto* line = Default(27);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameWidth, kFixedOne) << "the factory line";
    FreePointer(line);
}

TEST_F(OldToolDefaults, AnOlderDocumentConvertsItsBoxesFromVersion48On) {
    ASSERT_GE(NewDocument(false), 0);
    struct Case {
        std::uint16_t version;
        Fixed zoom;
        bool boxes;
        Fixed zoomRead;
    };
    const Case cases[] = {{47, 4 * kFixedOne, false, 8 * kFixedOne}, {48, 3 * kFixedOne, true, 3 * kFixedOne}};
    for (const Case& c : cases) {
        const Bytes bytes = OldRecord(c.zoom);
        Handle record = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(bytes.data(), &record, kOldToolDefaultsSize), 0);
        ASSERT_EQ(ConvertOldToolDefaults(c.version, record), 0);
        FreeHandle(record);
        auto* line = Default(27);
        EXPECT_EQ(line->frameWidth, 2 * kFixedOne) << c.version << ": lines always";
        FreePointer(line);
        auto* text = Default<TextBoxRecord>(4);
        EXPECT_EQ(text->columnCount, c.boxes ? 3 : 1) << c.version;
        FreePointer(text);
        auto* picture = Default<PictureBoxRecord>(21);
        EXPECT_EQ(GetPictureField(picture, picture_fields::kScaleH), c.boxes ? kFixedOne / 2 : kFixedOne) << c.version;
        FreePointer(picture);
        auto* zoom = Default<ZoomToolRecord>(kToolZoom);
        EXPECT_EQ(zoom->maximum, c.zoomRead) << c.version;
        FreePointer(zoom);
    }
    // The application defaults were not touched.
    auto* application = static_cast<ItemRecord*>(ReadToolDefaultItem(27, kToolDefaultsFromPreferences));
    EXPECT_EQ(application->frameWidth, kFixedOne);
    FreePointer(application);
    EXPECT_EQ(ConvertOldToolDefaults(0x400, kNoHandle), 0) << "a current file is left alone";
}

}  // namespace
