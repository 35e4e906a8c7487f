#include "system/dragdrop/desktop_drag.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "system/display/display.h"

// X's headers last: their macros clash with ordinary names. Only their types
// and constants are used; the calls are found in libX11 at run time, which
// the display backend has loaded already.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace sys {

namespace {

constexpr int kProtocolVersion = 5;
constexpr int kOldestVersion = 3;
constexpr auto kStatusWait = std::chrono::milliseconds(1500);
constexpr auto kFinishWait = std::chrono::seconds(10);
// A receiver that takes data in pieces and stops taking them for this long
// (or went away) is given up.
constexpr auto kPieceWait = std::chrono::seconds(5);

// The largest piece the data goes in; 0: as much as one request carries.
std::size_t gChunkLimit = 0;

struct Xlib {
    decltype(&::XInternAtom) internAtom = nullptr;
    decltype(&::XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype(&::XCreateWindow) createWindow = nullptr;
    decltype(&::XDestroyWindow) destroyWindow = nullptr;
    decltype(&::XSetSelectionOwner) setSelectionOwner = nullptr;
    decltype(&::XGrabPointer) grabPointer = nullptr;
    decltype(&::XUngrabPointer) ungrabPointer = nullptr;
    decltype(&::XGrabKeyboard) grabKeyboard = nullptr;
    decltype(&::XUngrabKeyboard) ungrabKeyboard = nullptr;
    decltype(&::XChangeActivePointerGrab) changeActivePointerGrab = nullptr;
    decltype(&::XCreateFontCursor) createFontCursor = nullptr;
    decltype(&::XFreeCursor) freeCursor = nullptr;
    decltype(&::XQueryPointer) queryPointer = nullptr;
    decltype(&::XTranslateCoordinates) translateCoordinates = nullptr;
    decltype(&::XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&::XFree) free = nullptr;
    decltype(&::XSendEvent) sendEvent = nullptr;
    decltype(&::XChangeProperty) changeProperty = nullptr;
    decltype(&::XCheckIfEvent) checkIfEvent = nullptr;
    decltype(&::XPutBackEvent) putBackEvent = nullptr;
    decltype(&::XFlush) flush = nullptr;
    decltype(&::XSync) sync = nullptr;
    decltype(&::XKeysymToKeycode) keysymToKeycode = nullptr;
    decltype(&::XConnectionNumber) connectionNumber = nullptr;
    decltype(&::XMaxRequestSize) maxRequestSize = nullptr;
    decltype(&::XExtendedMaxRequestSize) extendedMaxRequestSize = nullptr;
    decltype(&::XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&::XSelectInput) selectInput = nullptr;

    bool Load() {
        if (internAtom) return true;
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        bool all = true;
        auto find = [&](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(library, name));
            all = all && f;
        };
        find(defaultRootWindow, "XDefaultRootWindow");
        find(createWindow, "XCreateWindow");
        find(destroyWindow, "XDestroyWindow");
        find(setSelectionOwner, "XSetSelectionOwner");
        find(grabPointer, "XGrabPointer");
        find(ungrabPointer, "XUngrabPointer");
        find(grabKeyboard, "XGrabKeyboard");
        find(ungrabKeyboard, "XUngrabKeyboard");
        find(changeActivePointerGrab, "XChangeActivePointerGrab");
        find(createFontCursor, "XCreateFontCursor");
        find(freeCursor, "XFreeCursor");
        find(queryPointer, "XQueryPointer");
        find(translateCoordinates, "XTranslateCoordinates");
        find(getWindowProperty, "XGetWindowProperty");
        find(free, "XFree");
        find(sendEvent, "XSendEvent");
        find(changeProperty, "XChangeProperty");
        find(checkIfEvent, "XCheckIfEvent");
        find(putBackEvent, "XPutBackEvent");
        find(flush, "XFlush");
        find(sync, "XSync");
        find(keysymToKeycode, "XKeysymToKeycode");
        find(connectionNumber, "XConnectionNumber");
        find(maxRequestSize, "XMaxRequestSize");
        find(extendedMaxRequestSize, "XExtendedMaxRequestSize");
        find(setErrorHandler, "XSetErrorHandler");
        find(selectInput, "XSelectInput");
        decltype(internAtom) intern = nullptr;
        find(intern, "XInternAtom");
        if (!all) {
            dlclose(library);
            return false;
        }
        internAtom = intern;
        return true;
    }
};

Xlib& X() {
    static Xlib x;
    return x;
}

// A receiver that went away while it was spoken to gives an error that
// would otherwise end the program.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

std::uint32_t KeysOf(unsigned int state) {
    std::uint32_t keys = 0;
    if (state & Button1Mask) keys |= 1;
    if (state & ShiftMask) keys |= 4;
    if (state & ControlMask) keys |= 8;
    return keys;
}

class Drag {
public:
    Drag(Display* display, Window frame, std::set<Window> own, const std::vector<DesktopDragOffer>& offers,
         const DesktopDragCallbacks& callbacks)
        : x_(X()), d_(display), frame_(frame), own_(std::move(own)), offers_(offers), callbacks_(callbacks) {
        root_ = x_.defaultRootWindow(d_);
        const char* names[] = {"XdndAware",      "XdndProxy",      "XdndEnter",      "XdndPosition", "XdndStatus",
                               "XdndLeave",      "XdndDrop",       "XdndFinished",   "XdndSelection", "XdndActionCopy",
                               "XdndActionMove", "XdndActionLink", "XdndTypeList",   "TARGETS",
                               "INCR"};
        Atom* atoms[] = {&aware_, &proxy_, &enter_, &position_, &status_, &leave_, &drop_,
                         &finished_, &selection_, &copy_, &move_, &link_, &typeList_, &targets_,
                         &incr_};
        for (std::size_t i = 0; i < std::size(names); ++i) *atoms[i] = x_.internAtom(d_, names[i], False);
        for (const DesktopDragOffer& offer : offers_) types_.push_back(x_.internAtom(d_, offer.type.c_str(), False));
        made_.resize(offers_.size());
        madeYet_.assign(offers_.size(), false);
    }

    DesktopDragResult Run(std::uint32_t* effect) {
        XSetWindowAttributes attributes{};
        source_ = x_.createWindow(d_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &attributes);
        refusedCursor_ = x_.createFontCursor(d_, XC_X_cursor);
        acceptedCursor_ = x_.createFontCursor(d_, XC_hand2);
        escapeCode_ = x_.keysymToKeycode(d_, XK_Escape);
        x_.setSelectionOwner(d_, selection_, source_, CurrentTime);
        if (types_.size() > 3) {
            std::vector<long> list(types_.begin(), types_.end());
            x_.changeProperty(d_, source_, typeList_, XA_ATOM, 32, PropModeReplace,
                              reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        }
        // The display's own connection holds the pointer already (the press
        // that started the drag): taking it over from the same connection
        // cannot fail on another program's grab.
        const bool pointer = x_.grabPointer(d_, frame_, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None,
                                            refusedCursor_, CurrentTime) == GrabSuccess;
        const bool keyboard = x_.grabKeyboard(d_, frame_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        DesktopDragResult result = DesktopDragResult::kCancelled;
        if (pointer) result = Loop(effect);
        if (target_) SendLeave();
        if (keyboard) x_.ungrabKeyboard(d_, CurrentTime);
        x_.ungrabPointer(d_, CurrentTime);
        if (result == DesktopDragResult::kCancelled && (keys_ & 1)) {
            // The item drag goes on: the frame gets the pointer back as it
            // had it while the button is held.
            x_.grabPointer(d_, frame_, False, kPointerEvents | EnterWindowMask | LeaveWindowMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime);
        }
        for (const Piecewise& p : piecewise_) x_.selectInput(d_, p.requestor, NoEventMask);
        piecewise_.clear();
        x_.destroyWindow(d_, source_);
        x_.freeCursor(d_, refusedCursor_);
        x_.freeCursor(d_, acceptedCursor_);
        // Input that was the frame's goes back to it, in its order.
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) x_.putBackEvent(d_, &*it);
        x_.sync(d_, False);
        return result;
    }

private:
    using Clock = std::chrono::steady_clock;
    // A transfer in pieces: the receiver's property, the offer, how much of
    // it is written, whether the empty last piece is, and when the
    // receiver last asked.
    struct Piecewise {
        Window requestor;
        Atom property;
        Atom type;
        std::size_t offer;
        std::size_t sent;
        bool ended;  // the empty last piece is written
        Clock::time_point last;
    };

    static Bool Wanted(Display*, XEvent* e, XPointer self) {
        const Drag* drag = reinterpret_cast<const Drag*>(self);
        switch (e->type) {
            case MotionNotify:
            case ButtonPress:
            case ButtonRelease:
            case KeyPress:
            case KeyRelease: return e->xany.window == drag->frame_;
            case ClientMessage: return e->xclient.window == drag->source_;
            case SelectionRequest: return e->xselectionrequest.owner == drag->source_;
            case PropertyNotify:
                for (const Piecewise& p : drag->piecewise_)
                    if (p.requestor == e->xproperty.window && p.property == e->xproperty.atom) return True;
                return False;
            default: return False;
        }
    }

    void Wait(int ms) {
        x_.flush(d_);
        pollfd fd{x_.connectionNumber(d_), POLLIN, 0};
        poll(&fd, 1, ms);
    }

    DesktopDragResult Loop(std::uint32_t* effect) {
        Window r = 0, c = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        if (x_.queryPointer(d_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask)) {
            pointerX_ = rx;
            pointerY_ = ry;
            keys_ = KeysOf(mask);
        }
        bool input = true;
        for (;;) {
            bool escape = false;
            XEvent e;
            while (x_.checkIfEvent(d_, &e, &Wanted, reinterpret_cast<XPointer>(this))) {
                switch (e.type) {
                    case MotionNotify:
                        pointerX_ = e.xmotion.x_root;
                        pointerY_ = e.xmotion.y_root;
                        keys_ = KeysOf(e.xmotion.state);
                        input = true;
                        break;
                    case ButtonRelease:
                        pointerX_ = e.xbutton.x_root;
                        pointerY_ = e.xbutton.y_root;
                        keys_ = KeysOf(e.xbutton.state);
                        if (e.xbutton.button == Button1) keys_ &= ~1u;
                        kept_.push_back(e);
                        input = true;
                        break;
                    case KeyPress:
                    case KeyRelease:
                        if (e.xkey.keycode == escapeCode_) escape = escape || e.type == KeyPress;
                        else kept_.push_back(e);
                        keys_ = (keys_ & 1) | (KeysOf(e.xkey.state) & ~1u);
                        input = true;
                        break;
                    case ClientMessage: Message(e.xclient); break;
                    case SelectionRequest: Serve(e.xselectionrequest); break;
                    case PropertyNotify: NextPiece(e.xproperty); break;
                    default: kept_.push_back(e); break;
                }
            }
            if (input || escape) {
                input = false;
                const DesktopDragStep step = callbacks_.queryContinue ? callbacks_.queryContinue(escape, keys_)
                                                                      : ((keys_ & 1) ? DesktopDragStep::kGoOn : DesktopDragStep::kDrop);
                if (step == DesktopDragStep::kCancel) return DesktopDragResult::kCancelled;
                if (step == DesktopDragStep::kDrop) return Drop(effect);
                if (!Track()) return DesktopDragResult::kCancelled;
            }
            GiveUpStalled();
            Wait(20);
        }
    }

    // Follows the pointer to the receiver under it; false when it is back
    // over the frame.
    bool Track() {
        int version = 0;
        Window sendTo = 0;
        bool ownWindow = false;
        Window found = FindReceiver(&version, &sendTo, &ownWindow);
        if (ownWindow && found == frame_) return false;
        if (ownWindow) found = 0;  // the program's other windows take nothing from here
        if (found != target_) {
            if (target_) SendLeave();
            target_ = found;
            sendTo_ = sendTo;
            version_ = version;
            accepted_ = false;
            effect_ = 0;
            awaitingStatus_ = false;
            Feedback();
            if (target_) SendEnter();
        }
        if (!target_) return true;
        if (awaitingStatus_) {
            positionPending_ = true;
        } else {
            SendPosition();
        }
        return true;
    }

    // The window under the pointer that speaks the protocol, from the top
    // of the stack down; the program's own windows are never receivers.
    Window FindReceiver(int* version, Window* sendTo, bool* ownWindow) {
        Window at = root_;
        for (int depth = 0; depth < 32; ++depth) {
            int cx = 0, cy = 0;
            Window child = 0;
            if (!x_.translateCoordinates(d_, root_, at, pointerX_, pointerY_, &cx, &cy, &child) || !child) return 0;
            at = child;
            if (own_.count(at)) {
                *ownWindow = true;
                return at;
            }
            long v = 0;
            if (Property(at, aware_, XA_ATOM, &v)) {
                if (v < kOldestVersion) return 0;
                *version = static_cast<int>(std::min<long>(v, kProtocolVersion));
                long proxy = 0;
                Window p = 0;
                // A proxy is used only when it names itself as its own proxy.
                if (Property(at, proxy_, XA_WINDOW, &proxy) && proxy &&
                    Property(static_cast<Window>(proxy), proxy_, XA_WINDOW, reinterpret_cast<long*>(&p)) &&
                    p == static_cast<Window>(proxy))
                    *sendTo = p;
                else
                    *sendTo = at;
                return at;
            }
        }
        return 0;
    }

    bool Property(Window w, Atom name, Atom type, long* value) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ok = x_.getWindowProperty(d_, w, name, 0, 1, False, type, &actual, &format, &count, &after, &data) ==
                            Success &&
                        data && actual == type && format == 32 && count == 1;
        if (ok) std::memcpy(value, data, sizeof *value);  // format 32 comes as longs
        if (data) x_.free(data);
        return ok;
    }

    void Send(Atom type, long l0, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = d_;
        e.xclient.window = target_;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = l0;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        x_.sendEvent(d_, sendTo_, False, NoEventMask, &e);
        x_.flush(d_);
    }
    void SendEnter() {
        long t[3] = {0, 0, 0};
        for (std::size_t i = 0; i < 3 && i < types_.size(); ++i) t[i] = static_cast<long>(types_[i]);
        Send(enter_, static_cast<long>(source_), (long(version_) << 24) | (types_.size() > 3 ? 1 : 0), t[0], t[1], t[2]);
    }
    void SendPosition() {
        Send(position_, static_cast<long>(source_), 0, (long(pointerX_) << 16) | (pointerY_ & 0xFFFF), CurrentTime,
             static_cast<long>(copy_));
        awaitingStatus_ = true;
        positionPending_ = false;
    }
    void SendLeave() {
        Send(leave_, static_cast<long>(source_), 0, 0, 0, 0);
        target_ = 0;
        accepted_ = false;
        effect_ = 0;
        awaitingStatus_ = false;
    }

    std::uint32_t EffectOf(Atom action) const {
        if (action == move_) return 2;
        if (action == link_) return 4;
        return 1;
    }

    void Message(const XClientMessageEvent& m) {
        if (m.message_type == status_ && target_ && static_cast<Window>(m.data.l[0]) == target_) {
            accepted_ = (m.data.l[1] & 1) != 0;
            effect_ = accepted_ ? EffectOf(static_cast<Atom>(m.data.l[4])) : 0;
            awaitingStatus_ = false;
            Feedback();
            if (positionPending_) SendPosition();
        } else if (m.message_type == finished_ && dropTarget_ && static_cast<Window>(m.data.l[0]) == dropTarget_) {
            // Only the receiver of the drop finishes it: before the drop
            // there is none, and a finish naming no window is not its.
            finishedSeen_ = true;
            // Version 5 tells whether the receiver took the data and how.
            if (dropVersion_ >= 5) finishedEffect_ = (m.data.l[1] & 1) ? EffectOf(static_cast<Atom>(m.data.l[2])) : 0;
            else finishedEffect_ = dropEffect_;
        }
    }

    void Feedback() {
        const bool defaults = callbacks_.feedback ? callbacks_.feedback(effect_) : true;
        if (defaults)
            x_.changeActivePointerGrab(d_, kPointerEvents, effect_ ? acceptedCursor_ : refusedCursor_, CurrentTime);
    }

    void Serve(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = d_;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        const Atom property = request.property ? request.property : request.target;
        if (request.selection == selection_ && request.target == targets_) {
            std::vector<long> list{static_cast<long>(targets_)};
            for (Atom t : types_) list.push_back(static_cast<long>(t));
            x_.changeProperty(d_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                              reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
            reply.xselection.property = property;
        } else if (request.selection == selection_) {
            for (std::size_t i = 0; i < types_.size(); ++i) {
                if (types_[i] != request.target) continue;
                if (!madeYet_[i]) {
                    madeYet_[i] = true;
                    if (offers_[i].bytes) made_[i] = offers_[i].bytes();
                }
                if (made_[i].empty()) break;
                // A request for the same property replaces one still going.
                auto going = std::find_if(piecewise_.begin(), piecewise_.end(), [&](const Piecewise& p) {
                    return p.requestor == request.requestor && p.property == property;
                });
                if (going != piecewise_.end()) Forget(going);
                if (made_[i].size() <= PieceLimit()) {
                    x_.changeProperty(d_, request.requestor, property, request.target, 8, PropModeReplace,
                                      made_[i].data(), static_cast<int>(made_[i].size()));
                } else if (own_.count(request.requestor)) {
                    // The program's own windows keep the event mask the
                    // display gave them: nothing goes to them in pieces.
                    break;
                } else {
                    // More than one request carries: the receiver is told the
                    // size (a lower bound past 32 bits) and takes the data in
                    // pieces, each asked for by deleting the property.
                    const bool watched = std::any_of(piecewise_.begin(), piecewise_.end(), [&](const Piecewise& p) {
                        return p.requestor == request.requestor;
                    });
                    if (!watched) x_.selectInput(d_, request.requestor, PropertyChangeMask);
                    piecewise_.push_back({request.requestor, property, request.target, i, 0, false, Clock::now()});
                    const long size = static_cast<long>(std::min<std::size_t>(made_[i].size(), 0xFFFFFFFFu));
                    x_.changeProperty(d_, request.requestor, property, incr_, 32, PropModeReplace,
                                      reinterpret_cast<const unsigned char*>(&size), 1);
                }
                reply.xselection.property = property;
                break;
            }
        }
        x_.sendEvent(d_, request.requestor, False, NoEventMask, &reply);
        x_.flush(d_);
    }

    // Waits until pred holds or the time is up, answering what comes.
    template <class Pred>
    bool Await(Pred pred, std::chrono::milliseconds limit) {
        const auto until = Clock::now() + limit;
        for (;;) {
            XEvent e;
            while (x_.checkIfEvent(d_, &e, &Wanted, reinterpret_cast<XPointer>(this))) {
                if (e.type == ClientMessage) Message(e.xclient);
                else if (e.type == SelectionRequest) Serve(e.xselectionrequest);
                else if (e.type == PropertyNotify) NextPiece(e.xproperty);
                else kept_.push_back(e);
            }
            GiveUpStalled();
            if (pred()) return true;
            if (Clock::now() >= until) return false;
            Wait(10);
        }
    }

    DesktopDragResult Drop(std::uint32_t* effect) {
        if (!Track()) return DesktopDragResult::kCancelled;
        if (target_ && (awaitingStatus_ || positionPending_))
            Await([this] { return !awaitingStatus_ && !positionPending_; }, kStatusWait);
        if (!target_ || !accepted_) return DesktopDragResult::kReleased;
        dropTarget_ = target_;
        dropVersion_ = version_;
        dropEffect_ = effect_;
        Send(drop_, static_cast<long>(source_), 0, CurrentTime, 0, 0);
        target_ = 0;  // no Leave after a Drop
        // Older receivers do not all say when they are done; the data stays
        // offered for a while in any case.
        Await([this] { return finishedSeen_; }, dropVersion_ >= 2 ? std::chrono::milliseconds(kFinishWait)
                                                                   : std::chrono::milliseconds(500));
        // Data still going in pieces goes on until it is taken or given up.
        Await([this] { return piecewise_.empty(); }, std::chrono::milliseconds(kPieceWait) * 2);
        if (effect) *effect = finishedSeen_ ? finishedEffect_ : dropEffect_;
        return DesktopDragResult::kDropped;
    }

    std::size_t PieceLimit() const {
        long units = x_.extendedMaxRequestSize(d_);
        if (units == 0) units = x_.maxRequestSize(d_);
        const std::size_t most = static_cast<std::size_t>(units) * 4 - 64;
        return gChunkLimit ? std::min(gChunkLimit, most) : most;
    }

    // A data property deleted by its receiver asks for the next piece; an
    // empty piece after the last ends the transfer.
    void NextPiece(const XPropertyEvent& e) {
        if (e.state != PropertyDelete) return;
        auto it = std::find_if(piecewise_.begin(), piecewise_.end(), [&](const Piecewise& p) {
            return p.requestor == e.window && p.property == e.atom;
        });
        if (it == piecewise_.end()) return;
        const std::vector<std::uint8_t>& data = made_[it->offer];
        const std::size_t n = std::min(PieceLimit(), data.size() - it->sent);
        x_.changeProperty(d_, it->requestor, it->property, it->type, 8, PropModeReplace, data.data() + it->sent,
                          static_cast<int>(n));
        it->sent += n;
        it->ended = n == 0;
        it->last = Clock::now();
        x_.flush(d_);
        // The empty piece is the last thing written: nothing more is
        // waited for from this receiver.
        if (it->ended) Forget(it);
    }

    void GiveUpStalled() {
        const auto now = Clock::now();
        for (std::size_t i = piecewise_.size(); i-- > 0;)
            if (now - piecewise_[i].last > kPieceWait) Forget(piecewise_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void Forget(std::vector<Piecewise>::iterator it) {
        const Window requestor = it->requestor;
        piecewise_.erase(it);
        const bool watched = std::any_of(piecewise_.begin(), piecewise_.end(),
                                         [&](const Piecewise& p) { return p.requestor == requestor; });
        // A receiver that went away gives an error here, which the drag's
        // error handler ignores.
        if (!watched) x_.selectInput(d_, requestor, NoEventMask);
    }

    Xlib& x_;
    Display* d_;
    Window frame_;
    std::set<Window> own_;
    const std::vector<DesktopDragOffer>& offers_;
    const DesktopDragCallbacks& callbacks_;
    Window root_ = 0, source_ = 0;
    Cursor refusedCursor_ = 0, acceptedCursor_ = 0;
    unsigned int escapeCode_ = 0;
    Atom aware_ = 0, proxy_ = 0, enter_ = 0, position_ = 0, status_ = 0, leave_ = 0, drop_ = 0, finished_ = 0,
         selection_ = 0, copy_ = 0, move_ = 0, link_ = 0, typeList_ = 0, targets_ = 0, incr_ = 0;
    std::vector<Piecewise> piecewise_;
    std::vector<Atom> types_;
    std::vector<std::vector<std::uint8_t>> made_;
    std::vector<bool> madeYet_;
    std::vector<XEvent> kept_;
    int pointerX_ = 0, pointerY_ = 0;
    std::uint32_t keys_ = 1;
    Window target_ = 0, sendTo_ = 0;
    int version_ = 0;
    bool accepted_ = false, awaitingStatus_ = false, positionPending_ = false;
    std::uint32_t effect_ = 0;
    Window dropTarget_ = 0;
    int dropVersion_ = 0;
    std::uint32_t dropEffect_ = 0, finishedEffect_ = 0;
    bool finishedSeen_ = false;
};

}  // namespace

DesktopDragResult RunDesktopDrag(WindowHandle frame, const std::vector<DesktopDragOffer>& offers,
                                 const DesktopDragCallbacks& callbacks, std::uint32_t* effect) {
    if (effect) *effect = 0;
    DisplayBackend& display = CurrentDisplay();
    auto* connection = static_cast<Display*>(display.X11Connection());
    const Window frameWindow = connection ? display.X11WindowOf(frame) : 0;
    if (!connection || !frameWindow || offers.empty() || !X().Load()) return DesktopDragResult::kUnavailable;
    const std::vector<unsigned long> windows = display.X11Windows();
    const auto previous = X().setErrorHandler(&IgnoreError);
    Drag drag(connection, frameWindow, std::set<Window>(windows.begin(), windows.end()), offers, callbacks);
    const DesktopDragResult result = drag.Run(effect);
    X().setErrorHandler(previous);
    return result;
}

void SetDesktopDragPieceLimit(std::size_t bytes) { gChunkLimit = bytes; }

std::string FileUriList(const std::string& path) {
    if (path.empty() || path[0] != '/') return {};
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    uri += "\r\n";
    return uri;
}

}  // namespace sys
