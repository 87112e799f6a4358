/*
 * Finds the X11 windows of chosen processes and asks them to close. closeWindowsOf runs find and
 * then close, handing over a Windows value that holds the ids and whether a window manager does
 * the closing. That flag decides both where find looks for windows and which message close sends,
 * so ids and flag must stay together. Both steps borrow Qt's own connection through a short-lived
 * Display, which looks up the atoms and wraps the requests. Without an X11 connection nothing is
 * found and nothing is sent.
 */
#include "Tallyvane/Overview/Page/X11WindowClose.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace tallyvane::X11WindowClose {

namespace {

// Enough for any real client list; a longer property is cut, never trusted to its end.
constexpr std::uint32_t kMaxPropertyWords = 1 << 16;
// EWMH source indication: a pager or similar acting for the user.
constexpr std::uint32_t kSourceUser = 2;

// These values index kAtomNames and the atom table, so both lists must keep the same order, with
// kAtomCount last.
enum AtomIndex : std::size_t {
    kSupportingCheck,
    kSupported,
    kClientList,
    kWmPid,
    kCloseWindow,
    kProtocols,
    kDeleteWindow,
    kAtomCount
};
constexpr std::array<std::string_view, kAtomCount> kAtomNames { "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
    "_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_CLOSE_WINDOW", "WM_PROTOCOLS", "WM_DELETE_WINDOW" };

// XCB hands out replies allocated with malloc, so they must go back through free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// Null when there is no GUI application or it runs on another platform plugin, such as Wayland.
// The connection belongs to Qt and must not be closed here.
xcb_connection_t* displayConnection()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    const auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

class Display {
public:
    explicit Display(xcb_connection_t* connection)
        : m_connection(connection)
    {
        // All requests go out before the first reply is awaited, so the names cost about one round
        // trip instead of one each.
        std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies {};
        for (std::size_t i = 0; i < kAtomCount; ++i)
            cookies[i] = xcb_intern_atom(
                m_connection, 0, static_cast<std::uint16_t>(kAtomNames[i].size()), kAtomNames[i].data());
        for (std::size_t i = 0; i < kAtomCount; ++i) {
            const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
            // A failed lookup leaves XCB_ATOM_NONE in the slot rather than stopping the
            // constructor.
            m_atoms[i] = reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
        }
        // Takes the root of the first screen, the only one searched here.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }

    xcb_atom_t atom(AtomIndex index) const { return m_atoms[index]; }
    xcb_window_t root() const { return m_root; }

    // A property's 32-bit items, empty when absent or of another format.
    std::vector<std::uint32_t> words(xcb_window_t window, xcb_atom_t property) const
    {
        const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxPropertyWords),
            nullptr));
        // Items of another width must not be read as 32-bit words, so they count as absent.
        if (!reply || reply->format != 32)
            return {};
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 12 bytes make 3 items.
        return { data, data + xcb_get_property_value_length(reply.get()) / 4 };
    }

    std::optional<std::string> text(xcb_window_t window, xcb_atom_t property) const
    {
        const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, XCB_ATOM_STRING, 0, 256), nullptr));
        if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE)
            return std::nullopt;
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        std::string value(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        // The value may carry a terminating zero, which would make it differ from the host name;
        // everything from the first one on is dropped.
        value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
        return value;
    }

    // A window manager that follows EWMH runs when the root's check window names itself; the
    // property outlives a manager that exited, so the window must still say so.
    bool managedAndCloses() const
    {
        // The root must name exactly one window, and that window must hold the same single id, its
        // own.
        const auto check = words(m_root, atom(kSupportingCheck));
        if (check.size() != 1 || words(check[0], atom(kSupportingCheck)) != check)
            return false;
        const auto supported = words(m_root, atom(kSupported));
        // Running is not enough: the manager must also list the close request among those it
        // supports, or find falls back to asking windows directly.
        return std::find(supported.begin(), supported.end(), atom(kCloseWindow)) != supported.end();
    }

    std::vector<xcb_window_t> mappedTopLevels() const
    {
        const ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (!tree)
            return {};
        const auto* children = xcb_query_tree_children(tree.get());
        std::vector<xcb_window_t> mapped;
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
            // Keeps windows a user can see. Override-redirect ones, such as menus and tooltips,
            // are left out, and so is a window that vanished since the tree was read, as it has no
            // attributes.
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && !attributes->override_redirect)
                mapped.push_back(children[i]);
        }
        return mapped;
    }

    bool acceptsDelete(xcb_window_t window) const
    {
        const auto protocols = words(window, atom(kProtocols));
        return std::find(protocols.begin(), protocols.end(), atom(kDeleteWindow)) != protocols.end();
    }

    void send(xcb_window_t destination, std::uint32_t mask, xcb_window_t window, xcb_atom_t type,
        std::array<std::uint32_t, 2> data) const
    {
        // Zeroed first, so the data words not set below go out as 0.
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        event.data.data32[0] = data[0];
        event.data.data32[1] = data[1];
        xcb_send_event(m_connection, 0, destination, mask, reinterpret_cast<const char*>(&event));
    }

    void flush() const { xcb_flush(m_connection); }

private:
    xcb_connection_t* m_connection;
    std::array<xcb_atom_t, kAtomCount> m_atoms {};
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

std::string hostName()
{
    std::array<char, 256> name {};
    // One byte fewer than the zeroed buffer is offered, so the name stays terminated even if it is
    // cut.
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

} // namespace

Windows find(const PidFilter& wanted)
{
    auto* connection = displayConnection();
    if (!connection || xcb_connection_has_error(connection))
        return {};
    const Display display(connection);
    Windows found;
    found.managed = display.managedAndCloses();
    // A manager publishes its client list; without one, the root's direct children stand in for
    // it.
    const auto candidates
        = found.managed ? display.words(display.root(), display.atom(kClientList)) : display.mappedTopLevels();
    const auto host = hostName();
    for (const auto window : candidates) {
        const auto pid = display.words(window, display.atom(kWmPid));
        // Exactly one pid is required; a window that states none cannot be tied to a process and
        // is skipped.
        if (pid.size() != 1 || !wanted(static_cast<std::int64_t>(pid[0])))
            continue;
        // A pid names a process only on the machine the window came from.
        if (const auto machine = display.text(window, XCB_ATOM_WM_CLIENT_MACHINE); machine && *machine != host)
            continue;
        // A manager can be asked about any of its windows, but without one a window must take part
        // in WM_DELETE_WINDOW, or the message would have no effect.
        if (found.managed || display.acceptsDelete(window))
            found.ids.push_back(window);
    }
    return found;
}

void close(const Windows& windows)
{
    auto* connection = displayConnection();
    if (!connection || windows.ids.empty())
        return;
    const Display display(connection);
    for (const auto window : windows.ids) {
        // With a manager the request goes to the root window, where the substructure masks deliver
        // it to the manager, and the event names the window to close. Without one it goes straight
        // to the window; the empty mask makes the server deliver it to the client that created it.
        if (windows.managed)
            display.send(display.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                window, display.atom(kCloseWindow), { XCB_CURRENT_TIME, kSourceUser });
        else
            display.send(window, XCB_EVENT_MASK_NO_EVENT, window, display.atom(kProtocols),
                { display.atom(kDeleteWindow), XCB_CURRENT_TIME });
    }
    // XCB buffers requests, so without this the messages could sit unsent; one flush covers them
    // all.
    display.flush();
}

// Returns how many windows were asked, not how many closed: the requests are not waited for, and
// an application may still prompt or refuse.
std::size_t closeWindowsOf(const PidFilter& wanted)
{
    const auto windows = find(wanted);
    close(windows);
    return windows.ids.size();
}

} // namespace tallyvane::X11WindowClose
