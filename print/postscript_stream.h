// The PostScript output stream: every byte of PostScript the program writes,
// for a printer or an EPS file, passes through here.
//
// Output is gathered in an 8,192-byte buffer and sent in full buffers to the
// printer (through the saved standard comment procedure, which hands it to
// the driver in pass-through escapes) or to the open output file. A memory
// mode collects output in a growable handle instead. The buffer, its fill,
// the memory handle and the flags live in the print settings record; the
// error word stops every further write once set.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

// Where the stream's fields sit in the print settings record.
constexpr std::int32_t kPsOutputFlagsOffset = 8;     // 32-bit output flags
constexpr std::int32_t kPsStreamFlagsOffset = 400;   // byte: memory mode, run-length samples
constexpr std::int32_t kPsMemoryLengthOffset = 448;  // 32-bit
constexpr std::int32_t kPsBufferFillOffset = 452;    // 32-bit
constexpr std::int32_t kPsMemoryHandleOffset = 460;  // handle
constexpr std::int32_t kPsBufferHandleOffset = 464;  // handle

constexpr std::uint32_t kPsOutputSeparations = 0x2;
constexpr int kPsDataFormatShift = 24;  // two bits: 0 hex, 1 binary, 2 clean 8-bit, 3 binary
constexpr std::uint8_t kPsStreamMemoryMode = 0x1;
constexpr std::uint8_t kPsStreamRunLength = 0x2;

constexpr std::int32_t kPsBufferSize = 8192;

enum PsDataFormat : std::uint32_t { kPsDataHex = 0, kPsDataBinary = 1, kPsDataClean8Bit = 2, kPsDataBinary2 = 3 };

// Spacing flags of vocabulary words.
constexpr std::int16_t kPsSpaceBefore = 1;
constexpr std::int16_t kPsSpaceAfter = 2;
constexpr std::int16_t kPsLineBefore = 4;
constexpr std::int16_t kPsLineAfter = 8;

// ---- Globals of the stream ----------------------------------------------------------
// The first error wins; -27 is a user cancel. While non-zero nothing is written.
std::int16_t GetPsStreamError();
void SetPsStreamError(std::int16_t error);
// Output goes to the open output file (EPS export) rather than the printer.
bool GetOutputToFile();
void SetOutputToFile(bool toFile);
// The reference number of the open output file the stream writes to.
std::int16_t GetPsOutputFileReference();
void SetPsOutputFileReference(std::int16_t reference);
// Set by picture output before it writes four-component interleaved samples.
bool GetPsPlanarFlag();
void SetPsPlanarFlag(bool planar);
// The port's standard procedures, saved before the PostScript procedures were
// installed; the stream sends the printer's data through their comment slot.
DrawingProcs& SavedStandardProcs();

// ---- Job set-up ------------------------------------------------------------------------
// Allocates the stream's buffer (fill 0) in the print settings record, and
// frees it again with whatever the memory mode collected.
bool AllocatePsBuffer();
void FreePsBuffers();
std::int32_t GetPsBufferFill();
std::uint32_t GetPsOutputFlags();
std::uint8_t GetPsStreamFlags();
void SetPsStreamFlags(std::uint8_t flags);
Handle GetPsBufferHandle();
Handle GetPsMemoryHandle();
std::int32_t GetPsMemoryLength();

// ---- Writers ---------------------------------------------------------------------------
// A negative length writes the bytes as a PostScript string literal.
void WritePsData(const void* bytes, std::int32_t length);
void FlushPsBuffer(Handle handle, std::int32_t count);
void FinishPsOutput();
void WritePsText(const char* string);
void WritePsLine(const char* string);  // followed by CR LF
void WritePsOperator(std::int16_t group, std::int16_t index, std::int16_t flags);
// The vocabulary word's text (empty without the table).
std::string PsVocabularyWord(std::int16_t group, std::int16_t index);
void WritePsInteger(std::int32_t value);
void WritePsIntegerPair(std::int32_t a, std::int32_t b);
// The decimal text of a 16.16 value with 2 to 4 decimals, without the space.
std::string FormatPsFixed(Fixed value, int decimals);
void WritePsFixed(Fixed value, int decimals);
void WritePsPoint(Fixed first, Fixed second, int decimals);
void WritePsRect(std::int16_t verb, Fixed firstH, Fixed firstV, Fixed secondH, Fixed secondV);

// Numbers and words gathered in place and written to the stream in pieces:
// the stream receives the same bytes, in the same order, as from the single
// writers above (WritePsFixed, WritePsPoint, WritePsOperator). With a copy
// given, every byte written is also appended to it.
class PsGatheredText {
public:
    explicit PsGatheredText(std::string* copy = nullptr) : copy_(copy) {}
    ~PsGatheredText() { Flush(); }
    PsGatheredText(const PsGatheredText&) = delete;
    PsGatheredText& operator=(const PsGatheredText&) = delete;
    void AddFixed(Fixed value, int decimals);
    void AddPoint(Fixed first, Fixed second, int decimals) {
        AddFixed(first, decimals);
        AddFixed(second, decimals);
    }
    void AddOperator(std::int16_t group, std::int16_t index, std::int16_t flags);
    void Flush();

private:
    static constexpr std::size_t kRoom = 1024;
    char text_[kRoom];
    std::size_t used_ = 0;
    std::string* copy_;
};
void WritePsCmykColor(const std::uint16_t components[4], bool withOperator);
void WritePsGray(Fixed grey, bool withOperator);
void WritePsRgbColor(const std::uint16_t components[3], bool withOperator);
// Forgets the last colour written, so that the next one is written again.
void InvalidatePsColorCache();
std::int32_t GetPsCachedShade();

// The colour layer's answers the colour writer needs; the colour layer
// installs them. Without them a colour is written as a middle grey.
struct PsColorInfo {
    std::int16_t kindWord = 0;
    bool registration = false;
    bool spot = false;
    std::string name;  // a spot colour's name
};
struct PsColorHooks {
    bool (*describe)(std::int16_t colorId, PsColorInfo* info) = nullptr;
    // The output values of the colour at the shade for the mode and plate,
    // and the output model ("ZCMK" for composite CMYK).
    bool (*convert)(std::int16_t colorId, Fixed shade, std::uint32_t mode, std::int16_t plate,
                    std::uint16_t components[4], FourCharCode* model) = nullptr;
    // The current plate's colour id, mapped to its process colour.
    std::int16_t (*currentPlate)() = nullptr;
};
void SetPsColorHooks(const PsColorHooks& hooks);
// The drawing procedures' cached pen state; the colour writer sets it to -2
// so that the next pen is written again.
std::int16_t& PsCachedPenState();
// The colour setting of a document colour at a shade (written once while
// the colour and shade stay the same).
void WritePsColor(std::int16_t colorId, Fixed shade);

// The escaped PostScript string text of a NUL-terminated string.
std::string MakePsString(const char* string, bool withParentheses);
std::string ParsePsString(const char* text, bool withParentheses);

// Sample data in the job's data format. The work handle is grown to the
// 2 x count + 1 bytes the encodings need when it is smaller.
void WritePsImageData(const std::uint8_t* bytes, std::int32_t count, Handle work);
// The bytes WritePsImageData writes for these samples in the job's form.
std::int32_t PsImageDataLength(const std::uint8_t* bytes, std::int32_t count);
void WritePsImagePlanes(const std::uint8_t* bytes, std::int32_t count, Handle scratch, Handle work);
// The row writers of the image path. WritePsImageRow writes one row of
// `count` bytes (a bitmap's bits, or samples of one component) in the job's
// data form. WritePsColorImageRow writes one converted grey or colour row
// of `count` bytes; while the planar flag is set its pixels are four inks
// and go out as four planes, gathered in `work`. `encoding` holds the
// encoded bytes.
void WritePsImageRow(const std::uint8_t* row, std::int32_t count, Handle encoding);
void WritePsColorImageRow(const std::uint8_t* row, std::int32_t count, Handle work, Handle encoding);

// Copies a prolog resource: a string list (positive id, one line per string)
// or the raw bytes of a PSHD resource (negative id). False when missing.
bool WritePsResource(std::int16_t id);
