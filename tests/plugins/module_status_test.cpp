// Module status texts: the status word and message of each kind of module,
// the error code shown on request, the status cells, the information strings
// a module supplies in the interface language, the version row from the
// module file's version resource, and who answers an About request.
#include "plugins/module_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "module_folders.h"
#include "platform/resource_manager.h"
#include "plugins/module_table.h"
#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/draw/draw.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "tests/program_resources.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"
#include "ui/program_languages.h"

namespace {

bool gStartup = false;
bool Startup() { return gStartup; }

ModuleRecord Record(std::uint16_t status, std::uint16_t flags, std::uintptr_t detail = 0, std::uint16_t order = 200) {
    ModuleRecord r{};
    r.status = status;
    r.flags = flags;
    r.statusDetail = detail;
    r.order = order;
    r.kind = 4;
    r.name = "Sample";
    return r;
}

std::string Text(const ModuleRecord& r, bool withNumber) {
    char out[256];
    GetModuleStatusText(out, &r, withNumber, nullptr, nullptr);
    return out;
}

std::string Message(std::int16_t n) { return GetIndexedString(kModuleStatusMessageList, n); }
std::string Manager(std::int16_t n) { return GetIndexedString(kModuleManagerTextList, n); }

class ModuleStatus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        gStartup = false;
        SetModuleStatusHooks({&Startup, nullptr});
    }
    void TearDown() override { SetModuleStatusHooks({}); }
};

constexpr std::uint16_t kInFolder = kModuleEnabled | kModuleEnabledNextStart;

TEST_F(ModuleStatus, WordsAndMessagesOfEachKindOfModule) {
    struct Case {
        const char* what;
        ModuleRecord record;
        bool startup;
        std::int16_t word;
        std::string shortText, numbered;
    };
    const Case cases[] = {
        {"failed activation", Record(17, kInFolder, 0x5A000407), false, kStatusWordError, Message(21),
         Message(17) + " [17,7]"},
        {"working", Record(0, kInFolder | kModuleMayRunListed), false, kStatusWordActive, Message(1),
         Message(1)},
        {"switched off", Record(1, kInFolder, 0, 0), false, kStatusWordInactive, Manager(17), Manager(17) + " [1]"},
        {"disabled folder at start-up", Record(17, 0), true, kStatusWordIdle, Manager(18), Manager(18) + " [1]"},
        {"disabled folder later", Record(17, 0), false, kStatusWordInactive, Manager(17), Manager(17) + " [1]"},
        {"enabled at start-up", Record(0, kInFolder), true, kStatusWordLoading, Message(1), Message(1)},
        {"not found", Record(20, 0), false, kStatusWordNotFound, Message(20), Message(20) + " [20]"},
        {"bad version", Record(5, kInFolder), false, kStatusWordError, Message(11), Message(5) + " [5]"},
        {"conflict without record", Record(9, kInFolder), false, kStatusWordError, Message(10), Message(10) + " [9]"},
        {"own text missing", Record(16, kInFolder), false, kStatusWordError, Message(2), Message(2) + " [2,0]"},
        {"memory", Record(19, kInFolder, 0x5A000413), false, kStatusWordError, Message(19), Message(19) + " [19,19]"},
    };
    for (const Case& c : cases) {
        gStartup = c.startup;
        EXPECT_EQ(GetModuleStatusIndex(&c.record), c.word) << c.what;
        EXPECT_EQ(Text(c.record, false), c.shortText) << c.what;
        EXPECT_EQ(Text(c.record, true), c.numbered) << c.what;
    }
    ASSERT_FALSE(Message(21).empty());
}

TEST_F(ModuleStatus, StatusCellsPunctuateAndWarn) {
    ASSERT_EQ(InitCellLists(), 0u);
    auto cells = [](const ModuleRecord& r, bool punctuation) {
        CellList list = kNoHandle;
        NewControlList(&list);
        AddModuleStatusCells(&r, list, punctuation);
        std::string out;
        std::int32_t count = 0;
        GetCellCount(list, &count);
        for (std::int32_t i = 0; i < count; ++i) {
            FourCharCode kind = 0;
            GetCellKind(list, i, &kind);
            if (kind == kCellText) {
                char text[64] = {};
                GetTextCell(list, i, sizeof text, nullptr, text);
                out += text;
            } else {
                out += "<icon>";
            }
        }
        DisposeCellList(list);
        return out;
    };
    EXPECT_EQ(cells(Record(20, 0), true), "Error.  <icon>") << "a missing module";
    EXPECT_EQ(cells(Record(20, 0), false), "Not Found <icon>");
    EXPECT_EQ(cells(Record(0, kInFolder | kModuleMayRunListed), true), "Active. ");
    EXPECT_EQ(cells(Record(17, 0), false), "Inactive") << "a disabled module warns of nothing";
}

bool KeptStrings(const ModuleRecord*, MissingModuleStrings* out) {
    out->company = "Kept Company";
    out->description = "Kept description";
    return true;
}

TEST_F(ModuleStatus, AMissingModulesAboutListsOnlyWhatWasKept) {
    SetModuleStatusHooks({&Startup, &KeptStrings});
    ModuleRecord missing = Record(20, kModuleEnabledNextStart);
    char out[256];
    EXPECT_EQ(GetModuleInfoString(&missing, 2, out), 12);
    EXPECT_STREQ(out, "Kept Company");
    EXPECT_EQ(GetModuleInfoString(&missing, 10, out), 0) << "custom pairs are not kept";
    std::string rows;
    for (const ModuleAboutRow& row : MakeModuleAboutRows(&missing, false)) rows += row.label + "=" + row.value + "|";
    EXPECT_EQ(rows, "Vennmod Name=Sample|Enabled=Yes|4.0 Optimized=Yes|Company=Kept Company|Status=" + Message(20) +
                        "|Description=Kept description|");
}

class ModuleStatusLoaded : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        ASSERT_TRUE(sys::RegisterStandardControls());
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        ASSERT_EQ(InitCellLists(), 0u);
        language_ = GetInterfaceLanguage();
    }
    void TearDown() override {
        SetInterfaceLanguageCode(language_);
        ShutDownModules();
        StopDialogFramework();
        DisposeWindowDataTable();
        sys::ResetWindowSystem();
    }
    static void Subscribe(std::int16_t slot, std::int32_t id, CallbackFunction function) {
        const std::int16_t saved = GetCurrentModuleIndex();
        SetCurrentModuleIndex(slot);
        RegisterCallback(id, function, kSubscriptionActive, 100, nullptr);
        SetCurrentModuleIndex(saved);
    }
    static void Load() {
        const Handle list = ListModuleFiles();
        LoadModules(list, false);
        FreeHandle(list);
    }
    module_folders::Folders folders;
    std::int16_t language_ = 0;
};

std::string InfoString(const ModuleRecord* r, std::int16_t n) {
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(static_cast<std::int16_t>(r->resourceFile));
    char out[256];
    GetModuleInfoString(r, n, out);
    SetCurrentResourceFile(current);
    return out;
}

TEST_F(ModuleStatusLoaded, InformationStringsAndVersionComeFromTheModuleFile) {
    folders.Put("Described");
    Load();
    ModuleRecord* r = module_folders::Record("Described");
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->instance != nullptr);
    SetInterfaceLanguageCode(3);
    EXPECT_EQ(InfoString(r, 1), "Language three description") << "29000 + 3 x 20 + 1 comes before 29000 + 1";
    EXPECT_EQ(InfoString(r, 2), "Test Makers Inc.");
    EXPECT_EQ(InfoString(r, 5), "") << "only 1 to 4 and 10 to 19 come from the string table";
    SetInterfaceLanguageCode(0);
    EXPECT_EQ(InfoString(r, 1), "Neutral description");

    char version[256], copyright[256];
    GetModuleVersionText(module_folders::Slot("Described"), version, copyright);
    EXPECT_STREQ(version, "Described 2.5.1");
    EXPECT_STREQ(copyright, "(c) Test Makers");

    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(static_cast<std::int16_t>(r->resourceFile));
    const auto rows = MakeModuleAboutRows(r, false);
    SetCurrentResourceFile(current);
    std::vector<std::string> labels;
    for (const auto& row : rows) labels.push_back(row.label);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0].value, "Described");
    EXPECT_EQ(rows[1].label, "Enabled");
    EXPECT_EQ(rows[1].value, "Yes");
    auto value = [&](const std::string& label) {
        for (const auto& row : rows)
            if (row.label == label) return row.value;
        return std::string("<none>");
    };
    EXPECT_EQ(value("Version"), "Described 2.5.1");
    EXPECT_EQ(value("Copyright"), "(c) Test Makers");
    EXPECT_EQ(value("Company"), "Test Makers Inc.");
    EXPECT_EQ(value("Description"), "Neutral description");
    EXPECT_EQ(value("Status"), Message(1));
}

TEST_F(ModuleStatusLoaded, AnObsoleteModuleIsToldByItsKillListEntry) {
    folders.Put("KilledPreview");
    Load();
    const ModuleRecord* r = module_folders::Record("KilledPreview");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(+r->status, kStatusObsolete);
    char text[256], extra[256] = {};
    std::uint16_t kind = 0;
    GetModuleStatusText(text, r, 1, &kind, extra);
    const std::string reason = GetIndexedString(394, 4);
    const std::size_t at = reason.find('^');
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(std::string(text), reason.substr(0, at) + "Preview Test" + reason.substr(at + 1) + " [7,3]");
    EXPECT_EQ(kind, kStatusExtraUpdates);
    EXPECT_EQ(std::string(extra), GetIndexedString(395, 10));
    const auto rows = MakeModuleAboutRows(const_cast<ModuleRecord*>(r), false);
    bool updates = false;
    for (const auto& row : rows) updates = updates || (row.label == "Updates" && row.value == extra);
    EXPECT_TRUE(updates) << "the remedy is the Updates row";
}

int gOwnAbout = 0;
std::uint32_t TakeAbout(void* record) {
    ++gOwnAbout;
    static_cast<std::uint8_t*>(record)[8] = 1;
    return 0;
}

void HoldKeys(bool down) {
    sys::InjectKey(sys::kKeyShift, down);
    sys::InjectKey(sys::kKeyControl, down);
    sys::QueuedMessage message;
    while (sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekRemove)) {
    }
}

// The built-in About dialog as it opens: its title, the rows' texts and
// places (client coordinates), the Close button's place and the client
// size, kept as a picture for people to look at; then Close is pressed.
struct AboutSeen {
    std::string title;
    std::vector<std::string> texts;  // items 6 on: label, value, label, value...
    std::vector<sys::Rect> rects;
    sys::Rect close{}, client{};
    std::vector<std::uint8_t> rgb;  // the client area, 3 bytes a pixel
    bool HasColourIn(const sys::Rect& r) const {
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) {
                const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(client.right) + std::size_t(x)) * 3];
                if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60) return true;
            }
        return false;
    }
    std::string After(const std::string& label) const {
        const auto at = std::find(texts.begin(), texts.end(), label + ":");
        return at != texts.end() && at + 1 != texts.end() ? *(at + 1) : std::string("<none>");
    }
};
AboutSeen gAbout;
std::string gAboutPicture = "about";
sys::Rect ClientRectOf(sys::WindowHandle dialog, sys::WindowHandle item) {
    const sys::Rect r = sys::GetWindowRect(item);
    const sys::Point at = sys::ScreenToClient(dialog, {static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top)});
    return {at.x, at.y, at.x + r.right - r.left, at.y + r.bottom - r.top};
}
void ReadAboutDialog(void*) {
    const sys::WindowHandle dialog = sys::GetActiveWindow();
    if (!dialog || !sys::IsDialogWindow(dialog)) return;
    gAbout = {};
    gAbout.title = sys::GetWindowText(dialog);
    for (std::uint32_t id = 6; sys::GetDialogItem(dialog, id); ++id) {
        gAbout.texts.push_back(sys::GetWindowText(sys::GetDialogItem(dialog, id)));
        gAbout.rects.push_back(ClientRectOf(dialog, sys::GetDialogItem(dialog, id)));
    }
    gAbout.close = ClientRectOf(dialog, sys::GetDialogItem(dialog, 1));
    sys::UpdateWindow(dialog);
    gAbout.client = sys::GetClientRect(dialog);
    const auto dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(dialog));
    for (int y = 0; y < gAbout.client.bottom; ++y)
        for (int x = 0; x < gAbout.client.right; ++x) {
            const sys::ColorRef c = sys::GetPixelColor(dc, x, y);
            gAbout.rgb.insert(gAbout.rgb.end(), {sys::ColorRed(c), sys::ColorGreen(c), sys::ColorBlue(c)});
        }
    sys::ReleaseWindowDeviceContext(dialog, dc);
    const std::filesystem::path out = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "module_about";
    std::filesystem::create_directories(out);
    sys::WritePngRgb((out / (gAboutPicture + ".png")).string(), gAbout.rgb.data(), gAbout.client.right,
                     gAbout.client.bottom);
    sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(1, sys::kButtonClicked), sys::GetDialogItem(dialog, 1));
}

void ShowAbout(ModuleRecord* r, const char* picture, bool shiftAndControl = false) {
    gAboutPicture = picture;
    gAbout = {};
    if (shiftAndControl) HoldKeys(true);
    sys::SetIdleHook(ReadAboutDialog, nullptr);
    ShowModuleAbout(r);
    sys::SetIdleHook(nullptr, nullptr);
    if (shiftAndControl) HoldKeys(false);
}

TEST_F(ModuleStatusLoaded, ShiftAndControlPassOverTheModulesOwnAbout) {
    folders.Put("Alpha");
    folders.Put("FailsActivation");
    Load();
    const std::int16_t slot = module_folders::Slot("Alpha");
    ASSERT_GT(slot, 0);
    Subscribe(slot, kCallbackShowOwnAbout, TakeAbout);
    gOwnAbout = 0;
    ShowModuleAbout(GetModuleRecord(slot));
    EXPECT_EQ(gOwnAbout, 1);
    ShowAbout(GetModuleRecord(slot), "about", true);
    EXPECT_EQ(gOwnAbout, 1) << "the built-in About instead";
    EXPECT_EQ(gAbout.title, "About Alpha Tools");
    ASSERT_GE(gAbout.texts.size(), 4u);
    EXPECT_EQ(gAbout.texts[0], "Vennmod Name:");
    EXPECT_EQ(gAbout.texts[1], "Alpha Tools");
    EXPECT_EQ(gAbout.texts[2], "Enabled:");
    EXPECT_EQ(gAbout.texts[3], "Yes");

    // A module in trouble, Shift held: the status row is its word, the
    // warning icon and the message with its code.
    const std::int16_t failed = module_folders::Slot("FailsActivation");
    ASSERT_GT(failed, 0);
    ShowAbout(GetModuleRecord(failed), "about_error", true);
    EXPECT_EQ(gAbout.After("Status"), "Error.  " + GetIndexedString(kModuleStatusMessageList, 17) + " [17,5]");
    const auto status = std::find(gAbout.texts.begin(), gAbout.texts.end(), "Status:");
    ASSERT_NE(status, gAbout.texts.end());
    EXPECT_TRUE(gAbout.HasColourIn(gAbout.rects[std::size_t(status - gAbout.texts.begin()) + 1]))
        << "the warning icon is drawn in the status value";
    EXPECT_FALSE(gAbout.HasColourIn(gAbout.rects[1])) << "the name is plain text";
}

// A module adds a row of its own while it hears that the rows stand.
std::uint32_t AddOwnRow(void*) {
    EXPECT_EQ(AddAboutRow("Licence", kNoHandle, 1, "Site licence", kNoHandle), 0u);
    return 0;
}

// The rows go one below the other, 2 pixels apart, labels and values each
// on their template column and centred against each other; Close stands 6
// pixels under the next row's place, centred over the rows, and the window
// is fitted round them.
TEST_F(ModuleStatusLoaded, TheAboutRowsAreLaidOutUnderTheTemplatesColumns) {
    folders.Put("Alpha");
    Load();
    const std::int16_t slot = module_folders::Slot("Alpha");
    ASSERT_GT(slot, 0);
    Subscribe(slot, kCallbackAboutRowsDone, AddOwnRow);
    ShowAbout(GetModuleRecord(slot), "about_layout");
    const AboutSeen seen = gAbout;
    ASSERT_GE(seen.rects.size(), 6u);
    ASSERT_EQ(seen.rects.size() % 2, 0u) << "two controls a row";
    EXPECT_EQ(seen.texts[seen.texts.size() - 2], "Licence:") << "the module's row comes last";
    EXPECT_EQ(seen.texts.back(), "Site licence");
    std::int32_t right = 0, bottom = 0;
    for (std::size_t i = 0; i < seen.rects.size(); i += 2) {
        SCOPED_TRACE(seen.texts[i]);
        const sys::Rect label = seen.rects[i], value = seen.rects[i + 1];
        EXPECT_EQ(label.left, seen.rects[0].left);
        EXPECT_EQ(value.left, seen.rects[1].left);
        EXPECT_LT(label.right, value.left);
        EXPECT_LE(std::abs((label.top + label.bottom) - (value.top + value.bottom)), 1) << "centred against each other";
        if (i == 0) EXPECT_EQ(std::min(label.top, value.top), seen.rects[0].top);
        else EXPECT_EQ(std::min(label.top, value.top), bottom + 2);
        bottom = std::max(label.bottom, value.bottom);
        right = std::max(right, value.right);
    }
    const std::int32_t margin = std::min(seen.rects[0].top, seen.rects[1].top);
    EXPECT_EQ(seen.close.top, bottom + 2 + 6);
    EXPECT_LE(std::abs((seen.close.left + seen.close.right) - (seen.rects[0].left + right)), 1);
    EXPECT_EQ(seen.client.right, right + seen.rects[0].left);
    EXPECT_EQ(seen.client.bottom, seen.close.bottom + margin);
    EXPECT_EQ(AddAboutRow("Late", kNoHandle, 1, "row", kNoHandle), kFrameworkNoWindow)
        << "the layout ends with the dialog";
}

// A module in the disabled folder never runs; its About still reads its
// version, company and description from the file, reopened for the dialog,
// in the interface language where the file has it.
TEST_F(ModuleStatusLoaded, ADisabledModulesAboutReadsItsFileWithoutRunningIt) {
    folders.Put("Described", 2);
    Load();
    ModuleRecord* r = module_folders::Record("Described");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(+r->instance, nullptr);
    ASSERT_EQ(+r->resourceFile, kNoResourceFile) << "closed after the start-up step";
    ShowAbout(r, "about_disabled");
    EXPECT_EQ(gAbout.title, "About Described");
    EXPECT_EQ(gAbout.After("Enabled"), "No");
    EXPECT_EQ(gAbout.After("Version"), "Described 2.5.1");
    EXPECT_EQ(gAbout.After("Company"), "Test Makers Inc.");
    EXPECT_EQ(gAbout.After("Description"), "Neutral description");
    EXPECT_EQ(gAbout.After("Status"), "Inactive. " + Manager(17));
    EXPECT_EQ(+r->resourceFile, kNoResourceFile) << "the file opened for the dialog is closed again";
    EXPECT_EQ(+r->instance, nullptr);
    SetInterfaceLanguageCode(3);
    ShowAbout(r, "about_language_three");
    EXPECT_EQ(gAbout.After("Description"), "Language three description");
}

}  // namespace
