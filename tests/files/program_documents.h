// Documents as the program makes them, for the document file tests: the
// program's resources open (default style sheets, H&Js, colours, font
// lists, tool defaults) and this machine's fonts installed, so that a new
// document is what File > New gives and opens as the program's own
// documents open: sound tables, no missing fonts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/new_document.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "typography/font_change.h"
#include "typography/font_lists.h"
#include "typography/font_reconcile.h"
#include "ui/alert_answers.h"

namespace program_documents {

// The program's resources (once per process) and the installed fonts with
// their lists, as start-up builds them. False when either is missing.
inline bool OpenProgramResourcesAndFonts() {
    if (!test_resources::OpenProgramResourcesOnce()) return false;
    const std::string defaultFont = GetIndexedString(kDefaultFontNameList, 1);
    if (!BuildFontTable(0, false, defaultFont.c_str())) return false;
    return BuildInstalledFontList() == 0;
}

// The installed lists and the font table go again, so that a later test
// starts without them.
inline void CloseFonts() {
    FreeFontHandling();
    FreeFontTable();
}

// A new document as the New Document dialog makes it from the values it
// hands over. Start-up maps the default style sheets and font lists onto
// the installed fonts once; the same mapping is done here on the copy the
// document took, since the tests have no preferences file. -1 when no
// document could be made.
inline std::int16_t NewProgramDocument(const char* name, Fixed pageHeight, Fixed pageWidth, const Fixed margins[4],
                                       bool facing, std::int16_t columns, Fixed gutter, bool automaticTextBox,
                                       std::int16_t documentSpreads) {
    MasterGuidesMode = true;
    const std::int16_t slot = ApplyDocumentSetup(true, name, pageHeight, pageWidth, margins, facing, columns, gutter,
                                                 automaticTextBox, documentSpreads);
    MasterGuidesMode = false;
    if (slot < 0) return slot;
    DocumentRecord* document = GetDocumentRecord(slot);
    if (MapDocumentFonts(document, false) != 0) return -1;
    // Start-up gives the default style sheets without a language the
    // interface language before any document takes them; here the
    // document's copies and the formats made from them take it.
    const auto noLanguageToInterface = [](Handle records, std::int32_t size, std::int32_t at) {
        for (std::int32_t r = 0; records != kNoHandle && (r + 1) * size <= GetHandleSize(records); r++) {
            std::uint8_t& language = DerefHandleAs<std::uint8_t>(records)[r * size + at];
            if (language == 0xFF) language = static_cast<std::uint8_t>(GetInterfaceLanguage());
        }
    };
    noLanguageToInterface(document->paragraphStyles, 244, 107);
    noLanguageToInterface(document->paraFormatPool, 100, 19);
    document->changeFlags = 0;
    return slot;
}

// The alerts the program asked while a test ran, each answered with the
// button given (1 is the first).
struct AskedAlerts {
    static inline std::vector<std::int16_t> ids;
    static inline std::int16_t answer = 1;
    static std::int16_t Answer(const AlertQuestion& question) {
        ids.push_back(question.alertId ? question.alertId : question.code);
        return answer;
    }
    AskedAlerts() : previous_(SetAlertAnswerHook(Answer)) {
        ids.clear();
        answer = 1;
    }
    ~AskedAlerts() { SetAlertAnswerHook(previous_); }
    AskedAlerts(const AskedAlerts&) = delete;
    AskedAlerts& operator=(const AskedAlerts&) = delete;

private:
    AlertAnswerHook previous_;
};

}  // namespace program_documents
