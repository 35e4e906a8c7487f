// The pending error, the error reporter's texts and the measurement fields.
#include "framework_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fixed.h"
#include "platform/measurement.h"
#include "platform/message_parameters.h"
#include "ui/alert_answers.h"
#include "tests/callback_subscriber.h"

namespace {

TEST_F(FrameworkTest, ThePendingErrorKeepsTheMostImportantAndIsShownOnceOnItsControl) {
    std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    bool posted = false;
    PostControlError(61, 3, 11, &posted);
    EXPECT_TRUE(posted);
    PostControlError(62, 5, 10, &posted);  // less important
    EXPECT_FALSE(posted);
    PostControlError(25, 3, 10, &posted);  // as important, lower item
    EXPECT_TRUE(posted);
    PostControlError(43, 3, 12, &posted);
    EXPECT_FALSE(posted);
    EXPECT_EQ(GetPendingErrorCode(), 25);
    std::int16_t word = AlertPendingError();
    EXPECT_EQ(word, (3 << 8) | 10);
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_EQ(Rec().boxes[0], "Improper number or measurement.");
    EXPECT_EQ(sys::GetFocusWindow(), sys::GetDialogItem(GetFrameworkSystemWindow(id), 10));
    // Shown once: nothing is pending afterwards.
    EXPECT_EQ(GetPendingErrorPriority(), kNoPendingError);
    EXPECT_EQ(AlertPendingError(), 0);
    EXPECT_EQ(Rec().boxes.size(), 1u);
    PopCurrentWindow();
}

bool ModuleTexts(std::int16_t code, char* buffer, std::int32_t size) {
    if (code != 10001) return false;
    std::snprintf(buffer, static_cast<std::size_t>(size), "The module's own message.");
    return true;
}

TEST_F(FrameworkTest, CodesTakeTheirTextsFromTheRightLists) {
    SetModuleErrorTextReader(ModuleTexts);
    struct Case {
        std::int16_t code;
        const char* text;  // null: nothing is shown
    };
    const Case cases[] = {
        {0, nullptr},
        {32767, nullptr},
        {-108, "Out of memory."},
        {-34, "Disk is full."},
        {-43, "The file cannot be found."},
        {-9999, "An unexpected error occurred (error #-9999)."},
        {25, "Improper number or measurement."},
        {61, "This font does not exist."},
        {10001, "The module's own message."},
    };
    for (const Case& c : cases) {
        Rec().boxes.clear();
        EXPECT_EQ(AlertErrorCode(c.code), c.code);
        if (!c.text) {
            EXPECT_TRUE(Rec().boxes.empty()) << c.code;
        } else {
            ASSERT_EQ(Rec().boxes.size(), 1u) << c.code;
            EXPECT_EQ(Rec().boxes[0], c.text) << c.code;
        }
    }
    // The "^" parameters fill the message in order.
    Rec().boxes.clear();
    SetMessageParams(kUnitInteger, 0, 1, 100, 0);
    AlertErrorCode(26);
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_EQ(Rec().boxes[0], "Number must be between 1 and 100.");
    SetModuleErrorTextReader(nullptr);
}

// A module that takes message 62 answers for it; nothing is shown.
bool TakingDispatcher(std::int16_t callback, void* record) {
    if (callback != kCallbackShowMessage) return false;
    auto* words = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(record) + 8);
    if (words[0] != 62) return false;
    words[2] = 1;
    words[3] = 1;
    return true;
}

TEST_F(FrameworkTest, AModuleMayTakeAMessageFirst) {
    test_callbacks::Listen({kCallbackShowMessage}, TakingDispatcher);
    AlertErrorCode(62);
    EXPECT_TRUE(Rec().boxes.empty());
    AlertErrorCode(61);
    EXPECT_EQ(Rec().boxes.size(), 1u);
}

TEST_F(FrameworkTest, AlertTextsComeFromTheStringTableWithNumberedParameters) {
    SetMessageParameters("first", "second", nullptr, nullptr);
    EXPECT_EQ(AlertWithWarningIcon(513, nullptr), kAlertButtonOk);
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_EQ(Rec().boxes[0], "second");  // "^1" is the second parameter text
    SetMessageParameters(nullptr, nullptr, nullptr, nullptr);

    // Deleting a picture whose runaround came from it asks in its own words,
    // with Yes, No and Cancel; without a text the alert could only cancel.
    Rec().boxes.clear();
    SetAlertTextsFromList(67, 0, 0, 0);
    EXPECT_EQ(AlertWithWarningIcon(540, nullptr), kAlertButtonOk);
    EXPECT_EQ(Rec().boxes, std::vector<std::string>{"OK to delete the runaround for this picture?"});
    SetMessageParameters(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(FrameworkTest, RangeParsersPostTheirMessagesWithBothBounds) {
    struct Case {
        const char* text;
        bool posted;
        std::int16_t code;
        const char* shown;
    };
    const Case cases[] = {
        {"42", false, 0, nullptr},
        {" 7 ", false, 0, nullptr},
        {"4x", true, 25, "Improper number or measurement."},
        {"", true, 25, "Improper number or measurement."},
        {"101", true, 26, "Number must be between 1 and 100."},
        {"-5", true, 26, "Number must be between 1 and 100."},
    };
    for (const Case& c : cases) {
        ClearPendingError();
        Rec().boxes.clear();
        std::int32_t value = 0;
        EXPECT_EQ(ParseIntegerInRange(c.text, 1, 100, 107, 0, 26, 1, &value), c.posted) << c.text;
        EXPECT_EQ(GetPendingErrorCode(), c.code) << c.text;
        AlertPendingError();
        if (c.shown) {
            ASSERT_EQ(Rec().boxes.size(), 1u) << c.text;
            EXPECT_EQ(Rec().boxes[0], c.shown) << c.text;
        }
    }
}

struct FieldCase {
    std::int16_t unit;
    const char* typed;
    std::int32_t value;
    std::int16_t invalid;
};

TEST_F(FrameworkTest, MeasurementFieldsReadTypedTextInTheirUnits) {
    std::uint32_t id = OpenModeless();
    ASSERT_EQ(PushCurrentWindow(id), 0u);
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    const FieldCase cases[] = {
        {kUnitPoints, "12", 12 << 16, 0},
        {kUnitPoints, "1\"", 72 << 16, 0},
        {kUnitPoints, "6pt + 6pt", 12 << 16, 0},
        {kUnitPoints, "twelve", kMixedValue, 1},
        {kUnitPoints, "2000", kMixedValue, 1},  // beyond the maximum
        {kUnitPercent, "50%", 0x8000, 0},
        {kUnitDegrees, "45", 45 << 16, 0},
        {kUnitInteger, "12", 12, 0},
        {kUnitText, "any text", 0, 0},
    };
    for (const FieldCase& c : cases) {
        std::int32_t maximum = c.unit == kUnitInteger ? 1000 : (c.unit == kUnitPercent ? 0x10000 : 1000 << 16);
        ASSERT_EQ(CreateEditField(10, 0, 0, c.unit, 0, maximum, 27), 0u);
        sys::SetDialogItemText(dialog, 10, c.typed);
        char text[256];
        std::int32_t value = -1;
        std::int16_t invalid = -1;
        ASSERT_EQ(ReadFieldValue(10, text, &value, &invalid), 0u);
        EXPECT_STREQ(text, c.typed);
        EXPECT_EQ(invalid, c.invalid) << c.unit << " " << c.typed;
        if (c.unit != kUnitText) {
            EXPECT_EQ(value, c.value) << c.unit << " " << c.typed;
        }
    }
    // The mixed value shows the field empty and reads back unchanged.
    CreateEditField(10, 0, 0, kUnitPoints, 0, 100 << 16, 27);
    SetFieldValue(10, nullptr, kMixedValue);
    EXPECT_EQ(sys::GetDialogItemText(dialog, 10), "");
    std::int32_t value = 0;
    std::int16_t invalid = 1;
    ReadFieldValue(10, nullptr, &value, &invalid);
    EXPECT_EQ(value, kMixedValue);
    EXPECT_EQ(invalid, 0);
    // An empty field that held a value is not valid.
    SetFieldValue(10, nullptr, 5 << 16);
    EXPECT_NE(sys::GetDialogItemText(dialog, 10), "");
    sys::SetDialogItemText(dialog, 10, "");
    ReadFieldValue(10, nullptr, &value, &invalid);
    EXPECT_EQ(invalid, 1);
    // A value shown in rounded digits reads back exactly while its text stands;
    // digits typed over it are read as typed.
    CreateEditField(10, 0, 0, kUnitInches, 0, 100 << 16, 27);
    SetFieldValue(10, nullptr, 10 << 16);
    const std::string shown = sys::GetDialogItemText(dialog, 10);
    ReadFieldValue(10, nullptr, &value, &invalid);
    EXPECT_EQ(value, 10 << 16) << shown;
    sys::SetDialogItemText(dialog, 10, "1\"");
    ReadFieldValue(10, nullptr, &value, &invalid);
    EXPECT_EQ(value, 72 << 16);
    PopCurrentWindow();
}

TEST_F(FrameworkTest, AnOutOfRangeValueShowsBothBoundsAndKeepsTheFocus) {
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) {
            CreateEditField(10, 0, 0, kUnitPoints, 1 << 16, 10 << 16, 27);
            CreateEditField(11, 0, 0, kUnitPoints, 0, 100 << 16, 27);
        }
        return -1;
    };
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    sys::WindowHandle field = sys::GetDialogItem(dialog, 10);
    sys::MoveDialogFocus(dialog, field);
    Type("20");
    sys::InjectKeyStroke(sys::kKeyTab);
    Pump();
    ASSERT_EQ(Rec().boxes.size(), 1u);
    char low[64], high[64];
    MeasurementToText(kUnitPoints, 1 << 16, low);
    MeasurementToText(kUnitPoints, 10 << 16, high);
    EXPECT_EQ(Rec().boxes[0], std::string("Value must be between ") + low + " and " + high + ".");
    EXPECT_EQ(sys::GetFocusWindow(), field);
    // A good value lets the focus go, and the window hears that the field was left.
    sys::SendWindowMessage(field, sys::kEditSetSel, 0, -1);
    Type("5");
    sys::InjectKeyStroke(sys::kKeyTab);
    Pump();
    EXPECT_EQ(sys::GetFocusWindow(), sys::GetDialogItem(dialog, 11));
    EXPECT_EQ(Rec().boxes.size(), 1u);
    bool left = false;
    for (const EventSeen& e : Rec().events) left |= e.event == kEventFieldLeft && e.item == 10;
    EXPECT_TRUE(left);
}

TEST_F(FrameworkTest, ATemporaryRangeChecksAFieldAndLeavesItsOwnRange) {
    std::uint32_t id = OpenModeless();
    PushCurrentWindow(id);
    CreateEditField(10, 0, 0, kUnitInteger, 0, 100, 27);
    sys::SetDialogItemText(GetFrameworkSystemWindow(id), 10, "50");
    std::int32_t low = 60;
    std::int16_t outside = 0;
    bool posted = false;
    ASSERT_EQ(CheckFieldRange(10, &low, nullptr, 2, &outside, &posted), 0u);
    EXPECT_EQ(outside, 1);
    EXPECT_TRUE(posted);
    EXPECT_EQ(GetPendingErrorCode(), kMessageNumberRange);
    EXPECT_EQ(std::string(GetErrorMessageText(kMessageNumberRange)), "Number must be between 60 and 100.");
    std::int32_t minimum = -1, maximum = -1;
    GetFieldRange(10, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 100);
    std::int16_t invalid = 1;
    ReadFieldValue(10, nullptr, nullptr, &invalid);
    EXPECT_EQ(invalid, 0);
    ClearPendingError();
    PopCurrentWindow();
}

TEST_F(FrameworkTest, OkShowsTheFirstFieldErrorAndKeepsTheWindow) {
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) {
            CreateEditField(10, 0, 0, kUnitInteger, 1, 9, 27);
            CreateEditField(11, 0, 0, kUnitInteger, 1, 9, 27);
        }
        return -1;
    };
    std::uint32_t id = OpenModeless();
    sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
    sys::SetDialogItemText(dialog, 10, "3");
    sys::SetDialogItemText(dialog, 11, "30");
    PushCurrentWindow(id);
    bool closed = true;
    CloseCurrentDialog(kCloseAccept, 0, &closed);
    EXPECT_FALSE(closed);
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_EQ(Rec().boxes[0], "Number must be between 1 and 9.");
    EXPECT_EQ(sys::GetFocusWindow(), sys::GetDialogItem(dialog, 11));
    sys::SetDialogItemText(dialog, 11, "4");
    CloseCurrentDialog(kCloseAccept, 0, &closed);
    EXPECT_TRUE(closed);
    PopCurrentWindow();
}

}  // namespace

namespace {

// Alerts answered without a screen: the hook first (it sees the alert, the
// code and the text as shown), then the environment on the headless display;
// an answer the alert does not offer becomes one it does.
std::vector<AlertQuestion> gAsked;
std::int16_t gHookAnswer = -1;
std::int16_t RecordingAnswer(const AlertQuestion& q) {
    gAsked.push_back({q.alertId, q.code, nullptr, q.offers});
    if (q.text) Rec().boxes.push_back(std::string("hook: ") + q.text);
    return gHookAnswer;
}

TEST_F(FrameworkTest, AlertsAreAnsweredByTheHookOrTheEnvironmentWithoutShowingThem) {
    gAsked.clear();
    SetAlertAnswerHook(RecordingAnswer);
    struct Case {
        std::int16_t hookAnswer;
        std::int16_t alertId;
        std::int16_t expected;
    };
    const Case cases[] = {
        {kAlertButtonNo, 513, kAlertButtonCancel},  // OK and Cancel: No means Cancel
        {kAlertButtonCancel, 517, kAlertButtonNo},  // Yes and No: Cancel means No
        {kAlertButtonNo, 512, kAlertButtonOk},      // OK alone
        {kAlertButtonOk, 517, kAlertButtonOk},
        {kAlertButtonNo, 540, kAlertButtonNo},  // Yes, No and Cancel
    };
    for (const Case& c : cases) {
        gHookAnswer = c.hookAnswer;
        EXPECT_EQ(RunAlert(kIconCaution, c.alertId, nullptr), c.expected) << c.alertId;
    }
    ASSERT_EQ(gAsked.size(), 5u);
    EXPECT_EQ(gAsked[1].offers, kAlertOffersYesNo);
    EXPECT_EQ(gAsked[4].offers, kAlertOffersYesNoCancel);
    // The error reporter's messages carry their code and text.
    Rec().boxes.clear();
    gHookAnswer = kAlertButtonOk;
    AlertErrorCode(-108);
    EXPECT_EQ(gAsked.back().code, -108);
    EXPECT_EQ(Rec().boxes, std::vector<std::string>{"hook: Out of memory."});  // no box was shown

    // A hook answering -1 leaves it to the environment.
    gHookAnswer = -1;
    const std::string log = ::testing::TempDir() + "alert_answers.log";
    std::remove(log.c_str());
    setenv("VENNAR_ALERT_ANSWER", "no", 1);
    setenv("VENNAR_ALERT_LOG", log.c_str(), 1);
    Rec().boxes.clear();
    EXPECT_EQ(RunAlert(kIconCaution, 517, nullptr), kAlertButtonNo);
    unsetenv("VENNAR_ALERT_ANSWER");
    unsetenv("VENNAR_ALERT_LOG");
    SetAlertAnswerHook(nullptr);
    std::FILE* f = std::fopen(log.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    EXPECT_EQ(std::string(line).rfind("alert 517 code 0 answer 3: Some disk files", 0), 0u) << line;
    // Without either, the alert is shown (and the fixture presses its first button).
    EXPECT_EQ(RunAlert(kIconCaution, 513, nullptr), kAlertButtonOk);
    EXPECT_EQ(Rec().boxes.size(), 2u);  // the hook's record of 517 and the box shown now
}

}  // namespace
