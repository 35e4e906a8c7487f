// The view-percent and page fields of a document window in the real
// program: typed texts are applied on Return, abbreviations of "Thumb" and
// "Maximum" are understood, the shown value changes nothing, and texts
// that cannot be understood are reported and leave the view as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/master_pages.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/measurement.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/page_field.h"
#include "shell/view_zoom.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "ui/alert_answers.h"

namespace e2e {
namespace {

std::vector<std::int16_t> gMessages;
std::int16_t Answer(const AlertQuestion& question) {
    if (question.alertId == 0) gMessages.push_back(question.code);
    return 1;
}

class ViewFieldsTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous = SetAlertAnswerHook(&Answer);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        ScriptedProgramTest::TearDown();
    }
    // Types the text into the field and presses Return there.
    static void Type(sys::WindowHandle field, const std::string& text) {
        gMessages.clear();
        sys::SetWindowText(field, "");
        sys::SetFocusWindow(field);
        for (char c : text) {
            if (c == '+') {
                sys::InjectKeyStroke(0xBB, 1);  // Shift and the = key
            } else if (c >= 'a' && c <= 'z') {
                sys::InjectKeyStroke(c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                sys::InjectKeyStroke(c, 1);
            } else {
                sys::InjectKeyStroke(c);
            }
        }
        sys::InjectKeyStroke(sys::kKeyReturn);
    }
    AlertAnswerHook previous = nullptr;
};

TEST_F(ViewFieldsTest, PageTextsGoToPagesAndMastersOrAreReported) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    struct Case { const char* typed; std::int16_t page; std::uint8_t masterView; std::int16_t message; };
    static const Case cases[] = {
        {"3", 3, 0, 0},
        {"+2", 2, 0, 0},
        {"end", 4, 0, 0},
        {"+0", 4, 0, kErrorNumberRange},
        {"zz", 4, 0, kErrorNoSuchPage},
        {"a", 0, 1, 0},         // the prefix of the first master's name
        {"1", 1, 0, 0},         // a page number leaves master view
        {"master a", 0, 1, 0},  // the end of the master's name
        {"2", 2, 0, 0},
    };
    steps.push_back([] { ASSERT_TRUE(InsertPages(1, 3, 0, nullptr)); });
    for (const Case& c : cases) {
        steps.push_back([c] { Type(GetPageField(GetActiveDocumentWindow()), c.typed); });
        steps.push_back([c] {
            EXPECT_EQ(CurrentDocument->masterView, c.masterView) << c.typed;
            if (!c.masterView) {
                EXPECT_EQ(GetCurrentPageIndex(), c.page) << c.typed;
            }
            if (c.message)
                EXPECT_EQ(gMessages, std::vector<std::int16_t>{c.message}) << c.typed;
            else
                EXPECT_TRUE(gMessages.empty()) << c.typed;
        });
    }
    steps.push_back([] {
        EXPECT_EQ(sys::GetWindowText(GetPageField(GetActiveDocumentWindow())), "2");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ViewFieldsTest, ViewTextsZoomByWordsAbbreviationsAndPercentages) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    struct Case { const char* typed; bool thumbnails; Fixed display; std::int16_t message; };
    const Fixed largest = LargestDisplayScaleFor(kFixedOne);
    const Case cases[] = {
        {"th", true, 0, 0},
        {"THUMB", true, 0, 0},  // what the field shows: nothing changes
        {"50", false, kFixedOne / 2, 0},
        {"Thumbnails", true, 0, 0},
        {"200", false, 2 * kFixedOne, 0},
        {"ma", false, -1, 0},
        {"5", false, -1, kErrorValueRange},
        {"zz", false, -1, -1},
    };
    for (const Case& c : cases) {
        steps.push_back([c] { Type(GetViewPercentField(GetActiveDocumentWindow()), c.typed); });
        steps.push_back([c, largest] {
            const bool thumbnails = CurrentDocument->settings.displayFlags & kViewThumbnails;
            EXPECT_EQ(thumbnails, c.thumbnails) << c.typed;
            if (!c.thumbnails) {
                const Fixed expected = c.display < 0 ? GetLargestDisplayScale() : c.display;
                EXPECT_NEAR(GetDisplayScale(CurrentDocument), expected, 2) << c.typed;
            }
            if (c.message > 0)
                EXPECT_EQ(gMessages, std::vector<std::int16_t>{c.message}) << c.typed;
            else if (c.message < 0)
                EXPECT_EQ(gMessages.size(), 1u) << c.typed << ": unreadable";
            else
                EXPECT_TRUE(gMessages.empty()) << c.typed;
            (void)largest;
        });
    }
    // Escape at the largest scale shows it as a percentage, not as its word.
    steps.push_back([] {
        const sys::WindowHandle field = GetViewPercentField(GetActiveDocumentWindow());
        sys::SetWindowText(field, "12");
        sys::SetFocusWindow(field);
        sys::InjectKeyStroke(27);
    });
    steps.push_back([] {
        char shown[kMeasurementTextSize];
        MeasurementToText(kUnitPercent, GetDisplayScale(CurrentDocument), shown);
        EXPECT_EQ(sys::GetWindowText(GetViewPercentField(GetActiveDocumentWindow())), shown);
        EXPECT_NEAR(GetDisplayScale(CurrentDocument), GetLargestDisplayScale(), 2);
    });
    steps.push_back([] {
        CurrentDocument->masterView = 1;
        Type(GetViewPercentField(GetActiveDocumentWindow()), "Thumb");
    });
    steps.push_back([] {
        EXPECT_EQ(gMessages, std::vector<std::int16_t>{kErrorNoMasterThumbnails});
        EXPECT_FALSE(CurrentDocument->settings.displayFlags & kViewThumbnails);
        CurrentDocument->masterView = 0;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e
