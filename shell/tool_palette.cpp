#include "shell/tool_palette.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "callbacks/callback_registry.h"
#include "editing/current_tool.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/marching_outline.h"
#include "model/preference_records.h"
#include "platform/control_resources.h"
#include "platform/icon_drawing.h"
#include "platform/resource_manager.h"
#include "plugins/include/vennar_plugin.h"
#include "shell/application.h"
#include "shell/frame_window.h"
#include "shell/preferences_dialogs.h"
#include "shell/tools.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/button_face.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/current_event.h"
#include "ui/data_container.h"
#include "ui/event_polling.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"
#include "ui/program_frame.h"
#include "ui/tool_tips.h"
#include "ui/window_geometry.h"

namespace {

constexpr std::int32_t kRecordSize = sizeof(PaletteButtonRecord);
constexpr std::int32_t kHeaderSize = sizeof(PaletteLayoutHeader);
constexpr std::uint32_t kToolButtonClass = 241;
constexpr std::int32_t kMaxModuleTools = 10;
constexpr std::int16_t kModuleIconWidth = 22, kModuleIconHeight = 15;
constexpr std::int32_t kToolTab = 3;  // of the Document Preferences dialog

// Callbacks the palette sends to modules: a double click on a plug-in tool's
// button (the module may open its own settings), a plug-in tool chosen.
constexpr std::int32_t kCallbackModuleToolDoubleClicked = 167;
constexpr std::int32_t kCallbackModuleToolChosen = 170;
struct ModuleToolRecord {
    std::uint32_t header[2];  // filled by the dispatcher
    std::int32_t tool;        // 8
    std::uint8_t handled;     // 12
    std::uint8_t unused[3];
};
static_assert(sizeof(ModuleToolRecord) == 16);

// The preferences bits the palette reads.
constexpr std::uint8_t kToolsShownBit = 0x10;         // byte 24
constexpr std::uint16_t kReducedPaletteBit = 1 << 11;  // word 224
constexpr std::uint16_t kNoExchangeBit = 1 << 12;

#pragma pack(push, 2)
struct LayoutLink {
    std::uint32_t window;
    std::uint32_t layout;
    std::int16_t layoutId;
};
#pragma pack(pop)
static_assert(sizeof(LayoutLink) == 10);

PaletteModuleToolSource gModuleTools = nullptr;

// What the template query leaves for the initialise event of the window it
// describes.
std::uint32_t gPendingOptions = 0;
sys::Point gPendingPosition{0, 0};
// A first main palette's outer corner: the frame's client corner. Its
// window's frame is known only once the window is made.
bool gPendingAtFrameCorner = false;
sys::Point gFrameCorner{0, 0};

std::uint16_t PreferenceWord() {
    const ApplicationPreferences* p = GetApplicationPreferences();
    return p ? p->flags224 : 0;
}
bool NoExchange() { return (PreferenceWord() & kNoExchangeBit) != 0; }
bool ReducedPalette() { return (PreferenceWord() & kReducedPaletteBit) != 0; }

void SetToolsShown(bool shown) {
    auto* record = reinterpret_cast<std::uint8_t*>(GetApplicationPreferences());
    if (!record) return;
    record[24] = static_cast<std::uint8_t>(shown ? record[24] | kToolsShownBit : record[24] & ~kToolsShownBit);
}

bool OlderSystem() { return (SystemFlags & kSystemVersion4) == 0; }

bool ControlHeld() { return (sys::GetKeyState(sys::kKeyControl) & 0x8000) != 0; }

std::uint32_t CurrentWindow() {
    std::uint32_t id = 0;
    GetCurrentWindowId(&id);
    return id;
}

PaletteButtonRecord& Button(Handle layout, std::int32_t index) { return LayoutButtons(layout)[index]; }
std::int32_t Count(Handle layout) { return LayoutHeader(layout)->count; }

// The module that registered the item type of a plug-in tool; -1 when the
// tool's type slot is empty.
std::int16_t ModuleOfTool(std::int32_t tool) {
    PaletteModuleTool tools[kMaxModuleTools];
    const std::int32_t n = gModuleTools ? gModuleTools(tools, kMaxModuleTools) : 0;
    for (std::int32_t i = 0; i < n; i++)
        if (tools[i].tool == tool) return tools[i].module;
    return -1;
}

bool ModuleSlotEmpty(std::int32_t tool) {
    return IsModuleTool(static_cast<std::int16_t>(tool)) && ModuleOfTool(tool) < 0;
}

// ---- The buttons' controls ------------------------------------------------------
//
// A button is a framework control of the palette's own class: it draws its
// face (raised, or sunken while pressed or selected) and its cells, and
// reports a press, or a second press within the double-click time, as an
// item hit; the window then tracks the mouse itself.

constexpr std::uint32_t kButtonMagic = 0x54504C42;  // "TPLB"
struct ButtonData {
    std::uint32_t magic;
    std::uint32_t pressed;
    std::uint32_t selected;
    CellList cells;
    std::uint32_t lastPress;  // tick of the last press, for the double click
    std::int32_t iconId;      // the icon shown when the cells show none
    std::int32_t markId;      // the pop-out mark, 0 none
};
static_assert(sizeof(ButtonData) <= 64);

ButtonData* DataOfHandler(std::uint32_t handler) {
    std::uint32_t dataId = 0;
    void* data = nullptr;
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    const std::uint32_t error = GetControlHandlerData(handler, &dataId, &data);
    RestoreFrameworkError(saved);
    auto* d = static_cast<ButtonData*>(data);
    return error || !d || d->magic != kButtonMagic ? nullptr : d;
}

ButtonData* DataOfItem(std::int32_t item) {
    std::uint32_t handler = 0;
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    const std::uint32_t error = GetControlHandlerId(item, &handler);
    RestoreFrameworkError(saved);
    return error || !handler ? nullptr : DataOfHandler(handler);
}

// The icon images by id, loaded once; 0 when the resources have none.
sys::ImageListHandle IconImages(std::int32_t id) {
    static std::map<std::int32_t, sys::ImageListHandle> loaded;
    if (id <= 0 || id > 0x7FFF) return 0;
    auto it = loaded.find(id);
    if (it == loaded.end()) it = loaded.emplace(id, LoadIconImageList(static_cast<std::int16_t>(id))).first;
    return it->second;
}

void PaintButton(ButtonData* data, sys::WindowHandle w, sys::DeviceContext dc) {
    const sys::Rect client = sys::GetClientRect(w);
    const bool down = data->pressed || data->selected;
    DrawButtonFace(w, dc, client, down, 0);
    if (data->selected && !data->pressed) {
        // A selected tool's face is lighter than a pressed one's.
        sys::DrawObject light = sys::NewSolidBrush(sys::GetSystemColor(sys::kColor3dLight));
        sys::FillRectWithBrush(dc, {client.left + 2, client.top + 2, client.right - 2, client.bottom - 2}, light);
        sys::DeleteDrawingObject(light);
    }
    const std::int32_t shift = down ? 1 : 0;
    std::int32_t count = 0;
    if (data->cells) GetCellCount(data->cells, &count);
    std::int32_t width = 16;
    if (count > 0) {
        std::int32_t height = 0;
        MeasureCellList(data->cells, dc, &width, &height);
        const std::int32_t left = client.left + (client.Width() - width) / 2 + shift;
        DrawCellList(data->cells, dc, left, client.top + shift, client.right, client.bottom + shift);
    } else if (sys::ImageListHandle icon = IconImages(data->iconId)) {
        // The program's own icons are icon groups of its resources.
        const LongRect at{client.left + shift, client.top + shift, client.right + shift, client.bottom + shift};
        DrawImageListIcon(dc, at, kIconCentreVertically | kIconCentreHorizontally, 0, icon);
    }
    if (data->markId != 0)
        if (sys::ImageListHandle mark = IconImages(data->markId)) {
            // Beside the icon, on the side the pop-out opens.
            const std::int32_t left = client.left + (client.Width() + width) / 2 + 1 + shift;
            const LongRect at{left, client.top + 2 + shift, left + 4, client.bottom - 2 + shift};
            DrawImageListIcon(dc, at, 0, 0, mark);
        }
}

void ToolButtonProc(ControlEventRecord* e) {
    ButtonData* data = DataOfHandler(e->handler);
    if (!data) return;
    switch (e->event) {
        case kControlPaint: {
            sys::WindowHandle w = 0;
            GetControlWindow(e->item, &w);
            if (w) PaintButton(data, w, static_cast<sys::DeviceContext>(e->data1));
            e->result = 1;
            return;
        }
        case kControlMouseDown: {
            const std::uint32_t now = sys::GetTickCount();
            const bool second = data->lastPress != 0 && now - data->lastPress <= sys::GetDoubleClickTime();
            data->lastPress = second ? 0 : (now ? now : 1);
            std::int32_t answer = 0;
            // The press point, in the control, goes along.
            NotifyItemHit(e->item, second ? kHitButtonDoubleClicked : kHitButtonPressed, e->data1, &answer);
            e->result = 1;
            return;
        }
        default: return;
    }
}

void SetButtonLook(std::int32_t item, bool pressed, bool* selected) {
    ButtonData* data = DataOfItem(item);
    if (!data) return;
    if (selected) data->selected = *selected ? 1 : 0;
    else data->pressed = pressed ? 1 : 0;
    InvalidateControl(item, false);
}
void SetPressedLook(std::int32_t item, bool pressed) { SetButtonLook(item, pressed, nullptr); }
void SetSelectedLook(std::int32_t item, bool selected) { SetButtonLook(item, false, &selected); }

void SetButtonCells(std::int32_t item, CellList cells) {
    if (ButtonData* data = DataOfItem(item)) {
        data->cells = cells;
        InvalidateControl(item, false);
    }
}
void SetButtonIcon(std::int32_t item, std::int32_t iconId) {
    if (ButtonData* data = DataOfItem(item)) {
        data->iconId = iconId;
        InvalidateControl(item, false);
    }
}
void SetButtonMark(std::int32_t item, std::int32_t markId) {
    if (ButtonData* data = DataOfItem(item)) {
        data->markId = markId;
        InvalidateControl(item, false);
    }
}

// The cell list of one icon; 0 when memory is out.
CellList NewIconCells(std::int32_t iconId) {
    CellList cells = 0;
    if (NewControlList(&cells)) return 0;
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    // A missing icon leaves an empty face rather than no button.
    AddIconCell(cells, kPositionLast, 0, static_cast<std::int16_t>(iconId));
    RestoreFrameworkError(saved);
    return cells;
}

// Puts the icon in place of a button's first cell.
void ReplaceIconCell(PaletteButtonRecord& b, std::int32_t iconId) {
    if (b.cellList == 0) return;
    const CellList cells = static_cast<CellList>(b.cellList);
    std::int32_t count = 0;
    GetCellCount(cells, &count);
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    if (count > 0) DeleteCell(cells, 0);
    AddIconCell(cells, kPositionFirst, 0, static_cast<std::int16_t>(iconId));
    RestoreFrameworkError(saved);
    if (b.itemId >= 0) {
        SetButtonCells(b.itemId, cells);
        SetButtonIcon(b.itemId, iconId);
    }
}

// The pop-out mark beside the icon, at its own size.
void AddMarkCell(CellList cells, std::int16_t markId) {
    Handle icon = LoadResourceByType(MakeFourCharCode("cicn"), markId);
    if (icon == kNoHandle) icon = LoadResourceByType(MakeFourCharCode("ICON"), markId);
    if (icon == kNoHandle) return;
    // The mark is a narrow strip: 4 pixels by the icon height.
    AddIconHandleCell(cells, kPositionLast, 0, icon, 4, 16);
    ReleaseResourceHandle(icon);
}

// ---- Geometry ----------------------------------------------------------------------

// The window frame around the client area: the offsets of the client's
// top-left from the window's and the extra width and height.
struct FrameOffsets {
    std::int32_t left, top, width, height;
};
FrameOffsets CurrentFrameOffsets() {
    sys::Rect outer{}, client{};
    GetWindowScreenRect(&outer);
    GetClientScreenRect(&client);
    return {client.left - outer.left, client.top - outer.top, outer.Width() - client.Width(),
            outer.Height() - client.Height()};
}

sys::Point ClientPoint(std::intptr_t packed) {
    const auto v = static_cast<std::uint32_t>(packed);
    return {static_cast<std::int16_t>(v & 0xFFFF), static_cast<std::int16_t>(v >> 16)};
}
std::intptr_t PackPoint(sys::Point p) {
    return static_cast<std::intptr_t>(sys::MakeLong(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)));
}

std::int32_t ButtonAt(Handle layout, sys::Point p) {
    for (std::int32_t i = 0; i < Count(layout); i++) {
        const PaletteButtonRecord& b = Button(layout, i);
        if (p.x >= b.left && p.x < b.left + kPaletteButtonWidth && p.y >= b.top && p.y < b.top + kPaletteButtonHeight)
            return i;
    }
    return -1;
}

// The quarter of a button nearest its pop-out: upper right in a column,
// lower left in a row.
bool InPopOutQuarter(const PaletteButtonRecord& b, sys::Point p, bool vertical) {
    const std::int32_t midH = b.left + kPaletteButtonWidth / 2, midV = b.top + kPaletteButtonHeight / 2;
    return vertical ? p.x >= midH && p.y <= midV : p.x <= midH && p.y >= midV;
}

// ---- Windows -----------------------------------------------------------------------

void EndWindow(std::uint32_t window) {
    if (window == 0 || PushCurrentWindow(window) != kFrameworkOk) return;
    EndCurrentDialog(0);
    PopCurrentWindow();
}

// Runs with the window current; false when it is gone.
template <typename F>
bool InWindow(std::uint32_t window, F f) {
    if (window == 0 || PushCurrentWindow(window) != kFrameworkOk) return false;
    f();
    PopCurrentWindow();
    return true;
}

void EndOpenPopOut(Handle layout) {
    const std::uint32_t popOut = LayoutHeader(layout)->popOutWindow;
    LayoutHeader(layout)->popOutWindow = 0;
    EndWindow(popOut);
}

bool IsMainPalette(Handle layout) { return LayoutHeader(layout)->popOut == 0; }

// ---- Events ------------------------------------------------------------------------

// The layout ids whose palettes are being built, outermost first: building
// a pop-out's or a further palette's layout runs inside its owner's.
class LayoutsBeingBuilt {
public:
    explicit LayoutsBeingBuilt(std::int32_t id) { Stack().push_back(id); }
    ~LayoutsBeingBuilt() { Stack().pop_back(); }
    LayoutsBeingBuilt(const LayoutsBeingBuilt&) = delete;
    LayoutsBeingBuilt& operator=(const LayoutsBeingBuilt&) = delete;
    bool Holds(std::int32_t id) const { return std::find(Stack().begin(), Stack().end(), id) != Stack().end(); }

private:
    static std::vector<std::int32_t>& Stack() {
        static std::vector<std::int32_t> ids;
        return ids;
    }
};

void TemplateQuery(DialogEventRecord* e) {
    auto* answer = reinterpret_cast<TemplateQueryAnswer*>(e->data1);
    const auto* given = reinterpret_cast<const PaletteCreateInfo*>(e->data2);
    PaletteCreateInfo info{};
    if (given) {
        info = *given;
    } else {
        info.button.popOutId = kMainPaletteLayout;
        info.vertical = 1;
    }
    gPendingOptions = 0;
    const std::uint32_t self = CurrentWindow();
    const Handle lent = static_cast<Handle>(info.button.popOutLayout);
    // A pop-out's layout not yet in memory comes in an empty handle.
    const bool lentEmpty = lent == kNoHandle || GetHandleSize(lent) == 0;
    const bool valid = LoadPaletteLayout(info.button.popOutId, lent) == 1;
    Handle layout = GetPaletteLayout();
    // Without the layout it was given bound, the window has nothing to show.
    if (layout == kNoHandle || (lent != kNoHandle && layout != lent)) return;
    if (!valid) {
        PaletteLayoutHeader* h = LayoutHeader(layout);
        if (!given) {
            // A first main palette stands with its outer corner on the
            // frame's client corner; the saved place is its client area's.
            sys::Point origin{0, 0};
            if (sys::WindowHandle frame = GetFrameWindow()) origin = sys::ClientToScreen(frame, origin);
            const FrameOffsets offsets = CurrentFrameOffsets();
            h->savedH = origin.x + offsets.left;
            h->savedV = origin.y + offsets.top;
            gPendingAtFrameCorner = true;
            gFrameCorner = origin;
        }
        h->layoutId = info.button.popOutId;
        h->vertical = info.vertical;
        h->window = self;
        AppendDefaultPaletteButtons(layout, info.button.popOutId, ReducedPalette(), NoExchange());
    } else {
        LayoutHeader(layout)->window = self;
        if (given) LayoutHeader(layout)->vertical = info.vertical;
    }
    {
        PaletteLayoutHeader* h = LayoutHeader(layout);
        h->popOut = info.popOut;
        h->parentWindow = info.parentWindow;
        h->customising = info.customising;
        h->popOutWindow = 0;
        h->pressedIndex = h->selectedIndex = -1;
    }

    // Plug-in tools: in the main palette, or in an empty temporary palette.
    const std::int32_t id = LayoutHeader(layout)->layoutId;
    if (gModuleTools && (id == kMainPaletteLayout || (id == kModuleToolsLayout && lentEmpty))) {
        PaletteModuleTool tools[kMaxModuleTools];
        const std::int32_t n = gModuleTools(tools, kMaxModuleTools);
        const bool main = id == kMainPaletteLayout;
        for (std::int32_t i = 0; i < n; i++) {
            const bool first = i == 0 && main;
            if (!InsertPaletteButton(layout, -1, -1, tools[i].tool, kModuleToolsLayout, first, first)) break;
            CellList cells = 0;
            if (NewControlList(&cells) == 0) {
                if (tools[i].icon != kNoHandle)
                    AddIconHandleCell(cells, kPositionLast, 0, tools[i].icon, kModuleIconWidth, kModuleIconHeight);
                Button(layout, Count(layout) - 1).cellList = static_cast<std::uint32_t>(cells);
            }
        }
    }

    // Further palettes and the pop-outs' layouts, from the last button. A
    // layout that names one being built already (a damaged stored layout
    // whose pop-out is itself) gets no window or pop-out of it: it would
    // build itself without end.
    const LayoutsBeingBuilt building(LayoutHeader(layout)->layoutId);
    for (std::int32_t i = Count(layout) - 1; i >= 0; i--) {
        if (Button(layout, i).reserved != 0 && building.Holds(Button(layout, i).popOutId)) {
            Button(layout, i).reserved = 0;
        } else if (Button(layout, i).reserved != 0) {
            PaletteCreateInfo further{Button(layout, i), LayoutHeader(layout)->vertical, 0, self, 0};
            std::uint32_t window = 0;
            OpenDialogFromCallback(ToolPaletteEventProc, reinterpret_cast<std::intptr_t>(&further), &window);
            layout = GetPaletteLayout();
            if (layout == kNoHandle) return;
            Button(layout, i).reserved = static_cast<std::int32_t>(window);
        }
        if (Button(layout, i).hasPopOut && !building.Holds(Button(layout, i).popOutId)) {
            Handle popOut = AllocateHandleClear(0);
            if (popOut == kNoHandle) continue;
            PaletteCreateInfo child{Button(layout, i), LayoutHeader(layout)->vertical ? 0 : 1, 1, self,
                                    LayoutHeader(layout)->customising};
            child.button.popOutLayout = static_cast<std::uint32_t>(popOut);
            // The pop-out's layout is loaded into the handle through this
            // window, which keeps its own link.
            std::intptr_t own = -1;
            GetWindowUserData(&own);
            TemplateQueryAnswer ignored{};
            SendDialogEvent(0, kEventTemplateQuery, -1, reinterpret_cast<std::intptr_t>(&ignored),
                            reinterpret_cast<std::intptr_t>(&child), nullptr);
            if (GetHandleSize(popOut) >= kHeaderSize) LayoutHeader(popOut)->window = 0;
            SavePaletteLayout(popOut, true);
            SetWindowUserData(own);
            if (GetHandleSize(popOut) > 0) Button(layout, i).popOutLayout = static_cast<std::uint32_t>(popOut);
            else FreeHandle(popOut);
        }
    }

    if (!info.popOut) {
        answer->templateId = kToolPaletteTemplate;
        gPendingPosition = {LayoutHeader(layout)->savedH, LayoutHeader(layout)->savedV};
    } else {
        answer->templateId = kPopOutPaletteTemplate;
        gPendingOptions |= 1;
        gPendingPosition = {info.button.left, info.button.top};
    }
    answer->kind = kWindowPalette;
    answer->positionFlags = kPositionGiven;
    answer->left = gPendingPosition.x;
    answer->top = gPendingPosition.y;
    answer->options = gPendingOptions;
    answer->parentWindowId = info.parentWindow;
    e->result = kEventHandled;
}

void ShowCurrentTool(Handle layout) {
    if (!IsMainPalette(layout)) return;
    if (ModuleSlotEmpty(CurrentTool)) return;
    ShowToolInPalette(CurrentTool);
}

void Initialise(DialogEventRecord* e, Handle layout) {
    auto* rect = reinterpret_cast<InitialRectangle*>(e->data1);
    rect->options = gPendingOptions;
    const bool popOut = !IsMainPalette(layout);
    const FrameOffsets frame = CurrentFrameOffsets();
    if (!popOut) SetCurrentTool(kToolContent, 0);
    // The pending position is the client area's; the window's frame lies around it.
    rect->left = gPendingPosition.x - frame.left;
    rect->top = gPendingPosition.y - frame.top;
    if (!popOut && gPendingAtFrameCorner) {
        rect->left = gFrameCorner.x;
        rect->top = gFrameCorner.y;
    }
    gPendingAtFrameCorner = false;
    ArrangePaletteButtons(rect);
    if (popOut) {
        sys::Rect r{rect->left, rect->top, rect->left + rect->width, rect->top + rect->height};
        if (FitRectOnScreen(&r)) {
            // It opens on the other side of its parent instead.
            sys::Rect parent{};
            InWindow(LayoutHeader(layout)->parentWindow, [&] { GetWindowScreenRect(&parent); });
            if (LayoutHeader(layout)->vertical) rect->top -= rect->height + parent.Height();
            else rect->left -= rect->width + parent.Width();
        }
    }
    ShowCurrentTool(layout);
    e->result = kEventHandled;
}

// Document Preferences is greyed in the Preferences sub-menu (a read-only
// document): no tool settings can be changed now.
bool DocumentPreferencesGreyed() {
    const std::int32_t flags = GetMenuEntryFlags(GetMenuSlot(kMenuSlotPreferences), 2, true);
    return flags >= 0 && !IsMenuEntryAvailable(flags);
}

void DoubleClickButton(DialogEventRecord* e, Handle layout) {
    std::int32_t index = -1;
    if (!FindPaletteButtonByItem(e->item, &index)) return;
    const std::int32_t tool = CurrentTool;
    if (DocumentPreferencesGreyed() || tool == kToolItem || tool == kToolContent || tool == kToolRotation ||
        IsLinkingTool(tool)) {
        sys::MessageBeep(0);
    } else if (IsModuleTool(static_cast<std::int16_t>(tool))) {
        // Only the module whose item type the tool draws is asked.
        ModuleToolRecord record{};
        record.tool = tool;
        const std::int16_t module = ModuleOfTool(tool);
        if (module >= 0) DispatchModuleCallback(module, kCallbackModuleToolDoubleClicked, &record);
        if (!record.handled) sys::MessageBeep(0);
    } else {
        // The Tool tab, with this button's tool selected.
        const PreferencesRequest request{Button(layout, index).iconId, kToolTab};
        e->result = kEventHandled;
        RunDocumentPreferencesDialog(&request);
        return;
    }
    e->result = kEventHandled;
}

void MouseTracked(DialogEventRecord* e, Handle layout);

void PressButton(DialogEventRecord* e, Handle layout) {
    std::int32_t index = -1;
    FindPaletteButtonByItem(e->item, &index);
    LayoutHeader(layout)->pressedIndex = -1;
    if (ControlHeld()) LayoutHeader(layout)->customising = 1;
    BeginWindowMouseTracking(0);
    e->result = kEventHandled;
    if (index < 0) return;
    // The press itself counts as the first move over the button, so that a
    // press on the selected tool opens its pop-out at once.
    sys::Point p = ClientPoint(e->data2);
    p.x += Button(layout, index).left;
    p.y += Button(layout, index).top;
    DialogEventRecord moved{kEventMouseTracked, e->item, PackPoint(p), 0, 0};
    MouseTracked(&moved, layout);
}

// Passes a tracked move or release on to the open pop-out.
void PassToPopOut(Handle layout, std::uint32_t event, sys::Point client) {
    const std::uint32_t popOut = LayoutHeader(layout)->popOutWindow;
    sys::Point screen{};
    WindowPointToScreen(client, &screen);
    std::uint32_t under = 0;
    std::int32_t item = -1;
    FindWindowItemAtScreenPoint(screen, &under, &item, 0);
    if (under != popOut) item = -1;
    sys::Rect popOutClient{};
    if (!InWindow(popOut, [&] { GetClientScreenRect(&popOutClient); })) {
        LayoutHeader(layout)->popOutWindow = 0;
        return;
    }
    const sys::Point inside{screen.x - popOutClient.left, screen.y - popOutClient.top};
    SendDialogEvent(popOut, event, item, PackPoint(inside), 0, nullptr);
}

// May a button get the pressed look while the user is moving buttons?
bool PressableWhileCustomising(Handle layout, const PaletteButtonRecord& b) {
    if (!LayoutHeader(layout)->customising) return true;
    // In the main palette a button that came from a pop-out shows no press
    // (a release on it still moves it back), and with the no-exchange
    // preference no button of the main palette's own does either; a button
    // with a pop-out always does, so that its pop-out can open and lend a
    // copy of one of its buttons.
    if (IsMainPalette(layout)) return b.hasPopOut || (b.popOutId == kMainPaletteLayout && !NoExchange());
    if (!NoExchange()) return true;
    bool inParent = false;
    const std::int32_t tool = b.tool;
    InWindow(LayoutHeader(layout)->parentWindow,
             [&] { inParent = FindPaletteButtonByTool(GetPaletteLayout(), tool, nullptr, false) >= 0; });
    return !inParent;
}

void MouseTracked(DialogEventRecord* e, Handle layout) {
    const sys::Point p = ClientPoint(e->data1);
    if (LayoutHeader(layout)->popOutWindow) {
        PassToPopOut(layout, kEventMouseTracked, p);
        if ((layout = GetPaletteLayout()) == kNoHandle) return;
    }
    const std::int32_t index = ButtonAt(layout, p);
    PaletteLayoutHeader* h = LayoutHeader(layout);
    if (index == h->pressedIndex) return;
    h->pendingIndex = -1;
    if (h->pendingTimer) StopWindowTimer(h->pendingTimer);
    h->pendingTimer = 0;
    bool pressedNow = false;
    if (index >= 0) {
        const PaletteButtonRecord b = Button(layout, index);
        const bool atOnce = index == h->selectedIndex || InPopOutQuarter(b, p, h->vertical != 0);
        h->pendingIndex = index;
        std::uint32_t timer = 0;
        StartWindowTimer(atOnce ? 0 : sys::GetDoubleClickTime(), kTimerPopOut, &timer);
        LayoutHeader(layout)->pendingTimer = static_cast<std::uint16_t>(timer);
        if (LayoutHeader(layout)->popOutWindow) EndOpenPopOut(layout);
        if (PressableWhileCustomising(layout, b)) {
            SetPressedLook(b.itemId, true);
            pressedNow = true;
        }
    }
    h = LayoutHeader(layout);
    if (!h->popOutWindow && h->pressedIndex >= 0 && h->pressedIndex < h->count) {
        SetPressedLook(Button(layout, h->pressedIndex).itemId, false);
        h->pressedIndex = index;
    }
    if (pressedNow) LayoutHeader(layout)->pressedIndex = index;
    e->result = kEventHandled;
}

void OpenPopOut(Handle layout) {
    PaletteLayoutHeader* h = LayoutHeader(layout);
    const std::int32_t index = h->pendingIndex;
    if (index < 0 || index != h->pressedIndex || index >= h->count || h->popOutWindow) return;
    const PaletteButtonRecord& b = Button(layout, index);
    const Handle popOut = static_cast<Handle>(b.popOutLayout);
    if (!b.hasPopOut || popOut == kNoHandle || GetHandleSize(popOut) < kHeaderSize || Count(popOut) < 1) return;
    sys::Rect client{};
    GetClientScreenRect(&client);
    PaletteCreateInfo info{b, h->vertical ? 0 : 1, 1, CurrentWindow(), h->customising};
    info.button.left = b.left + client.left + (h->vertical ? 30 : 1);
    info.button.top = b.top + client.top + (h->vertical ? 1 : 21);
    std::uint32_t window = 0;
    OpenDialogFromCallback(ToolPaletteEventProc, reinterpret_cast<std::intptr_t>(&info), &window);
    if (Handle still = GetPaletteLayout(); still != kNoHandle) LayoutHeader(still)->popOutWindow = window;
}

void StepLinkingAnimation(Handle layout, TimerEventData* timer) {
    PaletteLayoutHeader* h = LayoutHeader(layout);
    if (h->linkingFrame == 0) {
        const std::int32_t index = FindPaletteButtonByTool(layout, kToolLinking, nullptr, false);
        if (index >= 0) ReplaceIconCell(Button(layout, index), kLinkingToolIcon);
        timer->rearm = 0;
        return;
    }
    if (h->selectedIndex >= 0 && h->selectedIndex < h->count)
        ReplaceIconCell(Button(layout, h->selectedIndex), h->linkingFrame);
    h = LayoutHeader(layout);
    if (++h->linkingFrame > kLinkingLastFrame) {
        h->linkingFrame = kLinkingFirstFrame;
        timer->rearm = kLinkingPauseMs;
    } else {
        timer->rearm = kLinkingFrameMs;
    }
}

// Moves a pop-out's button (Ctrl-dragged onto the main palette) back into its pop-out.
std::int32_t MoveBackToPopOut(Handle layout, std::int32_t index, std::int32_t toolToChoose) {
    std::int32_t owner = index - 1;
    while (owner >= 0 && !Button(layout, owner).hasPopOut) owner--;
    if (owner < 0) return toolToChoose;
    if (Button(layout, index).tool == CurrentTool) toolToChoose = Button(layout, owner).tool;
    if (!NoExchange()) {
        const Handle popOut = static_cast<Handle>(Button(layout, owner).popOutLayout);
        if (popOut != kNoHandle && GetHandleSize(popOut) >= kHeaderSize && CopyPaletteButton(0, index, popOut, layout)) {
            PaletteButtonRecord& copy = Button(popOut, 0);
            copy.cellList = Button(layout, index).cellList;
            copy.popOutLayout = Button(layout, index).popOutLayout;
            Button(layout, index).cellList = Button(layout, index).popOutLayout = 0;
        }
    }
    DisposePaletteButton(layout, index);
    RemovePaletteButton(layout, index);
    ArrangePaletteButtons(nullptr);
    return toolToChoose;
}

// Copies a pop-out's button (Ctrl-dragged) into the parent palette behind
// its owner; without the no-exchange preference it moves.
std::int32_t CopyToParent(Handle layout, std::int32_t index, std::int32_t toolToChoose) {
    const std::uint32_t parent = LayoutHeader(layout)->parentWindow;
    const std::int32_t tool = Button(layout, index).tool;
    bool copied = false;
    InWindow(parent, [&] {
        Handle target = GetPaletteLayout();
        if (target == kNoHandle || FindPaletteButtonByTool(target, tool, nullptr, false) >= 0) return;
        PaletteLayoutHeader* th = LayoutHeader(target);
        if (th->selectedIndex >= 0 && th->selectedIndex < th->count) {
            SetSelectedLook(Button(target, th->selectedIndex).itemId, false);
            th->selectedIndex = -1;
        }
        const std::int32_t at = th->pressedIndex >= 0 ? th->pressedIndex + 1 : th->count;
        if (!CopyPaletteButton(at, index, target, layout)) return;
        CellList cells = 0;
        if (Button(layout, index).cellList) DuplicateCellList(static_cast<CellList>(Button(layout, index).cellList), &cells);
        Button(target, at).cellList = static_cast<std::uint32_t>(cells);
        if (!NoExchange()) {
            Button(target, at).popOutLayout = Button(layout, index).popOutLayout;
            Button(layout, index).popOutLayout = 0;
        }
        CreatePaletteButton(at);
        ArrangePaletteButtons(nullptr);
        ChooseTool(tool);
        copied = true;
    });
    if (!copied) return toolToChoose;
    if (!NoExchange()) {
        DisposePaletteButton(layout, index);
        RemovePaletteButton(layout, index);
        ArrangePaletteButtons(nullptr);
    }
    return tool;
}

// The palette only chooses tools: once a press is over the document window
// gets the keyboard back, so that the menus and the shortcuts go on working
// on the document as they did before the click.
void ReturnFocusToDocument() {
    const sys::WindowHandle focus = sys::GetFocusWindow();
    if (focus != 0 && !IsFloatingPalette(sys::GetTopLevelWindow(focus))) return;
    const sys::WindowHandle client = GetMdiClientWindow();
    const sys::WindowHandle top =
        client ? static_cast<sys::WindowHandle>(sys::SendWindowMessage(client, sys::kMessageMdiGetActive)) : 0;
    if (top != 0 && sys::IsWindowVisible(top)) sys::SetFocusWindow(top);
}

void TrackingEnded(DialogEventRecord* e, Handle layout) {
    const sys::Point p = ClientPoint(e->data1);
    if (LayoutHeader(layout)->popOutWindow) {
        PassToPopOut(layout, kEventTrackingEnded, p);
        if ((layout = GetPaletteLayout()) == kNoHandle) return;
        EndOpenPopOut(layout);
        // The pop-out may have changed its buttons.
        ArrangePaletteButtons(nullptr);
    }
    std::int32_t tool = CurrentTool;
    const std::int32_t index = ButtonAt(layout, p);
    PaletteLayoutHeader* h = LayoutHeader(layout);
    if (index < 0) {
        h->customising = 0;
    } else if (!h->customising) {
        tool = Button(layout, index).tool;
    } else if (h->layoutId == kMainPaletteLayout) {
        h->customising = 0;
        const PaletteButtonRecord& b = Button(layout, index);
        if (b.popOutId != kMainPaletteLayout && !b.hasPopOut) tool = MoveBackToPopOut(layout, index, tool);
    } else {
        h->customising = 0;
        tool = CopyToParent(layout, index, tool);
    }
    if ((layout = GetPaletteLayout()) == kNoHandle) return;
    h = LayoutHeader(layout);
    if (IsMainPalette(layout) && h->pressedIndex >= 0 && h->pressedIndex < h->count) {
        SetPressedLook(Button(layout, h->pressedIndex).itemId, false);
        InvalidateControl(Button(layout, h->pressedIndex).itemId, false);
    }
    h->pressedIndex = -1;
    ChooseTool(tool);
    if ((layout = GetPaletteLayout()) != kNoHandle) LayoutHeader(layout)->pendingIndex = -1;
    ReturnFocusToDocument();
    e->result = kEventHandled;
}

void StepTool(DialogEventRecord* e, Handle layout) {
    const PaletteLayoutHeader* h = LayoutHeader(layout);
    if (h->selectedIndex < 0 || h->count == 0) return;
    // The Alt of the keys that step is no Alt-choice: the tool stepped to
    // does not become the one to return to.
    GetCurrentEvent().modifiers &= static_cast<std::uint16_t>(~kModifierAlt);
    EventModifiers &= static_cast<std::uint16_t>(~kModifierAlt);
    const std::int32_t next =
        e->data1 == 0 ? (h->selectedIndex + 1) % h->count : (h->selectedIndex + h->count - 1) % h->count;
    ChooseTool(Button(layout, next).tool);
    e->result = kEventHandled;
}

void WindowEnds(Handle layout) {
    if (LayoutHeader(layout)->popOutWindow) EndOpenPopOut(layout);
    if (!IsMainPalette(layout)) {
        for (std::int32_t i = Count(layout) - 1; i >= 0; i--) {
            PaletteButtonRecord& b = Button(layout, i);
            if (b.itemId >= 0) DisposeControl(b.itemId);
            b.itemId = -1;
        }
        SavePaletteLayout(static_cast<Handle>(LayoutHeader(layout)->self), true);
        return;
    }
    for (std::int32_t i = Count(layout) - 1; i >= 0; i--) {
        DisposePaletteButton(layout, i);
        if (const std::uint32_t further = static_cast<std::uint32_t>(Button(layout, i).reserved)) {
            InWindow(further, [] { CloseCurrentDialog(kCloseCancel, 0, nullptr); });
        }
    }
    // The plug-in tools' buttons are made again from the modules of the next
    // run; kept, they would come twice.
    for (std::int32_t i = Count(layout) - 1; i >= 0; i--)
        if (Button(layout, i).popOutId == kModuleToolsLayout) RemovePaletteButton(layout, i);
    sys::Rect client{};
    if (GetClientScreenRect(&client) == kFrameworkOk) {
        LayoutHeader(layout)->savedH = client.left;
        LayoutHeader(layout)->savedV = client.top;
    }
    SavePaletteLayout(kNoHandle, true);
}

}  // namespace

// ---- Layouts bound to windows -------------------------------------------------------

namespace {

// The current window's layout link: its entry in the window's data container
// (the window's user value names it) and what it holds. False when the window
// has none or the entry is too short for one (the container rounds entry
// sizes up to whole words).
bool ReadLayoutLink(DataContainer* container, std::uint32_t* entry, LayoutLink* link) {
    std::intptr_t user = -1;
    if (GetCurrentWindowContainer(container) != 0 || GetWindowUserData(&user) != 0 || user <= 0) return false;
    *entry = static_cast<std::uint32_t>(user);
    std::int32_t size = 0;
    void* address = nullptr;
    if (GetContainerEntrySize(*container, *entry, &size) != 0 || size < static_cast<std::int32_t>(sizeof(LayoutLink)) ||
        GetContainerEntryPtr(*container, *entry, &address) != 0)
        return false;
    std::memcpy(link, address, sizeof *link);
    return true;
}

}  // namespace

Handle GetPaletteLayout() {
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    DataContainer container = kNoHandle;
    std::uint32_t entry = 0;
    LayoutLink link{};
    Handle found = kNoHandle;
    if (ReadLayoutLink(&container, &entry, &link) && link.window == CurrentWindow() &&
        IsValidPaletteLayout(static_cast<Handle>(link.layout)))
        found = static_cast<Handle>(link.layout);
    RestoreFrameworkError(saved);
    return found;
}

std::int32_t LoadPaletteLayout(std::int32_t layoutId, Handle layout) {
    bool valid = false;
    if (layout != kNoHandle && GetHandleSize(layout) > 0) {
        // A layout already in memory (a pop-out's, kept by its button).
        valid = IsValidPaletteLayout(layout);
        if (!valid) layout = ReadPaletteLayout(layoutId, layout, &valid);
    } else {
        layout = ReadPaletteLayout(layoutId, layout, &valid);
    }
    if (layout == kNoHandle) return 0;
    // Left unlocked: the buttons are inserted and removed while it is bound.
    LayoutHeader(layout)->self = static_cast<std::uint32_t>(layout);
    LayoutHeader(layout)->layoutId = layoutId;
    DataContainer container = kNoHandle;
    std::uint32_t entry = 0;
    void* address = nullptr;
    if (GetCurrentWindowContainer(&container) == 0 &&
        AllocContainerEntry(container, sizeof(LayoutLink), &entry, &address) == 0) {
        const LayoutLink link{CurrentWindow(), static_cast<std::uint32_t>(layout), static_cast<std::int16_t>(layoutId)};
        std::memcpy(address, &link, sizeof link);
        SetWindowUserData(static_cast<std::intptr_t>(entry));
    }
    return valid ? 1 : 0;
}

void SavePaletteLayout(Handle layout, bool fromWindow) {
    Handle target = layout;
    if (fromWindow) {
        DataContainer container = kNoHandle;
        std::uint32_t entry = 0;
        LayoutLink link{};
        if (ReadLayoutLink(&container, &entry, &link)) {
            if (target == kNoHandle && link.window == CurrentWindow()) target = static_cast<Handle>(link.layout);
            FreeContainerEntry(container, entry);
        }
        SetWindowUserData(-1);
    }
    if (target == kNoHandle) return;
    const bool write = fromWindow ? layout == kNoHandle : layout != kNoHandle;
    if (!write) return;
    WritePaletteLayout(target);
    FreeHandle(target);
}

void ArrangePaletteButtons(InitialRectangle* size) {
    Handle layout = GetPaletteLayout();
    if (layout == kNoHandle) return;
    std::int32_t width = 0, height = 0;
    ArrangePaletteButtons(layout, &width, &height, OlderSystem());
    const bool vertical = LayoutHeader(layout)->vertical != 0;
    for (std::int32_t i = 0; i < Count(layout); i++) {
        PaletteButtonRecord& b = Button(layout, i);
        if (b.itemId >= 0) MoveControlTo(b.itemId, b.left, b.top, true);
        if (!b.hasPopOut || b.cellList == 0) continue;
        const CellList cells = static_cast<CellList>(b.cellList);
        std::int32_t count = 0;
        GetCellCount(cells, &count);
        if (count > 1) DeleteCell(cells, 1);
        const Handle popOut = static_cast<Handle>(b.popOutLayout);
        const bool marked = popOut != kNoHandle && GetHandleSize(popOut) >= kHeaderSize && Count(popOut) > 0;
        const std::int16_t mark = vertical ? kPopOutMarkColumn : kPopOutMarkRow;
        if (marked) AddMarkCell(cells, mark);
        if (b.itemId >= 0) {
            SetButtonCells(b.itemId, cells);
            SetButtonMark(b.itemId, marked ? mark : 0);
        }
    }
    const FrameOffsets frame = CurrentFrameOffsets();
    if (size) {
        size->width = width + frame.width;
        size->height = height + frame.height;
        return;
    }
    sys::WindowHandle window = 0;
    if (GetCurrentWindowHandle(&window) != kFrameworkOk || !window) return;
    const sys::Rect outer = sys::GetWindowRect(window);
    sys::MoveWindow(window, outer.left, outer.top, width + frame.width, height + frame.height, true);
}

bool FindPaletteButtonByItem(std::int32_t itemId, std::int32_t* outIndex) {
    if (outIndex) *outIndex = -1;
    Handle layout = GetPaletteLayout();
    if (layout == kNoHandle) return false;
    for (std::int32_t i = 0; i < Count(layout); i++)
        if (Button(layout, i).itemId == itemId) {
            if (outIndex) *outIndex = i;
            return true;
        }
    return false;
}

bool CopyPaletteButton(std::int32_t index, std::int32_t sourceIndex, Handle layout, Handle source) {
    if (!IsValidPaletteLayout(source) || sourceIndex < 0 || sourceIndex >= Count(source)) return false;
    const PaletteButtonRecord b = Button(source, sourceIndex);
    return InsertPaletteButton(layout, index, b.iconId, b.tool, b.popOutId, b.gap != 0, b.hasPopOut != 0);
}

PaletteLayoutHeader* ResizePaletteLayout(std::int32_t size, Handle layout) {
    if (layout == kNoHandle || size < kHeaderSize) return nullptr;
    const Handle self = static_cast<Handle>(LayoutHeader(layout)->self);
    const Handle target = self != kNoHandle ? self : layout;
    const bool resized = ResizeHandle(target, size);
    return resized ? LayoutHeader(target) : nullptr;
}

std::uint32_t CreatePaletteButton(std::int32_t index) {
    Handle layout = GetPaletteLayout();
    if (layout == kNoHandle || index < 0 || index >= Count(layout)) return kFrameworkBadArgument;
    auto outOfMemory = [] {
        SetFrameworkError(kFrameworkMemoryShort, 0);
        return kFrameworkMemoryShort;
    };
    if (!IsControlClassRegistered(ToolButtonProc))
        if (std::uint32_t e = RegisterControlClass(ToolButtonProc, kToolButtonClass)) return e;
    std::int32_t item = -1;
    if (std::uint32_t e = NewControlItemId(&item)) return e;
    {
        PaletteButtonRecord& b = Button(layout, index);
        if (b.hasPopOut && b.popOutLayout == 0) {
            const Handle empty = AllocateHandleClear(0);
            if (empty == kNoHandle) return outOfMemory();
            Button(layout, index).popOutLayout = static_cast<std::uint32_t>(empty);
        }
    }
    if (Button(layout, index).cellList == 0) {
        const CellList cells = NewIconCells(Button(layout, index).iconId);
        if (cells == 0) return outOfMemory();
        Button(layout, index).cellList = static_cast<std::uint32_t>(cells);
    }
    const PaletteButtonRecord b = Button(layout, index);
    sys::WindowHandle parent = 0;
    if (std::uint32_t e = GetCurrentWindowHandle(&parent)) return e;
    std::uint32_t handler = 0;
    if (std::uint32_t e = CreateControlHandler(ToolButtonProc, 0, &handler)) return e;
    const sys::WindowHandle w = sys::CreateWindowWithClass(
        0, kFrameworkControlClass, "", sys::kStyleChild | sys::kStyleVisible, b.left, b.top, kPaletteButtonWidth,
        kPaletteButtonHeight, parent, static_cast<std::uint32_t>(item), 0, nullptr);
    if (!w) return outOfMemory();
    std::uint32_t dataId = 0;
    void* address = nullptr;
    if (std::uint32_t e = GetControlHandlerData(handler, &dataId, &address)) return e;
    *static_cast<ButtonData*>(address) = ButtonData{kButtonMagic, 0, 0, static_cast<CellList>(b.cellList), 0, b.iconId, 0};
    if (std::uint32_t e = BindDialogControl(handler, item)) return e;
    if ((layout = GetPaletteLayout()) == kNoHandle) return kFrameworkNoWindow;
    Button(layout, index).itemId = item;
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    SetControlToolTip(item, kToolPaletteTips, static_cast<std::uint16_t>(b.tool));
    RestoreFrameworkError(saved);
    return 0;
}

std::uint32_t CreatePaletteButtons() {
    Handle layout = GetPaletteLayout();
    if (layout == kNoHandle) return kFrameworkNoWindow;
    ArrangePaletteButtons(layout, nullptr, nullptr, OlderSystem());
    for (std::int32_t i = 0; i < Count(layout); i++) {
        if (std::uint32_t e = CreatePaletteButton(i)) return e;
        if ((layout = GetPaletteLayout()) == kNoHandle) return kFrameworkNoWindow;
    }
    return 0;
}

void DisposePaletteButton(Handle layout, std::int32_t index) {
    if (layout == kNoHandle || index < 0 || index >= Count(layout)) return;
    PaletteButtonRecord& b = Button(layout, index);
    if (b.itemId >= 0) {
        LastErrorPair saved;
        SaveFrameworkError(&saved);
        DisposeControl(b.itemId);
        RestoreFrameworkError(saved);
    }
    b.itemId = -1;
    if (b.popOutLayout != 0) {
        const Handle popOut = static_cast<Handle>(b.popOutLayout);
        b.popOutLayout = 0;
        if (GetHandleSize(popOut) >= kHeaderSize) {
            for (std::int32_t i = Count(popOut) - 1; i >= 0; i--) DisposePaletteButton(popOut, i);
            if (LayoutHeader(popOut)->layoutId == kModuleToolsLayout)
                while (Count(popOut) > 0) RemovePaletteButton(popOut, Count(popOut) - 1);
        }
        SavePaletteLayout(popOut, false);
    }
    PaletteButtonRecord& again = Button(layout, index);
    if (again.cellList != 0) DisposeCellList(static_cast<CellList>(again.cellList));
    again.cellList = 0;
}

std::int32_t ShowToolInPalette(std::int32_t tool) {
    Handle layout = GetPaletteLayout();
    if (layout == kNoHandle) return -1;
    const std::int32_t count = Count(layout);
    std::int32_t mainBefore = -1;
    PaletteButtonRecord before{};
    before.tool = -1;
    if (tool != -1) {
        mainBefore = FindPaletteButtonByTool(layout, tool, &before, true);
        if (mainBefore >= 0) before = Button(layout, mainBefore);
    }
    const std::int32_t oldSelected = LayoutHeader(layout)->selectedIndex;
    const std::int32_t result = ShowToolInLayout(layout, tool, NoExchange());
    if (mainBefore >= 0 && Button(layout, mainBefore).tool != before.tool) {
        PaletteButtonRecord& main = Button(layout, mainBefore);
        // The pop-out's record that received the main tool gets its icon
        // again when its button is next made.
        if (!NoExchange() && main.popOutLayout != 0) {
            const Handle popOut = static_cast<Handle>(main.popOutLayout);
            const std::int32_t at = FindPaletteButtonByTool(popOut, before.tool, nullptr, false);
            if (at >= 0 && Button(popOut, at).cellList != 0) {
                ReplaceIconCell(Button(popOut, at), before.iconId);
            }
        }
        ReplaceIconCell(main, main.iconId);
        if (main.itemId >= 0) {
            SetControlToolTip(main.itemId, kToolPaletteTips, static_cast<std::uint16_t>(main.tool));
            InvalidateControl(main.itemId, false);
        }
    }
    PaletteLayoutHeader* h = LayoutHeader(layout);
    if (tool == kToolLinking && CurrentDocument && (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) &&
        h->linkingFrame == 0) {
        h->linkingFrame = kLinkingFirstFrame;
        StartWindowTimer(kLinkingFrameMs, kTimerLinking, nullptr);
    } else {
        h->linkingFrame = 0;
    }
    if (result < 0) return -1;
    if (oldSelected >= 0 && oldSelected < count) SetSelectedLook(Button(layout, oldSelected).itemId, false);
    if (result < Count(layout)) SetSelectedLook(Button(layout, result).itemId, true);
    return result;
}

std::int32_t ChooseTool(std::int32_t tool) {
    std::int16_t linking = 0;
    if (CurrentDocument) {
        std::uint16_t& flags = CurrentDocument->documentFlags;
        linking = (flags & kWindowFlagMarchingOutline) ? 1 : 0;
        flags = static_cast<std::uint16_t>(flags & ~kWindowFlagMarchingOutline);
    }
    if (!ModuleSlotEmpty(tool)) ShowToolInPalette(tool);
    UpdateCurrentWindow();
    SetCurrentTool(tool, linking);
    if (IsModuleTool(static_cast<std::int16_t>(tool))) {
        ModuleToolRecord record{};
        record.tool = tool;
        DispatchModuleCallback(kTargetEveryone, kCallbackModuleToolChosen, &record);
    }
    return 1;
}

void SetPaletteModuleToolSource(PaletteModuleToolSource source) { gModuleTools = source; }

// ---- The callback ----------------------------------------------------------------------

void ToolPaletteEventProc(DialogEventRecord* e) {
    e->result = kEventNotHandled;
    if (e->event == kEventTemplateQuery) {
        TemplateQuery(e);
        return;
    }
    Handle layout = GetPaletteLayout();
    if (layout == kNoHandle) return;
    switch (e->event) {
        case kEventAfterCreation:
            CreatePaletteButtons();
            if ((layout = GetPaletteLayout()) != kNoHandle && IsMainPalette(layout)) SetToolsShown(true);
            e->result = kEventHandled;
            return;
        case kEventInitialise: Initialise(e, layout); return;
        case kEventItemHit:
            if (e->data1 == kHitButtonPressed) PressButton(e, layout);
            else if (e->data1 == kHitButtonDoubleClicked) DoubleClickButton(e, layout);
            return;
        case kEventMouseTracked: MouseTracked(e, layout); return;
        case kEventTrackingEnded: TrackingEnded(e, layout); return;
        case kEventDoubleClick:
            if ((e->data1 < 0 || e->data2 < 0) && ControlHeld()) {
                LayoutHeader(layout)->vertical = LayoutHeader(layout)->vertical ? 0 : 1;
                ArrangePaletteButtons(nullptr);
                e->result = kEventHandled;
            }
            return;
        case kEventTimer: {
            auto* timer = reinterpret_cast<TimerEventData*>(e->data1);
            if (timer->data == kTimerPopOut) {
                LayoutHeader(layout)->pendingTimer = 0;
                OpenPopOut(layout);
            } else if (timer->data == kTimerLinking) {
                StepLinkingAnimation(layout, timer);
            }
            e->result = kEventHandled;
            return;
        }
        case kEventCloseRequest:
            if (IsMainPalette(layout)) SetToolsShown(false);
            return;
        case kEventUpdate:
            ShowCurrentTool(layout);
            return;
        case kEventNextTool: StepTool(e, layout); return;
        case kEventWindowEnds: WindowEnds(layout); return;
        default: return;
    }
}
