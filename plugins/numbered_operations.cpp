#include "plugins/numbered_operations.h"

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

template <typename F>
HostFunctionAddress Address(F* function) {
    return reinterpret_cast<HostFunctionAddress>(function);
}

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
        {2031, Address(&EmptySystemClipboard)},
        {2032, Address(&ReadSystemClipboard)},
        {2033, Address(&WriteSystemClipboard)},
        {2914, Address(&GetClipboardKind)},
        {2915, Address(&SetClipboardKind)},
        // The lists feature.
        {1005, Address(&HostAddList)},
        {1006, Address(&HostFindList)},
        {1007, Address(&HostGetList)},
        {1008, Address(&HostSetList)},
        {1009, Address(&HostDeleteList)},
        // Trapping: the traps of colour pairs, and (2010,
        // listed as BlendColors, whose slot passes the list 0) the trap
        // engine's default trap between two colours.
        {1999, Address(&SubscribeTrapByteOrderHandler)},
        {2000, Address(&TrapServicesPresent)},
        {2001, Address(&FindTrapRecord)},
        {2002, Address(&ReadTrapRecord)},
        {2003, Address(&TrapValueText)},
        {2004, Address(&UpdateTrapRecord)},
        {2005, Address(&CreateTrapRecord)},
        {2006, Address(&DeleteTrapRecord)},
        {2007, Address(&SetTrapSpec)},
        {2008, Address(&ImportOldTrapSpecs)},
        {2009, Address(&TrapThirdArgumentSet)},
        {2010, Address(&ComputeDefaultTrap)},
        // The memory manager.
        {2554, Address(&AllocateHandle)},
        {2567, Address(&FreeHandle)},
        {2569, Address(&AllocatePointer)},
        {2573, Address(&GetPurgeProcedure)},
        {2577, Address(&SetPointerSize)},
        {2578, Address(&MoveBytes)},
        {2777, Address(&DerefHandle)},
        {2778, Address(&DerefHandleWithSize)},
        {2779, Address(&IsHandleLocked)},
        {2781, Address(&GetMemoryLayerWord)},
        {2782, Address(&SetMemoryLayerWord)},
        // The resource manager.
        {2760, Address(&GetNthResource)},
        {2846, Address(&CountIndexedStrings)},
        {2874, Address(&LoadNamedResourceFromCurrentFile)},
        // The menu manager.
        {2818, Address(&LoadMenuResource)},
        {2820, Address(&GetMenuEntryText)},
        {2821, Address(&SetMenuEntryText)},
        {2823, Address(&EnableMenuEntries)},
        // Fonts.
        {2763, Address(&CountFontFamilies)},
        {2811, Address(&FontNumberOfName)},
        {2813, Address(&GetDefaultFontNumber)},
        {2861, Address(&GetDefaultTextSize)},
        {2862, Address(&SetDefaultTextSize)},
        {2875, Address(&GetFontFamilyRecord)},
        // Strings, dates and times.
        {2790, Address(&ParseDateText)},
        {2792, Address(&ParseTimeText)},
        {2856, Address(&GetCurrentDateFields)},
        {2857, Address(&DateFieldsToSeconds)},
        {2866, Address(&IsLeapYear)},
        {2867, Address(&IsMonthDayYearOrder)},
        // The file manager.
        {2705, Address(&RenameFile)},
        {2706, Address(&SetFileLock)},
        {2709, Address(&ResetFileLock)},
        {2714, Address(&GetFileInfo)},
        {2715, Address(&GetFileDates)},
        {2849, Address(&SetFileDates)},
        {2851, Address(&GetFileFolderNumber)},
        {2863, Address(&IsFileReferenceWritable)},
        {2871, Address(&GetDirectoryVolume)},
        {2872, Address(&SetCurrentDirectoryRef)},
        {2873, Address(&SetFileMark)},
        {2876, Address(&HasFileMark)},
        // Record pools, dynamic arrays and keyed tables.
        {1561, Address(&CreateKeyedTable)},
        {1563, Address(&DisposeKeyedTable)},
        {1564, Address(&LookupKeyedRecord)},
        {1569, Address(&StoreKeyedRecord)},
        {1572, Address(&RemoveKeyedRecord)},
        {1586, Address(&CountKeyedRecords)},
        // Graphics ports (colours, pens, patterns, colour tables, polygons).
        {2620, Address(&FramePolygon)},
        {2621, Address(&ErasePolygon)},
        {2623, Address(&InvertPolygon)},
        {2641, Address(&MovePenBy)},
        {2642, Address(&SetPortOrigin)},
        {2645, Address(&SetPortSize)},
        {2670, Address(&SetCurrentPenPattern)},
        {2674, Address(&SetCurrentBackPattern)},
        {2675, Address(&CopyPatternRecord)},
        {2681, Address(&GetFontInfo)},
        {2688, Address(&DrawCString)},
        {2689, Address(&DrawCharacter)},
        {2690, Address(&DrawTextRun)},
        {2691, Address(static_cast<std::int32_t (*)(const char*, std::int16_t, std::int16_t)>(&MeasureTextWidth))},
        {2692, Address(&MeasureCharWidth)},
        {2693, Address(&MovePenToFixed)},
        {2694, Address(&DrawLineToFixed)},
        {2695, Address(&GetDrawingError)},
        {2696, Address(&SetBackPattern)},
        {2697, Address(&SetPenPatternResource)},
        {2844, Address(&ValidatePortRect)},
        {2869, Address(&GetColorDithering)},
        {2888, Address(&GetClipRegion)},
        // Cursors, graphics devices and palettes.
        {2793, Address(&GetMainDevice)},
        {2795, Address(&NewGraphicsDevice)},
        {2796, Address(&DisposeGraphicsDevice)},
        {2798, Address(&SetDeviceAttribute)},
        {2799, Address(&TestDeviceAttribute)},
        {2800, Address(&GetProgramPalette)},
        {2889, Address(&NewColorTable)},
        {2890, Address(&DisposeColorTable)},
        {2891, Address(&NewPaletteFromColorTable)},
        {2892, Address(&DisposePaletteHandle)},
        {2893, Address(&RealizePortPalette)},
        // Icon drawing and offscreen graphics worlds.
        {2894, Address(&DisposeOffscreenWorld)},
        {2895, Address(&UpdateOffscreenWorld)},
        {2896, Address(&SetOffscreenWorld)},
        {2897, Address(&GetOffscreenWorld)},
        {2898, Address(&GetWorldDevice)},
        {2899, Address(&GetWorldPixelMap)},
        {2900, Address(&LockWorldPixels)},
        {2901, Address(&UnlockWorldPixels)},
        {2902, Address(&GetWorldPixelsState)},
        {2903, Address(&SetWorldPixelsState)},
        {2904, Address(&MergeWithStaticColors)},
        // Printing through the system (print records, printer device contexts).
        {2825, Address(&SetPrintError)},
        {2829, Address(&SetPrintRecordDefaults)},
        {2831, Address(&CopyPrintSettings)},
        {2833, Address(&GetRecordPrinterNames)},
        {2834, Address(&SetRecordPrinterNames)},
        {2877, Address(&GetPrinterTable)},
        {2878, Address(&MarkPrinterTableStale)},
        {2881, Address(&ValidatePrintRecord)},
        {2882, Address(&FindPrinterIndex)},
        {2883, Address(&GetPrinterEntry)},
        {2884, Address(&IsPostScriptPrinter)},
        {2885, Address(&GetDefaultPrinterNames)},
        // Timed tasks, the input method, number and date parsing.
        {2814, Address(&LoadInputMethod)},
        {2815, Address(&UnloadInputMethod)},
        {2816, Address(&IsInputMethodLoaded)},
        {2817, Address(&IsInputMethodOpen)},
        {2838, Address(&InstallTimedTask)},
        {2839, Address(&RemoveTimedTask)},
        {2840, Address(&RunTimedTasks)},
        {2841, Address(&GetTimedTaskQueue)},
        {2907, Address(&ParseUnsignedDigits)},
        {2908, Address(&MonthNameToNumber)},
        {2909, Address(&ApplyAmPm)},
        {2910, Address(&IsYearMonthDayOrder)},
        {2911, Address(&GetInternationalSettings)},
        // Colour lists.
        {344, Address(&GetColorError)},
        {346, Address(&SetColorError)},
        {347, Address(&ClearColorError)},
        {348, Address(&GetColorListHeader)},
        {349, Address(&GetColorEntryRecord)},
        {351, Address(&NewColorList)},
        {353, Address(&DisposeColorList)},
        {354, Address(&GetColorList)},
        {355, Address(&ResolveColorList)},
        {393, Address(&LookupColorEntry)},
        {394, Address(&FindFreeColorId)},
        {419, Address(&StepColorId)},
        {420, Address(&IncrementColorListChangeCount)},
        {421, Address(&CurrentColorDocument)},
        {422, Address(&ShadeDisplayRgb)},
        // Colour lists and colour-model conversions.
        {359, Address(&GetLastColorId)},
        {360, Address(&GetPreviousColorId)},
        {362, Address(&GetHighestColorId)},
        {363, Address(&ForEachDisplayColor)},
        {365, Address(&FindColorByName)},
        {367, Address(&AddDefaultColor)},
        {370, Address(&PurgeColor)},
        {372, Address(&PurgeDeletedColors)},
        {373, Address(&GetColorValue)},
        {374, Address(&SetColorValue)},
        {375, Address(&GetColorMeasuredValue)},
        {377, Address(&GetColorTrapRecord)},
        {379, Address(&SetColorTrapRecord)},
        {380, Address(&GetColorHalftoneRecord)},
        {381, Address(&SetColorHalftoneRecord)},
        {385, Address(&SetColorAttribute)},
        {386, Address(&GetColorKind)},
        {387, Address(&SetColorKind)},
        {388, Address(&GetColorStateFlags)},
        {389, Address(&ColorChanged)},
        {391, Address(&ColorsEqual)},
        {395, Address(&DescribeColor)},
        {396, Address(&GetProcessInkInfo)},
        {397, Address(&FillColorInfo)},
        {398, Address(&SetColorFromInfo)},
        {399, Address(&SetColorInfo)},
        {400, Address(&AddColorFromInfo)},
        {401, Address(&RemoveColor)},
        {402, Address(&KeepColorListChange)},
        {403, Address(&GetColorCmykValues)},
        {404, Address(&GetLibraryColorInfo)},
        {405, Address(&GetLibraryColorInfoAt)},
        {406, Address(&ResolveColorForOutput)},
        {407, Address(&GetColorValueForModel)},
        {408, Address(&GetColorForOutput)},
        {409, Address(&GetSeparationValue)},
        {410, Address(&GetColorGreyValue)},
        {411, Address(&RecomputeColorLab)},
        {412, Address(&GetSeparationModel)},
        {413, Address(&GetPlateComponent)},
        {414, Address(&GetMultiInkPlateValues)},
        {415, Address(&ConvertColorComponents)},
        {417, Address(&ConvertColorValue)},
        {418, Address(&OutputModelForPurpose)},
        // Colour-space conversion.
        {439, Address(&RgbToXyz)},
        {440, Address(&XyzToRgb)},
        {442, Address(&XyzToLab)},
        {443, Address(&LabToXyz)},
        {444, Address(&RgbToLab)},
        // Colour utilities.
        {319, Address(&ShadeRgb)},
        {424, Address(&GrayFromRgb)},
        {426, Address(&CmykToRgb)},
        // Other operations of colour and trapping.
        {337, Address(&RgbToCmyk)},
        {338, Address(&LabToRgb)},
        // Path records.
        {1587, Address(&GetPathError)},
        {1591, Address(&PathData)},
        {1598, Address(&PathSubPath)},
        {1599, Address(&ValidatePathRecord)},
        {1600, Address(&SwapPathRecord)},
        {1604, Address(&NewPolygonPath)},
        {1606, Address(&MakePathEmpty)},
        {1607, Address(&SetPathToRectEdges)},
        {1608, Address(&PolygonToPath)},
        {1609, Address(&SubPathSize)},
        {1622, Address(&SubPathEnd)},
        {1623, Address(&FlattenPathCurves)},
        {1631, Address(&PathByteSize)},
        {1633, Address(&PathAddSubPath)},
        {1638, Address(&PathAppendSubPathCopy)},
        {1649, Address(&CopySubPathInto)},
        {1652, Address(&CountDistinctAnchors)},
        {1654, Address(&AreAllSubPathsClosed)},
        {1655, Address(&PathSetPoint)},
        {1656, Address(&PathRemovePoint)},
        {1662, Address(&UpdatePathBounds)},
        {1664, Address(&GetPathHullBounds)},
        {1665, Address(&PathFromPolygonRecord)},
        {1672, Address(&IsPathRectangle)},
        // Bezier and polygon path records.
        {1614, Address(&PathSetControlBefore)},
        {1615, Address(&PathSetControlAfter)},
        {1618, Address(&GetSubPathBounds)},
        {1619, Address(&ComputeSubPathBounds)},
        {1620, Address(&ComputeSubPathPointBounds)},
        {1667, Address(&PathsHaveEqualPoints)},
        {1668, Address(&PathPackInPlace)},
        // Polygon and path buffers.
        {1625, Address(&PointsToPath)},
        {1634, Address(&SubPathToFixedPolygon)},
        {1635, Address(&ConcatenatePaths)},
        {1636, Address(&ConcatenatePathList)},
        {1637, Address(&FixedPolygonPointCount)},
        // Other operations of path geometry and item shapes.
        {208, Address(&IsSubPathRectangle)},
        {759, Address(&SubPathHoleTest)},
        {803, Address(&IsPathRecordRectangle)},
        {809, Address(&PathRecordsHaveEqualPoints)},
        {1168, Address(&GetSubPathClass)},
        {1169, Address(&ClassifyPathFlags)},
        {1588, Address(&DerivePointTypes)},
        {1589, Address(&ScalePathToView)},
        {1590, Address(&SimplifyPolygonPath)},
        {1593, Address(&RemoveStairSteps)},
        {1673, Address(&ClassifySubPath)},
        // Bezier path geometry.
        {1592, Address(&GetCurveChainLength)},
        {1594, Address(&WidenPoint)},
        {1595, Address(&WidenSubPathPoints)},
        {1596, Address(&GetPathLength)},
        {1597, Address(&FittedPointCount)},
        {1626, Address(&FittedPoints)},
        {1629, Address(&FitPathCurves)},
        {1666, Address(&SmoothFittedJoints)},
        {1670, Address(&ComputeFixedPolygonBounds)},
        // The dialog framework's item texts.
        {2158, Address(&SetDialogItemText)},
        {2159, Address(&GetDialogItemText)},
        // Tool tips for module windows.
        {2012, Address(&ToolTipDestroy)},
        {2013, Address(&GetToolTipWindow)},
        {2014, Address(&ShowToolTipWindow)},
        {2015, Address(&SetToolTipsEnabled)},
        {2018, Address(&AreToolTipsEnabled)},
        {2019, Address(&AttachToolTip)},
        {2021, Address(&RemoveToolTips)},
        // Floating palettes.
        {1140, Address(&IsFloatingPalette)},
        {1141, Address(&DeactivateActivePalette)},
        {1145, Address(&SetFocusedPaletteWindow)},
        {1146, Address(&FocusedPaletteWindow)},
        {1147, Address(&SendToPalettes)},
        {2053, Address(&QueueUpdateBroadcast)},
        // List cell kinds.
        {2467, Address(&ClearCellList)},
        {2472, Address(&GetCellCount)},
        {2474, Address(&GetCellOffset)},
        {2475, Address(&GetCellKind)},
        {2476, Address(&AddIconHandleCell)},
        {2478, Address(&AddPictureCell)},
        {2479, Address(&AddSwatchCell)},
        {2480, Address(&AddCustomCell)},
        {2481, Address(&DeleteCell)},
        // Owner-drawn list text.
        {2432, Address(&GetListCellText)},
        {2433, Address(&GetListRowValue)},
        {2434, Address(&SetListRowValue)},
        {2435, Address(&GetListTopRow)},
        {2436, Address(&GetListRowHeight)},
        {2437, Address(&GetListRowRect)},
        {2438, Address(&IsListRowEnabled)},
        // Control calls (scroll bars, value ranges, list items).
        {2286, Address(&CreateScrollBarControl)},
        {2287, Address(&GetScrollBarValues)},
        {2288, Address(&SetScrollBarValues)},
        {2289, Address(&GetSliderSettings)},
        {2290, Address(&SetSliderSettings)},
        {2291, Address(&GetFieldRange)},
        {2292, Address(&SetFieldRangeMessage)},
        // Dialog control utilities (pop-up menus as controls, list and combo boxes).
        {2230, Address(&AddComboFieldRow)},
        {2233, Address(&InsertComboFieldRow)},
        {2234, Address(&DeleteComboFieldRows)},
        {2235, Address(&InsertListRowWithText)},
        {2237, Address(&DeleteAllListRows)},
        {2240, Address(&IsListControl)},
        {2241, Address(&DisposeListControl)},
        // Window and dialog framework calls.
        {2088, Address(&StoreWindowData)},
        {2093, Address(&LookupWindowData)},
        {2101, Address(&DestroyFrameworkWindow)},
        {2108, Address(&AcceptWithoutClosing)},
        {2113, Address(&PressApplyButton)},
        {2126, Address(&GetLastDialogResult)},
        {2127, Address(&WindowExists)},
        {2132, Address(&SetWindowRecordFlags)},
        {2137, Address(&GetWindowRecordFlags)},
        {2370, Address(&FindWindowIdForSystemWindow)},
        {2371, Address(&GetFrameworkSystemWindow)},
        {2400, Address(&GetFrameworkWindowKind)},
        {2401, Address(&IsItemViewWindow)},
        {2402, Address(&MoveCurrentWindowToStoredPlace)},
        {2406, Address(&PackedCurrentWindowPlace)},
        {2412, Address(&SetWindowKeys)},
        // The control calls of the dialog framework.
        {2086, Address(&SetControlItemTag)},
        {2091, Address(&NewControlItemId)},
        {2095, Address(&DisposeControl)},
        {2096, Address(&ResetControlPlacement)},
        {2097, Address(&PlaceControlAfter)},
        {2107, Address(&GetItemLocalRect)},
        {2109, Address(&GetControlWindow)},
        {2110, Address(&SetControlFocus)},
        {2111, Address(&GetFocusedControl)},
        {2115, Address(&SetButtonPressedLook)},
        {2116, Address(&GetButtonTriState)},
        {2117, Address(&GetControlCellList)},
        {2124, Address(&SetButtonCellList)},
        {2125, Address(&FlashButton)},
        {2128, Address(&CheckFieldRange)},
        {2129, Address(&ValidateField)},
        {2141, Address(&CreateSplitterBar)},
        {2144, Address(&GetProgressBarItem)},
        // Dialog item utilities and custom controls.
        {2171, Address(&CreateCustomControl)},
        {2175, Address(&GetControlClassData)},
        {2176, Address(&SetControlClassData)},
        {2179, Address(&ChainControlHandler)},
        {2180, Address(&ResizeControlHandlerData)},
        {2183, Address(&GetControlHandlerOwner)},
        {2185, Address(&IsControlClassRegistered)},
        {2186, Address(&CountControlClasses)},
        // Frames and line styles.
        {445, Address(&FrameStyleValue)},
        {446, Address(&FrameStyleFromValue)},
        {447, Address(&FillLineStylePopup)},
        {448, Address(&AddFrameStylePopupRow)},
        {449, Address(&GetFrameStylePopupValue)},
        {450, Address(&DrawStylePopupCell)},
        {451, Address(&ModuleFrameApplies)},
        {452, Address(&ParseFrameElements)},
        {453, Address(&GetBitmapFrameElement)},
        {454, Address(&IsFrameComplex)},
        {455, Address(&AddModuleFrame)},
        {456, Address(&RemoveModuleFrame)},
        {457, Address(&FindModuleFrameOwner)},
        {458, Address(&IsDashStyleInUse)},
        // Table grid services.
        {845, Address(&GetCellPosition)},
        {1559, Address(&IsTableCell)},
        {1897, Address(&GetTableInsets)},
        {1900, Address(&SetTableInsets)},
        {1903, Address(&GetCellContentAngle)},
        {1908, Address(&SetCellContentAngle)},
        {1912, Address(&GetTableGeometry)},
        // Other operations of item editing, tools and item dialogs.
        {459, Address(&SetCurrentLineStyle)},
        {1150, Address(&GetLineWidthListEntry)},
        {1171, Address(&SetLineWidthListEntry)},
        // Bitmap picture processing.
        {1926, Address(&GetBitmapRowLayout)},
        {1927, Address(&ReadBitmapRow)},
        {1928, Address(&WriteBitmapRow)},
        {1929, Address(&BitmapPaletteToRgb)},
        {1930, Address(&PictureTableToRgb)},
        {1931, Address(&PictureTableToGrey)},
        {1932, Address(&RgbToPictureTable)},
        // Picture box content.
        {1159, Address(&InvalidatePictureCaches)},
        {1166, Address(&DisposePictureContent)},
        {1167, Address(&ClearPictureFromBox)},
        // Other operations of pictures and embedded objects.
        {1170, Address(&IsColoredPicture)},
        // Regions, rectangles, coordinate conversion and the drawing procedures.
        {2580, Address(&DefaultTextProc)},
        {2583, Address(&DefaultRoundRectProc)},
        {2584, Address(&DefaultOvalProc)},
        {2585, Address(&DefaultArcProc)},
        {2586, Address(&DefaultPolygonProc)},
        {2587, Address(&DefaultRegionProc)},
        {2590, Address(&DefaultTextMeasureProc)},
        {2592, Address(&DefaultExtTextProc)},
        {2593, Address(&InitDrawingProcs)},
        {2601, Address(static_cast<sys::DrawObject (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>(&sys::NewRectRegion))},
        {2602, Address(&sys::NewPolygonRegion)},
        {2603, Address(&sys::NewEllipticRegion)},
        {2604, Address(&sys::NewRoundRectRegion)},
        {2605, Address(&sys::NewRegionFromRects)},
        {2606, Address(&sys::CombineRegions)},
        {2607, Address(&sys::OffsetRegion)},
        {2608, Address(&sys::RegionsEqual)},
        {2609, Address(&sys::GetRegionBounds)},
        {2610, Address(&sys::PointInRegion)},
        {2611, Address(&sys::RectInRegion)},
        {2612, Address(&sys::SetRectRegion)},
        {2613, Address(&sys::DeleteDrawingObject)},
        {2615, Address(&sys::FillRegionWithBrush)},
        {2630, Address(&sys::PaintRegionWithBrush)},
        {2633, Address(&sys::SelectClipRegion)},
        {2634, Address(&sys::ExtSelectClipRegion)},
        {2635, Address(&sys::OffsetClipRegion)},
        {2637, Address(&sys::InvertRegionPixels)},
        {2638, Address(&sys::FrameRegionWithBrush)},
        {2652, Address(&BuildRegionFromRects)},
        {2658, Address(&PortPathToRegion)},
        {2662, Address(&MapShortPoint)},
        {2665, Address(&MapShortRect)},
        {2886, Address(&sys::LogicalToDevice)},
        {2887, Address(&sys::DeviceToLogical)},
        // String and measurement utilities.
        {1091, Address(&EqualPascalStrings)},
        {1094, Address(&CopyPascalStringMax)},
        {1096, Address(&PascalToCInPlace)},
        {1098, Address(&CToPascalInPlace)},
        {1110, Address(&CopyStringBounded)},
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
