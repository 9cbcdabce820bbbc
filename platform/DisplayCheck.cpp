#include "platform/DisplayCheck.h"

#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Why one platform cannot reach its display, in both languages.
struct Reason
{
    QByteArray russian;
    QByteArray english;
};

// Connects to a local stream socket; in the abstract namespace when the path starts with '@'.
bool canConnect(const QByteArray &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(path.size()));
    if (path.startsWith('@'))
        address.sun_path[0] = '\0';
    else
        length += 1; // the closing zero of a path in the file system
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return true; // out of descriptors is no proof that the display is missing
    const bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    ::close(socket);
    return connected;
}

// X: DISPLAY is [host]:number[.screen]. A display on this machine is a socket named after its
// number, which libxcb tries in the abstract namespace first; a display on another host (as ssh
// forwards it) is left to Qt, which says itself when it cannot reach it.
std::optional<Reason> xDisplayMissing()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return Reason {"DISPLAY не задан", "DISPLAY is not set"};
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray host = display.left(colon);
    if (!host.isEmpty() && host != "unix")
        return std::nullopt;
    QByteArray number = display.mid(colon + 1);
    number.truncate(number.indexOf('.') < 0 ? number.size() : number.indexOf('.'));
    bool isNumber = false;
    number.toUInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    const QByteArray socket = "/tmp/.X11-unix/X" + number;
    if (canConnect('@' + socket) || canConnect(socket))
        return std::nullopt;
    return Reason {"нет связи с DISPLAY=" + display, "cannot connect to DISPLAY=" + display};
}

// Wayland: the socket WAYLAND_DISPLAY (wayland-0 when unset) in XDG_RUNTIME_DIR, or a socket
// the session handed over in WAYLAND_SOCKET.
std::optional<Reason> waylandDisplayMissing()
{
    if (!qgetenv("WAYLAND_SOCKET").isEmpty())
        return std::nullopt;
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    const bool named = !display.isEmpty();
    if (!named)
        display = "wayland-0";
    if (!display.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            display = runtime + '/' + display;
    }
    if (display.startsWith('/') && canConnect(display))
        return std::nullopt;
    if (!named)
        return Reason {"WAYLAND_DISPLAY не задан", "WAYLAND_DISPLAY is not set"};
    return Reason {"нет связи с WAYLAND_DISPLAY=" + qgetenv("WAYLAND_DISPLAY"),
                   "cannot connect to WAYLAND_DISPLAY=" + qgetenv("WAYLAND_DISPLAY")};
}

// The platforms Qt will try, in its order: the -platform argument, else QT_QPA_PLATFORM (a list
// separated by ';', each name possibly followed by ':' and options), else the desktop's own.
QList<QByteArray> platformNames(int argc, char *argv[])
{
    QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        // Qt takes its options with one dash or two.
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            chosen = argv[i + 1];
    }
    if (chosen.isEmpty())
        return {"xcb", "wayland"};
    QList<QByteArray> names;
    for (const QByteArray &entry : chosen.split(';'))
        names.append(entry.left(entry.indexOf(':') < 0 ? entry.size() : entry.indexOf(':')));
    return names;
}

} // namespace

std::optional<QByteArray> noDisplayMessage(int argc, char *argv[])
{
    QList<Reason> reasons;
    for (const QByteArray &name : platformNames(argc, argv)) {
        std::optional<Reason> missing;
        if (name == "xcb")
            missing = xDisplayMissing();
        else if (name.startsWith("wayland"))
            missing = waylandDisplayMissing();
        else
            return std::nullopt; // a platform that draws without a display server
        if (!missing)
            return std::nullopt;
        reasons.append(*missing);
    }
    if (reasons.isEmpty())
        return std::nullopt;
    QByteArrayList russian;
    QByteArrayList english;
    for (const Reason &reason : reasons) {
        russian.append(reason.russian);
        english.append(reason.english);
    }
    return "klovix: нет доступа к графическому экрану (" + russian.join(", ") +
        ") / no graphical display to connect to (" + english.join(", ") + ")\n";
}

bool reportMissingDisplay(int argc, char *argv[])
{
    const std::optional<QByteArray> message = noDisplayMessage(argc, argv);
    if (!message)
        return false;
    std::fputs(message->constData(), stderr);
    std::fflush(stderr);
    return true;
}
