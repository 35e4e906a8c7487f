// Framework start and stop: the framework state, its container, the Tab
// accelerators, the custom control class, the 20 ms timer, the message
// filter, the property atoms and the control families; the window data table.
#include <algorithm>
#include <cstring>

#include "platform/keyed_table.h"
#include "system/controls/control_messages.h"
#include "system/menu/accelerator.h"
#include "system/window/cursor.h"
#include "ui/button_face.h"
#include "ui/control_handlers.h"
#include "ui/framework_internal.h"
#include "ui/group_box_class.h"
#include "ui/palette.h"
#include "ui/pending_error.h"

void SetFrameworkWindowsStarted(bool started);

namespace {

struct FrameworkState {
    std::uint32_t firstWindow;
    std::uint32_t stackDepth;
    std::uint32_t pushCount;
    Handle container;
    std::uint32_t entryA;
    std::uint32_t currentWindow;
    std::uint32_t currentTag;
    std::uint32_t classCount;
    std::uint32_t entryB;
    std::int32_t bookkeeping[4];
    std::int32_t ownerDrawContext[2];
    std::uint32_t entryC;
    std::uint16_t ownerDrawValue;
    std::uint16_t reserved0;
    std::uint32_t timer;
    std::uint32_t itemIdProperty;
    std::uint32_t frameworkIdProperty;
    std::uint32_t previousProcedureProperty;
    std::uint32_t tabAccelerators;
    std::uint32_t hook;
    std::uint32_t focusChangeState;
    std::uint8_t focusFlags[2];
    std::uint8_t reserved1[2];
    std::uint8_t further[104];  // the framework's own running fields
};
static_assert(sizeof(FrameworkState) == 204);

Handle gState = kNoHandle;
Handle gWindowData = kNoHandle;
sys::MessageFilter gPreviousFilter = nullptr;
sys::FocusChangeHook gPreviousFocusHook = nullptr;
std::uint64_t gTimer = 0;
sys::AcceleratorHandle gTabTable = 0;

FrameworkState* State() { return DerefHandleAs<FrameworkState>(gState); }

void FrameworkTimerProc(sys::WindowHandle, std::uint32_t, std::uint64_t, std::uint32_t) {
    // Nothing timed runs under an alert: it may be what the alert is about.
    if (IsAlertInProgress()) return;
    RunFrameworkTimers();
    RunControlAutoRepeat();
    RunButtonFlashes();
}

bool FrameworkHookProc(int code, sys::QueuedMessage& m) {
    if (code == sys::kFilterDialog && gTabTable) {
        if (std::uint32_t id = FindWindowIdForSystemWindow(m.window)) {
            sys::WindowHandle dialog = GetFrameworkSystemWindow(id);
            // A tab page's control: the page commands go to the window that holds the pages.
            while (dialog && (sys::GetWindowStyle(dialog) & sys::kStyleChild)) {
                const std::uint32_t holder = FindWindowIdForSystemWindow(sys::GetParentWindow(dialog));
                const sys::WindowHandle up = holder ? GetFrameworkSystemWindow(holder) : 0;
                if (!up || up == dialog) break;
                dialog = up;
            }
            if (dialog && sys::TranslateAcceleratorMessage(dialog, gTabTable, m)) return true;
        }
    }
    return gPreviousFilter && gPreviousFilter(code, m);
}

sys::LResult FrameworkWindowProcEntry(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    return FrameworkWindowProc(w, m, wp, lp);
}

using FamilyRoutine = std::uint32_t (*)();

const FamilyRoutine kStartOrder[] = {
    RegisterGroupBoxClass,     RegisterSystemButtonClass, RegisterButtonClass,       RegisterOwnerDrawClasses,
    RegisterComboFieldClass,   RegisterEditFieldClass,    RegisterPopupListClasses,  RegisterTabClass,
    RegisterScrollBarClass,    RegisterSliderClass,       RegisterSplitterBarClass,  StartFrameworkExtras,
    RegisterScrollPaneClass,
};
// Not the reverse of the start order: the order the families depend on.
const FamilyRoutine kStopOrder[] = {
    UnregisterSystemButtonClass, UnregisterButtonClass,      UnregisterOwnerDrawClasses, UnregisterEditFieldClass,
    UnregisterPopupListClasses,  UnregisterComboFieldClass,  UnregisterTabClass,         UnregisterScrollBarClass,
    UnregisterSliderClass,       UnregisterSplitterBarClass, UnregisterScrollPaneClass,  UnregisterGroupBoxClass,
    StopFrameworkExtras,
};

void ForgetState() {
    if (gState == kNoHandle) return;
    Handle container = State()->container;
    if (container != kNoHandle) DisposeDataContainer(container);
    FreeHandle(gState);
    gState = kNoHandle;
}

}  // namespace

bool IsDialogFrameworkStarted() { return gState != kNoHandle; }

namespace {
bool gPreferenceSwitch = false;
std::int16_t gLanguageValue = 0;
}  // namespace

void SetFrameworkPreferenceSwitch(bool on) { gPreferenceSwitch = on; }
bool GetFrameworkPreferenceSwitch() { return gPreferenceSwitch; }
void SetFrameworkLanguageValue(std::int16_t value) { gLanguageValue = value; }
std::int16_t GetFrameworkLanguageValue() { return gLanguageValue; }

std::uint32_t StartDialogFramework() {
    ClearFrameworkError();
    if (gState != kNoHandle) return 0;
    std::vector<sys::AcceleratorEntry> tabs{
        {sys::kAcceleratorVirtualKey | sys::kAcceleratorNoInvert | sys::kAcceleratorControl | sys::kAcceleratorShift,
         sys::kKeyTab, kCommandPreviousTabPage, 0},
        {sys::kAcceleratorVirtualKey | sys::kAcceleratorNoInvert | sys::kAcceleratorControl, sys::kKeyTab,
         kCommandNextTabPage, 0},
    };
    DataContainer container = kNoHandle;
    std::uint32_t error = NewDataContainer(0, &container);
    std::uint32_t entries[3] = {};
    if (!error) {
        gState = AllocateHandleClear(sizeof(FrameworkState));
        if (gState == kNoHandle) error = SetFrameworkError(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
    }
    if (!error) error = AllocContainerEntry(container, 16, &entries[0], nullptr);
    if (!error) error = AllocContainerEntry(container, 16, &entries[1], nullptr);
    if (!error) {
        gTabTable = sys::NewAcceleratorTable(tabs);
        if (!gTabTable) error = SetFrameworkError(kFrameworkMemoryShort);
    }
    if (!error) error = AllocContainerEntry(container, 16, &entries[2], nullptr);
    if (error) {
        LastErrorPair saved;
        SaveFrameworkError(&saved);
        if (container != kNoHandle) DisposeDataContainer(container);
        if (gState != kNoHandle) FreeHandle(gState);
        gState = kNoHandle;
        if (gTabTable) sys::DestroyAcceleratorTable(gTabTable);
        gTabTable = 0;
        RestoreFrameworkError(saved);
        return saved.code;
    }
    FrameworkState* s = State();
    std::memset(s, 0, sizeof *s);
    s->container = container;
    s->entryA = entries[0];
    s->entryB = entries[1];
    s->entryC = entries[2];
    s->bookkeeping[1] = -1;
    s->bookkeeping[3] = 543;
    s->ownerDrawContext[1] = -1;
    s->tabAccelerators = gTabTable;

    sys::WindowClass controlClass;
    controlClass.name = kFrameworkControlClass;
    controlClass.style = sys::kClassStyleGlobalClass | sys::kClassStyleDoubleClicks | sys::kClassStyleParentDc;
    controlClass.procedure = FrameworkWindowProcEntry;
    controlClass.windowExtraBytes = 4;
    controlClass.cursor = sys::LoadStandardCursor(sys::kCursorArrow);
    sys::RegisterWindowClass(controlClass);
    gTimer = sys::SetWindowTimer(0, 0, 20, FrameworkTimerProc);
    if (!gTimer) {
        ForgetState();
        sys::DestroyAcceleratorTable(gTabTable);
        gTabTable = 0;
        sys::UnregisterWindowClass(kFrameworkControlClass, 0);
        return SetFrameworkError(kFrameworkNoWindow);
    }
    s = State();
    s->timer = static_cast<std::uint32_t>(gTimer);
    s->itemIdProperty = sys::RegisterWindowMessage("XDitemid");
    s->frameworkIdProperty = sys::RegisterWindowMessage("XDxdid");
    s->previousProcedureProperty = sys::RegisterWindowMessage("XDprevproc");
    s->focusChangeState = 9;
    gPreviousFilter = sys::SetMessageFilter(FrameworkHookProc);
    gPreviousFocusHook = sys::SetFocusChangeHook(TellControlFocused);
    SetFrameworkWindowsStarted(true);
    std::uint32_t familyError = 0;
    for (FamilyRoutine start : kStartOrder) {
        std::uint32_t e = start();
        if (e && !familyError) familyError = e;
    }
    SetPaletteQuestionProc(AskModulesWhetherPalette);
    if (familyError) RestoreFrameworkError({familyError, 0, 0});
    return familyError;
}

std::uint32_t StopDialogFramework() {
    ClearFrameworkError();
    if (gState == kNoHandle) return 0;
    if (gTimer) sys::KillWindowTimer(0, gTimer);
    gTimer = 0;
    sys::SetMessageFilter(gPreviousFilter);
    gPreviousFilter = nullptr;
    sys::SetFocusChangeHook(gPreviousFocusHook);
    gPreviousFocusHook = nullptr;
    StopControlAutoRepeat();
    while (CurrentWindowStackDepth() > 0) PopCurrentWindow();
    // First pass: each window is asked to cancel, the walk starting again
    // after every close. A window that refuses is passed over (asking it
    // again would loop for ever); the second pass destroys what is left.
    std::vector<std::uint32_t> refused;
    for (bool closedOne = true; closedOne;) {
        closedOne = false;
        auto* windows = FrameworkWindows();
        if (!windows) break;
        for (auto& r : *windows) {
            if (r->ended) continue;
            std::uint32_t id = r->id;
            if (std::find(refused.begin(), refused.end(), id) != refused.end()) continue;
            FrameworkWindowRecord* record = nullptr;
            if (std::uint32_t e = FindWindowRecord(&id, &record)) return e;
            if (record->flags & kRecordDestroyAtStop) {
                record->field16 = 0;
                DestroyFrameworkWindow(id);
            } else if (record->flags & kRecordPassOverAtStop) {
                refused.push_back(id);
                continue;
            } else {
                PushDrawingWindow(id);
                bool closed = false;
                CloseCurrentDialog(kCloseCancel, 0, &closed);
                PopCurrentWindow();
                if (!closed) refused.push_back(id);
            }
            closedOne = true;
            break;
        }
    }
    if (auto* windows = FrameworkWindows()) {
        for (bool any = true; any;) {
            any = false;
            for (auto& r : *windows)
                if (!r->ended) {
                    r->field16 = 0;
                    DestroyFrameworkWindow(r->id);
                    any = true;
                    break;
                }
        }
    }
    DisposeAllWindowRecords();
    for (FamilyRoutine stop : kStopOrder) stop();
    SetPaletteQuestionProc(nullptr);
    ResetControlRegistry();
    SetFrameworkWindowsStarted(false);
    sys::UnregisterWindowClass(kFrameworkControlClass, 0);
    if (gTabTable) sys::DestroyAcceleratorTable(gTabTable);
    gTabTable = 0;
    ForgetState();
    ClearFrameworkError();
    return 0;
}

std::uint32_t InitWindowDataTable() {
    ClearFrameworkError();
    if (gWindowData != kNoHandle) return 0;
    gWindowData = CreateKeyedTable(4, 0);
    if (gWindowData == kNoHandle)
        return SetFrameworkError(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
    return 0;
}

void DisposeWindowDataTable() {
    if (gWindowData != kNoHandle) DisposeKeyedTable(gWindowData);
    gWindowData = kNoHandle;
}

bool StoreWindowData(std::uint32_t key, std::uint32_t value) {
    return gWindowData != kNoHandle && StoreKeyedRecord(gWindowData, key, &value, true, true);
}

bool LookupWindowData(std::uint32_t key, std::uint32_t* value) {
    return gWindowData != kNoHandle && LookupKeyedRecord(gWindowData, key, value);
}

std::uint32_t PackedCurrentWindowPlace() {
    sys::Rect r{};
    if (GetWindowScreenRect(&r) != kFrameworkOk) return 0;
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(r.top)) << 16) | static_cast<std::uint16_t>(r.left);
}

void MoveCurrentWindowToStoredPlace(std::int16_t key) {
    std::uint32_t place = 0;
    if (!LookupWindowData(static_cast<std::uint32_t>(key), &place)) return;
    sys::WindowHandle window = 0;
    GetCurrentWindowHandle(&window);
    sys::SetWindowPosition(window, 0, static_cast<std::int16_t>(place & 0xFFFF), static_cast<std::int16_t>(place >> 16),
                           0, 0, sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
}
