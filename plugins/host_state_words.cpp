// Host state entries over the program's state words, menus and print
// settings: getters write through their result pointer (null refused with
// 0x5A00040D, nothing written), setters store and answer 0, copies move whole
// blocks of the print settings record.
#include <cstddef>
#include "callbacks/host_function_address.h"
#include <cstring>
#include <type_traits>

#include "colour/print_settings.h"
#include "model/document.h"
#include "model/scratch_file.h"
#include "editing/window_drop.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/memory.h"
#include "plugins/host_state_entries.h"
#include "plugins/preference_field_entries.h"
#include "print/postscript_stream.h"
#include "shell/command_line.h"
#include "text/character_classes.h"
#include "text/current_format.h"
#include "text/story.h"
#include "text/text_selection_display.h"
#include "shell/language_modules.h"
#include "shell/rulers.h"
#include "typography/style_tables.h"
#include "ui/current_event.h"
#include "ui/menu_handle_table.h"
#include "ui/program_frame.h"
#include "vennar_plugin.h"

namespace {

template <typename T>
std::uint32_t Put(T* out, T value) {
    if (!out) return kPluginNullResult;
    *out = value;
    return 0;
}

// --- Words of the program that only modules read and write. ------------------
// Not built: the picture import, raster reading, picture drawing, Colors
// palette, command-line printing, EPS export, spelling, font, palette and
// text-selection code that would read these words; the entries keep them.
struct ModuleWords {
    // Pictures.
    std::uint8_t pictureDialogOption = 0;
    std::uint32_t pictureImport[3] = {};
    std::uint32_t rasterRead = 0;
    std::uint32_t pictureProcess[2] = {};
    std::uint32_t picturePsHook = 0;
    std::uint32_t pictureDrawHook = 0;
    std::uint8_t pictureDrawFlag = 0;
    // Colours.
    std::uint8_t colorsPalette[2] = {};
    // Printing.
    std::uint32_t printFromCommandLine = 0;
    std::uint8_t epsExportFlag = 0;
    // Files.
    std::uint32_t pictureFileRef = 0;
    std::uint32_t dictionaryFileRef = 0;
    // Typography and fonts.
    std::uint32_t auxDictionary = 0;
    std::uint32_t hyphenationValue = 0;
    std::uint32_t defaultTablesChanged = 0;
    // Palettes, dialogs and drawing.
    std::uint8_t layoutPaletteStale = 0;
    std::uint8_t modalState = 0;
    std::uint8_t drawingOffscreen = 0;
    std::uint32_t outputDrawing = 0;
    std::uint8_t selectionDisplaySuppressed = 0;
    std::uint8_t callbackDispatchFlag = 0;
};
ModuleWords gWords;

// The second program-wide string buffer (the first is the measurement and
// message services' own).
char gSharedStringBuffer2[256];

template <auto Member>
auto& Word() {
    return gWords.*Member;
}

template <auto Member>
std::uint32_t GetWord(std::remove_reference_t<decltype(gWords.*Member)>* out) {
    return Put(out, Word<Member>());
}
template <auto Member>
std::uint32_t SetWord(std::uint32_t value) {
    Word<Member>() = static_cast<std::remove_reference_t<decltype(gWords.*Member)>>(value);
    return 0;
}
// An 8-bit flag that "sets or clears": any non-zero low byte stores 1.
template <auto Member>
std::uint32_t SetFlag(std::uint32_t value) {
    Word<Member>() = (value & 0xFF) != 0 ? 1 : 0;
    return 0;
}
template <auto Member, int N>
std::uint32_t GetWordAt(std::uint32_t* out) {
    return Put(out, (gWords.*Member)[N]);
}
template <auto Member, int N>
std::uint32_t SetWordAt(std::uint32_t value) {
    (gWords.*Member)[N] = value;
    return 0;
}
template <int N>
std::uint32_t GetColorsPaletteState(std::uint8_t* out) {
    return Put(out, gWords.colorsPalette[N]);
}
template <int N>
std::uint32_t SetColorsPaletteState(std::uint32_t value) {
    gWords.colorsPalette[N] = static_cast<std::uint8_t>(value);
    return 0;
}
std::uint32_t GetModalStateAddress(std::uintptr_t* out) {
    return Put(out, reinterpret_cast<std::uintptr_t>(&gWords.modalState));
}
std::uint32_t GetSharedStringBuffer2(std::uintptr_t* out) {
    return Put(out, reinterpret_cast<std::uintptr_t>(gSharedStringBuffer2));
}
std::uint32_t GetEventRecordAddress(std::uintptr_t* out) {
    return Put(out, reinterpret_cast<std::uintptr_t>(&GetCurrentEvent()));
}
std::uint32_t GetStoryScratchFile(std::uint32_t* out) {
    return Put(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(StoryScratchFile)));
}
std::uint32_t SetStoryScratchFile(std::uint32_t value) {
    StoryScratchFile = static_cast<std::int16_t>(value);
    return 0;
}

// The state of drawing for output, as its 16 bits (the entry's result).
std::uint32_t GetOutputDrawingState() { return gWords.outputDrawing & 0xFFFF; }

// --- The program's own state. ---------------------------------------------------
std::uint32_t GetFrameWindowEntry(std::uint32_t* out) { return Put<std::uint32_t>(out, GetFrameWindow()); }
std::uint32_t GetRulerFont(std::uint16_t* out) { return Put(out, RulerFontNumber); }
std::uint32_t SetRulerFont(std::uint32_t value) {
    RulerFontNumber = static_cast<std::uint16_t>(value);
    return 0;
}
std::uint32_t GetCurrentPageNumber(std::int16_t* out) { return Put(out, GetCurrentPageIndex()); }
std::uint32_t GetStyleSheetCount(std::int16_t* out) {
    if (!out) return kPluginNullResult;
    *out = static_cast<std::int16_t>(CountStyleSheets(true));
    return 0;
}
std::uint32_t GetLanguageResourceFile(std::int16_t* out) { return Put(out, GetInterfaceLanguageResourceFile()); }
std::uint32_t GetBookState(std::int16_t* out) { return Put(out, BookState); }
std::uint32_t SetBookState(std::uint32_t value) {
    BookState = static_cast<std::int16_t>(value);
    return 0;
}
std::uint32_t GetFileError(std::int16_t* out) { return Put(out, GetPictureFileErrorWord()); }
std::uint32_t SetFileError(std::uint32_t value) {
    SetPictureFileErrorWord(static_cast<std::int16_t>(value));
    return 0;
}

// --- Text. ------------------------------------------------------------------------
// The character tables in force; a module's table is copied over one.
template <int Which>
std::uint32_t GetCharTable(std::uintptr_t* out) {
    const std::uint8_t* table = Which == 0 ? GetCharacterClassTable() : Which == 1 ? GetLowerCaseTable()
                                                                                   : GetUpperCaseTable();
    return Put(out, reinterpret_cast<std::uintptr_t>(table));
}
template <int Which>
std::uint32_t SetCharTable(std::uintptr_t table) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table);
    if (!bytes) return kPluginNullResult;
    SetCharacterTables(Which == 0 ? bytes : nullptr, Which == 1 ? bytes : nullptr, Which == 2 ? bytes : nullptr,
                       nullptr);
    return 0;
}
std::uint32_t GetEditedTextBox(std::uintptr_t* out) { return Put(out, reinterpret_cast<std::uintptr_t>(CurrentTextBox)); }
std::uint32_t GetCaretState(std::uint32_t* out) { return Put<std::uint32_t>(out, TextCaretVisible ? 1 : 0); }
// The current paragraph format (100 bytes). Its tab list is an index into
// the document's shared lists, so no handle goes with the copy.
std::uint32_t GetCurrentParaFormat(void* out) {
    if (!out) return kPluginNullResult;
    std::memcpy(out, &CurrentTextFormats.paragraph, sizeof CurrentTextFormats.paragraph);
    return 0;
}
std::uint32_t SetCurrentParaFormat(const void* in) {
    if (!in) return kPluginNullResult;
    std::memcpy(&CurrentTextFormats.paragraph, in, sizeof CurrentTextFormats.paragraph);
    return 0;
}
std::uint32_t GetCurrentParaFormatFirst(std::uint32_t* out) {
    return Put(out, static_cast<std::uint32_t>(CurrentTextFormats.paragraph.useCount));
}
std::uint32_t SetCurrentParaFormatFirst(std::uint32_t value) {
    CurrentTextFormats.paragraph.useCount = static_cast<std::int32_t>(value);
    return 0;
}

// --- Libraries. -----------------------------------------------------------------
std::uint32_t GetLibraryWindowCount(std::uint32_t* out) {
    if (!out) return kPluginNullResult;
    std::uint32_t count = 0;
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++)
        if (IsDocumentSlotInUse(slot) && IsLibrarySlot(slot)) count++;
    *out = count;
    return 0;
}
// The window of the current library, 0 when there is none.
std::uint32_t GetLibraryPaletteWindow(std::uint32_t* out) {
    if (!out) return kPluginNullResult;
    const PrintSlotRecord* record = CurrentLibraryIndex >= 0 ? GetPrintSlotRecord(CurrentLibraryIndex) : nullptr;
    *out = record ? record->libraryWindow : 0;
    return 0;
}

// --- Menus. ----------------------------------------------------------------------
std::uint32_t GetMenuTable(std::uintptr_t* out) { return Put(out, reinterpret_cast<std::uintptr_t>(GetMenuSlotTable())); }
template <int Slot>
std::uint32_t GetMenu(std::uint32_t* out) {
    return Put<std::uint32_t>(out, GetMenuSlot(Slot));
}

// --- Print settings. ---------------------------------------------------------------
constexpr std::int32_t kExtraOffset = kPrintSettingsBlockSize;  // the printer description values
constexpr std::int32_t kExtraSize = 7 * 4;
constexpr std::int32_t kDeviceOffset = offsetof(PrintSettingsRecord, printerFlags);
constexpr std::int32_t kDeviceSize = 68;
static_assert(offsetof(PrintSettingsRecord, descriptionRecord) == kExtraOffset + 20);
static_assert(offsetof(PrintSettingsRecord, printerRecord) == kDeviceOffset + kDeviceSize - 4);
constexpr std::uint32_t kDetailedStatusBit = 1u << 2;

std::uint8_t* SettingsBytes() { return reinterpret_cast<std::uint8_t*>(PrintSettings()); }

// A clone of a handle for its new holder: kNoHandle stays kNoHandle.
Handle Clone(Handle h) {
    if (h == kNoHandle) return kNoHandle;
    Handle copy = h;
    return CloneHandleInPlace(&copy) == 0 ? copy : kNoHandle;
}

std::uint32_t GetPrintSettings(void* out) {
    if (!out) return kPluginNullResult;
    if (!PrintSettings()) return kPluginLimitBelowCount;
    std::memcpy(out, SettingsBytes(), kPrintSettingsBlockSize);
    return 0;
}
std::uint32_t SetPrintSettings(const void* in) {
    if (!in) return kPluginNullResult;
    if (!PrintSettings()) return kPluginLimitBelowCount;
    std::memcpy(SettingsBytes(), in, kPrintSettingsBlockSize);
    return 0;
}

// The current document's own print settings block, or kNoHandle when there is
// no document or it has none of the full size.
Handle DocumentSettings() {
    if (!HostDocumentIsOpen() || !CurrentDocument) return kNoHandle;
    const Handle h = CurrentDocument->printSettings;
    return h != kNoHandle && GetHandleSize(h) >= kPrintSettingsBlockSize ? h : kNoHandle;
}
std::uint32_t GetDocPrintSettings(void* out) {
    const Handle h = DocumentSettings();
    if (h == kNoHandle) return kPluginLimitBelowCount;
    if (!out) return kPluginNullResult;
    std::memcpy(out, DerefHandle(h), kPrintSettingsBlockSize);
    return 0;
}
std::uint32_t SetDocPrintSettings(const void* in) {
    const Handle h = DocumentSettings();
    if (h == kNoHandle) return kPluginLimitBelowCount;
    if (!in) return kPluginNullResult;
    std::memcpy(DerefHandle(h), in, kPrintSettingsBlockSize);
    return 0;
}

// The seven words of the printer description values; the last two are the
// description record and its screen set table, cloned on the way out and in.
std::uint32_t GetPrintSettingsExtra(std::uint32_t* out) {
    if (!out) return kPluginNullResult;
    PrintSettingsRecord* s = PrintSettings();
    if (!s) return kPluginLimitBelowCount;
    std::memcpy(out, SettingsBytes() + kExtraOffset, kExtraSize);
    out[5] = Clone(s->descriptionRecord);
    out[6] = Clone(s->screenSetTable);
    return 0;
}
std::uint32_t SetPrintSettingsExtra(const std::uint32_t* in) {
    if (!in) return kPluginNullResult;
    PrintSettingsRecord* s = PrintSettings();
    if (!s) return kPluginLimitBelowCount;
    std::memcpy(SettingsBytes() + kExtraOffset, in, kExtraSize);
    s->descriptionRecord = Clone(in[5]);
    s->screenSetTable = Clone(in[6]);
    return 0;
}

// The 68-byte device block, ending with the printer record (cloned).
std::uint32_t GetPrintSettingsBlock(std::uint8_t* out) {
    if (!out) return kPluginNullResult;
    PrintSettingsRecord* s = PrintSettings();
    if (!s) return kPluginLimitBelowCount;
    std::memcpy(out, SettingsBytes() + kDeviceOffset, kDeviceSize);
    const std::uint32_t record = Clone(s->printerRecord);
    std::memcpy(out + kDeviceSize - 4, &record, 4);
    return 0;
}
std::uint32_t SetPrintSettingsBlock(const std::uint8_t* in) {
    if (!in) return kPluginNullResult;
    PrintSettingsRecord* s = PrintSettings();
    if (!s) return kPluginLimitBelowCount;
    std::memcpy(SettingsBytes() + kDeviceOffset, in, kDeviceSize);
    std::uint32_t record = 0;
    std::memcpy(&record, in + kDeviceSize - 4, 4);
    s->printerRecord = Clone(record);
    return 0;
}

std::uint32_t GetDetailedPrintStatus(std::uint8_t* out) {
    if (!out) return kPluginNullResult;
    const PrintSettingsRecord* s = PrintSettings();
    if (!s) return kPluginLimitBelowCount;
    *out = (s->jobOptions & kDetailedStatusBit) ? 1 : 0;
    return 0;
}
std::uint32_t SetDetailedPrintStatus(std::uint32_t value) {
    PrintSettingsRecord* s = PrintSettings();
    if (!s) return kPluginLimitBelowCount;
    s->jobOptions = (value & 1) ? s->jobOptions | kDetailedStatusBit : s->jobOptions & ~kDetailedStatusBit;
    return 0;
}
std::uint32_t GetPrintJobState(std::int16_t* out) { return Put(out, GetPsStreamError()); }
std::uint32_t SetPrintJobState(std::uint32_t value) {
    SetPsStreamError(static_cast<std::int16_t>(value));
    return 0;
}

}  // namespace

bool IsSelectionSuppressionOn() { return gWords.selectionDisplaySuppressed != 0; }

void RegisterHostStateWords() {
    using W = ModuleWords;
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        // Pictures and colours.
        {671, HostAddress<&GetWord<&W::pictureDialogOption>>()},
        {675, HostAddress<&SetFlag<&W::pictureDialogOption>>()},
        {1172, HostAddress<&GetWordAt<&W::pictureImport, 0>>()},
        {1173, HostAddress<&SetWordAt<&W::pictureImport, 0>>()},
        {1174, HostAddress<&GetWordAt<&W::pictureImport, 1>>()},
        {1175, HostAddress<&SetWordAt<&W::pictureImport, 1>>()},
        {1176, HostAddress<&GetWordAt<&W::pictureImport, 2>>()},
        {1177, HostAddress<&SetWordAt<&W::pictureImport, 2>>()},
        {1182, HostAddress<&GetWord<&W::rasterRead>>()},
        {1183, HostAddress<&SetWord<&W::rasterRead>>()},
        {2034, HostAddress<&GetWordAt<&W::pictureProcess, 0>>()},
        {2035, HostAddress<&SetWordAt<&W::pictureProcess, 0>>()},
        {2038, HostAddress<&GetWordAt<&W::pictureProcess, 1>>()},
        {2039, HostAddress<&SetWordAt<&W::pictureProcess, 1>>()},
        {1178, HostAddress<&GetWord<&W::picturePsHook>>()},
        {1179, HostAddress<&SetWord<&W::picturePsHook>>()},
        {1180, HostAddress<&GetWord<&W::pictureDrawHook>>()},
        {1181, HostAddress<&SetWord<&W::pictureDrawHook>>()},
        {1476, HostAddress<&GetWord<&W::pictureDrawFlag>>()},
        {1477, HostAddress<&SetWord<&W::pictureDrawFlag>>()},
        {323, HostAddress<&GetColorsPaletteState<0>>()},
        {324, HostAddress<&SetColorsPaletteState<0>>()},
        {325, HostAddress<&GetColorsPaletteState<1>>()},
        {326, HostAddress<&SetColorsPaletteState<1>>()},
        {639, HostAddress<&GetFileError>()},
        {640, HostAddress<&SetFileError>()},
        // Files, resources and language.
        {664, HostAddress<&GetWord<&W::pictureFileRef>>()},
        {665, HostAddress<&SetWord<&W::pictureFileRef>>()},
        {668, HostAddress<&GetStoryScratchFile>()},
        {669, HostAddress<&SetStoryScratchFile>()},
        {666, HostAddress<&GetWord<&W::dictionaryFileRef>>()},
        {667, HostAddress<&SetWord<&W::dictionaryFileRef>>()},
        {1690, HostAddress<&GetWord<&W::auxDictionary>>()},
        {1691, HostAddress<&SetWord<&W::auxDictionary>>()},
        {934, HostAddress<&GetWord<&W::hyphenationValue>>()},
        {935, HostAddress<&SetWord<&W::hyphenationValue>>()},
        {979, HostAddress<&GetWord<&W::defaultTablesChanged>>()},
        {980, HostAddress<&SetWord<&W::defaultTablesChanged>>()},
        {1689, HostAddress<&GetLanguageResourceFile>()},
        // Documents, windows and the current objects.
        {1546, HostAddress<&GetFrameWindowEntry>()},
        {1550, HostAddress<&GetModalStateAddress>()},
        {1551, HostAddress<&GetWord<&W::modalState>>()},
        {1552, HostAddress<&SetWord<&W::modalState>>()},
        {483, HostAddress<&GetRulerFont>()},
        {484, HostAddress<&SetRulerFont>()},
        {513, HostAddress<&GetWord<&W::layoutPaletteStale>>()},
        {514, HostAddress<&SetFlag<&W::layoutPaletteStale>>()},
        {503, HostAddress<&GetCurrentPageNumber>()},
        {1842, HostAddress<&GetStyleSheetCount>()},
        {1825, HostAddress<&GetWord<&W::selectionDisplaySuppressed>>()},
        {1826, HostAddress<&SetFlag<&W::selectionDisplaySuppressed>>()},
        {327, HostAddress<&GetWord<&W::drawingOffscreen>>()},
        {328, HostAddress<&SetFlag<&W::drawingOffscreen>>()},
        {1462, HostAddress<&GetWord<&W::outputDrawing>>()},
        {1463, HostAddress<&SetWord<&W::outputDrawing>>()},
        {2043, HostAddress<&GetOutputDrawingState>()},
        // Libraries.
        {505, HostAddress<&GetLibraryWindowCount>()},
        {995, HostAddress<&GetLibraryPaletteWindow>()},
        // Text.
        {308, HostAddress<&GetCharTable<0>>()},
        {309, HostAddress<&SetCharTable<0>>()},
        {310, HostAddress<&GetCharTable<1>>()},
        {311, HostAddress<&SetCharTable<1>>()},
        {312, HostAddress<&GetCharTable<2>>()},
        {313, HostAddress<&SetCharTable<2>>()},
        {531, HostAddress<&GetEditedTextBox>()},
        {433, HostAddress<&GetCaretState>()},
        {1953, HostAddress<&GetCurrentParaFormat>()},
        {1954, HostAddress<&SetCurrentParaFormat>()},
        {1843, HostAddress<&GetCurrentParaFormatFirst>()},
        {1844, HostAddress<&SetCurrentParaFormatFirst>()},
        // Shared buffers.
        {142, HostAddress<&GetEventRecordAddress>()},
        {145, HostAddress<&GetSharedStringBuffer2>()},
        // Printing.
        {1448, HostAddress<&GetPrintSettings>()},
        {1449, HostAddress<&SetPrintSettings>()},
        {1450, HostAddress<&GetDocPrintSettings>()},
        {1451, HostAddress<&SetDocPrintSettings>()},
        {1452, HostAddress<&GetPrintSettingsExtra>()},
        {1453, HostAddress<&SetPrintSettingsExtra>()},
        {1454, HostAddress<&GetPrintSettingsBlock>()},
        {1455, HostAddress<&SetPrintSettingsBlock>()},
        {1456, HostAddress<&GetDetailedPrintStatus>()},
        {1457, HostAddress<&SetDetailedPrintStatus>()},
        {1458, HostAddress<&GetPrintJobState>()},
        {1459, HostAddress<&SetPrintJobState>()},
        {1460, HostAddress<&GetWord<&W::printFromCommandLine>>()},
        {1461, HostAddress<&SetWord<&W::printFromCommandLine>>()},
        {620, HostAddress<&GetWord<&W::epsExportFlag>>()},
        {621, HostAddress<&SetWord<&W::epsExportFlag>>()},
        // The book code.
        {187, HostAddress<&GetBookState>()},
        {188, HostAddress<&SetBookState>()},
        // Plug-in modules.
        {2536, HostAddress<&GetWord<&W::callbackDispatchFlag>>()},
        // Menus.
        {1059, HostAddress<&GetMenuTable>()},
        {1048, HostAddress<&GetMenu<kMenuSlotFile>>()},
        {1047, HostAddress<&GetMenu<kMenuSlotEdit>>()},
        {1055, HostAddress<&GetMenu<kMenuSlotTextStyle>>()},
        {1051, HostAddress<&GetMenu<kMenuSlotItem>>()},
        {1049, HostAddress<&GetMenu<kMenuSlotPage>>()},
        {1046, HostAddress<&GetMenu<kMenuSlotView>>()},
        {1062, HostAddress<&GetMenu<kMenuSlotView>>()},
        {1044, HostAddress<&GetMenu<kMenuSlotUtilities>>()},
        {1061, HostAddress<&GetMenu<kMenuSlotWindow>>()},
        {1060, HostAddress<&GetMenu<kMenuSlotHelp>>()},
        {1052, HostAddress<&GetMenu<kMenuSlotPictureStyle>>()},
        {1053, HostAddress<&GetMenu<kMenuSlotLineStyle>>()},
        {1056, HostAddress<&GetMenu<kMenuSlotColor>>()},
        {1057, HostAddress<&GetMenu<kMenuSlotShade>>()},
        {1058, HostAddress<&GetMenu<kMenuSlotSize>>()},
        {1045, HostAddress<&GetMenu<kMenuSlotTypeStyle>>()},
        {1050, HostAddress<&GetMenu<kMenuSlotPreferences>>()},
        {1054, HostAddress<&GetMenu<kMenuSlotNew>>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
