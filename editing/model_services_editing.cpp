#include "editing/model_services_editing.h"

#include <algorithm>

#include "model/item_bounds.h"
#include "geometry/model_services_geometry.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_transfer.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "shell/model_services_shell.h"

