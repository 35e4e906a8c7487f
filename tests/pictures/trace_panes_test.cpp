// The pane state around traced paths: the current pane, its type check and
// the embedded path names of the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "callbacks/host_api_table.h"
#include "geometry/paths/path_record.h"
#include "open_raster_read.h"
#include "pictures/trace_panes.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "tiff_builder.h"
#include "ui/control_handlers.h"
#include "ui/data_container.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"
#include "ui/progress.h"
#include "ui/tab_control.h"

namespace {

class TracePanesTest : public ::testing::Test {
protected:
  void TearDown() override {
    DisposeHandleAndClear(&CurrentTracePanes().embeddedPathNames);
    CurrentTracePanes() = {0, 0, kNoHandle, -1, {0, 0, 0, 0}};
    RunaroundPaneState().paneFlags = ClippingPaneState().paneFlags = 0;
  }
  // Entries as the picture code collects them: each name padded to an even
  // length, then the path's offset and length.
  static Handle Names(const std::vector<std::string>& names, std::vector<std::int32_t>* offsets = nullptr) {
    std::vector<char> bytes;
    for (const std::string& name : names) {
      if (offsets) offsets->push_back(static_cast<std::int32_t>(bytes.size()));
      bytes.insert(bytes.end(), name.begin(), name.end());
      bytes.push_back(0);
      if (bytes.size() % 2) bytes.push_back(0);
      bytes.insert(bytes.end(), 8, 0);
    }
    Handle h = AllocateHandle(static_cast<std::int32_t>(bytes.size()));
    std::memcpy(DerefHandle(h), bytes.data(), bytes.size());
    return h;
  }
};

TEST_F(TracePanesTest, APathIsFinalUnlessATracedTypeHasNone) {
  struct Case {
    std::uint8_t type;
    bool withPath, final;
  };
  const Case cases[] = {
      {kOutlineNone, false, true},          {kOutlineItem, false, true},
      {kOutlinePictureBounds, false, true}, {kOutlineManual, false, true},
      {kOutlineSameAsClipping, false, true}, {kOutlineEmbeddedPath, false, false},
      {kOutlineAlphaChannel, false, false}, {kOutlineNonWhiteAreas, false, false},
      {kOutlineAutoImage, false, false},    {kOutlineNonWhiteAreas, true, true},
  };
  Handle path = NewRectPath({0, 0, IntToFixed(10), IntToFixed(10)});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << (c.withPath ? " with a path" : ""));
    SelectClippingScan();
    ClippingPaneState().settings.type = c.type;
    ClippingPaneState().settings.path = c.withPath ? path : kNoHandle;
    EXPECT_EQ(IsOutlinePathFinal(), c.final);
  }
  // The scan's pane decides, not the other one.
  RunaroundPaneState().settings.type = kOutlineItem;
  ClippingPaneState().settings = {};
  ClippingPaneState().settings.type = kOutlineNonWhiteAreas;
  EXPECT_FALSE(IsOutlinePathFinal());
  SelectRunaroundScan();
  EXPECT_TRUE(IsOutlinePathFinal());
  RunaroundPaneState().settings = {};
  ClippingPaneState().settings = {};
  FreeHandle(path);
}

TEST_F(TracePanesTest, TheClippingPathIsFoundAmongTheEmbeddedNames) {
  TracePanes& panes = CurrentTracePanes();
  EXPECT_FALSE(HasEmbeddedPathList());
  EXPECT_EQ(FillEmbeddedPathList(5, false), 0);
  std::vector<std::int32_t> offsets;
  panes.embeddedPathNames = Names({"Outline", "Hair", "Path 3"}, &offsets);
  panes.embeddedPathCount = 3;
  EXPECT_TRUE(HasEmbeddedPathList());
  panes.clipNameOffset = -1;
  EXPECT_EQ(FillEmbeddedPathList(5, false), 0) << "the picture has no clipping path";
  for (int i = 0; i < 3; ++i) {
    panes.clipNameOffset = offsets[i];
    EXPECT_EQ(FillEmbeddedPathList(5, false), i + 1);
  }
  // A count beyond the entries the handle holds reads no further.
  panes.embeddedPathCount = 9;
  EXPECT_EQ(FillEmbeddedPathList(5, false), 3);
}

// --- The services a pane window asks for --------------------------------------

constexpr std::int16_t kPaneTemplate = 9501, kFieldsPageTemplate = 9502;

void FieldsPage(DialogEventRecord* e) {
  if (e->event == kEventTemplateQuery) {
    reinterpret_cast<TemplateQueryAnswer*>(e->data1)->templateId = kFieldsPageTemplate;
    e->result = kEventHandled;
  }
}

// Sets up its controls and its context as the Runaround and Clipping panes do.
void PaneWindow(DialogEventRecord* e) {
  switch (e->event) {
    case kEventTemplateQuery: {
      auto* answer = reinterpret_cast<TemplateQueryAnswer*>(e->data1);
      answer->templateId = kPaneTemplate;
      answer->kind = kWindowModeless;
      e->result = kEventHandled;
      break;
    }
    case kEventCreateControls:
      EXPECT_EQ(CreatePopupControl(kPaneTypePopup, 0, 0, nullptr), 0u);
      EXPECT_EQ(CreateTabControl(kPaneFieldsTabs, 3), 0u);
      EXPECT_EQ(CreateOwnerDrawStatic(11, 1), 0u);
      break;
    case kEventInitialise: {
      DataContainer container = kNoHandle;
      ASSERT_EQ(GetCurrentWindowContainer(&container), 0u);
      std::uint32_t entry = 0;
      void* address = nullptr;
      ASSERT_EQ(AllocContainerEntry(container, sizeof(OutlinePaneContext), &entry, &address), 0u);
      *static_cast<OutlinePaneContext*>(address) = {12, 13, 0, 0, kNoHandle, 0};
      SetWindowUserData(static_cast<std::intptr_t>(entry));
      EXPECT_EQ(AddTabPage(kPaneFieldsTabs, FieldsPage, kPositionLast, kFieldsPageTemplate, 0), 0u);
      EXPECT_EQ(AddTabPage(kPaneFieldsTabs, FieldsPage, kPositionLast, kFieldsPageTemplate, 0), 0u);
      break;
    }
    default:
      break;
  }
}

class PaneServicesTest : public TracePanesTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    sys::UseManualClock(true);
    ASSERT_TRUE(sys::RegisterStandardControls());
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_GT(OpenResourceFileOnVolume(PANE_FIXTURE, 0, kPermissionRead), 0);
    ClearPendingError();
    ASSERT_EQ(InitWindowDataTable(), 0u);
    ASSERT_EQ(StartDialogFramework(), 0u);
  }
  void TearDown() override {
    if (pane != 0) {
      if (OutlinePaneContext* context = Context()) DisposeHandleAndClear(&context->moduleTypes);
      PopCurrentWindow();
    }
    StopDialogFramework();
    DisposeWindowDataTable();
    ClearPendingError();
    sys::ResetWindowSystem();
    // The pane's fixture closes; the program's resources stay open for the
    // tests after this one, as the folder's environment opened them.
    EXPECT_TRUE(test_resources::ReopenProgramResources());
    TracePanesTest::TearDown();
  }
  void OpenPane() {
    ASSERT_EQ(OpenDialogFromCallback(PaneWindow, 0, &pane), 0u);
    ASSERT_NE(pane, 0u);
    ASSERT_EQ(PushCurrentWindow(pane), 0u);
  }
  static OutlinePaneContext* Context() {
    std::intptr_t entry = 0;
    DataContainer container = kNoHandle;
    void* address = nullptr;
    if (GetWindowUserData(&entry) != 0 || GetCurrentWindowContainer(&container) != 0 || entry <= 0) return nullptr;
    if (GetContainerEntryPtr(container, static_cast<std::uint32_t>(entry), &address) != 0) return nullptr;
    return static_cast<OutlinePaneContext*>(address);
  }
  static std::vector<std::string> TypeRows() {
    std::int32_t count = 0;
    GetListRowCount(kPaneTypePopup, &count);
    std::vector<std::string> rows;
    for (std::int32_t row = 0; row < count; ++row) {
      char text[64] = {};
      std::int32_t length = 0;
      GetListRowText(kPaneTypePopup, row, sizeof text, text, &length);
      rows.emplace_back(text);
    }
    return rows;
  }
  static std::vector<std::uint32_t> Entries() {
    std::vector<std::uint32_t> values;
    const Handle list = Context() ? Context()->moduleTypes : kNoHandle;
    const std::int32_t count = list ? GetHandleSize(list) / std::int32_t(sizeof(OutlineTypeEntry)) : 0;
    for (std::int32_t i = 0; i < count; ++i) {
      const OutlineTypeEntry& e = DerefHandleAs<OutlineTypeEntry>(list)[i];
      values.insert(values.end(), {e.moduleTypeId, e.fieldsPage, e.moduleTypeIndex});
    }
    return values;
  }
  std::uint32_t pane = 0;
};

// A module's type is a row of the Type pop-up and an entry that names its
// fields page: the page count of the fields tabs when it was added. Host
// functions 1168 and 1169 both add one.
TEST_F(PaneServicesTest, AModulesTypeIsARowOfTheTypePopupAndAnEntryNamingItsFieldsPage) {
  OpenPane();
  ASSERT_EQ(AddTabPage(kPaneFieldsTabs, FieldsPage, kPositionLast, kFieldsPageTemplate, 0), 0u);
  ASSERT_EQ(AddOutlineType("Soft Edge", 0x53454447, 7), 0u);
  EXPECT_EQ(TypeRows(), std::vector<std::string>{"Soft Edge"});
  EXPECT_EQ(Entries(), (std::vector<std::uint32_t>{0x53454447, 3, 7}));

  RegisterTracePaneHostFunctions();
  Handle table = AllocateHandleClear(kHostApiTableBytes);
  ASSERT_NE(table, kNoHandle);
  FillHostApiTable(table);
  using Entry = std::uint32_t (*)(const char*, std::uint32_t, std::uint16_t);
  const auto* slots = DerefHandleAs<HostFunctionAddress>(table);
  for (std::uint32_t number : {1168u, 1169u}) {
    SCOPED_TRACE(number);
    ASSERT_NE(slots[number - kFirstHostFunctionNumber], 0u);
    ASSERT_EQ(AddTabPage(kPaneFieldsTabs, FieldsPage, kPositionLast, kFieldsPageTemplate, 0), 0u);
    EXPECT_EQ(reinterpret_cast<Entry>(slots[number - kFirstHostFunctionNumber])("Mask", number, 1), 0u);
  }
  FreeHandle(table);
  EXPECT_EQ(TypeRows(), (std::vector<std::string>{"Soft Edge", "Mask", "Mask"}));
  EXPECT_EQ(Entries(), (std::vector<std::uint32_t>{0x53454447, 3, 7, 1168, 4, 1, 1169, 5, 1}));
}

// Without a pane's context (a window that is no pane) nothing is added.
TEST_F(PaneServicesTest, AWindowWithoutAPaneContextTakesNoType) {
  OpenPane();
  SetWindowUserData(0);
  EXPECT_NE(AddOutlineType("Soft Edge", 1, 1), 0u);
  EXPECT_TRUE(TypeRows().empty());
  EXPECT_NE(AddOutlineType(nullptr, 1, 1), 0u);
}

TEST_F(PaneServicesTest, TheInformationShowsTheAlphaChannelAndEmbeddedPathCounts) {
  OpenPane();
  TracePanes& panes = CurrentTracePanes();
  SelectClippingScan();
  for (const std::int32_t count : {0, 3, 12}) {
    SCOPED_TRACE(count);
    panes.embeddedPathCount = count;
    ShowOutlineSourceCounts(11);
    char text[32] = {};
    ASSERT_EQ(GetDialogItemText(11, text, sizeof text), 0u);
    // No picture is loaded: no alpha channels.
    EXPECT_EQ(std::string(text), "0\r" + std::to_string(count));
  }
}

// The alpha channels counted are the extra channels of the picture the
// reader holds open.
TEST_F(PaneServicesTest, TheAlphaChannelsCountedAreThoseOfTheOpenPicture) {
  OpenPane();
  TracePanes& panes = CurrentTracePanes();
  SelectClippingScan();
  panes.embeddedPathCount = 1;
  auto shown = [] {
    ShowOutlineSourceCounts(11);
    char text[32] = {};
    EXPECT_EQ(GetDialogItemText(11, text, sizeof text), 0u);
    return std::string(text);
  };
  {
    // RGB with two extra channels, one of them unassociated alpha.
    TiffBuilder b;
    b.Long(256, 1).Long(257, 1).Add(258, 3, {8, 8, 8, 8, 8}).Short(262, 2).Short(277, 5).Long(273, 2000);
    b.Add(338, 3, {0, 2}).Data(2000, {1, 2, 3, 4, 5});
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(shown(), "2\r1");
  }
  EXPECT_EQ(shown(), "0\r1") << "no picture is open";
}

// The preview's client rectangle, while the scan pane's controls exist.
TEST_F(PaneServicesTest, ThePreviewRectangleIsThePreviewControlsWhileThePaneShowsIt) {
  OpenPane();
  sys::WindowHandle window = 0;
  ASSERT_EQ(GetCurrentWindowHandle(&window), 0u);
  const sys::Rect client = sys::GetClientRect(sys::GetDialogItem(window, kPanePreview));
  ASSERT_GT(client.right, 0);
  SelectClippingScan();
  ClippingPaneState().paneFlags |= kPaneControlsCreated;
  SelectRunaroundScan();
  ShortRect r{1, 2, 3, 4};
  EXPECT_FALSE(GetPanePreviewRect(&r)) << "the Runaround pane has no controls";
  SelectClippingScan();
  ASSERT_TRUE(GetPanePreviewRect(&r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, client.right);
  EXPECT_EQ(r.bottom, client.bottom);
}

// The progress window of a trace: it opens from its template with its
// status text and progress bar, Escape leaves -27 pending, and it takes
// only its creation, acceptance and end as handled.
TEST_F(PaneServicesTest, TheProgressWindowShowsProgressAndACancelLeavesUserCancelledPending) {
  std::uint32_t id = 0;
  ASSERT_EQ(OpenDialogFromCallback(OutlineProgressDialogProc, 0, &id), 0u);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(PushCurrentWindow(id), 0u);
  EXPECT_EQ(SetProgressBarItem(kOutlineProgressBar, 10, 4), 0u) << "item 2 is a progress bar";
  EXPECT_EQ(SetDialogItemText(kOutlineProgressStatus, "Scanning"), 0u);
  struct Case {
    std::uint32_t event;
    std::int32_t result;
  };
  for (const Case c : {Case{kEventAfterCreation, 1}, Case{kEventAccept, 1}, Case{kEventWindowEnds, 1},
                       Case{kEventItemHit, 0}, Case{kEventTimer, 0}, Case{kEventValidate, 0}}) {
    SCOPED_TRACE(c.event);
    std::int32_t result = -1;
    ASSERT_EQ(SendDialogEvent(id, c.event, -1, 0, 0, &result), 0u);
    EXPECT_EQ(result, c.result);
  }
  EXPECT_EQ(GetPendingErrorCode(), 0);
  std::int32_t result = -1;
  ASSERT_EQ(SendDialogEvent(id, kEventCancel, -1, 0, 0, &result), 0u);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(GetPendingErrorCode(), kUserInterrupt);
  PopCurrentWindow();
  DestroyFrameworkWindow(id);
}

}  // namespace
