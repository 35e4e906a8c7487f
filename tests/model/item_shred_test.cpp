// The shredding of a deleted item in a document window on the headless
// display, with the sound going to SDL's silent audio driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/item_delete.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "model_fixture.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/module/module.h"
#include "system/sound/sound.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/program_resources.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

class ItemShredTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        config = std::filesystem::temp_directory_path() / ("vennar_shred_" + std::to_string(getpid()));
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_TRUE(LoadApplicationPreferences());
        sys::WindowClass wc;
        wc.name = "VennarShredTest";
        wc.procedure = sys::DefaultWindowProcedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
        ASSERT_EQ(NewDocument(false), 0);
        window = sys::CreateWindowWithClass(0, "VennarShredTest", "Document1", sys::kStyleVisible, 0, 0, 700, 500, 0, 0,
                                            0, nullptr);
        ASSERT_NE(window, 0u);
        ASSERT_NE(OpenDocumentPort(0, window), nullptr);
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetDocViewScale(kFixedHalf);
    }
    void TearDown() override {
        sys::StopWaveSound();
        CloseDocumentPort(0);
        sys::DestroyWindow(window);
        sys::ResetWindowSystem();
        ForgetPreferenceRecords();
        CloseAllResourceFiles();
        std::filesystem::remove_all(config);
        ModelTest::TearDown();
    }
    std::uint32_t Pixel(int x, int y) const { return sys::GetSurfacePixel(window, x, y); }
    int CountInRect(const ShortRect& r, std::uint32_t colour) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; y++) {
            for (int x = r.left; x < r.right; x++) n += Pixel(x, y) == colour;
        }
        return n;
    }

    std::filesystem::path config;
    sys::WindowHandle window = 0;
};

TEST_F(ItemShredTest, TheItemsAreaMeltsAwayStripByStripAndNothingAroundItChanges) {
    // All strips at once, without the pauses between batches.
    SettingsWriteNumber(0, SettingName(kSettingPreferences), SettingName(kSettingMeltSpeed), 0xFFFFFFFF);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* box = AddBox(spread, kItemPlain,
                             {page.top + Pt(100), page.left + Pt(100), page.top + Pt(180), page.left + Pt(300)});
    ShortRect area;
    ASSERT_TRUE(GetShredArea(box, &area));
    ASSERT_GE(area.right - area.left, 50);
    // What stands on the screen: black over the area and a frame around it.
    const ShortRect around = {static_cast<std::int16_t>(area.left - 4), static_cast<std::int16_t>(area.top - 4),
                              static_cast<std::int16_t>(area.right + 4), static_cast<std::int16_t>(area.bottom + 4)};
    SetForeColorRGB({0, 0, 0});
    PaintShortRect(around);
    ASSERT_EQ(CountInRect(area, kBlack), (area.right - area.left) * (area.bottom - area.top));

    // The strips fall at places drawn from the clock: a still clock makes
    // them the same on every run.
    sys::UseManualClock(true);
    ShredItem(box);
    sys::UseManualClock(false);
    const std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/item_shred";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(sys::SaveWindowAsPng(window, dir + "/shredded.png"));
    // Hundreds of strips over every column: the band at the top is white
    // right across, and the frame around the area is untouched.
    const ShredPlan plan = PlanShred(area, 0);
    const ShortRect band = {area.left, area.top, area.right, static_cast<std::int16_t>(area.top + plan.step)};
    EXPECT_EQ(CountInRect(band, kWhite), (band.right - band.left) * (band.bottom - band.top));
    EXPECT_EQ(CountInRect({around.left, around.top, around.right, area.top}, kBlack), (around.right - around.left) * 4);
    EXPECT_EQ(CountInRect({around.left, area.bottom, around.right, around.bottom}, kBlack),
              (around.right - around.left) * 4);
    EXPECT_EQ(CountInRect({around.left, area.top, area.left, area.bottom}, kBlack), 4 * (area.bottom - area.top));
    EXPECT_EQ(CountInRect({area.right, area.top, around.right, area.bottom}, kBlack), 4 * (area.bottom - area.top));
    EXPECT_FALSE(sys::IsWaveSoundPlaying());
}

TEST_F(ItemShredTest, TheShreddersSoundIsAShortPcmWave) {
    const FourCharCode type = 'S' | 'N' << 8 | 'D' << 16;
    Handle sound = LoadResourceByType(type, 128);
    ASSERT_NE(sound, kNoHandle);
    sys::WaveSound wave;
    ASSERT_TRUE(sys::ParseWaveSound(DerefHandle(sound), static_cast<std::size_t>(GetHandleSize(sound)), &wave));
    EXPECT_EQ(GetHandleSize(sound), 10504);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.bitsPerSample, 8);
    EXPECT_EQ(wave.samplesPerSecond, 11025u);
    ReleaseResourceHandle(sound);
}

TEST_F(ItemShredTest, WithoutAWindowNothingIsDrawn) {
    CloseDocumentPort(0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    ItemRecord* box = AddBox(spread, kItemPlain, {Pt(100), Pt(100), Pt(180), Pt(300)});
    ShortRect area;
    EXPECT_FALSE(GetShredArea(box, &area));
    const std::int32_t shreds = ShredCount;
    ShredItem(box);
    EXPECT_EQ(ShredCount, shreds + 1);
}

}  // namespace
