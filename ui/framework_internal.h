// What the framework's own files share: the window records, the control
// records of each window and the framework state.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "system/controls/dialog.h"
#include "system/menu/accelerator.h"
#include "ui/cell_list.h"
#include "ui/framework.h"

struct FrameworkTimer {
    std::uint32_t id;
    std::uint32_t due;  // tick count in ms
    std::intptr_t data;
};

// Kinds of the framework's own controls.
enum class ControlKind : std::uint8_t {
    kNone,
    kPushButton,
    kButton,  // owner-drawn framework button with a tri-state value
    kCheckBox,
    kRadioButton,
    kStatic,
    kEditField,
    kComboField,
    kScrollBar,
    kSlider,
    kSplitterBar,
    kProgressBar,
    kCustom,
};

// The cell lists an editable pop-up shows before its rows' texts, one per
// row (kNoHandle: the text alone). They belong to the control and go with
// their rows or with it; a copy of the control (a probe of its settings)
// owns none and shows none.
class ComboRowCells {
public:
    ComboRowCells() = default;
    ComboRowCells(const ComboRowCells&) {}
    ComboRowCells& operator=(const ComboRowCells& other) {
        if (this != &other) Clear();
        return *this;
    }
    ComboRowCells(ComboRowCells&& other) noexcept : cells_(std::move(other.cells_)) { other.cells_.clear(); }
    ComboRowCells& operator=(ComboRowCells&& other) noexcept {
        if (this != &other) {
            Clear();
            cells_ = std::move(other.cells_);
            other.cells_.clear();
        }
        return *this;
    }
    // Records that outlive the framework (at the program's exit) leave their lists.
    ~ComboRowCells() {
        if (IsDialogFrameworkStarted()) Clear();
    }
    void Clear();
    // Keeps the count in step with the rows: a new row at index has none.
    void Insert(std::size_t index);
    // Takes the list for the row, disposing the one it replaces.
    void Set(std::size_t index, CellList cells);
    CellList At(std::size_t index) const { return index < cells_.size() ? cells_[index] : kNoHandle; }
    bool Any() const;

private:
    std::vector<CellList> cells_;
};

// A control of a framework window: one dialog item bound to a handler or
// turned into one of the framework's controls.
struct FrameworkControl {
    std::int32_t item = 0;
    ControlKind kind = ControlKind::kNone;
    std::uint32_t handler = 0;  // the control handler bound to it, 0 none
    std::int16_t state = 4;     // 1 hidden, 2 and 3 shown disabled, 4 shown enabled
    std::uint16_t tag = 0;
    std::uint32_t flags = 0;
    std::int32_t style = 0;
    // Edit fields and editable pop-ups.
    std::int16_t unit = 1000;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int16_t precision = 0;
    std::int16_t rangeMessage = 27;
    std::int32_t maxLength = 255;
    std::int32_t value = 0;  // the value last set or read (Fixed, or an integer for 107)
    // The text a value was shown with, read back as that exact value rather
    // than as what its rounded digits parse to.
    std::string shownText;
    std::int32_t shownValue = 0;
    std::int32_t labelItem = 0;
    std::vector<std::pair<std::string, std::int32_t>> rows;  // editable pop-up rows and values
    ComboRowCells rowCells;                                  // ... and what they show before the text
    // An editable pop-up's text as last set, chosen or left: leaving the
    // field with another text reports it.
    std::string committedText;
    // Check boxes, buttons, radio groups.
    std::int32_t groupFirst = 0;
    std::int32_t groupLast = 0;
    bool pressedLook = false;
    // Scroll bars, sliders, splitter bars, progress bars.
    std::int32_t position = 0;
    std::int32_t lineStep = 1;
    std::int32_t pageStep = 1;
    std::int32_t rangeMin = 0;
    std::int32_t rangeMax = 0;
    std::int32_t dragOrigin = 0;
    bool dragging = false;
    std::string text;  // owner-drawn statics keep their text here
    std::int32_t extra[2] = {0, 0};  // the slider settings' words kept for the caller
};

struct FrameworkWindowRecord {
    std::uint32_t id = 0;
    std::uint32_t flags = 0;  // kRecordDestroyAtStop, kRecordPassOverAtStop
    std::uint16_t field16 = 0;
    std::int16_t kind = 0;
    DialogEventCallback callback = nullptr;
    sys::WindowHandle window = 0;
    sys::WindowHandle owner = 0;
    bool ownerDisabled = false;
    std::intptr_t userValue = 0;
    DataContainer container = kNoHandle;
    std::uint32_t parent = 0;
    std::int16_t templateId = 0;
    std::uint32_t options = 0;
    bool paintingSuspended = false;
    bool ended = false;
    bool tracking = false;
    std::intptr_t trackingData = 0;
    int busy = 0;  // callbacks running; the record outlives its window until they return
    std::vector<FrameworkTimer> timers;
    std::map<std::int32_t, FrameworkControl> controls;
    std::vector<sys::AcceleratorEntry> keys;  // SetWindowKeys
};

constexpr std::uint32_t kRecordPassOverAtStop = kWindowPassOverAtStop;
constexpr std::uint32_t kRecordDestroyAtStop = kWindowDestroyAtStop;

// The framework's windows in opening order; null when stopped.
std::vector<std::unique_ptr<FrameworkWindowRecord>>* FrameworkWindows();
FrameworkWindowRecord* FindRecord(std::uint32_t windowId);
FrameworkWindowRecord* CurrentRecord();  // null when none
// The control of the current window with that item, or null.
FrameworkControl* CurrentControl(std::int32_t item);
FrameworkControl* ControlOf(FrameworkWindowRecord* record, std::int32_t item);
sys::WindowHandle CurrentItemWindow(std::int32_t item);

// Sends an event to a record's callback with the record current.
std::int32_t DeliverEvent(FrameworkWindowRecord* record, std::uint32_t event, std::int32_t item,
                          std::intptr_t data1, std::intptr_t data2);
void DisposeAllWindowRecords();
// The system's focus hook while the framework runs: tells a window that asked
// (kWindowFocusEvents) which of its controls took the focus.
void TellControlFocused(sys::WindowHandle gained, sys::WindowHandle lost);

// The framework dialog procedure's hand-offs to the control layer (controls.cpp).
bool HandleControlCommand(FrameworkWindowRecord* record, std::int32_t item, std::uint16_t code,
                          sys::WindowHandle control);
bool HandleControlScroll(FrameworkWindowRecord* record, std::uint32_t message, std::uint16_t code,
                         std::int32_t thumb, sys::WindowHandle control);
bool HandleControlDrawItem(FrameworkWindowRecord* record, std::int32_t item, const void* drawRecord);
// The cell list of an editable pop-up's row (the current window's item);
// the row lists' SetListRowCellList and GetListRowCellList come here for them.
std::uint32_t SetComboFieldRowCells(std::int32_t item, std::int32_t row, CellList cells);
std::uint32_t GetComboFieldRowCells(std::int32_t item, std::int32_t row, CellList* outCells);
// Validates the framework fields of a window (posting pending errors); the focused one first.
void ValidateFrameworkFields(FrameworkWindowRecord* record);
// Validates one field (posting its pending error); true when valid.
bool ValidateFrameworkField(FrameworkWindowRecord* record, FrameworkControl& control);
void RunControlAutoRepeat();
void StopControlAutoRepeat();
void SetFrameworkWindowsStarted(bool started);
// The class registry and the handlers live with the framework state.
void ResetControlRegistry();
// Sends a control-class event to a handler (and the handlers chained to it).
void SendControlEvent(std::uint32_t handler, std::uint32_t event, std::int32_t item, std::intptr_t data1,
                      std::intptr_t data2);
// Offers every child control that no framework control or handler claims to
// the registered classes (event 288, data1 the window class name, data2 the window).
void OfferUnclaimedControls(FrameworkWindowRecord* record);
std::size_t CurrentWindowStackDepth();
// The first field of a handler's record: the handler that owns the control's data.
std::uint32_t SetControlHandlerOwner(std::uint32_t handler, std::int32_t owner);
// The framework's keyboard handling (its own keys, then the dialog-message
// handling) for a message of a framework window or of one of its controls.
bool HandleFrameworkWindowMessage(const sys::QueuedMessage& message);
