// The Item menu commands the shell runs itself or hands to the document
// model: Delete, Group, Ungroup, Constrain, the stacking order, the
// content conversions and the path-editing mode of Edit > Shape, Runaround
// and Clipping Path. The others of the menu are registered by their owners
// (Duplicate, Step and Repeat, Lock, Shape, Merge, Split, the point and
// segment types).
#pragma once

#include <cstdint>

#include "shell/item_menu_mask.h"

// 501 Modify... to 504 Clipping... open the Modify dialog on their pane.
constexpr std::uint16_t kCommandFirstModifyPane = 501;
constexpr std::uint16_t kCommandFramePane = 502;
constexpr std::uint16_t kCommandClippingPane = 504;
// A module's item: the module is asked before Modify (160) and Frame (169)
// open the program's dialog.
constexpr std::int32_t kCallbackModuleModify = 160;
constexpr std::int32_t kCallbackModuleFrame = 169;
constexpr std::uint16_t kCommandDeleteItem = 508;
constexpr std::uint16_t kCommandGroup = 510;
constexpr std::uint16_t kCommandUngroup = 511;
constexpr std::uint16_t kCommandConstrain = 512;
constexpr std::uint16_t kCommandSendBackward = 517;
constexpr std::uint16_t kCommandSendToBack = 518;
constexpr std::uint16_t kCommandBringForward = 519;
constexpr std::uint16_t kCommandBringToFront = 520;
constexpr std::uint16_t kCommandSpaceAlign = 521;
// Style > Shade > Other...
constexpr std::uint16_t kCommandShadeOther = 2101;
constexpr std::uint16_t kCommandContentPicture = 1801;
constexpr std::uint16_t kCommandContentText = 1802;
constexpr std::uint16_t kCommandContentNone = 1803;

// The document's path-editing mode (its edit word): box handles, shape
// points, the runaround path, the clipping path.
constexpr std::uint16_t kEditBoxHandles = 0x0010;
constexpr std::uint16_t kEditShapePoints = 0x0020;
constexpr std::uint16_t kEditRunaroundPath = 0x0040;
constexpr std::uint16_t kEditClippingPath = 0x0080;
// The mode after Edit > Shape (1401), Runaround (1402) or Clipping Path (1403).
std::uint16_t NextPathEditingMode(std::uint16_t mode, std::uint16_t command);

// Shown when Content > Text finds the box smaller than the smallest text box.
constexpr std::int16_t kMessageBoxTooSmall = 43;
// The question before a conversion that drops the box's content.
constexpr std::int16_t kAlertConversion = 513;
constexpr std::int16_t kAlertTextDropsContent = 8;

void RegisterItemCommands();
