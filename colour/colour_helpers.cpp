#include "colour/colour_helpers.h"

void RefreshScreenColorMode() {}
