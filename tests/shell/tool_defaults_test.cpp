// The tool numbers and the tool defaults: the factory set in the program's
// resources, the application set in a fresh preferences file (made in a
// configuration folder of the test's own) and a document's own copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/outline_settings.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/dash_style_hooks.h"
#include "shell/preferences_file.h"
#include "shell/tool_defaults.h"
#include "shell/tools.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/preferences_store.h"

namespace fs = std::filesystem;

namespace {

TEST(Tools, KindAndShapeGiveTheToolThatMakesThem) {
    struct Case {
        std::uint8_t kind, shape, tool;
    };
    const Case cases[] = {
        {kItemPictureBox, kShapePathLineHidden, kNoTool},  // no picture box is a line
        {kItemPlain, kShapePathBoxHidden, 37},             // a text-box tool
        {kItemPlain, kShapePathBox, 47},
        {kItemPlain, kShapeLine, 27},
        {kItemPlain, kShapeOval, 17},
        {kItemTextBox, kShapeRectangle, 4},
        {kItemTextBox, kShapePathBox, 36},
        {kItemTextBox, kShapePathLine, 54},
        {kItemPictureBox, kShapeRectangle, 21},
        {kItemPictureBox, kShapeBevelledRect, 41},
        {kItemModule, 0, 5},
        {kItemGroup, kShapeRectangle, kNoTool},
        {kItemPlain, 0, kNoTool},
        {kItemPlain, kShapeModuleRect, kNoTool},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetToolForItemShape(c.kind, c.shape), c.tool) << "kind " << int(c.kind) << " shape " << int(c.shape);
    EXPECT_STREQ(GetToolName(47), "Orthogonal Polygon Box Tool");
    EXPECT_STREQ(GetToolName(3), "Magnifier Tool");
    EXPECT_STREQ(GetToolName(30), "XXX");
    EXPECT_STREQ(GetToolName(99), "XXX");
    EXPECT_EQ(GetToolItemKind(0), kItemGroup) << "the selecting tools' scratch item is a group";
    EXPECT_EQ(GetToolItemKind(99), kItemPlain);
    EXPECT_EQ(GetToolShape(99), kShapeRectangle);
    EXPECT_TRUE(IsFreehandTool(51));
    EXPECT_FALSE(IsItemCreatingTool(kToolZoom));
    EXPECT_TRUE(IsItemCreatingTool(27));
}

using Bytes = std::vector<std::uint8_t>;

Bytes BlockBytes(const void* block) {
    const auto* p = static_cast<const std::uint8_t*>(block);
    return Bytes(p, p + GetPointerSize(block));
}

Bytes HandleBytes(Handle handle) {
    if (handle == kNoHandle) return {};
    const auto* p = DerefHandleAs<const std::uint8_t>(handle);
    return Bytes(p, p + GetHandleSize(handle));
}

std::vector<std::uint16_t> Ids(Handle list) {
    std::vector<std::uint16_t> ids;
    const auto* words = DerefHandleAs<const std::uint16_t>(list);
    for (int i = 0; i < words[0]; i++) ids.push_back(words[1 + i]);
    return ids;
}

class ToolDefaultsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-tools-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    void TearDown() override {
        ClosePreferencesFile(false);
        fs::remove_all(root);
        ModelTest::TearDown();
    }
    // A new preferences file with the program's defaults, current.
    void OpenNewPreferences() {
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(isNew, 1);
        ASSERT_EQ(InstallDefaultResources(), 0);
        SetCurrentResourceFile(GetPreferencesFileReference());
    }
    Handle FileDirectory() { return LoadResourceFromCurrentFile(kToolDefaultsType, kToolDefaultsDirectoryId); }
    fs::path root;
};

TEST_F(ToolDefaultsTest, TheFactorySetHasTwentyThreeDefaultsAndTheZoomRange) {
    ASSERT_LT(OpenDocumentWindowCount, 2) << "no document: the application level";
    Handle list = ListToolDefaultIds();
    ASSERT_NE(list, kNoHandle);
    const std::vector<std::uint16_t> expected = {4,  35, 36, 32, 33, 34, 38, 21, 23, 24, 39, 40,
                                                 41, 43, 27, 26, 49, 51, 53, 52, 54, 56, 3};
    EXPECT_EQ(Ids(list), expected);
    FreeHandle(list);

    auto* zoom = static_cast<ZoomToolRecord*>(GetToolDefaultsRecord(kToolZoom));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(GetPointerSize(zoom), 12);
    EXPECT_EQ(zoom->maximum, 8 * kFixedOne);
    EXPECT_EQ(zoom->minimum, 0x1999);
    EXPECT_EQ(zoom->increment, kFixedOne / 4);
    FreePointer(zoom);

    // Each default is a whole record of its tool's kind and shape, its
    // run-time part empty.
    for (std::uint16_t tool : expected) {
        if (tool == kToolZoom) continue;
        auto* item = static_cast<ItemRecord*>(ReadToolDefaultItem(tool, kToolDefaultsFactory));
        ASSERT_NE(item, nullptr) << tool;
        EXPECT_EQ(GetPointerSize(item), kItemRecordSize[GetToolItemKind(tool)]) << tool;
        EXPECT_EQ(item->kind, GetToolItemKind(tool)) << tool;
        EXPECT_EQ(item->shape, GetToolShape(tool)) << tool;
        const Bytes bytes = BlockBytes(item);
        EXPECT_EQ(Bytes(bytes.begin() + 148, bytes.begin() + 296), Bytes(148, 0)) << tool;
        if (ShapeInMask(item->shape, kLineShapeMask) && item->kind == kItemPlain) {
            EXPECT_EQ(item->frameWidth, kFixedOne);
        }
        if (auto* box = AsTextBox(item); box && !ShapeInMask(item->shape, kLineShapeMask)) {
            EXPECT_EQ(box->columnCount, 1);
        }
        FreePointer(item);
    }
    EXPECT_EQ(ReadToolDefaultItem(47, kToolDefaultsFactory), nullptr) << "no factory default";
}

TEST_F(ToolDefaultsTest, AMissingDefaultIsBuiltFromItsBaseToolAndStoredInThePreferences) {
    OpenNewPreferences();
    const std::int32_t before = CountToolDefaultEntries(FileDirectory());
    ASSERT_EQ(before, 23);
    auto* base = static_cast<ItemRecord*>(ReadToolDefaultItem(36, kToolDefaultsFromPreferences));
    ASSERT_NE(base, nullptr);
    base->frameWidth = 3 * kFixedOne;  // a mark to recognise it by
    ASSERT_EQ(SaveToolDefaults(base, 36, true), 0);

    auto* built = static_cast<ItemRecord*>(GetToolDefaultsRecord(47));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(GetPointerSize(built), kItemRecordSize[kItemPlain]);
    EXPECT_EQ(built->kind, kItemPlain);
    EXPECT_EQ(built->shape, kShapePathBox);
    EXPECT_EQ(built->frameWidth, 3 * kFixedOne) << "the first 148 bytes are tool 36's";
    FreePointer(built);

    // Stored under its name, the directory one entry (8 bytes) longer.
    Handle directory = FileDirectory();
    EXPECT_EQ(CountToolDefaultEntries(directory), before + 1);
    EXPECT_EQ(GetHandleSize(directory), 4 + 8 * (before + 1));
    EXPECT_EQ(reinterpret_cast<const ToolDefaultsEntry*>(DerefHandleAs<std::uint8_t>(directory) + 4)[before].tool, 47);
    Handle stored = LoadResourceFromCurrentFile(kToolDefaultsType, 47);
    ASSERT_NE(stored, kNoHandle);
    std::string name;
    GetResourceInfo(stored, nullptr, nullptr, &name);
    EXPECT_EQ(name, "Orthogonal Polygon Box Tool");
    EXPECT_EQ(GetHandleSize(stored), 148);

    // The second call reads the stored copy; the file on disk has it too.
    auto* again = static_cast<ItemRecord*>(GetToolDefaultsRecord(47));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->frameWidth, 3 * kFixedOne);
    FreePointer(again);
    EXPECT_EQ(CountToolDefaultEntries(FileDirectory()), before + 1);
    ClosePreferencesFile(false);
    {
        std::uint8_t isNew = 1;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        EXPECT_EQ(isNew, 0);
        SetCurrentResourceFile(GetPreferencesFileReference());
        EXPECT_EQ(CountToolDefaultEntries(FileDirectory()), before + 1) << "written at once";
    }
}

TEST_F(ToolDefaultsTest, ANewEntryIsAppendedAndFoundFirst) {
    OpenNewPreferences();
    Handle directory = FileDirectory();
    const std::int32_t size = GetHandleSize(directory);
    // A second entry for tool 4 ahead of the first one is the one searched first.
    ItemRecord line{};
    line.kind = kItemPlain;
    line.shape = kShapeLine;
    line.frameWidth = 7 * kFixedOne;
    auto* block = AllocatePointerClear(kItemRecordSize[kItemPlain]);
    std::memcpy(block, &line, sizeof line);
    ASSERT_EQ(SaveToolDefaults(block, 50, true), 0);
    directory = FileDirectory();
    EXPECT_EQ(GetHandleSize(directory), size + 8);
    auto* item = static_cast<ItemRecord*>(ReadToolDefaultItem(50, kToolDefaultsFromPreferences));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->frameWidth, 7 * kFixedOne);
    FreePointer(item);
    Handle list = ListToolDefaultIds();
    EXPECT_EQ(Ids(list).back(), 50);
    FreeHandle(list);
}

TEST_F(ToolDefaultsTest, AStoredDefaultIsResizedToItsKindAndAShortOneIsRefused) {
    OpenNewPreferences();
    // Tool 53 (a text path) stored with a line's record keeps only 148 bytes:
    // it must not be read as a text box's 216.
    auto* line = static_cast<ItemRecord*>(AllocatePointerClear(kItemRecordSize[kItemPlain]));
    line->kind = kItemPlain;
    line->shape = kShapeLine;
    ASSERT_EQ(SaveToolDefaults(line, 53, true), 0);
    EXPECT_EQ(GetHandleSize(LoadResourceFromCurrentFile(kToolDefaultsType, 53)), 148);
    EXPECT_EQ(ReadToolDefaultItem(53, kToolDefaultsFromPreferences), nullptr);
    // A text box stored there again makes it the whole 216 bytes.
    auto* path = static_cast<TextBoxRecord*>(AllocatePointerClear(kItemRecordSize[kItemTextBox]));
    path->kind = kItemTextBox;
    path->shape = kShapeLine;
    path->columnCount = 2;
    ASSERT_EQ(SaveToolDefaults(path, 53, true), 0);
    EXPECT_EQ(GetHandleSize(LoadResourceFromCurrentFile(kToolDefaultsType, 53)), 216);
    auto* read = static_cast<TextBoxRecord*>(ReadToolDefaultItem(53, kToolDefaultsFromPreferences));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->columnCount, 2);
    FreePointer(read);
}

// Defaults stored before the item's runaround block became one settings
// record (the factory's among them) kept the trap words at 100 and 102 and
// the runaround flags with Outside Edges Only in byte 69: read, they come
// where the record keeps them now, and a default saved again is marked.
TEST_F(ToolDefaultsTest, DefaultsOfTheEarlierRecordLayoutReadTheSame) {
    OpenNewPreferences();
    auto* factory = static_cast<ItemRecord*>(ReadToolDefaultItem(21, kToolDefaultsFactory));
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(GetRunaroundSettings(factory).innerEdges, 1) << "Outside Edges Only is off";
    EXPECT_EQ(factory->runaroundFlags, 0);
    EXPECT_EQ(factory->trapWord, 0);
    FreePointer(factory);

    Handle stored = LoadResourceFromCurrentFile(kToolDefaultsType, 21);
    ASSERT_NE(stored, kNoHandle);
    auto* bytes = DerefHandleAs<std::uint8_t>(stored);
    const std::uint16_t trapWords[2] = {1 << 6 | 2, 3};
    std::memcpy(bytes + 100, trapWords, 4);
    bytes[69] = kOutlineNotRestricted | 0x20;
    std::memset(bytes + 140, 0, 8);
    MarkResourceChanged(stored);
    ASSERT_EQ(SavePreferencesFile(), 0);

    for (const char* when : {"as stored before", "saved again"}) {
        auto* item = static_cast<ItemRecord*>(ReadToolDefaultItem(21, kToolDefaultsFromPreferences));
        ASSERT_NE(item, nullptr) << when;
        EXPECT_EQ(item->trapWord, 1 << 6 | 2) << when;
        EXPECT_EQ(item->secondTrapWord, 3) << when;
        const OutlineSettings s = GetRunaroundSettings(item);
        EXPECT_EQ(s.flags, kOutlineNotRestricted) << when;
        EXPECT_EQ(s.innerEdges, 0) << when;
        EXPECT_EQ(s.moduleTypeIndex, 0) << when;
        EXPECT_EQ(item->recordLayout, 0) << when;
        ASSERT_EQ(SaveToolDefaults(item, 21, true), 0) << when;
        std::uint16_t mark = 0;
        std::memcpy(&mark, DerefHandleAs<std::uint8_t>(LoadResourceFromCurrentFile(kToolDefaultsType, 21)) + 144, 2);
        EXPECT_EQ(mark, kItemRecordLayout) << when;
    }
}

TEST_F(ToolDefaultsTest, DamagedDefaultsAreRefusedAndNothingElseIsLost) {
    OpenNewPreferences();
    // A default cut short reads as none; the others stay.
    Handle textBox = LoadResourceFromCurrentFile(kToolDefaultsType, 4);
    ASSERT_TRUE(ResizeHandle(textBox, 30));
    MarkResourceChanged(textBox);
    ASSERT_EQ(SavePreferencesFile(), 0);
    EXPECT_EQ(ReadToolDefaultItem(4, kToolDefaultsFromPreferences), nullptr);
    void* picture = ReadToolDefaultItem(21, kToolDefaultsFromPreferences);
    EXPECT_NE(picture, nullptr);
    FreePointer(picture);
    // Asked for at the current level, the damaged one is rebuilt in place.
    void* rebuilt = GetToolDefaultsRecord(4);
    ASSERT_NE(rebuilt, nullptr);
    FreePointer(rebuilt);
    EXPECT_EQ(GetHandleSize(LoadResourceFromCurrentFile(kToolDefaultsType, 4)), 216);

    // A directory whose count overruns it: nothing is read, nothing stored.
    Handle directory = FileDirectory();
    const Bytes kept = HandleBytes(directory);
    const std::int32_t count = 1000;
    std::memcpy(DerefHandle(directory), &count, 4);
    MarkResourceChanged(directory);
    ASSERT_EQ(SavePreferencesFile(), 0);
    EXPECT_EQ(CountToolDefaultEntries(directory), -1);
    EXPECT_EQ(ReadToolDefaultItem(21, kToolDefaultsFromPreferences), nullptr);
    auto* block = AllocatePointerClear(kItemRecordSize[kItemPlain]);
    EXPECT_NE(SaveToolDefaults(block, 50, true), 0);
    EXPECT_EQ(GetHandleSize(FileDirectory()), static_cast<std::int32_t>(kept.size())) << "the directory is left as it is";
    EXPECT_EQ(LoadResourceFromCurrentFile(kToolDefaultsType, 50), kNoHandle);
    Handle list = ListToolDefaultIds();
    EXPECT_EQ(Ids(list).size(), 0u);
    FreeHandle(list);
}

TEST_F(ToolDefaultsTest, ADocumentKeepsItsOwnCopyAndFreesIt) {
    OpenNewPreferences();
    // A copy's defaults are all its own: freeing it frees them all.
    const std::int32_t handlesBefore = CountLiveHandles();
    FreeToolDefaultsDirectory(LoadToolDefaults(true));
    EXPECT_EQ(CountLiveHandles(), handlesBefore);
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_GE(OpenDocumentWindowCount, 2);
    Handle directory = CurrentDocument->toolDefaults;
    ASSERT_EQ(CountToolDefaultEntries(directory), 23);
    for (std::int32_t i = 0; i < 23; i++)
        EXPECT_NE(reinterpret_cast<const ToolDefaultsEntry*>(DerefHandleAs<std::uint8_t>(directory) + 4)[i].handle, 0u);
    const Bytes fileBefore = HandleBytes(FileDirectory());

    // Stored in the document, not in the file.
    auto* item = static_cast<ItemRecord*>(GetToolDefaultsRecord(27));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(GetPointerSize(item), 296);
    item->frameWidth = 5 * kFixedOne;
    ASSERT_EQ(SaveToolDefaults(item, 27, true), 0);
    auto* mine = static_cast<ItemRecord*>(GetToolDefaultsRecord(27));
    EXPECT_EQ(mine->frameWidth, 5 * kFixedOne);
    FreePointer(mine);
    auto* application = static_cast<ItemRecord*>(ReadToolDefaultItem(27, kToolDefaultsFromPreferences));
    EXPECT_EQ(application->frameWidth, kFixedOne);
    FreePointer(application);
    // A new document entry grows the directory by one.
    void* built = GetToolDefaultsRecord(47);
    ASSERT_NE(built, nullptr);
    FreePointer(built);
    EXPECT_EQ(GetHandleSize(CurrentDocument->toolDefaults), 4 + 8 * 24);
    EXPECT_EQ(HandleBytes(FileDirectory()), fileBefore);

    // A document's default stored for another kind takes that kind's size,
    // and is not read as the tool's own kind.
    auto* plain = static_cast<ItemRecord*>(AllocatePointerClear(kItemRecordSize[kItemPlain]));
    plain->kind = kItemPlain;
    plain->shape = kShapeLine;
    ASSERT_EQ(SaveToolDefaults(plain, 4, true), 0);
    EXPECT_EQ(ReadToolDefaultItem(4, kToolDefaultsFromDocument), nullptr);
    auto* box = static_cast<TextBoxRecord*>(AllocatePointerClear(kItemRecordSize[kItemTextBox]));
    box->kind = kItemTextBox;
    box->shape = kShapeRectangle;
    box->columnCount = 4;
    ASSERT_EQ(SaveToolDefaults(box, 4, true), 0);
    auto* read = static_cast<TextBoxRecord*>(ReadToolDefaultItem(4, kToolDefaultsFromDocument));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->columnCount, 4);
    FreePointer(read);

    // Of two entries for one tool the later is the one found.
    directory = CurrentDocument->toolDefaults;
    const std::int32_t count = CountToolDefaultEntries(directory);
    auto* line = static_cast<ItemRecord*>(GetToolDefaultsRecord(27));
    line->frameWidth = 9 * kFixedOne;
    Handle later = AllocateHandleClear(148);
    std::memcpy(DerefHandle(later), line, 148);
    FreePointer(line);
    ASSERT_TRUE(ResizeHandle(directory, 4 + 8 * (count + 1)));
    reinterpret_cast<ToolDefaultsEntry*>(DerefHandleAs<std::uint8_t>(directory) + 4)[count] = {27, 0, later};
    const std::int32_t grown = count + 1;
    std::memcpy(DerefHandle(directory), &grown, 4);
    auto* found = static_cast<ItemRecord*>(ReadToolDefaultItem(27, kToolDefaultsFromDocument));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->frameWidth, 9 * kFixedOne);
    FreePointer(found);
}

}  // namespace

namespace {

// A deleted dash or stripe's replacement reaches the line tools' defaults;
// the box tools keep theirs.
TEST_F(ToolDefaultsTest, ADeletedDashStyleIsReplacedInTheLineToolsDefaultsOnly) {
    OpenNewPreferences();
    ASSERT_GE(NewDocument(false), 0);
    const auto frameWith = [](std::int16_t tool, std::uint16_t style) {
        auto* item = static_cast<ItemRecord*>(GetToolDefaultsRecord(tool));
        ASSERT_NE(item, nullptr);
        item->frameKind = 0;
        item->frameStyle = style;
        ASSERT_EQ(SaveToolDefaults(item, tool, true), 0);
    };
    const auto styleOf = [](std::int16_t tool) {
        auto* item = static_cast<ItemRecord*>(GetToolDefaultsRecord(tool));
        const std::uint16_t style = item ? item->frameStyle : 0xFFFF;
        FreePointer(item);
        return style;
    };
    frameWith(27, 3);  // a line tool
    frameWith(4, 3);   // the text box tool
    ReplaceDashStyleInLineToolDefaults(3, 5);
    EXPECT_EQ(styleOf(27), 5);
    EXPECT_EQ(styleOf(4), 3);
    ReplaceDashStyleInLineToolDefaults(7, 8);
    EXPECT_EQ(styleOf(27), 5) << "another style's replacement leaves it";
}

}  // namespace
