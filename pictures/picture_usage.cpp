#include "pictures/picture_usage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/master_page_view.h"
#include "model/master_pages.h"
#include "model/measurements_requests.h"
#include "model/page_numbering.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "pictures/get_picture.h"
#include "pictures/ole/ole_objects.h"
#include "pictures/picture_file.h"
#include "pictures/picture_import.h"
#include "model/item_list.h"
#include "pictures/picture_links.h"
#include "platform/control_resources.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/window/window.h"
#include "typography/usage_dialog.h"
#include "ui/busy_cursor.h"
#include "ui/control_handlers.h"
#include "ui/file_dialogs.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int16_t kStrings = 500, kAlerts = 507;
constexpr std::int16_t kStaticObjectText = 83;  // "Static object"
constexpr std::int16_t kMissingTitle = 102, kUpdateText = 103, kShowText = 104, kPrintText = 105, kEpsText = 106,
                       kCollectText = 107, kNoteText = 111, kOriginalText = 112, kCurrentText = 113,
                       kModifiedText = 114, kNoSelectionText = 115, kSeveralText = 116, kFileSizeText = 117,
                       kFullPathText = 118, kModificationText = 119, kTypeText = 121, kPasteboardText = 163,
                       kFindOpen = 276, kFindClose = 277, kLeftMasterText = 291, kRightMasterText = 292,
                       kDimensionsText = 400, kColorDepthText = 404;
constexpr std::int16_t kOthersInFolder = 28, kUpdateShared = 29, kUpdateOne = 30, kNoMoreInformation = 60,
                       kMovedNote = 61, kEmbeddedNote = 62, kLinkedNote = 63, kStaticNote = 64, kClipboardNote = 65;
constexpr std::int16_t kAlertUpdate = 513;
constexpr std::int16_t kPrintIcon = 8582;
constexpr std::uint32_t kDateSlack = 3;  // seconds
// Modules that offer a button of their own on the page: callback 60 gives
// its label (no box) and hears of its clicks (the selected row's box).
constexpr std::int32_t kCallbackPictureUsageButton = 60;
constexpr std::uint32_t kAdjustedTag = MakeTag("ZADJ");
constexpr std::uint16_t kRowAdjusted = 0x0001;
constexpr std::uint16_t kIndexedColorClass = 3;
struct UsageButtonRecord {
    std::int32_t callback;
    std::int32_t result;
    char* label;
    PictureBoxRecord* box;
};
constexpr std::size_t kButtonLabelSize = 256;

enum Column : std::int32_t { kColumnPrint = 0, kColumnName, kColumnPage, kColumnType, kColumnStatus };

std::vector<PictureUsageEntry> gList;
struct PanelState {
    std::uint32_t flags = 0;
    bool showAll = true;
    bool moreInformation = false;
    std::uint32_t page = 0;
    bool continued = false;
    std::int16_t header = -1;  // the Print header's value: 0 none suppressed, 1 all, -1 mixed or no selection
    bool moduleButton = false;  // not for output, and a module offers a button
    // What the list was built from: the document, its change mark and the
    // item number of each listed box, so that Show can tell that the
    // document changed under the page.
    DocumentRecord* document = nullptr;
    std::uint8_t changeFlags = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items;  // box ref, item number
} gPanel;

std::string Text(std::int16_t list, std::int16_t index) { return GetIndexedString(list, index); }

// The box a row was listed for, while it is still that box: an item
// deleted since may have left its place to another, which the item number
// tells apart.
PictureBoxRecord* BoxOf(const PictureUsageEntryHead& head) {
    PictureBoxRecord* box = AsPictureBox(ItemAt(head.box));
    if (!box) return nullptr;
    for (const auto& [ref, number] : gPanel.items)
        if (ref == head.box) return box->itemNumber == number ? box : nullptr;
    return box;
}

std::uint32_t FourCC(const char* s) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && s[i]; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return v;
}

bool DatesClose(std::uint32_t a, std::uint32_t b) { return (a > b ? a - b : b - a) <= kDateSlack; }

// ---- Rows ------------------------------------------------------------------------------

struct RowData {
    PictureUsageEntryHead head{};
    PictureRelinkBlock relink{};
};

bool ReadRow(std::int32_t row, RowData* out) {
    std::int32_t length = 0;
    return GetListRowData(kPictureUsageList, row, sizeof *out, out, &length) == kFrameworkOk &&
           length == static_cast<std::int32_t>(sizeof *out);
}
void WriteRow(std::int32_t row, const RowData& data) { SetListRowData(kPictureUsageList, row, sizeof data, &data); }

std::vector<std::int32_t> SelectedRows() {
    std::vector<std::int32_t> rows;
    std::int32_t row = -1;
    while (GetNextSelectedRow(kPictureUsageList, row, &row) == kFrameworkOk && row >= 0) rows.push_back(row);
    return rows;
}
std::int32_t RowCount() {
    std::int32_t count = 0;
    GetListRowCount(kPictureUsageList, &count);
    return count;
}

std::string RecordPath(PictureBoxRecord* box) {
    return box && box->pictureRecord != kNoHandle ? GetPictureFileRecordPath(box->pictureRecord) : std::string();
}

// The item's own Suppress Printout (bit 4 of its flag word) leaves the
// picture out of printing as the picture's flag does.
constexpr std::uint16_t kItemSuppressPrint = 0x0010;
bool Prints(PictureBoxRecord* box) {
    return box && !(box->pictureFlags & kPictureNoPrint) && !(box->flags & kItemSuppressPrint);
}

std::string StatusText(std::int16_t status, bool longText) {
    std::string text;
    GetLinkStatusText(status, &text, longText);
    return text;
}

void SetCell(std::int32_t row, std::int32_t column, const std::string& text) {
    SetListColumnText(kPictureUsageList, row, column, static_cast<std::int32_t>(text.size()), text.c_str());
}

void SetUsagePrintCell(bool prints, std::int32_t row) {
    CellList cells = kNoHandle;
    if (NewControlList(&cells) != kFrameworkOk) return;
    if (prints) {
        // The mark is the program's own, whatever resource file is current.
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetProgramResourceFile());
        if (Handle image = LoadIconGroupImage(kPrintIcon); image != kNoHandle)
            AddIconHandleCell(cells, kPositionLast, 0, image, 16, 16);
        SetCurrentResourceFile(current);
    }
    SetListColumnCellList(kPictureUsageList, row, kColumnPrint, cells);
}

void ShowRowColumns(std::int32_t row, const RowData& data) {
    PictureBoxRecord* box = BoxOf(data.head);
    std::string name = RecordPath(box);
    // A link an import module manages shows the module's name for it.
    if (std::string shown; box && QueryModulePictureLink(box, &shown, nullptr, false) && !shown.empty()) name = shown;
    // A picture without a file record: its object's kind, or a static
    // object when it has none (a pasted or dropped picture).
    if (box && box->pictureRecord == kNoHandle) {
        name = OleObjectKindText(box);
        if (name.empty()) name = Text(kAlerts, kStaticObjectText);
    }
    SetCell(row, kColumnName, name);
    SetCell(row, kColumnType, GetPictureTypeText(data.head.fileType));
    SetCell(row, kColumnStatus, StatusText(data.head.status, false));
}

void SetPrintHeaderState() {
    const std::vector<std::int32_t> rows = SelectedRows();
    std::int16_t value = -1;
    if (!rows.empty()) {
        std::size_t suppressed = 0;
        for (std::int32_t row : rows) {
            RowData data;
            if (ReadRow(row, &data) && !Prints(BoxOf(data.head))) ++suppressed;
        }
        value = suppressed == rows.size() ? 1 : (suppressed == 0 ? 0 : -1);
    }
    gPanel.header = value;
    SetButtonTriState(kPictureUsagePrintHeader, value < 0 ? 2 : value);
}

void SetPrinting(std::int32_t row, bool print) {
    RowData data;
    if (!ReadRow(row, &data)) return;
    PictureBoxRecord* box = BoxOf(data.head);
    if (!box) return;
    const std::uint16_t before = box->pictureFlags, itemBefore = box->flags;
    if (print) {
        box->pictureFlags = static_cast<std::uint16_t>(box->pictureFlags & ~kPictureNoPrint);
        box->flags = static_cast<std::uint16_t>(box->flags & ~kItemSuppressPrint);
    } else {
        box->pictureFlags = static_cast<std::uint16_t>(box->pictureFlags | kPictureNoPrint);
    }
    if ((before != box->pictureFlags || itemBefore != box->flags) && CurrentDocument) MarkDocumentModified();
    SetUsagePrintCell(print, row);
}

// ---- The dialog's buttons and information ----------------------------------------------

template <typename F>
void InDialog(F fn) {
    const std::uint32_t dialog = UsageDialogWindow();
    if (dialog == 0 || PushCurrentWindow(dialog) != kFrameworkOk) return;
    fn();
    PopCurrentWindow();
}

bool ForOutput() { return (gPanel.flags & kPictureUsageForOutput) != 0; }

// Every selected row's box links one file (the same date, folder, volume
// and path), or none has a file record.
bool AllSelectedRowsSameFile(const std::vector<std::int32_t>& rows) {
    if (rows.empty()) return false;
    RowData first;
    if (!ReadRow(rows[0], &first)) return false;
    PictureBoxRecord* a = BoxOf(first.head);
    const bool recorded = a && a->pictureRecord != kNoHandle;
    const PictureFileRecordHead ha = recorded ? GetPictureFileRecordHead(a->pictureRecord) : PictureFileRecordHead{};
    for (std::size_t i = 1; i < rows.size(); ++i) {
        RowData data;
        if (!ReadRow(rows[i], &data)) return false;
        PictureBoxRecord* b = BoxOf(data.head);
        const bool hasRecord = b && b->pictureRecord != kNoHandle;
        if (hasRecord != recorded) return false;
        if (!recorded) continue;
        const PictureFileRecordHead hb = GetPictureFileRecordHead(b->pictureRecord);
        // Paths compare with their case: two names that differ in case are
        // two files here.
        if (hb.modificationDate != ha.modificationDate || hb.directory != ha.directory || hb.volume != ha.volume ||
            RecordPath(a) != RecordPath(b))
            return false;
    }
    return true;
}

// The module's button takes a raster picture of indexed colour.
bool ModuleButtonApplies(PictureBoxRecord* box) {
    return box && box->pictureRecord != kNoHandle &&
           (GetPictureFileRecordHead(box->pictureRecord).flags & kPictureRecordRaster) &&
           GetPictureColorClass(box) == kIndexedColorClass;
}

std::int32_t UpdatePanelButtons() {
    const std::vector<std::int32_t> rows = SelectedRows();
    bool update = false, show = false, module = false;
    std::int32_t result = kUsageNoSelection;
    for (std::int32_t row : rows) {
        RowData data;
        if (!ReadRow(row, &data)) continue;
        const std::int16_t s = data.head.status;
        const bool typed = data.head.fileType != 0;
        if (rows.size() == 1) update = (s == kLinkMissing || s == kLinkModified || s == kLinkWrongType) && typed;
        else if (s == kLinkMissing || s == kLinkModified || (s == kLinkWrongType && typed)) update = true;
    }
    if (rows.size() == 1) {
        show = true;
        result = rows[0];
        RowData data;
        module = ReadRow(rows[0], &data) && ModuleButtonApplies(BoxOf(data.head));
    } else if (rows.size() > 1) {
        // One file's information stands for several rows of it.
        result = gPanel.moreInformation && AllSelectedRowsSameFile(rows) ? rows[0] : kUsageSeveralRows;
    }
    InDialog([&] {
        SetControlState(kUsageActionButton, update ? kControlEnabled : kControlDisabled);
        SetControlState(kUsageShowButton, show ? kControlEnabled : kControlDisabled);
        if (gPanel.moduleButton) SetControlState(kUsageOkButton, module ? kControlEnabled : kControlDisabled);
    });
    SetPrintHeaderState();
    return result;
}

std::string DateText(std::uint32_t date) {
    // Seconds since 1904 as the local date and time.
    constexpr std::int64_t k1904To1970 = 2082844800;
    const std::time_t t = static_cast<std::time_t>(static_cast<std::int64_t>(date) - k1904To1970);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%x  %X", &local);
    return text;
}

void ShowPictureUsageInfo(std::int32_t row) {
    std::string text;
    const auto line = [&](const std::string& label, const std::string& value) {
        if (!text.empty()) text += "\r\n";
        text += label + (label.empty() || label.back() == ' ' ? "" : " ") + value;
    };
    RowData data;
    if (row == kUsageNoSelection) text = Text(kStrings, kNoSelectionText);
    else if (row == kUsageSeveralRows) text = Text(kStrings, kSeveralText);
    else if (row >= 0 && ReadRow(row, &data)) {
        PictureBoxRecord* box = BoxOf(data.head);
        const std::string path = RecordPath(box);
        if (!box || box->pictureRecord == kNoHandle) {
            // A picture without a file: what its object is, or a clipboard
            // picture when it has none.
            std::int16_t note = kClipboardNote;
            if (box && OleRecordOf(box))
                note = IsLinkedOleObject(box) ? kLinkedNote : IsStaticOleObject(box) ? kStaticNote : kEmbeddedNote;
            line(Text(kStrings, kNoteText), Text(kAlerts, note));
        } else if (data.head.status == kLinkOk) {
            // The import front end describes the file; what it cannot tell stays "-".
            std::string format = "-", size = "-", date = "-", dimensions = "-", resolution = "-", depth = "-";
            FileSpec file{};
            const bool described =
                MakeFileSpec(0, 0, path.c_str(), &file) == kFileOk &&
                DescribePictureFile(kDescribeResolutionAt, file, data.head.fileType, &format, &size, &date, &dimensions,
                                    &resolution, depth, nullptr, nullptr) == 0;
            if (!described) {
                line(Text(kStrings, kNoteText), Text(kAlerts, kNoMoreInformation));
            } else {
                line(Text(kStrings, kFullPathText), path);
                line(Text(kStrings, kFileSizeText), size == "-" ? size : size + "K");
                line(Text(kStrings, kModificationText), date);
                line(Text(kStrings, kDimensionsText), resolution == "-" ? dimensions : dimensions + resolution);
                line(Text(kStrings, kColorDepthText), depth);
            }
        } else {
            line(Text(kStrings, kNoteText), StatusText(data.head.status, true));
            const bool replaced = data.relink.replaced != 0;
            // Relinked here to a modified file of another type.
            if (replaced && data.relink.fileType != data.head.fileType)
                line(Text(kStrings, kNoteText), StatusText(kLinkWrongType, true));
            const std::string original = replaced ? std::string(data.relink.path) : path;
            std::error_code error;
            const bool there = data.head.status != kLinkMissing && fs::exists(path, error);
            const bool moved = replaced && fs::path(original).parent_path() != fs::path(path).parent_path();
            if (moved) line("", Text(kAlerts, kMovedNote));
            line(Text(kStrings, kOriginalText), original);
            line(Text(kStrings, kTypeText), GetPictureTypeText(replaced ? data.relink.fileType : data.head.fileType));
            line(Text(kStrings, kModifiedText), DateText(GetPictureFileRecordHead(box->pictureRecord).modificationDate));
            if (there && (data.head.status == kLinkWrongType || replaced || moved)) {
                line(Text(kStrings, kCurrentText), path);
                line(Text(kStrings, kTypeText), GetPictureTypeText(GetPictureFileType(path.c_str())));
                line(Text(kStrings, kModifiedText), DateText(GetFileModificationDate(path.c_str())));
            }
        }
    }
    InDialog([&] { SetDialogItemText(kUsageInformation, text.c_str()); });
}

void RefreshInformation() {
    const std::int32_t row = UpdatePanelButtons();
    if (gPanel.moreInformation) ShowPictureUsageInfo(row);
}

// ---- Filling the list -----------------------------------------------------------------

void FillPictureUsageListControl() {
    gPanel.document = CurrentDocument;
    gPanel.changeFlags = CurrentDocument ? CurrentDocument->changeFlags : 0;
    gPanel.items.clear();
    for (const PictureUsageEntry& entry : gList)
        if (ItemRecord* item = ItemAt(entry.head.box)) gPanel.items.emplace_back(entry.head.box, item->itemNumber);
    SetListRedraw(kPictureUsageList, false);
    DeleteAllListRows(kPictureUsageList);
    for (const PictureUsageEntry& entry : gList) {
        std::int32_t row = -1;
        if (InsertListRow(kPictureUsageList, kPositionLast, &row) != kFrameworkOk || row < 0) continue;
        RowData data;
        data.head = entry.head;
        WriteRow(row, data);
        ShowRowColumns(row, data);
        SetCell(row, kColumnPage, entry.pageText);
        PictureBoxRecord* box = BoxOf(entry.head);
        SetUsagePrintCell(Prints(box), row);
        if (box && CurrentItem && (CurrentItem == box || GetOutermostGroup(box) == CurrentItem))
            SelectListRowRange(kPictureUsageList, row, 1, true);
    }
    SetListRedraw(kPictureUsageList, true);
    ScrollListToSelection(kPictureUsageList);
}

// ---- Update ---------------------------------------------------------------------------

bool SameFile(const RowData& a, const RowData& b) {
    PictureBoxRecord* x = BoxOf(a.head);
    PictureBoxRecord* y = BoxOf(b.head);
    if (!x || !y || x->pictureRecord == kNoHandle || y->pictureRecord == kNoHandle) return false;
    const PictureFileRecordHead hx = GetPictureFileRecordHead(x->pictureRecord);
    const PictureFileRecordHead hy = GetPictureFileRecordHead(y->pictureRecord);
    return hx.volume == hy.volume && hx.directory == hy.directory && RecordPath(x) == RecordPath(y);
}

void RelinkEveryBox(const std::string& oldPath, std::int16_t oldVolume, std::int32_t oldDirectory,
                    const std::string& newPath, std::uint32_t newType) {
    if (!CurrentDocument || CurrentDocument->spreadList == kNoHandle) return;
    const std::int32_t count = GetHandleSize(CurrentDocument->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
    for (std::int32_t i = 0; i < count; ++i)
        RelinkSpreadPictures(SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[i]), oldVolume, oldDirectory,
                             oldPath.c_str(), 0, 0, newPath.c_str(), newType);
}

// The chosen file takes the place of the row's file in every row and box
// that links it.
void RelinkRowsToFile(std::int32_t chosen, const std::string& file, std::vector<std::uint8_t>& marks) {
    RowData first;
    if (!ReadRow(chosen, &first)) return;
    PictureBoxRecord* box = BoxOf(first.head);
    if (!box || box->pictureRecord == kNoHandle) return;
    const PictureFileRecordHead old = GetPictureFileRecordHead(box->pictureRecord);
    const std::string oldPath = RecordPath(box);
    const std::uint32_t date = GetFileModificationDate(file.c_str());
    std::uint32_t type = GetPictureFileType(file.c_str());
    if (type == 0) type = old.fileType;
    if (old.fileType == FourCC("EPSF") && type == FourCC("EPSP")) type = old.fileType;
    const bool unchanged = DatesClose(date, old.modificationDate);
    // A TIFF that only an import module could read (LZW) stays a problem:
    // it is listed as such also where unchanged pictures leave the list.
    const bool refused = type == kPictureTypeTiff && TiffNeedsImportModule(file.c_str());
    for (std::int32_t row = 0; row < RowCount(); ++row) {
        RowData data;
        if (!ReadRow(row, &data) || (row != chosen && !SameFile(data, first))) continue;
        marks[static_cast<std::size_t>(row)] |= 1;
        if (unchanged && !refused && !gPanel.showAll) marks[static_cast<std::size_t>(row)] |= 2;
        data.head.volume = 0;
        data.head.directory = 0;
        data.head.status = refused ? kLinkNoModule : unchanged ? kLinkOk : kLinkModified;
        if (!unchanged) {
            data.relink.replaced = 1;
            data.relink.fileType = first.head.fileType;
            std::snprintf(data.relink.path, sizeof data.relink.path, "%s", oldPath.c_str());
        }
        data.head.fileType = type;
        WriteRow(row, data);
    }
    RelinkEveryBox(oldPath, old.volume, old.directory, file, type);
    for (std::int32_t row = 0; row < RowCount(); ++row) {
        RowData data;
        if ((marks[static_cast<std::size_t>(row)] & 1) && ReadRow(row, &data)) ShowRowColumns(row, data);
    }
}

// The Open dialog of Get Picture, with its preview, titled Find "name".
bool ChooseFileFor(const std::string& name, std::string* chosen) {
    const std::string title = Text(kStrings, kFindOpen) + fs::path(name).filename().string() + Text(kStrings, kFindClose);
    return ChoosePictureFile(title, chosen);
}

void RelinkMissingRow(std::int32_t row, std::vector<std::uint8_t>& marks) {
    RowData data;
    if (!ReadRow(row, &data)) return;
    std::string file;
    if (!ChooseFileFor(RecordPath(BoxOf(data.head)), &file)) return;
    std::uint32_t created = 0, accessed = 0, modified = 0;
    std::int64_t length = 0;
    if (const FileError error = GetFileDates(0, 0, file.c_str(), &created, &accessed, &modified, &length);
        error != kFileOk) {
        AlertErrorCode(error);
        return;
    }
    const std::uint32_t oldDate = data.head.modificationDate;
    RelinkRowsToFile(row, file, marks);
    const bool firstModified = !DatesClose(GetFileModificationDate(file.c_str()), oldDate);
    // The other missing pictures may lie in the same folder.
    const fs::path folder = fs::path(file).parent_path();
    bool asked = false, automatic = false;
    for (bool again = true; again;) {
        again = false;
        for (std::int32_t other = 0; other < RowCount(); ++other) {
            RowData candidate;
            if ((marks[static_cast<std::size_t>(other)] & 1) || !ReadRow(other, &candidate) ||
                candidate.head.status != kLinkMissing)
                continue;
            const fs::path there = folder / fs::path(RecordPath(BoxOf(candidate.head))).filename();
            std::error_code error;
            if (!fs::is_regular_file(there, error)) continue;
            if (!firstModified && !DatesClose(GetFileModificationDate(there.c_str()), candidate.head.modificationDate))
                continue;
            if (!asked) {
                asked = true;
                SetAlertTextsFromList(0, kOthersInFolder, 0, 0);
                automatic = AlertWithWarningIcon(kAlertUpdate, nullptr) == kAlertButtonOk;
            }
            if (!automatic) return;
            RelinkRowsToFile(other, there.string(), marks);
            again = true;
        }
    }
}

void RefreshUsageRowsAfterUpdate(const RowData& of, bool all, std::vector<std::uint8_t>& marks) {
    for (std::int32_t row = 0; row < RowCount(); ++row) {
        RowData data;
        if (!ReadRow(row, &data)) continue;
        if (data.head.box != of.head.box && !(all && SameFile(data, of))) continue;
        marks[static_cast<std::size_t>(row)] |= 1;
        if (!gPanel.showAll) {
            marks[static_cast<std::size_t>(row)] |= 2;
            continue;
        }
        PictureBoxRecord* box = BoxOf(data.head);
        data.head.status = kLinkOk;
        if (box && box->pictureRecord != kNoHandle) {
            const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
            data.head.fileType = head.fileType;
            data.head.modificationDate = head.modificationDate;
        }
        data.relink = PictureRelinkBlock{};
        WriteRow(row, data);
        ShowRowColumns(row, data);
    }
}

void MarkUsageRowsOfFile(const RowData& of, std::uint8_t flag, std::vector<std::uint8_t>& marks, bool wrongType) {
    for (std::int32_t row = 0; row < RowCount(); ++row) {
        RowData data;
        if (!ReadRow(row, &data) || (data.head.box != of.head.box && !SameFile(data, of))) continue;
        marks[static_cast<std::size_t>(row)] |= flag;
        if (wrongType) SetCell(row, kColumnStatus, StatusText(kLinkWrongType, false));
    }
}

void UpdateModifiedRow(std::int32_t row, std::vector<std::uint8_t>& marks) {
    RowData data;
    if (!ReadRow(row, &data)) return;
    PictureBoxRecord* box = BoxOf(data.head);
    if (!box) return;
    const std::string name = fs::path(RecordPath(box)).filename().string();
    SetMessageParams(kUnitText, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
    const bool shared = IsPictureFileShared(box);
    SetAlertTextsFromList(0, shared ? kUpdateShared : kUpdateOne, 0, 0);
    if (AlertWithWarningIcon(kAlertUpdate, nullptr) != kAlertButtonOk) {
        MarkUsageRowsOfFile(data, 1, marks, false);
        return;
    }
    if (UpdatePictureLink(box, shared) != 0) {
        MarkUsageRowsOfFile(data, 1, marks, true);
        return;
    }
    RefreshUsageRowsAfterUpdate(data, shared, marks);
}

void UpdateSelectedPictures() {
    const FileDialogReply saved = LastFileDialogReply();
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(std::max(RowCount(), 0)), 0);
    for (std::int32_t row : SelectedRows()) {
        if (static_cast<std::size_t>(row) >= marks.size() || (marks[static_cast<std::size_t>(row)] & 1)) continue;
        RowData data;
        if (!ReadRow(row, &data)) continue;
        PictureBoxRecord* box = BoxOf(data.head);
        if (!box || box->pictureRecord == kNoHandle) continue;
        if (data.head.status == kLinkMissing) RelinkMissingRow(row, marks);
        else if (data.head.status == kLinkModified || data.head.status == kLinkWrongType) UpdateModifiedRow(row, marks);
        marks[static_cast<std::size_t>(row)] |= 1;
    }
    bool dropped = false;
    for (std::int32_t row = static_cast<std::int32_t>(marks.size()) - 1; row >= 0; --row) {
        if (!(marks[static_cast<std::size_t>(row)] & 2)) continue;
        DeleteListRow(kPictureUsageList, row);
        dropped = true;
    }
    if (dropped) ScrollListToSelection(kPictureUsageList);
    InvalidateControl(kPictureUsageList, true);
    LastFileDialogReply() = saved;
}

// ---- Show ------------------------------------------------------------------------------

bool DocumentChangedSinceBuilt() {
    return CurrentDocument != gPanel.document || !CurrentDocument || CurrentDocument->changeFlags != gPanel.changeFlags;
}

void ShowSelectedPicture() {
    const std::vector<std::int32_t> rows = SelectedRows();
    RowData data;
    if (rows.empty() || !ReadRow(rows[0], &data)) return;
    PictureBoxRecord* box = BoxOf(data.head);
    if (CurrentDocument && (DocumentChangedSinceBuilt() || !box)) {
        // The list is built again, the same box's row selected.
        BuildPictureUsageList(!gPanel.showAll);
        FillPictureUsageListControl();
        gList.clear();
        SelectListRow(kPictureUsageList, -1);
        std::int32_t found = -1;
        for (std::int32_t row = 0; box && row < RowCount() && found < 0; ++row) {
            RowData listed;
            if (ReadRow(row, &listed) && BoxOf(listed.head) == box) found = row;
        }
        if (found >= 0) {
            SelectListRow(kPictureUsageList, found);
            ScrollListToSelection(kPictureUsageList);
        }
        RefreshInformation();
        if (found < 0) box = nullptr;
        else ReadRow(found, &data);
    }
    if (!box || !CurrentDocument) {
        SystemBeep();
        return;
    }
    const bool master = data.head.pageCode < 0;
    if (master) {
        const std::int32_t count = GetHandleSize(CurrentDocument->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
        for (std::int32_t i = 0; i < count; ++i)
            if (SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[i]) == SpreadAt(box->spread)) {
                RequestMasterPageView(static_cast<std::int16_t>(i + 1), true);
                break;
            }
    } else if (CurrentDocument->masterView) {
        RequestMasterPageView(0, true);
    }
    SelectItem(box);
    ViewScrollItemIntoView(box);
    UpdateMeasurements(kMeasureCurrentItem);
}

}  // namespace

// ---- The usage list ---------------------------------------------------------------------

std::vector<PictureUsageEntry>& PictureUsageList() { return gList; }

namespace {

// The slot of the spread in the document's spread list (masters first); -1 when absent.
std::int32_t SpreadSlot(const SpreadRecord* spread) {
    if (!CurrentDocument || CurrentDocument->spreadList == kNoHandle || !spread) return -1;
    const std::int32_t count = GetHandleSize(CurrentDocument->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
    for (std::int32_t i = 0; i < count; ++i)
        if (SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[i]) == spread) return i;
    return -1;
}

bool OnMasterSpread(PictureBoxRecord* box) {
    const std::int32_t slot = SpreadSlot(SpreadAt(box->spread));
    return slot >= 0 && CurrentDocument && slot < CurrentDocument->settings.masterSpreadCount;
}

}  // namespace

std::int16_t PictureUsagePageCode(PictureBoxRecord* box) {
    if (!box || !CurrentDocument) return kPasteboardPageCode;
    PageLocation location{};
    LocateItemPage(&location, box, true);
    const bool master = OnMasterSpread(box);
    if (location.pageIndex == kOnNoPage || location.pageNumber >= kPasteboardPageCode) {
        // Off the pages: the page index of the location, which names none here.
        const std::int16_t index = location.pageIndex == kOnNoPage ? 0 : static_cast<std::int16_t>(location.pageIndex);
        return static_cast<std::int16_t>(master ? -kPasteboardPageCode - index : kPasteboardPageCode + index);
    }
    return static_cast<std::int16_t>(master ? -static_cast<std::int16_t>(location.pageNumber) : location.pageNumber);
}

std::string PictureUsagePageText(PictureBoxRecord* box, std::int16_t pageCode) {
    if (!box || !CurrentDocument) return {};
    const bool pasteboard = pageCode >= kPasteboardPageCode || pageCode <= -kPasteboardPageCode;
    SpreadRecord* spread = SpreadAt(box->spread);
    if (OnMasterSpread(box)) {
        const auto master = static_cast<std::uint16_t>(SpreadSlot(spread) + 1);
        std::string text = pasteboard ? Text(kStrings, kPasteboardText) : std::string();
        PageLocation location{};
        LocateItemPage(&location, box, true);
        if (!pasteboard && IsFacingMasterSpread(master))
            text += Text(kStrings, location.pageIndex == 0 ? kLeftMasterText : kRightMasterText);
        return text + GetMasterPageName(master);
    }
    if (pasteboard) {
        const std::int16_t index = static_cast<std::int16_t>(pageCode - kPasteboardPageCode);
        const std::int16_t page = static_cast<std::int16_t>((spread ? spread->firstPageNumber : 1) + index);
        return Text(kStrings, kPasteboardText) + GetPageNumberText(page);
    }
    return GetPageNumberText(pageCode);
}

void AddPictureUsageEntry(PictureBoxRecord* box, std::int16_t pageCode, std::int16_t status) {
    PictureUsageEntry entry;
    entry.head.box = RefOf(box);
    entry.head.pageCode = pageCode;
    entry.head.status = status;
    if (box->pictureRecord != kNoHandle) {
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        entry.head.fileType = head.fileType;
        entry.head.directory = head.directory;
        entry.head.modificationDate = head.modificationDate;
        entry.head.volume = head.volume;
    } else {
        // The data's kind tells what the picture is; it may have to be read first.
        LoadPictureData(box, 0);
        std::int32_t kind = -1;
        if (box->content != kNoHandle && GetHandleSize(box->content) >= static_cast<std::int32_t>(sizeof(ConvertedPictureHeader)))
            kind = DerefHandleAs<ConvertedPictureHeader>(box->content)->kind;
        entry.head.fileType = FourCC(kind == 0 ? "BMP" : kind == 1 ? "WMF" : "????");
    }
    entry.pageText = PictureUsagePageText(box, pageCode);
    gList.push_back(std::move(entry));
}

void BuildPictureUsageList(bool problemsOnly) {
    gList.clear();
    if (!CurrentDocument || CurrentDocument->spreadList == kNoHandle) return;
    SetCursorById(kCursorIdWait);
    struct Found {
        PictureBoxRecord* box;
        std::int16_t code, spread, status;
    };
    std::vector<Found> found;
    const std::int32_t count = GetHandleSize(CurrentDocument->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
    // The first two masters are the blank ones, which hold no items.
    for (std::int32_t i = 2; i < count; ++i) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[i]);
        for (ItemRecord* item = ItemAt(spread ? spread->next : kNoItem); item && item->kind != kItemSpread;
             item = ItemAt(item->next)) {
            PictureBoxRecord* box = AsPictureBox(item);
            if (!box || (box->content == kNoHandle && box->contentReference == 0))
                continue;
            const std::int16_t status = GetPictureLinkStatus(box, true);
            if (problemsOnly && status == kLinkOk) continue;
            found.push_back({box, PictureUsagePageCode(box), static_cast<std::int16_t>(i), status});
        }
    }
    const auto key = [](std::int16_t code) {
        if (code >= kPasteboardPageCode) return code - kPasteboardPageCode;
        if (code <= -kPasteboardPageCode) return code + kPasteboardPageCode;
        return static_cast<int>(code);
    };
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (std::size_t i = 0; i + 1 < found.size(); ++i) {
            if (key(found[i + 1].code) < key(found[i].code) && found[i + 1].spread <= found[i].spread) {
                std::swap(found[i], found[i + 1]);
                exchanged = true;
            }
        }
    }
    for (const Found& f : found) AddPictureUsageEntry(f.box, f.code, f.status);
    SetCursorById(kCursorIdArrow);
}

namespace {

// Rows whose picture carries a module's adjustment data get row flag bit 0.
void MarkAdjustedPictureRows() {
    for (std::int32_t row = 0; row < RowCount(); ++row) {
        RowData data;
        if (!ReadRow(row, &data)) continue;
        PictureBoxRecord* box = BoxOf(data.head);
        if (!box || !(HasTaggedData(TaggedItem(box), kTaggedItem, kAdjustedTag) ||
                      HasTaggedData(TaggedItem(box), kTaggedContent, kAdjustedTag)))
            continue;
        data.head.rowFlags |= kRowAdjusted;
        WriteRow(row, data);
    }
}

// Callback 60: the label of the module's button (no box), or its click
// with the selected row's box.
std::string CallModuleButton(PictureBoxRecord* box) {
    char label[kButtonLabelSize] = {};
    UsageButtonRecord record{kCallbackPictureUsageButton, 0, label, box};
    DispatchModuleCallback(kTargetEveryone, kCallbackPictureUsageButton, &record);
    label[kButtonLabelSize - 1] = 0;
    return label;
}

void ShowModuleButton(bool shown) {
    if (!gPanel.moduleButton) return;
    InDialog([&] { SetControlState(kUsageOkButton, shown ? kControlEnabled : kControlHidden); });
    if (shown) UpdatePanelButtons();
}

}  // namespace

// ---- The page --------------------------------------------------------------------------

void PicturesPanelHandler(DialogEventRecord* event) {
    event->result = kEventNotHandled;
    switch (event->event) {
        case kEventTemplateQuery:
            reinterpret_cast<TemplateQueryAnswer*>(event->data1)->templateId = kPicturesUsageTemplate;
            gPanel.flags = UsageOpeningFlags();
            event->result = kEventHandled;
            return;
        case kEventAfterCreation:
            GetCurrentWindowId(&gPanel.page);
            return;
        case kEventCreateControls: {
            CreateListControl(kPictureUsageList, kListMultipleSelection);
            for (std::int32_t header = kPictureUsagePrintHeader; header <= kPictureUsagePrintHeader + 4; ++header)
                CreatePushButton(header, 0, 0);
            std::int32_t popup = kPictureUsagePrintPopup;
            CreatePopupMenuControl(&popup, 0, nullptr);
            SetListColumnHeader(kPictureUsageList, kColumnPrint, kPictureUsagePrintHeader, popup);
            std::int32_t column = 0;
            for (std::int32_t header = kPictureUsagePrintHeader + 1; header <= kPictureUsagePrintHeader + 4; ++header)
                AddListColumn(kPictureUsageList, 0, header, 0, nullptr, &column);
            LayoutListColumns(kPictureUsageList);
            event->result = kEventHandled;
            return;
        }
        case kEventInitialise: {
            gPanel.flags = UsageOpeningFlags();
            gPanel.showAll = !(gPanel.flags & kPictureUsageProblemsOnly);
            gPanel.continued = false;
            if (gPanel.flags & kPictureUsageProblemsOnly) SetTopWindowTitle(Text(kStrings, kMissingTitle).c_str());
            if (!(gPanel.flags & kPictureUsageListGiven)) {
                BuildPictureUsageList(!gPanel.showAll);
            } else if (gList.empty()) {
                // Get Text's list of the pictures it could not place.
                for (const MissingPictureEntry& missing : GetMissingPictureList())
                    if (missing.box) AddPictureUsageEntry(missing.box, PictureUsagePageCode(missing.box), missing.status);
            }
            FillPictureUsageListControl();
            gList.clear();
            gPanel.moduleButton = !ForOutput() && IsCallbackSubscribed(kCallbackPictureUsageButton) > 0;
            if (gPanel.moduleButton) MarkAdjustedPictureRows();
            InDialog([&] {
                if (gPanel.moduleButton) {
                    // Shown while the page is (below).
                    SetDialogItemText(kUsageOkButton, CallModuleButton(nullptr).c_str());
                } else if (ForOutput()) {
                    const std::uint32_t command = gPanel.flags & 0x7E;
                    const std::int16_t label = command == kPictureUsageOutputEps       ? kEpsText
                                               : command == kPictureUsageOutputCollect ? kCollectText
                                                                                       : kPrintText;
                    SetDialogItemText(kUsageOkButton, Text(kStrings, label).c_str());
                } else {
                    SetControlState(kUsageOkButton, kControlHidden);
                }
                SetDialogItemText(kUsageActionButton, Text(kStrings, kUpdateText).c_str());
                SetDialogItemText(kUsageShowButton, Text(kStrings, kShowText).c_str());
                std::int16_t more = 0;
                GetCheckBoxValue(kUsageMoreInformation, &more);
                gPanel.moreInformation = more == 1;
            });
            if (ForOutput() && RowCount() > 0 && SelectedRows().empty()) SelectListRow(kPictureUsageList, 0);
            RefreshInformation();
            event->result = kEventHandled;
            return;
        }
        case 22:  // shown
            InDialog([&] {
                SetDialogItemText(kUsageActionButton, Text(kStrings, kUpdateText).c_str());
                SetDialogItemText(kUsageShowButton, Text(kStrings, kShowText).c_str());
            });
            ShowModuleButton(true);
            RefreshInformation();
            return;
        case 23:  // hidden: the module's button is this page's alone
            ShowModuleButton(false);
            return;
        case kEventItemHit:
            if (event->item == kPictureUsageList) {
                if (event->data1 == kHitSelectionChanged) {
                    RefreshInformation();
                    event->result = kEventHandled;
                } else if (event->data1 == kHitCellClick && event->data2 != 0) {
                    const auto* click = reinterpret_cast<const ListCellClick*>(event->data2);
                    RowData data;
                    if (click->column == kColumnPrint && ReadRow(click->row, &data)) {
                        SetPrinting(click->row, !Prints(BoxOf(data.head)));
                        SetPrintHeaderState();
                    }
                    event->result = kEventHandled;
                } else if (event->data1 == kHitDoubleClick) {
                    ShowSelectedPicture();
                    event->result = kEventHandled;
                }
            } else if (event->item == kPictureUsagePrintHeader) {
                // The click turns the header over: from none suppressed to all
                // suppressed, from all or some to all printing.
                const bool print = gPanel.header != 0;
                for (std::int32_t row : SelectedRows()) SetPrinting(row, print);
                SetPrintHeaderState();
                event->result = kEventHandled;
            }
            return;
        case kUsagePageAction:
            UpdateSelectedPictures();
            RefreshInformation();
            event->result = kEventHandled;
            return;
        case kUsagePageShow:
            ShowSelectedPicture();
            event->result = kEventHandled;
            return;
        case kUsagePageMoreInformation:
            gPanel.moreInformation = event->data1 == 1;
            if (gPanel.moreInformation) RefreshInformation();
            else ShowPictureUsageInfo(kUsageBlank);
            event->result = kEventHandled;
            return;
        case kUsagePageOk:
            if (ForOutput()) {
                gPanel.continued = true;
                if (CurrentItem) SelectItem(nullptr);
            } else if (gPanel.moduleButton) {
                const std::vector<std::int32_t> rows = SelectedRows();
                RowData data;
                if (!rows.empty() && ReadRow(rows[0], &data) && BoxOf(data.head)) CallModuleButton(BoxOf(data.head));
            }
            event->result = kEventHandled;
            return;
        case kEventWindowEnds:
            gPanel.page = 0;
            return;
        default: return;
    }
}

void InstallPicturesUsagePage() { SetPicturesUsagePage(PicturesPanelHandler, kPicturesUsageTemplate); }

bool RunPictureUsageCheck(std::uint32_t command) {
    gPanel.continued = false;
    OpenUsageDialog({-1, kPictureUsageProblemsOnly | kPictureUsageForOutput | (command & (0x7E | kPictureUsageListGiven))});
    const bool go = gPanel.continued;
    gPanel.continued = false;
    return go;
}
