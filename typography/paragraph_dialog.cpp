#include "typography/paragraph_dialog.h"

#include "ui/pending_error.h"

// Not built: the Edit Paragraph Style Sheet dialog with its General,
// Formats, Tabs and Rules panes; editing a paragraph style sheet beeps.
bool RunEditParagraphStyleDialog() {
    SystemBeep();
    return false;
}
