#include "print/postscript_job_header.h"

#include <algorithm>

#include "print/postscript_stream.h"
#include "shell/startup_tables.h"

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
