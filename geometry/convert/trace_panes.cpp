#include "geometry/convert/trace_panes.h"

#include "geometry/convert/picture_trace.h"
#include "ui/cell_list.h"
#include "ui/list_control.h"

TracePanes& CurrentTracePanes() {
  static TracePanes panes = {0, {0, 0, 0}, {0, 0, 0}, nullptr, 0, kNoHandle, -1};
  return panes;
}

void SelectRunaroundPane() {
  TracePanes& panes = CurrentTracePanes();
  panes.flags |= kPaneRunaroundCurrent;
  panes.current = &panes.runaround;
}

void SelectClippingPane() {
  TracePanes& panes = CurrentTracePanes();
  panes.flags &= static_cast<std::uint8_t>(~kPaneRunaroundCurrent);
  panes.current = &panes.clipping;
}

PaneSettings* GetPaneSettings(bool runaround) {
  TracePanes& panes = CurrentTracePanes();
  return runaround ? &panes.runaround : &panes.clipping;
}

bool CheckPaneType() {
  const TracePanes& panes = CurrentTracePanes();
  const bool runaround = panes.flags & kPaneRunaroundCurrent;
  const PaneSettings& pane = runaround ? panes.runaround : panes.clipping;
  const bool flagClear = !(pane.flags & 0x02);
  if (runaround) return pane.type == 1 || (pane.secondValue != 0 && (pane.type == 2 || flagClear));
  return pane.type == 0 || pane.type == 1 || (pane.secondValue != 0 && (pane.type != 8 || flagClear));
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
