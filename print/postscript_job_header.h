// The PostScript job header: procedure-set names and the pieces of the job
// set-up written before the first page.
#pragma once

#include <cstdint>
#include <string>

// The main procedure set's name: "ZovakVennar_", "EPS_" for a file, the
// program's version text with spaces as "_", and with the version " 3.0 "
// and the revision number. The dictionary takes the name without version.
std::string BuildProcSetName(bool forFile, bool withVersion);

// Defines rdstr, which image drawing uses to read sample data in the job's
// form: run-length data when the stream compresses samples, else by the data
// format (hex, clean 8-bit or binary). "len n rdstr" leaves n procedures that
// each read one len-byte string.
void WritePsSampleReader();

// The printer description's part of the header (its job codes and page size
// code) and the EPS set-up hook belong to the description and EPS export
// code; until they are installed the header writes none of them.
struct PsJobHeaderHooks {
    void (*writeDescriptionCode)(std::int16_t kind) = nullptr;
    void (*writePageSetupCode)() = nullptr;
    void (*epsSetup)() = nullptr;
};
void SetPsJobHeaderHooks(const PsJobHeaderHooks& hooks);
const PsJobHeaderHooks& GetPsJobHeaderHooks();

constexpr std::int16_t kPsHeaderDriverBlock = 1;  // part A: printer only, collected in memory
constexpr std::int16_t kPsHeaderProlog = 2;       // part B: comments and the prolog
constexpr std::int16_t kPsHeaderSetup = 4;        // part C: the job set-up

// Writes the requested parts of the header and returns the stream's error word.
// Whether the job separates pages that hold EPS pictures to be separated:
// only then does its header define the EPS separation dictionary (epsdict).
bool PsJobHasEpsSeparation();
std::int16_t PsJobHeader(std::int16_t parts, std::int16_t pageNumber, std::int32_t unused);
