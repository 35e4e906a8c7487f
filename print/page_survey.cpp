#include "print/page_survey.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/print_settings.h"
#include "colour/value_conversion.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/picture_fields.h"
#include "model/line_drawing.h"
#include "model/table_grid.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "pictures/eps_export.h"
#include "pictures/eps_header.h"
#include "pictures/eps_plates.h"
#include "pictures/picture_box.h"
#include "pictures/mask_procs.h"
#include "pictures/picture_file.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "print/picture_output.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"
#include "print/postscript_text_survey.h"
#include "print/print_records.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/style_copy.h"

namespace {

// The print settings: job flags, bleed, the job's plate flags and its tables.
constexpr std::int32_t kSettingsBleed = 24;
constexpr std::int32_t kSettingsJobPlateFlags = 456;
constexpr std::int32_t kSettingsFontPairs = 484;
constexpr std::int32_t kSettingsFontNames = 488;
constexpr std::int32_t kSettingsCustomColors = 496;
constexpr std::int32_t kSettingsPlateIds = 492;

constexpr std::uint16_t kTransparentBackground = 0x0001;
constexpr std::uint16_t kSuppressPrintout = 0x0010;
constexpr std::uint16_t kShadowOutline = 0x18, kShadowStyle = 0x10;
constexpr std::uint32_t kJobWideFlags = 0x0000000Fu | 0x40u | 0x7F80u;
constexpr FourCharCode kCmyk = MakeFourCharCode("ZCMK");
constexpr std::uint32_t kSpotsToProcess = 0x8000u;  // the colour print state's "Convert to Process"

// The survey in progress: the flags its call stands for.
struct SurveyState {
    bool separations = false;
    bool colourDevice = false;
    bool postScript = false;
    bool spotsToProcess = false;
};
SurveyState gSurvey;
// While set, the survey marks colour ids here instead of filling a page record.
std::vector<std::uint8_t>* gIdSink = nullptr;

void MarkId(ColorId id) {
    if (!gIdSink) return;
    if (id >= gIdSink->size()) gIdSink->resize(std::size_t(id) + 1, 0);
    (*gIdSink)[id] = 1;
}
// The page records this job's survey made, so that only they are read and freed.
std::vector<Handle> gRecords;

template <typename T>
T At(Handle record, std::int32_t offset) {
    T value{};
    if (const auto* r = DerefHandleAs<const std::uint8_t>(record)) std::memcpy(&value, r + offset, sizeof value);
    return value;
}
template <typename T>
void Put(Handle record, std::int32_t offset, T value) {
    if (auto* r = DerefHandleAs<std::uint8_t>(record)) std::memcpy(r + offset, &value, sizeof value);
}
std::uint32_t PlateFlagsOf(std::uint32_t& scratch) {
    const PrintJobRecord* job = GetPrintJobRecord();
    scratch = job ? job->pagePlateFlags : 0;
    return scratch;
}
Handle SpotPlates() {
    const PrintJobRecord* job = GetPrintJobRecord();
    return job ? Handle(job->spotPlates) : kNoHandle;
}
void OrPlateFlags(std::uint32_t bits) {
    if (gIdSink) {
        // Bits 0-3 cyan, magenta, yellow, black; a drawing of unknown inks
        // or one on every plate uses all four, a grey one black.
        if (bits & (kSurveyColourDrawing | kSurveyAllPlates)) bits |= 0xF;
        if (bits & kSurveyGreyDrawing) bits |= 0x8;
        const ColorId inks[4] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
        for (int n = 0; n < 4; ++n)
            if (bits & (1u << n)) MarkId(inks[n]);
        return;
    }
    if (PrintJobRecord* job = GetPrintJobRecord()) job->pagePlateFlags |= bits;
}

// Lists of 16- or 32-bit entries: the index of the value, appended when missing
// (-1 when the list cannot grow).
template <typename T>
std::int32_t FindOrAppend(Handle list, T value) {
    if (list == kNoHandle) return -1;
    const std::int32_t count = std::max<std::int32_t>(0, GetHandleSize(list)) / std::int32_t(sizeof(T));
    for (std::int32_t i = 0; i < count; ++i) {
        T entry{};
        std::memcpy(&entry, DerefHandleAs<const std::uint8_t>(list) + i * sizeof(T), sizeof(T));
        if (entry == value) return i;
    }
    if (!ResizeHandle(list, (count + 1) * std::int32_t(sizeof(T)))) return -1;
    std::memcpy(DerefHandleAs<std::uint8_t>(list) + count * sizeof(T), &value, sizeof(T));
    return count;
}
template <typename T>
std::vector<T> Entries(Handle list) {
    std::vector<T> out(std::size_t(std::max<std::int32_t>(0, GetHandleSize(list)) / std::int32_t(sizeof(T))));
    if (!out.empty()) std::memcpy(out.data(), DerefHandle(list), out.size() * sizeof(T));
    return out;
}

bool BlackOnly() { return !gSurvey.postScript || (!gSurvey.separations && !gSurvey.colourDevice); }

// The request that asks the colour service for the job's output.
std::uint32_t OutputRequest(bool toProcess) {
    std::uint32_t request = (gSurvey.separations ? kPurposeSeparation : kPurposeComposite) | kPurposeProcessDevice;
    if (gSurvey.colourDevice) request |= kPurposeColorDevice;
    if (toProcess) request |= kPurposeConvertSpots;
    return request;
}

// Separations resolve spot colours to process when the job's setting says
// so; composite output asks without it.
bool SpotsToProcess() { return gSurvey.separations && gSurvey.spotsToProcess; }

FourCharCode OutputModel() { return BlackOnly() ? 0 : GetSeparationModel(OutputRequest(SpotsToProcess())); }

void Collect(ColorId colour, std::uint32_t shade, bool resolveToProcess) {
    if (gIdSink) {
        if (colour != kColorWhite && shade != 0 && IsColorInList(GetCurrentColorList(), colour)) MarkId(colour);
        return;
    }
    CollectColorUsage(0, colour, static_cast<Fixed>(shade), resolveToProcess, kNoHandle);
}

// A frame's or line's gap shows where the line is dashed or striped.
bool HasGaps(const ItemRecord* item) {
    if (GetLineCustomStyle(item) != 0) return true;
    DashStyleRecord style{};
    return GetItemStyleRecord(item, &style) && (style.kind >= 2 || style.count >= 2);
}

void SurveyText(TextBoxRecord* box) {
    Handle story = GetBoxStory(box);
    if (!DerefStory(story)) return;
    if (box->recomposeState != kStateComposed || !(box->compositionFlags & kLinesValid))
        ComposeTextChain(box, 0, kNoChangeEnd, false, false);
    const std::int32_t shown = GetBoxTextLength(box);
    if (shown <= 0) return;
    // Rules above and below paragraphs carry their own colour.
    if (const LineRecord* lines = GetBoxLines(box))
        for (std::int32_t i = 0; i < box->lineCount; ++i)
            if (lines[i].kind == kLineRule)
                Collect(ColorId(lines[i].dropCapScale), std::uint32_t(lines[i].descent), false);
    const std::int16_t document = GetStoryDocument(story);
    const std::int32_t end = box->firstCharOffset + shown;
    for (std::int32_t offset = box->firstCharOffset; offset < end;) {
        std::int32_t run = 0, start = 0;
        const std::int32_t format = FindCharRunAt(story, offset, &run, &start, true);
        const TextRunEntry* runs = GetCharRuns(story);
        if (format < 0 || !runs || runs[run].length <= 0) break;
        CharFormatRecord record{};
        if (GetCharFormatRecord(document, format, &record)) {
            const CharAttributeSet& a = record.attributes;
            Collect(a.color, std::uint32_t(a.shade), false);
            // A shadow prints in black behind the text.
            if ((a.style & kShadowOutline) == kShadowStyle) Collect(kColorBlack, std::uint32_t(kFixedOne), false);
            if (gSurvey.postScript) CollectFontUsage(0, std::uint16_t(a.font), a.style, kNoHandle);
        }
        offset = start + runs[run].length;
    }
}

// The file name of a path, without its folder.
std::string FileNamePart(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\:");
    return at == std::string::npos ? path : path.substr(at + 1);
}
void NoteName(char* field, std::size_t size, const std::string& text) {
    if (field[0]) return;
    std::strncpy(field, text.c_str(), size - 1);
    field[size - 1] = 0;
}

// A placed EPS file in Normal output on a PostScript device: what its
// comments say it needs (fonts, custom colours, process inks, data form,
// language level) joins the page. False when the picture is to be drawn
// instead: its comments cannot be read, or (where its body is what
// prints) it has no PostScript after them. A DCS file whose plate files
// are missing, or whose plates cannot be separated, is noted by name.
bool SurveyPlacedEps(PictureBoxRecord* box) {
    EpsInfoRecord info{};
    std::uint16_t mode = kEpsKeepFonts;
    if (gSurvey.separations || gSurvey.colourDevice) mode |= kEpsCollectColors;
    if (gSurvey.separations) mode |= kEpsCollectPlates;
    const std::int16_t parsed = ReadPlacedEpsInfo(box, &info, mode);
    bool use = false;
    if (parsed == 0) {
        const bool hasBody = !(info.flags & kEpsEndsInComments);
        PrintJobRecord* job = GetPrintJobRecord();
        const std::string fileName = FileNamePart(GetPictureFileRecordPath(box->pictureRecord));
        if (!gSurvey.separations || !(info.flags & (kEpsDcs1 | kEpsDcs2))) {
            use = gSurvey.separations || hasBody;
        } else {
            const PrintSettingsRecord* settings = PrintSettings();
            const bool elsewhereAllowed = settings && (settings->blockFlags & 0x4u);
            const bool missing = ResolveEpsPlateFiles(box, &info) != 0;
            if (missing && ((info.flags & kEpsDcs1) || !((info.flags & kEpsPlatesElsewhere) && elsewhereAllowed))) {
                if (job && !job->dcsMissingPictureName[0]) {
                    NoteName(job->dcsMissingPictureName, sizeof job->dcsMissingPictureName, fileName);
                    for (const EpsPlateEntry& entry : EpsPlateEntries(info))
                        if (entry.error != 0) {
                            NoteName(job->dcsMissingPlateName, sizeof job->dcsMissingPlateName,
                                     std::string(entry.fileName, strnlen(entry.fileName, sizeof entry.fileName)));
                            break;
                        }
                }
                use = hasBody;
            } else if (info.flags & kEpsDcs2) {
                std::int16_t kind = 0;
                std::uint32_t offset = 0;
                ClassifyEpsPlates(info, &kind, job ? job->outputModel : 0, &offset);
                const bool unusable = kind == kEpsPlateUnknownColor || kind == kEpsPlateNotSeparable ||
                                      (kind == kEpsPlatesMixed && gSurvey.spotsToProcess);
                if (unusable && job) NoteName(job->dcsSpotPictureName, sizeof job->dcsSpotPictureName, fileName);
                use = !unusable || hasBody;
            } else {
                use = true;
            }
        }
    }
    if (use) {
        CollectFontUsage(1, 0, 0, info.neededFonts);
        if (info.cmykCustomColors != kNoHandle && GetHandleSize(info.cmykCustomColors) > 0)
            CollectColorUsage(1, 0, 0, false, info.cmykCustomColors);
        std::uint32_t inks = 0;
        if (info.flags & kEpsCyan) inks |= 1u << 0;
        if (info.flags & kEpsMagenta) inks |= 1u << 1;
        if (info.flags & kEpsYellow) inks |= 1u << 2;
        if (info.flags & kEpsBlack) inks |= 1u << 3;
        if (info.flags & kEpsMarksAllPlates) inks |= kSurveyAllPlates;
        OrPlateFlags(inks);
        if (PrintJobRecord* job = GetPrintJobRecord()) {
            job->epsDataFlags = std::uint16_t(job->epsDataFlags | info.dataKind);
            if (info.languageLevel > job->languageLevel) job->languageLevel = info.languageLevel;
        }
    }
    FreeEpsInfoRecord(&info);
    return use;
}

// The port pictures are drawn through while a spread is surveyed: its
// procedures are the PostScript ones, which in survey mode write nothing
// and only mark the plates the drawing needs.
struct SurveyPort {
    GraphicsPort port{};
    DrawingProcs procs{};
};

// Draws the picture's data through the survey port; false when there is
// no port or nothing to draw (an EPS kept in the document holds its
// PostScript, not a picture).
bool DrawForSurvey(PictureBoxRecord* box) {
    GraphicsPort* port = GetSurveyPort();
    if (!port || (box->pictureRecord != kNoHandle &&
                  (GetPictureFileRecordHead(box->pictureRecord).flags & kPictureRecordKeptInDocument)))
        return false;
    if (box->content == kNoHandle && LoadPictureData(box, 0) != 0) return false;
    if (box->content == kNoHandle) return false;
    const ShortRect frame = GetPictureFrameField(box);
    const ShortRect data{0, 0, std::int16_t(frame.right - frame.left), std::int16_t(frame.bottom - frame.top)};
    if (data.right <= 0 || data.bottom <= 0) return false;
    GraphicsPort* saved = CurrentPort();
    const std::int16_t mode = GetOutputMode();
    SetCurrentPort(port);
    SetOutputMode(kOutputPostScript);
    const std::uint32_t before = PsPagePlateFlags();
    PsPagePlateFlags() = 0;
    PsSurveyDrawing() = true;
    DrawPictureWithCallback(box, box->content, data);
    PsSurveyDrawing() = false;
    const std::uint32_t marked = PsPagePlateFlags() & (kSurveyGreyDrawing | kSurveyColourDrawing);
    PsPagePlateFlags() = before;
    SetOutputMode(mode);
    SetCurrentPort(saved);
    ClearRecentPictureMark();
    OrPlateFlags(marked);
    return true;
}

void SurveyPicture(PictureBoxRecord* box, bool resolveToProcess, std::int16_t output) {
    // Data purged or not yet read from the document file counts as the box's
    // own: the class and the picture record tell the plates without it.
    const bool noData = box->content == kNoHandle && box->contentReference == 0;
    if ((box->pictureFlags & kPictureNoPrint) || output == 0 || noData) return;
    const std::uint32_t shade = std::uint32_t(GetPictureField(box, picture_fields::kShade));
    switch (GetPictureColorClass(box)) {
    case 1:
        Collect(GetPictureColor(box), shade, false);
        break;
    case 2:
        Collect(GetPictureColor(box), shade, resolveToProcess);
        break;
    case 3:
    case 4:
    case 5:
        OrPlateFlags(kSurveyColourDrawing);
        break;
    default: {
        const std::uint32_t type =
            box->pictureRecord != kNoHandle ? GetPictureFileRecordHead(box->pictureRecord).fileType : 0;
        // A picture with nothing to draw marks no plates.
        if (!(type == kPictureTypeEpsf && gSurvey.postScript && output == 1 && SurveyPlacedEps(box)))
            DrawForSurvey(box);
        break;
    }
    }
}

// A module's item: the colours of its table lines (each line present
// has its colour and shade), then, when a module owns it, the font pairs
// and colour ids the module says it prints with (callbacks 173 and 22).
constexpr std::int32_t kCallbackItemFonts = 173;
void SurveyModuleItem(ModuleItemRecord* item) {
    if ((item->itemFlags & kItemTableFlag) && item->taggedData != kNoHandle) {
        if (Handle lines = GetTaggedData(TaggedItem(item), kTaggedItem, kTagTableLines); lines != kNoHandle) {
            const std::int32_t count = std::max<std::int32_t>(0, GetHandleSize(lines)) / std::int32_t(sizeof(GridLineLook));
            for (std::int32_t i = 0; i < count; ++i) {
                GridLineLook look{};
                std::memcpy(&look, DerefHandleAs<const std::uint8_t>(lines) + i * sizeof look, sizeof look);
                if (look.width != 0) Collect(look.color, look.shade, false);
            }
            FreeHandle(lines);
        }
    }
    if (item->moduleIndex < 0) return;
    if (gSurvey.postScript && !gIdSink && IsCallbackSubscribed(kCallbackItemFonts) > 0) {
        struct {
            CallbackHeader header;
            ItemRecord* item;
            Handle pairs;
        } fonts{{}, item, AllocateHandle(0)};
        if (fonts.pairs != kNoHandle) {
            DispatchModuleCallback(kTargetEveryone, kCallbackItemFonts, &fonts);
            const std::int32_t count = std::max<std::int32_t>(0, GetHandleSize(fonts.pairs)) / 4;
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint16_t pair[2];
                std::memcpy(pair, DerefHandleAs<const std::uint8_t>(fonts.pairs) + 4 * i, 4);
                CollectFontUsage(0, pair[0], pair[1], kNoHandle);
            }
            FreeHandle(fonts.pairs);
        }
    }
    if (IsCallbackSubscribed(kCallbackItemColors) > 0) {
        ItemColorsCallback colours{{0, 0}, AllocateHandle(0), item, 1, 0};
        if (colours.data != kNoHandle) {
            DispatchModuleCallback(kTargetEveryone, kCallbackItemColors, &colours);
            const std::int32_t count = std::max<std::int32_t>(0, GetHandleSize(colours.data)) / 2;
            std::vector<std::uint16_t> ids(static_cast<std::size_t>(count));
            if (count > 0) std::memcpy(ids.data(), DerefHandle(colours.data), std::size_t(count) * 2);
            FreeHandle(colours.data);
            for (std::uint16_t id : ids) Collect(id, std::uint32_t(kFixedOne), false);
        }
    }
}

void SurveyItem(ItemRecord* item, bool resolveToProcess, std::int16_t output) {
    const bool line = ShapeInMask(item->shape, kLineShapeMask);
    if (!line) {
        BlendAttachment blend{};
        if (GetItemBlend(item, &blend)) {
            // A plain blend's colours print as they are; another module's
            // blend takes them as the job takes any colour.
            const bool resolve = resolveToProcess && !IsPlainBlend(blend);
            if (blend.secondColor != kPaletteNone) Collect(blend.secondColor, std::uint32_t(blend.secondShade), resolve);
            Collect(item->backgroundColor, item->backgroundShade, resolve);
        } else if (!(item->flags & kTransparentBackground)) {
            Collect(item->backgroundColor, item->backgroundShade, resolveToProcess);
        }
    }
    const bool framed = line ? true : HasBoxFrame(item);
    if (framed && item->frameWidth != 0) {
        const bool coloured = !(item->lineFlags & kLineColorNone) || (!line && item->frameKind == 2);
        if (coloured) Collect(item->frameColor, item->frameShade, resolveToProcess);
        if (!(item->lineFlags & kGapColorNone) && HasGaps(item))
            Collect(GetLineGapColor(item), std::uint32_t(GetLineGapShade(item)), resolveToProcess);
    }
    if (item->kind == kItemTextBox) SurveyText(static_cast<TextBoxRecord*>(item));
    if (item->kind == kItemPictureBox) SurveyPicture(static_cast<PictureBoxRecord*>(item), resolveToProcess, output);
    if (item->kind == kItemModule) SurveyModuleItem(static_cast<ModuleItemRecord*>(item));
}

bool Meets(const FixedRect& a, const FixedRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The page the walk's rectangle starts on: it is the page's rectangle moved
// one point right and down and grown by the bleed.
std::int16_t PageIndexOf(SpreadRecord* spread, const FixedRect& area) {
    const Fixed bleed = At<Fixed>(GetPrintSettingsRecord(), kSettingsBleed);
    const Fixed h = area.left + bleed - kFixedOne, v = area.top + bleed - kFixedOne;
    const std::int32_t pages = CountSpreadPages(spread);
    for (std::int32_t i = 0; i < pages; ++i)
        if (const PageEntry* page = GetPageEntry(spread, i); page && page->rect.left == h && page->rect.top == v)
            return std::int16_t(i);
    for (std::int32_t i = 0; i < pages; ++i)
        if (const PageEntry* page = GetPageEntry(spread, i);
            page && h >= page->rect.left && h < page->rect.right && v >= page->rect.top && v < page->rect.bottom)
            return std::int16_t(i);
    return 0;
}

bool Ours(Handle h) { return h != kNoHandle && std::find(gRecords.begin(), gRecords.end(), h) != gRecords.end(); }

Handle JobCustomColors() {
    const PrintJobRecord* job = GetPrintJobRecord();
    return job ? Handle(job->customColors) : kNoHandle;
}

// The index of the record of that name in a list of custom colours,
// appended when missing; -1 when the list cannot grow.
std::int32_t FindOrAppendCustomColor(Handle list, const CustomColorRecord& colour) {
    if (list == kNoHandle) return -1;
    const std::int32_t count = std::max<std::int32_t>(0, GetHandleSize(list)) / std::int32_t(sizeof(CustomColorRecord));
    for (std::int32_t i = 0; i < count; ++i) {
        CustomColorRecord entry{};
        std::memcpy(&entry, DerefHandleAs<const std::uint8_t>(list) + i * sizeof entry, sizeof entry);
        if (std::strncmp(entry.name, colour.name, sizeof entry.name) == 0) return i;
    }
    if (!ResizeHandle(list, (count + 1) * std::int32_t(sizeof colour))) return -1;
    std::memcpy(DerefHandleAs<std::uint8_t>(list) + count * sizeof colour, &colour, sizeof colour);
    return count;
}

// The custom colours a placed EPS file names ("c m y k (name)" entries):
// a colour of the document that separates as process is collected as any
// colour; an ink of the output's own model prints on its plate; anything
// else prints on the process plates of its non-zero inks and is recorded
// by name, the name cut to the record's field.
void CollectEpsCustomColors(Handle entries) {
    const Handle list = GetCurrentColorList();
    const FourCharCode output = OutputModel();
    for (const std::string& line : EpsListStrings(entries)) {
        std::uint16_t cmyk[4] = {};
        std::string name;
        if (!ParseCmykCustomColor(line, cmyk, &name, true)) continue;
        const ColorId id = name.empty() ? ColorId(0) : FindColorByName(list, name.c_str(), 0);
        const bool known = id != 0 && id != kPaletteNone && !(id & kColorIdEndBit) && IsColorInList(list, id);
        if (known) {
            ProcessInkInfo ink{};
            if (GetProcessInkInfo(list, id, &ink) != 0 && ink.model != 0 && ink.model == output && ink.model != kCmyk &&
                ink.component >= 0 && ink.component < 8) {
                OrPlateFlags(1u << (kSurveyComponentShift + ink.component));
                continue;
            }
            if (GetColorAttribute(list, id, 1) == 0) {
                Collect(id, std::uint32_t(kFixedOne), false);
                continue;
            }
        }
        std::uint32_t inks = 0;
        for (int n = 0; n < 4; ++n)
            if (cmyk[n] != 0) inks |= 1u << n;
        OrPlateFlags(inks);
        if (gIdSink) continue;
        // A spot colour of the document that the file names prints on its
        // own plate in separations, which the page's spot plates list.
        if (known && gSurvey.separations && !SpotsToProcess() && GetColorAttribute(list, id, 104) == 0)
            FindOrAppend<std::uint16_t>(SpotPlates(), std::uint16_t(id));
        CustomColorRecord record{};
        record.id = known ? std::uint32_t(id) : kCustomColorUnmatched;
        record.cyan = cmyk[0], record.magenta = cmyk[1], record.yellow = cmyk[2], record.black = cmyk[3];
        std::strncpy(record.name, name.c_str(), sizeof record.name - 1);
        FindOrAppendCustomColor(JobCustomColors(), record);
    }
}


// For one survey call its four flags stand for the job's: the spot-to-
// process, separation, colour and PostScript-device flags of the print
// settings and of the colour print state, which the drawing procedures
// and the EPS reader consult while the survey runs. The destructor puts
// back exactly those bits.
class CallFlags {
public:
    CallFlags(bool toProcess, bool separations, bool colour, bool postScript) {
        PrintSettingsRecord* s = PrintSettings();
        ColorPrintState& print = GetColorPrintState();
        if (s) {
            jobFlags_ = s->jobFlags, blockFlags_ = s->blockFlags, printerFlags_ = s->printerFlags;
            s->jobFlags = Set(Set(s->jobFlags, kJobSeparations, separations), kJobModelPlates, toProcess);
            s->blockFlags = Set(s->blockFlags, kBlockCompositeColour, colour);
            s->printerFlags = Set(s->printerFlags, kPrinterPostScript, postScript);
        }
        printFlags_ = print.printFlags, firstFlags_ = print.firstFlags;
        print.printFlags = Set(Set(print.printFlags, kPrintSeparations, separations), kSpotsToProcess, toProcess);
        print.firstFlags = std::uint8_t(Set(print.firstFlags, 1u, colour));
    }
    ~CallFlags() {
        if (PrintSettingsRecord* s = PrintSettings()) {
            s->jobFlags = Keep(s->jobFlags, jobFlags_, kJobSeparations | kJobModelPlates);
            s->blockFlags = Keep(s->blockFlags, blockFlags_, kBlockCompositeColour);
            s->printerFlags = Keep(s->printerFlags, printerFlags_, kPrinterPostScript);
        }
        ColorPrintState& print = GetColorPrintState();
        print.printFlags = Keep(print.printFlags, printFlags_, kPrintSeparations | kSpotsToProcess);
        print.firstFlags = std::uint8_t(Keep(print.firstFlags, firstFlags_, 1u));
    }
    CallFlags(const CallFlags&) = delete;
    CallFlags& operator=(const CallFlags&) = delete;

private:
    static constexpr std::uint32_t kPrintSeparations = 4u;  // the colour print state's separation bit
    static std::uint32_t Set(std::uint32_t word, std::uint32_t bit, bool on) { return on ? word | bit : word & ~bit; }
    static std::uint32_t Keep(std::uint32_t now, std::uint32_t saved, std::uint32_t bits) {
        return (now & ~bits) | (saved & bits);
    }
    std::uint32_t jobFlags_ = 0, blockFlags_ = 0, printerFlags_ = 0, printFlags_ = 0, firstFlags_ = 0;
};

}  // namespace

void CollectColorUsage(std::int16_t mode, ColorId colour, Fixed shade, bool resolveToProcess, Handle customNames) {
    const Handle list = GetCurrentColorList();
    if (BlackOnly()) {
        std::uint32_t flags = 0;
        if (mode == 0 && colour != kColorWhite && shade != 0 && IsColorInList(list, colour)) OrPlateFlags(1u << 3);
        if (mode == 1 && customNames != kNoHandle && GetHandleSize(customNames) > 0) OrPlateFlags(1u << 3);
        if (mode == 2 && (PlateFlagsOf(flags) & (kSurveyGreyDrawing | kSurveyColourDrawing))) OrPlateFlags(1u << 3);
        return;
    }
    if (mode == 2) {
        const FourCharCode model = OutputModel();
        std::uint32_t flags = 0;
        PlateFlagsOf(flags);
        const std::int32_t components = std::clamp(GetModelComponentCount(model), 0, 8);
        std::uint32_t add = 0;
        if (flags & kSurveyColourDrawing)
            for (std::int32_t n = 0; n < components; ++n) add |= 1u << (kSurveyComponentShift + n);
        if (flags & kSurveyGreyDrawing) {
            // The model's black: the fourth process ink, or for another
            // model the inks that Black at full shade prints with.
            if (model == kCmyk) {
                add |= 1u << (kSurveyComponentShift + 3);
            } else {
                std::uint16_t coverage[8] = {};
                FourCharCode blackModel = 0;
                GetColorForOutput(list, kColorBlack, kFixedOne, OutputRequest(SpotsToProcess()), kNoColorId,
                                  &blackModel, coverage, kNoHandle);
                std::uint32_t black = 0;
                for (std::int32_t n = 0; n < components; ++n)
                    if (coverage[n] != 0) black |= 1u << (kSurveyComponentShift + n);
                // A model that cannot say prints grey on all its inks.
                if (black == 0)
                    for (std::int32_t n = 0; n < components; ++n) black |= 1u << (kSurveyComponentShift + n);
                add |= black;
            }
        }
        if (model == kCmyk) add |= (flags & 0xFu) << kSurveyComponentShift;
        OrPlateFlags(add);
        return;
    }
    if (mode == 1) {
        CollectEpsCustomColors(customNames);
        return;
    }
    if (mode != 0 || colour == kColorWhite || shade == 0 || !IsColorInList(list, colour)) return;
    // A colour mixed of inks goes to process inks in composite output and
    // in an EPS export.
    const bool toProcess =
        resolveToProcess || ((!gSurvey.separations || EpsOutputMode != 0) && GetColorKind(list, colour) == 2);
    FourCharCode model = 0;
    std::uint16_t coverage[8] = {};
    const Handle spots = AllocateHandle(16);
    if (spots == kNoHandle) return;
    std::memset(DerefHandle(spots), 0, 16);
    GetColorForOutput(list, colour, shade, OutputRequest(toProcess || SpotsToProcess()), kNoColorId, &model,
                      coverage, spots);
    std::uint32_t add = 0;
    const std::int16_t count = At<std::int16_t>(spots, 0);
    if (count < 0) {
        add |= kSurveyAllPlates;
    } else if (!toProcess) {
        const Handle plates = SpotPlates();
        for (std::int32_t i = 0; i < count && 16 + 4 * (i + 1) <= GetHandleSize(spots); ++i)
            FindOrAppend<std::uint16_t>(plates, At<std::uint16_t>(spots, 16 + 4 * i));
    }
    FreeHandle(spots);
    for (int n = 0; n < 8; ++n)
        if (coverage[n] != 0) add |= 1u << (kSurveyComponentShift + n);
    OrPlateFlags(add);
}

void SurveySpreadResources(SpreadRecord* spread, const FixedRect* area, bool resolveToProcess, bool separations,
                           bool colourDevice, bool postScript, std::int16_t output) {
    PrintJobRecord* job = GetPrintJobRecord();
    if (!spread || !area || !job) return;
    const SurveyState saved = gSurvey;
    gSurvey.separations = separations;
    gSurvey.colourDevice = colourDevice;
    gSurvey.postScript = postScript;
    gSurvey.spotsToProcess = resolveToProcess;
    const CallFlags flags(resolveToProcess, separations, colourDevice, postScript);
    job->epsDataFlags = 0;
    job->languageLevel = 1;
    job->dcsSpotPictureName[0] = job->dcsMissingPictureName[0] = job->dcsMissingPlateName[0] = 0;
    job->outputModel = OutputModel();
    // A survey port of its own for the walk, unless one is installed.
    std::unique_ptr<SurveyPort> own;
    if (!GetSurveyPort()) {
        GraphicsPort* saved = CurrentPort();
        own = std::make_unique<SurveyPort>();
        OpenGraphicsPort(&own->port);
        InitDrawingProcs(&own->procs);
        InstallPsDrawingProcs(&own->procs);
        own->port.drawingProcs = &own->procs;
        // The port reaches the surveyed area only.
        SetCurrentPort(&own->port);
        ShortRect clip{};
        RoundFixedRectToShort(*area, clip);
        ClipToShortRect(clip);
        SetSurveyPort(&own->port);
        SetCurrentPort(saved);
    }
    const std::int16_t index = GetItemSpreadIndex(spread);
    for (ItemRecord* item = GetSpreadFirstItem(index, false); item && item != spread; item = GetNextItem(item, false)) {
        if (item->kind == kItemSpread || item->kind == kItemGroup || (item->flags & kSuppressPrintout)) continue;
        FixedRect bounds{};
        GetItemBounds(item, &bounds, false, 0);
        if (!Meets(bounds, *area)) continue;
        SurveyItem(item, resolveToProcess, output);
        if (GetPsStreamError() != 0) break;
    }
    if (own) {
        CloseGraphicsPort(&own->port);
        SetSurveyPort(nullptr);
    }
    gSurvey = saved;
}

void SurveyItemResources(ItemRecord* item, bool resolveToProcess, bool separations, bool colourDevice, bool postScript,
                         std::int16_t output) {
    if (!item || item->kind == kItemSpread || item->kind == kItemGroup) return;
    const SurveyState saved = gSurvey;
    gSurvey.separations = separations;
    gSurvey.colourDevice = colourDevice;
    gSurvey.postScript = postScript;
    gSurvey.spotsToProcess = GetColorPrintState().printFlags & 0x8000u;
    SurveyItem(item, resolveToProcess, output);
    gSurvey = saved;
}

void CollectPageResources(SpreadRecord* spread, const FixedRect* area, bool composite, bool separations,
                          bool colourDevice, bool postScript, std::int16_t output) {
    if (!spread || !area || !GetPrintJobRecord()) return;
    SurveySpreadResources(spread, area, composite, separations, colourDevice, postScript, output);
    // The page's record is made with the flags of the page's survey.
    const SurveyState saved = gSurvey;
    gSurvey.separations = separations;
    gSurvey.colourDevice = colourDevice;
    gSurvey.postScript = postScript;
    gSurvey.spotsToProcess = GetColorPrintState().printFlags & 0x8000u;
    StorePageResourceRecord(spread, PageIndexOf(spread, *area));
    gSurvey = saved;
}

void SurveyItemColourIds(ItemRecord* item, std::vector<std::uint8_t>* used) {
    if (!item || !used || item->kind == kItemSpread || item->kind == kItemGroup) return;
    const SurveyState saved = gSurvey;
    gSurvey = SurveyState{};
    gIdSink = used;
    SurveyItem(item, false, 1);
    gIdSink = nullptr;
    gSurvey = saved;
}

void StorePageResourceRecord(SpreadRecord* spread, std::int16_t pageIndex) {
    const Handle settings = GetPrintSettingsRecord();
    CollectFontUsage(2, 0, 0, kNoHandle);
    CollectColorUsage(2, 0, 0, false, kNoHandle);
    PrintJobRecord* job = GetPrintJobRecord();
    if (!job) return;
    const Handle pagePairs = job->fontPairs;
    const Handle pageSpots = job->spotPlates;
    const Handle pageNames = job->fontNames;
    const Handle pageCustom = job->customColors;
    const std::vector<std::string> names = FontNameBlockNames(pageNames);
    std::vector<CustomColorRecord> custom(std::size_t(std::max<std::int32_t>(0, GetHandleSize(pageCustom))) /
                                          sizeof(CustomColorRecord));
    if (!custom.empty()) std::memcpy(custom.data(), DerefHandle(pageCustom), custom.size() * sizeof(CustomColorRecord));
    const std::vector<std::uint32_t> pairs = Entries<std::uint32_t>(pagePairs);
    const std::vector<std::uint16_t> spots = Entries<std::uint16_t>(pageSpots);
    const std::uint32_t flags = job->pagePlateFlags;
    job->pagePlateFlags = 0;
    if (pagePairs != kNoHandle) ResizeHandle(pagePairs, 0);
    if (pageSpots != kNoHandle) ResizeHandle(pageSpots, 0);
    if (pageNames != kNoHandle) SetFontNameBlock(pageNames, {});
    if (pageCustom != kNoHandle) ResizeHandle(pageCustom, 0);
    Put<std::uint32_t>(settings, kSettingsJobPlateFlags,
                       At<std::uint32_t>(settings, kSettingsJobPlateFlags) | (flags & kJobWideFlags));

    std::vector<std::uint32_t> fontIndexes, nameOffsets, plateIndexes, customIndexes;
    for (std::uint32_t pair : pairs)
        if (const std::int32_t i = FindOrAppend<std::uint32_t>(At<Handle>(settings, kSettingsFontPairs), pair); i >= 0)
            fontIndexes.push_back(std::uint32_t(i));
    // A name's entry is its byte offset in the job's name block (the first
    // name, after the count, at 2).
    if (const Handle jobNames = At<Handle>(settings, kSettingsFontNames); jobNames != kNoHandle) {
        std::vector<std::string> all = FontNameBlockNames(jobNames);
        for (const std::string& name : names) {
            auto at = std::find(all.begin(), all.end(), name);
            if (at == all.end()) {
                if (all.size() >= kMostFontNames) continue;
                all.push_back(name);
                if (!SetFontNameBlock(jobNames, all)) {
                    all.pop_back();
                    continue;
                }
                at = all.end() - 1;
            }
            std::uint32_t offset = 2;
            for (auto it = all.begin(); it != at; ++it) offset += std::uint32_t(it->size() + 1);
            nameOffsets.push_back(offset);
        }
    }
    for (const CustomColorRecord& colour : custom)
        if (const std::int32_t i = FindOrAppendCustomColor(At<Handle>(settings, kSettingsCustomColors), colour); i >= 0)
            customIndexes.push_back(std::uint32_t(i));
    for (std::uint16_t id : spots)
        if (const std::int32_t i = FindOrAppend<std::uint16_t>(At<Handle>(settings, kSettingsPlateIds), id); i >= 0)
            plateIndexes.push_back(std::uint32_t(i));

    PageEntry* page = spread ? GetPageEntry(spread, pageIndex) : nullptr;
    if (!page) return;
    std::vector<std::uint32_t> entries = fontIndexes;
    entries.insert(entries.end(), nameOffsets.begin(), nameOffsets.end());
    entries.insert(entries.end(), plateIndexes.begin(), plateIndexes.end());
    entries.insert(entries.end(), customIndexes.begin(), customIndexes.end());
    const std::int32_t size = 20 + 4 * std::int32_t(entries.size());
    const Handle record = AllocateHandle(size);
    if (record == kNoHandle) return;
    auto* bytes = DerefHandleAs<std::uint8_t>(record);
    const std::uint32_t header[5] = {flags, std::uint32_t(fontIndexes.size()), std::uint32_t(nameOffsets.size()),
                                     std::uint32_t(plateIndexes.size()), std::uint32_t(customIndexes.size())};
    std::memcpy(bytes, header, sizeof header);
    if (!entries.empty()) std::memcpy(bytes + 20, entries.data(), entries.size() * 4);
    // A page surveyed twice in one job keeps its last record.
    if (const Handle old = Handle(page->reserved2); Ours(old)) {
        gRecords.erase(std::find(gRecords.begin(), gRecords.end(), old));
        FreeHandle(old);
    }
    page->reserved2 = std::uint32_t(record);
    gRecords.push_back(record);
}

namespace {
// Every page slot of the document: clearAll empties those the survey did
// not fill too.
void ClearPageSlots(bool clearAll) {
    if (!CurrentDocument) return;
    const std::int32_t spreads =
        std::int32_t(CurrentDocument->settings.masterSpreadCount) + CurrentDocument->settings.documentSpreadCount;
    for (std::int32_t s = 0; s < spreads; ++s) {
        SpreadRecord* spread = GetSpreadListEntry(s);
        if (!spread) continue;
        for (std::int32_t i = 0; i < CountSpreadPages(spread); ++i)
            if (PageEntry* page = GetPageEntry(spread, i); page && (clearAll || Ours(Handle(page->reserved2))))
                page->reserved2 = 0;
    }
}
}  // namespace

void FreePageResourceRecords() {
    ClearPageSlots(false);
    for (Handle h : gRecords) FreeHandle(h);
    gRecords.clear();
}

void ResetPageResourceRecords() {
    FreePageResourceRecords();
    ClearPageSlots(true);
}

Handle PageResourceRecordOf(const PageEntry* entry) { return entry ? Handle(entry->reserved2) : kNoHandle; }

bool PageResourcesSurveyed() { return !gRecords.empty(); }
