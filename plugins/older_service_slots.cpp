#include "plugins/older_service_slots.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "callbacks/host_options.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/item.h"
#include "model/spread.h"
#include "pictures/eps_header.h"
#include "pictures/eps_plates.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/unaligned.h"
#include "platform/fixed.h"
#include "platform/measurement.h"
#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "callbacks/host_api_table.h"
#include "plugins/host_callback_record.h"
#include "plugins/numbered_font_operations.h"
#include "plugins/numbered_text_operations.h"
#include "plugins/older_interface_bridge.h"
#include "plugins/plugin_tools.h"
#include "plugins/preference_field_entries.h"
#include "plugins/published_copies.h"
#include "plugins/published_records.h"
#include "print/print_document.h"
#include "print/print_job.h"
#include "typography/font_change.h"
#include "typography/font_lists.h"
#include "typography/kerning_tables.h"
#include "ui/framework_errors.h"
#include "print/printer_setup.h"
#include "print/report_file_data.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "ui/pending_error.h"
#include "vennar_plugin.h"

namespace {

using Arg = std::uintptr_t;

// The message class of callback 29, the message one module sends another.
constexpr std::uint32_t kOlderClassModuleMessage = 0x10000000;

template <typename T>
T At(Arg address) {
    return reinterpret_cast<T>(address);
}

using unaligned::Get;
using unaligned::Put;

std::uint32_t Bit(std::uint32_t word, int bit) { return (word >> bit) & 1u; }
void SetBit(std::uint32_t& word, int bit, bool on) {
    if (on) word |= 1u << bit;
    else word &= ~(1u << bit);
}
// A field of `width` bits at `shift` in the job flags.
void SetField(std::uint32_t& word, int shift, int width, std::uint32_t value) {
    const std::uint32_t mask = ((1u << width) - 1u) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
}
std::uint32_t Field(std::uint32_t word, int shift, int width) { return (word >> shift) & ((1u << width) - 1u); }

// The current document's print settings block, or null.
PrintSettingsRecord* DocumentPrintBlock() {
    if (!CurrentDocument || CurrentDocument->printSettings == kNoHandle ||
        GetHandleSize(CurrentDocument->printSettings) < kPrintSettingsBlockSize)
        return nullptr;
    return DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings);
}

// ---- Printing with published settings ------------------------------------------

// The published records as the host takes them: cleared, then copied field
// by field with the bits the interface passes.
struct ModulePrintSettings {
    std::uint16_t flags322, paperSize, resolution, scale;
    Fixed paperWidth, paperOffset, pageGap, tileOverlap;
    std::uint16_t flags346, flags348, frequency;
    char path[256];
    std::uint32_t screens[4], angles[4];
    std::uint16_t functions[4];
};

ModulePrintSettings ConvertSettings(const std::uint8_t* p) {
    ModulePrintSettings s{};
    CopyStringLimited(s.path, reinterpret_cast<const char*>(p + 66), sizeof s.path);
    s.flags322 = Get<std::uint16_t>(p, 322) & 0x3FFF;
    s.paperSize = Get<std::uint8_t>(p, 324);
    s.resolution = Get<std::uint16_t>(p, 326);
    s.scale = Get<std::uint16_t>(p, 328);
    s.paperWidth = Get<Fixed>(p, 330);
    s.paperOffset = Get<Fixed>(p, 334);
    s.pageGap = Get<Fixed>(p, 338);
    s.tileOverlap = Get<Fixed>(p, 342);
    s.flags346 = Get<std::uint16_t>(p, 346) & 0x87FF;
    s.flags348 = Get<std::uint16_t>(p, 348) & 0x00FF;
    s.frequency = Get<std::uint16_t>(p, 350);
    for (int i = 0; i < 4; i++) {
        s.screens[i] = Get<std::uint32_t>(p, 354 + 4 * i);
        s.angles[i] = Get<std::uint32_t>(p, 370 + 4 * i);
        s.functions[i] = Get<std::uint16_t>(p, 386 + 2 * i);
    }
    return s;
}

void ApplyJobFlags(const ModulePrintSettings& s, std::uint32_t& job) {
    const std::uint32_t a = s.flags322, b = s.flags346, c = s.flags348;
    SetBit(job, 21, Bit(a, 1));
    SetBit(job, 19, Bit(a, 2));
    SetBit(job, 31, !Bit(a, 3));  // set: Landscape
    SetBit(job, 3, Bit(a, 4));
    SetBit(job, 4, Bit(a, 5));
    SetField(job, 9, 2, Field(a, 7, 2));
    SetField(job, 11, 2, Field(a, 9, 2));
    SetBit(job, 13, !Bit(a, 11));
    SetBit(job, 1, Bit(b, 0));
    SetBit(job, 14, Bit(b, 1));
    SetField(job, 22, 2, Field(b, 2, 2));
    SetField(job, 26, 2, Field(b, 9, 2));
    SetBit(job, 24, Bit(b, 15));
    SetBit(job, 25, false);
    SetBit(job, 5, Bit(c, 0));
    SetBit(job, 6, Bit(c, 1));
    SetBit(job, 2, Bit(c, 2));
    SetField(job, 7, 2, Field(c, 3, 2));
}

void ApplySettings(const ModulePrintSettings& s, Fixed scale, PrintSettingsRecord& block) {
    std::uint32_t job = block.jobFlags;
    ApplyJobFlags(s, job);
    block.jobFlags = job;
    block.paperSizeIndex = s.paperSize;
    block.resolution = s.resolution;
    block.scale = scale;
    block.paperWidth = s.paperWidth;
    block.paperOffset = s.paperOffset;
    block.pageGap = s.pageGap;
    block.tileOverlap = s.tileOverlap;
    block.frequency = IntToFixed(s.frequency);
    char name[80] = {};
    CopyStringLimited(name, s.path, sizeof name);
    std::memcpy(block.descriptionName, name, sizeof name);
}

// 100 over a published percentage of 1 to 65535, to the nearest 1/65536
// (a percentage above 32767 has no Fixed of its own to divide by).
Fixed StoredScale(std::uint16_t percent) {
    const std::int64_t divisor = std::int64_t{percent} << 16;
    return static_cast<Fixed>(((std::int64_t{100} << 32) + divisor / 2) / divisor);
}

// The characters of a range text: from its second byte to the end of its
// handle, whatever its length byte says.
std::string RangeTextCharacters(Handle text) {
    std::int32_t size = 0;
    const auto* bytes = static_cast<const char*>(DerefHandleWithSize(text, &size));
    if (!bytes || size < 2) return {};
    return std::string(bytes + 1, static_cast<std::size_t>(size - 1));
}

// The FREQ table the job takes its screens from: shared cell 0 names it,
// rewritten with the module's screens; id 100 when the table is missing.
void UseScreenTable(const ModulePrintSettings& s, std::int16_t tableId) {
    HostOptionRecord* options = GetHostOptionRecord();
    if (!options || !options->cell0) return;
    *options->cell0 = static_cast<std::uint16_t>(tableId);
    const Handle table = LoadResourceFromCurrentFile(MakeFourCharCode("FREQ"), tableId);
    if (table == kNoHandle || GetHandleSize(table) < 50) {
        *options->cell0 = 100;
        return;
    }
    auto* r = DerefHandleAs<std::uint8_t>(table);
    Put<std::uint16_t>(r, 0, s.resolution);
    Put<Fixed>(r, 2, IntToFixed(s.frequency));
    Put<Fixed>(r, 6, IntToFixed(s.frequency));
    for (int i = 0; i < 4; i++) {
        Put<std::uint32_t>(r, 10 + 4 * i, s.screens[i]);
        Put<std::uint32_t>(r, 26 + 4 * i, s.angles[i]);
        Put<std::uint16_t>(r, 42 + 2 * i, s.functions[i]);
    }
    MarkResourceChanged(table);
    WriteResourceData(table);
}

// ---- Output options --------------------------------------------------------------

void BuildOutputOptions(Handle* variable) {
    *variable = kNoHandle;
    const PrintSettingsRecord* block = DocumentPrintBlock();
    if (!block) return;
    const Handle options = AllocateHandleClear(kOutputOptionsBlockSize);
    if (options == kNoHandle) return;
    const std::uint32_t job = block->jobFlags;
    std::uint32_t flags = 0;
    // Not built: bits 0, 1 and 13 come from the document's 16-bit print
    // option bits, which the document record does not hold yet: they stay 0.
    SetBit(flags, 2, Bit(job, 4));
    SetBit(flags, 3, Bit(job, 5));
    SetBit(flags, 4, Bit(job, 6));
    SetField(flags, 5, 2, Field(job, 7, 2));
    SetBit(flags, 7, Bit(job, 3));
    SetBit(flags, 8, Field(job, 9, 2) != 0);
    SetBit(flags, 9, Bit(job, 1));
    SetBit(flags, 10, !Bit(job, 13));
    SetBit(flags, 11, !Bit(job, 14));
    SetBit(flags, 12, Field(job, 9, 2) == 2);
    SetBit(flags, 14, Bit(job, 2));
    const std::uint32_t data = Field(job, 24, 2);
    std::uint16_t dataBits = 0;
    if (data != 0) dataBits |= 2;
    if (data == 2) dataBits |= 4;

    // The document's platform print record, which is empty until the
    // document first prints.
    Handle name = kNoHandle, record = kNoHandle;
    const std::int32_t recordSize = std::max<std::int32_t>(GetHandleSize(CurrentDocument->printHandle), 0);
    if (CopyBytesToNewHandle(block->descriptionName, &name, kOutputOptionsNameSize) == 0 && name != kNoHandle)
        record = recordSize > 0 ? AllocateHandle(recordSize) : AllocateEmptyHandle();
    if (record != kNoHandle && recordSize > 0)
        std::memcpy(DerefHandle(record), DerefHandle(CurrentDocument->printHandle), static_cast<std::size_t>(recordSize));
    if (name == kNoHandle || record == kNoHandle) {
        if (name != kNoHandle) FreeHandle(name);
        if (record != kNoHandle) FreeHandle(record);
        FreeHandle(options);
        return;
    }
    auto* b = DerefHandleAs<std::uint8_t>(options);
    Put<std::uint16_t>(b, 0, static_cast<std::uint16_t>(flags));
    Put<std::uint8_t>(b, 2, static_cast<std::uint8_t>(block->paperSizeIndex));
    Put<Fixed>(b, 4, block->frequency);
    Put<std::uint16_t>(b, 8, block->resolution);
    Put<Fixed>(b, 10, block->paperWidth);
    Put<Fixed>(b, 18, block->paperOffset);
    Put<Fixed>(b, 22, block->pageGap);
    Put<std::uint8_t>(b, 26, static_cast<std::uint8_t>(block->blockFlags & kBlockCompositeColour));
    Put<std::uint16_t>(b, 28, dataBits);
    Put<std::uint8_t>(b, 32, static_cast<std::uint8_t>(Field(job, 22, 2)));
    Put<std::uint8_t>(b, 33, static_cast<std::uint8_t>(Field(job, 11, 2)));
    Put<Fixed>(b, 34, block->tileOverlap);
    Put<Handle>(b, 38, name);
    Put<Handle>(b, 42, record);
    *variable = options;
}

void ApplyOutputOptions(Handle options) {
    PrintSettingsRecord* block = DocumentPrintBlock();
    std::int32_t size = 0;
    const auto* b = static_cast<const std::uint8_t*>(DerefHandleWithSize(options, &size));
    if (!block || !b || size < kOutputOptionsBlockSize) return;
    const std::uint32_t flags = Get<std::uint16_t>(b, 0);
    std::uint32_t job = block->jobFlags;
    SetBit(job, 4, Bit(flags, 2));
    SetBit(job, 5, Bit(flags, 3));
    SetBit(job, 6, Bit(flags, 4));
    SetField(job, 7, 2, Field(flags, 5, 2));
    SetBit(job, 3, Bit(flags, 7));
    SetField(job, 9, 2, !Bit(flags, 8) ? 0 : (Bit(flags, 12) ? 2 : 1));
    SetBit(job, 1, Bit(flags, 9));
    SetBit(job, 13, !Bit(flags, 10));
    SetBit(job, 14, !Bit(flags, 11));
    SetBit(job, 2, Bit(flags, 14));
    const std::uint16_t data = Get<std::uint16_t>(b, 28);
    SetField(job, 24, 2, !(data & 2) ? 0 : ((data & 4) ? 2 : 1));
    SetField(job, 22, 2, Get<std::uint8_t>(b, 32));
    SetField(job, 11, 2, Get<std::uint8_t>(b, 33));
    block->jobFlags = job;
    block->paperSizeIndex = Get<std::uint8_t>(b, 2);
    block->frequency = Get<Fixed>(b, 4);
    block->resolution = Get<std::uint16_t>(b, 8);
    block->paperWidth = Get<Fixed>(b, 10);
    block->paperOffset = Get<Fixed>(b, 18);
    block->pageGap = Get<Fixed>(b, 22);
    std::uint32_t blockFlags = block->blockFlags;
    SetBit(blockFlags, 0, Get<std::uint8_t>(b, 26) & 1);
    block->blockFlags = blockFlags;
    block->tileOverlap = Get<Fixed>(b, 34);
    // The name stays terminated: at most 79 characters of the module's 80 bytes.
    std::int32_t nameSize = 0;
    if (const auto* name = static_cast<const char*>(DerefHandleWithSize(Get<Handle>(b, 38), &nameSize))) {
        char copy[kOutputOptionsNameSize] = {};
        std::memcpy(copy, name, static_cast<std::size_t>(std::min(nameSize, kOutputOptionsNameSize - 1)));
        std::memcpy(block->descriptionName, copy, sizeof copy);
    }
    const Handle record = Get<Handle>(b, 42);
    if (record != kNoHandle && GetHandleSize(record) >= kPrintRecordFixedSize && CurrentDocument->printHandle != kNoHandle)
        CopyHandleData(record, CurrentDocument->printHandle);
}

// ---- Font lists -----------------------------------------------------------------

// The length of a NUL-terminated name from `at` within `size` bytes, or -1
// when it runs past them or past a 256-byte buffer.
std::int32_t NameLength(const std::uint8_t* bytes, std::int32_t size, std::int32_t at) {
    if (at < 0 || at >= size) return -1;
    const std::int32_t room = std::min(size - at, kFontListNameBuffer);
    const void* end = std::memchr(bytes + at, 0, static_cast<std::size_t>(room));
    return end ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - (bytes + at)) : -1;
}
// The length of a caller's name, or -1 past a 256-byte buffer.
std::int32_t BufferLength(const char* name) {
    const void* end = std::memchr(name, 0, kFontListNameBuffer);
    return end ? static_cast<std::int32_t>(static_cast<const char*>(end) - name) : -1;
}

struct FontEntry {
    std::int16_t id = 0;
    char first[kFontListNameBuffer] = {};
    char second[kFontListNameBuffer] = {};
};

// ---- EPS plates -------------------------------------------------------------------

// The reader's custom colour names as {16-bit count, the NUL-terminated
// names}; only a count of 0 without names.
Handle CountedNames(Handle names) {
    const std::vector<std::string> list = EpsListStrings(names);
    std::string bytes(2, '\0');
    for (const std::string& name : list) bytes += name + '\0';
    const auto count = static_cast<std::int16_t>(std::min<std::size_t>(list.size(), 32767));
    std::memcpy(bytes.data(), &count, 2);
    Handle out = kNoHandle;
    CopyBytesToNewHandle(bytes.data(), &out, static_cast<std::int32_t>(bytes.size()));
    return out;
}

constexpr std::int32_t kEpsPlateBytes = 240;

// One byte per colour id: the process plates the file marks, and the
// colours its plates name.
Handle PlateBytes(const EpsInfoRecord& info) {
    const Handle plates = AllocateHandleClear(kEpsPlateBytes);
    auto* bytes = DerefHandleAs<std::uint8_t>(plates);
    if (!bytes) return kNoHandle;
    const std::uint8_t process = static_cast<std::uint8_t>(info.flags >> 8);
    if (process & 0x04) bytes[5] = 1;
    if (process & 0x08) bytes[6] = 1;
    if (process & 0x10) bytes[7] = 1;
    if (process & 0x20) bytes[1] = 1;
    if (info.plateEntries != kNoHandle && CurrentDocument)
        for (const EpsPlateEntry& plate : EpsPlateEntries(info)) {
            const ColorId id = FindColorByName(CurrentDocument->colorList, plate.plateName, 0);
            if ((id & kColorIdEndBit) || id >= kEpsPlateBytes) continue;
            // A process colour's plate is the document's ink of that process colour.
            const ColorId ink = MapProcessColorId(CurrentDocument->colorList, id);
            if (ink < kEpsPlateBytes) DerefHandleAs<std::uint8_t>(plates)[ink] = 1;
        }
    return plates;
}

// The first DCS plate file that could not be found: its colour id + 1, or
// 0xFFFF when its plate names no colour; 0 when all are there.
std::uint16_t MissingPlateFile(PictureBoxRecord* box, EpsInfoRecord* info) {
    std::vector<EpsPlateEntry> plates = EpsPlateEntries(*info);
    if (plates.empty() || plates[0].start != 0 || plates[0].end != 0) return 0;
    ResolveEpsPlateFiles(box, info);
    for (const EpsPlateEntry& plate : EpsPlateEntries(*info)) {
        if (plate.error == 0) continue;
        const ColorId id = CurrentDocument ? FindColorByName(CurrentDocument->colorList, plate.plateName, 0) : kColorIdEndBit;
        return (id & kColorIdEndBit) ? 0xFFFF : static_cast<std::uint16_t>(id + 1);
    }
    return 0;
}

// ---- Slot routines ----------------------------------------------------------------

std::uint32_t PrintWithPublishedSettingsSlot(Arg settings, Arg range) {
    return PrintWithPublishedSettings(At<const std::uint8_t*>(settings), At<const std::uint8_t*>(range)) ? 1 : 0;
}
std::uint32_t ReadEpsPlatesSlot(Arg flags, Arg missingPlate, Arg names, Arg plates, Arg word) {
    return static_cast<std::uint32_t>(ReadEpsPlates(static_cast<std::uint16_t>(flags), At<std::uint16_t*>(missingPlate),
                                                    At<Handle*>(names), At<Handle*>(plates), At<std::uint32_t*>(word)));
}
void OutputOptionsBlockSlot(Arg variable, Arg mode) {
    OutputOptionsBlock(At<Handle*>(variable), static_cast<std::int32_t>(mode));
}
std::uint32_t CopyFontListEntrySlot(Arg list, Arg id, Arg first, Arg second, Arg offset, Arg direction) {
    return CopyFontListEntry(static_cast<Handle>(list), At<std::int16_t*>(id), At<char*>(first), At<char*>(second),
                             At<std::int32_t*>(offset), static_cast<std::int32_t>(direction))
               ? 1
               : 0;
}
std::uint32_t LookupFontInListSlot(Arg id, Arg name, Arg mode, Arg list) {
    return LookupFontInList(At<std::int16_t*>(id), At<char*>(name), static_cast<std::int32_t>(mode),
                            static_cast<Handle>(list))
               ? 1
               : 0;
}
std::uint32_t CopyFontListRecordSlot(Arg list, Arg records, Arg record, Arg first, Arg second, Arg offset, Arg mode) {
    return CopyFontListRecord(static_cast<Handle>(list), static_cast<Handle>(records), At<std::uint8_t*>(record),
                              At<char*>(first), At<char*>(second), At<std::int32_t*>(offset),
                              static_cast<std::int32_t>(mode))
               ? 1
               : 0;
}
std::uint32_t SendMessageToModuleSlot(Arg creator, Arg first, Arg second, Arg answer) {
    return SendMessageToModule(static_cast<std::uint32_t>(creator), static_cast<std::uint32_t>(first),
                               static_cast<std::uint32_t>(second), At<std::uint16_t*>(answer))
               ? 1
               : 0;
}
// The published tool number of the slot taken, 0 when none is.
std::uint32_t RegisterOlderPluginToolSlot(Arg id, Arg, Arg olderPicture, Arg secondPicture, Arg) {
    const std::uint32_t tool = RegisterOlderPluginItemType(
        static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(olderPicture), static_cast<std::uint32_t>(secondPicture));
    return tool == 0 ? 0 : static_cast<std::uint16_t>(PublishToolNumber(static_cast<std::int16_t>(tool)));
}
// State 0 shows the shared string buffer's text enabled, 1 empties and
// disables the item, any other state shows the text disabled.
void SetModuleDialogItemTextSlot(Arg dialog, Arg item, Arg state) {
    const auto window = static_cast<sys::WindowHandle>(dialog);
    const auto id = static_cast<std::uint32_t>(item);
    const auto mode = static_cast<std::int32_t>(state);
    sys::SetDialogItemText(window, id, mode == 1 ? "" : GetSharedMeasurementText());
    if (const sys::WindowHandle control = sys::GetDialogItem(window, id)) sys::EnableWindow(control, mode == 0);
}
// The host's own writer of callback 327, which a module's procedure may
// take the slot's place of.
std::uint32_t WriteModuleFileSlot(Arg reference, Arg count, Arg buffer) {
    WriteFileDataRecord record{{static_cast<std::uint32_t>(kCallbackWriteFileData), 0},
                               static_cast<std::int16_t>(reference), 0, At<std::int32_t*>(count),
                               At<const void*>(buffer)};
    if (record.count == nullptr) return static_cast<std::uint16_t>(kErrorBadPublishedRecord);
    WriteFileDataHandler(&record);
    return static_cast<std::uint16_t>(record.result);
}
std::uint32_t GetPublishedGuideListSlot(Arg number, Arg spread) {
    return GetPublishedGuideList(static_cast<std::int16_t>(number), static_cast<std::int16_t>(spread));
}
std::uint32_t SetStyleSheetFromPublishedSlot(Arg index, Arg record, Arg table) {
    return SetStyleSheetFromPublished(static_cast<std::int16_t>(index), At<const std::uint8_t*>(record),
                                      static_cast<Handle>(table));
}
// The text service without the trap amount (0).
std::uint32_t WritePsFontTextSlot(Arg font, Arg face, Arg hSize, Arg vSize, Arg ss, Arg trapInUse) {
    return WritePsFontTextEntry(static_cast<std::int16_t>(font), static_cast<std::int16_t>(face),
                                static_cast<Fixed>(hSize), static_cast<Fixed>(vSize), static_cast<std::int32_t>(ss),
                                static_cast<std::int32_t>(trapInUse), 0)
               ? 1
               : 0;
}
// A module's font list (kind 1) has no script byte and spare byte after an
// entry's id: the fonts are activated from the program's form of it.
void AddFontsToDocumentSlot(Arg list, Arg kind) {
    const auto form = static_cast<std::int16_t>(kind);
    const auto moduleList = static_cast<Handle>(list);
    if (form != 1) {
        ActivateDocumentFonts(moduleList, form);
        return;
    }
    std::int32_t size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandleWithSize(moduleList, &size));
    if (!bytes || size < 2) return;
    const std::int16_t count = Get<std::int16_t>(bytes, 0);
    Handle names = NewFontNameList();
    if (names == kNoHandle) return;
    std::int16_t taken = 0;
    std::int32_t offset = 2;
    for (FontEntry entry; taken < count; ++taken) {
        // An entry that does not lie in the handle ends the list.
        if (!CopyFontListEntry(moduleList, &entry.id, entry.first, entry.second, &offset, 1)) break;
        FontNameEntry named;
        named.id = entry.id;
        std::memcpy(named.familyName, entry.first, sizeof entry.first);
        std::memcpy(named.postScriptName, entry.second, sizeof entry.second);
        if (AppendFontEntry(names, named) != 0) break;
    }
    SetFontListCount(names, taken);
    ActivateDocumentFonts(names, 1);
    FreeHandle(names);
}
void ClearBytesSlot(Arg pointer, Arg count) {
    const auto n = static_cast<std::int32_t>(count);
    if (pointer != 0 && n > 0) std::memset(At<void*>(pointer), 0, static_cast<std::size_t>(n));
}
void LegacyClearOutputsSlot(Arg, Arg word, Arg byte, Arg) {
    if (word != 0) {
        const std::uint32_t zero = 0;
        std::memcpy(At<void*>(word), &zero, sizeof zero);
    }
    if (byte != 0) *At<std::uint8_t*>(byte) = 0;
}

template <typename F>
HostSlotRoutine Routine(F* function) {
    return reinterpret_cast<HostSlotRoutine>(function);
}

// The program's font list, read by number.
std::uint32_t GetFontNameListEntry(Handle* out) {
    if (!out) return kFrameworkNullResult;
    *out = GetInstalledFontNameList();
    return 0;
}

// The port of the document being printed, 0 outside a job.
std::uint32_t GetPrintPortEntry(std::uintptr_t* out) {
    if (!out) return kFrameworkNullResult;
    *out = reinterpret_cast<std::uintptr_t>(GetPrintDocumentState().port);
    return 0;
}

}  // namespace

void RegisterServiceSlotNumbers() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {968, HostAddress<&AcquireKernTable>()},
        {969, HostAddress<&ReleaseKernTable>()},
        {973, HostAddress<&GetFontTrackRecord>()},
        {974, HostAddress<&SetFontTrackRecord>()},
        {989, HostAddress<&GetFontNameListEntry>()},
        {1464, HostAddress<&GetPrintPortEntry>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}

bool PrintWithPublishedSettings(const std::uint8_t* published, const std::uint8_t* range) {
    PrintSettingsRecord* program = PrintSettings();
    PrintSettingsRecord* block = DocumentPrintBlock();
    if (!published || !range || !program || !block) return false;
    const ModulePrintSettings s = ConvertSettings(published);
    // The stored scale is 100 over the published percentage: 0 has none.
    if (s.scale == 0) return false;
    const Handle text = static_cast<Handle>(Get<std::uint32_t>(range, 14));
    const bool byText = CurrentDocument->masterView == 0;

    const Fixed scale = StoredScale(s.scale);
    ApplySettings(s, scale, *block);
    ApplySettings(s, scale, *program);
    std::uint32_t options = program->jobOptions;
    SetBit(options, 2, Bit(s.flags322, 13));
    program->jobOptions = options;
    program->copies = Get<std::int16_t>(range, 0);

    if (program->pageRanges != kNoHandle) FreeHandle(program->pageRanges);
    program->pageRanges = kNoHandle;
    if (byText) {
        if (text != kNoHandle) program->pageRanges = ParseModulePageRangeText(text);
    } else if (const SpreadRecord* spread = GetSpreadListEntry(CurrentDocument->shownMasterPage - 1)) {
        // A master spread shown prints its own pages.
        const auto first = static_cast<std::int16_t>(spread->firstPageNumber);
        const auto count = static_cast<std::int16_t>(std::max<std::int32_t>(CountSpreadPages(spread), 1));
        program->pageRanges = AllocateHandleClear(4 + static_cast<std::int32_t>(sizeof(PageRange)));
        if (auto* bytes = DerefHandleAs<std::uint8_t>(program->pageRanges)) {
            Put<std::int16_t>(bytes, 0, 1);
            Put<PageRange>(bytes, 4, {first, static_cast<std::int16_t>(first + count - 1)});
        }
    }

    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    UseScreenTable(s, Get<std::int16_t>(range, 10));
    if (HostOptionRecord* options = GetHostOptionRecord(); options && options->cell2) *options->cell2 = 1;
    const bool printed = RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr);
    SetCurrentResourceFile(previous);
    return printed;
}

Handle ParseModulePageRangeText(Handle text) {
    // The characters, copied first: the list may move memory while it grows.
    const std::string characters = RangeTextCharacters(text);
    Handle list = NewPageRangeList();
    if (list == kNoHandle) return kNoHandle;
    // A page text that names no page leaves the pending error as it was.
    const std::int16_t pendingCode = GetPendingErrorCode(), pendingPriority = GetPendingErrorPriority();
    std::string number;
    bool continues = false, refused = false;
    for (std::size_t i = 0; i <= characters.size() && !refused; i++) {
        const bool atEnd = i == characters.size();
        const char c = atEnd ? 0 : characters[i];
        if (!atEnd && c == ' ') continue;
        if (atEnd || c == '-' || c == ',') {
            if (number.empty() && !atEnd) refused = true;
            else if (AddPageRangeEntry(list, number.c_str(), continues, 0) != 0) refused = true;
            continues = c == '-';
            number.clear();
        } else {
            number += c;
        }
    }
    ClearPendingError();
    if (pendingPriority != kNoPendingError) PostPendingError(pendingCode, pendingPriority);
    if (refused) {
        FreeHandle(list);
        return kNoHandle;
    }
    return list;
}

void OutputOptionsBlock(Handle* variable, std::int32_t mode) {
    if (!variable) return;
    if (mode == 0) {
        BuildOutputOptions(variable);
    } else if (*variable == kNoHandle) {
        return;
    } else if (mode == 1) {
        ApplyOutputOptions(*variable);
    } else if (mode == 2) {
        std::int32_t size = 0;
        if (const auto* b = static_cast<const std::uint8_t*>(DerefHandleWithSize(*variable, &size));
            b && size >= kOutputOptionsBlockSize) {
            const Handle name = Get<Handle>(b, 38), record = Get<Handle>(b, 42);
            if (name != kNoHandle) FreeHandle(name);
            if (record != kNoHandle) FreeHandle(record);
        }
        FreeHandle(*variable);
        *variable = kNoHandle;
    }
}

std::int32_t ReadEpsPlates(std::uint16_t flags, std::uint16_t* missingPlate, Handle* names, Handle* plates,
                           std::uint32_t* word) {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box || box->pictureRecord == kNoHandle ||
        GetPictureFileRecordHead(box->pictureRecord).fileType != kPictureTypeEpsf)
        return kErrorNotEpsPicture;
    std::uint16_t mode = flags & ~0x8u;
    if (!names) mode &= ~0x1u;
    if (!plates) mode &= ~0x2u;
    EpsInfoRecord info{};
    const std::int16_t result = ParseEpsHeader(box, mode, &info);
    if (names) *names = CountedNames(info.customColorNames);
    if (plates) *plates = PlateBytes(info);
    if (word) *word = 0;
    if (missingPlate) *missingPlate = result == 0 ? MissingPlateFile(box, &info) : 0;
    // The header reader opens the file and closes it again.
    FreeEpsInfoRecord(&info);
    return result;
}

bool CopyFontListEntry(Handle list, std::int16_t* id, char* first, char* second, std::int32_t* offset,
                       std::int32_t direction) {
    if (!id || !first || !second || !offset) return false;
    std::int32_t size = 0;
    auto* bytes = static_cast<std::uint8_t*>(DerefHandleWithSize(list, &size));
    const std::int32_t at = *offset;
    if (!bytes || at < 0 || at > size - 2) return false;
    if (direction == 1) {
        const std::int32_t a = NameLength(bytes, size, at + 2);
        const std::int32_t b = a < 0 ? -1 : NameLength(bytes, size, at + 3 + a);
        if (b < 0) return false;
        *id = Get<std::int16_t>(bytes, at);
        std::memmove(first, bytes + at + 2, static_cast<std::size_t>(a) + 1);
        std::memmove(second, bytes + at + 3 + a, static_cast<std::size_t>(b) + 1);
        *offset = at + 4 + a + b;
        return true;
    }
    const std::int32_t a = BufferLength(first), b = BufferLength(second);
    if (a < 0 || b < 0 || at + 4 + a + b > size) return false;
    Put<std::int16_t>(bytes, at, *id);
    std::memmove(bytes + at + 2, first, static_cast<std::size_t>(a) + 1);
    std::memmove(bytes + at + 3 + a, second, static_cast<std::size_t>(b) + 1);
    *offset = at + 4 + a + b;
    return true;
}

bool LookupFontInList(std::int16_t* id, char* name, std::int32_t mode, Handle list) {
    if (!id || !name) return false;
    if (list == kNoHandle) return LookupFontName(id, name, mode, kNoHandle) != 0;
    if (mode < 1 || mode > 7 || BufferLength(name) < 0) return false;
    std::int32_t size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandleWithSize(list, &size));
    if (!bytes || size < 2) return false;
    const std::int16_t count = Get<std::int16_t>(bytes, 0);
    std::int32_t offset = 2;
    const std::string wanted(name);
    for (std::int16_t i = 0; i < count; i++) {
        FontEntry entry;
        if (!CopyFontListEntry(list, &entry.id, entry.first, entry.second, &offset, 1)) return false;
        const auto copy = [&](const char* from) { std::memcpy(name, from, std::strlen(from) + 1); };
        if ((mode == 4 || mode == 5) && entry.id == *id) {
            copy(mode == 4 || entry.second[0] == 0 ? entry.first : entry.second);
            return true;
        }
        if ((mode == 2 || mode == 3) && wanted == entry.second) {
            *id = entry.id;
            return true;
        }
        if ((mode == 1 || mode == 3) && wanted == entry.first) {
            *id = entry.id;
            return true;
        }
        if (mode == 6 && wanted == entry.first) {
            if (entry.second[0] == 0) return false;
            copy(entry.second);
            *id = entry.id;
            return true;
        }
        if (mode == 7 && wanted == entry.second) {
            if (entry.first[0] == 0) return false;
            copy(entry.first);
            *id = entry.id;
            return true;
        }
    }
    return false;
}

bool CopyFontListRecord(Handle list, Handle records, std::uint8_t* record, char* first, char* second,
                        std::int32_t* offset, std::int32_t mode) {
    if (!record || !first || !second) return false;
    char* strings[3];
    for (int i = 0; i < 3; i++) strings[i] = Get<char*>(record, kFontRecordHeadSize + 8 * i);
    if (!strings[0] || !strings[1] || !strings[2]) return false;
    if (mode == 2) {
        std::int32_t lengths[3];
        for (int i = 0; i < 3; i++)
            if ((lengths[i] = BufferLength(strings[i])) < 0) return false;
        const std::int32_t a = BufferLength(first), b = BufferLength(second);
        const std::int32_t listSize = GetHandleSize(list), recordsSize = GetHandleSize(records);
        if (a < 0 || b < 0 || list == kNoHandle || records == kNoHandle || listSize < 0 || recordsSize < 0)
            return false;
        const std::int32_t recordsGrowth = lengths[0] + lengths[1] + lengths[2] + 17;
        if (!ResizeHandle(records, recordsSize + recordsGrowth)) return false;
        if (!ResizeHandle(list, listSize + a + b + 6)) {
            ResizeHandle(records, recordsSize);
            return false;
        }
        Put<std::int32_t>(record, 2, listSize);
        auto* to = DerefHandleAs<std::uint8_t>(records) + recordsSize;
        std::memcpy(to, record, kFontRecordHeadSize);
        to += kFontRecordHeadSize;
        for (int i = 0; i < 3; i++) {
            std::memcpy(to, strings[i], static_cast<std::size_t>(lengths[i]) + 1);
            to += lengths[i] + 1;
        }
        // The entry takes four bytes besides its names; the two more the
        // list grows by stay 0.
        std::memset(DerefHandleAs<std::uint8_t>(list) + listSize + a + b + 4, 0, 2);
        std::int16_t id = Get<std::int16_t>(record, 0);
        std::int32_t at = listSize;
        return CopyFontListEntry(list, &id, first, second, &at, 2);
    }
    if (mode != 1 || !offset) return false;
    std::int32_t size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandleWithSize(records, &size));
    const std::int32_t at = *offset;
    if (!bytes || at < 0 || at > size - kFontRecordHeadSize) return false;
    std::int32_t lengths[3], from = at + kFontRecordHeadSize;
    for (int i = 0; i < 3; i++) {
        if ((lengths[i] = NameLength(bytes, size, from)) < 0) return false;
        from += lengths[i] + 1;
    }
    // The entry of the record, read before anything changes.
    FontEntry entry;
    std::int32_t entryAt = Get<std::int32_t>(bytes, at + 2);
    if (!CopyFontListEntry(list, &entry.id, entry.first, entry.second, &entryAt, 1)) return false;
    std::memcpy(record, bytes + at, kFontRecordHeadSize);
    from = at + kFontRecordHeadSize;
    for (int i = 0; i < 3; i++) {
        std::memcpy(strings[i], bytes + from, static_cast<std::size_t>(lengths[i]) + 1);
        from += lengths[i] + 1;
    }
    *offset = from;
    std::memcpy(first, entry.first, std::strlen(entry.first) + 1);
    std::memcpy(second, entry.second, std::strlen(entry.second) + 1);
    return true;
}

bool SendMessageToModule(std::uint32_t creator, std::uint32_t first, std::uint32_t second, std::uint16_t* answer) {
    const std::uint16_t slot = FindModuleByCreator(creator);
    ModuleRecord* module = slot == kNoModule ? nullptr : GetModuleRecord(static_cast<std::int16_t>(slot));
    if (!module) return false;
    std::uint16_t result = kModuleMessageUnheard;
    if (module->kind == kModuleKindOlder) {
        HostCallbackRecord* record = GetHostCallbackRecord();
        if (record && (module->messageMask & kOlderClassModuleMessage)) {
            // The calling module's answer field and index come back after
            // the message.
            const std::int16_t outerAnswer = record->call66;
            const std::int16_t caller = GetCurrentModuleIndex();
            SetCurrentModuleIndex(static_cast<std::int16_t>(slot));
            CallOlderModule(static_cast<std::int16_t>(slot), kOlderClassModuleMessage, first, second);
            SetCurrentModuleIndex(caller);
            result = static_cast<std::uint16_t>(record->call66);
            record->call66 = outerAnswer;
        }
    } else {
        result = SendModuleMessage(creator, first, second) == 0 ? 0 : kModuleMessageUnheard;
    }
    if (answer) *answer = result;
    return true;
}

Handle GetPublishedGuideList(std::int32_t number, std::int32_t spread) {
    if (!HostDocumentIsOpen() || number < 0 || number > 0xFFFF) return kNoHandle;
    const GuideCopyKey key{static_cast<std::uint16_t>(number), CurrentDocument->masterView,
                           static_cast<std::uint8_t>(spread != 0 ? 1 : 0)};
    const void* cell = GetPublishedCopy(kCopyGuideList, &key);
    return cell ? Get<Handle>(static_cast<const std::uint8_t*>(cell), 0) : kNoHandle;
}

std::uint8_t SetStyleSheetFromPublished(std::int32_t index, const std::uint8_t* record, Handle table) {
    if (!record || !HostDocumentIsOpen() || index < 0 || index > kMostPublishedStyleIndex) return 0;
    // Only the document's own table is written: a table of the module's
    // would hold tab list handles freed on its behalf.
    if (table != kNoHandle && table != CurrentDocument->paragraphStyles) return 0;
    // The record's state first (the current document and style, the tab
    // list), then what the module changed in the copies it holds.
    ApplyRecordStateToHost();
    WriteBackPublishedCopies(kCopyStyleSheet);
    const std::uint32_t written = WritePublishedStyleSheet(static_cast<std::uint16_t>(index), record);
    RefreshPublishedCopies(kCopyStyleSheet);
    return static_cast<std::uint8_t>(written);
}

HostSlotRoutine ServiceSlotRoutine(const char* name) {
    if (!name) return 0;
    struct Built {
        const char* name;
        HostSlotRoutine routine;
    };
    static const Built built[] = {
        {"PrintWithPublishedSettings", Routine(&PrintWithPublishedSettingsSlot)},
        {"OutputOptionsBlock", Routine(&OutputOptionsBlockSlot)},
        {"ReadEpsPlates", Routine(&ReadEpsPlatesSlot)},
        {"CopyFontListEntry", Routine(&CopyFontListEntrySlot)},
        {"LookupFontInList", Routine(&LookupFontInListSlot)},
        {"CopyFontListRecord", Routine(&CopyFontListRecordSlot)},
        {"SendMessageToModule", Routine(&SendMessageToModuleSlot)},
        {"RegisterOlderPluginTool", Routine(&RegisterOlderPluginToolSlot)},
        {"SetModuleDialogItemText", Routine(&SetModuleDialogItemTextSlot)},
        {"WriteModuleFile", Routine(&WriteModuleFileSlot)},
        {"ClearBytes", Routine(&ClearBytesSlot)},
        {"LegacyClearOutputs", Routine(&LegacyClearOutputsSlot)},
        {"GetPublishedGuideList", Routine(&GetPublishedGuideListSlot)},
        {"SetStyleSheetFromPublished", Routine(&SetStyleSheetFromPublishedSlot)},
        {"WritePsFontText", Routine(&WritePsFontTextSlot)},
        {"AddFontsToDocument", Routine(&AddFontsToDocumentSlot)},
    };
    for (const Built& b : built)
        if (std::strcmp(b.name, name) == 0) return b.routine;
    return 0;
}
