// A person drags a picture box out of the real program to another program
// on an X server of its own (Xvfb) with the SDL backend, through XTEST. The
// other program is a small X client of the test's own: a window that takes
// drops by the X drag-and-drop protocol (version 5), asks for image/png and
// text/uri-list when a drop comes, and says when it is done. A drop there
// hands over the box's picture as a PNG of the picture's size and the
// picture's file; the box stays where it was. A finish that names no
// window, sent before the drop, does not end the drop early. Data larger
// than the largest piece (made small here) goes in pieces and arrives whole. A receiver that refuses gets
// nothing and nothing changes; Escape over the receiver cancels the drag
// out and the item drag goes on back in the document, as it does when the
// pointer comes back over the frame. The screens are kept
// (test output folder e2e_drag_out). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editing/current_tool.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/group.h"
#include "model/undo_recording.h"
#include "text/undo_record.h"
#include "page_points.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "system/dragdrop/desktop_drag.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

// A bitmap of one colour: the file and its packed form.
std::vector<std::uint8_t> BitmapFile(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const int row = (w * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> f(54 + static_cast<std::size_t>(row * h), 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put(2, static_cast<std::uint32_t>(f.size()));
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(w));
    put(22, static_cast<std::uint32_t>(h));
    f[26] = 1;
    f[28] = 24;
    put(38, 2835);
    put(42, 2835);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &f[54 + static_cast<std::size_t>(y * row + x * 3)];
            p[0] = b, p[1] = g, p[2] = r;
        }
    return f;
}

// The other program: a window that speaks the drop side of the protocol.
class Receiver {
public:
    struct Seen {
        int enters = 0, positions = 0, leaves = 0, drops = 0;
        std::vector<std::string> types;
        std::vector<std::uint8_t> png;
        std::string uris;
        bool finished = false;
        // Data in pieces: the picture's size announced, the pieces read and the
        // transfers that ended with their empty piece.
        long incrSize = 0;
        int pieces = 0, incrDone = 0;
    };

    explicit Receiver(sys::Rect place) : place_(place) {}
    ~Receiver() { Stop(); }

    void Start() {
        thread_ = std::thread([this] { Serve(); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool Shown() const { return shown_; }
    void Accept(bool accept) { accept_ = accept; }
    // At each enter, first a finish that names no window, as a stray or
    // forged message would.
    void SendStrayFinish(bool stray) { stray_ = stray; }
    Seen Now() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_ = Seen{};
    }

private:
    void Serve() {
        Display* x = XOpenDisplay(std::getenv("DISPLAY"));
        if (!x) return;
        const Window root = DefaultRootWindow(x);
        XSetWindowAttributes a{};
        a.background_pixel = 0x3060C0;
        a.override_redirect = True;
        const Window w = XCreateWindow(x, root, place_.left, place_.top, place_.Width(), place_.Height(), 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
        XSelectInput(x, w, PropertyChangeMask | StructureNotifyMask);
        auto atom = [x](const char* name) { return XInternAtom(x, name, False); };
        const Atom aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
                   status = atom("XdndStatus"), leave = atom("XdndLeave"), drop = atom("XdndDrop"),
                   finished = atom("XdndFinished"), selection = atom("XdndSelection"), copy = atom("XdndActionCopy"),
                   png = atom("image/png"), uris = atom("text/uri-list"), into = atom("VENNAR_DROPPED"),
                   incr = atom("INCR");
        long version = 5;
        XChangeProperty(x, w, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
        XMapRaised(x, w);
        XSync(x, False);
        shown_ = true;
        Window source = 0;
        auto reply = [&](Atom type, long l1, long l2) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = source;
            e.xclient.message_type = type;
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(w);
            e.xclient.data.l[1] = l1;
            if (type == status) e.xclient.data.l[4] = l2;
            else e.xclient.data.l[2] = l2;
            XSendEvent(x, source, False, NoEventMask, &e);
            XFlush(x);
        };
        // Reads and deletes the data property: its type and bytes.
        auto take = [&](std::vector<std::uint8_t>* bytes) {
            Atom actual = None;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(x, w, into, 0, 1 << 24, True, AnyPropertyType, &actual, &format, &count, &after,
                                   &data) == Success && data) {
                const std::size_t size = format == 32 ? count * sizeof(long) : count * static_cast<std::size_t>(format / 8);
                bytes->assign(data, data + size);
                XFree(data);
            }
            return actual;
        };
        // Asks for the selection in a type and waits for it (2 s at most, or
        // 5 s for data in pieces, each piece read and the property deleted
        // until an empty one comes).
        auto fetch = [&](Atom type, long time) {
            std::vector<std::uint8_t> bytes;
            XEvent old;
            while (XCheckTypedWindowEvent(x, w, PropertyNotify, &old)) {
            }
            XConvertSelection(x, selection, type, into, w, static_cast<Time>(time));
            XFlush(x);
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < until) {
                XEvent e;
                if (!XCheckTypedWindowEvent(x, w, SelectionNotify, &e)) {
                    usleep(2000);
                    continue;
                }
                if (e.xselection.property == None) return bytes;
                // The notice of the property's first value came before.
                while (XCheckTypedWindowEvent(x, w, PropertyNotify, &old)) {
                }
                if (take(&bytes) != incr) return bytes;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (type == png) seen_.incrSize = bytes.size() == sizeof(long) ? *reinterpret_cast<const long*>(bytes.data()) : -1;
                }
                bytes.clear();
                until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (std::chrono::steady_clock::now() < until) {
                    XEvent p;
                    if (!XCheckTypedWindowEvent(x, w, PropertyNotify, &p)) {
                        usleep(1000);
                        continue;
                    }
                    if (p.xproperty.atom != into || p.xproperty.state != PropertyNewValue) continue;
                    std::vector<std::uint8_t> piece;
                    if (take(&piece) != type) return std::vector<std::uint8_t>{};
                    if (piece.empty()) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        ++seen_.incrDone;
                        return bytes;
                    }
                    bytes.insert(bytes.end(), piece.begin(), piece.end());
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++seen_.pieces;
                }
                return std::vector<std::uint8_t>{};
            }
            return bytes;
        };
        while (!stop_) {
            if (!XPending(x)) {
                usleep(2000);
                continue;
            }
            XEvent e;
            XNextEvent(x, &e);
            if (e.type != ClientMessage) continue;
            const XClientMessageEvent& m = e.xclient;
            if (m.message_type == enter) {
                source = static_cast<Window>(m.data.l[0]);
                if (stray_) {
                    XEvent f{};
                    f.xclient.type = ClientMessage;
                    f.xclient.window = source;
                    f.xclient.message_type = finished;
                    f.xclient.format = 32;
                    f.xclient.data.l[1] = 1;
                    f.xclient.data.l[2] = static_cast<long>(copy);
                    XSendEvent(x, source, False, NoEventMask, &f);
                    XFlush(x);
                }
                std::lock_guard<std::mutex> lock(mutex_);
                ++seen_.enters;
                seen_.types.clear();
                for (int i = 2; i < 5; ++i)
                    if (m.data.l[i]) {
                        char* name = XGetAtomName(x, static_cast<Atom>(m.data.l[i]));
                        seen_.types.push_back(name ? name : "");
                        if (name) XFree(name);
                    }
            } else if (m.message_type == position) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++seen_.positions;
                }
                reply(status, accept_ ? 1 : 0, accept_ ? static_cast<long>(copy) : 0);
            } else if (m.message_type == leave) {
                std::lock_guard<std::mutex> lock(mutex_);
                ++seen_.leaves;
            } else if (m.message_type == drop) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++seen_.drops;
                }
                const std::vector<std::uint8_t> picture = fetch(png, m.data.l[2]);
                const std::vector<std::uint8_t> list = fetch(uris, m.data.l[2]);
                reply(finished, 1, static_cast<long>(copy));
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.png = picture;
                seen_.uris.assign(list.begin(), list.end());
                seen_.finished = true;
            }
        }
        XDestroyWindow(x, w);
        XCloseDisplay(x);
    }

    sys::Rect place_;
    std::thread thread_;
    std::atomic<bool> stop_{false}, shown_{false}, accept_{true}, stray_{false};
    std::mutex mutex_;
    Seen seen_;
};

// What ImageMagick reads of a PNG: "width height colour-of-a-middle-pixel".
std::string Identify(const std::vector<std::uint8_t>& png, const std::filesystem::path& file) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const std::string command = "identify -format '%w %h %[pixel:p{10,10}]' '" + file.string() + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

class XtestDragOut : public XtestProgramTest {
protected:
    XtestDragOut() : XtestProgramTest("e2e_drag_out") {}

    void TearDown() override {
        if (hand.joinable()) hand.join();
        if (receiver) receiver->Stop();
        XtestProgramTest::TearDown();
    }

    // The press on the box, then a hand of its own connection moves on
    // while the program tracks the drag: out to the receiver, then what
    // `there` does, then back to `last` when one is given, and lets go.
    void DragFromBoxTo(sys::Point from, sys::Point over, std::function<void(Display*)> there, const sys::Point* last) {
        if (hand.joinable()) hand.join();
        handDone = false;
        Move(from);
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        XSync(x_, False);
        const bool back = last != nullptr;
        const sys::Point to = back ? *last : over;
        hand = std::thread([this, from, over, there, back, to] {
            Display* x = XOpenDisplay(std::getenv("DISPLAY"));
            if (!x) return;
            usleep(200 * 1000);
            auto along = [x](sys::Point a, sys::Point b, int steps) {
                for (int i = 1; i <= steps; ++i) {
                    XTestFakeMotionEvent(x, -1, a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps, CurrentTime);
                    XSync(x, False);
                    usleep(40 * 1000);
                }
            };
            along(from, over, 8);
            along(over, {over.x + 6, over.y + 4}, 3);
            if (there) there(x);
            if (back) along({over.x + 6, over.y + 4}, to, 8);
            usleep(100 * 1000);
            XTestFakeButtonEvent(x, 1, False, CurrentTime);
            XSync(x, False);
            XCloseDisplay(x);
            handDone = true;
        });
    }

    PictureBoxRecord* box = nullptr;
    std::unique_ptr<Receiver> receiver;
    std::thread hand;
    std::atomic<bool> handDone{false};
};

TEST_F(XtestDragOut, APictureBoxDraggedOutGivesItsPictureAndFile) {
    const std::filesystem::path folder = root / "pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "red picture.bmp";
    const std::vector<std::uint8_t> bitmap = BitmapFile(60, 40, 220, 20, 20);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bitmap.data()), static_cast<std::streamsize>(bitmap.size()));
    FixedPoint start{};
    sys::Point from{}, over{};
    const sys::Rect place{1010, 200, 1250, 440};
    std::chrono::steady_clock::time_point settled{};
    auto quiet = [&settled](bool ready) {
        // Ready, and still so a moment later: the program has finished the drag.
        if (!ready) return false;
        if (settled == std::chrono::steady_clock::time_point{}) settled = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - settled < std::chrono::milliseconds(300)) return false;
        settled = {};
        return true;
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a red picture in a box; the frame leaves room for another program on the right",
                     [&] {
                         sys::MoveWindow(GetFrameWindow(), 0, 0, 980, kXtestHeight, true);
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
                         item->kind = kItemPictureBox;
                         item->shape = kShapeRectangle;
                         item->geometry.box = {page.top + IntToFixed(72), page.left + IntToFixed(72),
                                               page.top + IntToFixed(172), page.left + IntToFixed(222)};
                         item->itemNumber = ++CurrentDocument->settings.itemCounter;
                         RelinkItemAfter(item, spread);
                         box = AsPictureBox(item);
                         box->content = MakePictureDataFromPackedDib(bitmap.data() + 14, bitmap.size() - 14);
                         PictureFileRecordHead head{};
                         head.fileType = kPictureTypeBmp;
                         head.boundsBottom = IntToFixed(40);
                         head.boundsRight = IntToFixed(60);
                         box->pictureRecord = NewPictureFileRecord(head, file.c_str());
                         CurrentTool = kToolItem;
                         SetCurrentItem(box);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                         receiver = std::make_unique<Receiver>(place);
                         receiver->Start();
                         const FixedRect& r = box->geometry.box;
                         from = ScreenOfPage(box, {(r.top + r.bottom) / 2, (r.left + r.right) / 2});
                         over = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
                         start = {r.top, r.left};  // v, h
                     },
                     [&] {
                         return receiver && receiver->Shown() &&
                                sys::GetWindowRect(GetFrameWindow()).right <= 980 && !sys::WindowFromPoint(over);
                     }});
    steps.push_back({"dragged out over the other program and let go",
                     [&] {
                         UndoState.recorded = 0;
                         CurrentDocument->changeFlags = 0;
                         DragFromBoxTo(from, over, nullptr, nullptr);
                     },
                     [&] { return quiet(handDone && receiver->Now().finished); }});
    steps.push_back({"the other program has the picture and its file; the box stayed", nullptr, [&] {
                         const Receiver::Seen seen = receiver->Now();
                         EXPECT_EQ(seen.enters, 1);
                         EXPECT_GE(seen.positions, 1);
                         EXPECT_EQ(seen.drops, 1);
                         EXPECT_EQ(seen.leaves, 0) << "a drop ends the drag without a leave";
                         EXPECT_EQ(seen.types, (std::vector<std::string>{"image/png", "text/uri-list"}));
                         const std::string read = Identify(seen.png, root / "dropped.png");
                         EXPECT_EQ(read.substr(0, 5), "60 40") << "the PNG has the picture's size: " << read;
                         EXPECT_NE(read.find("220,20,20"), std::string::npos) << "and its colour: " << read;
                         EXPECT_EQ(seen.uris, "file://" + folder.string() + "/red%20picture.bmp\r\n");
                         EXPECT_EQ(seen.incrSize, 0) << "the picture went whole, not in pieces";
                         EXPECT_EQ(+box->geometry.box.top, start.v) << "the box stays where it is";
                         EXPECT_EQ(+box->geometry.box.left, start.h);
                         EXPECT_EQ(UndoState.recorded, 0) << "nothing to undo";
                         EXPECT_EQ(+CurrentDocument->changeFlags, 0u);
                         EXPECT_EQ(CurrentItem, box);
                         KeepScreen("dropped_on_other_program.png");
                         return true;
                     }});
    steps.push_back({"a finish naming no window comes before the drop",
                     [&] {
                         receiver->Forget();
                         receiver->SendStrayFinish(true);
                         DragFromBoxTo(from, over, nullptr, nullptr);
                     },
                     [&] { return quiet(handDone && receiver->Now().finished); }});
    steps.push_back({"the drop waits for the receiver's own finish and hands over the picture", nullptr, [&] {
                         const Receiver::Seen seen = receiver->Now();
                         receiver->SendStrayFinish(false);
                         EXPECT_EQ(seen.drops, 1);
                         EXPECT_FALSE(seen.png.empty()) << "the picture was still offered when asked for";
                         EXPECT_FALSE(seen.uris.empty());
                         return true;
                     }});
    std::size_t pngSize = 0;
    steps.push_back({"the pieces are made small, so the picture goes in many",
                     [&] {
                         pngSize = receiver->Now().png.size();
                         receiver->Forget();
                         sys::SetDesktopDragPieceLimit(32);
                         DragFromBoxTo(from, over, nullptr, nullptr);
                     },
                     [&] { return quiet(handDone && receiver->Now().finished); }});
    steps.push_back({"the picture and the file arrive whole, piece by piece", nullptr, [&] {
                         sys::SetDesktopDragPieceLimit(0);
                         const Receiver::Seen seen = receiver->Now();
                         EXPECT_EQ(seen.drops, 1);
                         EXPECT_EQ(seen.incrSize, static_cast<long>(pngSize)) << "the size told first";
                         EXPECT_EQ(seen.incrDone, 2) << "both transfers ended with their empty piece";
                         EXPECT_GE(seen.pieces, static_cast<int>((pngSize + 31) / 32) + 1);
                         EXPECT_EQ(seen.png.size(), pngSize);
                         const std::string read = Identify(seen.png, root / "dropped_in_pieces.png");
                         EXPECT_EQ(read.substr(0, 5), "60 40") << read;
                         EXPECT_NE(read.find("220,20,20"), std::string::npos) << read;
                         EXPECT_EQ(seen.uris, "file://" + folder.string() + "/red%20picture.bmp\r\n");
                         return true;
                     }});
    steps.push_back({"the other program refuses this time",
                     [&] {
                         receiver->Forget();
                         receiver->Accept(false);
                         CurrentDocument->changeFlags = 0;
                         DragFromBoxTo(from, over, nullptr, nullptr);
                     },
                     [&] { return quiet(handDone && receiver->Now().leaves == 1); }});
    steps.push_back({"a refused drop changes nothing", nullptr, [&] {
                         const Receiver::Seen seen = receiver->Now();
                         EXPECT_EQ(seen.enters, 1);
                         EXPECT_EQ(seen.drops, 0);
                         EXPECT_TRUE(seen.png.empty()) << "nothing was handed over";
                         EXPECT_EQ(+box->geometry.box.top, start.v);
                         EXPECT_EQ(+box->geometry.box.left, start.h);
                         EXPECT_EQ(+CurrentDocument->changeFlags, 0u);
                         KeepScreen("refused.png");
                         return true;
                     }});
    sys::Point back{};
    steps.push_back({"Escape over the other program, then back into the document and let go",
                     [&] {
                         receiver->Forget();
                         receiver->Accept(true);
                         back = {from.x + 100, from.y + 80};
                         DragFromBoxTo(
                             from, over,
                             [](Display* x) {
                                 const KeyCode escape = XKeysymToKeycode(x, XK_Escape);
                                 XTestFakeKeyEvent(x, escape, True, CurrentTime);
                                 XTestFakeKeyEvent(x, escape, False, CurrentTime);
                                 XSync(x, False);
                                 usleep(150 * 1000);
                             },
                             &back);
                     },
                     [&] { return quiet(handDone && box->geometry.box.left != start.h); }});
    steps.push_back({"the drag out was cancelled and the item drag went on", nullptr, [&] {
                         const Receiver::Seen seen = receiver->Now();
                         EXPECT_EQ(seen.enters, 1);
                         EXPECT_EQ(seen.leaves, 1) << "Escape takes the drag away from the other program";
                         EXPECT_EQ(seen.drops, 0);
                         const sys::Point was = ScreenOfPage(box, start);
                         const sys::Point now = ScreenOfPage(box, {box->geometry.box.top, box->geometry.box.left});
                         EXPECT_NEAR(now.x - was.x, 100, 2) << "the box moved to where it was let go in the document";
                         EXPECT_NEAR(now.y - was.y, 80, 2);
                         const ScreenPixels screen = Look();
                         EXPECT_EQ(screen.At(was.x + 10, was.y + 10), 0xFFFFFFu) << "the old place shows the page";
                         EXPECT_EQ(screen.At(now.x + 10, now.y + 10), 0xDC1414u) << "the picture at the new place";
                         Keep(screen, "escape_then_moved.png");
                         return true;
                     }});
    steps.push_back({"out over the other program and straight back into the document",
                     [&] {
                         receiver->Forget();
                         start = {box->geometry.box.top, box->geometry.box.left};
                         from = ScreenOfPage(box, {(box->geometry.box.top + box->geometry.box.bottom) / 2,
                                                   (box->geometry.box.left + box->geometry.box.right) / 2});
                         back = {from.x - 60, from.y + 40};
                         DragFromBoxTo(from, over, nullptr, &back);
                     },
                     [&] { return quiet(handDone && box->geometry.box.left != start.h); }});
    steps.push_back({"back over the frame the drag out ends and the item drag goes on", nullptr, [&] {
                         const Receiver::Seen seen = receiver->Now();
                         EXPECT_EQ(seen.enters, 1);
                         EXPECT_EQ(seen.leaves, 1);
                         EXPECT_EQ(seen.drops, 0);
                         const sys::Point was = ScreenOfPage(box, start);
                         const sys::Point now = ScreenOfPage(box, {box->geometry.box.top, box->geometry.box.left});
                         EXPECT_NEAR(now.x - was.x, -60, 2);
                         EXPECT_NEAR(now.y - was.y, 40, 2);
                         // The picture shows in the box and nowhere else: the
                         // drag's image was taken away where it was drawn.
                         const ScreenPixels screen = Look();
                         const sys::Point end = ScreenOfPage(box, {box->geometry.box.bottom, box->geometry.box.right});
                         int red = 0;
                         for (int y = 0; y < kXtestHeight; ++y)
                             for (int x = 0; x < 980; ++x)
                                 if (x < now.x || x > end.x || y < now.y || y > end.y) red += screen.At(x, y) == 0xDC1414u;
                         EXPECT_EQ(red, 0) << "red pixels in the frame outside the box";
                         Keep(screen, "back_into_the_document.png");
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e
