#include "typography/value_dialog.h"

// Not built: the one-value dialog itself (its templates are not made yet);
// until it is, every request is answered as cancelled.
void RunValueDialog(ValueDialogRequest* request) {
    if (request) request->value = kNoDialogValue;
}
