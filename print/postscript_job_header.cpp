#include "print/postscript_job_header.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "platform/fixed.h"
#include "platform/resource_manager.h"
#include "print/postscript_stream.h"
#include "print/postscript_text.h"
#include "print/print_records.h"
#include "ui/framework_errors.h"
#include "ui/program_version.h"

std::string BuildProcSetName(bool forFile, bool withVersion) {
    std::string name = "ZovakVennar_";
    if (forFile) name += "EPS_";
    const VersionText& version = GetProgramVersionText();
    std::string text = version.text;
    std::replace(text.begin(), text.end(), ' ', '_');
    name += text;
    if (withVersion) name += " 3.0 " + std::to_string(version.patchLevel);
    return name;
}

void WritePsSampleReader() {
    WritePsOperator(800, 133, 0);
    const std::uint32_t format = (GetPsOutputFlags() >> kPsDataFormatShift) & 3;
    if (GetPsStreamFlags() & kPsStreamRunLength) WritePsOperator(800, 106, 0);
    else if (format == kPsDataHex) WritePsOperator(800, 117, 0);
    else if (format == kPsDataClean8Bit) WritePsOperator(800, 144, 0);
    else WritePsOperator(800, 116, 0);
    WritePsOperator(800, 134, kPsLineAfter);
}


namespace {

PsJobHeaderHooks gHooks;

// Offsets in the print settings record that the header reads.
constexpr std::int32_t kSettingsFlagsOffset = 0;
constexpr std::int32_t kScaleOffset = 48;
constexpr std::int32_t kDescriptionFlagsOffset = 372;
constexpr std::int32_t kPathPointCountOffset = 440;
constexpr std::int32_t kContentFlagsOffset = 444;
constexpr std::int32_t kPaperRectOffset = 560;

constexpr std::uint32_t kOutputRegistrationMarks = 0x600;
constexpr std::uint32_t kOutputErrorHandler = 1u << 18;
constexpr std::uint32_t kOutputFlipHorizontal = 1u << 19;
constexpr std::uint32_t kOutputFlipVertical = 1u << 20;
constexpr std::uint32_t kOutputNegative = 1u << 21;
constexpr std::uint32_t kOutputEpsK1 = 1u << 28;
constexpr std::uint32_t kOutputOrientation = 1u << 31;
constexpr std::uint32_t kContentEpsToSeparate = 1u << 7;
constexpr std::uint32_t kContentCountValid = 1u << 9;
constexpr std::uint32_t kDescriptionNoPageSetup = 1u << 0;

template <typename T>
T Field(std::int32_t offset) {
    T value{};
    if (const auto* r = DerefHandleAs<const std::uint8_t>(GetPrintSettingsRecord())) std::memcpy(&value, r + offset, sizeof value);
    return value;
}
template <typename T>
void StoreField(std::int32_t offset, T value) {
    if (auto* r = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord())) std::memcpy(r + offset, &value, sizeof value);
}

void Callback(std::int16_t callback, std::uint32_t third = 0) {
    std::uint32_t record[3] = {0, 0, third};
    DispatchModuleCallback(kTargetEveryone, callback, record);
}

void Code(std::int16_t kind) {
    if (gHooks.writeDescriptionCode) gHooks.writeDescriptionCode(kind);
}

void Prolog(std::int16_t id) { WritePsResource(static_cast<std::int16_t>(-id)); }

void Line(std::int16_t group, std::int16_t index) { WritePsOperator(group, index, kPsLineAfter); }

// "%%+ " and the further procedure set's name with version.
void FurtherProcSet(std::int16_t which) {
    WritePsOperator(803, 1, kPsSpaceAfter);
    WritePsLine(GetIndexedString(998, which).c_str());
}

void ProcSet(std::int16_t which, std::int16_t resource) {
    WritePsOperator(803, 7, kPsSpaceAfter);
    WritePsLine(GetIndexedString(998, which).c_str());
    Prolog(resource);
    Line(803, 23);
}

void LeaveMemoryMode() {
    const Handle memory = GetPsMemoryHandle();
    if (memory != kNoHandle) ResizeHandle(memory, GetPsMemoryLength());
    SetPsStreamFlags(static_cast<std::uint8_t>(GetPsStreamFlags() & ~kPsStreamMemoryMode));
}

}  // namespace

void SetPsJobHeaderHooks(const PsJobHeaderHooks& hooks) { gHooks = hooks; }
const PsJobHeaderHooks& GetPsJobHeaderHooks() { return gHooks; }

bool PsJobHasEpsSeparation() {
    if (GetPrintSettingsRecord() == kNoHandle) return false;
    return (GetPsOutputFlags() & kPsOutputSeparations) && (Field<std::uint32_t>(kContentFlagsOffset) & kContentEpsToSeparate);
}

std::int16_t PsJobHeader(std::int16_t parts, std::int16_t pageNumber, std::int32_t) {
    const bool toFile = GetOutputToFile();
    const bool allAtOnce = toFile || parts == 7;
    const std::uint32_t output = GetPsOutputFlags();
    const bool separating = output & kPsOutputSeparations;
    const std::uint32_t content = Field<std::uint32_t>(kContentFlagsOffset);
    const bool epsSeparation = PsJobHasEpsSeparation();
    const bool marks = output & kOutputRegistrationMarks;
    const bool errorHandler = output & kOutputErrorHandler;

    if ((parts & kPsHeaderDriverBlock) && !toFile) {
        Handle memory = GetPsMemoryHandle();
        if (memory != kNoHandle) FreeHandle(memory);
        memory = AllocateHandle(32768);
        StoreField<Handle>(kPsMemoryHandleOffset, memory);
        StoreField<std::int32_t>(kPsMemoryLengthOffset, 0);
        if (memory == kNoHandle) {
            if (GetPsStreamError() == 0) SetPsStreamError(GetMemoryError() ? GetMemoryError() : kMemoryFull);
            return GetPsStreamError();
        }
        SetPsStreamFlags(static_cast<std::uint8_t>(GetPsStreamFlags() | kPsStreamMemoryMode));
        Code(1);
        Line(803, 38);
        Prolog(1032);
        Prolog(1006);
        Line(800, 130);
        Line(803, 39);
        if (!allAtOnce) LeaveMemoryMode();
    }

    if (parts & kPsHeaderProlog) {
        if (!toFile && !allAtOnce) {
            const Handle memory = GetPsMemoryHandle();
            if (memory != kNoHandle && GetPsMemoryLength() > 0) {
                LockHandle(memory);
                WritePsData(DerefHandle(memory), GetPsMemoryLength());
                UnlockHandle(memory);
            }
            Line(800, 22);
        }
        const std::string named = BuildProcSetName(toFile, true);
        if (!toFile) {
            Callback(190);
            WritePsOperator(803, 16, kPsSpaceAfter);
            WritePsLine(named.c_str());
            if (epsSeparation) FurtherProcSet(2);
            if (marks) FurtherProcSet(3);
            if (errorHandler) FurtherProcSet(4);
            WritePsOperator(803, 17, kPsSpaceAfter);
            WritePsLine(named.c_str());
            if (epsSeparation) FurtherProcSet(2);
            if (marks) FurtherProcSet(3);
            if (errorHandler) FurtherProcSet(4);
        }
        WritePsOperator(803, 7, kPsSpaceAfter);
        WritePsLine(named.c_str());
        WritePsOperator(802, 4, 0);
        WritePsText(BuildProcSetName(toFile, false).c_str());
        WritePsOperator(802, 3, 0);
        Prolog(1010);
        Prolog(1001);
        Callback(368);
        if (!toFile) Code(2);
        for (std::int16_t id : {1011, 1012, 1013, 1015, 1016, 1018, 1019, 1020, 1021, 1022, 1009}) Prolog(id);
        if (!toFile) Prolog(1026);
        Prolog(1024);
        if (!toFile) Code(3);
        Callback(369);
        Line(800, 129);
        Line(801, 11);
        Line(803, 23);
        if (epsSeparation) ProcSet(2, 1007);
        if (!toFile) {
            if (marks) ProcSet(3, 1029);
            if (errorHandler) ProcSet(4, 1034);
        }
        Callback(165, static_cast<std::uint32_t>(toFile ? pageNumber : 0));
        if (toFile) Line(803, 24);
        else Callback(191);
    }

    if (parts & kPsHeaderSetup) {
        const std::string name = BuildProcSetName(toFile, false);
        const bool negative = output & kOutputNegative;
        const bool colour = Field<std::uint32_t>(kSettingsFlagsOffset) & 1;
        const Fixed scale = Field<Fixed>(kScaleOffset);
        Line(803, 8);
        if (toFile) Callback(192);
        WritePsText(name.c_str());
        WritePsOperator(801, 10, kPsSpaceBefore | kPsLineAfter);
        Line(800, 18);
        Callback(370);
        if (!toFile) Code(4);
        WritePsOperator(800, 53, kPsSpaceAfter);
        WritePsOperator(801, negative ? 82 : 83, kPsSpaceAfter);
        WritePsOperator(801, 7, kPsSpaceAfter);
        WritePsFixed(FixedMultiply(0x3D70, scale), 2);
        WritePsOperator(800, 104, kPsSpaceAfter);
        const std::int32_t count = Field<std::int32_t>(kPathPointCountOffset);
        WritePsInteger((content & kContentCountValid) && count != 0 ? 27 * count + 254 : 254);
        Line(801, 7);
        const Fixed reciprocal = scale != 0 ? FixedDivide(0x10000, scale) : 0x10000;
        WritePsFixed(reciprocal, 2);
        Line(800, 119);
        Prolog(1004);
        if (!toFile) Line(806, 4);
        WritePsSampleReader();
        if (colour && !separating) {
            Prolog(1000);
            Prolog(1003);
        }
        if ((!toFile || colour) && !separating) Prolog(1027);
        Prolog(1028);
        Prolog(1030);
        if (!toFile && negative) Line(801, 86);
        Line(800, 118);
        if (toFile) {
            if (gHooks.epsSetup) gHooks.epsSetup();
            Line(800, 110);
            Callback(371);
            Line(800, 46);
            Line(801, 11);
            Line(803, 25);
            WritePsText(name.c_str());
            WritePsOperator(801, 10, kPsSpaceBefore | kPsLineAfter);
            return GetPsStreamError();
        }
        std::uint32_t description = Field<std::uint32_t>(kDescriptionFlagsOffset);
        std::uint32_t rotation = (description >> 6) & 3;
        if (!(output & kOutputOrientation)) {
            rotation = (rotation + 1) & 3;
            description = (description & ~0xC0u) | (rotation << 6);
            StoreField<std::uint32_t>(kDescriptionFlagsOffset, description);
        }
        const bool flipH = output & kOutputFlipHorizontal, flipV = output & kOutputFlipVertical;
        const bool noPageSetup = description & kDescriptionNoPageSetup;
        Prolog(1023);
        if (flipH || flipV || negative || rotation != 0) {
            Prolog(1008);
            WritePsOperator(800, 75, 0);
            if (rotation != 0) {
                WritePsInteger(static_cast<std::int32_t>(90 * rotation));
                WritePsOperator(801, 8, 0);
            }
            Line(800, 65);
            WritePsOperator(800, 76, 0);
            if (rotation != 0) {
                WritePsInteger(static_cast<std::int32_t>(90 * rotation));
                WritePsOperator(801, 9, 0);
            }
            Line(800, 65);
            WritePsOperator(800, 77, 0);
            if (flipH) WritePsOperator(801, 66, kPsSpaceAfter);
            if (flipV) WritePsOperator(801, 4, kPsSpaceAfter);
            Line(800, 65);
        }
        if (noPageSetup) Line(801, 76);
        else if (gHooks.writePageSetupCode) gHooks.writePageSetupCode();
        const auto paper = [](int i) { return std::int32_t(Field<std::int16_t>(kPaperRectOffset + 2 * i)); };
        WritePsIntegerPair(paper(0), paper(1));
        WritePsIntegerPair(paper(2), paper(3));
        WritePsPoint(reciprocal, reciprocal, 2);
        Line(801, 51);
        if (output & kOutputOrientation) {
            WritePsOperator(802, 21, kPsSpaceAfter);
        } else {
            WritePsOperator(802, 40, kPsSpaceAfter);
            WritePsOperator(802, 22, kPsSpaceAfter);
        }
        Prolog(1002);
        if (flipH || flipV) {
            Line(801, 85);
            Line(800, 114);
            if (flipH) Line(800, 108);
            if (flipV) Line(800, 109);
            Line(800, 122);
        }
        if (!allAtOnce && !noPageSetup) Line(800, 131);
        if (negative && !noPageSetup) {
            WritePsOperator(800, 113, kPsSpaceAfter);
            Line(801, 84);
        }
        Line(800, 146);
        Code(5);
        Callback(371);
        Line(800, 46);
        Line(801, 11);
        Callback(192);
        Callback(193);
        if (epsSeparation && (output & kOutputEpsK1)) Line(800, 31);
        if (!allAtOnce) {
            Line(800, 130);
            if (!noPageSetup) {
                WritePsText(name.c_str());
                WritePsOperator(801, 10, kPsSpaceBefore | kPsLineAfter);
                Line(800, 132);
                Line(801, 11);
            }
        }
        // The job's fonts are defined once in the setup, so that a page
        // taken alone finds them.
        if (PsJobFontsToDefine()) {
            WritePsText(name.c_str());
            WritePsOperator(801, 10, kPsSpaceBefore | kPsLineAfter);
            DefinePsJobFonts();
            Line(801, 11);
        } else {
            DefinePsJobFonts();  // none: the count of the table's job fonts
        }
        Line(803, 25);
        if (parts == 7) LeaveMemoryMode();
    }
    return GetPsStreamError();
}
