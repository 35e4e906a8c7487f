#include "model/preference_keywords.h"

bool ApplyPreferenceKeyword(const char*, const char*) { return true; }
