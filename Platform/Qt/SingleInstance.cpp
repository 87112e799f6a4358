#include "Platform/Qt/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <fmt/format.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Clock.h"

namespace tallyvane {

namespace {

// "show", then a blank and the activation token when there is one, then a line feed.
constexpr QByteArrayView kShowRequest = "show";
constexpr QByteArrayView kAcknowledgement = "ok\n";
constexpr qint64 kMaxRequest = kShowRequest.size() + 1 + SingleInstance::kMaxActivationToken + 1;
constexpr std::size_t kMaxLockFileBytes = 4096;
// What one peer may hold: a connection says its one short line at once, so a short deadline and a
// few connections at a time are plenty.
constexpr auto kPeerDeadline = std::chrono::seconds(2);
constexpr std::size_t kMaxPeers = 8;
constexpr int kBacklog = 16;
// Connections taken at one wake of the listener: a client that connects and closes in a tight loop
// must not keep the main thread in here, nor pile up peers the event loop never gets to release.
constexpr int kAcceptsPerWake = 16;
constexpr auto kAcceptRetry = std::chrono::milliseconds(250);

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

// The temporary folder: where the folders made fresh for a socket live.
std::filesystem::path freshFolderParent()
{
    std::error_code error;
    auto temporary = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temporary;
}

// Named by the data folder's lock file, which a later start of that folder finds through the lock:
// two data folders whose instances share one runtime folder never take the same name, even when
// they run in separate PID namespaces under the same pid. The device and inode tell the lock file
// apart from every other, also where two mount namespaces show different files at one path.
std::string socketName(const struct stat& lock)
{
    return fmt::format("instance-{:x}-{:x}.socket", std::uint64_t(lock.st_dev), std::uint64_t(lock.st_ino));
}

// "instance-<hex>-<hex>.socket" as socketName makes it, or "instance-<pid>.socket" as earlier versions
// did, so that a stale socket of either is recognised.
bool isSocketName(std::string_view name)
{
    constexpr std::string_view prefix = "instance-", suffix = ".socket";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    const auto identity = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return identity.find_first_not_of("0123456789abcdef-") == std::string_view::npos;
}

std::optional<sockaddr_un> socketAddress(const std::filesystem::path& socket)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (socket.string().size() >= sizeof address.sun_path)
        return std::nullopt;
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// Removes a socket of this user that nothing listens on. One that answers belongs to a running
// program, whatever named it: a lock file of another data folder may record a path a live instance
// took after a crash freed its pid.
void removeStaleSocket(const std::filesystem::path& socket)
{
    struct stat info { };
    if (::lstat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
        return;
    const auto address = socketAddress(socket);
    const FileDescriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (address && probe.get() >= 0
        && ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        && errno == ECONNREFUSED)
        ::unlink(socket.c_str());
}

// The socket path the lock's holder recorded; none while it has not recorded one (yet).
std::optional<std::filesystem::path> recordedSocketOf(const std::filesystem::path& lockFile)
{
    const auto text = AppFiles::readBytes(lockFile, kMaxLockFileBytes);
    return text ? SingleInstance::recordedSocket(*text) : std::nullopt;
}

// The token of one request line ("show\n" gives an empty one); none when the line is no request.
std::optional<QByteArray> showRequestToken(QByteArray line)
{
    if (!line.endsWith('\n') || !line.startsWith(kShowRequest))
        return std::nullopt;
    line.chop(1);
    line.remove(0, kShowRequest.size());
    if (line.isEmpty())
        return line;
    if (!line.startsWith(' ')
        || !SingleInstance::isActivationToken(std::string_view(line.constData() + 1, std::size_t(line.size() - 1))))
        return std::nullopt;
    return line.mid(1);
}

} // namespace

std::optional<std::filesystem::path> SingleInstance::recordedSocket(std::string_view lockText)
{
    if (!lockText.ends_with('\n') || lockText.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::filesystem::path socket(lockText.substr(0, lockText.size() - 1));
    if (!socket.is_absolute())
        return std::nullopt;
    return socket;
}

std::filesystem::path SingleInstance::standardSocketFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::filesystem::path(runtime) / "Tallyvane";
    return freshFolderParent() / fmt::format("tallyvane-{}", ::getuid());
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
    m_acceptable.reset();
    if (m_listener.get() >= 0 && m_socketFile)
        ::unlink(m_socketFile->c_str());
    m_listener.reset();
    if (m_freshFolder)
        ::rmdir(m_freshFolder->c_str());
}

SingleInstance::Claim SingleInstance::claim()
{
    const auto file = lockFile();
    std::string refusal = openLock();
    if (!refusal.empty() && m_lockUnusable) {
        // Anything but a private regular file of ours can only be left by hand or by accident; kept
        // for the user to inspect, and a fresh lock made in its place.
        const auto aside = AppFiles::setAside(file, Clock::system().now());
        if (!aside) {
            m_notice(fmt::format("The instance lock {} {}, and it cannot be moved aside; remove {} and start again.",
                file.string(), refusal, file.string()));
            return Claim::unavailable;
        }
        m_notice(fmt::format("The instance lock {} {}; it was moved to {}.", file.string(), refusal, aside->string()));
        refusal = openLock();
    }
    if (!refusal.empty()) {
        m_notice(fmt::format("The instance lock {} {}.", file.string(), refusal));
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

std::string SingleInstance::openLock()
{
    const auto file = lockFile();
    m_lockUnusable = false;
    // Never blocks, never follows a link: a FIFO or a device in its place is refused below.
    m_lock.reset(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
    if (m_lock.get() < 0) {
        const int error = errno;
        // A link, a folder, or a file this user may not read and write.
        struct stat there { };
        m_lockUnusable = (error == ELOOP || error == EISDIR || error == EACCES || error == EPERM || error == ENXIO)
            && ::lstat(file.c_str(), &there) == 0;
        return fmt::format("cannot be opened: {}", errorText(error));
    }
    struct stat info { };
    if (::fstat(m_lock.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 0600) != 0600) {
        m_lock.reset();
        m_lockUnusable = true;
        return "is not a regular file of this user that it may read and write";
    }
    return {};
}

std::optional<std::filesystem::path> SingleInstance::makeSocketFolder()
{
    if (isPrivateFolder(m_socketFolder))
        return m_socketFolder;
    std::string pattern = (freshFolderParent() / (freshFolderPrefix() + "XXXXXX")).string();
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
    // We hold the lock, so the instance that recorded it has ended. The lock file is only text: only
    // a socket of the name this program gives, in its own folder or one it made fresh, is removed,
    // never another program's socket the text points at.
    const auto former = recordedSocketOf(lockFile());
    if (!former)
        return;
    const auto folder = former->parent_path();
    const bool freshFolder
        = folder.parent_path() == freshFolderParent() && folder.filename().string().starts_with(freshFolderPrefix());
    if (!isSocketName(former->filename().string()) || (folder != m_socketFolder && !freshFolder))
        return;
    removeStaleSocket(*former);
    if (freshFolder)
        ::rmdir(folder.c_str()); // only when empty
}

bool SingleInstance::listen()
{
    if (m_lock.get() < 0 || m_listener.get() >= 0)
        return false;
    removeFormerSocket();
    const auto folder = makeSocketFolder();
    if (!folder)
        return false;
    struct stat lock { };
    if (::fstat(m_lock.get(), &lock) != 0) {
        m_notice(fmt::format("The instance lock {} cannot be read: {}; a later start cannot reach this one.",
            lockFile().string(), errorText(errno)));
        return false;
    }
    const auto socket = *folder / socketName(lock);
    const auto refuse = [&](const std::string& why) {
        m_notice(fmt::format(
            "The instance socket {} cannot be made: {}; a later start cannot reach this one.", socket.string(), why));
        m_listener.reset();
        return false;
    };
    const auto address = socketAddress(socket);
    if (!address)
        return refuse("the path is too long");
    removeStaleSocket(socket); // left by an earlier instance of this data folder
    m_listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (m_listener.get() < 0
        || ::bind(m_listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0
        || ::chmod(socket.c_str(), 0600) != 0 || ::listen(m_listener.get(), kBacklog) != 0)
        return refuse(errorText(errno));
    m_socketFile = socket;
    m_acceptable = std::make_unique<QSocketNotifier>(m_listener.get(), QSocketNotifier::Read);
    connect(m_acceptable.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
    const std::string record = socket.string() + "\n";
    if (::ftruncate(m_lock.get(), 0) != 0
        || ::pwrite(m_lock.get(), record.data(), record.size(), 0) != ssize_t(record.size())) {
        m_notice(fmt::format("The instance lock {} cannot be written: {}; a later start cannot reach this one.",
            lockFile().string(), errorText(errno)));
        return false;
    }
    return true;
}

// A connection of a later start held until it has said its line, has gone or its time is up. What
// it sent stays with the kernel until the line is whole: nothing is buffered here.
class SingleInstance::Peer : public QSocketNotifier {
public:
    Peer(FileDescriptor connection, QObject* parent)
        : QSocketNotifier(connection.get(), QSocketNotifier::Read, parent)
        , m_connection(std::move(connection))
    {
    }
    int descriptor() const { return m_connection.get(); }
    bool released() const { return m_connection.get() < 0; }
    // Closes the connection at once; the object goes at the next turn of the event loop.
    void release()
    {
        if (released())
            return;
        setEnabled(false);
        m_connection.reset();
        deleteLater();
    }

private:
    FileDescriptor m_connection;
};

void SingleInstance::accept()
{
    for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
        FileDescriptor peer(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (peer.get() < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the listener stays, and tries again a little later
                // rather than spinning on a connection it cannot take.
                m_acceptable->setEnabled(false);
                QTimer::singleShot(
                    kAcceptRetry, m_acceptable.get(), [notifier = m_acceptable.get()] { notifier->setEnabled(true); });
            }
            return;
        }
        // A later start says its line as soon as it is connected, so it is mostly answered here, and
        // a connection that is closed again already costs nothing.
        if (!hear(peer.get()))
            hold(std::move(peer));
    }
}

void SingleInstance::hold(FileDescriptor connection)
{
    // A peer holds a connection only briefly, and only a few at once: the oldest make room, so a
    // flood of idle connections costs a few descriptors and a real request still gets in.
    std::erase_if(m_peers, [](const QPointer<Peer>& held) { return held.isNull() || held->released(); });
    auto* peer = new Peer(std::move(connection), this);
    m_peers.emplace_back(peer);
    while (m_peers.size() > kMaxPeers) {
        if (Peer* oldest = m_peers.front())
            oldest->release();
        m_peers.pop_front();
    }
    QTimer::singleShot(kPeerDeadline, peer, [peer] { peer->release(); });
    connect(peer, &QSocketNotifier::activated, this, [this, peer] {
        if (hear(peer->descriptor()))
            peer->release();
    });
}

bool SingleInstance::hear(int peer)
{
    // One short request per connection; anything longer or different is refused. Peeked, not read:
    // a line that is not whole yet stays with the kernel.
    char line[kMaxRequest];
    const ssize_t size = ::recv(peer, line, sizeof line, MSG_PEEK | MSG_DONTWAIT);
    if (size < 0)
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    const auto* end = static_cast<const char*>(std::memchr(line, '\n', std::size_t(size)));
    if (!end)
        return size == 0 || size == ssize_t(sizeof line); // gone, or longer than any request
    const auto token = showRequestToken(QByteArray(line, end + 1 - line));
    if (!token)
        return true;
    ::send(peer, kAcknowledgement.data(), std::size_t(kAcknowledgement.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    emit showRequested(QString::fromLatin1(*token));
    return true;
}

bool SingleInstance::isActivationToken(std::string_view text)
{
    return !text.empty() && text.size() <= kMaxActivationToken
        && std::ranges::all_of(text, [](char c) { return c > ' ' && c <= '~'; });
}

bool SingleInstance::askFirstToShow(std::chrono::milliseconds timeout, std::string_view activationToken) const
{
    QByteArray request = kShowRequest.toByteArray();
    if (isActivationToken(activationToken))
        request += ' ' + QByteArray(activationToken.data(), qsizetype(activationToken.size()));
    request += '\n';
    const QByteArray plain = kShowRequest.toByteArray() + '\n';
    const QDeadlineTimer deadline(timeout);
    // The first instance holds the lock a moment before it records its socket and listens, and
    // a connection it had to drop to make room is tried again.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        if (const auto path = recordedSocketOf(lockFile())) {
            socket.connectToServer(QString::fromStdString(path->string()));
            if (socket.waitForConnected(int(deadline.remainingTime()))) {
                socket.write(request);
                socket.waitForBytesWritten(int(deadline.remainingTime()));
                while (socket.bytesAvailable() < kAcknowledgement.size()
                    && socket.waitForReadyRead(int(deadline.remainingTime())))
                    ;
                if (socket.read(kAcknowledgement.size()) == kAcknowledgement)
                    return true;
                // An instance of an earlier version knows only the plain request and closes on one
                // with a token: it is asked without.
                if (socket.state() == QLocalSocket::UnconnectedState)
                    request = plain;
            }
        }
        QThread::msleep(20);
    }
    return false;
}

} // namespace tallyvane
