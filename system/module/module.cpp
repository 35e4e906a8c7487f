#include "system/module/module.h"
