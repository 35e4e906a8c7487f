#include "model/picture_content_hooks.h"

namespace {
PictureContentHooks Hooks;
}  // namespace

void SetPictureContentHooks(const PictureContentHooks& hooks) { Hooks = hooks; }

const PictureContentHooks& GetPictureContentHooks() { return Hooks; }
