#include "colour/print_settings.h"
#include "print/page_walk.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_links.h"
#include "pictures/picture_usage.h"
#include "platform/memory.h"
#include "platform/message_parameters.h"
#include "print/page_geometry.h"
#include "print/page_survey.h"
#include "print/print_job.h"
#include "print/print_records.h"
#include "print/printer_setup.h"
#include "ui/file_dialogs.h"
#include "ui/filter_registry.h"
#include "ui/pending_error.h"
#include "ui/progress.h"

namespace {

// Print settings fields.
constexpr std::int32_t kPrintBlockFlags = 0;
constexpr std::int32_t kJobFlags = 8;
constexpr std::int32_t kBleed = 24;
constexpr std::int32_t kJobOptions = 400;
constexpr std::int32_t kPageCount = 410;
constexpr std::int32_t kPathPointMaximum = 440;
constexpr std::int32_t kContentFlags = 444;
constexpr std::int32_t kJobPlateFlags = 456;
constexpr std::int32_t kRangeList = 468;
constexpr std::int32_t kCollectedFonts = 484;
constexpr std::int32_t kMissingScreenFonts = 488;
constexpr std::int32_t kPlateColourIds = 492;
constexpr std::int32_t kFourthList = 496;

constexpr std::uint32_t kJobComposite = 1u << 15;
constexpr std::uint32_t kOptionHexachromeOnCmyk = 1u << 8;
constexpr std::uint32_t kPrintBlockLevel2 = 1u << 1;
constexpr std::uint16_t kSuppressPrintout = 0x0010;

// Content flags.
constexpr std::uint32_t kContentFormat4 = 1u << 0;
constexpr std::uint32_t kContentEps = 1u << 7;
constexpr std::uint32_t kContentKind01 = 1u << 8;
constexpr std::uint32_t kContentPathPoints = 1u << 9;
constexpr std::uint32_t kContentEpsNormal = 1u << 10;

constexpr std::int16_t kOutputRough = 0;
constexpr std::int16_t kOutputNormal = 1;
constexpr std::int16_t kDataBinary = 1;
constexpr std::int16_t kDataClean8Bit = 2;

constexpr std::int16_t kAlertMessage = 512;  // "^0^1^2^3", with OK alone
constexpr std::int16_t kAlertQuestion = 513;
constexpr std::int16_t kAlertScreenFonts = 516;
constexpr std::int16_t kAlertMissingPictures = 517;
// Its buttons: the pictures' CMYK inks on the six-ink plates, or on extra
// CMYK plates (Cancel ends the job).
constexpr std::int16_t kAlertHexachrome = 545;
constexpr std::int16_t kHexachromeOnSixInks = 1;

// A page's plate flags: bits 0-3 the CMYK inks its placed pictures name,
// 7 + n component n of the job's model.
constexpr std::uint32_t kPictureInks = 0xF;
constexpr int kModelComponentShift = 7;

std::int16_t gCancel = 0;
std::int16_t gMissingPictures = 0;
PageWalkHooks gHooks;
// Each warning is asked at most once per job.
bool gWarned[6] = {};

std::uint8_t* Settings() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }
template <typename T>
T Field(std::int32_t offset) {
    T value{};
    if (const std::uint8_t* r = Settings()) std::memcpy(&value, r + offset, sizeof value);
    return value;
}
template <typename T>
void Store(std::int32_t offset, T value) {
    if (std::uint8_t* r = Settings()) std::memcpy(r + offset, &value, sizeof value);
}
// The job record, zero-filled when there is none.
PrintJobRecord JobRecord() {
    PrintJobRecord copy{};
    if (const PrintJobRecord* job = GetPrintJobRecord()) copy = *job;
    return copy;
}

std::uint32_t JobFlags() { return Field<std::uint32_t>(kJobFlags); }
std::int16_t Output() { return std::int16_t((JobFlags() >> 22) & 3); }
std::int16_t DataForm() { return std::int16_t((JobFlags() >> 24) & 3); }
std::int16_t& RequestState() { return PrintRequestState(); }

void SetContentFlag(std::uint32_t bit) { Store<std::uint32_t>(kContentFlags, Field<std::uint32_t>(kContentFlags) | bit); }

void NewField(std::int32_t offset, std::int32_t size) {
    const Handle h = AllocateHandle(size);
    if (h != kNoHandle && size > 0) std::memset(DerefHandle(h), 0, std::size_t(size));
    Store<Handle>(offset, h);
}

// A picture type some import filter takes.
bool ImportFilterTakes(std::uint32_t type) {
    const FileTypeList& list = PictureImportFilterList();
    for (std::int32_t i = 0; i < list.Count(); ++i)
        if (const FileTypeFilterEntry* entry = list.At(i); entry && entry->mainType == type) return true;
    return false;
}

bool Meets(const FixedRect& a, const FixedRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Asks a question of alert 513 once per job; false when the user cancels.
bool AskOnce(int which, std::int16_t text) {
    if (gWarned[which] || gCancel) return true;
    gWarned[which] = true;
    SetAlertTextsFromList(0, text, 0, 0);
    if (RunAlert(kIconCaution, kAlertQuestion, nullptr) == kAlertButtonCancel) gCancel = 1;
    return gCancel == 0;
}

// A separated six-ink job asks once what becomes of the CMYK inks that
// placed pictures name: on the six-ink plates, every page's such inks are
// added to the model components they stand for (cyan, magenta, yellow and
// black are its first four), so that those plates print and the extra
// CMYK plates do not.
void AskAboutPictureInks(Handle pageUsage) {
    if (!(JobFlags() & kJobSeparations) || JobRecord().outputModel != kModelHexachrome) return;
    std::uint32_t flags = 0;
    if (pageUsage == kNoHandle || GetHandleSize(pageUsage) < 4) return;
    std::memcpy(&flags, DerefHandle(pageUsage), 4);
    const std::uint32_t inks = flags & kPictureInks;
    if (inks == 0) return;
    if (!gWarned[5] && !gCancel) {
        gWarned[5] = true;
        const std::int16_t answer = RunAlert(kIconCaution, kAlertHexachrome, nullptr);
        if (answer == kAlertButtonCancel) gCancel = 1;
        else if (answer == kHexachromeOnSixInks)
            Store<std::uint32_t>(kJobOptions, Field<std::uint32_t>(kJobOptions) | kOptionHexachromeOnCmyk);
    }
    if (gCancel || !(Field<std::uint32_t>(kJobOptions) & kOptionHexachromeOnCmyk)) return;
    flags |= inks << kModelComponentShift;
    std::memcpy(DerefHandle(pageUsage), &flags, 4);
    Store<std::uint32_t>(kJobPlateFlags, Field<std::uint32_t>(kJobPlateFlags) | (inks << kModelComponentShift));
}

// The warnings a PostScript job owes about the pictures collected so far.
void WarnAboutPictures(Handle pageUsage) {
    if (!GetPrintJobRecord()) return;
    const PrintJobRecord job = JobRecord();
    AskAboutPictureInks(pageUsage);
    const std::string dcsName(job.dcsSpotPictureName, strnlen(job.dcsSpotPictureName, sizeof job.dcsSpotPictureName));
    const std::string missingPicture(job.dcsMissingPictureName,
                                     strnlen(job.dcsMissingPictureName, sizeof job.dcsMissingPictureName));
    const std::string missingPlate(job.dcsMissingPlateName, strnlen(job.dcsMissingPlateName, sizeof job.dcsMissingPlateName));
    if (!missingPicture.empty() && !gWarned[3] && !gCancel) {
        SetMessageParams(1000, 0, intptr_t(missingPlate.c_str()), intptr_t(missingPicture.c_str()), 0);
        AskOnce(3, 13);
    }
    if (!dcsName.empty() && !gWarned[4] && !gCancel) {
        SetMessageParams(1000, 0, intptr_t(dcsName.c_str()), 0, 0);
        AskOnce(4, 12);
    }
    const std::uint16_t dataFlags = JobRecord().epsDataFlags;
    if (DataForm() != kDataBinary) {
        if (dataFlags & 0x8) {
            AskOnce(0, 9);
        } else if (((dataFlags & 0x5) && DataForm() == 0) || ((dataFlags & 0x1) && DataForm() == kDataClean8Bit)) {
            AskOnce(1, 10);
        }
    }
    if (!(Field<std::uint32_t>(kPrintBlockFlags) & kPrintBlockLevel2) && JobRecord().languageLevel > 1)
        AskOnce(2, 31);
}

// The screen fonts EPS pictures name but the system lacks: four of them
// shown, the last followed by ", ..." when there are more.
void WarnAboutScreenFonts() {
    const Handle list = Field<Handle>(kMissingScreenFonts);
    const std::uint8_t* bytes = DerefHandleAs<const std::uint8_t>(list);
    if (!bytes || GetHandleSize(list) < 2) return;
    std::int16_t count = 0;
    std::memcpy(&count, bytes, 2);
    std::vector<std::string> names;
    const std::int32_t size = GetHandleSize(list);
    for (std::int32_t at = 2; at < size && std::int32_t(names.size()) < count;) {
        const char* name = reinterpret_cast<const char*>(bytes + at);
        const std::size_t length = strnlen(name, std::size_t(size - at));
        names.emplace_back(name, length);
        at += std::int32_t(length) + 1;
    }
    if (names.empty()) return;
    std::string texts[4];
    for (std::size_t i = 0; i < 4 && i < names.size(); ++i) {
        texts[i] = names[i];
        if (i + 1 < names.size()) texts[i] += i == 3 ? ", ..." : ",";
    }
    SetMessageParameters(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str());
    if (RunAlert(kIconCaution, kAlertScreenFonts, nullptr) == kAlertButtonCancel) {
        if (RequestState() < 0) RequestState() = -2;
        gCancel = 1;
    }
}

struct WalkState {
    std::int16_t deviceKind;
    bool check;
    std::int32_t counted;
    std::int32_t total;
};

bool VisitPage(std::int16_t pageNumber, SpreadRecord* spread, const FixedRect& rect, void* data) {
    auto& w = *static_cast<WalkState*>(data);
    ++w.counted;
    if (w.total == 0) return true;  // the counting pass
    std::int32_t percent = w.counted * 50 / std::max(w.total, 1);
    if (!w.check) percent += 50;
    if (w.deviceKind != kWalkEpsExport) UpdateProgressBar(std::min<std::int32_t>(percent, 99), 0);
    if (w.check) {
        CheckPagePictures(spread, &rect, w.deviceKind);
        return true;
    }
    const std::uint32_t job = JobFlags();
    const bool separations = job & kJobSeparations;
    if (gHooks.collectResources)
        gHooks.collectResources(spread, &rect, !separations || (job & kJobComposite), separations,
                                Field<std::uint32_t>(kPrintBlockFlags) & 1, w.deviceKind == kWalkPostScript, Output());
    else
        CollectPageResources(spread, &rect, !separations || (job & kJobComposite), separations,
                             Field<std::uint32_t>(kPrintBlockFlags) & 1, w.deviceKind == kWalkPostScript, Output());
    PageLocation at{};
    LocatePage(&at, pageNumber, false);
    if (w.deviceKind == kWalkPostScript) {
        const PageEntry* entry = spread ? GetPageEntry(spread, at.pageIndex) : nullptr;
        WarnAboutPictures(entry ? PageResourceRecordOf(entry) : kNoHandle);
    }
    if (!gCancel && gHooks.collectPictures) gHooks.collectPictures(spread, at);
    return gCancel == 0;
}

}  // namespace

std::int16_t MissingPictureCount() { return gMissingPictures; }
void SetPageWalkHooks(const PageWalkHooks& hooks) { gHooks = hooks; }

std::int32_t CountItemPathPoints(const ItemRecord* item) {
    Handle path = kNoHandle;
    if (item->kind == kItemPictureBox) {
        const auto* box = static_cast<const PictureBoxRecord*>(item);
        if (box->clippingPath != kNoHandle && box->pictureRecord != kNoHandle) path = box->clippingPath;
    }
    if (path == kNoHandle) {
        const std::uint8_t s = item->shape;
        if (s == kShapePathLineHidden || s == kShapePathLine || s == kShapePathBoxHidden || s == kShapePathBox)
            path = item->geometry.path;
    }
    const PathRecord* record = PathData(path);
    if (!record) return 0;
    std::int32_t points = 0;
    for (std::int16_t i = 0; i < record->subPathCount; ++i)
        if (const SubPathRecord* sub = PathSubPath(path, i)) points += std::max<std::int16_t>(sub->pointCount, 0);
    return points;
}

void CheckPagePictures(SpreadRecord* spread, const FixedRect* pageRect, std::int16_t deviceKind) {
    if (!spread) return;
    const std::int16_t index = GetItemSpreadIndex(spread);
    for (ItemRecord* item = GetSpreadFirstItem(index, false); item && item != spread;
         item = GetNextItem(item, false)) {
        if (item->flags & kSuppressPrintout) continue;
        FixedRect bounds{};
        GetItemBounds(item, &bounds, false, 0);
        if (!Meets(bounds, *pageRect)) continue;
        if (deviceKind != kWalkOtherPrinter) {
            static constexpr std::uint32_t kShapeBits[4] = {1u << 4, 1u << 5, 1u << 6, 1u << 3};  // shapes 6-9
            if (item->shape >= kShapeRoundedRect && item->shape <= kShapeOval)
                SetContentFlag(kShapeBits[item->shape - kShapeRoundedRect]);
            if (Output() == kOutputRough) continue;
            if (item->shape > kShapePathLine && item->kind != kItemSpread && item->kind != kItemGroup &&
                item->frameKind == 1)
                SetContentFlag(kContentKind01);
        }
        if (Output() == kOutputRough || item->kind != kItemPictureBox) continue;
        auto* box = static_cast<PictureBoxRecord*>(item);
        // A picture that is not to print needs neither its file nor the job's questions.
        if (box->pictureFlags & kPictureNoPrint) continue;
        if (deviceKind != kWalkOtherPrinter && item->content != kNoHandle) {
            if (box->pictureStorageKind <= 1) SetContentFlag(kContentKind01);
            const std::uint8_t s = item->shape;
            const bool path = s == kShapePathLineHidden || s == kShapePathLine || s == kShapePathBoxHidden ||
                              s == kShapePathBox || box->clippingPath != kNoHandle;
            if (box->pictureStorageKind == 0 && path && deviceKind == kWalkPostScript) {
                SetContentFlag(kContentPathPoints);
                Store<std::int32_t>(kPathPointMaximum,
                                    std::max(Field<std::int32_t>(kPathPointMaximum), CountItemPathPoints(item)));
            }
            if (box->pictureContentType == 4) SetContentFlag(kContentFormat4);
        }
        if (Output() != kOutputNormal || box->pictureRecord == kNoHandle) continue;
        const std::uint32_t type = GetPictureFileRecordHead(box->pictureRecord).fileType;
        if (deviceKind == kWalkOtherPrinter && type == kPictureTypeEpsf) continue;
        if (type == kPictureTypeEpsf) SetContentFlag(kContentEps | kContentEpsNormal);
        const std::int16_t status = GetPictureLinkStatus(box, false);
        if (status == kLinkOk || status == kLinkEmbedded) continue;
        if (status == kLinkModified || type == kPictureTypeEpsf || type == kPictureTypeEpsp ||
            ImportFilterTakes(type)) {
            ++gMissingPictures;
            // The Pictures page of the Usage dialog lists what the walk found.
            AddPictureUsageEntry(box, PictureUsagePageCode(box), status);
        }
    }
}

std::int32_t WalkPrintPages(std::int16_t first, std::int16_t last, PrintPageVisitor visit, void* data) {
    if (!CurrentDocument) return 0;
    std::vector<std::pair<std::int16_t, std::int16_t>> ranges;
    std::vector<std::int16_t> sheetPages;
    const bool sheets = first == -2 && last == -2;
    if (sheets) {
        const PrintJobServices& services = GetPrintJobServices();
        const Handle list = services.moduleSheetList ? services.moduleSheetList() : kNoHandle;
        for (std::int32_t at = 26; at + 36 <= GetHandleSize(list); at += 36) {
            std::int16_t page = 0;
            std::memcpy(&page, DerefHandleAs<const std::uint8_t>(list) + at + 26, 2);
            sheetPages.push_back(page);
        }
    } else if (const Handle list = Field<Handle>(kRangeList); list != kNoHandle) {
        // The list is read as the job loop reads it, range by range forwards.
        std::int16_t cursor = 0, from = 0, to = 0;
        for (StepPageRange(list, &from, &to, false, &cursor); cursor >= 0;
             StepPageRange(list, &from, &to, false, &cursor))
            ranges.emplace_back(from, to);
    } else {
        const std::int16_t lastPage = std::int16_t(GetViewLastPageNumber());
        if (first == 0 || last == 0 || last < first || last > lastPage) first = 1, last = lastPage;
        ranges.emplace_back(first, last);
    }
    const std::uint32_t job = JobFlags();
    const std::int16_t sequence = std::int16_t((job >> 7) & 3);
    const Fixed bleed = Field<Fixed>(kBleed);
    std::int32_t visited = 0;
    const auto visitPage = [&](std::int16_t page, std::int16_t rangeLast, std::int16_t* skip) {
        *skip = 1;
        PageLocation at{};
        LocatePage(&at, page, false);
        if (at.pageNumber >= kOnNoPage) return true;
        if (!sheets && sequence != 0 && (at.sectionNumber & 1) != (sequence == 1 ? 1 : 0)) return true;
        SpreadRecord* spread = GetSpreadByIndex(std::int16_t(at.spreadIndex));
        const PageEntry* entry = spread ? GetPageEntry(spread, at.pageIndex) : nullptr;
        if (!entry) return true;
        FixedRect rect = entry->rect;
        if (!sheets && (job & kJobSpreads)) {
            const std::int32_t further =
                std::max<std::int32_t>(0, std::min<std::int32_t>(CountSpreadPages(spread) - 1 - at.pageIndex, rangeLast - page));
            rect.right += further * (entry->rect.right - entry->rect.left);
            *skip = std::int16_t(1 + further);
        }
        rect = FixedRect{rect.top + kFixedOne - bleed, rect.left + kFixedOne - bleed, rect.bottom + kFixedOne + bleed,
                         rect.right + kFixedOne + bleed};
        ++visited;
        return visit(page, spread, rect, data);
    };
    std::int16_t skip = 1;
    if (sheets) {
        for (std::int16_t page : sheetPages)
            if (!visitPage(page, page, &skip)) return visited;
        return visited;
    }
    for (const auto& [from, to] : ranges)
        for (std::int32_t page = from; page <= to && page > 0; page += skip)
            if (!visitPage(std::int16_t(page), to, &skip)) return visited;
    return visited;
}

std::int16_t PreparePrintPages(std::int16_t first, std::int16_t last, std::int16_t deviceKind, bool check) {
    gCancel = 0;
    WalkState w{deviceKind, check, 0, 0};
    if (!check) {
        if (deviceKind == kWalkEpsExport) return kPageWalkGoOn;
        ResetPageResourceRecords();
        Store<std::uint32_t>(kJobOptions, Field<std::uint32_t>(kJobOptions) & ~kOptionHexachromeOnCmyk);
        NewField(kCollectedFonts, 0);
        NewField(kMissingScreenFonts, 2);
        NewField(kPlateColourIds, 0);
        NewField(kFourthList, 0);
        Store<std::uint32_t>(kJobPlateFlags, 0);
        if (PrintJobRecord* job = GetPrintJobRecord()) {
            std::memset(job, 0, sizeof *job);
            Handle lists[4];
            for (int i = 0; i < 4; ++i) {
                lists[i] = AllocateHandle(i == 1 ? 2 : 0);
                if (lists[i] != kNoHandle && i == 1) std::memset(DerefHandle(lists[i]), 0, 2);
            }
            job = GetPrintJobRecord();
            job->fontPairs = lists[0], job->fontNames = lists[1], job->spotPlates = lists[2], job->customColors = lists[3];
        }
        std::fill(std::begin(gWarned), std::end(gWarned), false);
        w.total = Field<std::int16_t>(kPageCount);
        if (w.total <= 0) w.total = 1;
    } else {
        gMissingPictures = 0;
        PictureUsageList().clear();
        if (deviceKind != kWalkOtherPrinter) {
            Store<std::uint32_t>(kContentFlags, 6);
            Store<std::int32_t>(kPathPointMaximum, 0);
            // A spot colour made of all four process inks at full strength
            // is separated through the EPS colour set-up of each plate.
            if (JobFlags() & kJobSeparations) {
                for (ColorId id = GetFirstColorId(0, 0); !(id & kColorIdEndBit); id = GetNextColorId(0, 0, id))
                    if (GetColorAttribute(0, id, 1) && IsFullCmykColor(id)) {
                        SetContentFlag(kContentEps);
                        break;
                    }
            }
        }
        if (deviceKind == kWalkEpsExport) {
            Store<std::int16_t>(kPageCount, 1);
            w.total = 1;
        } else {
            WalkPrintPages(first, last, VisitPage, &w);  // the counting pass
            if (w.counted == 0) return kPageWalkGoOn;
            Store<std::int16_t>(kPageCount, std::int16_t(std::min<std::int32_t>(w.counted, 32767)));
            w.total = w.counted;
            w.counted = 0;
        }
    }
    WalkPrintPages(first, last, VisitPage, &w);

    if (!check) {
        UpdateProgressBar(100, 0);
        if (!gCancel && deviceKind == kWalkPostScript && Output() == kOutputNormal) WarnAboutScreenFonts();
    } else if (!gCancel) {
        if (gMissingPictures == 0) {
            RequestState() = RequestState() < 0 ? -4 : 1;
        } else if (RunAlert(kIconCaution, kAlertMissingPictures, nullptr) == kAlertButtonOk) {
            if (RequestState() < 0) RequestState() = -3;
            if (gHooks.openPictureUsage) {
                gHooks.openPictureUsage(deviceKind == kWalkEpsExport);
            } else {
                const bool eps = deviceKind == kWalkEpsExport;
                if (RunPictureUsageCheck((eps ? kPictureUsageOutputEps : kPictureUsageOutputPrint) | kPictureUsageListGiven))
                    RequestState() = 1;
            }
            if (RequestState() != 1) gCancel = 1;
        } else {
            RequestState() = RequestState() < 0 ? -4 : 1;
        }
    }
    if (gCancel) {
        if (RequestState() < 0) RequestState() = -2;
        UpdateProgressBar(100, 0);
        return kPageWalkCancelled;
    }
    return kPageWalkGoOn;
}
