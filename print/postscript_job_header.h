// The PostScript job header: procedure-set names and the pieces of the job
// set-up written before the first page.
#pragma once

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
