// Small helpers to build the common dialogs' templates in code.
#pragma once

#include <map>
#include <string>

#include "system/controls/control_messages.h"
#include "system/controls/dialog_template.h"

namespace sys::dialogs {

constexpr uint32_t kChild = kStyleChild | kStyleVisible;
constexpr uint32_t kTab = kChild | kStyleTabStop;

inline DialogTemplate NewTemplate(const std::string& title, int cx, int cy) {
    DialogTemplate t;
    t.style = kStylePopup | kStyleCaption | kStyleSysMenu | kDialogStyleModalFrame | kDialogStyleCenter;
    t.title = title;
    t.cx = static_cast<int16_t>(cx);
    t.cy = static_cast<int16_t>(cy);
    return t;
}

inline DialogItemTemplate& AddItem(DialogTemplate& t, uint16_t atom, const std::string& className, uint32_t id,
                                   const std::string& text, int x, int y, int cx, int cy, uint32_t style,
                                   uint32_t exStyle = 0) {
    DialogItemTemplate it;
    it.windowClass = className.empty() ? NameOrOrdinal::Ordinal(atom) : NameOrOrdinal::Name(className);
    it.id = id;
    it.text = NameOrOrdinal::Name(text);
    it.x = static_cast<int16_t>(x);
    it.y = static_cast<int16_t>(y);
    it.cx = static_cast<int16_t>(cx);
    it.cy = static_cast<int16_t>(cy);
    it.style = style;
    it.exStyle = exStyle;
    t.items.push_back(it);
    return t.items.back();
}

inline void AddStatic(DialogTemplate& t, uint32_t id, const std::string& text, int x, int y, int cx, int cy,
                      uint32_t style = 0) {
    AddItem(t, kClassAtomStatic, "", id, text, x, y, cx, cy, kChild | style);
}
inline void AddButton(DialogTemplate& t, uint32_t id, const std::string& text, int x, int y, int cx, int cy,
                      uint32_t style = kButtonPush) {
    AddItem(t, kClassAtomButton, "", id, text, x, y, cx, cy, kTab | style);
}

// The working state of a running common dialog: handed over with the
// initialisation message, found again by window afterwards, forgotten when
// the dialog is destroyed. Null for messages before the initialisation.
template <typename State>
State* DialogState(WindowHandle dialog, uint32_t message, LParam lParam) {
    static std::map<WindowHandle, State*> states;
    if (message == kMessageInitDialog) {
        State* s = reinterpret_cast<State*>(lParam);
        states[dialog] = s;
        return s;
    }
    auto it = states.find(dialog);
    if (it == states.end()) return nullptr;
    State* s = it->second;
    if (message == kMessageDestroy) states.erase(it);  // the last message a dialog procedure sees
    return s;
}

}  // namespace sys::dialogs
