#include "plugins/host_callback_record.h"

#include "model/published_text_records.h"
#include "plugins/older_interface_bridge.h"
#include "plugins/older_area_slots.h"
#include "plugins/older_interface_thunks.h"
#include "plugins/older_service_slots.h"
#include "plugins/record_slot_adapters.h"
#include "files/text/rtf_reader.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "colour/colour_helpers.h"
#include "colour/colour_info.h"
#include "editing/master_view.h"
#include "files/document/document_file.h"
#include "files/file_kinds.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_handles.h"
#include "print/collect_output.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/item_transfer.h"
#include "model/layout_palette.h"
#include "model/master_links.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/table_grid.h"
#include "model/view_state.h"
#include "pictures/item_offscreen.h"
#include "plugins/box_record_services.h"
#include "plugins/document_entries.h"
#include "plugins/numbered_document_operations.h"
#include "plugins/document_stream_hooks.h"
#include "plugins/hj_entries.h"
#include "plugins/numbered_colour_operations.h"
#include "plugins/numbered_platform_operations.h"
#include "plugins/hyphenation_services.h"
#include "plugins/item_entries.h"
#include "plugins/numbered_service_operations.h"
#include "plugins/numbered_text_state_operations.h"
#include "plugins/plugin_tools.h"
#include "plugins/preference_blocks.h"
#include "plugins/text_services.h"
#include "pictures/picture_box.h"
#include "pictures/picture_import.h"
#include "pictures/raster_source.h"
#include "platform/fixed.h"
#include "platform/folders.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/offscreen.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "platform/string_utils.h"
#include "plugins/host_table_functions.h"
#include "files/host_function_tables.h"
#include "colour/colour_entries.h"
#include "model/page_dialogs.h"
#include "model/tagged_data.h"
#include "editing/selection_marks.h"
#include "plugins/preference_field_entries.h"
#include "typography/apply_style_sheet.h"
#include "model/text_records.h"
#include "files/text/get_text.h"
#include "plugins/published_records.h"
#include "vennar_published_records.h"
#include "plugins/numbered_single_operations.h"
#include "plugins/numbered_file_operations.h"
#include "plugins/numbered_text_operations.h"
#include "plugins/numbered_font_operations.h"
#include "plugins/numbered_dialog_operations.h"
#include "plugins/numbered_platform_entries.h"
#include "plugins/item_copy_records.h"
#include "plugins/published_copies.h"
#include "plugins/module_error_texts.h"
#include "plugins/module_table.h"
#include "plugins/older_item_slots.h"
#include "plugins/service_entries.h"
#include "print/postscript_stream.h"
#include "print/print_job.h"
#include "print/word_group_checksum.h"
#include "shell/auto_save.h"
#include "shell/command_dispatch.h"
#include "shell/document_menus.h"
#include "shell/document_window.h"
#include "shell/mouse_location.h"
#include "shell/snapping.h"
#include "shell/spread_painting.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/window/window.h"
#include "text/character_classes.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_selection_display.h"
#include "typography/kerning_tables.h"
#include "typography/missing_fonts.h"
#include "typography/style_tables.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/file_dialogs.h"
#include "ui/filter_registry.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/preferences_store.h"
#include "ui/progress.h"
#include "ui/text_utilities.h"

namespace {

struct SlotEntry {
    std::uint16_t newOffset;
    std::uint16_t oldOffset;
    std::uint8_t arguments;
    const char* kind;
    std::uint8_t reserved;  // 0 nothing, 1 zero, 2 false, 3 minus one
    const char* name;
};

constexpr SlotEntry kSlots[] = {
#include "plugins/host_callback_slots.inc"
};

// Each slot stands where a routine word may be read in place.
constexpr bool SlotsAligned() {
    for (const SlotEntry& slot : kSlots)
        if (slot.newOffset % alignof(HostSlotRoutine) != 0) return false;
    return true;
}
static_assert(SlotsAligned());

// The record, read by the header's inline accessor.
HostCallbackRecord*& gRecord = host_callback_record_detail::record;
PlatformTable* gPlatform = nullptr;

// Whatever its arguments, a slot without its operation answers 0 and tells
// on the module that called it.
// Not built: the operations of the slots that lead here (ListSlotsNotBuilt).
std::uint32_t SlotNotBuilt() {
    if (ModuleRecord* module = GetModuleRecord(GetCurrentModuleIndex()); module && GetCurrentModuleIndex() > 0)
        module->status = kStatusInvalidFunction;
    return 0;
}
void ReservedNothing() {}
std::uint32_t ReservedZero() { return 0; }
std::uint32_t ReservedMinusOne() { return 0xFFFFFFFF; }

std::uint32_t ParseMeasurementSlot(std::uint32_t unit, std::uint32_t mode, Fixed* outValue, const char* text) {
    const auto code = static_cast<std::int16_t>(unit);
    if ((code / 1000) % 2 != 0)
        return TextToMeasurement(static_cast<std::int16_t>(code - 1000), static_cast<std::int16_t>(mode), outValue, text);
    return SharedTextToMeasurement(code, static_cast<std::int16_t>(mode), outValue);
}

std::uintptr_t FormatMeasurementSlot(std::uint32_t unit, std::uint32_t precision, Fixed value, char* text) {
    bool explicitText = false;
    const auto code = static_cast<std::int16_t>(
        AdaptMeasurementCode(static_cast<std::uint16_t>(unit), static_cast<std::uint16_t>(precision), &explicitText));
    if (explicitText) return reinterpret_cast<std::uintptr_t>(MeasurementToText(code, value, text));
    return static_cast<std::uint32_t>(MeasurementToSharedText(code, value));
}

std::uintptr_t CopyPascalStringSlot(std::uint8_t* destination, const std::uint8_t* source) {
    return reinterpret_cast<std::uintptr_t>(CopyPascalString(destination, source));
}
std::uint32_t ComparePascalStringsSlot(const std::uint8_t* a, const std::uint8_t* b) {
    return static_cast<std::uint32_t>(ComparePascalStrings(a, b));
}
std::uint32_t AlertErrorCodeSlot(std::uint32_t code) {
    return static_cast<std::uint16_t>(AlertErrorCode(static_cast<std::int16_t>(code)));
}
std::uint32_t AlertPendingErrorSlot() { return static_cast<std::uint16_t>(AlertPendingError()); }
std::uint32_t CollectForOutputSlot() { return static_cast<std::uint16_t>(CollectForOutput()); }

// Modules pass every argument as a full register: narrow ones are cut to
// their width here, and answers widen to 32 bits.
using Arg = std::uintptr_t;
std::int16_t Short(Arg value) { return static_cast<std::int16_t>(value); }
Fixed FixedArg(Arg value) { return static_cast<Fixed>(static_cast<std::uint32_t>(value)); }
template <typename T>
T* At(Arg address) {
    return reinterpret_cast<T*>(address);
}

// The module's list pointer, its only argument.
std::uint32_t ChecksumWordGroupsSlot(Arg list) { return ChecksumWordGroups(At<const void>(list)); }

void AppendPascalStringSlot(Arg destination, Arg source) {
    AppendPascalString(At<std::uint8_t>(destination), At<const std::uint8_t>(source));
}
void CopyBytesSlot(Arg source, Arg destination, Arg count) {
    if (static_cast<std::int32_t>(count) > 0)
        MoveBytes(At<const void>(source), At<void>(destination), static_cast<std::int32_t>(count));
}
void SetFixedRectSlot(Arg rect, Arg left, Arg top, Arg right, Arg bottom) {
    SetFixedRect(*At<FixedRect>(rect), FixedArg(left), FixedArg(top), FixedArg(right), FixedArg(bottom));
}
void OffsetFixedRectSlot(Arg rect, Arg dh, Arg dv) { OffsetFixedRect(*At<FixedRect>(rect), FixedArg(dh), FixedArg(dv)); }
void InsetFixedRectSlot(Arg rect, Arg dh, Arg dv) { InsetFixedRect(*At<FixedRect>(rect), FixedArg(dh), FixedArg(dv)); }
std::uint32_t IntersectFixedRectsSlot(Arg a, Arg b, Arg out) {
    return IntersectFixedRects(*At<const FixedRect>(a), *At<const FixedRect>(b), At<FixedRect>(out)) ? 1 : 0;
}
void UnionFixedRectsSlot(Arg a, Arg b, Arg out) {
    UnionFixedRects(*At<const FixedRect>(a), *At<const FixedRect>(b), *At<FixedRect>(out));
}
std::uint32_t EqualFixedRectsSlot(Arg a, Arg b) {
    return EqualFixedRects(*At<const FixedRect>(a), *At<const FixedRect>(b)) ? 1 : 0;
}
std::uint32_t IsFixedRectEmptySlot(Arg rect) { return IsFixedRectEmpty(*At<const FixedRect>(rect)) ? 1 : 0; }
void RoundFixedRectToShortSlot(Arg rect, Arg out) { RoundFixedRectToShort(*At<const FixedRect>(rect), *At<ShortRect>(out)); }
void ConvertShortRectToFixedSlot(Arg rect, Arg out) {
    ConvertShortRectToFixed(*At<const ShortRect>(rect), *At<FixedRect>(out));
}
void ScaleFixedRectSlot(Arg rect, Arg factor) { ScaleFixedRect(*At<FixedRect>(rect), FixedArg(factor)); }

void ClearPendingErrorSlot() { ClearPendingError(); }
std::uint32_t PostPendingErrorSlot(Arg code, Arg priority) { return PostPendingError(Short(code), Short(priority)) ? 1 : 0; }
void SetMessageParamsSlot(Arg unit, Arg flag, Arg p0, Arg p1, Arg p2) {
    SetMessageParams(Short(unit), Short(flag), static_cast<std::intptr_t>(p0), static_cast<std::intptr_t>(p1),
                     static_cast<std::intptr_t>(p2));
}
void PostPendingErrorIfSlot(Arg condition, Arg code, Arg priority) {
    PostPendingErrorIf(static_cast<std::uint32_t>(condition) != 0, Short(code), Short(priority));
}
std::uint32_t CheckValueInRangeSlot(Arg value, Arg minimum, Arg maximum, Arg format, Arg precision, Arg code,
                                    Arg priority) {
    return CheckValueInRange(FixedArg(value), FixedArg(minimum), FixedArg(maximum), Short(format), Short(precision),
                             Short(code), Short(priority))
               ? 1
               : 0;
}
std::uint32_t CheckIntegerInRangeSlot(Arg value, Arg minimum, Arg maximum, Arg format, Arg precision, Arg code,
                                      Arg priority) {
    return CheckIntegerInRange(static_cast<std::int32_t>(value), static_cast<std::int32_t>(minimum),
                               static_cast<std::int32_t>(maximum), Short(format), Short(precision), Short(code),
                               Short(priority))
               ? 1
               : 0;
}

void StripFolderFromPathSlot(Arg path) { StripFolderFromPath(At<char>(path)); }
std::uint32_t CompareLoweredStringsSlot(Arg a, Arg b) {
    return static_cast<std::uint32_t>(CompareLoweredStrings(At<char>(a), At<char>(b)));
}
std::uint32_t SharedTextToMeasurementSlot(Arg unit, Arg mode, Arg value) {
    return SharedTextToMeasurement(Short(unit), Short(mode), At<void>(value)) ? 1 : 0;
}
std::uint32_t TextToMeasurementSlot(Arg unit, Arg mode, Arg value, Arg text) {
    return TextToMeasurement(Short(unit), Short(mode), At<void>(value), At<const char>(text)) ? 1 : 0;
}
std::uint32_t MeasurementToSharedTextSlot(Arg unit, Arg value) {
    return static_cast<std::uint32_t>(MeasurementToSharedText(Short(unit), FixedArg(value)));
}
std::uintptr_t MeasurementToTextSlot(Arg unit, Arg value, Arg text) {
    return reinterpret_cast<std::uintptr_t>(MeasurementToText(Short(unit), FixedArg(value), At<char>(text)));
}

std::uint32_t DisposeHandleAndClearSlot(Arg variable) { return DisposeHandleAndClear(At<Handle>(variable)) ? 1 : 0; }
std::uint32_t CopyHandleDataSlot(Arg source, Arg destination) {
    return static_cast<std::uint16_t>(
        CopyHandleData(static_cast<Handle>(source), static_cast<Handle>(destination)));
}
std::uint32_t FixedPolygonToShortPolygonSlot(Arg polygon) { return FixedPolygonToShortPolygon(static_cast<Handle>(polygon)); }
void OffsetPolygonSlot(Arg polygon, Arg dh, Arg dv) { OffsetPolygon(static_cast<Handle>(polygon), Short(dh), Short(dv)); }

// The auto-save slot fixes the operation's second argument at 0.
std::uint32_t AutoSaveDocumentSlot(Arg slot) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(AutoSaveDocument(Short(slot), 0)));
}

// The platform table's pointer and resource operations.
std::uintptr_t AllocatePointerEntry(Arg size) {
    return reinterpret_cast<std::uintptr_t>(AllocatePointer(static_cast<std::int32_t>(size)));
}
std::uintptr_t AllocatePointerClearEntry(Arg size) {
    return reinterpret_cast<std::uintptr_t>(AllocatePointerClear(static_cast<std::int32_t>(size)));
}
std::uint32_t FreePointerEntry(Arg address) { return FreePointer(At<void>(address)) ? 1 : 0; }
std::uint32_t GetPointerSizeEntry(Arg address) { return static_cast<std::uint32_t>(GetPointerSize(At<const void>(address))); }
void SetPointerSizeEntry(Arg address, Arg size) { SetPointerSize(At<void>(address), static_cast<std::int32_t>(size)); }
std::uint32_t CloneHandleInPlaceEntry(Arg variable) {
    return static_cast<std::uint16_t>(CloneHandleInPlace(At<Handle>(variable)));
}
void MakeHandlePurgeableEntry(Arg handle) { MakeHandlePurgeable(static_cast<Handle>(handle)); }
void MakeHandleUnpurgeableEntry(Arg handle) { MakeHandleUnpurgeable(static_cast<Handle>(handle)); }
std::uint32_t GetHandleStateEntry(Arg handle) { return GetHandleState(static_cast<Handle>(handle)); }
std::uint32_t SetHandleStateEntry(Arg handle, Arg state) {
    return static_cast<std::uint32_t>(SetHandleState(static_cast<Handle>(handle), static_cast<std::uint8_t>(state)));
}
std::uint32_t CopyBytesToNewHandleEntry(Arg source, Arg out, Arg size) {
    return static_cast<std::uint16_t>(
        CopyBytesToNewHandle(At<const void>(source), At<Handle>(out), static_cast<std::int32_t>(size)));
}
std::uint32_t GetResourceErrorEntry() { return static_cast<std::uint16_t>(GetResourceError()); }
std::uint32_t CloseResourceFileEntry(Arg reference) {
    return static_cast<std::uint16_t>(CloseResourceFile(Short(reference)));
}
std::uint32_t GetCurrentResourceFileEntry() { return static_cast<std::uint16_t>(GetCurrentResourceFile()); }
void SetCurrentResourceFileEntry(Arg reference) { SetCurrentResourceFile(Short(reference)); }
std::uint32_t GetResourceHomeFileEntry(Arg handle) {
    return static_cast<std::uint16_t>(GetResourceHomeFile(static_cast<Handle>(handle)));
}
std::uint32_t LoadResourceByTypeEntry(Arg type, Arg id) {
    return LoadResourceByType(static_cast<FourCharCode>(type), Short(id));
}
std::uint32_t LoadResourceFromCurrentFileEntry(Arg type, Arg id) {
    return LoadResourceFromCurrentFile(static_cast<FourCharCode>(type), Short(id));
}
void ReleaseResourceHandleEntry(Arg handle) { ReleaseResourceHandle(static_cast<Handle>(handle)); }
void DetachResourceHandleEntry(Arg handle) { DetachResourceHandle(static_cast<Handle>(handle)); }
std::uint32_t CountResourcesOfTypeEntry(Arg type) {
    return static_cast<std::uint16_t>(CountResourcesOfType(static_cast<FourCharCode>(type)));
}


// A host operation whose arguments are words, pointers and flags is served
// as it stands: each full register is cut to the parameter's width (a flag
// is any non-zero value) and the result widened to a word.
template <typename T>
T FromWord(std::uintptr_t word) {
    if constexpr (std::is_same_v<T, bool>) return static_cast<std::uint32_t>(word) != 0;
    else if constexpr (std::is_pointer_v<T>) return reinterpret_cast<T>(word);
    else {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a slot argument is a word");
        return static_cast<T>(word);
    }
}
template <typename R>
std::uintptr_t ToWord(R result) {
    if constexpr (std::is_same_v<R, bool>) return result ? 1 : 0;
    else if constexpr (std::is_pointer_v<R>) return reinterpret_cast<std::uintptr_t>(result);
    else if constexpr (std::is_signed_v<R>) return static_cast<std::uint32_t>(static_cast<std::int32_t>(result));
    else {
        static_assert(std::is_integral_v<R> || std::is_enum_v<R>, "a slot result is a word");
        return static_cast<std::uintptr_t>(result);
    }
}
template <typename>
using Word = std::uintptr_t;
template <auto F>
struct WordAdapter;
template <typename R, typename... P, R (*F)(P...)>
struct WordAdapter<F> {
    static std::uintptr_t Call(Word<P>... words) {
        if constexpr (std::is_void_v<R>) {
            F(FromWord<P>(words)...);
            return 0;
        } else {
            return ToWord<R>(F(FromWord<P>(words)...));
        }
    }
};

// A slot of kind R: each argument the mask names (bit 0 the first) that is
// the address of a published item copy whose item still exists becomes
// the item's address in the routine's own copy; any other value passes as
// it is, for the operation to judge.
template <auto F, unsigned Mask>
struct ItemAdapter;
template <typename R, typename... P, R (*F)(P...), unsigned Mask>
struct ItemAdapter<F, Mask> {
    static std::uintptr_t Call(Word<P>... words) {
        std::uintptr_t args[] = {words...};
        for (std::size_t i = 0; i < sizeof...(P); i++)
            if (Mask & (1u << i)) ResolveItemReference(&args[i]);
        return Forward(args, std::index_sequence_for<P...>{});
    }
    template <std::size_t... I>
    static std::uintptr_t Forward(const std::uintptr_t* args, std::index_sequence<I...>) {
        return WordAdapter<F>::Call(args[I]...);
    }
};
template <auto F>
using FirstItem = ItemAdapter<F, 1u>;

// The fourth argument is the address of the module's variable holding the
// box: a copy's address there is replaced by the box's in that variable,
// which then receives the box the range ends in.
std::uintptr_t GetTextRangeBoundsSlot(Arg first, Arg last, Arg out, Arg variable) {
    if (variable != 0) {
        std::uintptr_t reference = 0;
        std::memcpy(&reference, reinterpret_cast<const void*>(variable), sizeof reference);
        if (ResolveItemReference(&reference) != 0)
            std::memcpy(reinterpret_cast<void*>(variable), &reference, sizeof reference);
    }
    return WordAdapter<&HostGetTextRangeBounds>::Call(first, last, out, variable);
}

// Kind C text file slots: the module's 72-byte published file record is
// converted as every published one is, then widened into the 264-byte text
// file record that Get Text and Save Text read (the name as converted, the
// rest zero), so nothing is read past the module's record. The slot's own
// handles are freed on every path.
Handle TextFileRecordFromPublished(Handle published, std::int16_t* error) {
    *error = 0;
    const Handle converted = AllocateEmptyHandle();
    if (converted == kNoHandle) {
        *error = static_cast<std::int16_t>(GetMemoryError());
        return kNoHandle;
    }
    *error = CopyFileSpecFromPublished(published, converted);
    Handle record = kNoHandle;
    if (*error == 0) {
        record = AllocateHandleClear(static_cast<std::int32_t>(sizeof(TextFileSpec)));
        if (record == kNoHandle) {
            *error = static_cast<std::int16_t>(GetMemoryError());
        } else {
            PublishedFileSpec from;
            std::memcpy(&from, DerefHandle(converted), sizeof from);
            TextFileSpec to{};
            to.filterIndex = static_cast<std::uint16_t>(from.volume);
            to.folder = static_cast<std::uint16_t>(from.reserved);
            to.directoryId = static_cast<std::uint32_t>(from.directory);
            std::memcpy(to.name, from.name, sizeof from.name);
            to.name[sizeof from.name - 1] = 0;
            std::memcpy(DerefHandle(record), &to, sizeof to);
        }
    }
    FreeHandle(converted);
    return record;
}

template <std::int16_t (*Operation)(Handle, std::uint32_t)>
std::uintptr_t TextFileSlot(Arg published) {
    const auto handle = static_cast<Handle>(published);
    if (handle == kNoHandle) return ToWord(Operation(kNoHandle, 0));
    std::int16_t error = 0;
    const Handle record = TextFileRecordFromPublished(handle, &error);
    if (record == kNoHandle) return ToWord(error != 0 ? error : std::int16_t(kErrorBadPublishedRecord));
    const std::int16_t result = Operation(record, 0);
    FreeHandle(record);
    return ToWord(result);
}

// Kind C colour slot: the colour id is a module's published id.
std::uintptr_t GetColorModelOfIdSlot(Arg list, Arg colour, Arg model) {
    const std::uint16_t id = ColorIdFromPublished(static_cast<std::uint8_t>(colour));
    return WordAdapter<&GetColorModelOfId>::Call(list, id, model);
}

constexpr std::uint16_t kNoStyleNumber = 65534;

// The published copy of a spread of the current view (1 to its count);
// null without a document, for an index out of range or when memory ran
// out.
std::uintptr_t GetPublishedSpreadSlot(Arg index) {
    const auto spread = static_cast<std::int32_t>(index);
    if (!HostDocumentIsOpen() || spread < 1 || spread > CountViewSpreads()) return 0;
    return reinterpret_cast<std::uintptr_t>(
        GetPublishedCopy(kCopyItem, GetSpreadByIndex(static_cast<std::int16_t>(spread))));
}

// A paragraph style sheet number (1 to the count, 0 none, 65534 No Style)
// applied to the current text box's selection, which is redrawn; false
// for no text box or a number the document does not have.
std::uintptr_t ApplyParaStyleToSelectionSlot(Arg number) {
    const auto style = static_cast<std::uint16_t>(number);
    if (!HostDocumentIsOpen() || !AsTextBox(CurrentItem)) return 0;
    if (style != 0 && style != kNoStyleNumber && style > CountStyleSheets(true)) return 0;
    return ApplyParaStyleSheet(style, false, true) ? 1 : 0;
}

// The current item's selection marks drawn: with a non-zero 16-bit value
// only the mark a hit record names {the item, no path, the value as its
// sub-path, point 65535, part 2, kind 1}, with 0 all of them.
std::uintptr_t DrawCurrentSelectionMarksSlot(Arg mark) {
    ItemRecord* item = CurrentItem;
    if (!HostDocumentIsOpen() || !item || !IsValidItem(item)) return 0;
    const auto value = static_cast<std::int16_t>(mark);
    if (value == 0) {
        DrawSelectionMarks(nullptr, 1);
        return 0;
    }
    HandleHitRecord hit{};
    hit.item = RefOf(item);
    hit.subPath = value;
    hit.pointIndex = -1;
    hit.part = 2;
    hit.kind = 1;
    DrawSelectionMarks(&hit, 1);
    return 0;
}

// Whether the mouse is on a selection handle of the current item, tested
// with a cleared hit record.
std::uintptr_t HitTestCurrentHandlesSlot() {
    ItemRecord* item = CurrentItem;
    if (!HostDocumentIsOpen() || !item || !IsValidItem(item)) return 0;
    HandleHitRecord hit{};
    return HitTestSelectionHandles(item, &hit) ? 1 : 0;
}

// Tagged data of an item (null: the current item), kept with its story
// when the item is a text box; kTaggedNoObject for what is no live item.
std::uintptr_t SetItemTaggedDataSlot(Arg reference, Arg tag, Arg data) {
    ItemRecord* item = reference != 0 ? ReferencedLiveItem(reference) : CurrentItem;
    if (!HostDocumentIsOpen() || !item || !IsValidItem(item)) return ToWord(kTaggedNoObject);
    const std::int16_t selector = AsTextBox(item) ? kTaggedContent : kTaggedItem;
    return ToWord(SetTaggedData(TaggedItem(item), selector, static_cast<std::uint32_t>(tag), static_cast<Handle>(data)));
}

// A slot served by a numbered host function whose operation is private to
// its file: the number's address, resolved at the call, called with the
// operation's own parameter types (Mask: item arguments as kind R).
template <std::uint32_t Number, unsigned Mask, typename R, typename... P>
struct NumberedSlot {
    static std::uintptr_t Call(Word<P>... words) {
        HostFunctionAddress address = Number;
        if (ResolveHostFunctions(0, &address, 1) != 0 || address == 0) return 0;
        auto* const function = reinterpret_cast<R (*)(P...)>(address);
        if constexpr (sizeof...(P) == 0) {
            return Result(function);
        } else {
            std::uintptr_t args[] = {words...};
            for (std::size_t i = 0; i < sizeof...(P); i++)
                if (Mask & (1u << i)) ResolveItemReference(&args[i]);
            return Forward(function, args, std::index_sequence_for<P...>{});
        }
    }
    static std::uintptr_t Result(R (*function)(P...)) {
        if constexpr (std::is_void_v<R>) {
            function();
            return 0;
        } else {
            return ToWord<R>(function());
        }
    }
    template <std::size_t... I>
    static std::uintptr_t Forward(R (*function)(P...), const std::uintptr_t* args, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            function(FromWord<P>(args[I])...);
            return 0;
        } else {
            return ToWord<R>(function(FromWord<P>(args[I])...));
        }
    }
};

// Slots whose host operation takes fixed values besides the module's.
std::uintptr_t CountColorsSlot() { return ToWord(CountColors(kNoHandle, 0)); }
std::uintptr_t CountStyleSheetsSlot() { return ToWord(CountStyleSheets(true)); }
// A copy of an item's tagged data (its story's for a text box), or null;
// what is no live item is never read.
std::uintptr_t ItemTaggedDataSlot(Arg reference, Arg tag) {
    ItemRecord* item = ReferencedLiveItem(reference);
    if (!item) return 0;
    return ToWord(GetTaggedData(TaggedItem(item), kTaggedStoryOrItem, static_cast<std::uint32_t>(tag)));
}
std::uintptr_t EndToolStateSlot(Arg) {
    EndToolState();
    return 0;
}

// Kind C page and tool slots: the page location of a page number and the
// current tool in their published forms.
std::uintptr_t GetPageLocationSlot(Arg page, Arg out) {
    if (out == 0) return ToWord(kPluginNullResult);
    if (!HostDocumentIsOpen()) return ToWord(kPluginLimitBelowCount);
    PageLocation location{};
    LocatePage(&location, static_cast<std::int16_t>(page), false);
    PublishedPageLocation published{};
    PublishPageLocation(location, &published);
    std::memcpy(reinterpret_cast<void*>(out), &published, sizeof published);
    return 0;
}
std::uintptr_t GetPublishedToolNumberSlot() { return ToWord(PublishToolNumber(CurrentTool)); }
// The tool number alone changes, as the numbered setter changes it.
std::uintptr_t SetCurrentToolNumberSlot(Arg tool) {
    CurrentTool = ToolNumberFromPublished(static_cast<std::int16_t>(tool));
    return 0;
}

// The item commands whose slots pass a value the commands do not take.
std::uintptr_t CommandSendBackwardSlot(Arg) { return ToWord(CommandSendBackward()); }
std::uintptr_t CommandBringForwardSlot(Arg) { return ToWord(CommandBringForward()); }

// The offscreen buffer a module's record holds in its 32-bit field at 38,
// unlocked and then disposed of; a handle that is no buffer of the program
// is left alone by both.
std::uintptr_t DisposeOffscreenRecordSlot(Arg record) {
    if (record == 0) return 0;
    std::uint32_t field = 0;
    std::memcpy(&field, reinterpret_cast<const std::uint8_t*>(record) + 38, sizeof field);
    const auto buffer = static_cast<Handle>(field);
    HostUnlockOffscreenBuffer(buffer);
    HostDisposeOffscreenBuffer(buffer);
    return 0;
}

// The slots that change the current document leave its address in the
// record's per-call area, where the module reads it.
void RefreshRecordDocument() {
    if (gRecord) gRecord->call134 = reinterpret_cast<std::uintptr_t>(CurrentDocument);
}
std::uintptr_t CloseDocWindowSlot(Arg window, Arg code) {
    const std::uintptr_t result = WordAdapter<&CloseDocWindow>::Call(window, code);
    RefreshRecordDocument();
    return result;
}
std::uintptr_t SetCurrentDocumentSlot(Arg slot) {
    WordAdapter<&SetCurrentDocument>::Call(slot);
    RefreshRecordDocument();
    return 0;
}

template <typename F>
HostSlotRoutine Routine(F* function) {
    return reinterpret_cast<HostSlotRoutine>(function);
}

HostSlotRoutine BuiltRoutine(const char* name) {
    if (const HostSlotRoutine item = ItemSlotRoutine(name)) return item;
    if (const HostSlotRoutine service = ServiceSlotRoutine(name)) return service;
    if (const HostSlotRoutine preference = PreferenceSlotRoutine(name)) return preference;
    if (const HostSlotRoutine adapter = RecordSlotAdapter(name)) return adapter;
    struct Built {
        const char* name;
        HostSlotRoutine routine;
    };
    static const Built built[] = {
        {"ParseMeasurement", Routine(&ParseMeasurementSlot)},
        {"FormatMeasurement", Routine(&FormatMeasurementSlot)},
        {"CopyPascalString", Routine(&CopyPascalStringSlot)},
        {"ComparePascalStrings", Routine(&ComparePascalStringsSlot)},
        {"AlertErrorCode", Routine(&AlertErrorCodeSlot)},
        {"AlertPendingError", Routine(&AlertPendingErrorSlot)},
        {"CollectForOutput", Routine(&CollectForOutputSlot)},
        {"RunUsageCheck", Routine(&RunUsageCheck)},
        {"CountFontSlots", Routine(&ChecksumWordGroupsSlot)},
        {"AppendPascalString", Routine(&AppendPascalStringSlot)},
        {"CopyBytes", Routine(&CopyBytesSlot)},
        {"SetFixedRect", Routine(&SetFixedRectSlot)},
        {"OffsetFixedRect", Routine(&OffsetFixedRectSlot)},
        {"InsetFixedRect", Routine(&InsetFixedRectSlot)},
        {"IntersectFixedRects", Routine(&IntersectFixedRectsSlot)},
        {"UnionFixedRects", Routine(&UnionFixedRectsSlot)},
        {"EqualFixedRects", Routine(&EqualFixedRectsSlot)},
        {"IsFixedRectEmpty", Routine(&IsFixedRectEmptySlot)},
        {"RoundFixedRectToShort", Routine(&RoundFixedRectToShortSlot)},
        {"ConvertShortRectToFixed", Routine(&ConvertShortRectToFixedSlot)},
        {"ScaleFixedRect", Routine(&ScaleFixedRectSlot)},
        {"ClearPendingError", Routine(&ClearPendingErrorSlot)},
        {"PostPendingError", Routine(&PostPendingErrorSlot)},
        {"SetMessageParams", Routine(&SetMessageParamsSlot)},
        {"PostPendingErrorIf", Routine(&PostPendingErrorIfSlot)},
        {"CheckValueInRange", Routine(&CheckValueInRangeSlot)},
        {"CheckIntegerInRange", Routine(&CheckIntegerInRangeSlot)},
        {"StripFolderFromPath", Routine(&StripFolderFromPathSlot)},
        {"CompareLoweredStrings", Routine(&CompareLoweredStringsSlot)},
        {"SharedTextToMeasurement", Routine(&SharedTextToMeasurementSlot)},
        {"TextToMeasurement", Routine(&TextToMeasurementSlot)},
        {"MeasurementToSharedText", Routine(&MeasurementToSharedTextSlot)},
        {"MeasurementToText", Routine(&MeasurementToTextSlot)},
        {"DisposeHandleAndClear", Routine(&DisposeHandleAndClearSlot)},
        {"CopyHandleData", Routine(&CopyHandleDataSlot)},
        {"FixedPolygonToShortPolygon", Routine(&FixedPolygonToShortPolygonSlot)},
        {"OffsetPolygon", Routine(&OffsetPolygonSlot)},
        {"ReadItemValueInRange", Routine(&WordAdapter<&ReadItemValueInRange>::Call)},
        {"GetStyledCharAt", Routine(&WordAdapter<&GetStyledCharAt>::Call)},
        {"ReadStoryText", Routine(&WordAdapter<&ReadStoryText>::Call)},
        {"InsertStoryText", Routine(&WordAdapter<&InsertStoryText>::Call)},
        {"ReadStoryTextString", Routine(&WordAdapter<&ReadStoryTextString>::Call)},
        {"ReflowChangedText", Routine(&WordAdapter<&ReflowChangedText>::Call)},
        {"SetSelectionCharAttribute", Routine(&WordAdapter<&SetSelectionCharAttribute>::Call)},
        {"GetCharAdvance", Routine(&WordAdapter<&GetCharAdvance>::Call)},
        {"CloseDocWindow", Routine(&CloseDocWindowSlot)},
        {"FilterDialogCommand", Routine(&WordAdapter<&FilterDialogCommand>::Call)},
        {"SetRadioGroup", Routine(&WordAdapter<&SetRadioGroup>::Call)},
        {"SetCheckBoxState", Routine(&WordAdapter<&SetCheckBoxState>::Call)},
        {"GetDialogTextClean", Routine(&WordAdapter<&GetDialogTextClean>::Call)},
        {"GetDialogMeasurement", Routine(&WordAdapter<&GetDialogMeasurement>::Call)},
        {"SetDialogTextIfChanged", Routine(&WordAdapter<&SetDialogTextIfChanged>::Call)},
        {"SetDialogMeasurement", Routine(&WordAdapter<&SetDialogMeasurement>::Call)},
        {"FillComboBoxFromMenu", Routine(&WordAdapter<&FillComboBoxFromMenu>::Call)},
        {"RebuildColorMenu", Routine(&WordAdapter<&RebuildColorMenu>::Call)},
        {"TruncateTextToWidth", Routine(&WordAdapter<&TruncateTextToWidth>::Call)},
        {"AbbreviatePathToWidth", Routine(&WordAdapter<&AbbreviatePathToWidth>::Call)},
        {"RunAlert", Routine(&WordAdapter<&RunAlert>::Call)},
        {"HandleAlertDialogMessage", Routine(&WordAdapter<&HandleAlertDialogMessage>::Call)},
        {"RunOpenFileDialog", Routine(&WordAdapter<&RunOpenFileDialog>::Call)},
        {"RunSaveFileDialog", Routine(&WordAdapter<&RunSaveFileDialog>::Call)},
        {"OpenFileWithFallback", Routine(&WordAdapter<&OpenFileWithFallback>::Call)},
        {"GetNthColorInfo", Routine(&WordAdapter<&GetNthColorInfo>::Call)},
        {"GetColorInfoByName", Routine(&WordAdapter<&GetColorInfoByName>::Call)},
        {"GetColorInfo", Routine(&WordAdapter<&GetColorInfo>::Call)},
        {"SetDrawingColor", Routine(&WordAdapter<&SetDrawingColor>::Call)},
        {"ResetDrawingColor", Routine(&WordAdapter<&ResetDrawingColor>::Call)},
        {"CountCurrentHjSets", Routine(&WordAdapter<&CountCurrentHjSets>::Call)},
        {"GetDocViewRect", Routine(&WordAdapter<&GetDocViewRect>::Call)},
        {"RebuildStyleSheetMenus", Routine(&WordAdapter<&RebuildStyleSheetMenus>::Call)},
        {"RunPrintCommand", Routine(&WordAdapter<&RunPrintCommand>::Call)},
        {"ScrollToPage", Routine(&WordAdapter<&ScrollToPage>::Call)},
        {"GetLastPageNumber", Routine(&WordAdapter<&GetLastPageNumber>::Call)},
        {"DeletePages", Routine(&WordAdapter<&DeletePages>::Call)},
        {"MovePages", Routine(&WordAdapter<&MovePages>::Call)},
        {"GetSpreadFirstItem", Routine(&WordAdapter<&GetSpreadFirstItem>::Call)},
        {"RegisterTextImportFilter", Routine(&WordAdapter<&RegisterTextImportFilter>::Call)},
        {"IsImportFilterEnabled", Routine(&WordAdapter<&IsImportFilterEnabled>::Call)},
        {"SetupRasterSource", Routine(&WordAdapter<&SetupRasterSource>::Call)},
        {"MarkDocumentModified", Routine(&WordAdapter<&MarkDocumentModified>::Call)},
        {"SetCursorById", Routine(&WordAdapter<&SetCursorById>::Call)},
        {"RecomposeAllText", Routine(&WordAdapter<&RecomposeAllText>::Call)},
        {"WritePsLine", Routine(&WordAdapter<&WritePsLine>::Call)},
        {"WritePsText", Routine(&WordAdapter<&WritePsText>::Call)},
        {"WritePsData", Routine(&WordAdapter<&WritePsData>::Call)},
        {"SetSpreadOrigin", Routine(&WordAdapter<&SetSpreadOrigin>::Call)},
        {"SetCurrentSpreadOrigin", Routine(&WordAdapter<&SetCurrentSpreadOrigin>::Call)},
        {"ResetViewOrigin", Routine(&WordAdapter<&ResetViewOrigin>::Call)},
        {"GetCharAfterSpecialGroup", Routine(&WordAdapter<&GetCharAfterSpecialGroup>::Call)},
        {"ExtractStoryText", Routine(&WordAdapter<&ExtractStoryText>::Call)},
        {"DeleteTextAndPlaceCaret", Routine(&WordAdapter<&DeleteTextAndPlaceCaret>::Call)},
        {"GetSpecialGroupEnd", Routine(&WordAdapter<&GetSpecialGroupEnd>::Call)},
        {"GetSpecialGroupStart", Routine(&WordAdapter<&GetSpecialGroupStart>::Call)},
        {"FindSpecialRun", Routine(&WordAdapter<&FindSpecialRun>::Call)},
        {"FindSpecialRunBoundary", Routine(&WordAdapter<&FindSpecialRunBoundary>::Call)},
        {"LeaveTextBoxContext", Routine(&WordAdapter<&LeaveTextBoxContext>::Call)},
        {"SetCurrentDocument", Routine(&SetCurrentDocumentSlot)},
        {"IsFacingMasterSpread", Routine(&WordAdapter<&IsFacingMasterSpread>::Call)},
        {"GetKernTable", Routine(&WordAdapter<&GetKernTable>::Call)},
        {"AddKernTable", Routine(&WordAdapter<&AddKernTable>::Call)},
        {"ReleaseTextPage", Routine(&WordAdapter<&ReleaseTextPage>::Call)},
        {"GetDocDrawRect", Routine(&WordAdapter<&GetDocDrawRect>::Call)},
        {"LocateSpreadUnderMouse", Routine(&WordAdapter<&LocateSpreadUnderMouse>::Call)},
        {"UpdateProgressBar", Routine(&WordAdapter<&UpdateProgressBar>::Call)},
        {"InvalidateLayoutPalette", Routine(&WordAdapter<&InvalidateLayoutPalette>::Call)},
        {"GetColorRgbById", Routine(&WordAdapter<&GetColorRgbById>::Call)},
        {"CopyFileWithAttributes", Routine(&WordAdapter<&CopyFileWithAttributes>::Call)},
        {"DispatchMenuCommand", Routine(&WordAdapter<&DispatchMenuCommand>::Call)},
        {"DisposeOffscreenBuffer", Routine(&WordAdapter<&HostDisposeOffscreenBuffer>::Call)},
        {"UnlockOffscreenBuffer", Routine(&WordAdapter<&HostUnlockOffscreenBuffer>::Call)},
        {"CollectMatchingFiles", Routine(&WordAdapter<&CollectMatchingFiles>::Call)},
        {"ScalePath", Routine(&WordAdapter<&ScalePath>::Call)},
        {"FindCharRunAt", Routine(&WordAdapter<&FindCharRunAt>::Call)},
        {"FindParaRunAt", Routine(&WordAdapter<&FindParaRunAt>::Call)},
        {"EnableMenuEntry", Routine(&WordAdapter<&EnableMenuEntry>::Call)},
        {"NewOffscreenBuffer", Routine(&WordAdapter<&NewOffscreenBuffer>::Call)},
        {"GetTableGroup", Routine(&WordAdapter<&GetTableGroup>::Call)},
        {"GetTableDims", Routine(&WordAdapter<&GetTableDims>::Call)},
        {"GetTableCell", Routine(&WordAdapter<&GetTableCell>::Call)},
        {"RunMissingFontsDialog", Routine(&WordAdapter<&RunMissingFontsDialog>::Call)},
        {"CheckDocumentFonts", Routine(&WordAdapter<&CheckDocumentFonts>::Call)},
        {"DocumentOpen", Routine(&WordAdapter<&DocumentOpen>::Call)},
        {"SnapCursorToGuides", Routine(&WordAdapter<&SnapCursorToGuides>::Call)},
        {"EndOffscreenPort", Routine(&WordAdapter<&EndOffscreenPort>::Call)},
        {"ReleaseOffscreenDevice", Routine(&WordAdapter<&ReleaseOffscreenDevice>::Call)},
        {"GetItemSpreadIndex", Routine(&WordAdapter<&GetItemSpreadIndex>::Call)},
        {"SetMasterPageView", Routine(&WordAdapter<&SetMasterPageView>::Call)},
        {"ZoomDocumentView", Routine(&WordAdapter<&ZoomDocumentView>::Call)},
        // Kind R: an item argument may be a published copy.
        {"DeleteStoryText", Routine(&FirstItem<&DeleteStoryText>::Call)},
        {"NoteTextChange", Routine(&FirstItem<&NoteTextChange>::Call)},
        {"ScrollItemIntoView", Routine(&FirstItem<&ScrollItemIntoView>::Call)},
        {"SetCurrentItem", Routine(&FirstItem<&SetCurrentItem>::Call)},
        {"InsertPages", Routine(&ItemAdapter<&InsertPages, 0x8u>::Call)},
        {"CopyItemToDocument", Routine(&ItemAdapter<&CheckedCopyItemToDocument, 0xAu>::Call)},
        {"GetNextItem", Routine(&FirstItem<&GetNextItem>::Call)},
        {"GetPreviousItem", Routine(&FirstItem<&GetPreviousItem>::Call)},
        {"GetSpreadLastItem", Routine(&FirstItem<&GetSpreadLastItem>::Call)},
        {"RelinkItemAfter", Routine(&ItemAdapter<&RelinkItemAfter, 0x3u>::Call)},
        {"LinkTextBoxes", Routine(&ItemAdapter<&LinkTextBoxes, 0x3u>::Call)},
        {"UnlinkTextBox", Routine(&FirstItem<&UnlinkTextBox>::Call)},
        {"NewGroupItem", Routine(&FirstItem<&NewGroupItem>::Call)},
        {"AddItemToGroup", Routine(&FirstItem<&AddItemToGroup>::Call)},
        {"RemoveItemFromGroup", Routine(&FirstItem<&RemoveItemFromGroup>::Call)},
        {"DissolveGroup", Routine(&FirstItem<&DissolveGroup>::Call)},
        {"ToggleGroupConstraint", Routine(&FirstItem<&ToggleGroupConstraint>::Call)},
        {"FindAnchorOwnerBox", Routine(&FirstItem<&FindAnchorOwnerBox>::Call)},
        {"GetFirstAnchoredItem", Routine(&FirstItem<&GetFirstAnchoredItem>::Call)},
        {"FindAnchorOffset", Routine(&ItemAdapter<&FindAnchorOffset, 0x2u>::Call)},
        {"FindAnchoredItemAt", Routine(&ItemAdapter<&FindAnchoredItemAt, 0x4u>::Call)},
        {"DisposeItem", Routine(&FirstItem<&DisposeItem>::Call)},
        {"FindItemAtPoint", Routine(&FirstItem<&FindItemAtPoint>::Call)},
        {"EnterTextBoxContext", Routine(&FirstItem<&EnterTextBoxContext>::Call)},
        {"UpdateGroupGeometry", Routine(&FirstItem<&UpdateGroupGeometry>::Call)},
        {"IsItemOffPage", Routine(&FirstItem<&IsItemOffPage>::Call)},
        {"GetBoxContentRect", Routine(&FirstItem<&GetBoxContentRect>::Call)},
        {"DrawItemShape", Routine(&ItemAdapter<&DrawItemShape, 0x2u>::Call)},
        {"IsPictureLocked", Routine(&FirstItem<&IsPictureLocked>::Call)},
        {"InvalidateItem", Routine(&FirstItem<&InvalidateItem>::Call)},
        {"InvalidateItemFrame", Routine(&FirstItem<&InvalidateItemFrame>::Call)},
        {"DrawItem", Routine(&FirstItem<&DrawItem>::Call)},
        {"GetItemBounds", Routine(&FirstItem<&GetItemBounds>::Call)},
        {"GetItemShapeScreenRect", Routine(&FirstItem<&GetItemShapeScreenRect>::Call)},
        {"GetFramePixelWidth", Routine(&FirstItem<&GetFramePixelWidth>::Call)},
        {"RotateItemAboutPoint", Routine(&FirstItem<&RotateItemAboutPoint>::Call)},
        {"RenderItemsOffscreen", Routine(&FirstItem<&RenderItemsOffscreen>::Call)},
        {"InvalidatePictureCaches", Routine(&FirstItem<&InvalidatePictureCaches>::Call)},
        {"GetGroupMember", Routine(&FirstItem<&GetGroupMember>::Call)},
        {"RebuildGroupMembers", Routine(&FirstItem<&RebuildGroupMembers>::Call)},
        {"FindChainBoxAtOffset", Routine(&FirstItem<&FindChainBoxAtOffset>::Call)},
        {"ScrollTextRangeIntoView", Routine(&FirstItem<&ScrollTextRangeIntoView>::Call)},
        {"GetItemScreenRect", Routine(&FirstItem<&GetItemScreenRect>::Call)},
        {"MarkPictureRecentlyUsed", Routine(&FirstItem<&MarkPictureRecentlyUsed>::Call)},
        {"AutoSaveDocument", Routine(&AutoSaveDocumentSlot)},
        {"RegisterErrorText", Routine(&WordAdapter<&RegisterErrorText>::Call)},
        {"AllocateModuleNumber", Routine(&WordAdapter<&AllocateModuleNumber>::Call)},
        {"AllocateMenuCommandId", Routine(&WordAdapter<&AllocateMenuCommandId>::Call)},
        {"AllocatePopupId", Routine(&WordAdapter<&AllocatePopupId>::Call)},
        {"ShrinkFixedRectByTwo", Routine(&WordAdapter<&ShrinkFixedRectByTwo>::Call)},
        {"GrowFixedRectByTwo", Routine(&WordAdapter<&GrowFixedRectByTwo>::Call)},
        {"RegisterOldModuleIdentity", Routine(&WordAdapter<&RegisterOldModuleIdentity>::Call)},
        {"RegisterOldModuleIdentityFromResource", Routine(&WordAdapter<&RegisterOldModuleIdentityFromResource>::Call)},
        {"ReadDocumentBytes", Routine(&ReadDocumentBytesSlot)},
        {"WriteDocumentBytes", Routine(&WriteDocumentBytesSlot)},
        // The operations of their numbered host functions, arguments as they are.
        {"CountOpenDocuments", Routine(&WordAdapter<&CountOpenDocuments>::Call)},
        {"GetTrapValue", Routine(&WordAdapter<&GetTrapValue>::Call)},
        {"LoadDocumentTable", Routine(&WordAdapter<&HostLoadDocumentTable>::Call)},
        {"SendPaletteCallback", Routine(&WordAdapter<&SendPaletteCallback>::Call)},
        {"GetMaxDocuments", Routine(&WordAdapter<&GetMaxDocuments>::Call)},
        {"GetOpenDocumentSlot", Routine(&WordAdapter<&GetOpenDocumentSlot>::Call)},
        {"ClearDocumentChanged", Routine(&WordAdapter<&ClearDocumentChanged>::Call)},
        {"CountGuides", Routine(&WordAdapter<&CountGuidesEntry>::Call)},
        {"DeleteGuide", Routine(&WordAdapter<&DeleteGuide>::Call)},
        {"RegisterFileType", Routine(&WordAdapter<&RegisterFileType>::Call)},
        {"UpdateInsertionCharFormat", Routine(&WordAdapter<static_cast<void (*)()>(&UpdateInsertionCharFormat)>::Call)},
        {"HyphenateWord", Routine(&WordAdapter<&HyphenateWord>::Call)},
        {"OpenExceptionList", Routine(&WordAdapter<&OpenExceptionList>::Call)},
        {"CloseExceptionList", Routine(&WordAdapter<&CloseExceptionList>::Call)},
        {"AddException", Routine(&WordAdapter<&AddException>::Call)},
        {"RemoveException", Routine(&WordAdapter<&RemoveException>::Call)},
        {"CountExceptions", Routine(&WordAdapter<&CountExceptions>::Call)},
        {"GetException", Routine(&WordAdapter<&GetException>::Call)},
        {"DeleteHJRecord", Routine(&WordAdapter<&DeleteHJRecord>::Call)},
        {"ShowMasterPage", Routine(&WordAdapter<&ShowMasterPage>::Call)},
        {"CountMasterSpreads", Routine(&WordAdapter<&CountMasterSpreads>::Call)},
        {"GetMasterPageCount", Routine(&WordAdapter<&GetMasterPageCount>::Call)},
        {"GetSpreadPageNumbers", Routine(&WordAdapter<&GetSpreadPageNumbers>::Call)},
        {"RedrawDocument", Routine(&WordAdapter<&RedrawDocument>::Call)},
        {"GetStoryFormatChanged", Routine(&WordAdapter<&GetStoryFormatChanged>::Call)},
        {"ShowSelection", Routine(&WordAdapter<&ShowSelection>::Call)},
        {"SetSection", Routine(&WordAdapter<&SetSection>::Call)},
        {"GetFontMetric", Routine(&WordAdapter<&GetFontMetric>::Call)},
        {"RegisterFrameStyle", Routine(&WordAdapter<&RegisterFrameStyle>::Call)},
        {"CountLibraryEntries", Routine(&WordAdapter<&CountLibraryEntriesOf>::Call)},
        {"GetLibraryEntryLabel", Routine(&WordAdapter<&GetLibraryEntryLabel>::Call)},
        {"SetLibraryEntryLabel", Routine(&WordAdapter<&SetLibraryEntryLabel>::Call)},
        {"GetCurrentLibrary", Routine(&WordAdapter<&GetCurrentLibrary>::Call)},
        {"IsLibraryOpen", Routine(&WordAdapter<&IsLibraryOpen>::Call)},
        {"SetItemId", Routine(&WordAdapter<&SetItemId>::Call)},
        {"MoveAnchoredItem", Routine(&FirstItem<&MoveAnchoredItem>::Call)},
        {"GetAnchoredItemValue", Routine(&FirstItem<&GetAnchoredItemValue>::Call)},
        {"DeleteAnchoredItem", Routine(&FirstItem<&DeleteAnchoredItem>::Call)},
        {"GetRunaroundValue", Routine(&FirstItem<&GetRunaroundValue>::Call)},
        {"NudgeSelection", Routine(&WordAdapter<&NudgeSelection>::Call)},
        {"GetItemOutsetValue", Routine(&FirstItem<&GetItemOutsetValue>::Call)},
        {"SetItemOutsetValue", Routine(&FirstItem<&SetItemOutsetValue>::Call)},
        {"SetItemRunaroundRecord", Routine(&FirstItem<&SetItemRunaroundRecord>::Call)},
        // The third word is a coordinate, as for the number: it is no item
        // reference and passes as it is.
        {"MoveCurrentItemTo", Routine(&WordAdapter<&MoveCurrentItemTo>::Call)},
        {"GetItemId", Routine(&WordAdapter<&GetItemId>::Call)},
        {"FindItemById", Routine(&WordAdapter<&FindItemById>::Call)},
        // Operations that their numbers serve, reached by the slots of the
        // same names with the same arguments.
        {"InvertTextSelection", Routine(&WordAdapter<&InvertTextSelection>::Call)},
        {"SelectTextRange", Routine(&WordAdapter<&SelectTextRange>::Call)},
        {"RefreshPictureDisplay", Routine(&WordAdapter<&RefreshPictureDisplay>::Call)},
        {"CloseDialogWindow", Routine(&WordAdapter<&HostCloseDialogWindow>::Call)},
        {"FillColorComboBox", Routine(&WordAdapter<&HostFillColorComboBox>::Call)},
        {"DisposeComboBoxItems", Routine(&WordAdapter<&HostDisposeComboBoxItems>::Call)},
        {"ExpandPath", Routine(&WordAdapter<&ExpandPath>::Call)},
        {"ListUsedFonts", Routine(&WordAdapter<&ListUsedFonts>::Call)},
        {"CheckDocumentFontUse", Routine(&WordAdapter<&CheckDocumentFontUseEntry>::Call)},
        {"IsFacingMasterPage", Routine(&WordAdapter<&IsFacingMasterPageEntry>::Call)},
        {"RequestQuit", Routine(&WordAdapter<&RequestQuit>::Call)},
        {"SetGuideColor", Routine(&WordAdapter<&SetGuideColor>::Call)},
        {"CountDocumentSpreads", Routine(&WordAdapter<&CountDocumentSpreads>::Call)},
        {"SpreadPointToPage", Routine(&WordAdapter<&SpreadPointToPage>::Call)},
        {"SpreadRectToPage", Routine(&WordAdapter<&SpreadRectToPage>::Call)},
        {"NewMasterPage", Routine(&WordAdapter<&NewMasterPageEntry>::Call)},
        {"ApplyMasterToPages", Routine(&WordAdapter<&HostApplyMasterToPages>::Call)},
        {"FindTaggedItem", Routine(&WordAdapter<&FindTaggedItem>::Call)},
        {"UngroupCurrentItem", Routine(&WordAdapter<&UngroupCurrentItem>::Call)},
        {"CommandSendToBack", Routine(&WordAdapter<&CommandSendToBack>::Call)},
        {"CommandBringToFront", Routine(&WordAdapter<&CommandBringToFront>::Call)},
        {"NewDocument", Routine(&WordAdapter<&HostNewDocument>::Call)},
        {"GetPictureFormatEntry", Routine(&WordAdapter<&GetPictureFormatEntry>::Call)},
        {"SetPictureFormatEntry", Routine(&WordAdapter<&SetPictureFormatEntry>::Call)},
        {"SetCurrentDocumentFromWindow", Routine(&WordAdapter<&SetCurrentDocumentFromWindow>::Call)},
        {"UpdateDocumentFonts", Routine(&WordAdapter<&UpdateDocumentFontsEntry>::Call)},
        {"GetColorShadeValue", Routine(&WordAdapter<&GetColorShadeValue>::Call)},
        {"StartEpsPage", Routine(&WordAdapter<&StartEpsPageEntry>::Call)},
        {"ConvertRasterPicture", Routine(&WordAdapter<&ConvertRasterPicture>::Call)},
        {"GetRasterPictureInfo", Routine(&WordAdapter<&GetRasterPictureInfo>::Call)},
        {"ReadPictureHeader", Routine(&WordAdapter<&ReadPictureHeader>::Call)},
        {"ReleaseRasterPicture", Routine(&WordAdapter<&ReleaseRasterPicture>::Call)},
        {"CloseOpenPictureFile", Routine(&WordAdapter<&CloseOpenPictureFile>::Call)},
        {"ResetRasterState", Routine(&WordAdapter<&ResetRasterState>::Call)},
        {"ScrollDocumentView", Routine(&WordAdapter<&ScrollDocumentView>::Call)},
        {"GetPageLabelText", Routine(&WordAdapter<&GetPageLabelText>::Call)},
        {"AddStringToResource", Routine(&WordAdapter<&AddStringToResource>::Call)},
        {"RemoveKernTable", Routine(&WordAdapter<&RemoveKernTableEntry>::Call)},
        {"LockKernTable", Routine(&WordAdapter<&AcquireKernTable>::Call)},
        {"UnlockKernTable", Routine(&WordAdapter<&ReleaseKernTable>::Call)},
        {"DeleteSpecialCharacter", Routine(&WordAdapter<&DeleteSpecialCharacter>::Call)},
        {"GetDocumentTable", Routine(&WordAdapter<&GetDocumentTableEntry>::Call)},
        {"SetDocumentTable", Routine(&WordAdapter<&SetDocumentTableEntry>::Call)},
        {"CopyItemsBetweenDocuments", Routine(&WordAdapter<&CopyItemsBetweenDocumentsEntry>::Call)},
        {"OpenLibraryDialog", Routine(&WordAdapter<&OpenLibraryDialog>::Call)},
        {"GetPortWindow", Routine(&WordAdapter<&HostGetPortWindow>::Call)},
        {"CollectFilesOfKinds", Routine(&WordAdapter<&CollectFilesOfKinds>::Call)},
        {"FindSpecialRunEnd", Routine(&WordAdapter<&FindSpecialRunEnd>::Call)},
        {"FindSpecialRunStart", Routine(&WordAdapter<&FindSpecialRunStart>::Call)},
        {"ClosePictureFile", Routine(&WordAdapter<&ClosePictureFile>::Call)},
        {"RebuildFontListAll", Routine(&WordAdapter<&RebuildFontListAll>::Call)},
        {"IsDocumentEditLocked", Routine(&WordAdapter<&IsDocumentEditLocked>::Call)},
        {"SetDocumentEditLocked", Routine(&WordAdapter<&SetDocumentEditLocked>::Call)},
        {"GetHyphenationMethodList", Routine(&WordAdapter<&GetHyphenationMethodList>::Call)},
        {"GetDocumentTitle", Routine(&WordAdapter<&GetDocumentTitle>::Call)},
        {"RegisterFileFilterEx", Routine(&WordAdapter<&HostRegisterFileFilterEx>::Call)},
        {"GetHyphenationMethod", Routine(&WordAdapter<&GetHyphenationMethod>::Call)},
        {"SetHyphenationMethod", Routine(&WordAdapter<&SetHyphenationMethod>::Call)},
        {"GetBackupFolderCopy", Routine(&WordAdapter<&GetBackupFolderCopy>::Call)},
        {"SetBackupFolderData", Routine(&WordAdapter<&SetBackupFolderData>::Call)},
        {"AddItemToLibrary", Routine(&WordAdapter<&AddItemToLibrary>::Call)},
        {"GetMasterPageName", Routine(&WordAdapter<&HostGetMasterPageName>::Call)},
        {"GetDocumentInfo", Routine(&WordAdapter<&GetDocumentInfoEntry>::Call)},
        {"SetSelectionDisplay", Routine(&WordAdapter<&SetSelectionDisplay>::Call)},
        {"RemoveTableCells", Routine(&WordAdapter<&RemoveTableCellsEntry>::Call)},
        {"FindItemByName", Routine(&WordAdapter<&FindItemByName>::Call)},
        {"PurgeSpreadItems", Routine(&WordAdapter<&PurgeSpreadItemsEntry>::Call)},
        {"IsDocumentWindow", Routine(&WordAdapter<&IsDocumentWindow>::Call)},
        {"GetPublishedSpread", Routine(&GetPublishedSpreadSlot)},
        {"CommandSendBackward", Routine(&CommandSendBackwardSlot)},
        {"CommandBringForward", Routine(&CommandBringForwardSlot)},
        {"DisposeOffscreenRecord", Routine(&DisposeOffscreenRecordSlot)},
        {"ScalePointToView", Routine(&NumberedSlot<810, 0, std::uint32_t, const FixedPoint*, FixedPoint*>::Call)},
        {"ScalePointFromView", Routine(&NumberedSlot<811, 0, std::uint32_t, const FixedPoint*, FixedPoint*>::Call)},
        {"GetPageLocation", Routine(&GetPageLocationSlot)},
        {"GetPublishedToolNumber", Routine(&GetPublishedToolNumberSlot)},
        {"SetCurrentToolNumber", Routine(&SetCurrentToolNumberSlot)},
        {"CountColors", Routine(&CountColorsSlot)},
        {"CountStyleSheets", Routine(&CountStyleSheetsSlot)},
        {"GetTaggedData", Routine(&ItemTaggedDataSlot)},
        {"EndToolState", Routine(&EndToolStateSlot)},
        {"GetConstantOne", Routine(&NumberedSlot<1889, 0, std::uint8_t, std::uint32_t>::Call)},
        {"AlwaysTrue", Routine(&NumberedSlot<2515, 0, std::uint32_t, std::uint32_t>::Call)},
        {"GetProgramVersion", Routine(&NumberedSlot<1882, 0, std::uint32_t, std::uint32_t*>::Call)},
        {"GetDuplicateOffset", Routine(&NumberedSlot<1887, 0, void, Fixed*, Fixed*>::Call)},
        {"SetDuplicateOffset", Routine(&NumberedSlot<1888, 0, void, Fixed, Fixed>::Call)},
        {"GetOutputDrawingState", Routine(&NumberedSlot<2043, 0, std::uint32_t>::Call)},
        {"RebuildFontList", Routine(&NumberedSlot<976, 0, std::int16_t>::Call)},
        {"RebuildFontMenus", Routine(&NumberedSlot<770, 0, void, std::int16_t>::Call)},
        {"GetModuleIdentity", Routine(&NumberedSlot<2542, 0, std::uint32_t, std::int32_t, std::uint32_t*,
                                                    std::uint32_t*, std::uint16_t*>::Call)},
        {"GetModuleFieldByCreator", Routine(&NumberedSlot<229, 0, std::int32_t, std::uint32_t>::Call)},
        {"GetItemKindAndShape", Routine(&NumberedSlot<2494, 1u, std::int32_t, ItemRecord*, std::int32_t*>::Call)},
        {"SetItemTaggedData", Routine(&SetItemTaggedDataSlot)},
        {"DrawCurrentSelectionMarks", Routine(&DrawCurrentSelectionMarksSlot)},
        {"HitTestCurrentHandles", Routine(&HitTestCurrentHandlesSlot)},
        {"ApplyParaStyleToSelection", Routine(&ApplyParaStyleToSelectionSlot)},
        // Kind R: the item arguments may be published copies.
        {"GetTextRangeBounds", Routine(&GetTextRangeBoundsSlot)},
        {"GetPictureTransfer", Routine(&FirstItem<&GetPictureTransfer>::Call)},
        {"TestItemPlacement", Routine(&ItemAdapter<&TestItemPlacement, 0x3u>::Call)},
        {"GetPrevChainBox", Routine(&FirstItem<&GetPrevChainBox>::Call)},
        {"GetNextChainBox", Routine(&FirstItem<&GetNextChainBox>::Call)},
        {"GetItemGroup", Routine(&FirstItem<&GetItemGroup>::Call)},
        {"GetGroupMembers", Routine(&FirstItem<&GetGroupMembersEntry>::Call)},
        {"ReadRasterPicture", Routine(&FirstItem<&ReadModuleRasterPicture>::Call)},
        {"MoveItem", Routine(&FirstItem<&MoveItemEntry>::Call)},
        {"GetNextStoryBox", Routine(&FirstItem<&GetNextStoryBox>::Call)},
        {"RedrawItem", Routine(&FirstItem<&RedrawItem>::Call)},
        {"GetBoxSelectionHidden", Routine(&FirstItem<&GetBoxSelectionHidden>::Call)},
        {"SetBoxSelectionHidden", Routine(&FirstItem<&SetBoxSelectionHidden>::Call)},
        {"GetPictureLinkInfo", Routine(&FirstItem<&GetPictureLinkInfo>::Call)},
        {"SetPictureLinkMark", Routine(&FirstItem<&SetPictureLinkMark>::Call)},
        {"GetPictureFileName", Routine(&FirstItem<&GetPictureFileName>::Call)},
        {"GetStorySelectionHidden", Routine(&FirstItem<&GetStorySelectionHidden>::Call)},
        {"SetStorySelectionHidden", Routine(&FirstItem<&SetStorySelectionHidden>::Call)},
        {"InsertPagesNow", Routine(&ItemAdapter<&InsertPagesNow, 0x8u>::Call)},
        {"IsTextBox", Routine(&FirstItem<&IsTextBox>::Call)},
        {"IsPictureBox", Routine(&FirstItem<&IsPictureBox>::Call)},
        {"IsPluginItem", Routine(&FirstItem<&IsPluginItem>::Call)},
        {"IsEmptyBox", Routine(&FirstItem<&IsEmptyBox>::Call)},
        {"IsAnchoredItem", Routine(&FirstItem<&IsAnchoredItem>::Call)},
        {"IsAnchoredBit1Clear", Routine(&FirstItem<&IsAnchoredBit1Clear>::Call)},
        {"IsAnchoredBit1Set", Routine(&FirstItem<&IsAnchoredBit1Set>::Call)},
        {"IsAnchoredBit2Set", Routine(&FirstItem<&IsAnchoredBit2Set>::Call)},
        {"GetAnchoredItemCount", Routine(&FirstItem<&GetAnchoredItemCount>::Call)},
        {"IsValidItem", Routine(&FirstItem<&IsValidItem>::Call)},
        {"SelectTextRanges", Routine(&ItemAdapter<&SelectTextRanges, 0x22u>::Call)},
        {"SetItemName", Routine(&FirstItem<&SetItemName>::Call)},
        {"GetItemName", Routine(&FirstItem<&GetItemName>::Call)},
        {"EnsureItemId", Routine(&FirstItem<&EnsureItemId>::Call)},
        {"PlaceItemOnPage", Routine(&ItemAdapter<&PlaceItemOnPage, 0x4u>::Call)},
        {"ReflowPictureItem", Routine(&FirstItem<&ReflowPictureItem>::Call)},
        // Kind C: the module's records converted first.
        {"ImportIntoCurrentBox", Routine(&TextFileSlot<&ImportIntoBoxToggled>)},
        {"SaveTextOfBox", Routine(&TextFileSlot<&SaveTextCommand>)},
        {"GetColorModelOfId", Routine(&GetColorModelOfIdSlot)},
    };
    for (const Built& b : built)
        if (std::strcmp(b.name, name) == 0) return b.routine;
    if (const HostSlotRoutine area = AreaSlotRoutine(name)) return area;
    return 0;
}

HostSlotRoutine RoutineOf(const SlotEntry& slot) {
    if (std::strcmp(slot.kind, "Z") == 0) {
        switch (slot.reserved) {
            case 1: case 2: return Routine(&ReservedZero);
            case 3: return Routine(&ReservedMinusOne);
            default: return Routine(&ReservedNothing);
        }
    }
    const HostSlotRoutine built = BuiltRoutine(slot.name);
    if (built) return built;
    if (const HostFunctionAddress table = TableSlotAddress(slot.name)) return reinterpret_cast<HostSlotRoutine>(table);
    return Routine(&SlotNotBuilt);
}

void StoreAt(HostCallbackRecord* record, std::size_t offset, const void* value, std::size_t width) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + offset, value, width);
}

// The platform table's entries by their place in the 32-bit form.
void FillPlatformTable(PlatformTable* table) {
    table->instance = GetProgramInstance();
    table->recordSize = static_cast<std::uint16_t>(kHostCallbackRecordSize);
    struct Entry {
        int offset;
        HostSlotRoutine routine;
    };
    const Entry entries[] = {
        {130, Routine(&AllocateHandle)},  {134, Routine(&AllocateHandleClear)}, {138, Routine(&FreeHandle)},
        {142, Routine(&GetHandleSize)},   {146, Routine(&ResizeHandle)},        {154, Routine(&LockHandle)},
        {158, Routine(&UnlockHandle)},    {170, Routine(&GetMemoryError)},      {342, Routine(&FixedMultiply)},
        {346, Routine(&FixedDivide)},     {350, Routine(&FixedRoundToInt)},     {338, Routine(&FixedRatio)},
        {110, Routine(&AllocatePointerEntry)},
        {114, Routine(&AllocatePointerClearEntry)},
        {118, Routine(&FreePointerEntry)},
        {122, Routine(&GetPointerSizeEntry)},
        {126, Routine(&SetPointerSizeEntry)},
        {150, Routine(&CloneHandleInPlaceEntry)},
        {162, Routine(&MakeHandlePurgeableEntry)},
        {166, Routine(&MakeHandleUnpurgeableEntry)},
        {174, Routine(&GetHandleStateEntry)},
        {178, Routine(&SetHandleStateEntry)},
        {182, Routine(&CopyBytesToNewHandleEntry)},
        {186, Routine(&GetResourceErrorEntry)},
        {194, Routine(&CloseResourceFileEntry)},
        {198, Routine(&GetCurrentResourceFileEntry)},
        {202, Routine(&GetResourceHomeFileEntry)},
        {206, Routine(&SetCurrentResourceFileEntry)},
        {230, Routine(&CountResourcesOfTypeEntry)},
        {246, Routine(&LoadResourceByTypeEntry)},
        {250, Routine(&LoadResourceFromCurrentFileEntry)},
        {266, Routine(&ReleaseResourceHandleEntry)},
        {270, Routine(&DetachResourceHandleEntry)},
        {462, Routine(&RtfImportFromMemory)},
        {454, Routine(&WordAdapter<&AppendModuleMenuEntry>::Call)},
        {458, Routine(&WordAdapter<&InsertModuleMenuEntry>::Call)},
        {482, Routine(&WordAdapter<&GetModuleMenu>::Call)},
    };
    for (int offset = 22; offset <= 490; offset += 4) {
        const bool empty = offset == 70 || (offset >= 78 && offset <= 93) || (offset >= 418 && offset <= 433) ||
                           (offset >= 446 && offset <= 453) || offset == 274;
        table->entries[(offset - 22) / 4] = empty ? 0 : Routine(&SlotNotBuilt);
    }
    for (const Entry& e : entries) table->entries[(e.offset - 22) / 4] = e.routine;
}

}  // namespace

std::uint16_t AdaptMeasurementCode(std::uint16_t unit, std::uint16_t precision, bool* explicitText) {
    std::uint16_t base = 0;
    if (unit >= 4000) {
        base = static_cast<std::uint16_t>(unit / 4000 * 4000);
        unit = static_cast<std::uint16_t>(unit % 4000);
    }
    if (unit >= 2000) {
        unit = static_cast<std::uint16_t>(unit - 2000);
        base = static_cast<std::uint16_t>(base + 2000);
    }
    const bool text = unit >= 1000;
    if (text) unit = static_cast<std::uint16_t>(unit - 1000);
    if (precision >= 1000) {
        precision = static_cast<std::uint16_t>(precision - 1000);
        base = static_cast<std::uint16_t>(base + 4096);
    }
    if (precision >= 100) {
        precision = static_cast<std::uint16_t>(precision - 100);
        base = static_cast<std::uint16_t>(base + 4000);
    }
    if (precision != 0) base |= 0x8000;
    if (explicitText) *explicitText = text;
    return static_cast<std::uint16_t>(unit + base);
}

bool InitHostCallbackRecord(HostCallbackRecord* record) {
    if (!record) return false;
    record->interfaceVersion = 14;
    record->call22 = static_cast<std::uint16_t>(GetProgramResourceFile());
    record->call24 = static_cast<std::uint16_t>(GetPreferencesFileReference());
    record->address142 = reinterpret_cast<std::uintptr_t>(&CurrentItem);
    record->address150 = reinterpret_cast<std::uintptr_t>(&GetCurrentEvent());
    record->address154 = reinterpret_cast<std::uintptr_t>(GetSharedMeasurementText());
    record->address158 = reinterpret_cast<std::uintptr_t>(OlderSharedValueCell());
    record->address186 = reinterpret_cast<std::uintptr_t>(OlderStyleNumberCell());
    record->cell202 = 100;
    record->address1808 = reinterpret_cast<std::uintptr_t>(&OpenDocumentWindowCount);
    record->address1812 = reinterpret_cast<std::uintptr_t>(&CurrentDocumentSlot);
    record->address1816 = reinterpret_cast<std::uintptr_t>(&CurrentDocument);
    record->cell2032 = 0;
    record->address198 = reinterpret_cast<std::uintptr_t>(&TextCaretVisible);
    record->address1424 = reinterpret_cast<std::uintptr_t>(&StoryScratchFile);
    record->address2020 = reinterpret_cast<std::uintptr_t>(&PrintDeviceKind());
    record->value2114 = GetScreenDepth() == 1 ? 1 : 0;
    record->value3488 = reinterpret_cast<std::uintptr_t>(GetUpperCaseTable());
    record->value3492 = reinterpret_cast<std::uintptr_t>(GetLowerCaseTable());
    record->value3496 = reinterpret_cast<std::uintptr_t>(GetCharacterClassTable());
    record->value3556 = 0;
    for (const SlotEntry& slot : kSlots) {
        const HostSlotRoutine routine = RoutineOf(slot);
        StoreAt(record, slot.newOffset, &routine, sizeof routine);
    }
    PlatformTable* table = static_cast<PlatformTable*>(std::calloc(1, sizeof(PlatformTable)));
    if (!table) return false;
    FillPlatformTable(table);
    gPlatform = table;
    record->value3596 = reinterpret_cast<std::uintptr_t>(table);
    return true;
}

HostCallbackRecord* CreateHostCallbackRecord() {
    if (gRecord) return gRecord;
    if (!GetHostOptionRecord() && !CreateHostOptionRecord()) return nullptr;
    HostOptionRecord* const options = GetHostOptionRecord();
    auto* record = static_cast<HostCallbackRecord*>(std::calloc(1, sizeof(HostCallbackRecord)));
    if (!record) return nullptr;
    // The published text drawing state block the record names at 2984.
    void* drawingState = std::calloc(1, kPublishedTextDrawingStateSize);
    if (!drawingState || !InitHostCallbackRecord(record)) {
        std::free(drawingState);
        std::free(record);
        return nullptr;
    }
    record->value2984 = reinterpret_cast<std::uintptr_t>(drawingState);
    // The cells move into the record: from now on the host and modules share them there.
    record->cell202 = *options->cell0;
    record->cell1798 = *options->cell1;
    record->cell1202 = *options->cell2;
    record->cell2032 = *options->cell3;
    std::free(options->cell0);
    std::free(options->cell1);
    std::free(options->cell2);
    std::free(options->cell3);
    options->cell0 = &record->cell202;
    options->cell1 = &record->cell1798;
    options->cell2 = &record->cell1202;
    options->cell3 = &record->cell2032;
    gRecord = record;
    // An option record disposed of while the cells are here takes them back first.
    HostOptionHooks hooks;
    hooks.returnCells = &DisposeHostCallbackRecord;
    SetHostOptionHooks(hooks);
    return record;
}

void DisposeHostCallbackRecord() {
    if (!gRecord) return;
    ResetOlderMessageState();
    HostOptionRecord* const options = GetHostOptionRecord();
    if (options) {
        auto* cell0 = static_cast<std::uint16_t*>(std::malloc(2));
        auto* cell1 = static_cast<std::uint16_t*>(std::malloc(2));
        auto* cell2 = static_cast<std::uint8_t*>(std::malloc(1));
        auto* cell3 = static_cast<std::uint8_t*>(std::malloc(1));
        if (cell0) *cell0 = gRecord->cell202;
        if (cell1) *cell1 = gRecord->cell1798;
        if (cell2) *cell2 = gRecord->cell1202;
        if (cell3) *cell3 = gRecord->cell2032;
        options->cell0 = cell0;
        options->cell1 = cell1;
        options->cell2 = cell2;
        options->cell3 = cell3;
    }
    std::free(gPlatform);
    gPlatform = nullptr;
    std::free(reinterpret_cast<void*>(gRecord->value2984));
    std::free(gRecord);
    gRecord = nullptr;
}

namespace host_callback_record_detail {
HostCallbackRecord* record = nullptr;
}  // namespace host_callback_record_detail

std::vector<std::string> ListSlotsNotBuilt() {
    std::vector<std::string> names;
    for (const SlotEntry& slot : kSlots)
        if (std::strcmp(slot.kind, "Z") != 0 && BuiltRoutine(slot.name) == 0 && TableSlotAddress(slot.name) == 0)
            names.emplace_back(slot.name);
    return names;
}
