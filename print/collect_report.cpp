#include "print/collect_report.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "colour/item_trap.h"
#include "files/document/required_modules.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "platform/dates.h"
#include "platform/file_manager.h"
#include "platform/font_table.h"
#include "platform/folders.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "geometry/stroke/dash_stripe.h"
#include "pictures/eps_header.h"
#include "pictures/eps_plates.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "pictures/picture_links.h"
#include "print/page_survey.h"
#include "print/report_file_data.h"
#include "ui/pending_error.h"
#include "text/style_records.h"
#include "typography/font_lists.h"
#include "typography/style_tables.h"
#include "typography/usage_dialog.h"

namespace {

namespace t {
constexpr std::int16_t kDocument = 3, kSourcePath = 4, kDestinationPath = 5, kLastModified = 6, kDocumentSize = 7,
                       kKilobytes = 8, kMostRecentVersion = 9, kSavedByVersions = 10, kNone = 11, kTotalPages = 12,
                       kPageWidth = 13, kPageHeight = 14, kRequiredModules = 15, kActiveModules = 16;
constexpr std::int16_t kGraphics = 25, kEdgeFromTopLeft = 26, kEdgeFromBottomLeft = 27, kOfPage = 28, kOfBox = 29,
                       kPathname = 30, kColumnType = 31, kColumnPage = 32, kColumnSize = 33, kColumnBoxAngle = 34,
                       kColumnPicAngle = 35, kColumnSkew = 36, kColumnXScale = 37, kColumnYScale = 38,
                       kColumnTopEdge = 39, kColumnBottomEdge = 40, kColumnLeftEdge = 41, kColumnDpi = 42,
                       kMissing = 43, kModified = 44, kNotAvailable = 45, kPasteboard = 46;
constexpr std::int16_t kDocumentFonts = 17, kExternalName = 18, kInternalName = 19, kPrinterFontFile = 20,
                       kFontNotInstalled = 21, kPictureFonts = 22, kPicture = 23, kNoFontsUsed = 24;
constexpr std::int16_t kPlateFilename = 47, kKindBlackWhite = 54, kKindGray = 55, kKindRgb = 56, kKindCmyk = 57;
constexpr std::int16_t kTrapping = 52, kTrapInformation = 58, kTrapMethod = 59, kKnockoutAll = 60, kAbsolute = 61,
                       kProportional = 62, kProcessTrapping = 63, kOn = 64, kOff = 65, kAutoAmount = 66,
                       kIndeterminate = 67, kOverprint = 68, kKnockoutLimit = 69, kOverprintLimit = 70,
                       kIgnoreWhite = 71, kChokes = 72, kSpreads = 73, kBy = 74, kKnockout = 75, kOverprints = 76;
constexpr std::int16_t kPantoneNumber = 77, kTrumatchNumber = 78, kFocoltoneNumber = 79, kPantoneSuffix = 80,
                       kCyanValue = 81, kMagentaValue = 82, kYellowValue = 83, kBlackValue = 84,
                       kScreenSameAs = 85, kBlackPlate = 86, kCyanPlate = 87, kMagentaPlate = 88,
                       kYellowPlate = 89;
// The full descriptions of style sheets and H&Js.
constexpr std::int16_t kName = 90, kFormats = 91, kLanguage = 92, kLeftIndent = 93, kLeading = 94, kAuto = 95,
                       kFirstLine = 96, kSpaceBefore = 97, kRightIndent = 98, kSpaceAfter = 99, kLockToGrid = 100,
                       kKeepWithNext = 101, kDropCap = 102, kKeepLines = 103, kCharacterCount = 104, kAllLines = 105,
                       kStart = 106, kEnd = 107, kLineCount = 108, kAlignment = 109, kAlignLeft = 110, kRules = 115,
                       kHAndJName = 114, kRuleAbove = 116, kRuleBelow = 117, kLength = 118, kIndents = 119,
                       kText = 120, kStyle = 121, kFromLeft = 122, kWidth = 123, kFromRight = 124, kColor = 125,
                       kOffset = 126, kShade = 127, kTabs = 128, kTabLeft = 129, kAlignOn = 134, kCharacter = 135,
                       kFont = 136, kFontNotFound = 137, kHorizontalScale = 138, kSize = 139, kTrackAmount = 140,
                       kBaselineShift = 141, kPlain = 142, kAutoHyphenation = 143, kSmallestWord = 144,
                       kMinimumBefore = 145, kMinimumAfter = 146, kBreakCapitals = 147, kHyphensInARow = 148,
                       kInfinite = 149, kHyphenZone = 150, kJustification = 151, kSpaceValues = 152, kMin = 153,
                       kOpt = 154, kMax = 155, kCharValues = 156, kFlushZone = 157, kSingleWordJustify = 158;
constexpr std::int16_t kParagraphStyleSheets = 48, kCharacterStyleSheets = 49, kHjs = 50, kColors = 51,
                       kColorPlates = 53;
// Paragraph styles of the report.
constexpr std::int16_t kHeader = 251, kDocInfo = 252, kModuleInfo = 253, kPictureTitle = 258, kPictureItems = 259,
                       kStyleSheet = 260, kHAndJ = 261, kColorInfo = 262, kTrappingStyle = 263, kTrapColor = 264,
                       kColorPlate = 265, kDocFontsTitle = 254, kDocFonts = 255, kPicFontsTitle = 256,
                       kPicFonts = 257;
// Texts of the interface list: the style labels " <P>" to " <B+I>" and "unknown".
constexpr std::int16_t kInterfaceTexts = 500, kStyleLabels = 96, kUnknownFont = 100;
}  // namespace t

constexpr char kReturn = '\r';
constexpr std::int16_t kReportMemoryFull = -108;
constexpr char kTab = '\t';
constexpr std::uint8_t kEdgeFromBox = 1, kEdgeFromPageTop = 2, kEdgeFromPageBottom = 3;

struct Writer {
    std::int16_t file = 0;
    std::vector<char> buffer;
    std::int32_t fill = 0;
    char* scratch = nullptr;
    std::vector<char> ownScratch;
    bool sectionStart = false;
    std::uint8_t edge = kEdgeFromPageTop;
    std::int16_t lastError = 0;
    std::string destination;
    ReportPictureRegistrar registrar = nullptr;
    ReportPlateRegistrar plateRegistrar = nullptr;
};

Writer gWriter;

// The first error stays: a later write that succeeds does not bring back
// what an earlier one lost, so the report is not taken for whole.
void NoteError(std::int16_t error) {
    if (error != 0 && gWriter.lastError == 0) gWriter.lastError = error;
}

std::string Text(std::int16_t index) { return GetIndexedString(kReportTexts, index); }

// Hands bytes to callback 327: a module that takes it writes them, else the
// program's own handler does.
std::int16_t WriteThrough(const char* data, std::int32_t count) {
    if (count <= 0) return 0;
    std::int32_t written = count;
    WriteFileDataRecord record{{kCallbackWriteFileData, 0}, gWriter.file, 0, &written, data};
    if (IsCallbackSubscribed(kCallbackWriteFileData) > 0)
        DispatchModuleCallback(kTargetFirstEligible, kCallbackWriteFileData, &record);
    else
        WriteFileDataHandler(&record);
    if (record.result == 0 && written != count) return kErrorIO;
    return record.result;
}

void Append(const char* data, std::size_t count) {
    if (count == 0) return;
    // A piece the buffer cannot hold goes straight to the file.
    if (gWriter.fill + static_cast<std::int32_t>(count) > kReportBufferSize) {
        if (const std::int16_t error = FlushReportBuffer(); error != 0) return;
        if (count > static_cast<std::size_t>(kReportBufferSize)) {
            NoteError(WriteThrough(data, static_cast<std::int32_t>(count)));
            return;
        }
    }
    std::memcpy(gWriter.buffer.data() + gWriter.fill, data, count);
    gWriter.fill += static_cast<std::int32_t>(count);
}

void Append(const std::string& s) { Append(s.data(), s.size()); }

std::int16_t WritePiece(std::int16_t indent, const std::string& label, const std::string& text, char terminator,
                        std::int16_t trailingTabs) {
    const std::int32_t tabs = indent / 2;
    const std::size_t adding = static_cast<std::size_t>(tabs) + label.size() + text.size() + 2 +
                               static_cast<std::size_t>(std::max<std::int16_t>(trailingTabs, 0)) + 1;
    if (gWriter.fill + static_cast<std::int64_t>(adding) > kReportBufferSize) {
        if (const std::int16_t error = FlushReportBuffer(); error != 0) return error;
    }
    if (!label.empty() || tabs > 0) {
        Append(std::string(static_cast<std::size_t>(tabs), kTab));
        Append(label);
    }
    Append(text);
    if (terminator == ';') Append("; ", 2);
    else if (terminator != 0) Append(&terminator, 1);
    if (trailingTabs > 0) Append(std::string(static_cast<std::size_t>(trailingTabs), kTab));
    return 0;
}

std::string Label(std::int16_t list, std::int16_t index) {
    if (list == 0 || index == 0) return {};
    std::string text = GetIndexedString(list, index);
    if (text.empty() && GetResourceError() != 0) NoteError(GetResourceError());
    return text;
}

void Line(std::int16_t label, const std::string& text, char terminator = kReturn, std::int16_t indent = 0) {
    WriteReportLine(indent, label ? kReportTexts : 0, label, text.c_str(), terminator, 0);
}
void Pair(std::int16_t first, std::int16_t second, char terminator = kReturn) {
    WriteReportLinePair(0, kReportTexts, first, kReportTexts, second, terminator, 0);
}
void Heading(std::int16_t text) {
    Line(0, "", kReturn);
    Pair(t::kHeader, text);
}

std::string DocumentPath() {
    std::string path;
    if (CurrentDocument && CurrentDocument->documentFileRef != 0)
        GetFileReferencePath(static_cast<std::int16_t>(CurrentDocument->documentFileRef), path);
    return path;
}

std::string SizeInK(std::int64_t bytes) { return std::to_string((bytes + 512) / 1024) + Text(t::kKilobytes); }

std::vector<std::uint8_t> SavedByVersions() {
    std::vector<std::uint8_t> bytes;
    if (!CurrentDocument) return bytes;
    const Handle list = CurrentDocument->spareList;
    const std::int32_t size = list == kNoHandle ? 0 : GetHandleSize(list);
    if (size >= 4) bytes.assign(DerefHandleAs<std::uint8_t>(list), DerefHandleAs<std::uint8_t>(list) + (size & ~3));
    return bytes;
}

std::string VersionEntryText(const std::uint8_t* entry) {
    if (entry[0] == 0) return DocVersionName(static_cast<std::uint16_t>(entry[2] | (entry[3] << 8)));
    return FormatVersionStamp(entry);
}

std::string ProgramVersion() {
    Handle vers = LoadResourceByType(MakeFourCharCode("vers"), 1);
    if (vers == kNoHandle || GetHandleSize(vers) < 4) return "?.??";
    return FormatVersionStamp(DerefHandleAs<std::uint8_t>(vers));
}

std::string Measure(Fixed value, bool vertical) {
    char text[kMeasurementTextSize] = {};
    MeasurementToText(static_cast<std::int16_t>(vertical ? kUnitDocumentVertical : kUnitDocumentHorizontal), value,
                      text);
    return text;
}

std::int32_t SpreadCount() {
    if (!CurrentDocument || CurrentDocument->spreadList == kNoHandle) return 0;
    return GetHandleSize(CurrentDocument->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
}
SpreadRecord* SpreadIndex(std::int32_t i) {
    return static_cast<SpreadRecord*>(ItemAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[i]));
}
std::int32_t FirstDocumentSpread() { return CurrentDocument ? CurrentDocument->settings.masterSpreadCount : 0; }
std::int32_t PageCountOf(SpreadRecord* spread) {
    if (!spread || spread->pageArray == kNoHandle) return 0;
    return DerefHandleAs<PageArrayHeader>(spread->pageArray)->pageCount;
}

std::string NameOfPath(const std::string& path);

// A loaded module's name in the report: the name of its VSLT resource 4
// (or 12), else its file name without suffix; empty for a slot that holds
// no loaded module or one without a resource file.
std::string ModuleDisplayName(std::int16_t slot) {
    const ModuleRecord* record = GetModuleRecord(slot);
    if (!record || record->order == 0 || record->resourceFile == kNoResourceFile || record->resourceFile == 0) return {};
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(static_cast<std::int16_t>(record->resourceFile));
    std::string name;
    for (const std::int16_t id : {4, 12}) {
        const Handle resource = LoadResourceFromCurrentFile(MakeFourCharCode("VSLT"), id);
        if (resource == kNoHandle) continue;
        std::int16_t found = 0;
        FourCharCode type = 0;
        GetResourceInfo(resource, &found, &type, &name);
        if (!name.empty()) break;
    }
    SetCurrentResourceFile(current);
    if (!name.empty()) return name;
    name = NameOfPath(GetModulePath(slot));
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

void DocumentInformation() {
    Pair(t::kHeader, t::kDocument);
    const std::string path = DocumentPath();
    WriteReportLinePair(0, kReportTexts, t::kDocInfo, kReportTexts, t::kSourcePath, kTab, 0);
    Line(0, path);
    Line(t::kDestinationPath, std::string(1, kTab) + gWriter.destination);
    std::uint32_t created = 0, accessed = 0, modified = 0;
    std::int64_t size = 0;
    if (!path.empty() && GetFileDates(0, 0, path.c_str(), &created, &accessed, &modified, &size) == kFileOk) {
        char date[257] = {}, time[257] = {};
        FormatDateString(modified, 0, date);
        FormatTimeString(modified, false, time);
        Line(t::kLastModified, std::string(date) + "; " + time);
        Line(t::kDocumentSize, SizeInK(size));
    } else {
        Line(t::kLastModified, "");
        Line(t::kDocumentSize, "");
    }
    const std::vector<std::uint8_t> versions = SavedByVersions();
    Line(t::kMostRecentVersion, versions.empty() ? ProgramVersion() : VersionEntryText(&versions[versions.size() - 4]));
    Line(t::kSavedByVersions, "");
    if (versions.empty() || versions[versions.size() - 4] == 0) {
        Line(0, std::string(1, kTab) + Text(t::kNone));
    } else {
        for (std::size_t at = 0; at + 4 <= versions.size(); at += 4)
            Line(0, std::string(1, kTab) + VersionEntryText(&versions[at]));
    }
    std::int32_t pages = 0;
    for (std::int32_t i = FirstDocumentSpread(); i < SpreadCount(); ++i) pages += PageCountOf(SpreadIndex(i));
    Line(t::kTotalPages, std::to_string(pages));
    if (CurrentDocument) {
        Line(t::kPageWidth, Measure(CurrentDocument->settings.pageSize[0], false));
        Line(t::kPageHeight, Measure(CurrentDocument->settings.pageSize[1], true));
    }
    Pair(t::kHeader, t::kRequiredModules);
    std::string required;
    for (const std::string& name : GetRequiredModuleNames())
        required += (required.empty() ? std::string() : std::string("; ")) + kTab + name;
    Line(t::kModuleInfo, required.empty() ? std::string(1, kTab) + Text(t::kNone) : required);
    Pair(t::kHeader, t::kActiveModules);
    std::string active;
    for (std::int16_t m = 1; m < GetModuleCount(); ++m) {
        const std::string name = ModuleDisplayName(m);
        if (name.empty()) continue;
        active += (active.empty() ? std::string() : std::string("; ")) + kTab + name;
    }
    Line(t::kModuleInfo, active);
}

// Every item of the document's spreads (masters excluded) in stacking
// order; group members stand in that list too.
template <typename F>
void ForEachDocumentItem(F&& f) {
    for (std::int32_t i = FirstDocumentSpread(); i < SpreadCount(); ++i) {
        SpreadRecord* spread = SpreadIndex(i);
        if (!spread) continue;
        for (ItemRecord* item = ItemAt(spread->next); item && item->kind != kItemSpread; item = ItemAt(item->next)) {
            if (ItemAt(item->spread) != spread) break;
            f(spread, item);
        }
    }
}

template <typename F>
void ForEachPictureBox(F&& f) {
    ForEachDocumentItem([&](SpreadRecord* spread, ItemRecord* item) {
        if (PictureBoxRecord* box = AsPictureBox(item); box && box->pictureRecord != kNoHandle) f(spread, box);
    });
}

bool IsExistingEps(PictureBoxRecord* box) {
    return GetPictureFileRecordHead(box->pictureRecord).fileType == kPictureTypeEpsf &&
           GetPictureLinkStatus(box, false) != kLinkMissing;
}

std::string NameOfPath(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The page a box lies on, and that page's entry (the spread's first or,
// right of it, last page for an item on the pasteboard).
struct BoxPage {
    std::string name;
    const PageEntry* entry = nullptr;
};
BoxPage PageOfBox(SpreadRecord* spread, ItemRecord* item) {
    PageLocation location{};
    LocateItemPage(&location, item, true);
    BoxPage page;
    if (location.pageIndex != kOnNoPage) {
        page.name = GetPageNumberText(static_cast<std::int16_t>(location.pageNumber));
        page.entry = GetPageEntry(spread, location.pageIndex);
        return page;
    }
    const std::int32_t pages = CountSpreadPages(spread);
    const std::int32_t index = location.pageNumber == kRightOfLastPage && pages > 0 ? pages - 1 : 0;
    page.name = Text(t::kPasteboard) + GetPageNumberText(static_cast<std::int16_t>(spread->firstPageNumber + index));
    page.entry = GetPageEntry(spread, index);
    return page;
}

std::string Unit(std::int16_t unit, Fixed value) {
    char text[kMeasurementTextSize] = {};
    MeasurementToText(unit, value, text);
    return text;
}

// Colour kinds of a described picture file.
constexpr std::int16_t kKindBlackWhite = 0, kKindGray = 1, kKindPalette = 2, kKindRgb = 3, kKindCmyk = 4;
std::int16_t ColourKindOf(const PictureFileInfo& info) {
    if (info.bitsPerPixel == 1 || info.colorClass == 1) return kKindBlackWhite;  // a 1-bit grey image too
    if (info.colorModel == kColorModelCmyk) return kKindCmyk;
    if (info.colorClass == 3) return kKindPalette;
    if (info.colorModel == kColorModelGrey || info.colorClass == 2) return kKindGray;
    return kKindRgb;
}

// Type, page, size, angles, skew, scales, edges, and for raster pictures
// the resolution and colour kind.
std::string PlacementColumns(SpreadRecord* spread, PictureBoxRecord* box, const std::string& size) {
    using namespace picture_fields;
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    const BoxPage page = PageOfBox(spread, box);
    // A box shape's origin is its defining rectangle's corner, whatever its
    // rotation; other shapes take their bounds.
    FixedRect bounds{};
    if (ShapeInMask(box->shape, kBoxShapeMask)) bounds = box->geometry.box;
    else GetItemGeometryBounds(box, &bounds);
    Fixed top = bounds.top, left = bounds.left;
    if (page.entry) {
        top = gWriter.edge == kEdgeFromPageBottom ? page.entry->rect.bottom - bounds.top : bounds.top - page.entry->rect.top;
        left = bounds.left - page.entry->rect.left;
    }
    std::string line = FourCharCodeToString(head.fileType) + kTab + page.name + kTab + size + kTab;
    line += Unit(kUnitDegrees, box->angle) + kTab + Unit(kUnitDegrees, GetPictureField(box, kAngle)) + kTab;
    line += Unit(kUnitDegrees, GetPictureField(box, kSkew)) + kTab;
    line += Unit(kUnitPercent, GetPictureScale(box, false)) + kTab + Unit(kUnitPercent, GetPictureScale(box, true)) + kTab;
    line += Measure(top, true) + kTab + Measure(left, false);
    const std::uint16_t pixelClass = GetPictureColorClass(box);
    if (pixelClass != 0) {
        const Fixed factor = GetPictureResolutionFactor(box, false);
        std::int64_t dpi = (static_cast<std::int64_t>(factor) * 72 + 0x8000) >> 16;
        // The file's own description says its resolution and colour kind
        // (a CMYK file among them); the box's class stands in when the file
        // cannot be described.
        std::int16_t kind = pixelClass == 1 ? kKindBlackWhite : pixelClass == 2 ? kKindGray
                            : pixelClass == 3 ? kKindPalette : kKindRgb;
        PictureFileInfo info{};
        FileSpec file{};
        const std::string path = PictureLinkLookupPath(GetPictureFileRecordPath(box->pictureRecord));
        if (MakeFileSpec(0, 0, path.c_str(), &file) == kFileOk &&
            ImportPictureFile(file, head.fileType, &info, kImportDescribe) == kPictureOk) {
            if (info.resolution > 0) dpi = info.resolution;
            kind = ColourKindOf(info);
        }
        DisposeHandleAndClear(&info.data);
        static constexpr std::int16_t kTexts[] = {t::kKindBlackWhite, t::kKindGray, 0, t::kKindRgb, t::kKindCmyk};
        line += std::string(1, kTab) + std::to_string(dpi) + kTab + (kTexts[kind] ? Text(kTexts[kind]) : std::string());
    }
    return line;
}

// The DCS plate files an EPS file names, found as printing finds them (only
// inside the picture's folder); those found are offered for collecting.
void PlateLines(PictureBoxRecord* box, std::uint16_t options) {
    if (GetPictureFileRecordHead(box->pictureRecord).fileType != kPictureTypeEpsf) return;
    EpsInfoRecord info{};
    if (ParseEpsHeader(box, kEpsCollectPlates, &info) != 0) {
        FreeEpsInfoRecord(&info);
        return;
    }
    std::vector<EpsPlateEntry> plates = EpsPlateEntries(info);
    // Plates inside the file itself are not files of their own.
    if (plates.empty() || plates[0].start != 0 || plates[0].end != 0) {
        FreeEpsInfoRecord(&info);
        return;
    }
    ResolveEpsPlateFiles(box, &info);
    plates = EpsPlateEntries(info);
    FreeEpsInfoRecord(&info);
    for (const EpsPlateEntry& plate : plates) {
        if (plate.error == 0) continue;
        Line(0, std::string(1, kTab) + plate.plateName + Text(t::kPlateFilename) + NameOfPath(plate.fileName) + kTab +
                    Text(t::kMissing));
        break;
    }
    for (const EpsPlateEntry& plate : plates) {
        if (plate.error == 0 && !(options & kReportOtherCaller) && gWriter.plateRegistrar)
            gWriter.plateRegistrar(plate.fileName);
        Line(0, std::string(1, kTab) + plate.plateName + Text(t::kPlateFilename) + NameOfPath(plate.fileName));
    }
}

void Pictures(std::uint16_t options) {
    Heading(t::kGraphics);
    gWriter.edge = kEdgeFromPageTop;
    bool first = true;
    ForEachPictureBox([&](SpreadRecord* spread, PictureBoxRecord* box) {
        if (first) {
            first = false;
            WriteReportLinePair(0, kReportTexts, t::kPictureTitle, kReportTexts,
                                gWriter.edge == kEdgeFromPageBottom ? t::kEdgeFromBottomLeft : t::kEdgeFromTopLeft, 0, 0);
            Line(gWriter.edge == kEdgeFromBox ? t::kOfBox : t::kOfPage, "");
            Line(t::kPathname, "");
            for (std::int16_t c : {t::kColumnType, t::kColumnPage, t::kColumnSize, t::kColumnBoxAngle, t::kColumnPicAngle,
                                   t::kColumnSkew, t::kColumnXScale, t::kColumnYScale})
                Line(c, "", kTab);
            Line(gWriter.edge == kEdgeFromPageBottom ? t::kColumnBottomEdge : t::kColumnTopEdge, "", kTab);
            Line(t::kColumnLeftEdge, "", kTab);
            Line(t::kColumnDpi, "", kTab);
            Line(t::kColumnType, "");
            Line(t::kPictureItems, "");
        }
        if (!(options & kReportOtherCaller) && gWriter.registrar) gWriter.registrar(box);
        Line(0, GetPictureFileRecordPath(box->pictureRecord));
        const std::int16_t status = GetPictureLinkStatus(box, false);
        if (status == kLinkMissing || status == kLinkModified)
            Line(status == kLinkMissing ? t::kMissing : t::kModified, "", kReturn, 2);
        std::string size = Text(t::kNotAvailable);
        std::uint32_t created = 0, accessed = 0, modified = 0;
        std::int64_t bytes = 0;
        const std::string path = PictureLinkLookupPath(GetPictureFileRecordPath(box->pictureRecord));
        if (status != kLinkMissing && GetFileDates(0, 0, path.c_str(), &created, &accessed, &modified, &bytes) == kFileOk)
            size = SizeInK(bytes);
        Line(0, PlacementColumns(spread, box, size));
        if (status != kLinkMissing) PlateLines(box, options);
    });
    if (first) Line(t::kPictureItems, std::string(1, kTab) + Text(t::kNone));
}

// ---- Fonts -----------------------------------------------------------------------------

std::string InterfaceText(std::int16_t index) { return GetIndexedString(t::kInterfaceTexts, index); }

std::string StyleLabel(std::uint16_t flag) {
    std::int16_t index = t::kStyleLabels;
    if (flag == kUsageBold) index += 1;
    else if (flag == kUsageItalic) index += 2;
    else if (flag == kUsageBoldItalic) index += 3;
    const std::string label = InterfaceText(index);
    return label.empty() ? label : label.substr(1);
}

std::string FontLine(const FontUsageKey& key) {
    const std::uint16_t style = StyleOfUsageFlag(key.style);
    char family[kFontFamilyNameSize] = {};
    GetFontNameByNumber(key.font, family);
    std::string name = family, postScript, file;
    if (!family[0]) {
        FontNameEntry entry;
        FontFaceRecord face;
        const bool known = CurrentDocument && FindFontEntry(CurrentDocument->fontNameTables[0], CurrentDocument->fontNameTables[1],
                                                            key.font, &entry, &face);
        if (known && entry.familyName[0]) {
            name = entry.familyName;
            postScript = style == 0 ? entry.postScriptName : face.faceNames[std::min<std::uint16_t>(style, 3) - 1];
        } else {
            name = postScript = InterfaceText(t::kUnknownFont);
        }
    } else {
        char psName[kFontStyleNameSize] = {};
        char path[1024] = {};
        if (GetFontStyleFace(key.font, static_cast<std::int16_t>(style), psName, path) >= 0) file = NameOfPath(path);
        postScript = psName;
    }
    if (file.empty()) file = Text(t::kFontNotInstalled);
    return "<\\<>" + StyleLabel(key.style) + name + kTab + postScript + kTab + file;
}

void Fonts() {
    Heading(t::kDocumentFonts);
    WriteReportLinePair(0, kReportTexts, t::kDocFontsTitle, kReportTexts, t::kExternalName, kTab, 0);
    WriteReportLine(0, kReportTexts, t::kInternalName, "", kTab, 0);
    Line(t::kPrinterFontFile, "");
    WriteReportLine(0, kReportTexts, t::kDocFonts, "", 0, 0);
    for (const FontUsageKey& key : CollectDocumentFontUsage())
        if (key.font != 0) Line(0, FontLine(key));
    // The fonts placed EPS files name.
    bool first = true;
    ForEachPictureBox([&](SpreadRecord*, PictureBoxRecord* box) {
        if (!IsExistingEps(box)) return;
        if (first) {
            first = false;
            Heading(t::kPictureFonts);
            WriteReportLinePair(0, kReportTexts, t::kPicFontsTitle, kReportTexts, t::kPicture, kTab, 0);
            WriteReportLine(0, kReportTexts, t::kExternalName, "", kTab, 0);
            Line(0, "");
            WriteReportLine(0, kReportTexts, t::kPicFonts, "", 0, 0);
        }
        EpsInfoRecord info{};
        std::vector<std::string> fonts;
        if (ParseEpsHeader(box, kEpsKeepFonts, &info) == 0) fonts = EpsListStrings(info.neededFonts);
        FreeEpsInfoRecord(&info);
        std::string names;
        for (const std::string& font : fonts) names += (names.empty() ? "" : "; ") + font;
        if (names.empty()) names = Text(t::kNoFontsUsed);
        Line(0, NameOfPath(GetPictureFileRecordPath(box->pictureRecord)) + kTab + names);
    });
}

// ---- Style sheets and H&Js -----------------------------------------------------------

constexpr std::int16_t kLanguageNames = 499, kStyleWords = 504;
constexpr std::uint16_t kRuleAboveTextLength = 0x0080, kRuleBelowTextLength = 0x0100;
constexpr std::uint16_t kRuleAbovePercent = 0x0200, kRuleBelowPercent = 0x0400;

std::string ColourName(std::int32_t id);

std::string OnOffText(bool on) { return Text(on ? t::kOn : t::kOff); }
std::string H(Fixed value) { return Measure(value, false); }
std::string V(Fixed value) { return Measure(value, true); }
std::string Pct(Fixed value) { return Unit(kUnitPercent, value); }

// One line of a description: indent tabs, then label and value pairs
// separated by tabs.
void Described(std::int16_t tabs, std::initializer_list<std::pair<std::int16_t, std::string>> pairs) {
    std::string line(static_cast<std::size_t>(tabs), kTab);
    bool first = true;
    for (const auto& [label, value] : pairs) {
        if (!first) line += kTab;
        first = false;
        line += Text(label) + value;
    }
    Line(0, line);
}

std::string HjName(std::int16_t index) {
    std::int16_t at = index;
    char name[kStyleNameBytes] = {};
    const HJRecord* record = LookupHJRecord(kNoHandle, name, &at, kLookupByIndex);
    return record ? std::string(record->name) : std::string();
}

void DescribeRule(bool above, const ParaAttributeSet& p) {
    const ParaRule& r = above ? p.ruleAbove : p.ruleBelow;
    const bool text = p.flags & (above ? kRuleAboveTextLength : kRuleBelowTextLength);
    const bool percent = p.flags & (above ? kRuleAbovePercent : kRuleBelowPercent);
    DashStyleRecord dash{};
    std::string style;
    if (CurrentDocument && GetDashStyle(r.style, &dash, CurrentDocument->dashStyles)) style = dash.name;
    Line(0, std::string(2, kTab) + Text(above ? t::kRuleAbove : t::kRuleBelow));
    Described(3, {{t::kLength, Text(text ? t::kText : t::kIndents)}, {t::kStyle, style}});
    Described(3, {{t::kFromLeft, H(r.fromLeft)}, {t::kWidth, Unit(kUnitPoints, r.width)}});
    Described(3, {{t::kFromRight, H(r.fromRight)}, {t::kColor, ColourName(r.color)}});
    Described(3, {{t::kOffset, percent ? Pct(r.offset) : V(r.offset)}, {t::kShade, Pct(r.shade)}});
}

std::string TabText(const TabStop& tab) {
    std::string text;
    if (tab.kind == 3 && tab.alignOn == 1) text = Text(t::kTabLeft + 3);
    else if (tab.kind == 3 && tab.alignOn == 2) text = Text(t::kTabLeft + 4);
    else if (tab.kind == 3) text = Text(t::kAlignOn) + static_cast<char>(tab.alignOn) + " ";
    else text = Text(static_cast<std::int16_t>(t::kTabLeft + std::min<std::uint8_t>(tab.kind, 2)));
    text += H(tab.position);
    if (tab.fill != 0 && tab.fill != ' ') {
        std::string fill;
        if (tab.fill > 0xFF) fill += static_cast<char>(tab.fill >> 8);
        fill += static_cast<char>(tab.fill & 0xFF);
        text += " (" + fill + ")";
    }
    return text;
}

void DescribeParagraphSheet(const ParaStyleRecord& record) {
    const ParaAttributeSet& p = record.paragraph;
    Line(0, std::string(1, kTab) + Text(t::kFormats));
    const std::string language =
        p.language < 0 ? std::string() : GetIndexedString(kLanguageNames, static_cast<std::int16_t>(p.language + 1));
    Described(2, {{t::kLanguage, language}});
    const bool incremental = p.flags & kParaIncrementalLeading;
    std::string leading = p.leading == 0 && !incremental ? Text(t::kAuto) : V(p.leading);
    if (incremental && p.leading >= 0) leading = "+" + leading;
    Described(2, {{t::kLeftIndent, H(p.leftIndent)}, {t::kLeading, leading}});
    Described(2, {{t::kFirstLine, H(p.firstIndent)}, {t::kSpaceBefore, V(p.spaceBefore)}});
    Described(2, {{t::kRightIndent, H(p.rightIndent)}, {t::kSpaceAfter, V(p.spaceAfter)}});
    const bool grid = p.flags & kParaLockToGrid, next = p.flags & kParaKeepWithNext;
    if (grid || next) {
        std::string line(2, kTab);
        if (grid) line += Text(t::kLockToGrid);
        line += kTab;
        if (next) line += Text(t::kKeepWithNext);
        Line(0, line);
    }
    const bool keep = p.flags & kParaKeepTogether;
    if (p.dropCapChars > 0 || keep) {
        Line(0, std::string(2, kTab) + (p.dropCapChars > 0 ? Text(t::kDropCap) : "") + kTab +
                    (keep ? Text(t::kKeepLines) : ""));
        std::string line = std::string(3, kTab) + Text(t::kCharacterCount) + std::to_string(p.dropCapChars) + kTab;
        if (p.flags & kParaKeepAllLines) line += Text(t::kAllLines);
        else line += Text(t::kStart) + std::to_string(p.keepStartLines) + kTab + Text(t::kEnd) + std::to_string(p.keepEndLines);
        Line(0, line);
        Line(0, std::string(3, kTab) + Text(t::kLineCount) + std::to_string(p.dropCapLines));
    }
    Described(2, {{t::kAlignment, Text(static_cast<std::int16_t>(t::kAlignLeft + std::min<std::uint8_t>(p.alignment, 3)))}});
    Described(2, {{t::kHAndJName, HjName(p.hjIndex)}});
    if (p.flags & (kParaRuleAbove | kParaRuleBelow)) {
        Line(0, std::string(1, kTab) + Text(t::kRules));
        if (p.flags & kParaRuleAbove) DescribeRule(true, p);
        if (p.flags & kParaRuleBelow) DescribeRule(false, p);
    }
    if (record.tabCount > 0 && record.tabs != kNoHandle) {
        Line(0, std::string(1, kTab) + Text(t::kTabs));
        const std::int32_t count = std::min<std::int32_t>(record.tabCount, GetHandleSize(record.tabs) / 8);
        for (std::int32_t i = 0; i < count; ++i)
            Line(0, std::string(2, kTab) + TabText(DerefHandleAs<TabStop>(record.tabs)[i]));
    }
}

std::string StyleNames(std::uint16_t style) {
    static constexpr std::pair<std::uint16_t, std::int16_t> kOrder[] = {
        {kStyleBold, 2},       {kStyleItalic, 3},    {kStyleUnderline, 4},   {kStyleWordUnderline, 5},
        {kStyleStrikeThrough, 6}, {kStyleOutline, 7}, {kStyleShadow, 8},      {kStyleAllCaps, 9},
        {kStyleSmallCaps, 10}, {kStyleSuperscript, 11}, {kStyleSubscript, 12}, {kStyleSuperior, 13}};
    std::string names;
    for (const auto& [bit, word] : kOrder)
        if (style & bit) names += (names.empty() ? "" : "+") + GetIndexedString(kStyleWords, word);
    return names.empty() ? Text(t::kPlain) : names;
}

void DescribeCharacterSheet(const CharAttributeSet& c) {
    Line(0, std::string(1, kTab) + Text(t::kCharacter));
    char family[kFontFamilyNameSize] = {};
    if (c.font >= 1) GetFontNameByNumber(c.font, family);
    Described(2, {{t::kFont, family[0] ? std::string(family) : Text(t::kFontNotFound)},
                  {t::kHorizontalScale, Pct(c.scale)}});
    Described(2, {{t::kSize, Unit(kUnitPoints, c.size)}, {t::kTrackAmount, std::to_string(c.track >> 16)}});
    Described(2, {{t::kColor, ColourName(c.color)}, {t::kBaselineShift, Unit(kUnitPoints, FixedMultiply(-c.baselineShift, c.size))}});
    Described(2, {{t::kShade, Pct(c.shade)}});
    Described(2, {{t::kStyle, StyleNames(c.style)}});
}

void StyleSheets(bool paragraph, bool full) {
    Heading(paragraph ? t::kParagraphStyleSheets : t::kCharacterStyleSheets);
    const Handle table = CurrentDocument ? (paragraph ? CurrentDocument->paragraphStyles : CurrentDocument->characterStyles)
                                         : kNoHandle;
    const std::int32_t count = CountStyleSheets(paragraph);
    for (std::int16_t i = 0; i < count; ++i) {
        char name[kStyleNameBytes] = {};
        std::int16_t index = i;
        const std::uint8_t* record = LookupStyleSheetOfKind(table, paragraph, name, &index, kLookupByIndex);
        if (!record) continue;
        if (!full) {
            Line(t::kStyleSheet, std::string(1, kTab) + name);
            continue;
        }
        Line(0, "");
        WriteReportLinePair(0, kReportTexts, t::kStyleSheet, kReportTexts, t::kName, 0, 0);
        Line(0, name);
        if (paragraph) {
            ParaStyleRecord sheet;
            std::memcpy(&sheet, record, sizeof sheet);
            // Its formats, rules and tabs: the character attributes are the
            // character style sheets' own entries.
            DescribeParagraphSheet(sheet);
        } else {
            CharStyleRecord sheet;
            std::memcpy(&sheet, record, sizeof sheet);
            DescribeCharacterSheet(sheet.attributes);
        }
    }
}

void Hjs(bool full) {
    Heading(t::kHjs);
    const std::int32_t count = CountCurrentHjSets();
    for (std::int16_t i = 0; i < count; ++i) {
        std::int16_t index = i;
        char name[kStyleNameBytes] = {};
        const HJRecord* found = LookupHJRecord(kNoHandle, name, &index, kLookupByIndex);
        if (!found) continue;
        if (!full) {
            Line(t::kHAndJ, std::string(1, kTab) + found->name);
            continue;
        }
        const HJRecord hj = *found;
        Line(0, "");
        WriteReportLinePair(0, kReportTexts, t::kHAndJ, kReportTexts, t::kName, 0, 0);
        Line(0, hj.name);
        Described(1, {{t::kAutoHyphenation, OnOffText(hj.autoHyphenate != 0)}});
        Described(2, {{t::kSmallestWord, std::to_string(hj.smallestWord)}});
        Described(2, {{t::kMinimumBefore, std::to_string(hj.minBefore)}});
        Described(2, {{t::kMinimumAfter, std::to_string(hj.minAfter)}});
        if (hj.noCapitals == 0) Line(0, std::string(2, kTab) + Text(t::kBreakCapitals));
        Described(2, {{t::kHyphensInARow, hj.hyphensInRow == 0 ? Text(t::kInfinite) : std::to_string(hj.hyphensInRow)}});
        Described(2, {{t::kHyphenZone, H(hj.zone)}});
        Line(0, std::string(1, kTab) + Text(t::kJustification));
        // The space values are kept as differences from 100 %.
        Line(0, std::string(2, kTab) + Text(t::kSpaceValues) + Text(t::kMin) + Pct(hj.spaceMinimum + kFixedOne) + kTab +
                    Text(t::kOpt) + Pct(hj.spaceOptimum + kFixedOne) + kTab + Text(t::kMax) +
                    Pct(hj.spaceMaximum + kFixedOne));
        Line(0, std::string(2, kTab) + Text(t::kCharValues) + Text(t::kMin) + Pct(hj.charMinimum) + kTab + Text(t::kOpt) +
                    Pct(hj.charOptimum) + kTab + Text(t::kMax) + Pct(hj.charMaximum));
        Described(2, {{t::kFlushZone, H(hj.flushZone)}});
        if (!(hj.singleWord & 0x0080)) Line(0, std::string(2, kTab) + Text(t::kSingleWordJustify));
    }
}

std::string ColourName(std::int32_t id) {
    char name[256] = {};
    if (!CurrentDocument) return {};
    GetColorName(CurrentDocument->colorList, static_cast<ColorId>(id), 0, sizeof name, name);
    return name;
}

std::string Percent(std::uint16_t value) {
    return std::to_string((static_cast<std::uint32_t>(value) * 100 + 32767) / 65535);
}

std::string ColourDetails(Handle list, ColorId id) {
    ColorInfoRecord info{};
    if (!FillColorInfo(list, id, &info)) return {};
    std::string text;
    const std::int16_t library = info.modelNumber == 3 ? t::kPantoneNumber
                                 : info.modelNumber == 6 ? t::kTrumatchNumber
                                 : info.modelNumber == 7 ? t::kFocoltoneNumber
                                                         : 0;
    if (library != 0) {
        const std::string number(reinterpret_cast<const char*>(info.zero42), strnlen(reinterpret_cast<const char*>(info.zero42), sizeof info.zero42));
        text += " (";
        if (!number.empty()) text += Text(library) + number + (info.modelNumber == 3 ? Text(t::kPantoneSuffix) : "");
        text += ") ";
    }
    if (info.separated) {
        text += " (" + Text(t::kCyanValue) + Percent(info.cmyk[0]) + "; " + Text(t::kMagentaValue) + Percent(info.cmyk[1]) +
                "; " + Text(t::kYellowValue) + Percent(info.cmyk[2]) + "; " + Text(t::kBlackValue) +
                Percent(info.cmyk[3]) + ") ";
    } else if (info.modelNumber >= 3) {
        text += Text(t::kScreenSameAs);
        switch (info.screen) {
            case 1: text += Text(t::kBlackPlate); break;
            case 5: text += Text(t::kCyanPlate); break;
            case 6: text += Text(t::kMagentaPlate); break;
            case 7: text += Text(t::kYellowPlate); break;
            default: break;
        }
    }
    return text;
}

void Colours() {
    Heading(t::kColors);
    WriteReportLine(0, kReportTexts, t::kColorInfo, "", 0, 0);
    if (!CurrentDocument) return;
    const Handle list = CurrentDocument->colorList;
    for (ColorId id = GetFirstColorId(list, 0); id != 0 && !(id & 0x8000); id = GetNextColorId(list, 0, id))
        Line(0, ColourName(id) + ColourDetails(list, id));
}

std::string Amount(Fixed value) { return value == kTrapOverprint ? Text(t::kOverprint) : Measure(value, false); }
std::string OnOff(bool on) { return Text(on ? t::kOn : t::kOff); }

void Trapping() {
    Heading(t::kTrapping);
    Pair(t::kTrappingStyle, t::kTrapInformation);
    const TrappingPreferences prefs = GetTrappingPreferences();
    if (prefs.flags & 0x10) {
        Line(t::kTrapMethod, Text(t::kKnockoutAll));
    } else {
        Line(t::kTrapMethod, Text((prefs.flags & 1) ? t::kAbsolute : t::kProportional));
        Line(t::kProcessTrapping, OnOff(prefs.flags & 4));
        Line(t::kAutoAmount, Amount(prefs.autoAmount));
        Line(t::kIndeterminate, Amount(prefs.indeterminate));
        Line(t::kKnockoutLimit, Unit(kUnitPercent, prefs.knockoutLimit));
        Line(t::kOverprintLimit, Unit(kUnitPercent, prefs.overprintLimit));
        Line(t::kIgnoreWhite, OnOff(prefs.flags & 2));
    }
    if (!CurrentDocument) return;
    const Handle list = CurrentDocument->colorList;
    std::vector<ColorId> ids;
    for (ColorId id = GetFirstColorId(list, 0); id != 0 && !(id & 0x8000); id = GetNextColorId(list, 0, id))
        if (id != kColorRegistration) ids.push_back(id);
    for (ColorId a : ids) {
        bool headed = false;
        const auto head = [&] {
            if (headed) return;
            headed = true;
            Line(t::kTrapColor, ColourName(a));
            WriteReportLine(0, kReportTexts, t::kTrappingStyle, "", 0, 0);
        };
        std::string knockouts, overprints;
        for (ColorId b : ids) {
            if (b == a) continue;
            const TrapValue value = GetSpecifiedTrap(list, a, kFixedOne, b, kFixedOne);
            if (value == 0) {
                knockouts += (knockouts.empty() ? "" : "; ") + ColourName(b);
            } else if (value == kTrapOverprint) {
                overprints += (overprints.empty() ? "" : "; ") + ColourName(b);
            } else if (value != kTrapDefault && value < 0x7FFFFFF0) {
                head();
                Line(value < 0 ? t::kChokes : t::kSpreads,
                     ColourName(b) + Text(t::kBy) + Unit(kUnitPoints, value < 0 ? -value : value) + ".");
            }
        }
        if (!knockouts.empty()) {
            head();
            Line(t::kKnockout, knockouts);
        }
        if (!overprints.empty()) {
            head();
            Line(t::kOverprints, overprints);
        }
    }
}

// The colours each page's items use; consecutive pages of one set share a line.
void ColourPlates() {
    if (!CurrentDocument) return;
    const std::size_t size = PlateTableSize(GetHighestColorId(CurrentDocument->colorList));
    std::vector<PagePlates> pages;
    for (std::int32_t i = FirstDocumentSpread(); i < SpreadCount(); ++i) {
        SpreadRecord* spread = SpreadIndex(i);
        const std::int32_t count = CountSpreadPages(spread);
        const std::size_t start = pages.size();
        for (std::int32_t p = 0; p < count; ++p)
            pages.push_back({GetPageNumberText(static_cast<std::int16_t>(spread->firstPageNumber + p)),
                             std::vector<std::uint8_t>(size, 0)});
        if (count <= 0) continue;
        ForEachDocumentItem([&](SpreadRecord* of, ItemRecord* item) {
            if (of != spread || item->kind == kItemGroup) return;
            PageLocation location{};
            LocateItemPage(&location, item, false);
            if (location.pageIndex == kOnNoPage || location.pageIndex >= count) return;
            std::vector<std::uint8_t>& used = pages[start + location.pageIndex].used;
            SurveyItemColourIds(item, &used);
        });
    }
    if (pages.empty()) return;
    // Sets grown by an id past the table compare by their marks alone.
    std::size_t widest = size;
    for (const PagePlates& page : pages) widest = std::max(widest, page.used.size());
    for (PagePlates& page : pages) page.used.resize(widest, 0);
    Heading(t::kColorPlates);
    WriteReportLine(0, kReportTexts, t::kColorPlate, "", 0, 0);
    for (const std::string& line : GroupPlateLines(pages, &ColourName)) Line(0, line);
}

}  // namespace

void SetReportFile(std::int16_t reference) { gWriter.file = reference; }
void SetReportScratchLine(char* line) { gWriter.scratch = line; }
void SetReportDestination(const std::string& folder) { gWriter.destination = folder; }
void SetReportPictureRegistrar(ReportPictureRegistrar registrar) { gWriter.registrar = registrar; }
void SetReportPlateRegistrar(ReportPlateRegistrar registrar) { gWriter.plateRegistrar = registrar; }

std::int16_t FlushReportBuffer() {
    const std::int16_t error = WriteThrough(gWriter.buffer.data(), gWriter.fill);
    NoteError(error);
    if (error == 0) gWriter.fill = 0;
    return error;
}

std::int16_t WriteReportLine(std::int16_t indent, std::int16_t list, std::int16_t index, const char* text,
                             char terminator, std::int16_t trailingTabs) {
    return WritePiece(indent, Label(list, index), text ? text : "", terminator, trailingTabs);
}

std::int16_t WriteReportLinePair(std::int16_t indent, std::int16_t list1, std::int16_t index1, std::int16_t list2,
                                 std::int16_t index2, char terminator, std::int16_t trailingTabs) {
    return WritePiece(indent, Label(list1, index1), Label(list2, index2), terminator, trailingTabs);
}

void WriteModuleReportText(std::int16_t point) {
    if (IsCallbackSubscribed(kCallbackModuleReportText) <= 0) return;
    for (;;) {
        ModuleReportTextRecord record{kCallbackModuleReportText, 0, 1, point, 0, nullptr};
        DispatchModuleCallback(kTargetEveryone, kCallbackModuleReportText, &record);
        if (!record.taken || !record.text) return;
        WritePiece(0, {}, record.text, 0, 0);
    }
}

std::string DocVersionName(std::uint16_t code) {
    if (code == 1 || code == 32) return "1.11";
    if (code == 2 || (code >= 33 && code <= 37)) return "2.00";
    if (code == 3 || code == 38) return "2.10-2.12";
    if (code == 4 || (code >= 39 && code <= 54)) return "3.00";
    if (code == 5 || code >= 55) return "3.10";
    return "?.??";
}

std::string FormatVersionStamp(const std::uint8_t stamp[4]) {
    std::string text = std::to_string(stamp[0] % 10) + ".";
    text += static_cast<char>('0' + (stamp[1] >> 4) % 10);
    text += static_cast<char>('0' + (stamp[1] & 0x0F) % 10);
    switch (stamp[2] & 0xF0) {
        case 0x20: text += 'd'; break;
        case 0x40: text += 'a'; break;
        case 0x60: text += 'b'; break;
        case 0x70: text += 'G'; break;
        case 0x80: text += 'r'; break;
        default: text += '?'; break;
    }
    text += std::to_string(stamp[3]) + " ";
    if ((stamp[2] & 0x0F) == 1) text += Text(report_text::kWindowsFormat);
    else if ((stamp[2] & 0x0F) == 2) text += Text(report_text::kMacintoshFormat);
    return text;
}

std::size_t PlateTableSize(std::int32_t largestId) { return static_cast<std::size_t>(std::max(largestId, 0)) + 1; }

std::vector<std::string> GroupPlateLines(const std::vector<PagePlates>& pages, PlateColourName name) {
    std::vector<std::string> lines;
    for (std::size_t first = 0; first < pages.size();) {
        std::size_t last = first;
        while (last + 1 < pages.size() && pages[last + 1].used == pages[first].used) ++last;
        std::string line = pages[first].page;
        if (last != first) line += "..." + pages[last].page;
        line += ": ";
        bool any = false;
        const std::vector<std::uint8_t>& used = pages[first].used;
        for (std::size_t id = used.size(); id-- > 1;) {
            if (!used[id]) continue;
            if (any) line += "; ";
            line += name ? name(static_cast<std::int32_t>(id)) : std::to_string(id);
            any = true;
        }
        lines.push_back(line);
        first = last + 1;
    }
    return lines;
}

std::int16_t CollectReportWrite(std::uint16_t options) {
    Writer& w = gWriter;
    try {
        w.buffer.assign(kReportBufferSize, 0);
        if (options & kReportOtherCaller) w.ownScratch.assign(kReportScratchSize, 0);
    } catch (const std::bad_alloc&) {
        w.buffer.clear();
        w.ownScratch.clear();
        AlertErrorCode(kReportMemoryFull);
        return kReportMemoryFull;
    }
    w.fill = 0;
    w.lastError = 0;
    if (options & kReportOtherCaller) w.scratch = w.ownScratch.data();
    WriteReportLine(0, kReportTexts, report_text::kVersionTag, "", kReturn, 0);
    // Page names in the report are written without the page-number display.
    const bool pageNumberDisplay = GetPageNumberDisplayFlag();
    SetPageNumberDisplayFlag(false);
    WriteModuleReportText(1);
    if (options & kReportDocumentInfo) DocumentInformation();
    FlushReportBuffer();
    WriteModuleReportText(2);
    if (options & kReportFonts) Fonts();
    WriteModuleReportText(3);
    if (options & kReportPictures) Pictures(options);
    WriteModuleReportText(4);
    if (options & kReportStyleSheets) {
        StyleSheets(true, options & kReportStyleSheetsFull);
        StyleSheets(false, options & kReportStyleSheetsFull);
    }
    WriteModuleReportText(5);
    if (options & kReportHjs) Hjs(options & kReportHjsFull);
    WriteModuleReportText(6);
    if (options & kReportColours) Colours();
    WriteModuleReportText(7);
    if (options & kReportTrapping) Trapping();
    WriteModuleReportText(8);
    if (options & kReportPlates) ColourPlates();
    FlushReportBuffer();
    WriteModuleReportText(9);
    FlushReportBuffer();
    SetPageNumberDisplayFlag(pageNumberDisplay);
    const std::int16_t result = w.lastError;
    w.buffer.clear();
    w.ownScratch.clear();
    if (options & kReportOtherCaller) w.scratch = nullptr;
    return result;
}
