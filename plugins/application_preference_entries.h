// The numbered host functions of the application preference record whose
// setters do more than store (display resolution, guide colours, quotes,
// tool tips, delayed dragging, the pasteboard, auto save), the document's
// item edit mode command and the default record's edit option. The plain
// fields of the application record are entered with the preference field
// entries (plugins/preference_field_entries). Results as there; 0x5A00040C
// for a command that is not one of the Edit submenu's.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "ui/application_preferences.h"

constexpr std::uint32_t kHostErrorBadCommand = 0x5A00040C;

std::uint32_t GetDisplayDpi(Fixed* dpi);
std::uint32_t SetDisplayDpi(Fixed dpi);
// The margin, ruler and grid guide colours (+108, +120, +114), in that order.
std::uint32_t GetGuideColors(PreferenceColour* margin, PreferenceColour* ruler, PreferenceColour* grid);
std::uint32_t SetGuideColors(const PreferenceColour* margin, const PreferenceColour* ruler,
                             const PreferenceColour* grid);
std::uint32_t SetQuotesFormat(std::uint32_t format);
std::uint32_t SetShowToolTips(std::uint32_t on);
std::uint32_t SetLiveRefresh(std::uint32_t on);
std::uint32_t GetDragDelay(Fixed* seconds);
std::uint32_t SetDragDelay(Fixed seconds);
std::uint32_t SetPasteboardWidth(Fixed fraction);
std::uint32_t SetAutoSaveInterval(Fixed minutes);
// 1401 Shape, 1402 Runaround or 1403 Clipping Path, as the Item menu does.
std::uint32_t SetEditMode(std::uint32_t command);
std::uint32_t SetDefaultEditOption(std::uint32_t option);

void RegisterApplicationPreferenceEntries();
