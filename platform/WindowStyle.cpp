/*
 * Sets window-manager hints and reads window state straight through the X connection Qt already
 * holds; the functions that need that connection do nothing, or answer false, on any other
 * platform. Atom names are interned on the server and kept in function-local statics, so each is
 * looked up once per process, on the first call that has a connection. SetSkipTaskbar merges its
 * atoms into the existing _NET_WM_STATE list rather than overwriting it. SetOwner goes through
 * Qt's transient parent instead. Deiconify maps a window again only after Iconified has found the
 * iconic state in WM_STATE.
 */
#include "WindowStyle.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An xcb reply, which the caller frees with free().
struct FreeReply {
    // xcb allocates its replies with malloc, so free() releases them; a null reply never reaches
    // the deleter.
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Blocks for the round trip. With only_if_exists at 0 the server creates a missing atom, and any
// error yields XCB_ATOM_NONE, which the callers take as a reason to stop.
xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The X connection, when the windows are on an X server.
xcb_connection_t* Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void SetSkipTaskbar(QWidget* window)
{
    xcb_connection_t* c = Connection();
    if (!window || !c)
        return;
    // winId() makes Qt create the native window when it has none yet, so the property lands on a
    // real X window that is still unmapped.
    const auto id = static_cast<xcb_window_t>(window->winId());

    static const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    static const xcb_atom_t skipTaskbar = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    static const xcb_atom_t skipPager = Atom(c, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE)
        return;

    std::vector<xcb_atom_t> atoms;
    // Reads at most 64 32-bit words, that is 64 atoms; a missing property comes back with format
    // 0, so the list then starts empty.
    const auto cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (reply && reply->format == 32) {
        const auto* begin = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, so 8 bytes give 2 atoms.
        atoms.assign(begin, begin + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    bool changed = false;
    for (xcb_atom_t wanted : {skipTaskbar, skipPager}) {
        if (wanted != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), wanted) == atoms.end()) {
            atoms.push_back(wanted);
            changed = true;
        }
    }
    // Replace mode writes the whole list, so states set earlier by others are kept; nothing is
    // sent when both atoms were already there.
    if (changed)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
}

void SetOwner(QWidget* window, QWidget* owner)
{
    if (!window || !window->windowHandle())
        return;
    // Qt writes WM_TRANSIENT_FOR from this as it maps a dialog.
    window->windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

void SetFixedFrame(QWidget* window)
{
    xcb_connection_t* c = Connection();
    if (!window || !c)
        return;
    static const xcb_atom_t motif = Atom(c, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE)
        return;
    // The Motif hints most managers read: flags, functions, decorations,
    // input mode, status. Qt's own leave resizing among the functions, and
    // some managers then offer to maximize or minimize.
    enum : uint32_t { HintsFunctions = 1, HintsDecorations = 2 };
    enum : uint32_t { FuncMove = 4, FuncClose = 32 };
    enum : uint32_t { DecorBorder = 2, DecorTitle = 8, DecorMenu = 16 };
    // Flags 1|2 = 3 say that functions and decorations are both given; functions 4|32 = 36 and
    // decorations 2|8|16 = 26.
    const uint32_t hints[5] = {HintsFunctions | HintsDecorations, FuncMove | FuncClose,
                               DecorBorder | DecorTitle | DecorMenu, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), motif, motif,
                        32, 5, hints);
}

bool Iconified(QWidget* window)
{
    xcb_connection_t* c = Connection();
    // WA_WState_Created is checked first so that winId() below never creates a native window just
    // to be asked about it.
    if (!window || !c || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    static const xcb_atom_t wmState = Atom(c, "WM_STATE");
    if (wmState == XCB_ATOM_NONE)
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto cookie = xcb_get_property(c, 0, id, wmState, wmState, 0, 1);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    constexpr uint32_t IconicState = 3;
    // At least 4 bytes must be present before the first word, the state, is read; 3 is IconicState
    // in ICCCM.
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4
           && *static_cast<const uint32_t*>(xcb_get_property_value(reply.get())) == IconicState;
}

void Deiconify(QWidget* window)
{
    if (!Iconified(window))
        return;
    xcb_connection_t* c = Connection();
    // Iconified returned true, so c is not null here; the flush sends the map request at once.
    xcb_map_window(c, static_cast<xcb_window_t>(window->winId()));
    xcb_flush(c);
}
