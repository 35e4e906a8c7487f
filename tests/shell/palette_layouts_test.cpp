// Tool palette layouts: the stored form and its checks, records inserted
// and removed under the selection, the default layouts' places, and a tool
// chosen from a pop-out moving onto its main button. Stored layouts go to a
// fresh preferences file of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/palette_layouts.h"
#include "shell/preferences_file.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/preferences_store.h"

namespace fs = std::filesystem;

namespace {

Handle EmptyLayout(std::int32_t id) {
    bool valid = true;
    Handle layout = ReadPaletteLayout(id, kNoHandle, &valid);
    EXPECT_FALSE(valid);
    return layout;
}

Handle DefaultLayout(std::int32_t id, bool reduced = false, bool noExchange = false) {
    Handle layout = EmptyLayout(id);
    AppendDefaultPaletteButtons(layout, id, reduced, noExchange);
    return layout;
}

std::vector<std::int32_t> Tools(Handle layout) {
    std::vector<std::int32_t> tools;
    for (std::int32_t i = 0; i < LayoutHeader(layout)->count; i++) tools.push_back(+LayoutButtons(layout)[i].tool);
    return tools;
}

class PaletteLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-layouts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_EQ(InstallDefaultResources(), 0);
    }
    void TearDown() override {
        ClosePreferencesFile(false);
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(PaletteLayoutsTest, AStoredLayoutIsTakenOnlyAtItsExactSizeAndWithoutRunTimeValues) {
    EXPECT_EQ(GetPaletteLayoutVersion(), 22u);
    Handle layout = EmptyLayout(kLineToolsLayout);
    for (int i = 0; i < 3; i++) ASSERT_TRUE(InsertPaletteButton(layout, -1, 8409 + i, 49 + i, kLineToolsLayout, false, false));
    ASSERT_EQ(GetHandleSize(layout), 214);
    // Run-time values of this run: a control, a place, a pop-out and a cell list.
    LayoutButtons(layout)[1].itemId = 7;
    LayoutButtons(layout)[1].left = 30;
    LayoutButtons(layout)[1].top = 21;
    LayoutButtons(layout)[1].popOutLayout = 1234;
    LayoutButtons(layout)[1].cellList = 99;
    ASSERT_EQ(WritePaletteLayout(layout), 0);
    EXPECT_EQ(+LayoutButtons(layout)[1].popOutLayout, 1234u) << "the caller's layout keeps them";
    FreeHandle(layout);

    SetCurrentResourceFile(GetPreferencesFileReference());
    Handle stored = LoadResourceFromCurrentFile(kPaletteLayoutType, kLineToolsLayout);
    ASSERT_NE(stored, kNoHandle);
    const PaletteButtonRecord& kept = LayoutButtons(stored)[1];
    EXPECT_EQ(+LayoutHeader(stored)->self, 0u);
    EXPECT_EQ(+kept.itemId, 0);
    EXPECT_EQ(+kept.left, 0);
    EXPECT_EQ(+kept.top, 0);
    EXPECT_EQ(+kept.popOutLayout, 0u);
    EXPECT_EQ(+kept.cellList, 0u);
    ReleaseResourceHandle(stored);

    bool valid = false;
    Handle read = ReadPaletteLayout(kLineToolsLayout, kNoHandle, &valid);
    ASSERT_TRUE(valid);
    EXPECT_EQ(Tools(read), (std::vector<std::int32_t>{49, 50, 51}));
    EXPECT_EQ(+LayoutButtons(read)[1].itemId, -1) << "no control yet";
    // One byte more and the stored layout is not one.
    ASSERT_TRUE(ResizeHandle(read, 215));
    EXPECT_FALSE(IsValidPaletteLayout(read));
    SetCurrentResourceFile(GetPreferencesFileReference());
    Handle resource = LoadResourceFromCurrentFile(kPaletteLayoutType, kLineToolsLayout);
    ASSERT_TRUE(ResizeHandle(resource, 215));
    MarkResourceChanged(resource);
    ASSERT_EQ(SavePreferencesFile(), 0);
    Handle again = ReadPaletteLayout(kLineToolsLayout, read, &valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(GetHandleSize(again), 70) << "an empty layout in its place";
    FreeHandle(again);
}

TEST_F(PaletteLayoutsTest, InsertingAndRemovingKeepTheSelectionOnItsButton) {
    struct Case {
        std::int32_t removeAt, selectedAfter;
    };
    for (const Case c : {Case{6, -1}, Case{5, 5}, Case{7, 6}}) {
        Handle layout = DefaultLayout(kMainPaletteLayout);
        LayoutHeader(layout)->selectedIndex = 5;
        LayoutHeader(layout)->pressedIndex = 1;
        ASSERT_TRUE(InsertPaletteButton(layout, 2, 8400, 0, kMainPaletteLayout, false, false));
        EXPECT_EQ(+LayoutHeader(layout)->selectedIndex, 6);
        EXPECT_EQ(+LayoutHeader(layout)->pressedIndex, 1) << "below the insertion";
        EXPECT_EQ(+LayoutButtons(layout)[2].itemId, -1);
        EXPECT_EQ(+LayoutButtons(layout)[2].style, kPaletteButtonStyle);
        RemovePaletteButton(layout, c.removeAt);
        EXPECT_EQ(+LayoutHeader(layout)->selectedIndex, c.selectedAfter) << "removing " << c.removeAt;
        EXPECT_TRUE(IsValidPaletteLayout(layout));
        FreeHandle(layout);
    }
}

TEST_F(PaletteLayoutsTest, TheDefaultMainPaletteStandsInARowWithItsGaps) {
    Handle layout = DefaultLayout(kMainPaletteLayout);
    EXPECT_EQ(Tools(layout), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 21, 39, 23, 24, 27, 26, 53, 30, 31}));
    std::int32_t width = 0, height = 0;
    ArrangePaletteButtons(layout, &width, &height, false);
    const std::int32_t expected[] = {0, 30, 60, 90, 122, 154, 184, 214, 244, 276, 306, 338, 370, 400};
    for (std::int32_t i = 0; i < 14; i++) EXPECT_EQ(+LayoutButtons(layout)[i].left, expected[i]) << i;
    EXPECT_EQ(width, 430);
    EXPECT_EQ(height, 21);
    LayoutHeader(layout)->vertical = 1;
    ArrangePaletteButtons(layout, &width, &height, false);
    EXPECT_EQ(+LayoutButtons(layout)[4].top, 4 * 21 + 2);
    EXPECT_EQ(width, 30);
    // On an older system neighbours overlap by a pixel, and the last one ends a pixel further.
    ArrangePaletteButtons(layout, &width, &height, true);
    EXPECT_EQ(+LayoutButtons(layout)[4].top, 4 * 20 + 2);
    EXPECT_EQ(height, 14 * 20 + 5 * 2 + 1);
    LayoutHeader(layout)->vertical = 0;
    ArrangePaletteButtons(layout, &width, &height, true);
    EXPECT_EQ(+LayoutButtons(layout)[5].left, 5 * 29 + 2 * 2);
    EXPECT_EQ(width, 14 * 29 + 5 * 2 + 1);
    EXPECT_EQ(height, 21);
    FreeHandle(layout);

    // The preferences choose among the pop-outs' buttons.
    Handle reduced = DefaultLayout(kMainPaletteLayout, true);
    EXPECT_EQ(Tools(reduced), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 21, 15, 27, 53, 30, 31}));
    FreeHandle(reduced);
    Handle pictures = DefaultLayout(kPictureBoxToolsLayout);
    EXPECT_EQ(Tools(pictures), (std::vector<std::int32_t>{40, 41, 43}));
    FreeHandle(pictures);
    pictures = DefaultLayout(kPictureBoxToolsLayout, false, true);
    EXPECT_EQ(Tools(pictures), (std::vector<std::int32_t>{21, 39, 40, 41, 23, 24, 43}));
    FreeHandle(pictures);
}

TEST_F(PaletteLayoutsTest, AToolChosenFromAPopOutTakesItsMainButton) {
    for (const bool noExchange : {false, true}) {
        Handle layout = DefaultLayout(kMainPaletteLayout, false, noExchange);
        Handle popOut = DefaultLayout(kPictureBoxToolsLayout, false, noExchange);
        const std::int32_t main = FindPaletteButtonByTool(layout, 21, nullptr, false);
        ASSERT_EQ(main, 5);
        LayoutButtons(layout)[main].popOutLayout = static_cast<std::uint32_t>(popOut);
        const std::int32_t inPopOut = FindPaletteButtonByTool(popOut, 40, nullptr, false);
        EXPECT_EQ(ShowToolInLayout(layout, 40, noExchange), main);
        EXPECT_EQ(+LayoutButtons(layout)[main].tool, 40);
        EXPECT_EQ(+LayoutButtons(layout)[main].iconId, 8416);
        const PaletteButtonRecord& where = LayoutButtons(popOut)[inPopOut];
        EXPECT_EQ(+where.tool, noExchange ? 40 : 21) << noExchange;
        EXPECT_EQ(+where.iconId, noExchange ? 8416 : 8404);
        EXPECT_EQ(ShowToolInLayout(layout, 40, noExchange), -1) << "already selected";
        EXPECT_EQ(ShowToolInLayout(layout, 27, noExchange), 9);
        FreeHandle(popOut);
        FreeHandle(layout);
    }
}

}  // namespace
