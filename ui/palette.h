// Floating palettes of the window class "ZFPalette", and the update
// broadcast that tells palettes and framework windows what changed.
//
// A palette about to lose the activation to another window is asked to
// commit (message 2027): a nonzero answer keeps it active; otherwise it hears
// 2026 with 0. A palette clicked while another is active sends that one 2027
// and then 2026 first.
//
// Used by the shell's frame (idle pass, palette commands), the Measurements,
// Document Layout, Colors and Library palettes, and every command that
// changes what palettes show.
#pragma once

#include <cstdint>

#include "system/controls/dialog.h"
#include "system/controls/dialog_template.h"
#include "system/menu/accelerator.h"
#include "system/window/window.h"

constexpr const char* kPaletteClass = "ZFPalette";
constexpr std::uint32_t kMessagePaletteRefresh = 0x7EA;  // 2026, wParam the update flags
constexpr std::uint32_t kMessagePaletteCommit = 0x7EB;   // 2027, nonzero answer keeps the palette active

constexpr std::uint16_t kUpdateGeneral = 1;
constexpr std::uint16_t kUpdateStyleSheets = 2;
constexpr std::uint16_t kUpdatePages = 4;
constexpr std::uint16_t kUpdateLists = 8;

// Registers "ZFPalette"; nothing when it exists.
bool RegisterPaletteClass(std::uintptr_t instance);
void UnregisterPaletteClass(std::uintptr_t instance);
// A palette window whose messages go to procedure (after the palette's own
// handling); palettes are tool windows owned by parent. When the resource
// chain has the template, the palette takes its caption, size and controls
// and is a dialog: its procedure passes what it does not handle to
// sys::DefaultDialogProcedure. Without one the palette is empty, for the
// caller to fill. paletteId is kept as the window's id.
sys::WindowHandle CreatePaletteWindow(std::uintptr_t instance, std::int32_t templateId, sys::WindowHandle parent,
                                      sys::WindowProcedure procedure, std::int32_t paletteId);
// The same operation by the name the shell's start-up uses.
inline sys::WindowHandle CreatePaletteFromTemplate(std::uintptr_t instance, std::int32_t templateId,
                                                   sys::WindowHandle parent, sys::WindowProcedure procedure,
                                                   std::int32_t paletteId) {
    return CreatePaletteWindow(instance, templateId, parent, procedure, paletteId);
}
// A framework window of the palette kind: the dialog made from the template
// in a window of the palette class (unless the template names a class of its
// own), its messages going to the dialog procedure after the palette's own
// handling.
sys::WindowHandle CreatePaletteDialog(sys::DialogTemplate& dialog, sys::WindowHandle owner,
                                      sys::DialogProcedure procedure);
// Turns a client rectangle into the palette's window rectangle.
void AdjustPaletteFrameRect(sys::WindowHandle window, sys::Rect* rect);
// A window of the floating-palette class "ZFPalette"; the palette question
// (installed by the framework's start) may change the answer.
bool IsFloatingPalette(sys::WindowHandle window);
// The framework's subclass for a palette's combo boxes.
// Not built: nothing describes what the subclass adds to the system's combo
// box, so the combo box keeps its own procedure; owner-drawn rows reach the
// palette as they do without it.
void SubclassPaletteComboBox(sys::WindowHandle combo);
using PaletteQuestionProc = bool (*)(sys::WindowHandle window, bool answer);
void SetPaletteQuestionProc(PaletteQuestionProc procedure);
// The palette question as modules hear it: the window and the answer so
// far (1 a palette, 0 not), which a module may change.
constexpr std::int16_t kCallbackPaletteQuestion = 316;
struct PaletteQuestionCallbackRecord {
    std::uint32_t header[2];  // filled by the module dispatcher
    sys::WindowHandle window;
    std::int16_t answer;
};
// Offers the question to the modules registered for callback 316.
bool AskModulesWhetherPalette(sys::WindowHandle window, bool answer);
// Sends the active palette WM_ACTIVATE (inactive); answers it, 0 when none.
sys::WindowHandle DeactivateActivePalette();
// The palette whose own field holds the keyboard focus, 0 when none: menu
// adjustment and the Edit commands address it instead of the document
// window. The palette sets it when its field gains the focus and clears it
// when the field loses it; the activation of the program forgets it.
void SetFocusedPaletteWindow(sys::WindowHandle palette);
sys::WindowHandle FocusedPaletteWindow();
void SendToPalettes(std::uint32_t message, sys::WParam wParam, sys::LParam lParam, bool post);

// The palette accelerator table (the 600 series), loaded by the shell with
// its other tables; 0 none. The table stays the caller's.
void SetPaletteAcceleratorTable(sys::AcceleratorHandle table);
sys::AcceleratorHandle GetPaletteAcceleratorTable();
// Offers a queued message to the active modeless window: when the active
// window is a palette and the message is for it, the palette accelerator
// table first (its commands go to the palette); then the active modeless
// framework window or palette gets its dialog-message handling (Tab and
// arrow keys, default buttons, the framework's own keys). True when taken.
// Messages of windows that are not active are left alone.
bool RouteModelessWindowMessage(const sys::QueuedMessage& message);

// ORs flags into the pending set; answers the new set.
std::uint16_t QueueUpdateBroadcast(std::uint16_t flags);
std::uint16_t GetPendingUpdates();
// When flags are pending, clears them and sends 2026 with them to every
// palette window, and the update event to every framework window; flags
// above 7 get bit 0 added.
void BroadcastPendingUpdates();
