#include "plugins/numbered_operations.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <iterator>

#include "callbacks/host_api_table.h"
#include "colour/trap_record_copy.h"
#include "colour/trap_specs.h"
#include "editing/system_clipboard.h"
#include "plugins/numbered_operations_includes.inc"
#include "plugins/older_area_slots.h"
#include "plugins/numbered_colour_operations.h"
#include "plugins/numbered_dialog_operations.h"
#include "plugins/numbered_file_operations.h"
#include "plugins/numbered_font_operations.h"
#include "plugins/numbered_platform_operations.h"
#include "plugins/numbered_service_operations.h"
#include "plugins/numbered_text_operations.h"
#include "plugins/numbered_table_operations.h"
#include "plugins/older_service_slots.h"
#include "plugins/numbered_single_operations.h"
#include "colour/colour_conversion.h"
#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/value_conversion.h"
#include "geometry/curves/bezier.h"
#include "geometry/curves/curve_fit.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "platform/fixed_polygon.h"
#include "editing/bitmap_frames.h"
#include "editing/dash_styles.h"
#include "editing/frame_styles.h"
#include "editing/line_width.h"
#include "model/table_grid.h"
#include "pictures/bitmap_rows.h"
#include "pictures/picture_box.h"
#include "platform/dates.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/palette.h"
#include "ui/tool_tips.h"
#include "platform/file_manager.h"
#include "platform/font_table.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/input_method.h"
#include "platform/keyed_table.h"
#include "platform/memory.h"
#include "platform/menus.h"
#include "platform/offscreen_world.h"
#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "platform/timed_tasks.h"
#include "typography/list_definitions.h"

namespace {

constexpr HostFunctionNumber kNumbers[] = {
#include "plugins/host_function_numbers.inc"
};

}  // namespace

const HostFunctionNumber* ListHostFunctionNumbers(std::int32_t* count) {
    if (count) *count = static_cast<std::int32_t>(std::size(kNumbers));
    return kNumbers;
}

const HostFunctionNumber* FindHostFunctionNumber(std::uint32_t number) {
    const auto* end = std::end(kNumbers);
    const auto* it = std::lower_bound(std::begin(kNumbers), end, number,
                                      [](const HostFunctionNumber& e, std::uint32_t n) { return e.number < n; });
    return it != end && it->number == number ? it : nullptr;
}

void RegisterNumberedOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
#include "plugins/numbered_operations.inc"
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
    // Numbers that stand for an operation of their area, as paired here.
    static const Entry areaEntries[] = {
        // The clipboard.
        {2031, HostAddress<&EmptySystemClipboard>()},
        {2032, HostAddress<&ReadSystemClipboard>()},
        {2033, HostAddress<&WriteSystemClipboard>()},
        {2914, HostAddress<&GetClipboardKind>()},
        {2915, HostAddress<&SetClipboardKind>()},
        // The lists feature.
        {1005, HostAddress<&HostAddList>()},
        {1006, HostAddress<&HostFindList>()},
        {1007, HostAddress<&HostGetList>()},
        {1008, HostAddress<&HostSetList>()},
        {1009, HostAddress<&HostDeleteList>()},
        // Trapping: the traps of colour pairs, and (2010,
        // listed as BlendColors, whose slot passes the list 0) the trap
        // engine's default trap between two colours.
        {1999, HostAddress<&SubscribeTrapByteOrderHandler>()},
        {2000, HostAddress<&TrapServicesPresent>()},
        {2001, HostAddress<&FindTrapRecord>()},
        {2002, HostAddress<&ReadTrapRecord>()},
        {2003, HostAddress<&TrapValueText>()},
        {2004, HostAddress<&UpdateTrapRecord>()},
        {2005, HostAddress<&CreateTrapRecord>()},
        {2006, HostAddress<&DeleteTrapRecord>()},
        {2007, HostAddress<&SetTrapSpec>()},
        {2008, HostAddress<&ImportOldTrapSpecs>()},
        {2009, HostAddress<&TrapThirdArgumentSet>()},
        {2010, HostAddress<&ComputeDefaultTrap>()},
        // The memory manager.
        {2554, HostAddress<&AllocateHandle>()},
        {2567, HostAddress<&FreeHandle>()},
        {2569, HostAddress<&AllocatePointer>()},
        {2573, HostAddress<&GetPurgeProcedure>()},
        {2577, HostAddress<&SetPointerSize>()},
        {2578, HostAddress<&MoveBytes>()},
        {2777, HostAddress<&DerefHandle>()},
        {2778, HostAddress<&DerefHandleWithSize>()},
        {2779, HostAddress<&IsHandleLocked>()},
        {2781, HostAddress<&GetMemoryLayerWord>()},
        {2782, HostAddress<&SetMemoryLayerWord>()},
        // The resource manager.
        {2760, HostAddress<&GetNthResource>()},
        {2846, HostAddress<&CountIndexedStrings>()},
        {2874, HostAddress<&LoadNamedResourceFromCurrentFile>()},
        // The menu manager.
        {2818, HostAddress<&LoadMenuResource>()},
        {2820, HostAddress<&GetMenuEntryText>()},
        {2821, HostAddress<&SetMenuEntryText>()},
        {2823, HostAddress<&EnableMenuEntries>()},
        // Fonts.
        {2763, HostAddress<&CountFontFamilies>()},
        {2811, HostAddress<&FontNumberOfName>()},
        {2813, HostAddress<&GetDefaultFontNumber>()},
        {2861, HostAddress<&GetDefaultTextSize>()},
        {2862, HostAddress<&SetDefaultTextSize>()},
        {2875, HostAddress<&GetFontFamilyRecord>()},
        // Strings, dates and times.
        {2790, HostAddress<&ParseDateText>()},
        {2792, HostAddress<&ParseTimeText>()},
        {2856, HostAddress<&GetCurrentDateFields>()},
        {2857, HostAddress<&DateFieldsToSeconds>()},
        {2866, HostAddress<&IsLeapYear>()},
        {2867, HostAddress<&IsMonthDayYearOrder>()},
        // The file manager.
        {2705, HostAddress<&RenameFile>()},
        {2706, HostAddress<&SetFileLock>()},
        {2709, HostAddress<&ResetFileLock>()},
        {2714, HostAddress<&GetFileInfo>()},
        {2715, HostAddress<&GetFileDates>()},
        {2849, HostAddress<&SetFileDates>()},
        {2851, HostAddress<&GetFileFolderNumber>()},
        {2863, HostAddress<&IsFileReferenceWritable>()},
        {2871, HostAddress<&GetDirectoryVolume>()},
        {2872, HostAddress<&SetCurrentDirectoryRef>()},
        {2873, HostAddress<&SetFileMark>()},
        {2876, HostAddress<&HasFileMark>()},
        // Record pools, dynamic arrays and keyed tables.
        {1561, HostAddress<&CreateKeyedTable>()},
        {1563, HostAddress<&DisposeKeyedTable>()},
        {1564, HostAddress<&LookupKeyedRecord>()},
        {1569, HostAddress<&StoreKeyedRecord>()},
        {1572, HostAddress<&RemoveKeyedRecord>()},
        {1586, HostAddress<&CountKeyedRecords>()},
        // Graphics ports (colours, pens, patterns, colour tables, polygons).
        {2620, HostAddress<&FramePolygon>()},
        {2621, HostAddress<&ErasePolygon>()},
        {2623, HostAddress<&InvertPolygon>()},
        {2641, HostAddress<&MovePenBy>()},
        {2642, HostAddress<&SetPortOrigin>()},
        {2645, HostAddress<&SetPortSize>()},
        {2670, HostAddress<&SetCurrentPenPattern>()},
        {2674, HostAddress<&SetCurrentBackPattern>()},
        {2675, HostAddress<&CopyPatternRecord>()},
        {2681, HostAddress<&GetFontInfo>()},
        {2688, HostAddress<&DrawCString>()},
        {2689, HostAddress<&DrawCharacter>()},
        {2690, HostAddress<&DrawTextRun>()},
        {2691, HostAddress<static_cast<std::int32_t (*)(const char*, std::int16_t, std::int16_t)>(&MeasureTextWidth)>()},
        {2692, HostAddress<&MeasureCharWidth>()},
        {2693, HostAddress<&MovePenToFixed>()},
        {2694, HostAddress<&DrawLineToFixed>()},
        {2695, HostAddress<&GetDrawingError>()},
        {2696, HostAddress<&SetBackPattern>()},
        {2697, HostAddress<&SetPenPatternResource>()},
        {2844, HostAddress<&ValidatePortRect>()},
        {2869, HostAddress<&GetColorDithering>()},
        {2888, HostAddress<&GetClipRegion>()},
        // Cursors, graphics devices and palettes.
        {2793, HostAddress<&GetMainDevice>()},
        {2795, HostAddress<&NewGraphicsDevice>()},
        {2796, HostAddress<&DisposeGraphicsDevice>()},
        {2798, HostAddress<&SetDeviceAttribute>()},
        {2799, HostAddress<&TestDeviceAttribute>()},
        {2800, HostAddress<&GetProgramPalette>()},
        {2889, HostAddress<&NewColorTable>()},
        {2890, HostAddress<&DisposeColorTable>()},
        {2891, HostAddress<&NewPaletteFromColorTable>()},
        {2892, HostAddress<&DisposePaletteHandle>()},
        {2893, HostAddress<&RealizePortPalette>()},
        // Icon drawing and offscreen graphics worlds.
        {2894, HostAddress<&DisposeOffscreenWorld>()},
        {2895, HostAddress<&UpdateOffscreenWorld>()},
        {2896, HostAddress<&SetOffscreenWorld>()},
        {2897, HostAddress<&GetOffscreenWorld>()},
        {2898, HostAddress<&GetWorldDevice>()},
        {2899, HostAddress<&GetWorldPixelMap>()},
        {2900, HostAddress<&LockWorldPixels>()},
        {2901, HostAddress<&UnlockWorldPixels>()},
        {2902, HostAddress<&GetWorldPixelsState>()},
        {2903, HostAddress<&SetWorldPixelsState>()},
        {2904, HostAddress<&MergeWithStaticColors>()},
        // Printing through the system (print records, printer device contexts).
        {2825, HostAddress<&SetPrintError>()},
        {2829, HostAddress<&SetPrintRecordDefaults>()},
        {2831, HostAddress<&CopyPrintSettings>()},
        {2833, HostAddress<&GetRecordPrinterNames>()},
        {2834, HostAddress<&SetRecordPrinterNames>()},
        {2877, HostAddress<&GetPrinterTable>()},
        {2878, HostAddress<&MarkPrinterTableStale>()},
        {2881, HostAddress<&ValidatePrintRecord>()},
        {2882, HostAddress<&FindPrinterIndex>()},
        {2883, HostAddress<&GetPrinterEntry>()},
        {2884, HostAddress<&IsPostScriptPrinter>()},
        {2885, HostAddress<&GetDefaultPrinterNames>()},
        // Timed tasks, the input method, number and date parsing.
        {2814, HostAddress<&LoadInputMethod>()},
        {2815, HostAddress<&UnloadInputMethod>()},
        {2816, HostAddress<&IsInputMethodLoaded>()},
        {2817, HostAddress<&IsInputMethodOpen>()},
        {2838, HostAddress<&InstallTimedTask>()},
        {2839, HostAddress<&RemoveTimedTask>()},
        {2840, HostAddress<&RunTimedTasks>()},
        {2841, HostAddress<&GetTimedTaskQueue>()},
        {2907, HostAddress<&ParseUnsignedDigits>()},
        {2908, HostAddress<&MonthNameToNumber>()},
        {2909, HostAddress<&ApplyAmPm>()},
        {2910, HostAddress<&IsYearMonthDayOrder>()},
        {2911, HostAddress<&GetInternationalSettings>()},
        // Colour lists.
        {344, HostAddress<&GetColorError>()},
        {346, HostAddress<&SetColorError>()},
        {347, HostAddress<&ClearColorError>()},
        {348, HostAddress<&GetColorListHeader>()},
        {349, HostAddress<&GetColorEntryRecord>()},
        {351, HostAddress<&NewColorList>()},
        {353, HostAddress<&DisposeColorList>()},
        {354, HostAddress<&GetColorList>()},
        {355, HostAddress<&ResolveColorList>()},
        {393, HostAddress<&LookupColorEntry>()},
        {394, HostAddress<&FindFreeColorId>()},
        {419, HostAddress<&StepColorId>()},
        {420, HostAddress<&IncrementColorListChangeCount>()},
        {421, HostAddress<&CurrentColorDocument>()},
        {422, HostAddress<&ShadeDisplayRgb>()},
        // Colour lists and colour-model conversions.
        {359, HostAddress<&GetLastColorId>()},
        {360, HostAddress<&GetPreviousColorId>()},
        {362, HostAddress<&GetHighestColorId>()},
        {363, HostAddress<&ForEachDisplayColor>()},
        {365, HostAddress<&FindColorByName>()},
        {367, HostAddress<&AddDefaultColor>()},
        {370, HostAddress<&PurgeColor>()},
        {372, HostAddress<&PurgeDeletedColors>()},
        {373, HostAddress<&GetColorValue>()},
        {374, HostAddress<&SetColorValue>()},
        {375, HostAddress<&GetColorMeasuredValue>()},
        {377, HostAddress<&GetColorTrapRecord>()},
        {379, HostAddress<&SetColorTrapRecord>()},
        {380, HostAddress<&GetColorHalftoneRecord>()},
        {381, HostAddress<&SetColorHalftoneRecord>()},
        {385, HostAddress<&SetColorAttribute>()},
        {386, HostAddress<&GetColorKind>()},
        {387, HostAddress<&SetColorKind>()},
        {388, HostAddress<&GetColorStateFlags>()},
        {389, HostAddress<&ColorChanged>()},
        {391, HostAddress<&ColorsEqual>()},
        {395, HostAddress<&DescribeColor>()},
        {396, HostAddress<&GetProcessInkInfo>()},
        {397, HostAddress<&FillColorInfo>()},
        {398, HostAddress<&SetColorFromInfo>()},
        {399, HostAddress<&SetColorInfo>()},
        {400, HostAddress<&AddColorFromInfo>()},
        {401, HostAddress<&RemoveColor>()},
        {402, HostAddress<&KeepColorListChange>()},
        {403, HostAddress<&GetColorCmykValues>()},
        {404, HostAddress<&GetLibraryColorInfo>()},
        {405, HostAddress<&GetLibraryColorInfoAt>()},
        {406, HostAddress<&ResolveColorForOutput>()},
        {407, HostAddress<&GetColorValueForModel>()},
        {408, HostAddress<&GetColorForOutput>()},
        {409, HostAddress<&GetSeparationValue>()},
        {410, HostAddress<&GetColorGreyValue>()},
        {411, HostAddress<&RecomputeColorLab>()},
        {412, HostAddress<&GetSeparationModel>()},
        {413, HostAddress<&GetPlateComponent>()},
        {414, HostAddress<&GetMultiInkPlateValues>()},
        {415, HostAddress<&ConvertColorComponents>()},
        {417, HostAddress<&ConvertColorValue>()},
        {418, HostAddress<&OutputModelForPurpose>()},
        // Colour-space conversion.
        {439, HostAddress<&RgbToXyz>()},
        {440, HostAddress<&XyzToRgb>()},
        {442, HostAddress<&XyzToLab>()},
        {443, HostAddress<&LabToXyz>()},
        {444, HostAddress<&RgbToLab>()},
        // Colour utilities.
        {319, HostAddress<&ShadeRgb>()},
        {424, HostAddress<&GrayFromRgb>()},
        {426, HostAddress<&CmykToRgb>()},
        // Other operations of colour and trapping.
        {337, HostAddress<&RgbToCmyk>()},
        {338, HostAddress<&LabToRgb>()},
        // Path records.
        {1587, HostAddress<&GetPathError>()},
        {1591, HostAddress<&PathData>()},
        {1598, HostAddress<&PathSubPath>()},
        {1599, HostAddress<&ValidatePathRecord>()},
        {1600, HostAddress<&SwapPathRecord>()},
        {1604, HostAddress<&NewPolygonPath>()},
        {1606, HostAddress<&MakePathEmpty>()},
        {1607, HostAddress<&SetPathToRectEdges>()},
        {1608, HostAddress<&PolygonToPath>()},
        {1609, HostAddress<&SubPathSize>()},
        {1622, HostAddress<&SubPathEnd>()},
        {1623, HostAddress<&FlattenPathCurves>()},
        {1631, HostAddress<&PathByteSize>()},
        {1633, HostAddress<&PathAddSubPath>()},
        {1638, HostAddress<&PathAppendSubPathCopy>()},
        {1649, HostAddress<&CopySubPathInto>()},
        {1652, HostAddress<&CountDistinctAnchors>()},
        {1654, HostAddress<&AreAllSubPathsClosed>()},
        {1655, HostAddress<&PathSetPoint>()},
        {1656, HostAddress<&PathRemovePoint>()},
        {1662, HostAddress<&UpdatePathBounds>()},
        {1664, HostAddress<&GetPathHullBounds>()},
        {1665, HostAddress<&PathFromPolygonRecord>()},
        {1672, HostAddress<&IsPathRectangle>()},
        // Bezier and polygon path records.
        {1614, HostAddress<&PathSetControlBefore>()},
        {1615, HostAddress<&PathSetControlAfter>()},
        {1618, HostAddress<&GetSubPathBounds>()},
        {1619, HostAddress<&ComputeSubPathBounds>()},
        {1620, HostAddress<&ComputeSubPathPointBounds>()},
        {1667, HostAddress<&PathsHaveEqualPoints>()},
        {1668, HostAddress<&PathPackInPlace>()},
        // Polygon and path buffers.
        {1625, HostAddress<&PointsToPath>()},
        {1634, HostAddress<&SubPathToFixedPolygon>()},
        {1635, HostAddress<&ConcatenatePaths>()},
        {1636, HostAddress<&ConcatenatePathList>()},
        {1637, HostAddress<&FixedPolygonPointCount>()},
        // Other operations of path geometry and item shapes.
        {208, HostAddress<&IsSubPathRectangle>()},
        {759, HostAddress<&SubPathHoleTest>()},
        {803, HostAddress<&IsPathRecordRectangle>()},
        {809, HostAddress<&PathRecordsHaveEqualPoints>()},
        {1168, HostAddress<&GetSubPathClass>()},
        {1169, HostAddress<&ClassifyPathFlags>()},
        {1588, HostAddress<&DerivePointTypes>()},
        {1589, HostAddress<&ScalePathToView>()},
        {1590, HostAddress<&SimplifyPolygonPath>()},
        {1593, HostAddress<&RemoveStairSteps>()},
        {1673, HostAddress<&ClassifySubPath>()},
        // Bezier path geometry.
        {1592, HostAddress<&GetCurveChainLength>()},
        {1594, HostAddress<&WidenPoint>()},
        {1595, HostAddress<&WidenSubPathPoints>()},
        {1596, HostAddress<&GetPathLength>()},
        {1597, HostAddress<&FittedPointCount>()},
        {1626, HostAddress<&FittedPoints>()},
        {1629, HostAddress<&FitPathCurves>()},
        {1666, HostAddress<&SmoothFittedJoints>()},
        {1670, HostAddress<&ComputeFixedPolygonBounds>()},
        // The dialog framework's item texts.
        {2158, HostAddress<&SetDialogItemText>()},
        {2159, HostAddress<&GetDialogItemText>()},
        // Tool tips for module windows.
        {2012, HostAddress<&ToolTipDestroy>()},
        {2013, HostAddress<&GetToolTipWindow>()},
        {2014, HostAddress<&ShowToolTipWindow>()},
        {2015, HostAddress<&SetToolTipsEnabled>()},
        {2018, HostAddress<&AreToolTipsEnabled>()},
        {2019, HostAddress<&AttachToolTip>()},
        {2021, HostAddress<&RemoveToolTips>()},
        // Floating palettes.
        {1140, HostAddress<&IsFloatingPalette>()},
        {1141, HostAddress<&DeactivateActivePalette>()},
        {1145, HostAddress<&SetFocusedPaletteWindow>()},
        {1146, HostAddress<&FocusedPaletteWindow>()},
        {1147, HostAddress<&SendToPalettes>()},
        {2053, HostAddress<&QueueUpdateBroadcast>()},
        // List cell kinds.
        {2467, HostAddress<&ClearCellList>()},
        {2472, HostAddress<&GetCellCount>()},
        {2474, HostAddress<&GetCellOffset>()},
        {2475, HostAddress<&GetCellKind>()},
        {2476, HostAddress<&AddIconHandleCell>()},
        {2478, HostAddress<&AddPictureCell>()},
        {2479, HostAddress<&AddSwatchCell>()},
        {2480, HostAddress<&AddCustomCell>()},
        {2481, HostAddress<&DeleteCell>()},
        // Owner-drawn list text.
        {2432, HostAddress<&GetListCellText>()},
        {2433, HostAddress<&GetListRowValue>()},
        {2434, HostAddress<&SetListRowValue>()},
        {2435, HostAddress<&GetListTopRow>()},
        {2436, HostAddress<&GetListRowHeight>()},
        {2437, HostAddress<&GetListRowRect>()},
        {2438, HostAddress<&IsListRowEnabled>()},
        // Control calls (scroll bars, value ranges, list items).
        {2286, HostAddress<&CreateScrollBarControl>()},
        {2287, HostAddress<&GetScrollBarValues>()},
        {2288, HostAddress<&SetScrollBarValues>()},
        {2289, HostAddress<&GetSliderSettings>()},
        {2290, HostAddress<&SetSliderSettings>()},
        {2291, HostAddress<&GetFieldRange>()},
        {2292, HostAddress<&SetFieldRangeMessage>()},
        // Dialog control utilities (pop-up menus as controls, list and combo boxes).
        {2230, HostAddress<&AddComboFieldRow>()},
        {2233, HostAddress<&InsertComboFieldRow>()},
        {2234, HostAddress<&DeleteComboFieldRows>()},
        {2235, HostAddress<&InsertListRowWithText>()},
        {2237, HostAddress<&DeleteAllListRows>()},
        {2240, HostAddress<&IsListControl>()},
        {2241, HostAddress<&DisposeListControl>()},
        // Window and dialog framework calls.
        {2088, HostAddress<&StoreWindowData>()},
        {2093, HostAddress<&LookupWindowData>()},
        {2101, HostAddress<&DestroyFrameworkWindow>()},
        {2108, HostAddress<&AcceptWithoutClosing>()},
        {2113, HostAddress<&PressApplyButton>()},
        {2126, HostAddress<&GetLastDialogResult>()},
        {2127, HostAddress<&WindowExists>()},
        {2132, HostAddress<&SetWindowRecordFlags>()},
        {2137, HostAddress<&GetWindowRecordFlags>()},
        {2370, HostAddress<&FindWindowIdForSystemWindow>()},
        {2371, HostAddress<&GetFrameworkSystemWindow>()},
        {2400, HostAddress<&GetFrameworkWindowKind>()},
        {2401, HostAddress<&IsItemViewWindow>()},
        {2402, HostAddress<&MoveCurrentWindowToStoredPlace>()},
        {2406, HostAddress<&PackedCurrentWindowPlace>()},
        {2412, HostAddress<&SetWindowKeys>()},
        // The control calls of the dialog framework.
        {2086, HostAddress<&SetControlItemTag>()},
        {2091, HostAddress<&NewControlItemId>()},
        {2095, HostAddress<&DisposeControl>()},
        {2096, HostAddress<&ResetControlPlacement>()},
        {2097, HostAddress<&PlaceControlAfter>()},
        {2107, HostAddress<&GetItemLocalRect>()},
        {2109, HostAddress<&GetControlWindow>()},
        {2110, HostAddress<&SetControlFocus>()},
        {2111, HostAddress<&GetFocusedControl>()},
        {2115, HostAddress<&SetButtonPressedLook>()},
        {2116, HostAddress<&GetButtonTriState>()},
        {2117, HostAddress<&GetControlCellList>()},
        {2124, HostAddress<&SetButtonCellList>()},
        {2125, HostAddress<&FlashButton>()},
        {2128, HostAddress<&CheckFieldRange>()},
        {2129, HostAddress<&ValidateField>()},
        {2141, HostAddress<&CreateSplitterBar>()},
        {2144, HostAddress<&GetProgressBarItem>()},
        // Dialog item utilities and custom controls.
        {2171, HostAddress<&CreateCustomControl>()},
        {2175, HostAddress<&GetControlClassData>()},
        {2176, HostAddress<&SetControlClassData>()},
        {2179, HostAddress<&ChainControlHandler>()},
        {2180, HostAddress<&ResizeControlHandlerData>()},
        {2183, HostAddress<&GetControlHandlerOwner>()},
        {2185, HostAddress<&IsControlClassRegistered>()},
        {2186, HostAddress<&CountControlClasses>()},
        // Frames and line styles.
        {445, HostAddress<&FrameStyleValue>()},
        {446, HostAddress<&FrameStyleFromValue>()},
        {447, HostAddress<&FillLineStylePopup>()},
        {448, HostAddress<&AddFrameStylePopupRow>()},
        {449, HostAddress<&GetFrameStylePopupValue>()},
        {450, HostAddress<&DrawStylePopupCell>()},
        {451, HostAddress<&ModuleFrameApplies>()},
        {452, HostAddress<&ParseFrameElements>()},
        {453, HostAddress<&GetBitmapFrameElement>()},
        {454, HostAddress<&IsFrameComplex>()},
        {455, HostAddress<&AddModuleFrame>()},
        {456, HostAddress<&RemoveModuleFrame>()},
        {457, HostAddress<&FindModuleFrameOwner>()},
        {458, HostAddress<&IsDashStyleInUse>()},
        // Table grid services.
        {845, HostAddress<&GetCellPosition>()},
        {1559, HostAddress<&IsTableCell>()},
        {1897, HostAddress<&GetTableInsets>()},
        {1900, HostAddress<&SetTableInsets>()},
        {1903, HostAddress<&GetCellContentAngle>()},
        {1908, HostAddress<&SetCellContentAngle>()},
        {1912, HostAddress<&GetTableGeometry>()},
        // Other operations of item editing, tools and item dialogs.
        {459, HostAddress<&SetCurrentLineStyle>()},
        {1150, HostAddress<&GetLineWidthListEntry>()},
        {1171, HostAddress<&SetLineWidthListEntry>()},
        // Bitmap picture processing.
        {1926, HostAddress<&GetBitmapRowLayout>()},
        {1927, HostAddress<&ReadBitmapRow>()},
        {1928, HostAddress<&WriteBitmapRow>()},
        {1929, HostAddress<&BitmapPaletteToRgb>()},
        {1930, HostAddress<&PictureTableToRgb>()},
        {1931, HostAddress<&PictureTableToGrey>()},
        {1932, HostAddress<&RgbToPictureTable>()},
        // Picture box content.
        {1159, HostAddress<&InvalidatePictureCaches>()},
        {1166, HostAddress<&DisposePictureContent>()},
        {1167, HostAddress<&ClearPictureFromBox>()},
        // Other operations of pictures and embedded objects.
        {1170, HostAddress<&IsColoredPicture>()},
        // Regions, rectangles, coordinate conversion and the drawing procedures.
        {2580, HostAddress<&DefaultTextProc>()},
        {2583, HostAddress<&DefaultRoundRectProc>()},
        {2584, HostAddress<&DefaultOvalProc>()},
        {2585, HostAddress<&DefaultArcProc>()},
        {2586, HostAddress<&DefaultPolygonProc>()},
        {2587, HostAddress<&DefaultRegionProc>()},
        {2590, HostAddress<&DefaultTextMeasureProc>()},
        {2592, HostAddress<&DefaultExtTextProc>()},
        {2593, HostAddress<&InitDrawingProcs>()},
        {2601, HostAddress<static_cast<sys::DrawObject (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>(&sys::NewRectRegion)>()},
        {2602, HostAddress<&sys::NewPolygonRegion>()},
        {2603, HostAddress<&sys::NewEllipticRegion>()},
        {2604, HostAddress<&sys::NewRoundRectRegion>()},
        {2605, HostAddress<&sys::NewRegionFromRects>()},
        {2606, HostAddress<&sys::CombineRegions>()},
        {2607, HostAddress<&sys::OffsetRegion>()},
        {2608, HostAddress<&sys::RegionsEqual>()},
        {2609, HostAddress<&sys::GetRegionBounds>()},
        {2610, HostAddress<&sys::PointInRegion>()},
        {2611, HostAddress<&sys::RectInRegion>()},
        {2612, HostAddress<&sys::SetRectRegion>()},
        {2613, HostAddress<&sys::DeleteDrawingObject>()},
        {2615, HostAddress<&sys::FillRegionWithBrush>()},
        {2630, HostAddress<&sys::PaintRegionWithBrush>()},
        {2633, HostAddress<&sys::SelectClipRegion>()},
        {2634, HostAddress<&sys::ExtSelectClipRegion>()},
        {2635, HostAddress<&sys::OffsetClipRegion>()},
        {2637, HostAddress<&sys::InvertRegionPixels>()},
        {2638, HostAddress<&sys::FrameRegionWithBrush>()},
        {2652, HostAddress<&BuildRegionFromRects>()},
        {2658, HostAddress<&PortPathToRegion>()},
        {2662, HostAddress<&MapShortPoint>()},
        {2665, HostAddress<&MapShortRect>()},
        {2886, HostAddress<&sys::LogicalToDevice>()},
        {2887, HostAddress<&sys::DeviceToLogical>()},
        // String and measurement utilities.
        {1091, HostAddress<&EqualPascalStrings>()},
        {1094, HostAddress<&CopyPascalStringMax>()},
        {1096, HostAddress<&PascalToCInPlace>()},
        {1098, HostAddress<&CToPascalInPlace>()},
        {1110, HostAddress<&CopyStringBounded>()},
    };
    for (const Entry& e : areaEntries) RegisterHostFunction(e.number, e.address);
    RegisterNumberedDialogOperations();
    RegisterNumberedColourOperations();
    RegisterNumberedSingleOperations();
    RegisterNumberedPlatformOperations();
    RegisterNumberedServiceOperations();
    RegisterNumberedFileOperations();
    RegisterNumberedTextOperations();
    RegisterNumberedTableOperations();
    RegisterServiceSlotNumbers();
    RegisterNumberedFontOperations();
}
