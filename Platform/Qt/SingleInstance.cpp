#include "Platform/Qt/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <fmt/format.h>

#include "MeterCore/AppFiles.h"

namespace tallyvane {

namespace {

constexpr QByteArrayView kShowRequest = "show\n";
constexpr QByteArrayView kAcknowledgement = "ok\n";
constexpr std::size_t kMaxLockFileBytes = 4096;

// The folder exists (made 0700 when missing), is a real folder of this user and nobody else may
// enter it.
bool isPrivateFolder(const std::filesystem::path& folder)
{
    ::mkdir(folder.c_str(), 0700);
    struct stat info { };
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

std::string errorText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// The prefix of the folders made fresh for a socket, so a later holder knows which it may remove.
std::string freshFolderPrefix()
{
    return fmt::format("tallyvane-{}-", ::getuid());
}

// The socket path the lock's holder recorded; none while it has not recorded one (yet).
std::optional<std::filesystem::path> recordedSocket(const std::filesystem::path& lockFile)
{
    auto text = AppFiles::readBytes(lockFile, kMaxLockFileBytes);
    if (!text || !text->ends_with('\n'))
        return std::nullopt;
    text->pop_back();
    std::filesystem::path socket(*text);
    if (!socket.is_absolute())
        return std::nullopt;
    return socket;
}

} // namespace

std::filesystem::path SingleInstance::standardSocketFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::filesystem::path(runtime) / "Tallyvane";
    std::error_code error;
    const auto temporary = std::filesystem::temp_directory_path(error);
    return (error ? std::filesystem::path("/tmp") : temporary) / fmt::format("tallyvane-{}", ::getuid());
}

SingleInstance::SingleInstance(
    std::filesystem::path lockFolder, std::filesystem::path socketFolder, Notice notice, QObject* parent)
    : QObject(parent)
    , m_lockFolder(std::move(lockFolder))
    , m_socketFolder(std::move(socketFolder))
    , m_notice(std::move(notice))
{
}

SingleInstance::~SingleInstance()
{
    m_server.reset(); // removes the socket file
    if (m_freshFolder)
        ::rmdir(m_freshFolder->c_str());
}

SingleInstance::Claim SingleInstance::claim()
{
    const auto file = lockFile();
    // Never blocks, never follows a link: a FIFO or a device in its place is refused below.
    m_lock.reset(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
    if (m_lock.get() < 0) {
        m_notice(fmt::format("The instance lock {} cannot be opened: {}.", file.string(), errorText(errno)));
        return Claim::unavailable;
    }
    struct stat info { };
    if (::fstat(m_lock.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        m_lock.reset();
        m_notice(fmt::format("The instance lock {} is not a regular file of this user.", file.string()));
        return Claim::unavailable;
    }
    if (::flock(m_lock.get(), LOCK_EX | LOCK_NB) == 0)
        return Claim::first;
    const int error = errno;
    m_lock.reset();
    if (error == EWOULDBLOCK)
        return Claim::later;
    m_notice(fmt::format("The instance lock {} cannot be taken: {}.", file.string(), errorText(error)));
    return Claim::unavailable;
}

std::optional<std::filesystem::path> SingleInstance::makeSocketFolder()
{
    if (isPrivateFolder(m_socketFolder))
        return m_socketFolder;
    std::error_code error;
    auto temporary = std::filesystem::temp_directory_path(error);
    if (error)
        temporary = "/tmp";
    std::string pattern = (temporary / (freshFolderPrefix() + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        m_notice(fmt::format("{} is not a private folder of this user, and no other could be made ({}); a later "
                             "start cannot reach this one.",
            m_socketFolder.string(), errorText(errno)));
        return std::nullopt;
    }
    m_notice(fmt::format("{} is not a private folder of this user (another user may have made it), so it is not "
                         "used; the instance socket lives in {} instead.",
        m_socketFolder.string(), pattern));
    m_freshFolder = pattern;
    return m_freshFolder;
}

void SingleInstance::removeFormerSocket() const
{
    // We hold the lock, so the instance that recorded it has ended.
    const auto former = recordedSocket(lockFile());
    if (!former)
        return;
    struct stat info { };
    if (::lstat(former->c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid())
        ::unlink(former->c_str());
    if (former->parent_path().filename().string().starts_with(freshFolderPrefix()))
        ::rmdir(former->parent_path().c_str()); // only when empty
}

bool SingleInstance::listen()
{
    if (m_lock.get() < 0 || m_server)
        return false;
    removeFormerSocket();
    const auto folder = makeSocketFolder();
    if (!folder)
        return false;
    const auto socket = *folder / fmt::format("instance-{}.socket", ::getpid());
    const auto name = QString::fromStdString(socket.string());
    QLocalServer::removeServer(name); // left by an earlier process with this pid
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::answer);
    if (!m_server->listen(name)) {
        m_notice(fmt::format("The instance socket {} cannot be made: {}; a later start cannot reach this one.",
            socket.string(), m_server->errorString().toStdString()));
        m_server.reset();
        return false;
    }
    m_socketFile = socket;
    const std::string record = socket.string() + "\n";
    if (::ftruncate(m_lock.get(), 0) != 0
        || ::pwrite(m_lock.get(), record.data(), record.size(), 0) != ssize_t(record.size())) {
        m_notice(fmt::format("The instance lock {} cannot be written: {}; a later start cannot reach this one.",
            lockFile().string(), errorText(errno)));
        return false;
    }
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
    // The first instance holds the lock a moment before it records its socket and listens.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        if (const auto path = recordedSocket(lockFile())) {
            socket.connectToServer(QString::fromStdString(path->string()));
            if (socket.waitForConnected(int(deadline.remainingTime()))) {
                socket.write(kShowRequest.data(), kShowRequest.size());
                socket.waitForBytesWritten(int(deadline.remainingTime()));
                while (socket.bytesAvailable() < kAcknowledgement.size()
                    && socket.waitForReadyRead(int(deadline.remainingTime())))
                    ;
                return socket.read(kAcknowledgement.size()) == kAcknowledgement;
            }
        }
        QThread::msleep(20);
    }
    return false;
}

} // namespace tallyvane
