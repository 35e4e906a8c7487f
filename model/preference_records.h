// The two preference records: the application's (UTIL 1, one per
// installation) and the default document record (UTIL 2, which every new
// document copies into its own record). Both are 512 bytes, little-endian,
// stored in the preferences file with the program's templates as defaults.
// Main initialisation loads them, the preference dialogs and the views read
// and change them in place, and the quit clean-up writes the application
// record back when it changed. The application record's layout and the
// handle in use are ui/application_preferences's, which lower layers read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/document.h"
#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "ui/application_preferences.h"

constexpr std::int16_t kDocumentPreferencesId = 2;

// The document record's layout is the model's; the default record and every
// document's copy share it.
using DocumentPreferences = DocumentSettings;

// The handle of the default document record in use (locked); kNoHandle
// before start-up and after the quit clean-up. The application record's is
// ui/application_preferences's.
Handle GetDefaultDocumentPreferencesHandle();
DocumentPreferences* GetDefaultDocumentPreferences(); // null when none is loaded
// Takes UTIL 1 from the resource chain as the record in use, releasing the
// previous one; false when the chain has none of 512 bytes.
bool LoadApplicationPreferences();
// Locks UTIL 2 of the chain as the default document record.
bool LoadDefaultDocumentPreferences();
// Forgets both records without writing them (the handles stay with the
// resource map).
void ForgetPreferenceRecords();

// The document record an edit goes to: the defaults while no document
// window is open (the clipboard document always counts as one), else the
// current document's copy.
DocumentPreferences* GetEditedDocumentPreferences();

// Measurements are shown and typed in the units of the document record being
// edited (GetEditedDocumentPreferences: its horizontal and vertical measures
// and its points-per-inch, ciceros-per-centimetre and agate factors) and in
// the field units of the application record. Installed as the measurement
// reader whenever a record is loaded; without records it answers the
// measurement layer's own defaults.
struct MeasurementSettings;
MeasurementSettings ReadPreferenceMeasurementSettings();
void InstallPreferenceMeasurementReader();

// The display factor in use: the stored one, or the screen's resolution / 72
// when 0 is stored.
Fixed ScreenDisplayFactor(std::int16_t screenPixelsPerInch);

// Points/Inch and Ciceros/cm are stored as factors.
Fixed PointsPerInchToFactor(Fixed pointsPerInch);
Fixed FactorToPointsPerInch(Fixed factor);
Fixed CicerosPerCentimetreToFactor(Fixed ciceros);
Fixed FactorToCicerosPerCentimetre(Fixed factor);

// ---- Records written by older versions --------------------------------------------
// The layout groups of an older record, by the file's version (the first 16
// bits of its vers 128) and the old record's size; kNoGroup when none fits.
enum class RecordGroup { kNone, kA, kB, kC };
RecordGroup ApplicationRecordGroup(std::uint16_t version, std::int32_t oldSize);
RecordGroup DocumentRecordGroup(std::uint16_t version, std::int32_t oldSize);
// Builds the current records from the templates and the old records' fields.
// The document record takes its trap settings from the old application record.
void UpgradeApplicationRecord(const std::uint8_t* old, std::int32_t oldSize, std::uint16_t version,
                              std::uint8_t* record);
void UpgradeDocumentRecord(const std::uint8_t* old, std::int32_t oldSize, const std::uint8_t* oldApplication,
                           std::int32_t oldApplicationSize, std::uint16_t version, std::uint8_t* record);
// Upgrades UTIL 1 and UTIL 2 of the current resource file (the preferences
// file) from the program's templates, in place, and writes them.
void UpgradePreferenceRecords(std::uint16_t version);
