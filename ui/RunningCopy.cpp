#include "RunningCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int AnswerWaitMs = 3000;

// The user's runtime folder; without one set, a folder of the user's own
// under the temporary folder, as long as no one else owns it.
QString RuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString folder = QDir::tempPath() + QStringLiteral("/corvane-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0)
        return QString();
    return folder;
}

// The socket's path: the platform and its display, the screen number left
// out, since ":0" and ":0.0" are the same display.
QString SocketPath(const QString& folder)
{
    const QString platform = QGuiApplication::platformName();
    QString display;
    if (platform == QLatin1String("xcb"))
        display = qEnvironmentVariable("DISPLAY");
    else if (platform.startsWith(QLatin1String("wayland")))
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    static const QRegularExpression screen(QStringLiteral("(:\\d+)\\.\\d+$"));
    display.replace(screen, QStringLiteral("\\1"));
    QString key = platform + QLatin1Char('-') + display;
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.:-]"));
    key.replace(unsafe, QStringLiteral("_"));
    return folder + QStringLiteral("/corvane-") + key;
}

// Asks the copy listening at `path` to call its window up.
bool CallUp(const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(AnswerWaitMs))
        return false;
    socket.write("show\n");
    socket.waitForBytesWritten(AnswerWaitMs);
    // The answer comes once the window is back, so that this start ends
    // after it; a copy that is busy still counts as running.
    socket.waitForReadyRead(AnswerWaitMs);
    return true;
}

void Serve(QLocalServer& server, std::function<void()> callUp)
{
    server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, callUp] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto answer = [socket, callUp] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine().trimmed() == "show")
                    callUp();
                socket->write("shown\n");
                socket->disconnectFromServer();
            };
            QObject::connect(socket, &QLocalSocket::readyRead, socket, answer);
            // The request may be in already.
            answer();
        }
    });
}

} // namespace

bool RunningCopy::CallUpOrListen(std::function<void()> callUp)
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return false;
    const QString path = SocketPath(folder);
    if (CallUp(path))
        return true;
    auto* server = new QLocalServer(QCoreApplication::instance());
    Serve(*server, std::move(callUp));
    if (server->listen(path) || server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Another start may have come up in between: the first one stays.
    if (CallUp(path)) {
        delete server;
        return true;
    }
    // A socket no one answers on is what a copy that ended left behind.
    QLocalServer::removeServer(path);
    server->listen(path);
    return false;
}
