#include "editing/modify_dialog.h"
#include "ui/menu_utilities.h"

#include <cstring>
#include <map>
#include <string>

#include "callbacks/callback_registry.h"
#include "colour/colour_list.h"
#include "colour/colour_swatches.h"
#include "editing/chain_link_arrows.h"
#include "editing/frame_styles.h"
#include "editing/item_redraw.h"
#include "editing/outline_panes.h"
#include "editing/point_types.h"
#include "editing/selection_marks.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_rewrap.h"
#include "model/master_links.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/resource_manager.h"
#include "plugins/include/vennar_plugin.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/tab_control.h"
#include "text/text_chain.h"

namespace {

constexpr std::int32_t kTabItem = 5, kApplyButton = 3;
constexpr std::uint32_t kEventPageShown = 22;
constexpr std::uint32_t kEventPageRevert = 26;
constexpr std::uint32_t kEventPagesValidate = 0x28000000;
constexpr std::int32_t kCallbackAddPages = 231;
constexpr std::int16_t kTexts = 500;
constexpr std::int16_t kNoneText = 58, kMixedColorsText = 308;
// The document's item-editing mode: bits 4 to 7 of its edit flags.
constexpr std::uint16_t kEditModeBits = 0x00F0, kEditModeBoxHandles = 0x0010;

struct ModifyDialogState {
    ModifyDialogRequest request;
    std::int16_t pageTemplate = 0;
    std::uint16_t pageBefore = 0;
    ShapeRegion region{};
    bool undoPrepared = false;
    bool open = false;
    ModifyPagePlan plan;
};
ModifyDialogState gModify;
std::int8_t gRememberedPage = 0;
std::uint16_t gChangeWord = 0;
ModifyMenuQuery gMenuQuery = nullptr;
// The exact values behind the rounded texts of the pages' fields.
struct ShownValue {
    std::string text;
    std::int32_t value;
};
std::map<std::pair<std::uint32_t, std::int32_t>, ShownValue> gShown;

// The group whose first member the box is, when the group keeps its members
// inside that box; the copy in the scratch item stands for its source.
GroupRecord* ConstrainingGroupOf(ItemRecord* item) {
    if (!item) return nullptr;
    ItemRecord* self = item == ToolScratchItem && ToolScratchSource ? ToolScratchSource : item;
    GroupRecord* group = GroupAt(self->group);
    if (!group || !(group->groupFlags & kGroupConstrained) || GetGroupMember(group, 0) != self) return nullptr;
    return group;
}

struct ModuleModifyRecord {
    std::int32_t callback;
    std::int32_t result;
    ItemRecord* item;
    std::int16_t answer;
    std::int16_t context;
    std::uint8_t reserved[4];
};
static_assert(sizeof(ModuleModifyRecord) == 24);

// A module's answer for its own item, asked of the subscribed modules only.
bool ModuleHidesPane(ItemRecord* item, std::int32_t callback, std::int16_t answer) {
    ModuleModifyRecord record{callback, 0, item, answer, 1, {}};
    DispatchModuleCallback(kTargetSubscribersOnly, callback, &record);
    return record.answer != 0;
}

bool HasPicture(ItemRecord* item) {
    if (item->kind != kItemPictureBox) return false;
    return item->content != kNoHandle || item->embeddedObject != 0;
}

std::int16_t TemplateOf(ModifyPage page) {
    switch (page) {
        case ModifyPage::kBox: return kBoxPaneTemplate;
        case ModifyPage::kLine: return kLinePaneTemplate;
        case ModifyPage::kText: return kTextPaneTemplate;
        case ModifyPage::kTextPath: return kTextPathPaneTemplate;
        case ModifyPage::kPicture: return kPicturePaneTemplate;
        case ModifyPage::kFrame: return kFramePaneTemplate;
        case ModifyPage::kRunaround: return kRunaroundPaneTemplate;
        case ModifyPage::kClipping: return kClippingPaneTemplate;
        default: return 0;
    }
}

DialogEventCallback CallbackOf(ModifyPage page) {
    switch (page) {
        case ModifyPage::kBox: return BoxPaneProc;
        case ModifyPage::kFrame: return FramePaneProc;
        case ModifyPage::kLine: return LinePaneProc;
        case ModifyPage::kPicture: return PicturePaneProc;
        case ModifyPage::kText: return TextPaneProc;
        case ModifyPage::kTextPath: return TextPathPaneProc;
        case ModifyPage::kRunaround: return RunaroundPaneProc;
        case ModifyPage::kClipping: return ClippingPaneProc;
        default: return nullptr;
    }
}

// The scratch copy of the dialog's item. A group's copy gets copies of its
// members, so that a page validated into it changes no member of the real
// group before OK or Apply (and the undo step records them as they were).
Handle gSourceMemberTable = kNoHandle;

void CopyScratchItem(ItemRecord* item) {
    gSourceMemberTable = kNoHandle;
    ItemRecord* scratch = CopyItemRecord(item);
    GroupRecord* group = AsGroup(scratch);
    if (!group) return;
    auto* copy = static_cast<GroupRecord*>(AllocItemRecord(kItemGroup, true));
    if (!copy) return;
    CopyItemRecord(item, copy);
    if (copy->content != kNoHandle) {
        gSourceMemberTable = group->content;
        group->content = copy->content;
        copy->content = kNoHandle;
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); ++i)
            if (members[i]) members[i]->group = RefOf(group);
    }
    DisposeItemCopy(copy);
    FreeItemRecord(copy);
}

void DisposeScratchItem() {
    GroupRecord* group = AsGroup(ToolScratchItem);
    if (group && gSourceMemberTable != kNoHandle) {
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); ++i) {
            if (!members[i]) continue;
            ItemRecord* member = members[i];
            DisposeItemCopy(member);
            FreeItemRecord(member);
        }
        DisposeHandleAndClear(&group->content);
        group->content = gSourceMemberTable;
    }
    gSourceMemberTable = kNoHandle;
    DisposeItemCopy();
}

void SendToPages(std::uint32_t event) {
    std::int32_t answer = 0;
    SendEventToTabPages(kTabItem, 0, event, -1, 0, 0, &answer);
}

std::uint16_t GetRowColour(std::int32_t popup, std::int32_t row) {
    ColorId id = 0;
    if (row < 0 || GetColorPopupItemId(popup, row, &id) != kFrameworkOk) return 0xFFFF;
    return id;
}

bool FirstRowIsMixed(std::int32_t popup) {
    std::int32_t count = 0;
    GetListRowCount(popup, &count);
    return count > 0 && GetRowColour(popup, 0) == kColorMixed;
}

// ---- Opening and the pages -------------------------------------------------------------

void AddPages() {
    ModifyDialogState& s = gModify;
    ItemRecord* item = ModifyScratchItem();
    s.plan = PlanModifyPages(item, s.request, gRememberedPage);
    for (ModifyPage page : s.plan.pages) {
        DialogEventCallback callback = CallbackOf(page);
        if (!callback) continue;
        if (page == ModifyPage::kLine || page == ModifyPage::kPicture) s.pageTemplate = TemplateOf(page);
        AddTabPage(kTabItem, callback, kPositionLast, TemplateOf(page), reinterpret_cast<std::intptr_t>(&s));
        if ((page == ModifyPage::kBox || page == ModifyPage::kLine) && s.plan.groupTitle) {
            std::int32_t count = 0;
            GetTabPageCount(kTabItem, &count);
            SetTabPageTitle(kTabItem, count - 1, GetIndexedString(kTexts, 80).c_str());
        }
    }
    // Pages whose panes are not built yet are left out: the first page is
    // counted among those that were added.
    std::int32_t first = 0, index = 0;
    for (std::size_t i = 0; i < s.plan.pages.size(); ++i) {
        if (!CallbackOf(s.plan.pages[i])) continue;
        if (static_cast<std::int32_t>(i) == s.plan.first) first = index;
        ++index;
    }
    struct { std::int32_t callback, result, tabItem, reserved[3]; } record{kCallbackAddPages, 0, kTabItem, {}};
    DispatchModuleCallback(kTargetEveryone, kCallbackAddPages, &record);
    SelectTabPage(kTabItem, first);
}

void Initialise() {
    NoteModifyChange(0xFFFF);
    if (IsToolDefaultItem(gModify.request.item)) SetControlState(kApplyButton, kControlDisabled);
    AddPages();
}

// ---- Before accepting, accepting, cancelling ----------------------------------------------

ItemRecord* TargetOf(ItemRecord* item) {
    GroupRecord* group = ConstrainingGroupOf(item);
    return group ? group : item;
}

void BeforeAccept() {
    ModifyDialogState& s = gModify;
    ItemRecord* item = s.request.item;
    const std::uint16_t word = NoteModifyChange(0);
    if (word == 0 || IsToolDefaultItem(item) || !item) return;
    ItemRecord* target = TargetOf(item);
    if (!s.undoPrepared) {
        s.undoPrepared = true;
        if (item->kind == kItemGroup) ItemChangeSubKind = -kItemChangeMemberAttributes;
        PrepareUndo(kUndoItemChange);
        if (item->kind == kItemGroup || target != item) {
            SaveItemGeometry(target, true);
            KeepGeometrySnapshotForUndo(true);
            FreeItemGeometrySnapshot();
        }
    }
    GraphicsPort* const kept = CurrentPort();
    if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
    if (word & kModifyPosition) {
        PageLocation where{};
        LocateItemPage(&where, item, true);
        s.pageBefore = where.pageNumber;
    }
    const std::int16_t kind = ModifyRedrawKind(word);
    if (kind == -1) {
        InvalidateItemFrame(item);
    } else {
        if (CurrentTool == kToolLinking || CurrentTool == kToolUnlinking) ToggleChainLinksOf(item);
        ChainLinksSuppressed = true;
        if (word & (kModifyAppearance | kModifyFrameAppearance)) {
            SetCurrentSpreadOrigin();
            // Marks drawn while a runaround or clipping path is edited are
            // removed as box handles.
            std::uint16_t* mode = CurrentDocument ? &CurrentDocument->settings.editFlags : nullptr;
            const std::uint16_t keptMode = mode ? *mode : 0;
            if (mode && (keptMode & (kEditModeRunaround | kEditModeClipping)))
                *mode = static_cast<std::uint16_t>((keptMode & ~kEditModeBits) | kEditModeBoxHandles);
            DrawSelectionMarks(nullptr, 0);
            if (mode) *mode = static_cast<std::uint16_t>((*mode & ~kEditModeBits) | (keptMode & kEditModeBits));
        }
        InvalidateItem(item, static_cast<std::uint16_t>(kind), false);
        if (word & kModifyGeometry) {
            DisposeShapeRegion(&s.region);
            GetItemUpdateRegion(target, &s.region);
        }
    }
    SetCurrentPort(kept);
}

void Accepted(bool apply) {
    ModifyDialogState& s = gModify;
    ItemRecord* item = s.request.item;
    const std::uint16_t word = NoteModifyChange(0);
    if (word != 0 && item && !IsToolDefaultItem(item)) {
        GraphicsPort* const kept = CurrentPort();
        if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
        InvalidateItemCaches(item, ModifyCacheFlags(word));
        const std::int16_t kind = ModifyRedrawKind(word);
        ItemRecord* target = TargetOf(item);
        if (kind != -1) {
            RedrawChangedItem((word & kModifyPosition) ? target : item, static_cast<std::uint16_t>(kind),
                              (word & kModifyGeometry) ? &s.region : nullptr, (word & kModifyTextLayout) != 0);
            DisposeShapeRegion(&s.region);
            if (word & (kModifyAppearance | kModifyFrameAppearance)) {
                SetCurrentSpreadOrigin();
                DrawSelectionMarks(nullptr, 1);
            }
            ChainLinksSuppressed = false;
            if (CurrentTool == kToolLinking || CurrentTool == kToolUnlinking) ToggleChainLinksOf(item);
        }
        if (word & kModifyPosition) {
            if (GroupRecord* parent = GroupAt(item->group)) UpdateGroupGeometry(parent);
            ItemRecord* outer = item;
            while (GroupAt(outer->group)) outer = GroupAt(outer->group);
            PageLocation now{};
            LocateItemPage(&now, item, true);
            if (now.pageNumber == s.pageBefore || !IsItemOffPage(item, s.pageBefore))
                UpdateMasterItemEdgeFlag(outer, now.pageNumber);
            else
                ClearMasterItemLink(outer);
        }
        SetCurrentPort(kept);
        QueueUpdateBroadcast(1);
        if (apply) SendToPages(kEventPageShown);
        if (CurrentDocument) MarkDocumentModified();
    }
    NoteModifyChange(0xFFFF);
}

void Cancelled() {
    if (gModify.undoPrepared) UndoLastOperation();
    gModify.undoPrepared = false;
}

void Revert() {
    DisposeScratchItem();
    CopyScratchItem(gModify.request.item);
    // What the pages had validated is gone with the old copy: OK after a
    // revert must not count it as a change.
    NoteModifyChange(0xFFFF);
    SendToPages(kEventPageRevert);
}

void Ended() {
    ModifyDialogState& s = gModify;
    // Work on the text of the box's copy may have left the copy as the
    // text-box context: it is disposed of below. The copy is asked, not
    // the item: at quitting the documents (and the item) are gone before
    // the dialog is ended.
    if (ItemRecord* copy = ModifyScratchItem(); copy && AsTextBox(copy)) ClearTextContextBox();
    DisposeScratchItem();
    DisposeShapeRegion(&s.region);
    FreeOutlineSnapshot();
    if (s.request.command == kModifyCommand && !s.request.focusFlag) {
        std::int32_t page = 0;
        if (GetCurrentTabPage(kTabItem, &page, nullptr) == kFrameworkOk && page >= 0)
            gRememberedPage = static_cast<std::int8_t>(page);
    }
    StoreWindowData(kModifyDialogTemplate, PackedCurrentWindowPlace());
    gShown.clear();
    s.open = false;
}

}  // namespace

// ---- The change word --------------------------------------------------------------------

std::uint16_t NoteModifyChange(std::uint16_t flags) {
    if (flags == 0xFFFF) return gChangeWord = 0;
    if (flags & kModifyPosition) flags |= kModifyGeometry | kModifyContentShape;
    if (flags & kModifyGeometry) flags |= kModifyFrameGeometry | kModifyAppearance;
    if (flags & kModifyFrameGeometry) flags |= kModifyFrameAppearance;
    if (flags & kModifyContentShape) flags |= kModifyTextLayout;
    if (flags & kModifyTextLayout) flags |= kModifyAppearance;
    return gChangeWord |= flags;
}

std::int16_t ModifyRedrawKind(std::uint16_t flags) {
    if (flags & kModifyPosition) return 3;
    if (flags & kModifyGeometry) return 2;
    if (!(flags & kModifyAppearance)) return -1;
    return (flags & kModifyFrameAppearance) ? 0 : 16;
}

std::uint16_t ModifyCacheFlags(std::uint16_t flags) {
    if (flags & kModifyGeometry) return 0x81FF;
    if (flags & kModifyContentShape) return (flags & kModifyFrameGeometry) ? 0x8081 : 0x8001;
    if (flags & kModifyTextLayout) return 0x8008;
    if (flags & kModifyFrameGeometry) return 0x8080;
    return 0;
}

// ---- The pages ----------------------------------------------------------------------------

void SetModifyMenuQuery(ModifyMenuQuery query) { gMenuQuery = query; }

ModifyPagePlan PlanModifyPages(ItemRecord* item, const ModifyDialogRequest& request, std::int32_t remembered) {
    ModifyPagePlan plan;
    if (!item) return plan;
    bool frameable = false, isLine = false;
    std::uint8_t kind = 0;
    GetSelectionKinds(item, &frameable, &isLine, &kind);
    const bool group = item->kind == kItemGroup;
    const bool toolDefault = IsToolDefaultItem(item) || IsToolDefaultItem(request.item);
    bool showItem = true, showRunaround = !group, showFrame = frameable;
    if (!toolDefault && gMenuQuery) {
        showItem = gMenuQuery(kModifyCommand);
        showFrame = gMenuQuery(kModifyFrameCommand);
        showRunaround = gMenuQuery(kModifyRunaroundCommand);
    }
    if (item->kind == kItemModule) {
        if (ModuleHidesPane(item, 160, 1)) showItem = false;
        if (ModuleHidesPane(item, 169, 0)) showFrame = false;
    }
    std::int32_t picture = -1, frame = -1, runaround = -1, clipping = -1;
    if (showItem) plan.pages.push_back(isLine ? ModifyPage::kLine : ModifyPage::kBox);
    plan.groupTitle = showItem && group;
    if (kind == kItemTextBox) {
        plan.pages.push_back(isLine ? ModifyPage::kTextPath : ModifyPage::kText);
    } else if (kind == kItemPictureBox) {
        picture = static_cast<std::int32_t>(plan.pages.size());
        plan.pages.push_back(ModifyPage::kPicture);
    }
    if (showFrame) {
        frame = static_cast<std::int32_t>(plan.pages.size());
        plan.pages.push_back(ModifyPage::kFrame);
    }
    if (showRunaround) {
        runaround = static_cast<std::int32_t>(plan.pages.size());
        plan.pages.push_back(ModifyPage::kRunaround);
    }
    if (!toolDefault && HasPicture(item)) {
        clipping = static_cast<std::int32_t>(plan.pages.size());
        plan.pages.push_back(ModifyPage::kClipping);
    }
    const std::int32_t count = static_cast<std::int32_t>(plan.pages.size());
    std::int32_t first = 0;
    switch (request.command) {
        case kModifyFrameCommand: first = frame; break;
        case kModifyRunaroundCommand: first = runaround; break;
        case kModifyClippingCommand: first = clipping; break;
        default: first = request.focusFlag ? picture : remembered; break;
    }
    plan.first = first >= 0 && first < count ? first : 0;
    return plan;
}

// ---- The pane protocol ------------------------------------------------------------------------

ItemRecord* ModifyScratchItem() { return ToolScratchItem; }
ItemRecord* ModifyDialogItem() { return gModify.request.item; }

std::int16_t ApplyPaneFunctions(bool apply, PaneFunction pre, PaneFunction member, PanePostFunction post) {
    ItemRecord* target = apply ? ModifyDialogItem() : ModifyScratchItem();
    if (!target) return 0;
    const std::uint16_t remembered = NoteModifyChange(0);
    const bool toolDefault = IsToolDefaultItem(target) || IsToolDefaultItem(ModifyDialogItem());
    std::int16_t error = 0;
    std::int32_t control = 0;
    std::int32_t* out = apply ? nullptr : &control;
    if (!toolDefault) {
        GroupRecord* constraining = ConstrainingGroupOf(target);
        SaveItemGeometry(constraining ? constraining : target, true);
        if (pre) error = pre(target, out);
    }
    {
        std::vector<ItemRecord*> members;
        if (GroupRecord* group = AsGroup(target)) {
            const GroupMembers list(group);
            for (std::int16_t i = 0; i < list.Count(); ++i)
                if (list[i]) members.push_back(list[i]);
        } else {
            members.push_back(target);
        }
        if (error == 0 && member)
            for (ItemRecord* m : members)
                if ((error = member(m, out)) != 0) break;
        if (error == 0 && post)
            for (ItemRecord* m : members) post(m);
    }
    if (error != 0) {
        if (!apply) {
            if (!toolDefault) RestoreItemGeometry();
            bool posted = false;
            PostControlError(error, 1, control, &posted);
        }
        NoteModifyChange(0xFFFF);
        NoteModifyChange(remembered);
    }
    if (!toolDefault) FreeItemGeometrySnapshot();
    return error;
}

bool HandlePaneAcceptEvents(DialogEventRecord* event, PaneFunction pre, PaneFunction member, PanePostFunction post) {
    switch (event->event) {
        case kEventAccept:
        case kEventApply:
            ApplyPaneFunctions(true, pre, member, post);
            event->result = kEventHandled;
            return true;
        case kEventValidate:
            event->result = ApplyPaneFunctions(false, pre, member, post) != 0 ? kEventRefused : kEventHandled;
            return true;
        default: return false;
    }
}

// ---- Shared routines ------------------------------------------------------------------------------

void FillPaneColorPopup(std::int32_t popup, bool withNone) {
    FillColorPopup(popup, GetCurrentColorList());
    if (withNone)
        AppendColorPopupRow(popup, kPositionFirst, GetCurrentColorList(), kColorNone, 0,
                            GetIndexedString(kTexts, kNoneText).c_str());
}

void SelectColorRow(std::int32_t popup, std::uint16_t colourId) {
    if (colourId == kColorMixed) {
        if (!FirstRowIsMixed(popup))
            AppendColorPopupRow(popup, kPositionFirst, GetCurrentColorList(), kColorMixed, 0,
                                GetIndexedString(kTexts, kMixedColorsText).c_str());
        SelectListRow(popup, 0);
        return;
    }
    if (FirstRowIsMixed(popup)) DeleteListRow(popup, 0);
    std::int32_t count = 0;
    GetListRowCount(popup, &count);
    for (std::int32_t row = count - 1; row >= 0; --row)
        if (GetRowColour(popup, row) == colourId) {
            SelectListRow(popup, row);
            return;
        }
    SelectListRow(popup, -1);
}

std::uint16_t UpdateShadeForColor(std::int32_t colourPopup, std::int32_t shadeControl) {
    std::int32_t row = -1;
    GetListSelection(colourPopup, &row);
    const std::uint16_t id = GetRowColour(colourPopup, row);
    const bool enable = IsPaneControlEnabled(colourPopup) && row >= 0 && id != 0 && id != kColorNone && id != 0xFFFF;
    SetControlState(shadeControl, enable ? kControlEnabled : kControlDisabled);
    return id;
}

bool IsPaneControlEnabled(std::int32_t item) {
    sys::WindowHandle window = 0;
    return GetControlWindow(item, &window) == kFrameworkOk && window && sys::IsWindowEnabled(window);
}

void ToggleTriStateBox(std::int32_t checkBox) {
    std::int16_t value = 0;
    GetCheckBoxValue(checkBox, &value);
    SetCheckBoxValue(checkBox, value == 1 ? 0 : 1);
}

void SelectStyleRow(std::int32_t popup, std::uint16_t styleId, std::int16_t styleKind) {
    const std::int32_t code = styleId + (styleKind == 1 ? 8000 : styleKind == 2 ? 16000 : 0);
    std::int32_t count = 0;
    GetListRowCount(popup, &count);
    for (std::int32_t row = count - 1; row >= 0; --row) {
        std::int32_t value = 0;
        if (GetListRowValue(popup, row, &value) == kFrameworkOk && (value & 0xFFFF) == code) {
            SelectListRow(popup, row);
            return;
        }
    }
    SelectListRow(popup, -1);
}

bool AllowsNoneColor(ItemRecord* item) {
    if (!item) return true;
    const auto multiSegment = [](ItemRecord* it) {
        if (!ShapeInMask(it->shape, kLineShapeMask) || it->frameKind != kFrameKindDash) return false;
        // A dash or stripe of two or more segments is drawn in the line's
        // colour with gaps: it cannot go without one (the Line page's style
        // rows say the same with their simple-style flag).
        DashStyleRecord record{};
        return GetDashStyle(it->frameStyle, &record, kNoHandle) && record.count >= 2;
    };
    if (GroupRecord* group = AsGroup(item)) {
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); ++i)
            if (members[i] && multiSegment(members[i])) return false;
        return true;
    }
    return !multiSegment(item);
}

void FillPaneShadePopup(std::int32_t popup) {
    // The Style menu's Shade rows after "Other...": 0% to 100% in tens.
    const std::vector<std::string> labels = SubmenuLabelsAfter(kShadeOtherCommand);
    for (std::size_t step = 0; step < labels.size(); ++step)
        AddComboFieldRow(popup, labels[step].c_str(), FixedRatio(static_cast<std::int32_t>(step) * 10, 100));
}

PanePositionRanges GetPanePositionRanges() {
    PanePositionRanges r;
    if (!CurrentDocument) return r;
    const DocumentSettings& s = CurrentDocument->settings;
    // The page offsets are the pasteboard margins.
    const Fixed pageWidth = s.pageSize[0], pageHeight = s.pageSize[1];
    const Fixed marginH = s.pageOffset[0], marginV = s.pageOffset[1];
    // The document keeps no further signed pasteboard bounds to move the
    // lower limits: they count as 0.
    const Fixed boundH = 0, boundV = 0;
    r.acrossMinimum = boundH - pageWidth - marginH;
    r.acrossMaximum = marginH + pageWidth;
    r.downMinimum = boundV - marginV;
    r.downMaximum = pageHeight + marginV;
    return r;
}

namespace {

std::pair<std::uint32_t, std::int32_t> KeyOf(std::int32_t field) {
    std::uint32_t window = 0;
    GetCurrentWindowId(&window);
    return {window, field};
}

std::string ShownText(std::int32_t field) {
    char text[256] = {};
    GetDialogItemText(field, text, sizeof text);
    return text;
}

std::int32_t ExactOr(std::int32_t field, std::int32_t read) {
    const auto it = gShown.find(KeyOf(field));
    if (it != gShown.end() && it->second.text == ShownText(field)) return it->second.value;
    return read;
}
}  // namespace

void ShowPaneValue(std::int32_t field, std::int32_t value) {
    SetFieldValue(field, nullptr, value);
    gShown[KeyOf(field)] = {ShownText(field), value};
}

void ShowPaneComboValue(std::int32_t field, std::int32_t value) {
    SetComboFieldValue(field, nullptr, value, -1);
    gShown[KeyOf(field)] = {ShownText(field), value};
}

std::int32_t ReadPaneValue(std::int32_t field) {
    std::int32_t value = kMixedValue;
    std::int16_t invalid = 0;
    if (ReadFieldValue(field, nullptr, &value, &invalid) != kFrameworkOk || invalid) return kMixedValue;
    return value == kMixedValue ? value : ExactOr(field, value);
}

std::int32_t ReadPaneComboValue(std::int32_t field) {
    std::int32_t value = kMixedValue, row = -1;
    std::int16_t invalid = 0;
    char text[256] = {};
    if (ReadComboFieldValue(field, text, &value, &invalid, &row) != kFrameworkOk || invalid || text[0] == 0)
        return kMixedValue;
    return ExactOr(field, value);
}

// ---- The dialog ---------------------------------------------------------------------------------

std::int8_t& RememberedModifyPage() { return gRememberedPage; }
bool ModifyUndoPrepared() { return gModify.undoPrepared; }
std::int32_t ModifyFocusField() { return gModify.request.focusFlag ? gModify.request.focusField : 0; }

void ModifyDialogProc(DialogEventRecord* event) {
    ModifyDialogState& s = gModify;
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            if (const auto* request = reinterpret_cast<const ModifyDialogRequest*>(event->data2)) s.request = *request;
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kModifyDialogTemplate;
            answer->kind = IsToolDefaultItem(s.request.item) ? kWindowModal : kWindowDefault;
            std::uint32_t place = 0;
            if (LookupWindowData(kModifyDialogTemplate, &place)) {
                answer->positionFlags |= kPositionGiven;
                answer->left = static_cast<std::int16_t>(place & 0xFFFF);
                answer->top = static_cast<std::int16_t>(place >> 16);
            }
            return;
        }
        case kEventAfterCreation:
            CopyScratchItem(s.request.item);
            TakeOutlineSnapshot();
            s.undoPrepared = false;
            s.open = true;
            return;
        case kEventCreateControls:
            CreateTabControl(kTabItem, 0);
            CreatePushButton(kApplyButton, 0, 0);
            return;
        case kEventInitialise: Initialise(); return;
        case kEventItemHit:
            if (event->item == kApplyButton) {
                PressApplyButton();
                return;
            }
            event->result = kEventNotHandled;
            return;
        case kEventBeforeAccept: BeforeAccept(); return;
        case kEventRevert: Revert(); return;
        case kEventAccept: Accepted(false); return;
        case kEventApply: Accepted(true); return;
        case kEventCancel: Cancelled(); return;
        case kEventValidate: {
            std::int32_t answer = 0;
            SendEventToTabPages(kTabItem, 0, kEventPagesValidate, -1, 0, 0, &answer);
            event->result = answer == kEventRefused ? kEventRefused : kEventHandled;
            return;
        }
        case kEventWindowEnds: Ended(); return;
        default: event->result = kEventNotHandled; return;
    }
}

bool RunModifyDialog(const ModifyDialogRequest& request) {
    if (!request.item || gModify.open) return false;
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(ModifyDialogProc, reinterpret_cast<std::intptr_t>(&request), &id) != kFrameworkOk)
        return false;
    return GetLastDialogResult() == 2;
}
