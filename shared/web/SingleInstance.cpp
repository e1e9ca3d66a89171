#include "shared/web/SingleInstance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "shared/web/MessageBox.h"

namespace velmora::web {

namespace {
constexpr int kConnectTimeoutMs = 2000;
constexpr int kReplyTimeoutMs = 5000;
// A later copy sends its request at once; a connection that stays silent
// this long is not one and is dropped.
constexpr int kRequestTimeoutMs = 3000;
// Longest request line: the show command with a few paths.
constexpr qint64 kMaxRequestBytes = 64 * 1024;

QPointer<SingleInstanceGuard>& currentGuard() {
    static QPointer<SingleInstanceGuard> guard;
    return guard;
}

// True when `path` is a real folder (not a link), owned by this user and
// closed to everyone else.
bool isPrivateFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
                    info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
    ::close(fd);
    return ok;
}

// The folder of the guard's files; only this user may create files there, so
// another user's copy never counts and cannot block ours. The runtime folder
// when it is such a folder; otherwise (no XDG_RUNTIME_DIR, say) a folder of
// our own in the user's cache folder, never the shared temporary folder.
// Empty when neither can be trusted.
QString guardFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        return runtime;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) {
        return {};
    }
    const QString folder = cache + QStringLiteral("/velmora-runtime");
    ::mkdir(QFile::encodeName(folder).constData(), 0700);  // may exist already
    return isPrivateFolder(folder) ? folder : QString();
}

QString guardPath(const QString& folder, const QString& guardName, const QString& suffix) {
    return folder + QStringLiteral("/velmora-") + guardName + suffix;
}

// The show command, then each argument as Base64 of its UTF-8 text, separated
// by blanks, on one line.
QByteArray request(const QStringList& arguments) {
    QByteArray line = QByteArray::number(SingleInstanceGuard::kShowMainMessage);
    for (const QString& argument : arguments) {
        line += ' ' + argument.toUtf8().toBase64();
    }
    return line + '\n';
}

// The arguments of a request line, or nothing when it is not one.
std::optional<QStringList> parseRequest(const QByteArray& line) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.first() != QByteArray::number(SingleInstanceGuard::kShowMainMessage)) {
        return std::nullopt;
    }
    QStringList arguments;
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const auto decoded =
            QByteArray::fromBase64Encoding(parts[k], QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return std::nullopt;
        }
        arguments.append(QString::fromUtf8(*decoded));
    }
    return arguments;
}

// Asks the running copy to bring its main window forward; true when it did.
bool askRunningCopy(const QString& socketPath, const QStringList& arguments) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    socket.write(request(arguments));
    if (!socket.waitForBytesWritten(kConnectTimeoutMs)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kReplyTimeoutMs)) {
            return false;
        }
    }
    return socket.readLine().trimmed() == "1";
}
}  // namespace

bool CheckSingleInstance(const QString& guardName, const QStringList& arguments) {
    const QString folder = guardFolder();
    auto lock =
        folder.isEmpty()
            ? nullptr
            : std::make_unique<QLockFile>(guardPath(folder, guardName, QStringLiteral(".lock")));
    if (lock) {
        // Only a lock whose process is gone is stale, however old it is.
        lock->setStaleLockTime(0);
    }
    if (!lock || (!lock->tryLock(0) && lock->error() != QLockFile::LockFailedError)) {
        MessageBox::inform(nullptr, QStringLiteral("创建信标对象失败，程序退出！"));
        return false;
    }
    const QString socketPath = guardPath(folder, guardName, QStringLiteral(".socket"));
    if (lock->isLocked()) {
        auto* server = new QLocalServer;
        server->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(socketPath);  // left by a copy that crashed
        server->listen(socketPath);  // without it later copies report the missing window
        currentGuard() = new SingleInstanceGuard(std::move(lock), server);
        return true;
    }
    if (!askRunningCopy(socketPath, arguments)) {
        MessageBox::inform(nullptr, QStringLiteral("已有一个实例在运行，但找不到它的主窗口！"));
    }
    return false;
}

SingleInstanceGuard::SingleInstanceGuard(std::unique_ptr<QLockFile> lock, QLocalServer* server)
    : QObject(QCoreApplication::instance()), m_lock(std::move(lock)), m_server(server) {
    m_server->setParent(this);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::serve);
}

SingleInstanceGuard::~SingleInstanceGuard() {
    m_server->close();
}

SingleInstanceGuard* SingleInstanceGuard::current() {
    return currentGuard();
}

void SingleInstanceGuard::setMainWindow(QWidget* window, std::function<void()> bringForward) {
    m_mainWindow = window;
    m_bringForward = std::move(bringForward);
}

void SingleInstanceGuard::serve() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequestBytes) {
                    socket->abort();  // not one of ours
                }
                return;
            }
            const std::optional<QStringList> arguments = parseRequest(socket->readLine());
            const bool shown = arguments && bringForward();
            socket->write(shown ? "1\n" : "0\n");
            socket->disconnectFromServer();
            if (shown && !arguments->isEmpty()) {
                emit argumentsReceived(*arguments);
            }
        });
    }
}

bool SingleInstanceGuard::bringForward() {
    QWidget* window = m_mainWindow;
    if (!window) {
        return false;
    }
    if (m_bringForward) {
        m_bringForward();
        return true;
    }
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace velmora::web
