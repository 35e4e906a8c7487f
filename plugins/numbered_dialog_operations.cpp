#include "plugins/numbered_dialog_operations.h"

#include "callbacks/host_api_table.h"
#include "shell/page_field.h"
#include "ui/cell_list.h"
#include "ui/context_help.h"
#include "ui/document_windows.h"
#include "ui/field_edit_commands.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/font_checks.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/framework_internal.h"
#include "ui/group_box_class.h"
#include "ui/list_control.h"
#include "ui/menu_utilities.h"
#include "ui/plain_dialogs.h"
#include "ui/scroll_pane.h"
#include "ui/tab_control.h"
#include "ui/text_utilities.h"
#include "ui/window_geometry.h"

namespace {

template <typename F>
HostFunctionAddress Address(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

std::uint32_t NullResult() {
    ClearFrameworkError();
    return SetFrameworkError(kFrameworkNullResult);
}

}  // namespace

std::uint32_t HostSetCurrentWindowClientRect(const sys::Rect* rect) {
    if (rect == nullptr) return NullResult();
    return SetCurrentWindowClientRect(*rect);
}

std::uint32_t HostDrawXorFocusRect(sys::DeviceContext dc, const sys::Rect* rect) {
    if (rect == nullptr) return NullResult();
    ClearFrameworkError();
    DrawXorFocusRect(dc, *rect);
    return kFrameworkOk;
}

std::uint32_t HostRestoreFrameworkError(const LastErrorPair* pair) {
    if (pair == nullptr) return NullResult();
    RestoreFrameworkError(*pair);
    return kFrameworkOk;
}

std::uint32_t HostDialogToScreenRect(std::uint32_t windowId, const sys::Rect* in, sys::Rect* out,
                                     std::int32_t direction) {
    if (in == nullptr || out == nullptr) return NullResult();
    return DialogToScreenRect(windowId, *in, out, direction);
}

std::uint32_t HostCreateDialogControl(std::uint32_t handler, std::int32_t item, std::int16_t kind,
                                      const sys::Rect* rect) {
    if (rect == nullptr) return NullResult();
    return CreateDialogControl(handler, item, kind, *rect);
}

std::uint32_t HostDrawButtonFace(sys::WindowHandle window, sys::DeviceContext dc, const sys::Rect* rect,
                                 std::int32_t pressed, std::uint32_t flags) {
    if (rect == nullptr) return NullResult();
    return DrawButtonFace(window, dc, *rect, pressed != 0, flags);
}

std::uint32_t HostSetupDialogItemPair(std::int32_t item, std::int32_t secondItem, std::int32_t value,
                                      const sys::Rect* rect) {
    if (rect == nullptr) return NullResult();
    return SetupDialogItemPairEx(item, secondItem, value, *rect);
}

std::uint32_t HostDrawListRows(std::int32_t item, std::uintptr_t deviceContext, const sys::Rect* area) {
    if (area == nullptr) return NullResult();
    return DrawListRows(item, deviceContext, *area);
}

std::int32_t HostRouteFrameworkWindowMessage(const sys::QueuedMessage* message) {
    return message != nullptr && RouteFrameworkWindowMessage(*message) ? 1 : 0;
}

std::uint32_t HostZoomRectangle(const sys::Rect* from, const sys::Rect* to, std::int32_t steps) {
    constexpr std::int32_t kMostSteps = 64;
    if (from == nullptr || to == nullptr) return NullResult();
    ClearFrameworkError();
    ZoomRectangle(*from, *to, steps > kMostSteps ? kMostSteps : steps);
    return kFrameworkOk;
}

sys::DrawObject HostDrawBitmapInRect(const sys::Rect* rect, sys::DrawObject bitmap, std::int16_t mode) {
    if (rect == nullptr) return 0;
    return DrawBitmapInRect(*rect, bitmap, mode);
}

std::uint32_t HostRegisterCellKind(FourCharCode kind, CellKindProc procedure) {
    if (kind != 0 && procedure != nullptr && FindCellKind(kind) != nullptr) {
        ClearFrameworkError();
        return SetFrameworkError(kFrameworkAlreadyRegistered);
    }
    return RegisterCellKind(kind, procedure);
}

// Operations that would stop, unregister or replace what the program itself
// relies on (starting and stopping the framework and its control families,
// the program's own hooks) are not given to modules; nor are those that
// block in a message loop of their own or fill records a module cannot
// make (a parsed dialog template holds the program's strings).
void RegisterNumberedDialogOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        // Dialogs from templates, deferred callbacks and the modal loop.
        {2080, Address(&OpenDialogFromCallback)},
        {2081, Address(&FindWindowRecord)},
        {2082, Address(&IsDialogFrameworkStarted)},
        {2138, Address(&PlaceDialogAsRemembered)},
        {2350, Address(&RememberDialogPlace)},
        {2366, Address(&ValidateTabPagesOf)},
        {2367, Address(&HandOverToTabPages)},
        {2369, Address(&HostRouteFrameworkWindowMessage)},
        {2379, Address(&PollEventQueue)},
        {2392, Address(&TakeQueuedEvent)},
        // The control calls of the dialog framework (rectangles, painting, tracking).
        {2145, Address(&GetWindowClientRect)},
        {2146, Address(&GetWindowFrameRect)},
        {2147, Address(&SetCurrentWindowBounds)},
        {2148, Address(&HostSetCurrentWindowClientRect)},
        {2149, Address(&ItemPointToWindow)},
        {2342, Address(&FindWindowItemAtScreenPoint)},
        {2343, Address(&HostDrawXorFocusRect)},
        {2344, Address(&BeginWindowMouseTracking)},
        {2345, Address(&SetDropCursor)},
        {2346, Address(&RefreshCursorUnderMouse)},
        {2347, Address(&FitRectToClientArea)},
        {2351, Address(&GetButtonCellList)},
        {2354, Address(&GetButtonProcedureProperty)},
        // Dialog controls by item number (lists, pop-ups, combo boxes, edit fields).
        {2209, Address(&ShowPopupMenuControl)},
        {2210, Address(&SetListColumnHeader)},
        {2213, Address(&GetListColumnCount)},
        {2214, Address(&GetListColumnRect)},
        {2216, Address(&GetListColumnCellList)},
        {2217, Address(&GetListRowDataSize)},
        {2222, Address(&IsListRowHit)},
        {2227, Address(&HostDrawListRows)},
        {2231, Address(&SetListColumnCellProc)},
        {2248, Address(&GetListRowLong)},
        {2249, Address(&GetCompareSelection)},
        {2250, Address(&CompleteComboText)},
        {2252, Address(&FillFontComboBox)},
        {2255, Address(&ParseMeasurementIfChanged)},
        // Dialog item utilities and custom controls.
        {2188, Address(&HostCreateDialogControl)},
        {2189, Address(&HostDrawButtonFace)},
        {2329, Address(&GetCellWindowBrush)},
        {2330, Address(&GetCellHighlightBrush)},
        {2331, Address(&GetCellImageReferences)},
        {2332, Address(&GetCellImageData)},
        {2335, Address(&GetComboFieldRowCells)},
        {2336, Address(&SetComboFieldRowCells)},
        // A custom control class of the dialog framework ("ZVKXDCC") and its control calls.
        {2260, Address(&FrameworkWindowProc)},
        {2262, Address(&SendControlEvent)},
        {2263, Address(&SetControlHandlerOwner)},
        // A control class of the dialog framework and its calls.
        {2200, Address(&GroupBoxClassHandler)},
        {2201, Address(&BindGroupBoxControl)},
        {2320, Address(&HostSetupDialogItemPair)},
        {2321, Address(&RegisterGroupBoxClass)},
        // User-item widgets for module dialogs (scrolling pane, tab pages).
        {2296, Address(&AddScrollPaneText)},
        {2297, Address(&ClearScrollPane)},
        {2298, Address(&SetScrollPaneCellList)},
        {2299, Address(&GetScrollPaneLineCount)},
        {2300, Address(&GetScrollPaneTopLine)},
        {2301, Address(&ScrollPaneToLine)},
        {2302, Address(&GetScrollPaneLineText)},
        {2303, Address(&AddTabPage)},
        {2304, Address(&GetTabPageTitle)},
        {2305, Address(&SetTabPageTitle)},
        {2306, Address(&GetShownTabPageWindow)},
        {2307, Address(&StepTabPage)},
        // The pop-up menu and list item model (cell rows of pop-up menus and lists).
        {2447, Address(&MeasurePopupMenuRow)},
        {2448, Address(&DrawPopupMenuRow)},
        {2450, Address(&AnswerPopupMenuCharacter)},
        {2451, Address(&FindListCellProc)},
        {2452, Address(&GetListCellEntry)},
        {2453, Address(&HostRegisterCellKind)},
        {2454, Address(&FindCellKind)},
        {2455, Address(&SetCustomCellData)},
        {2457, Address(&GetSwatchCellData)},
        {2458, Address(&MeasureCellList)},
        {2459, Address(&DrawCellList)},
        {2460, Address(&GetCellListText)},
        {2461, Address(&CellListsStarted)},
        // The entries of pop-up menus (state flags, adding, changing).
        {2462, Address(&GetMenuEntryFlags)},
        {2463, Address(&IsMenuEntryAvailable)},
        {2464, Address(&AppendMenuEntry)},
        {2465, Address(&InsertMenuEntry)},
        {2466, Address(&ModifyMenuEntry)},
        {2473, Address(&MenuEntriesPerColumn)},
        // The error status of the dialog framework and its rectangle utilities.
        {2439, Address(&ClearFrameworkError)},
        {2440, Address(&SetFrameworkError)},
        {2441, Address(&SaveFrameworkError)},
        {2442, Address(&HostRestoreFrameworkError)},
        {2484, Address(&InsetRectBy)},
        {2485, Address(&FitRectOnScreen)},
        {2486, Address(&HostDialogToScreenRect)},
        // Window utilities (bitmaps, fonts, menu items).
        {474, Address(&IsAnsiTextFont)},
        {1151, Address(&ClearPopupItemIds)},
        {1152, Address(&HostZoomRectangle)},
        {1155, Address(&HostDrawBitmapInRect)},
        // The document window bottom bar.
        {2197, Address(&GetViewPercentField)},
        {2198, Address(&GetPageField)},
        {2199, Address(&PageFieldUpdate)},
        // The common file dialogs.
        {2054, Address(&SetRememberedFileType)},
        {2066, Address(&MakeAutoSaveFileName)},
        {2067, Address(&GetFileTypeList)},
        // The window framework core.
        {2106, Address(&GetFrameworkPreferenceSwitch)},
        {2348, Address(&GetFrameworkLanguageValue)},
        {2395, Address(&GetMdiClientWindow)},
        // Other operations of the dialog and window framework (events, help, field commands).
        {470, Address(&FieldEditMessage)},
        {482, Address(&LookupHelpContext)},
        {656, Address(&TicksNow)},
        {1542, Address(&GetMessageBeingDispatched)},
        {2194, Address(&IsUserInterruptPending)},
        {2195, Address(&CopyModifiersToEvent)},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}
