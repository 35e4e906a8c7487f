// The size drop cap characters are measured against, for the
// Measurements palette.
#pragma once

#include "platform/fixed.h"
#include "platform/memory.h"

// The size of the text that follows the drop cap, when the selection starts
// in a paragraph's drop cap and is a caret or ends within it; 0 otherwise.
Fixed GetDropCapSize(Handle story);
