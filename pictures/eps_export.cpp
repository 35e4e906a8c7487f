#include "pictures/eps_export.h"

std::int16_t EpsOutputMode = 0;
