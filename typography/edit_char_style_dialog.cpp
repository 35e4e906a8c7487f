#include "typography/edit_char_style_dialog.h"

#include "ui/framework.h"
#include "ui/pending_error.h"

void EditCharStyleDialog(DialogEventRecord*) {}

bool RunEditCharStyleDialog() {
    SystemBeep();
    return false;
}
