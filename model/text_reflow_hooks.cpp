#include "model/text_reflow_hooks.h"

namespace {
TextReflowHooks Hooks;
CompositionInProgress Composition;
}  // namespace

void SetTextReflowHooks(const TextReflowHooks& hooks) { Hooks = hooks; }

void RequestBoxReflow(TextBoxRecord* box) {
    if (Hooks.markBoxForReflow) Hooks.markBoxForReflow(box);
}

void RequestTextReflow(std::uint8_t flag) {
    if (Hooks.reflowChangedText) Hooks.reflowChangedText(flag);
}

void RequestReflowOfAllSpreads() {
    if (Hooks.reflowAllSpreads) Hooks.reflowAllSpreads();
}

bool RequestUnlinkedBoxRecompose(TextBoxRecord* box, bool recomposeNow, const ShapeRegion* changed) {
    return Hooks.recomposeUnlinkedBoxNow && Hooks.recomposeUnlinkedBoxNow(box, recomposeNow, changed);
}

bool TextCompositionUnderWay() { return Hooks.isComposingText && Hooks.isComposingText(); }

void NoteCompositionInProgress(const CompositionInProgress& state) { Composition = state; }
const CompositionInProgress& GetCompositionInProgress() { return Composition; }
