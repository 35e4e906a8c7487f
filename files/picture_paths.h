// The clipping and runaround paths of a picture box made again from its
// picture, once its data is in memory in this program's form (documents of
// the other platform, and Shift+Control at opening).
//
// Called by the document reader.
#pragma once

#include "model/item.h"

// A clipping that a document of a file version below 10 marks as traced
// from the picture is traced again from its preview. Paths the picture's
// bounds make (Picture Bounds) are made again from the
// bounds, grown by the runaround's outsets for the runaround; a Same As
// Clipping runaround gives up a path of its own. Paths traced from the
// picture's content or supplied by a module are kept as read. The areas
// cached from any of them are made again when next asked for.
void RebuildPicturePaths(PictureBoxRecord* box);
