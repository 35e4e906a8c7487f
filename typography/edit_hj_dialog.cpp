// The Edit Hyphenation & Justification dialog: edits the H&Js dialog's edit
// record, validates every field on OK and stores the record into the
// working table (appending it for New and Duplicate).
#include <cstring>
#include <string>

#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "typography/hjs_dialog.h"
#include "typography/style_tables.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kUnlimitedText = 93;
constexpr std::int16_t kHjText = 238;
constexpr std::int16_t kMessageNoName = 150;
constexpr std::int16_t kMessageNameTaken = 151;
constexpr std::int32_t kSettingsBytes = 48;
constexpr Fixed kOneHundredPercent = 0x10000;
constexpr Fixed kLargestZone = 3456 << 16;  // points

enum Item : std::int32_t {
    kOk = 1,
    kName = 3,
    kAutoHyphenation = 4,
    kSmallestWord = 5,
    kMinimumBefore = 6,
    kMinimumAfter = 7,
    kBreakCapitals = 8,
    kHyphensInRow = 9,
    kZone = 11,
    kSpaceMinimum = 12,
    kSpaceOptimum = 13,
    kSpaceMaximum = 14,
    kCharMinimum = 15,
    kCharOptimum = 16,
    kCharMaximum = 17,
    kFlushZone = 18,
    kSingleWord = 19,
    kSmallestWordLabel = 24,
    kMinimumBeforeLabel = 25,
    kMinimumAfterLabel = 26,
};

// The settings being edited: the first 48 bytes of the record.
HJRecord gWork{};

// The characters the name field refuses (those the character table maps to 0).
bool IsRefusedNameCharacter(unsigned char c) {
    switch (c) {
        case 0: case 127: case 128: case 129: case 138: case 141: case 142: case 143: case 144: case 146: case 149:
        case 150: case 173: case 178: case 179: case 185: case 188: case 189: case 190: case 208: case 215: case 221:
        case 222: case 240: case 253: case 254: return true;
        default: return false;
    }
}

std::string FieldText(std::int32_t item) {
    char text[256] = {};
    GetDialogItemText(item, text, sizeof text);
    return text;
}

// Leading and trailing spaces and no-break spaces go.
std::string Stripped(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || static_cast<unsigned char>(c) == 0xA0; };
    std::size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) first++;
    while (last > first && blank(text[last - 1])) last--;
    return text.substr(first, last - first);
}

bool Checked(std::int32_t item) {
    std::int16_t value = 0;
    GetCheckBoxValue(item, &value);
    return value != 0;
}

void Enable(std::int32_t item, bool on) { SetControlState(item, on ? kControlEnabled : kControlDisabled); }

void FollowAutoHyphenation() {
    const bool on = Checked(kAutoHyphenation);
    for (std::int32_t item : {kBreakCapitals, kSmallestWord, kMinimumBefore, kMinimumAfter, kSmallestWordLabel,
                              kMinimumBeforeLabel, kMinimumAfterLabel})
        Enable(item, on);
}

void ShowNumber(std::int32_t item, std::int32_t value) { SetFieldValue(item, std::to_string(value).c_str(), 0); }

void ShowMeasure(std::int32_t item, std::int16_t unit, Fixed value) {
    char text[kMeasurementTextSize] = {};
    MeasurementToText(unit, value, text);
    SetFieldValue(item, text, 0);
}

void Fill() {
    const HjEditSession& session = GetHjEditSession();
    gWork = HJRecord{};
    std::memcpy(&gWork, &session.record, kSettingsBytes);
    SetCheckBoxValue(kAutoHyphenation, gWork.autoHyphenate ? 1 : 0);
    SetCheckBoxValue(kBreakCapitals, gWork.noCapitals ? 0 : 1);
    SetCheckBoxValue(kSingleWord, (gWork.singleWord & 0x0080) ? 0 : 1);
    ShowNumber(kSmallestWord, gWork.smallestWord);
    ShowNumber(kMinimumBefore, gWork.minBefore);
    ShowNumber(kMinimumAfter, gWork.minAfter);
    if (gWork.hyphensInRow == 0) SetComboFieldValue(kHyphensInRow, nullptr, 0, 0);
    else SetComboFieldValue(kHyphensInRow, std::to_string(gWork.hyphensInRow).c_str(), 0, -1);
    ShowMeasure(kZone, kUnitDocumentHorizontal, gWork.zone);
    ShowMeasure(kFlushZone, kUnitDocumentHorizontal, gWork.flushZone);
    ShowMeasure(kSpaceMinimum, kUnitPercent, gWork.spaceMinimum + kOneHundredPercent);
    ShowMeasure(kSpaceOptimum, kUnitPercent, gWork.spaceOptimum + kOneHundredPercent);
    ShowMeasure(kSpaceMaximum, kUnitPercent, gWork.spaceMaximum + kOneHundredPercent);
    ShowMeasure(kCharMinimum, kUnitPercent, gWork.charMinimum);
    ShowMeasure(kCharOptimum, kUnitPercent, gWork.charOptimum);
    ShowMeasure(kCharMaximum, kUnitPercent, gWork.charMaximum);
    SetFieldValue(kName, std::string(session.record.name, strnlen(session.record.name, kStyleNameBytes - 1)).c_str(), 0);
    if (!session.nameLocked) {
        Enable(kName, true);
        SelectFieldText(kName, 0, -1);
    } else {
        Enable(kName, false);
    }
    Enable(kOk, !Stripped(FieldText(kName)).empty());
    FollowAutoHyphenation();
}

// Drops the characters the field refuses as they are typed.
void NameChanged() {
    const std::string text = FieldText(kName);
    std::string kept;
    for (char c : text)
        if (!IsRefusedNameCharacter(static_cast<unsigned char>(c))) kept += c;
    if (kept != text) {
        SetFieldValue(kName, kept.c_str(), 0);
        SelectFieldText(kName, static_cast<std::int32_t>(kept.size()), static_cast<std::int32_t>(kept.size()));
    }
    Enable(kOk, !Stripped(kept).empty());
}

void SelectField(std::int32_t item) {
    SetControlFocus(item, 0);
    SelectFieldText(item, 0, -1);
}

// A whole number of the range; posts 25 or 26 with the item as its priority.
std::int32_t ReadCount(std::int32_t item, std::int32_t minimum, std::int32_t maximum, std::int32_t kept) {
    std::int32_t value = kept;
    if (ParseIntegerInRange(FieldText(item).c_str(), minimum, maximum, 0, 0, kMessageNumberRange,
                            static_cast<std::int16_t>(item), &value))
        return kept;
    return value;
}

Fixed ReadValue(std::int32_t item, std::int16_t unit, Fixed minimum, Fixed maximum, Fixed kept) {
    Fixed value = kept;
    if (ParseValueInRange(FieldText(item).c_str(), minimum, maximum, unit, 0, kMessageValueRange,
                          static_cast<std::int16_t>(item), &value))
        return kept;
    return value;
}

void PressedOk() {
    HjEditSession& session = GetHjEditSession();
    std::string name = Stripped(FieldText(kName));
    if (name.size() >= static_cast<std::size_t>(kStyleNameBytes)) name.resize(kStyleNameBytes - 1);
    if (name.empty()) {
        AlertErrorCode(kMessageNoName);
        SelectField(kName);
        return;
    }
    char lookup[kStyleNameBytes] = {};
    std::strncpy(lookup, name.c_str(), kStyleNameBytes - 1);
    std::int16_t index = -1;
    if (LookupHJRecord(session.table, lookup, &index, kLookupByName) && index != session.position) {
        const std::string kind = GetIndexedString(kInterfaceTexts, kHjText);
        SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(kind.c_str()), 0, 0);
        AlertErrorCode(kMessageNameTaken);
        SelectField(kName);
        return;
    }
    ClearPendingError();
    HJRecord next = gWork;
    const bool autoOn = Checked(kAutoHyphenation);
    next.autoHyphenate = autoOn ? 1 : 0;
    if (autoOn) {
        next.smallestWord = static_cast<std::uint8_t>(ReadCount(kSmallestWord, 3, 20, gWork.smallestWord));
        next.minBefore = static_cast<std::uint8_t>(ReadCount(kMinimumBefore, 1, 6, gWork.minBefore));
        next.minAfter = static_cast<std::uint8_t>(ReadCount(kMinimumAfter, 2, 8, gWork.minAfter));
        next.noCapitals = Checked(kBreakCapitals) ? 0 : 1;
    }
    {
        char text[256] = {};
        std::int32_t value = 0, row = -1;
        std::int16_t invalid = 0;
        ReadComboFieldValue(kHyphensInRow, text, &value, &invalid, &row);
        const std::string unlimited = GetIndexedString(kInterfaceTexts, kUnlimitedText);
        if (SameTableName(Stripped(text).c_str(), unlimited.c_str())) {
            next.hyphensInRow = 0;
        } else {
            std::int32_t count = gWork.hyphensInRow;
            if (!ParseIntegerInRange(text, 0, 7, 0, 0, kMessageNumberRange, kHyphensInRow, &count))
                next.hyphensInRow = static_cast<std::uint8_t>(count);
        }
    }
    next.zone = ReadValue(kZone, kUnitDocument, 0, kLargestZone, gWork.zone);
    next.flushZone = ReadValue(kFlushZone, kUnitDocument, 0, kLargestZone, gWork.flushZone);
    const Fixed spaceMinimum = ReadValue(kSpaceMinimum, kUnitPercent, 0, 5 * kOneHundredPercent,
                                         gWork.spaceMinimum + kOneHundredPercent);
    const Fixed spaceMaximum = ReadValue(kSpaceMaximum, kUnitPercent, spaceMinimum, 5 * kOneHundredPercent,
                                         gWork.spaceMaximum + kOneHundredPercent);
    const Fixed spaceOptimum =
        ReadValue(kSpaceOptimum, kUnitPercent, spaceMinimum, spaceMaximum, gWork.spaceOptimum + kOneHundredPercent);
    next.spaceMinimum = spaceMinimum - kOneHundredPercent;
    next.spaceMaximum = spaceMaximum - kOneHundredPercent;
    next.spaceOptimum = spaceOptimum - kOneHundredPercent;
    next.charMinimum = ReadValue(kCharMinimum, kUnitPercent, -kOneHundredPercent / 2, kOneHundredPercent, gWork.charMinimum);
    next.charMaximum = ReadValue(kCharMaximum, kUnitPercent, next.charMinimum, kOneHundredPercent, gWork.charMaximum);
    next.charOptimum = ReadValue(kCharOptimum, kUnitPercent, next.charMinimum, next.charMaximum, gWork.charOptimum);
    if (Checked(kSingleWord)) next.singleWord &= static_cast<std::uint16_t>(~0x0080);
    else next.singleWord |= 0x0080;
    if (GetPendingErrorCode() != 0) {
        const std::int16_t priority = AlertPendingError();
        const std::int32_t item = priority & 0xFF;
        if (item > 0) SelectField(item);
        return;
    }
    std::memset(next.name, 0, sizeof next.name);
    std::memcpy(next.name, name.data(), name.size());
    next.workingNumber = session.record.workingNumber;
    next.flags = session.record.flags;
    if (session.position < 0) {
        const std::int32_t size = GetHandleSize(session.table);
        if (!ResizeHandle(session.table, size + static_cast<std::int32_t>(sizeof(HJRecord)))) return;
        std::memcpy(DerefHandleAs<std::uint8_t>(session.table) + size, &next, sizeof next);
    } else {
        HJRecord* stored = DerefHandleAs<HJRecord>(session.table) + session.position;
        if (std::memcmp(stored, &next, sizeof next) != 0) next.flags |= kSheetChangedInEdit;
        *stored = next;
    }
    session.record = next;
    std::int32_t result = 0;
    SendDialogEvent(session.ownerWindow, kEventHjSaved, -1, reinterpret_cast<std::intptr_t>(session.record.name), 0,
                    &result);
    bool closed = false;
    CloseCurrentDialog(kCloseAtOnce, 2, &closed);
}

}  // namespace

void EditHjProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kEditHjTemplate;
            answer->kind = kWindowModal;
            return;
        }
        case kEventCreateControls:
            CreatePushButton(kOk, 0, kPushButtonDefault);
            CreatePushButton(2, 0, 0);
            CreateEditField(kName, 0, 0, kUnitText, 0, 0, 0);
            SetFieldMaxLength(kName, 255);
            for (std::int32_t item : {kAutoHyphenation, kBreakCapitals, kSingleWord}) CreateCheckBox(item, 0);
            for (std::int32_t item : {kSmallestWord, kMinimumBefore, kMinimumAfter, kZone, kSpaceMinimum, kSpaceOptimum,
                                      kSpaceMaximum, kCharMinimum, kCharOptimum, kCharMaximum, kFlushZone})
                CreateEditField(item, 0, 0, kUnitText, 0, 0, 0);
            CreateComboField(0, 0, 0, kUnitText, 0, 0, 0, kHyphensInRow, 27, 0, nullptr);
            AddComboFieldRow(kHyphensInRow, GetIndexedString(kInterfaceTexts, kUnlimitedText).c_str(), 0);
            return;
        case kEventInitialise: Fill(); return;
        case kEventItemChanged:
            if (event->item == kName) NameChanged();
            else event->result = kEventNotHandled;
            return;
        case kEventItemHit:
            switch (event->item) {
                case kOk: PressedOk(); return;
                case kAutoHyphenation: FollowAutoHyphenation(); return;
                case kName: NameChanged(); return;
                default: event->result = kEventNotHandled; return;
            }
        default: event->result = kEventNotHandled; return;
    }
}
