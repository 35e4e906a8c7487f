#include "shell/environment_dialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "callbacks/callback_registry.h"
#include "model/preference_keywords.h"
#include "model/preference_records.h"
#include "platform/resource_manager.h"
#include "shell/language_modules.h"
#include "shell/startup_tables.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/display.h"
#include "system/keyboard/keyboard_layout.h"
#include "system/locale/locale.h"
#include "system/machine/machine.h"
#include "system/module/module.h"
#include "system/print/ppd.h"
#include "system/print/print.h"
#include "system/window/messages.h"
#include "ui/alert_answers.h"
#include "ui/plain_dialogs.h"
#include "ui/system_queries.h"
#include "ui/text_utilities.h"

namespace {

constexpr FourCharCode kBuildNumberType = MakeFourCharCode("BNUM");
constexpr FourCharCode kFrameType = MakeFourCharCode("XZZY");
constexpr FourCharCode kBitmapType = 2;  // the bitmap resource type of the program's resources
constexpr std::int16_t kProcessorNames = 497;
constexpr std::int16_t kColorDepthTexts = 495;
constexpr std::int16_t kInterfaceTexts = 500;
constexpr std::int16_t kCaptionText = 398;
constexpr std::int16_t kYesText = 302;
constexpr std::int16_t kNoText = 303;
constexpr std::uint16_t kValueChangedText = 54;
constexpr std::uint16_t kValueNotChangedText = 55;
constexpr std::uint8_t kKeywordChangedBit = 0x80;  // of the byte at 224 of the application preferences
constexpr std::int16_t kFirstFrame = 4000;
constexpr std::int16_t kLastFrame = 4089;
constexpr std::int32_t kFrameWidth = 64;
constexpr std::int32_t kFrameHeight = 96;
constexpr std::uint32_t kFirstInterval = 100;
constexpr std::uint32_t kIntervalStep = 12;

constexpr std::size_t kDescriptionSize = 256;

sys::WindowHandle gDialog = 0;
Handle gBuildRecord = kNoHandle;
std::uint32_t gRandomSeed = 0;  // kept for the program's lifetime
sys::WindowProcedure gPlainEdit = nullptr;

void SetItem(sys::WindowHandle dialog, std::uint32_t item, const std::string& text) {
    sys::SetDialogItemText(dialog, item, text);
}

// The dialog's texts come from the interface module first, as its templates do.
std::string TableText(std::uint16_t id) {
    std::string text;
    const std::int16_t module = GetInterfaceLanguageResourceFile();
    if (module > 0 && LoadStringTableText(module, id, text)) return text;
    LoadStringTableText(GetProgramResourceFile(), id, text);
    return text;
}

std::int16_t InterfaceModule() {
    const std::int16_t module = GetInterfaceLanguageResourceFile();
    return module > 0 ? module : 0;
}

// The slots of the module table that hold a loaded module, in slot order.
std::vector<std::int16_t> LoadedModuleSlots() {
    std::vector<std::int16_t> slots;
    for (std::int16_t slot = 1; slot < GetModuleCount(); ++slot)
        if (const ModuleRecord* record = GetModuleRecord(slot); record && record->order != 0) slots.push_back(slot);
    return slots;
}

void FillModuleList(sys::WindowHandle dialog) {
    const sys::WindowHandle list = sys::GetDialogItem(dialog, kEnvironmentModuleList);
    for (std::int16_t slot : LoadedModuleSlots()) {
        char name[512] = {};
        std::snprintf(name, sizeof name, "%s", GetModulePath(slot).c_str());
        GetFileDescription(name, sizeof name, true);
        sys::SendWindowMessage(list, sys::kListAddString, 0, reinterpret_cast<sys::LParam>(name));
    }
}

std::int16_t SelectedModuleSlot(sys::WindowHandle dialog) {
    const sys::WindowHandle list = sys::GetDialogItem(dialog, kEnvironmentModuleList);
    const sys::LResult line = sys::SendWindowMessage(list, sys::kListGetCurSel, 0, 0);
    const std::vector<std::int16_t> slots = LoadedModuleSlots();
    if (line < 0 || static_cast<std::size_t>(line) >= slots.size()) return -1;
    return slots[static_cast<std::size_t>(line)];
}

// The legal notice of the module file's version resource.
std::string ModuleLegalNotice(std::int16_t slot) {
    std::vector<std::uint8_t> block;
    if (!sys::ReadModuleVersionInfo(GetModulePath(slot), block) || block.empty()) return {};
    const std::uint8_t* value = nullptr;
    std::uint32_t length = 0;
    char table[16] = "040904E4";
    if (sys::QueryVersionValue(block.data(), block.size(), "\\VarFileInfo\\Translation", value, length) && length >= 4)
        std::snprintf(table, sizeof table, "%04X%04X", value[0] | value[1] << 8, value[2] | value[3] << 8);
    std::string text;
    sys::QueryVersionString(block.data(), block.size(), std::string("\\StringFileInfo\\") + table + "\\LegalCopyright",
                            text);
    return text;
}

void DescribeSelectedModule(sys::WindowHandle dialog) {
    const std::int16_t slot = SelectedModuleSlot(dialog);
    if (slot < 0) {
        SetItem(dialog, kEnvironmentDescription, "");
        return;
    }
    char buffer[kDescriptionSize] = {};
    ModuleDescriptionRecord record{{0, 0}, buffer};
    DispatchModuleCallback(slot, kCallbackModuleDescription, &record);
    buffer[kDescriptionSize - 1] = 0;
    std::string text = buffer;
    if (text.empty()) {
        const ModuleRecord* module = GetModuleRecord(slot);
        const std::int16_t saved = GetCurrentResourceFile();
        if (module && module->resourceFile != kNoResourceFile) SetCurrentResourceFile(static_cast<std::int16_t>(module->resourceFile));
        text = ModuleLegalNotice(slot);
        SetCurrentResourceFile(saved);
    }
    SetItem(dialog, kEnvironmentDescription, text);
}

void ShowSelectedModuleAbout(sys::WindowHandle dialog) {
    const std::int16_t slot = SelectedModuleSlot(dialog);
    if (slot < 0) return;
    ModuleAboutRecord record{};
    record.dialog = dialog;
    record.paletteDevice = GetScreenProperties().paletteDevice ? 1 : 0;
    DispatchModuleCallback(slot, kCallbackModuleAbout, &record);
}

std::string DecimalText(std::int64_t value) { return std::to_string(value); }

// " 01/15/2023 1801632": the file's last-write date and size, when it can be read.
std::string FileDateAndSize(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    std::fclose(file);
    std::tm local{};
    const std::time_t written = st.st_mtime;
    localtime_r(&written, &local);
    char text[64];
    std::snprintf(text, sizeof text, " %02u/%02u/%04u %lu", static_cast<unsigned>(local.tm_mon + 1),
                  static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_year + 1900),
                  static_cast<unsigned long>(st.st_size));
    return text;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string VersionSuffix(const unsigned version[4]) {
    char text[64];
    std::snprintf(text, sizeof text, "  v%u.%u.%u.%u", version[0], version[1], version[2], version[3]);
    return text;
}

void FillDisplayDriver(sys::WindowHandle dialog) {
    const sys::DisplayDriverInfo driver = sys::GetDisplayDriverInfo();
    SetItem(dialog, 23, driver.description);
    SetItem(dialog, 24, FormatDisplayDriverVersionText(driver.file, driver.hasVersion ? driver.version : nullptr));
}

void FillPrinter(sys::WindowHandle dialog) {
    const sys::PrinterInfo printer = sys::GetDefaultPrinter();
    if (printer.name.empty()) {
        SetItem(dialog, 25, "-");
        SetItem(dialog, 26, "-");
        return;
    }
    std::string shown = printer.name;
    if (!printer.port.empty()) shown += "," + printer.port;
    std::vector<char> text(shown.begin(), shown.end());
    text.resize(text.size() + 4, 0);
    const sys::WindowHandle item = sys::GetDialogItem(dialog, 25);
    const sys::Rect bounds = sys::GetClientRect(item);
    sys::DeviceContext dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(item));
    if (dc != 0) {
        const sys::DrawObject font = static_cast<sys::DrawObject>(sys::SendWindowMessage(item, sys::kMessageGetFont, 0, 0));
        const sys::DrawObject old = font ? sys::SelectDrawingObject(dc, font) : 0;
        TruncateTextToWidth(text.data(), bounds.right - bounds.left - 1, dc);
        if (font) sys::SelectDrawingObject(dc, old);
        sys::ReleaseWindowDeviceContext(item, dc);
    }
    SetItem(dialog, 25, text.data());
    SetItem(dialog, 26, FormatPrinterDriverText(sys::GetPrinterDriverFile(printer.name), printer.driver));
}

void FillColors(sys::WindowHandle dialog) {
    sys::DeviceContext screen = sys::NewScreenInformationContext();
    if (screen == 0) return;
    const bool palette = (sys::QueryDeviceCaps(screen, sys::kCapsRasterCaps) & 0x0100) != 0;
    const std::int32_t bits = sys::QueryDeviceCaps(screen, sys::kCapsBitsPixel) * sys::QueryDeviceCaps(screen, sys::kCapsPlanes);
    const std::int32_t size = sys::QueryDeviceCaps(screen, sys::kCapsSizePalette);
    sys::DeleteContext(screen);
    SetItem(dialog, 22, FormatColorDepthText(palette, size, bits));
}

void OpenEnvironment(sys::WindowHandle dialog) {
    gDialog = dialog;
    sys::SetWindowText(dialog, GetIndexedString(kInterfaceTexts, kCaptionText));
    FillModuleList(dialog);
    const VersionText& version = GetProgramVersionText();
    SetItem(dialog, 10, version.text);
    SetItem(dialog, 11, DecimalText(version.patchLevel));
    const sys::ProcessorInfo processor = sys::GetProcessorInfo();
    SetItem(dialog, 13, GetIndexedString(kProcessorNames, ProcessorNameIndex(processor.architecture, processor.type)));
    // No Type Manager runs beside this system.
    SetItem(dialog, 15, "-");
    const sys::KernelVersion system = sys::GetKernelVersion();
    SetItem(dialog, 14, FormatSystemVersionText(system.major, system.minor, false));
    // The font rasteriser draws TrueType fonts.
    SetItem(dialog, 18, GetIndexedString(kInterfaceTexts, kYesText));
    const sys::MemoryStatus memory = sys::GetMemoryStatus();
    SetItem(dialog, 19, FormatMemoryText(memory.availablePhysical + memory.availablePageFile, memory.totalPhysical));
    SetItem(dialog, 21, sys::ReadXkbLayout());
    FillColors(dialog);
    SetItem(dialog, 20, sys::GetUserLocale().languageName);
    SetItem(dialog, 27, "");  // no network provider answers for logons here
    FillDisplayDriver(dialog);
    FillPrinter(dialog);
    CenterWindowOverParent(dialog);
}

void ReleaseBuildRecord() {
    if (gBuildRecord != kNoHandle) ReleaseResourceHandle(gBuildRecord);
    gBuildRecord = kNoHandle;
}

// The foot area (1 or 2) under a point of the dialog's client area, else 0.
int FootAreaAt(sys::WindowHandle dialog, sys::Point point) {
    const sys::Point screen = sys::ClientToScreen(dialog, point);
    for (int area = 1; area <= 2; ++area) {
        const sys::WindowHandle item =
            sys::GetDialogItem(dialog, area == 1 ? kEnvironmentBuildArea : kEnvironmentKeywordArea);
        if (item == 0) continue;
        const sys::Rect r = sys::GetWindowRect(item);
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return area;
    }
    return 0;
}

void DrawFrame(sys::WindowHandle dialog, std::int16_t frame, std::int32_t x, std::int32_t y, bool* missing) {
    sys::DeviceContext dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(dialog));
    if (dc == 0) return;
    *missing = DrawFileBitmapResource(dc, x, y, frame, kFrameType, 0, sys::kRopSourceCopy) == 0;
    sys::ReleaseWindowDeviceContext(dialog, dc);
}

// Runs while the left button is held: frames in the grid, or at random
// places with Scroll Lock on, each faster round than the one before.
void RunAnimation(sys::WindowHandle dialog) {
    const sys::Rect client = sys::GetClientRect(dialog);
    const std::int32_t width = client.right - client.left, height = client.bottom - client.top;
    {
        sys::DeviceContext dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(dialog));
        if (dc != 0) {
            sys::FillRectWithBrush(dc, {0, 0, width, height}, sys::GetStockDrawingObject(sys::kStockBlackBrush));
            sys::ReleaseWindowDeviceContext(dialog, dc);
        }
    }
    const AnimationGrid grid = LayOutAnimationGrid(width, height);
    const bool scattered = (sys::GetKeyState(sys::kKeyScrollLock) & 1) != 0;
    std::uint32_t interval = kFirstInterval;
    std::int16_t frame = kFirstFrame;
    std::int32_t cell = 0;
    std::uint32_t due = sys::GetTickCount();
    bool held = true;
    while (held && sys::IsWindow(dialog)) {
        sys::QueuedMessage message;
        while (sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekRemove)) {
            if (message.message == sys::kMessageLeftButtonUp || message.message == sys::kMessageQuit) held = false;
            if (message.message == sys::kMessageQuit) {
                sys::PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            sys::TranslateWindowMessage(message);
            sys::DispatchWindowMessage(message);
            if (!held) break;
        }
        if (!held) break;
        const std::uint32_t now = sys::GetTickCount();
        if (static_cast<std::int32_t>(now - due) >= 0) {
            std::int32_t x, y;
            if (scattered) {
                x = NextRandom(&gRandomSeed, std::max(0, width - kFrameWidth));
                y = NextRandom(&gRandomSeed, std::max(0, height - kFrameHeight));
                due = now + interval * 3 / 2;
            } else {
                x = grid.left + (cell % grid.columns) * grid.cellWidth;
                y = grid.top + (cell / grid.columns) * grid.cellHeight;
                cell = (cell + 1) % (grid.columns * grid.rows);
                due = now + interval;
            }
            bool missing = false;
            DrawFrame(dialog, frame, x, y, &missing);
            if (missing) {
                frame = kFirstFrame;
            } else if (++frame > kLastFrame) {
                frame = kFirstFrame;
                interval = interval > kIntervalStep ? interval - kIntervalStep : 0;
            }
        }
        if (!(sys::GetAsyncKeyState(sys::kKeyLeftButton) & 0x8000)) break;
        const std::uint32_t later = sys::GetTickCount();
        const std::int32_t wait = static_cast<std::int32_t>(due - later);
        if (wait > 0) sys::WaitForQueueEvent(sys::kQueueAllEvents, wait);
    }
    sys::InvalidateWindowRect(dialog, nullptr, true);
}

void RunKeywordDialog(sys::WindowHandle dialog) {
    RunModalDialog(InterfaceModule(), dialog, KeywordDialogProc, kKeywordTemplate, 0);
}

void HandlePress(sys::WindowHandle dialog, sys::WParam keys, sys::LParam where) {
    const sys::Point point{static_cast<std::int16_t>(where & 0xFFFF), static_cast<std::int16_t>((where >> 16) & 0xFFFF)};
    const EnvironmentGesture gesture = ClassifyEnvironmentGesture(
        (keys & sys::kMouseKeyShift) != 0, (keys & sys::kMouseKeyControl) != 0,
        (sys::GetKeyState(sys::kKeyMenu) & 0x8000) != 0, (sys::GetKeyState(sys::kKeyCapital) & 1) != 0,
        FootAreaAt(dialog, point));
    switch (gesture) {
        case EnvironmentGesture::kBuildNumber: ShowBuildNumber(); break;
        case EnvironmentGesture::kKeywordDialog: RunKeywordDialog(dialog); break;
        case EnvironmentGesture::kAnimation: RunAnimation(dialog); break;
        case EnvironmentGesture::kNone: break;
    }
}

// The keyword field: each character typed is put to the dialog first.
sys::LResult FilteredEditProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageChar && wParam >= 0x20) {
        std::uint8_t answer = static_cast<std::uint8_t>(wParam);
        sys::SendWindowMessage(sys::GetParentWindow(window), kMessageFilterCharacter, sys::GetWindowId(window),
                               reinterpret_cast<sys::LParam>(&answer));
        if (answer == 0) {
            sys::MessageBeep(0);
            return 0;
        }
    }
    return gPlainEdit ? sys::CallWindowProcedure(gPlainEdit, window, message, wParam, lParam)
                      : sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

void TellKeywordResult(sys::WindowHandle owner, bool changed) {
    const std::string text = TableText(changed ? kValueChangedText : kValueNotChangedText);
    if (AnswerAlertWithoutScreen({0, 0, text.c_str(), kAlertOffersOk}) >= 0) return;
    sys::ShowMessageBox(sys::IsWindow(owner) ? owner : 0, text, "", sys::kMessageBoxOk | sys::kMessageBoxIconAsterisk);
}

}  // namespace

std::intptr_t RunEnvironmentDialog(sys::WindowHandle owner) {
    return RunModalDialog(InterfaceModule(), owner, EnvironmentDialog, kEnvironmentTemplate, 0);
}

std::intptr_t EnvironmentDialog(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenEnvironment(dialog); return 1;
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam), code = sys::HighWord(wParam);
            if (id == sys::kIdCancel) {
                ReleaseBuildRecord();
                sys::EndDialog(dialog, sys::kIdCancel);
                return 1;
            }
            if (id == kEnvironmentModuleList) {
                if (code == sys::kListSelChange) DescribeSelectedModule(dialog);
                else if (code == sys::kListDoubleClick) ShowSelectedModuleAbout(dialog);
                return 1;
            }
            return 0;
        }
        case sys::kMessageLeftButtonDown: HandlePress(dialog, wParam, lParam); return 1;
        case sys::kMessageNcDestroy:
            ReleaseBuildRecord();
            if (gDialog == dialog) gDialog = 0;
            return 0;
        default: return 0;
    }
}

std::intptr_t KeywordDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: {
            if (!GetApplicationPreferences()) LoadApplicationPreferences();
            const ApplicationPreferences* preferences = GetApplicationPreferences();
            if (!preferences || !(preferences->flags224 & kKeywordChangedBit))
                sys::ShowWindow(sys::GetDialogItem(dialog, kKeywordModifiedNote), sys::kShowHide);
            if (const sys::WindowHandle field = sys::GetDialogItem(dialog, kKeywordField)) {
                sys::WindowProcedure plain = sys::SetWindowProcedure(field, FilteredEditProc);
                if (plain != FilteredEditProc) gPlainEdit = plain;
            }
            CenterWindowOverParent(dialog);
            return 1;
        }
        case kMessageFilterCharacter: {
            auto* answer = reinterpret_cast<std::uint8_t*>(lParam);
            if (answer) *answer = std::isxdigit(*answer) ? 1 : 0;
            return 1;
        }
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam);
            if (id == sys::kIdOk) {
                const std::string value = sys::GetDialogItemText(dialog, kKeywordValueField);
                const std::string keyword = sys::GetDialogItemText(dialog, kKeywordField);
                sys::EndDialog(dialog, sys::kIdOk);
                ApplicationPreferences* preferences = GetApplicationPreferences();
                const bool changed = preferences && !ApplyPreferenceKeyword(keyword.c_str(), value.c_str());
                if (changed) preferences->flags224 |= kKeywordChangedBit;
                TellKeywordResult(dialog, changed);
                return 1;
            }
            if (id == sys::kIdCancel) {
                sys::EndDialog(dialog, sys::kIdCancel);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}

void FormatBuildNumber(Handle record, std::string& text) {
    text.clear();
    if (record == kNoHandle || GetHandleSize(record) < 14) return;
    const std::uint8_t state = GetHandleState(record);
    LockHandle(record);
    std::uint8_t bytes[14];
    std::memcpy(bytes, DerefHandle(record), sizeof bytes);
    SetHandleState(record, state);
    auto word = [&](int at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    auto packed = [](unsigned byte) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%X%X", (byte >> 4) & 15, byte & 15);
        return std::string(digits);
    };
    auto chars = [&](int at) { return std::string(reinterpret_cast<const char*>(bytes + at), strnlen(reinterpret_cast<const char*>(bytes + at), 4)); };
    const std::uint16_t first = word(0), second = word(2), build = word(12);
    char digits[8];
    text = "_" + packed(first & 0xFF);
    std::snprintf(digits, sizeof digits, "%X%X", (second >> 12) & 15, (second >> 8) & 15);
    text += digits + packed(second & 0xFF) + chars(4);
    std::snprintf(digits, sizeof digits, "%X%X%X", (build >> 8) & 15, (build >> 4) & 15, build & 15);
    text += digits + chars(8);
}

void ShowBuildNumber() {
    if (gDialog == 0) return;
    if (gBuildRecord == kNoHandle) gBuildRecord = LoadResourceByType(kBuildNumberType, 1);
    std::string text;
    FormatBuildNumber(gBuildRecord, text);
    SetItem(gDialog, kEnvironmentDescription, text);
}

std::int32_t NextRandom(std::uint32_t* seed, std::int32_t n) {
    *seed = *seed * 1103515245u + 12345u;
    if (n < 0) return 0;
    const std::int32_t upper = static_cast<std::int16_t>(*seed >> 16);
    return std::abs(upper) % (n + 1);
}

int DrawFileBitmapData(sys::DeviceContext dc, std::int32_t left, std::int32_t top, const std::uint8_t* data,
                       std::size_t size, bool wholeFile, std::uint32_t colorUse, std::uint32_t rop) {
    const std::size_t skip = wholeFile ? sizeof(sys::BitmapFileHeader) : 0;
    if (data == nullptr || size <= skip) return 0;
    const std::uint8_t* bytes = data + skip;
    const std::size_t rest = size - skip;
    // The header and colour table must lie inside the data, and so must the
    // rows they announce.
    sys::DibDescription dib;
    std::size_t header = 0;
    if (!sys::ReadDibDescription(bytes, rest, dib, &header) || header > rest) return 0;
    const bool packed = dib.header.compression == sys::kCompressionRle8 || dib.header.compression == sys::kCompressionRle4;
    const std::size_t rows = static_cast<std::size_t>(std::abs(dib.header.height));
    const std::size_t need = packed ? 0 : static_cast<std::size_t>(sys::DibRowBytes(dib.header.width, dib.header.bitCount)) * rows;
    if (rest - header < need) return 0;
    const std::int32_t width = dib.header.width, height = static_cast<std::int32_t>(rows);
    return sys::StretchDibPixels(dc, left, top, width, height, 0, 0, width, height, bytes + header, rest - header, dib,
                                 colorUse, rop) > 0
               ? 1
               : 0;
}

int DrawFileBitmapResource(sys::DeviceContext dc, std::int32_t left, std::int32_t top, std::int16_t id,
                           FourCharCode type, std::uint32_t colorUse, std::uint32_t rop) {
    const std::int16_t saved = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    Handle resource = LoadResourceFromCurrentFile(type, id);
    SetCurrentResourceFile(saved);
    if (resource == kNoHandle) return 0;
    const std::size_t size = static_cast<std::size_t>(std::max<std::int32_t>(0, GetHandleSize(resource)));
    const int drawn = DrawFileBitmapData(dc, left, top, DerefHandleAs<const std::uint8_t>(resource), size,
                                         type != kBitmapType, colorUse, rop);
    ReleaseResourceHandle(resource);
    return drawn;
}

bool GetFileVersionText(std::string& name) {
    if (name.empty()) return false;
    const std::string path = name.find('/') == std::string::npos ? sys::GetProgramFolder() + "/" + name : name;
    unsigned version[4] = {};
    bool found = false;
    std::vector<std::uint8_t> block;
    if (sys::ReadModuleVersionInfo(path, block) && !block.empty()) {
        const std::uint8_t* value = nullptr;
        std::uint32_t length = 0;
        if (sys::QueryVersionValue(block.data(), block.size(), "\\", value, length) &&
            length >= sizeof(sys::VersionFixedInfo)) {
            sys::VersionFixedInfo fixed;
            std::memcpy(&fixed, value, sizeof fixed);
            if (fixed.signature == sys::kVersionFixedSignature) {
                version[0] = fixed.fileVersionMS >> 16;
                version[1] = fixed.fileVersionMS & 0xFFFF;
                version[2] = fixed.fileVersionLS >> 16;
                version[3] = fixed.fileVersionLS & 0xFFFF;
                found = true;
            }
        }
    }
    if (!found) found = sys::ReadPpdFileVersion(path, version);
    if (found) name += VersionSuffix(version);
    return found;
}

std::string FormatDisplayDriverVersionText(const std::string& file, const unsigned* version) {
    if (file.empty()) return {};
    std::string text = file;
    if (version) text = BaseName(file) + VersionSuffix(version);
    else if (GetFileVersionText(text)) text = BaseName(file) + text.substr(file.size());
    else return {};  // no version: the field stays empty
    return text + FileDateAndSize(file);
}

std::string FormatPrinterDriverText(const std::string& file, const std::string& driver) {
    // The driver file is the description the printer prints with, else the
    // driver's own name.
    std::string name = BaseName(file.empty() ? driver : file);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.empty()) return "-";
    std::string versioned = file;
    if (!file.empty() && GetFileVersionText(versioned)) name += versioned.substr(file.size());
    return name + FileDateAndSize(file);
}

std::string FormatMemoryText(std::uint64_t freeBytes, std::uint64_t totalPhysicalBytes) {
    auto shown = [](std::uint64_t bytes) {
        return bytes > 1024 ? std::to_string(bytes / 1024) + "K" : std::to_string(bytes);
    };
    return shown(freeBytes) + " (" + shown(totalPhysicalBytes) + " RAM)";
}

std::string FormatSystemVersionText(std::uint32_t major, std::uint32_t minor, bool topBitSet) {
    char text[48];
    std::snprintf(text, sizeof text, "%lu.%02u%s", static_cast<unsigned long>(major), minor,
                  topBitSet ? " (WIN95)" : " (NT)");
    return text;
}

std::int16_t ProcessorNameIndex(std::uint16_t architecture, std::uint32_t type) {
    if (architecture != 0) return 1;
    switch (type) {
        case 386: return 2;
        case 486: return 3;
        case 586: return 4;
        default: return 1;
    }
}

std::string FormatColorDepthText(bool paletteDevice, std::int32_t paletteSize, std::int32_t bitsPerPixel) {
    if (paletteDevice) return std::to_string(paletteSize) + GetIndexedString(kColorDepthTexts, 1);
    if (bitsPerPixel < 16)
        return std::to_string(1L << std::clamp(bitsPerPixel, 0, 15)) + GetIndexedString(kColorDepthTexts, 2);
    return std::to_string(bitsPerPixel) + GetIndexedString(kColorDepthTexts, 3);
}

AnimationGrid LayOutAnimationGrid(std::int32_t width, std::int32_t height) {
    AnimationGrid grid{};
    // A client area smaller than a frame still holds one, cut off.
    grid.columns = std::max(1, width / kFrameWidth);
    grid.rows = std::max(1, height / kFrameHeight);
    grid.cellWidth = kFrameWidth;
    grid.cellHeight = kFrameHeight;
    if (grid.columns > 1) grid.cellWidth += (width - grid.columns * kFrameWidth) / grid.columns;
    if (grid.rows > 1) grid.cellHeight += (height - grid.rows * kFrameHeight) / grid.rows;
    grid.left = (width - grid.columns * grid.cellWidth) / 2;
    grid.top = (height - grid.rows * grid.cellHeight) / 2;
    return grid;
}

EnvironmentGesture ClassifyEnvironmentGesture(bool shift, bool control, bool alt, bool capsLockOn, int area) {
    if (!shift || !control) return EnvironmentGesture::kNone;
    if (alt) {
        if (area == 1) return EnvironmentGesture::kBuildNumber;
        if (area == 2) return EnvironmentGesture::kKeywordDialog;
        return EnvironmentGesture::kNone;
    }
    return capsLockOn ? EnvironmentGesture::kAnimation : EnvironmentGesture::kNone;
}
