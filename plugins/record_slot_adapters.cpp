#include "plugins/record_slot_adapters.h"

#include <cstdint>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "colour/colour_conversion.h"
#include "colour/colour_entries.h"
#include "colour/trap_specs.h"
#include "editing/clipboard_document.h"
#include "editing/tab_kinds.h"
#include "files/host_function_tables.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/item_operations.h"
#include "model/page_numbering.h"
#include "model/text_records.h"
#include "platform/fixed.h"
#include "platform/measurement.h"
#include "plugins/document_entries.h"
#include "plugins/host_callback_record.h"
#include "plugins/numbered_text_operations.h"
#include "plugins/preference_field_entries.h"
#include "plugins/published_copies.h"
#include "plugins/published_records.h"
#include "shell/page_field.h"
#include "shell/tool_palette.h"
#include "shell/view_zoom.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_selection.h"
#include "vennar_published_records.h"
#include "ui/filter_registry.h"

namespace {

using Arg = std::uintptr_t;

template <typename T>
T* At(Arg word) {
    return reinterpret_cast<T*>(word);
}
std::uintptr_t Bool(bool value) { return value ? 1 : 0; }
std::uintptr_t Short(std::int16_t value) { return static_cast<std::uint16_t>(value); }

// The live item a kind R word names (a published copy's address or the
// item's own), null for 0 and for what is no live item.
ItemRecord* LiveItem(Arg reference) {
    return reference != 0 ? ReferencedLiveItem(reference) : nullptr;
}

// The story of a live text box a module names, with its length.
Handle TextBoxStory(Arg reference, std::int32_t* length) {
    ItemRecord* item = LiveItem(reference);
    if (!item || !AsTextBox(item)) return kNoHandle;
    const Handle story = GetBoxStory(item);
    if (story != kNoHandle) *length = GetStoryLength(story);
    return story;
}

// ---- Text selection ---------------------------------------------------------

// (out story, out start, out end, out length) of the current text box: the
// operation's item argument is fixed at 0.
std::uintptr_t GetStorySelectionSlot(Arg story, Arg start, Arg end, Arg length) {
    if (!HostDocumentIsOpen()) return 0;
    return Bool(GetStorySelection(nullptr, At<Handle>(story), At<std::int32_t>(start), At<std::int32_t>(end),
                                  At<std::int32_t>(length)));
}

// The same for an item reference (0: the current text box); a reference to
// no live item writes nothing.
std::uintptr_t GetBoxStorySelectionSlot(Arg reference, Arg story, Arg start, Arg end, Arg length) {
    if (!HostDocumentIsOpen()) return 0;
    ItemRecord* item = nullptr;
    if (reference != 0 && !(item = LiveItem(reference))) return 0;
    return Bool(GetStorySelection(item, At<Handle>(story), At<std::int32_t>(start), At<std::int32_t>(end),
                                  At<std::int32_t>(length)));
}

// (story or 0, character): one character inserted at the start of the
// current text box's selection. Only that box's story has the selection
// the slot means; another handle is refused (-50).
std::uintptr_t InsertStoryCharSlot(Arg story, Arg character) {
    constexpr std::int16_t kRefused = -50;
    if (!HostDocumentIsOpen()) return Short(kRefused);
    Handle current = kNoHandle;
    std::int32_t start = 0, end = 0, length = 0;
    if (!GetStorySelection(nullptr, &current, &start, &end, &length) || current == kNoHandle)
        return Short(kRefused);
    if (story != 0 && static_cast<Handle>(story) != current) return Short(kRefused);
    if (start < 0 || start > length) return Short(kRefused);
    return Short(InsertStoryChar(current, start, static_cast<std::uint8_t>(character)));
}

// (text box, start, end): the highlight of a range of the box's story
// inverted; a range outside the story or reversed is refused.
std::uintptr_t InvertTextRangeSlot(Arg reference, Arg first, Arg last) {
    std::int32_t length = 0;
    const Handle story = TextBoxStory(reference, &length);
    const auto start = static_cast<std::int32_t>(first), end = static_cast<std::int32_t>(last);
    if (story == kNoHandle || start < 0 || end < start || end > length) return 0;
    InvertTextRange(story, start, end);
    return 0;
}

// (box or 0 for the current item, offset, out h, out line): the line and
// position of an offset; the operation's found flag is not asked for and
// its at-line-end argument is fixed at 0. The box holding the offset, or 0.
std::uintptr_t LocateTextOffsetSlot(Arg reference, Arg offset, Arg h, Arg line) {
    if (!HostDocumentIsOpen()) return 0;
    ItemRecord* item = nullptr;
    if (reference != 0 && !(item = LiveItem(reference))) return 0;
    TextBoxRecord* found = HostLocateTextOffset(item, static_cast<std::int32_t>(offset), At<Fixed>(h),
                                                At<std::int16_t>(line), nullptr, 0);
    return reinterpret_cast<std::uintptr_t>(found);
}

// ---- View -------------------------------------------------------------------

// (rectangle in whole points, item): the view scrolled so that the
// rectangle on the item's spread shows.
std::uintptr_t ScrollRectIntoViewSlot(Arg rect, Arg reference) {
    ItemRecord* item = LiveItem(reference);
    if (rect == 0 || !item || !HostDocumentIsOpen()) return 0;
    ShortRect copy{};
    std::memcpy(&copy, At<const void>(rect), sizeof copy);
    ScrollRectIntoView(copy, item);
    return 0;
}

// (length in points): pixels at the current view scale.
std::uintptr_t FixedToViewPixelsSlot(Arg value) {
    return Short(FixedToViewPixels(static_cast<Fixed>(static_cast<std::uint32_t>(value)), true));
}

// ---- Tools and item walks -----------------------------------------------------

// (published tool number): the tool made current as a click on its button
// makes it. A number the published numbering does not give is refused (0).
std::uintptr_t SelectToolSlot(Arg published) {
    const auto number = static_cast<std::int16_t>(published);
    if (static_cast<std::uint32_t>(published) > 0x7FFF) return 0;
    const std::int16_t tool = ToolNumberFromPublished(number);
    if (PublishToolNumber(tool) != number) return 0;
    return static_cast<std::uintptr_t>(ChooseTool(tool));
}

// (selector, first, second, procedure): host function 1994 with the
// record's field at 80 as its fifth value.
std::uintptr_t ItemWalkServiceSlot(Arg selector, Arg first, Arg second, Arg procedure) {
    HostFunctionAddress address = 1994;
    const HostCallbackRecord* record = GetHostCallbackRecord();
    if (!record || ResolveHostFunctions(0, &address, 1) != 0 || address == 0) return 0;
    using Service = std::uint32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::uintptr_t, std::uint32_t);
    std::uintptr_t field = 0;
    std::memcpy(&field, reinterpret_cast<const std::uint8_t*>(record) + 80, sizeof field);
    reinterpret_cast<Service>(address)(static_cast<std::int32_t>(selector), static_cast<std::int32_t>(first),
                                       static_cast<std::int32_t>(second), procedure,
                                       static_cast<std::uint32_t>(field));
    return 0;
}

// ---- Windows ----------------------------------------------------------------

sys::WindowHandle LiveWindow(Arg word) {
    const auto window = static_cast<sys::WindowHandle>(word);
    return word <= 0xFFFFFFFFu && window != 0 && sys::IsWindow(window) ? window : 0;
}
// (window, unused): shown in its normal state; the answer is whether it
// was visible before.
std::uintptr_t ShowWindowNormalSlot(Arg word, Arg) {
    const sys::WindowHandle window = LiveWindow(word);
    return window ? Bool(sys::ShowWindow(window, sys::kShowNormal)) : 0;
}
// (window): the keyboard focus; the window that had it, 0 for no window.
std::uintptr_t SetFocusWindowSlot(Arg word) {
    const sys::WindowHandle window = LiveWindow(word);
    return window ? sys::SetFocusWindow(window) : 0;
}
// (window, top-left point packed h low and v high, show command): moved
// there and to the top unless h is 32767, then shown with the command; a
// command outside the platform's 0 to 10 shows nothing and moves nothing.
std::uintptr_t ShowWindowAtSlot(Arg word, Arg point, Arg command) {
    constexpr std::int16_t kKeepPlace = 32767;
    const sys::WindowHandle window = LiveWindow(word);
    const auto show = static_cast<std::int32_t>(command);
    if (!window || show < sys::kShowHide || show > sys::kShowDefault) return 0;
    const auto h = static_cast<std::int16_t>(point & 0xFFFFu);
    const auto v = static_cast<std::int16_t>((point >> 16) & 0xFFFFu);
    if (h != kKeepPlace) sys::SetWindowPosition(window, sys::kInsertTop, h, v, 0, 0, sys::kPosNoSize);
    sys::ShowWindow(window, show);
    return 1;
}
std::uintptr_t GetActiveWindowHandleSlot() { return sys::GetActiveWindow(); }

// ---- File filters -------------------------------------------------------------

// A filter name a module hands in: NUL-terminated within 256 bytes, never
// read past them.
bool UsableName(Arg name) {
    constexpr std::size_t kMostNameBytes = 256;
    return name != 0 && strnlen(At<const char>(name), kMostNameBytes) < kMostNameBytes;
}

// (name, file type[, flags]): an entry of the picture import filters for
// the calling module; the older slot gives no flags (0).
std::uintptr_t RegisterPictureFilterExSlot(Arg name, Arg type, Arg flags) {
    const std::int16_t module = GetCurrentModuleIndex();
    if (module < 0 || !UsableName(name)) return 0;
    return Bool(RegisterPictureImportFilter(module, At<const char>(name), static_cast<FourCharCode>(type),
                                            static_cast<std::uint32_t>(flags)));
}
std::uintptr_t RegisterPictureImportFilterSlot(Arg name, Arg type) {
    return RegisterPictureFilterExSlot(name, type, 0);
}

// (creator, file type, name): a text export entry with flags 0; the
// operation's answer (1 added, -1 renamed, 0 refused).
std::uintptr_t RegisterTextExportFilterSlot(Arg creator, Arg type, Arg name) {
    if (!UsableName(name)) return 0;
    return static_cast<std::uint32_t>(RegisterTextExportFilter(static_cast<FourCharCode>(creator),
                                                               static_cast<FourCharCode>(type), At<const char>(name), 0));
}

// ---- Colours and pages ------------------------------------------------------------

// (colour id): deleted from the current colour list (the default list
// without a document); 0 for an id the list does not hold.
std::uintptr_t DeleteColorSlot(Arg id) {
    if (static_cast<std::uint32_t>(id) > 0xFFFF) return 0;
    return static_cast<std::uint32_t>(DeleteColor(kNoHandle, static_cast<ColorId>(id)));
}

// (three 16-bit components in, three out): HSB to RGB and back; the slot's
// name says the direction.
std::uintptr_t ConvertHsbToRgbSlot(Arg hsb, Arg rgb) {
    if (hsb == 0 || rgb == 0) return 0;
    std::uint16_t in[3], out[3] = {};
    std::memcpy(in, At<const void>(hsb), sizeof in);
    HsbToRgb(in, out);
    std::memcpy(At<void>(rgb), out, sizeof out);
    return 0;
}
std::uintptr_t ConvertRgbToHsbSlot(Arg rgb, Arg hsb) {
    if (rgb == 0 || hsb == 0) return 0;
    std::uint16_t in[3], out[3] = {};
    std::memcpy(in, At<const void>(rgb), sizeof in);
    RgbToHsb(in, out);
    std::memcpy(At<void>(hsb), out, sizeof out);
    return 0;
}

// (object colour, its shade, background colour, its shade): host function
// 2010, the trap engine's default trap between the two colours of the
// current list (the operation's leading list argument fixed at 0).
std::uintptr_t BlendColorsSlot(Arg object, Arg objectShade, Arg background, Arg backgroundShade) {
    if (static_cast<std::uint32_t>(object) > 0xFFFF || static_cast<std::uint32_t>(background) > 0xFFFF) return 0;
    return static_cast<std::uint32_t>(ComputeDefaultTrap(kNoHandle, static_cast<ColorId>(object),
                                                         static_cast<Fixed>(static_cast<std::uint32_t>(objectShade)),
                                                         static_cast<ColorId>(background),
                                                         static_cast<Fixed>(static_cast<std::uint32_t>(backgroundShade))));
}

// (document slot, spread): the spread's items replaced by a copy of the
// current item. In the clipboard document only its holder spreads (the
// item clipboard, the deleted item and the scratch item) are taken, so a
// module's number cannot make the holder list grow to it; elsewhere the
// spread must exist. False when refused or the copy failed.
std::uintptr_t DeleteAllItemsOfSpreadSlot(Arg slotWord, Arg spreadWord) {
    const auto slot = static_cast<std::int32_t>(slotWord), spread = static_cast<std::int32_t>(spreadWord);
    if (slot < 0 || slot > kClipboardDocumentSlot || !IsDocumentSlotInUse(static_cast<std::int16_t>(slot))) return 0;
    if (slot == kClipboardDocumentSlot) {
        if (spread != kItemClipboardSpread && spread != kDeletedItemSpread && spread != kScratchItemSpread) return 0;
    } else if (spread < 1 || spread > 0x7FFF) {
        return 0;
    }
    return Bool(StoreItemInSpread(static_cast<std::int16_t>(slot), static_cast<std::int16_t>(spread)));
}

// ---- Guides in the published layout --------------------------------------------

// (page, vertical, index, guide, spread flag), the guide as 14 published
// bytes at any alignment: copied in before, out after the operation.
std::uintptr_t GetPublishedGuideSlot(Arg page, Arg vertical, Arg index, Arg out, Arg spreadFlag) {
    if (out == 0) return kHostErrorNullResult;
    PublishedGuide guide{};
    const std::uint32_t result = GetGuide(static_cast<std::int32_t>(page), static_cast<std::int32_t>(vertical),
                                          static_cast<std::int32_t>(index), &guide, static_cast<std::int32_t>(spreadFlag));
    if (result == 0) std::memcpy(At<void>(out), &guide, sizeof guide);
    return result;
}
std::uintptr_t SetPublishedGuideSlot(Arg page, Arg vertical, Arg index, Arg in, Arg spreadFlag) {
    if (in == 0) return kHostErrorNullResult;
    PublishedGuide guide{};
    std::memcpy(&guide, At<const void>(in), sizeof guide);
    return SetGuide(static_cast<std::int32_t>(page), static_cast<std::int32_t>(vertical),
                    static_cast<std::int32_t>(index), &guide, static_cast<std::int32_t>(spreadFlag));
}
// (page, vertical, guide, spread flag): 1 when the list holds the guide.
std::uintptr_t AddPublishedGuideSlot(Arg page, Arg vertical, Arg in, Arg spreadFlag) {
    if (in == 0) return kHostErrorNullResult;
    PublishedGuide guide{};
    std::memcpy(&guide, At<const void>(in), sizeof guide);
    return AddGuide(static_cast<std::int32_t>(page), static_cast<std::int32_t>(vertical), &guide,
                    static_cast<std::int32_t>(spreadFlag));
}

// (absolute page number): the page's number as its section prints it, left
// in the shared text the record's text slots read; empty without a
// document or for a page the document does not have.
std::uintptr_t GetPageNumberTextSlot(Arg page) {
    char* shared = const_cast<char*>(GetSharedMeasurementText());
    shared[0] = 0;
    const auto number = static_cast<std::int32_t>(page);
    if (!HostDocumentIsOpen() || number < 1 || number > 0x7FFF) return 0;
    GetPageNumberText(static_cast<std::int16_t>(number), shared, kMeasurementTextSize);
    return 0;
}

// (error priority): the absolute page number the shared text names, 0 when
// none (the error posted with the priority).
std::uintptr_t ParsePageNumberTextSlot(Arg priority) {
    if (!HostDocumentIsOpen()) return 0;
    char text[kMeasurementTextSize] = {};
    CopyStringLimited(text, GetSharedMeasurementText(), sizeof text);
    return Short(ParsePageNumberText(text, static_cast<std::int16_t>(priority)));
}

template <typename F>
HostSlotRoutine Routine(F* function) {
    return reinterpret_cast<HostSlotRoutine>(function);
}

}  // namespace

HostSlotRoutine RecordSlotAdapter(const char* name) {
    struct Adapter {
        const char* name;
        HostSlotRoutine routine;
    };
    static const Adapter adapters[] = {
        {"GetStorySelection", Routine(&GetStorySelectionSlot)},
        {"GetBoxStorySelection", Routine(&GetBoxStorySelectionSlot)},
        {"InsertStoryChar", Routine(&InsertStoryCharSlot)},
        {"InvertTextRange", Routine(&InvertTextRangeSlot)},
        {"LocateTextOffset", Routine(&LocateTextOffsetSlot)},
        {"ScrollRectIntoView", Routine(&ScrollRectIntoViewSlot)},
        {"FixedToViewPixels", Routine(&FixedToViewPixelsSlot)},
        {"SelectTool", Routine(&SelectToolSlot)},
        {"ItemWalkService", Routine(&ItemWalkServiceSlot)},
        {"ShowWindowNormal", Routine(&ShowWindowNormalSlot)},
        {"ShowWindowAt", Routine(&ShowWindowAtSlot)},
        {"SetFocusWindow", Routine(&SetFocusWindowSlot)},
        {"GetActiveWindowHandle", Routine(&GetActiveWindowHandleSlot)},
        {"RegisterPictureImportFilter", Routine(&RegisterPictureImportFilterSlot)},
        {"RegisterPictureFilterEx", Routine(&RegisterPictureFilterExSlot)},
        {"RegisterTextExportFilter", Routine(&RegisterTextExportFilterSlot)},
        {"DeleteColor", Routine(&DeleteColorSlot)},
        {"BlendColors", Routine(&BlendColorsSlot)},
        {"GetPublishedGuide", Routine(&GetPublishedGuideSlot)},
        {"SetPublishedGuide", Routine(&SetPublishedGuideSlot)},
        {"AddPublishedGuide", Routine(&AddPublishedGuideSlot)},
        {"ConvertHsbToRgb", Routine(&ConvertHsbToRgbSlot)},
        {"ConvertRgbToHsb", Routine(&ConvertRgbToHsbSlot)},
        {"DeleteAllItemsOfSpread", Routine(&DeleteAllItemsOfSpreadSlot)},
        {"GetPageNumberText", Routine(&GetPageNumberTextSlot)},
        {"ParsePageNumberText", Routine(&ParsePageNumberTextSlot)},
    };
    if (!name) return 0;
    for (const Adapter& a : adapters)
        if (std::strcmp(a.name, name) == 0) return a.routine;
    return 0;
}
