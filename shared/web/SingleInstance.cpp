#include "shared/web/SingleInstance.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

#include <optional>

#include "shared/web/MessageBox.h"

namespace velmora::web {

namespace {
constexpr int kConnectTimeoutMs = 2000;
constexpr int kReplyTimeoutMs = 5000;
// Longest request line: the show command with a few paths.
constexpr qint64 kMaxRequestBytes = 64 * 1024;

QPointer<SingleInstanceGuard>& currentGuard() {
    static QPointer<SingleInstanceGuard> guard;
    return guard;
}

QString guardPath(const QString& guardName, const QString& suffix) {
    // The runtime folder belongs to the user alone, so another user's copy
    // never counts.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        return {};
    }
    return dir + QStringLiteral("/velmora-") + guardName + suffix;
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
    const QString lockPath = guardPath(guardName, QStringLiteral(".lock"));
    auto lock = lockPath.isEmpty() ? nullptr : std::make_unique<QLockFile>(lockPath);
    if (lock) {
        // Only a lock whose process is gone is stale, however old it is.
        lock->setStaleLockTime(0);
    }
    if (!lock || (!lock->tryLock(0) && lock->error() != QLockFile::LockFailedError)) {
        MessageBox::inform(nullptr, QStringLiteral("创建信标对象失败，程序退出！"));
        return false;
    }
    const QString socketPath = guardPath(guardName, QStringLiteral(".socket"));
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
