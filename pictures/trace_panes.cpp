#include "pictures/trace_panes.h"
#include "callbacks/host_function_address.h"

#include <string>

#include "callbacks/host_api_table.h"
#include "pictures/outline_path.h"
#include "pictures/picture_alpha_channels.h"
#include "pictures/picture_trace.h"
#include "platform/measurement.h"
#include "system/controls/dialog.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/progress.h"
#include "ui/tab_control.h"

OutlinePaneState& RunaroundPaneState() {
  static OutlinePaneState state{0, 0, 0, 0xFFFF, {}, {}};
  return state;
}
OutlinePaneState& ClippingPaneState() {
  static OutlinePaneState state{0, 0, 0, 0xFFFF, {}, {}};
  return state;
}
std::uint8_t& OutlineClippingMode() {
  static std::uint8_t mode = 0;
  return mode;
}
OutlinePaneState& CurrentOutlinePane() { return OutlineClippingMode() ? ClippingPaneState() : RunaroundPaneState(); }

TracePanes& CurrentTracePanes() {
  static TracePanes panes = {0, 0, kNoHandle, -1, {0, 0, 0, 0}};
  return panes;
}

void SelectRunaroundScan() { CurrentTracePanes().flags |= kPaneRunaroundCurrent; }
void SelectClippingScan() { CurrentTracePanes().flags &= static_cast<std::uint8_t>(~kPaneRunaroundCurrent); }

OutlinePaneState& ScanOutlinePane() {
  return (CurrentTracePanes().flags & kPaneRunaroundCurrent) ? RunaroundPaneState() : ClippingPaneState();
}

bool IsOutlinePathFinal() {
  const OutlineSettings& s = ScanOutlinePane().settings;
  const bool traced = s.type == kOutlineEmbeddedPath || s.type == kOutlineAlphaChannel ||
                      s.type == kOutlineNonWhiteAreas || s.type == kOutlineAutoImage;
  if (!traced) return true;
  const bool clipping = !(CurrentTracePanes().flags & kPaneRunaroundCurrent);
  return s.path != kNoHandle && !IsQuickOutlinePath(clipping);
}

bool HasEmbeddedPathList() {
  const TracePanes& panes = CurrentTracePanes();
  return panes.embeddedPathCount > 0 && panes.embeddedPathNames != kNoHandle;
}

namespace {

struct FillContext {
  std::int32_t control;
};

void AppendRow(const char* name, std::int32_t, void* context) {
  InsertListRowWithText(static_cast<FillContext*>(context)->control, kPositionLast, -1, name);
}

}  // namespace

std::int32_t FillEmbeddedPathList(std::int32_t control, bool fill) {
  const TracePanes& panes = CurrentTracePanes();
  FillContext context{control};
  return WalkEmbeddedPathNames(panes.embeddedPathNames, panes.embeddedPathCount, panes.clipNameOffset,
                               fill ? AppendRow : nullptr, &context);
}

namespace {

// Whole numbers with "." as the decimal point, whatever the language.
constexpr std::int16_t kCountFormat = kUnitNumber + kUnitDotSeparator;

std::string CountText(std::int32_t count) {
  char text[kMeasurementTextSize];
  MeasurementToText(kCountFormat, IntToFixed(count), text);
  return text;
}

}  // namespace

OutlinePaneContext* CurrentOutlinePaneContext(std::uint32_t* error) {
  std::intptr_t entry = 0;
  DataContainer container = kNoHandle;
  void* address = nullptr;
  if ((*error = GetWindowUserData(&entry)) != 0 || (*error = GetCurrentWindowContainer(&container)) != 0) return nullptr;
  if (container == kNoHandle || entry <= 0) {
    *error = kFrameworkNoWindow;
    return nullptr;
  }
  if ((*error = GetContainerEntryPtr(container, static_cast<std::uint32_t>(entry), &address)) != 0) return nullptr;
  std::int32_t size = 0;
  if (GetContainerEntrySize(container, static_cast<std::uint32_t>(entry), &size) != 0 ||
      size < static_cast<std::int32_t>(sizeof(OutlinePaneContext))) {
    *error = kFrameworkNoWindow;
    return nullptr;
  }
  return static_cast<OutlinePaneContext*>(address);
}

namespace {

std::uint32_t AddOutlineTypeHostEntry(const char* name, std::uint32_t moduleTypeId, std::uint16_t moduleTypeIndex) {
  return AddOutlineType(name, moduleTypeId, moduleTypeIndex);
}

}  // namespace

void ShowOutlineSourceCounts(std::int32_t control) {
  const TracePanes& panes = CurrentTracePanes();
  const std::string text = CountText(GetPictureAlphaChannelCount()) + "\r" + CountText(panes.embeddedPathCount);
  SetDialogItemText(control, text.c_str());
}

bool GetPanePreviewRect(ShortRect* out) {
  if (!out || !(ScanOutlinePane().paneFlags & kPaneControlsCreated)) return false;
  sys::WindowHandle window = 0;
  if (GetCurrentWindowHandle(&window) != 0 || window == 0) return false;
  const sys::WindowHandle preview = sys::GetDialogItem(window, kPanePreview);
  if (preview == 0) return false;
  const sys::Rect r = sys::GetClientRect(preview);
  *out = {static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top), static_cast<std::int16_t>(r.right),
          static_cast<std::int16_t>(r.bottom)};
  return true;
}

std::uint32_t AddOutlineType(const char* name, std::uint32_t moduleTypeId, std::uint16_t moduleTypeIndex) {
  if (!name) return kFrameworkBadArgument;
  std::uint32_t error = 0;
  OutlinePaneContext* context = CurrentOutlinePaneContext(&error);
  if (!context) return error;
  std::int32_t pages = 0;
  if ((error = GetTabPageCount(kPaneFieldsTabs, &pages)) != 0) return error;
  // The entry first: a row without its entry would name another module's type.
  const std::int32_t count = context->moduleTypes ? GetHandleSize(context->moduleTypes) / static_cast<std::int32_t>(sizeof(OutlineTypeEntry)) : 0;
  const std::int32_t size = (count + 1) * static_cast<std::int32_t>(sizeof(OutlineTypeEntry));
  if (!context->moduleTypes) {
    const Handle list = AllocateHandleClear(size);
    if (!list) return kFrameworkMemoryShort;
    // The container may have moved while the handle was made.
    if (!(context = CurrentOutlinePaneContext(&error))) {
      FreeHandle(list);
      return error;
    }
    context->moduleTypes = list;
  } else if (!ResizeHandle(context->moduleTypes, size)) {
    return kFrameworkMemoryShort;
  }
  const Handle list = context->moduleTypes;
  if ((error = InsertListRowWithText(kPaneTypePopup, kPositionLast, -1, name)) != 0) {
    ResizeHandle(list, count * static_cast<std::int32_t>(sizeof(OutlineTypeEntry)));
    return error;
  }
  DerefHandleAs<OutlineTypeEntry>(list)[count] = {moduleTypeId, static_cast<std::uint32_t>(pages), moduleTypeIndex, 0};
  return kFrameworkOk;
}

void RegisterTracePaneHostFunctions() {
  for (std::uint32_t number : {1168u, 1169u})
    RegisterHostFunction(number, HostAddress<&AddOutlineTypeHostEntry>());
}

void OutlineProgressDialogProc(DialogEventRecord* event) {
  if (!event) return;
  switch (event->event) {
    case kEventTemplateQuery: {
      auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
      if (answer) {
        answer->templateId = kOutlineProgressTemplate;
        answer->kind = kWindowModeless;
      }
      event->result = kEventNotHandled;
      return;
    }
    case kEventCreateControls:
      CreateOwnerDrawStatic(kOutlineProgressStatus, 0);
      InitProgressBarItem(kOutlineProgressBar);
      event->result = kEventNotHandled;
      return;
    case kEventInitialise:
      SetDialogItemText(kOutlineProgressStatus, "");
      SetProgressBarItem(kOutlineProgressBar, 0, 0);
      event->result = kEventNotHandled;
      return;
    case kEventCancel:
      PostPendingError(kUserInterrupt, 0);
      event->result = kEventNotHandled;
      return;
    case kEventAfterCreation:
    case kEventAccept:
    case kEventWindowEnds:
      event->result = kEventHandled;
      return;
    default:
      event->result = kEventNotHandled;
  }
}
