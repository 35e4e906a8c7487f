#include "print/collect_report.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "model/document.h"
#include "model/item.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "platform/dates.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/four_char_code.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "pictures/picture_box.h"
#include "pictures/picture_links.h"
#include "print/report_file_data.h"
#include "text/style_records.h"
#include "typography/style_tables.h"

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
constexpr std::int16_t kParagraphStyleSheets = 48, kCharacterStyleSheets = 49, kHjs = 50, kColors = 51,
                       kColorPlates = 53;
// Paragraph styles of the report.
constexpr std::int16_t kHeader = 251, kDocInfo = 252, kModuleInfo = 253, kPictureTitle = 258, kPictureItems = 259,
                       kStyleSheet = 260, kHAndJ = 261, kColorInfo = 262, kColorPlate = 265;
}  // namespace t

constexpr char kReturn = '\r';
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
};

Writer gWriter;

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
            if (const std::int16_t error = WriteThrough(data, static_cast<std::int32_t>(count)); error != 0)
                gWriter.lastError = error;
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
    if (text.empty() && GetResourceError() != 0) gWriter.lastError = GetResourceError();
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
    // Not built: the document's required-module list (tagged data VZRZ) is
    // not kept yet, so none is ever listed.
    Pair(t::kHeader, t::kRequiredModules);
    Line(t::kModuleInfo, std::string(1, kTab) + Text(t::kNone));
    Pair(t::kHeader, t::kActiveModules);
    std::string active;
    for (std::int16_t m = 1; m < GetModuleCount(); ++m) {
        std::string name = GetModulePath(m);
        if (name.empty()) continue;
        name = name.substr(name.find_last_of('/') + 1);
        name = name.substr(0, name.rfind('.'));
        if (!active.empty()) active += "; ";
        active += std::string(1, kTab) + name;
    }
    Line(t::kModuleInfo, active);
}

std::string PageName(SpreadRecord* spread) {
    return GetPageNumberText(static_cast<std::int16_t>(spread->firstPageNumber));
}

void Pictures(std::uint16_t options) {
    Heading(t::kGraphics);
    gWriter.edge = kEdgeFromPageTop;
    bool first = true;
    for (std::int32_t i = FirstDocumentSpread(); i < SpreadCount(); ++i) {
        SpreadRecord* spread = SpreadIndex(i);
        for (ItemRecord* item = ItemAt(spread ? spread->next : kNoItem); item; item = ItemAt(item->next)) {
            PictureBoxRecord* box = AsPictureBox(item);
            if (!box || box->pictureRecord == kNoHandle) continue;
            if (first) {
                first = false;
                WriteReportLinePair(0, kReportTexts, t::kPictureTitle, kReportTexts,
                                    gWriter.edge == kEdgeFromPageBottom ? t::kEdgeFromBottomLeft : t::kEdgeFromTopLeft,
                                    0, 0);
                Line(gWriter.edge == kEdgeFromBox ? t::kOfBox : t::kOfPage, "");
                Line(t::kPathname, "");
                for (std::int16_t c : {t::kColumnType, t::kColumnPage, t::kColumnSize, t::kColumnBoxAngle,
                                       t::kColumnPicAngle, t::kColumnSkew, t::kColumnXScale, t::kColumnYScale})
                    Line(c, "", kTab);
                Line(gWriter.edge == kEdgeFromPageBottom ? t::kColumnBottomEdge : t::kColumnTopEdge, "", kTab);
                Line(t::kColumnLeftEdge, "", kTab);
                Line(t::kColumnDpi, "", kTab);
                Line(t::kColumnType, "");
                Line(t::kPictureItems, "");
            }
            if (!(options & kReportOtherCaller) && gWriter.registrar) gWriter.registrar(box);
            const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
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
            // Not built: the placement columns (angles, skew, scales, edges,
            // resolution and colour kind) and the page a box lies on.
            Line(0, FourCharCodeToString(head.fileType) + kTab + PageName(spread) + kTab + size);
        }
    }
    if (first) Line(t::kPictureItems, std::string(1, kTab) + Text(t::kNone));
}

void StyleSheetNames(bool paragraph) {
    Heading(paragraph ? t::kParagraphStyleSheets : t::kCharacterStyleSheets);
    const Handle table = CurrentDocument ? (paragraph ? CurrentDocument->paragraphStyles : CurrentDocument->characterStyles)
                                         : kNoHandle;
    const std::int32_t count = CountStyleSheets(paragraph);
    for (std::int16_t i = 0; i < count; ++i) {
        char name[kStyleNameBytes] = {};
        std::int16_t index = i;
        if (!LookupStyleSheetOfKind(table, paragraph, name, &index, kLookupByIndex)) continue;
        Line(t::kStyleSheet, std::string(1, kTab) + name);
    }
}

void HjNames() {
    Heading(t::kHjs);
    const std::int32_t count = CountCurrentHjSets();
    for (std::int16_t i = 0; i < count; ++i) {
        std::int16_t index = i;
        char name[kStyleNameBytes] = {};
        const HJRecord* record = LookupHJRecord(kNoHandle, name, &index, kLookupByIndex);
        if (record) Line(t::kHAndJ, std::string(1, kTab) + record->name);
    }
}

std::string ColourName(std::int32_t id) {
    char name[256] = {};
    if (!CurrentDocument) return {};
    GetColorName(CurrentDocument->colorList, static_cast<ColorId>(id), 0, sizeof name, name);
    return name;
}

void Colours() {
    Heading(t::kColors);
    WriteReportLine(0, kReportTexts, t::kColorInfo, "", 0, 0);
    if (!CurrentDocument) return;
    const Handle list = CurrentDocument->colorList;
    for (ColorId id = GetFirstColorId(list, 0); id != 0; id = GetNextColorId(list, 0, id)) Line(0, ColourName(id));
}

}  // namespace

void SetReportFile(std::int16_t reference) { gWriter.file = reference; }
void SetReportScratchLine(char* line) { gWriter.scratch = line; }
void SetReportDestination(const std::string& folder) { gWriter.destination = folder; }
void SetReportPictureRegistrar(ReportPictureRegistrar registrar) { gWriter.registrar = registrar; }

std::int16_t FlushReportBuffer() {
    const std::int16_t error = WriteThrough(gWriter.buffer.data(), gWriter.fill);
    gWriter.lastError = error;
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
    w.buffer.assign(kReportBufferSize, 0);
    w.fill = 0;
    w.lastError = 0;
    if (options & kReportOtherCaller) {
        w.ownScratch.assign(kReportScratchSize, 0);
        w.scratch = w.ownScratch.data();
    }
    WriteReportLine(0, kReportTexts, report_text::kVersionTag, "", kReturn, 0);
    WriteModuleReportText(1);
    if (options & kReportDocumentInfo) DocumentInformation();
    FlushReportBuffer();
    WriteModuleReportText(2);
    // Not built: the fonts section (the document's font usage table and the
    // fonts EPS pictures name).
    WriteModuleReportText(3);
    if (options & kReportPictures) Pictures(options);
    WriteModuleReportText(4);
    if (options & kReportStyleSheets) {
        StyleSheetNames(true);
        StyleSheetNames(false);
    }
    WriteModuleReportText(5);
    if (options & kReportHjs) HjNames();
    WriteModuleReportText(6);
    if (options & kReportColours) Colours();
    WriteModuleReportText(7);
    // Not built: the trapping section.
    WriteModuleReportText(8);
    // Not built: the colour plates section's survey of the colours each page
    // uses (GroupPlateLines groups and writes them).
    FlushReportBuffer();
    WriteModuleReportText(9);
    FlushReportBuffer();
    const std::int16_t result = w.lastError;
    w.buffer.clear();
    w.ownScratch.clear();
    if (options & kReportOtherCaller) w.scratch = nullptr;
    return result;
}
