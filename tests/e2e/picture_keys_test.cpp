// Keystrokes for a picture in the real program with the Content tool: the
// arrows move it in its box (a tenth with Alt alone), the picture key table
// scales it by 5 % steps and fits or centres it, Delete clears it, and in
// an empty box the keys are refused with a beep.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/spread.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "scripted_program.h"
#include "system/window/input.h"
#include "ui/application_preferences.h"
#include "ui/command_handlers.h"
#include "ui/document_windows.h"
#include "ui/pending_error.h"

namespace e2e {
namespace {

constexpr int kShift = 1, kControl = 2, kAlt = 4;
constexpr int kKeyComma = 0xBC, kKeyPeriod = 0xBE;

// A packed 24-bit DIB of grey pixels.
std::vector<std::uint8_t> GreyDib(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0x80);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    std::memset(dib.data() + 16, 0, 24);
    return dib;
}

class PictureKeysProgramTest : public ScriptedProgramTest {
protected:
    PictureBoxRecord* AddPictureBox(bool withPicture) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        EXPECT_NE(spread, nullptr);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        const Fixed left = page.left + IntToFixed(72), top = page.top + IntToFixed(72);
        item->geometry.box = {top, left, top + IntToFixed(200), left + IntToFixed(200)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        PictureBoxRecord* box = AsPictureBox(item);
        if (withPicture) {
            const std::vector<std::uint8_t> dib = GreyDib(40, 20);
            box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
            EXPECT_NE(box->content, kNoHandle);
            PictureFileRecordHead head{};
            head.fileType = kPictureTypeBmp;
            head.boundsBottom = IntToFixed(20);
            head.boundsRight = IntToFixed(40);
            box->pictureRecord = NewPictureFileRecord(head, "/pictures/grey.bmp");
            ResetPictureFieldsForImport(box);
            LoadPictureData(box, 0);
        }
        return box;
    }
    // As a press on the box leaves it: current, the menus following it.
    static void Select(PictureBoxRecord* box) {
        SetCurrentItem(box);
        AdjustMenus(0);
    }
    static void Key(int key, int modifiers = 0) {
        sys::SetFocusWindow(GetActiveDocumentWindow());
        sys::InjectKeyStroke(key, modifiers);
    }
    static Fixed Field(PictureBoxRecord* box, int offset) { return GetPictureField(box, offset); }
    static double Percent(PictureBoxRecord* box, bool vertical) {
        return FixedToDouble(GetPictureScale(box, vertical)) * 100.0;
    }
};

TEST_F(PictureKeysProgramTest, ArrowsMoveThePictureAltAloneByATenth) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    PictureBoxRecord* box = nullptr;
    Fixed nudge = 0, beforeH = 0, beforeV = 0;
    std::int32_t beeps = 0;
    struct Case { const char* what; int key; int modifiers; int tenthsH; int tenthsV; };
    static const Case cases[] = {
        {"right by the nudge distance", sys::kKeyRight, 0, 10, 0},
        {"Alt down by a tenth", sys::kKeyDown, kAlt, 0, 1},
        {"Alt with Shift left by the whole distance", sys::kKeyLeft, kAlt | kShift, -10, 0},
        {"Shift up by the whole distance", sys::kKeyUp, kShift, 0, -10},
        {"Control right by the whole distance", sys::kKeyRight, kControl, 10, 0},
    };
    steps.push_back([&] {
        box = AddPictureBox(true);
        CurrentTool = kToolContent;
        Select(box);
        nudge = GetApplicationPreferences()->nudgeDistance;
        ASSERT_GT(nudge, 0);
    });
    for (const Case& c : cases) {
        steps.push_back([&, c] {
            beforeH = Field(box, picture_fields::kOffsetH);
            beforeV = Field(box, picture_fields::kOffsetV);
            beeps = CountSystemBeeps();
            Key(c.key, c.modifiers);
        });
        steps.push_back([&, c] {
            const auto distance = [&](int tenths) {
                const Fixed d = tenths == 0 ? 0 : (tenths == 10 || tenths == -10 ? nudge : nudge / 10);
                return tenths < 0 ? -d : d;
            };
            EXPECT_EQ(Field(box, picture_fields::kOffsetH) - beforeH, distance(c.tenthsH)) << c.what;
            EXPECT_EQ(Field(box, picture_fields::kOffsetV) - beforeV, distance(c.tenthsV)) << c.what;
            EXPECT_EQ(CountSystemBeeps(), beeps) << c.what;
        });
    }
    steps.push_back([&] {
        // The item itself stays where it is; the space bar is taken quietly.
        EXPECT_EQ(box->geometry.box.left - GetPageEntry(GetSpreadByIndex(1), 0)->rect.left, IntToFixed(72));
        beeps = CountSystemBeeps();
        Key(' ');
    });
    steps.push_back([&] {
        EXPECT_EQ(CountSystemBeeps(), beeps) << "the space bar is swallowed";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(PictureKeysProgramTest, TheKeyTableScalesFitsAndCentres) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    PictureBoxRecord* box = nullptr;
    struct Case {
        const char* what;
        double scaleH, scaleV;  // before, in per cent
        int key, modifiers;
        double expectedH, expectedV;
    };
    static const Case cases[] = {
        {"37 % larger", 37, 37, kKeyPeriod, kControl | kAlt | kShift, 40, 40},
        {"37 % smaller", 37, 37, kKeyComma, kControl | kAlt | kShift, 35, 35},
        {"10 % smaller stays", 10, 10, kKeyComma, kControl | kAlt | kShift, 10, 10},
        {"1000 % larger stays", 1000, 1000, kKeyPeriod, kControl | kAlt | kShift, 1000, 1000},
        {"50 x 200 % larger", 50, 200, kKeyPeriod, kControl | kAlt | kShift, 55, 220},
        // The content area is the box less a point a side: 198 points.
        {"fit to the box", 100, 100, 'F', kControl | kShift, 100 * 200.0 / 40, 100 * 200.0 / 20},
        {"fit proportionally", 100, 100, 'F', kControl | kAlt | kShift, 100 * 200.0 / 40, 100 * 200.0 / 40},
    };
    steps.push_back([&] {
        box = AddPictureBox(true);
        CurrentTool = kToolContent;
        Select(box);
    });
    for (const Case& c : cases) {
        steps.push_back([&, c] {
            SetPictureField(box, picture_fields::kScaleH, static_cast<Fixed>(c.scaleH / 100 * 65536));
            SetPictureField(box, picture_fields::kScaleV, static_cast<Fixed>(c.scaleV / 100 * 65536));
            Key(c.key, c.modifiers);
        });
        steps.push_back([&, c] {
            EXPECT_NEAR(Percent(box, false), c.expectedH, 0.01) << c.what;
            EXPECT_NEAR(Percent(box, true), c.expectedV, 0.01) << c.what;
        });
    }
    steps.push_back([&] {
        SetPictureField(box, picture_fields::kScaleH, kFixedOne);
        SetPictureField(box, picture_fields::kScaleV, kFixedOne);
        SetPictureField(box, picture_fields::kOffsetH, 0);
        SetPictureField(box, picture_fields::kOffsetV, 0);
        Key('M', kControl | kShift);
    });
    steps.push_back([&] {
        EXPECT_NEAR(Percent(box, false), 100, 0.01) << "centring keeps the scale";
        EXPECT_NEAR(FixedToDouble(Field(box, picture_fields::kOffsetH)), (198 - 40) / 2.0, 0.01);
        EXPECT_NEAR(FixedToDouble(Field(box, picture_fields::kOffsetV)), (198 - 20) / 2.0, 0.01);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(PictureKeysProgramTest, DeleteClearsThePictureAndAnEmptyBoxRefusesTheKeys) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    PictureBoxRecord* box = nullptr;
    std::int32_t beeps = 0;
    for (int key : {sys::kKeyDelete, sys::kKeyBack}) {
        steps.push_back([&, key] {
            box = AddPictureBox(true);
            CurrentTool = kToolContent;
            Select(box);
            beeps = CountSystemBeeps();
            Key(key);
        });
        steps.push_back([&, key] {
            EXPECT_EQ(box->content, kNoHandle) << "key " << key << " is Edit > Delete: the picture goes";
            EXPECT_EQ(CurrentItem, box) << "the box stays";
            EXPECT_EQ(CountSystemBeeps(), beeps);
            Key(sys::kKeyRight);
        });
        steps.push_back([&] {
            EXPECT_GT(CountSystemBeeps(), beeps) << "an arrow in an empty box is not used";
            EXPECT_EQ(Field(box, picture_fields::kOffsetH), 0);
        });
    }
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
