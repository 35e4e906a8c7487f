// Cursors load from a module's resources with their hot spot and mask.
#include <gtest/gtest.h>

#include "system/window/cursor.h"

namespace {

TEST(CursorResources, LoadFromAModuleWithHotSpotAndMask) {
    sys::ModuleResourceTable table;
    ASSERT_EQ(sys::ReadModuleResources(CURSOR_FIXTURE_MODULE, table), sys::ModuleError::kNone);
    sys::CursorHandle c = sys::LoadCursorFromModule(table, 7);
    ASSERT_NE(c, 0u);
    const sys::CursorImage* image = sys::GetCursorImage(c);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->hotSpot.x, 2);
    EXPECT_EQ(image->hotSpot.y, 1);
    const uint32_t B = 0xFF000000, W = 0xFFFFFFFF, T = 0;
    // Inverted pixels show black: not every desktop can invert under the pointer.
    std::vector<uint32_t> want = {B, T, W, B, W, B, T, T, T, T, T, B};
    EXPECT_EQ(image->pixels, want);
    EXPECT_EQ(sys::LoadCursorFromModule(table, 8), 0u);
    sys::DestroyCursorShape(c);
}

TEST(CursorResources, DamagedImagesAreRefused) {
    sys::ModuleResourceTable table;
    ASSERT_EQ(sys::ReadModuleResources(CURSOR_FIXTURE_MODULE, table), sys::ModuleError::kNone);
    const auto* e = sys::FindModuleResource(table, sys::ResourceKey::Id(sys::kResourceTypeCursor),
                                            sys::ResourceKey::Id(1));
    ASSERT_NE(e, nullptr);
    std::vector<uint8_t> good;
    ASSERT_TRUE(sys::LoadModuleResource(table, *e, good));
    ASSERT_NE(sys::CreateCursorFromResource(good.data(), good.size()), 0u);
    struct Case {
        const char* what;
        size_t at;      // byte to change, or the size to cut to
        int value;      // -1: cut
    } cases[] = {
        {"cut before the header", 20, -1},  {"cut in the mask", good.size() - 1, -1},
        {"no height", 4 + 8, 0},            {"odd height", 4 + 8, 5},
        {"24-bit", 4 + 14, 24},             {"compressed", 4 + 16, 1},
        {"huge colour count", 4 + 32, 200},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = good;
        if (c.value < 0) b.resize(c.at);
        else b[c.at] = static_cast<uint8_t>(c.value);
        EXPECT_EQ(sys::CreateCursorFromResource(b.data(), b.size()), 0u) << c.what;
    }
    EXPECT_EQ(sys::CreateCursorFromResource(nullptr, 0), 0u);
}

}  // namespace
