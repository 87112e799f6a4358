#include "Platform/Qt/SingleInstance.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace tallyvane {

namespace {

constexpr QByteArrayView kShowRequest = "show\n";
constexpr QByteArrayView kAcknowledgement = "ok\n";

// The folder exists, is a real folder of this user and nobody else may enter it.
bool isPrivateFolder(const std::filesystem::path& folder)
{
    ::mkdir(folder.c_str(), 0700);
    struct stat info { };
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

QString socketPath(const std::filesystem::path& folder)
{
    return QString::fromStdString((folder / "instance.socket").string());
}

} // namespace

std::filesystem::path SingleInstance::standardFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::filesystem::path(runtime) / "Tallyvane";
    return std::filesystem::temp_directory_path() / ("tallyvane-" + std::to_string(::getuid()));
}

SingleInstance::SingleInstance(std::filesystem::path folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (!isPrivateFolder(m_folder))
        return false;
    m_lock.reset(::open((m_folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (m_lock.get() < 0 || ::flock(m_lock.get(), LOCK_EX | LOCK_NB) != 0) {
        m_lock.reset();
        return false;
    }
    // A socket left by an instance that crashed is ours to replace: we hold the lock.
    QLocalServer::removeServer(socketPath(m_folder));
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::answer);
    m_server->listen(socketPath(m_folder));
    return true;
}

void SingleInstance::answer()
{
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // One short request per connection; anything longer or different is dropped.
            if (peer->bytesAvailable() < kShowRequest.size())
                return;
            const bool show = peer->read(kShowRequest.size()) == kShowRequest;
            if (show)
                peer->write(kAcknowledgement.data(), kAcknowledgement.size());
            peer->disconnectFromServer();
            if (show)
                emit showRequested();
        });
    }
}

bool SingleInstance::askFirstToShow(std::chrono::milliseconds timeout) const
{
    const QDeadlineTimer deadline(timeout);
    // The first instance may hold the lock a moment before it listens.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath(m_folder));
        if (!socket.waitForConnected(int(deadline.remainingTime()))) {
            QThread::msleep(20);
            continue;
        }
        socket.write(kShowRequest.data(), kShowRequest.size());
        socket.waitForBytesWritten(int(deadline.remainingTime()));
        while (
            socket.bytesAvailable() < kAcknowledgement.size() && socket.waitForReadyRead(int(deadline.remainingTime())))
            ;
        return socket.read(kAcknowledgement.size()) == kAcknowledgement;
    }
    return false;
}

} // namespace tallyvane
