// The names the program gives its built-in defaults, put into the interface
// language: the standard H&J, the normal paragraph and character style
// sheets, the built-in colours, the line styles and the default print style. A language switch
// runs them; only names that still read otherwise change, and lists of the
// preferences file that changed are written back to it.
#pragma once

#include "files/document/document_reading.h"
#include "model/document.h"
#include "platform/memory.h"

// When a built-in colour of the list is named otherwise than the language's
// colour names say, every built-in colour takes its name again, through an
// edit copy of the list that is then committed. Answers whether it renamed.
bool RelocaliseColorNames(Handle list);
// Each built-in dash and stripe (not added by the user) with id i takes name
// i + 1 of the language's line-style names. Without a list the preferences
// file's LNDF 1 is renamed and written. Answers whether a name changed.
bool RelocaliseLineStyleNames(Handle list);
// The preferences file's first default print style takes the language's word
// for "Default"; PJOB 1 is written when it changed.
bool RelocalisePrintStyleName();
// The first H&J takes the name "Standard" when none has it; the normal
// paragraph and character style sheets take "Normal" unless another style
// sheet of their list has it. A null list means the defaults (HJHL 1, STYP 1,
// STYT 1 of the preferences file), which are written back when they change.
void RelocaliseStyleNames(Handle paragraphStyles, Handle characterStyles, Handle hjs);
// The document reader's translator: the table of the document just read
// takes the language's names (a table the document lacks is left alone).
void RelocaliseDocumentDefaultNames(DocumentRecord* document, DefaultNameTable table);
// The application defaults: the default colour list, the line styles of LNDF 1
// and the default print style.
void RelocaliseDefaultNames();
