#include "editing/seam_edit_points.h"

#include "editing/track_record.h"
#include "model/geometry_snapshot.h"

#include "geometry/items/fixed_geometry.h"
#include "model/item_caches.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/group.h"

#include <cstring>

void DiscardRunaroundPath(ItemRecord* item) {
    if (!item) return;
    DisposePathAndClear(&item->runaroundPath);
    FreeRunaroundCache(item);
}
