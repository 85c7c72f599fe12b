/*
 * Asks the X server what windows show to other programs: icon, title, process id and mapped state.
 * The functions share one connection, opened on first use from the DISPLAY of that moment, so
 * DISPLAY must name the wanted server before then; a later change is not followed. Properties
 * arrive as raw bytes, which the callers read as 32-bit words or UTF-8. Without a connection or
 * reply the readers return empty results, which iconMismatch() reports as "no icon".
 */
#include "windowicons.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace qvdesktop {

namespace {

// One connection to the display of DISPLAY for the whole process: it also keeps the server from
// resetting between two programs a test starts, when no other client is left.
struct Display {
    // xcb_connect() returns a connection object even on failure, so ok() has to be asked before
    // use, and the destructor can disconnect in both cases.
    Display() : connection(xcb_connect(nullptr, nullptr)) {}
    ~Display() { xcb_disconnect(connection); }
    bool ok() const { return xcb_connection_has_error(connection) == 0; }
    xcb_atom_t atom(const char* name) const {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }
    // The whole value of a property, as its bytes.
    std::vector<uint8_t> property(uint32_t window, xcb_atom_t name, xcb_atom_t type) const {
        // The length counts 32-bit units, so 1u << 28 allows 1 GiB in a single request. A property
        // that is absent or of another type has no value bytes and gives an empty vector, as a
        // failed request does.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, window, name, type, 0, 1u << 28),
                                   nullptr),
            &std::free);
        if (!reply)
            return {};
        const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
        const auto* end = data + xcb_get_property_value_length(reply.get());
        return {data, end};
    }
    xcb_connection_t* connection;
};

const Display& display() {
    static const Display shared;
    return shared;
}

} // namespace

std::vector<QImage> windowIcons(uint32_t window) {
    const Display& display = qvdesktop::display();
    if (!display.ok())
        return {};
    const std::vector<uint8_t> bytes =
        display.property(window, display.atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL);
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    std::vector<QImage> icons;
    // The property is a run of pictures, each a width, a height and then its ARGB pixels row by
    // row. A 16 x 16 picture followed by a 32 x 32 one takes 2 + 256 words, so the second starts
    // at word 258 and ends at 1284.
    for (std::size_t at = 0; at + 2 <= words.size();) {
        const uint32_t width = words[at], height = words[at + 1];
        at += 2;
        // A zero size or a picture longer than the words left ends the reading; the pictures
        // already read are kept. The size_t product keeps large sizes from wrapping in 32 bits.
        if (width == 0 || height == 0 || at + std::size_t(width) * height > words.size())
            break;
        QImage icon(int(width), int(height), QImage::Format_ARGB32);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                icon.setPixel(int(x), int(y), words[at + y * width + x]);
        icons.push_back(icon);
        at += std::size_t(width) * height;
    }
    return icons;
}

std::vector<uint32_t> shownTopLevelWindowsOf(int pid) {
    const Display& display = qvdesktop::display();
    if (!display.ok())
        return {};
    const xcb_window_t root =
        xcb_setup_roots_iterator(xcb_get_setup(display.connection)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(display.connection, xcb_query_tree(display.connection, root), nullptr),
        &std::free);
    if (!tree)
        return {};
    const xcb_atom_t pidAtom = display.atom("_NET_WM_PID");
    std::vector<uint32_t> shown;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const std::vector<uint8_t> owner =
            display.property(children[i], pidAtom, XCB_ATOM_CARDINAL);
        uint32_t ownerPid = 0;
        // The size check comes first, so the copy runs only on exactly one 32-bit value; windows
        // without a process id are passed over.
        if (owner.size() != 4 || (std::memcpy(&ownerPid, owner.data(), 4), int(ownerPid) != pid))
            continue;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(
                display.connection, xcb_get_window_attributes(display.connection, children[i]),
                nullptr),
            &std::free);
        // A window destroyed since the tree was queried has no attributes reply and is left out.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            shown.push_back(children[i]);
    }
    return shown;
}

QString windowTitle(uint32_t window) {
    const Display& display = qvdesktop::display();
    if (!display.ok())
        return {};
    const std::vector<uint8_t> title =
        display.property(window, display.atom("_NET_WM_NAME"), display.atom("UTF8_STRING"));
    return QString::fromUtf8(reinterpret_cast<const char*>(title.data()), qsizetype(title.size()));
}

QString iconMismatch(uint32_t window, const QImage& picture) {
    const std::vector<QImage> icons = windowIcons(window);
    if (icons.empty())
        return QStringLiteral("no icon");
    // Largest means the greatest area; among equal areas the first one written stays.
    const QImage* largest = &icons.front();
    for (const QImage& icon : icons)
        if (icon.width() * icon.height() > largest->width() * largest->height())
            largest = &icon;
    // The icon went through a premultiplied pixmap: the edges' colours may differ by rounding.
    const QImage shown = largest->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage wanted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (shown.size() != wanted.size())
        return QStringLiteral("a picture of %1 x %2").arg(shown.width()).arg(shown.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // Each channel may differ by 2: a red of 100 against 102 passes, against 103 it does
            // not. Fully transparent pixels match whatever colour they held, since premultiplying
            // turns them to zero.
            const QRgb a = shown.pixel(x, y), b = wanted.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                std::abs(qBlue(a) - qBlue(b)) > 2 || std::abs(qAlpha(a) - qAlpha(b)) > 2)
                return QStringLiteral("another picture (at %1, %2)").arg(x).arg(y);
        }
    return {};
}

} // namespace qvdesktop
