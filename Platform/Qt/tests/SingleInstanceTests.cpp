#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLocalSocket>
#include <QProcess>
#include <gtest/gtest.h>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/SingleInstance.h"

using namespace tallyvane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable (or removes it) for the scope, and the former value back after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value)
        : m_name(name)
    {
        if (const char* former = std::getenv(name))
            m_former = former;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { m_former ? ::setenv(m_name, m_former->c_str(), 1) : ::unsetenv(m_name); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_former;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = makeTemporaryFolder("tallyvane-instance-");
        fs::create_directories(data());
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path data() const { return m_root / "data"; }
    fs::path runtime(const char* name = "runtime") const { return m_root / name / "Tallyvane"; }
    std::unique_ptr<SingleInstance> instance(const fs::path& socketFolder, const fs::path& dataFolder = {})
    {
        return std::make_unique<SingleInstance>(dataFolder.empty() ? data() : dataFolder, socketFolder,
            [this](const std::string& message) { m_notices.push_back(message); });
    }
    // The later instance blocks, as the second process does; the first answers from its event loop.
    static bool asks(const SingleInstance& later, const SingleInstance& first, int& shown, std::string_view token = {},
        QString* handedOn = nullptr)
    {
        const auto connection
            = QObject::connect(&first, &SingleInstance::showRequested, [&shown, handedOn](const QString& received) {
                  ++shown;
                  if (handedOn)
                      *handedOn = received;
              });
        std::atomic<int> acknowledged = -1;
        std::thread asker([&] { acknowledged = later.askFirstToShow(5s, token) ? 1 : 0; });
        while (acknowledged == -1)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        asker.join();
        QCoreApplication::processEvents();
        QObject::disconnect(connection);
        return acknowledged == 1;
    }

    fs::path m_root;
    std::vector<std::string> m_notices;
};

TEST_F(SingleInstanceTest, TheSecondLaunchAsksTheFirstToShowItsWindow)
{
    fs::create_directories(runtime().parent_path());
    auto first = instance(runtime());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    ASSERT_TRUE(first->listen());
    EXPECT_EQ(first->socketFile()->parent_path(), runtime());

    auto second = instance(runtime());
    EXPECT_EQ(second->claim(), SingleInstance::Claim::later);
    int shown = 0;
    EXPECT_TRUE(asks(*second, *first, shown));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(m_notices.empty());
}

// The desktop's activation token of the later start reaches the first, which needs it on Wayland to
// take the focus; anything that is not one plain word of at most 255 bytes is not handed on.
TEST_F(SingleInstanceTest, TheSecondLaunchHandsOnItsActivationToken)
{
    fs::create_directories(runtime().parent_path());
    auto first = instance(runtime());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    ASSERT_TRUE(first->listen());
    auto second = instance(runtime());
    ASSERT_EQ(second->claim(), SingleInstance::Claim::later);

    const std::string longest(SingleInstance::kMaxActivationToken, 'a');
    const std::pair<std::string, std::string> cases[] = {
        { "", "" },
        { "kwin-1_a3f9:2c/x+y=", "kwin-1_a3f9:2c/x+y=" },
        { longest, longest },
        { longest + "a", "" },
        { "two words", "" },
        { "line\nfeed", "" },
        { "caf\xc3\xa9", "" },
    };
    for (const auto& [token, expected] : cases) {
        int shown = 0;
        QString handedOn = QStringLiteral("unset");
        EXPECT_TRUE(asks(*second, *first, shown, token, &handedOn)) << token;
        EXPECT_EQ(shown, 1) << token;
        EXPECT_EQ(handedOn.toStdString(), expected) << token;
    }
}

// What another program writes to the socket: only a request line is answered and shown.
TEST_F(SingleInstanceTest, OnlyARequestLineIsAnsweredAndShown)
{
    fs::create_directories(runtime().parent_path());
    auto first = instance(runtime());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    ASSERT_TRUE(first->listen());
    std::vector<QString> shown;
    QObject::connect(
        first.get(), &SingleInstance::showRequested, [&shown](const QString& token) { shown.push_back(token); });
    const auto reply = [&](const QByteArray& request) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(first->socketFile()->string()));
        EXPECT_TRUE(socket.waitForConnected(1000));
        socket.write(request);
        socket.flush();
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (socket.state() != QLocalSocket::UnconnectedState && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return socket.readAll();
    };
    EXPECT_EQ(reply("show\n"), "ok\n");
    EXPECT_EQ(reply("show t0ken\n"), "ok\n");
    for (const QByteArray& refused : { QByteArray("show two words\n"), QByteArray("showt0ken\n"), QByteArray("show \n"),
             QByteArray("hide\n"), QByteArray(300, 'a') })
        EXPECT_EQ(reply(refused), "") << refused.left(40).toStdString();
    EXPECT_EQ(shown, (std::vector<QString> { QString(), QStringLiteral("t0ken") }));
}

// Starts with and without XDG_RUNTIME_DIR (or with another one) share one data folder: the lock
// there decides, and the later start finds the first's socket through it.
TEST_F(SingleInstanceTest, OneInstancePerDataFolderWhateverTheRuntimeFolder)
{
    fs::create_directories(runtime("session").parent_path());
    auto first = instance(runtime("session"));
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    ASSERT_TRUE(first->listen());

    fs::create_directories(runtime("other").parent_path());
    auto second = instance(runtime("other"));
    EXPECT_EQ(second->claim(), SingleInstance::Claim::later);
    int shown = 0;
    EXPECT_TRUE(asks(*second, *first, shown));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(fs::exists(runtime("other"))) << "the later start makes nothing";
}

// Two data folders whose instances share one runtime folder and run under the same pid (here one
// process; in life two PID namespaces): each listens on a socket of its own, and a later start of
// each reaches its own instance.
TEST_F(SingleInstanceTest, TwoDataFoldersUnderOnePidShareARuntimeFolder)
{
    fs::create_directories(runtime().parent_path());
    const auto otherData = m_root / "other-data";
    fs::create_directories(otherData);
    auto first = instance(runtime());
    auto other = instance(runtime(), otherData);
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    ASSERT_EQ(other->claim(), SingleInstance::Claim::first);
    ASSERT_TRUE(first->listen());
    ASSERT_TRUE(other->listen()) << (m_notices.empty() ? "" : m_notices.back());
    EXPECT_NE(*first->socketFile(), *other->socketFile());

    for (const auto& [folder, running] : { std::pair { data(), first.get() }, std::pair { otherData, other.get() } }) {
        SCOPED_TRACE(folder.string());
        auto later = instance(runtime("later"), folder);
        ASSERT_EQ(later->claim(), SingleInstance::Claim::later);
        int shown = 0;
        EXPECT_TRUE(asks(*later, *running, shown));
        EXPECT_EQ(shown, 1);
    }
}

// The lock file is only text: of the sockets it may point at, only one of this program's name in its
// own socket folder is removed, never another program's (the session bus beside the folder).
TEST_F(SingleInstanceTest, TheLockEndsWithItsHolderAndOnlyTheSocketALostHolderLeftIsRemoved)
{
    fs::create_directories(runtime());
    fs::permissions(runtime(), fs::perms::owner_all);
    fs::create_directories(runtime("other"));
    const struct {
        fs::path socket;
        bool listening;
        bool removed;
    } cases[] = {
        { runtime() / "instance-1.socket", false, true },
        // Named as ours and where ours live, but something answers on it: a running program's.
        { runtime() / "instance-1.socket", true, false },
        { runtime().parent_path() / "bus", false, false },
        { runtime() / "bus", false, false },
        { runtime() / "instance-1.socket.bak", false, false },
        { runtime("other") / "instance-1.socket", false, false },
    };
    for (const auto& [socket, listening, removed] : cases) {
        SCOPED_TRACE(socket.string() + (listening ? " listening" : ""));
        {
            auto crashed = instance(runtime());
            ASSERT_EQ(crashed->claim(), SingleInstance::Claim::first);
        }
        // What a holder that crashed leaves: its socket, and the record of it in the lock file.
        const FileDescriptor bound(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socket.string().size(), sizeof address.sun_path);
        socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(bound.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        if (listening) {
            ASSERT_EQ(::listen(bound.get(), 4), 0);
        }
        std::ofstream(data() / "instance.lock", std::ios::trunc) << socket.string() << "\n";

        auto next = instance(runtime());
        EXPECT_EQ(next->claim(), SingleInstance::Claim::first);
        ASSERT_TRUE(next->listen());
        EXPECT_EQ(fs::is_socket(socket), !removed);
        EXPECT_TRUE(fs::is_socket(*next->socketFile()));
        std::ifstream record(data() / "instance.lock");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(record), {}), next->socketFile()->string() + "\n");
        fs::remove(socket);
    }
}

// Two data folders share one runtime folder. The instance of the first crashed; the second started
// later with the pid it freed, so the socket it listens on has the name the first's stale lock
// records. A start of the first must leave that live socket alone: the second stays reachable.
TEST_F(SingleInstanceTest, AStaleLockOfAnotherDataFolderNeverRemovesALiveSocket)
{
    fs::create_directories(runtime().parent_path());
    const auto otherData = m_root / "other-data";
    fs::create_directories(otherData);
    auto running = instance(runtime(), otherData);
    ASSERT_EQ(running->claim(), SingleInstance::Claim::first);
    ASSERT_TRUE(running->listen());
    const auto live = *running->socketFile();
    std::ofstream(data() / "instance.lock", std::ios::trunc) << live.string() << "\n";

    {
        auto restarted = instance(runtime());
        ASSERT_EQ(restarted->claim(), SingleInstance::Claim::first);
        restarted->listen();
    }
    EXPECT_TRUE(fs::is_socket(live));
    auto later = instance(runtime(), otherData);
    ASSERT_EQ(later->claim(), SingleInstance::Claim::later);
    int shown = 0;
    EXPECT_TRUE(asks(*later, *running, shown));
    EXPECT_EQ(shown, 1);
}

// An instance of the earlier version knows only the plain request and closes at once on one with a
// token; a start that carries a token asks it again without.
TEST_F(SingleInstanceTest, AStartWithATokenIsAnsweredByAnInstanceOfTheEarlierVersion)
{
    fs::create_directories(runtime());
    const auto socket = runtime() / "instance-1.socket";
    const FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    std::ofstream(data() / "instance.lock", std::ios::trunc) << socket.string() << "\n";

    // The earlier server: the first five bytes decide, "show\n" is answered, anything else closed.
    std::atomic<bool> asked = false;
    std::vector<std::string> heard;
    std::thread earlier([&] {
        while (!asked) {
            pollfd waiting { listener.get(), POLLIN, 0 };
            if (::poll(&waiting, 1, 20) != 1)
                continue;
            const FileDescriptor peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            const timeval patience { 5, 0 };
            ::setsockopt(peer.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            char request[5] {};
            const auto size = ::recv(peer.get(), request, sizeof request, MSG_WAITALL);
            heard.emplace_back(request, std::size_t(std::max<ssize_t>(size, 0)));
            if (heard.back() == "show\n") {
                EXPECT_EQ(::send(peer.get(), "ok\n", 3, MSG_NOSIGNAL), 3);
            }
        }
    });
    auto later = instance(runtime());
    EXPECT_TRUE(later->askFirstToShow(5s, "t0ken"));
    asked = true;
    earlier.join();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "show ") << "the token is offered first";
    EXPECT_EQ(heard.back(), "show\n");
}

TEST_F(SingleInstanceTest, WithoutAFirstInstanceTheRequestGivesUp)
{
    auto alone = instance(runtime());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(alone->askFirstToShow(200ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// Without XDG_RUNTIME_DIR the socket folder lies in the shared temporary folder, where anybody may
// make it first. Such a folder is refused with a notice and a fresh private one serves instead.
TEST_F(SingleInstanceTest, ASocketFolderThatIsNotPrivateIsRefusedAndAnotherIsUsed)
{
    const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedVariable temporary("TMPDIR", m_root.string());
    const auto standard = SingleInstance::standardSocketFolder();
    EXPECT_EQ(standard, m_root / ("tallyvane-" + std::to_string(::getuid())));

    std::vector<std::pair<const char*, std::function<void()>>> strangers {
        { "open to others", [&] { ASSERT_EQ(::chmod(standard.c_str(), 0777), 0); } },
    };
    if (::geteuid() == 0)
        strangers.push_back({ "another user's", [&] { ASSERT_EQ(::chown(standard.c_str(), 65534, 65534), 0); } });
    for (const auto& [what, make] : strangers) {
        SCOPED_TRACE(what);
        fs::remove_all(standard);
        fs::create_directory(standard);
        ::chmod(standard.c_str(), 0700);
        make();
        m_notices.clear();
        fs::path fresh;
        {
            auto first = instance(standard);
            ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
            ASSERT_TRUE(first->listen());
            fresh = first->socketFile()->parent_path();
            EXPECT_NE(fresh, standard);
            struct stat info { };
            ASSERT_EQ(::lstat(fresh.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, ::getuid());
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            ASSERT_EQ(m_notices.size(), 1u);
            EXPECT_NE(m_notices[0].find(standard.string() + " is not a private folder of this user"), std::string::npos)
                << m_notices[0];
            EXPECT_NE(m_notices[0].find(fresh.string()), std::string::npos) << m_notices[0];
            EXPECT_TRUE(fs::is_empty(standard)) << "nothing is put into the stranger's folder";

            auto second = instance(standard);
            EXPECT_EQ(second->claim(), SingleInstance::Claim::later);
            int shown = 0;
            EXPECT_TRUE(asks(*second, *first, shown));
        }
        EXPECT_FALSE(fs::exists(fresh)) << "the fresh folder goes with its instance";
    }
}

// Whatever stands in the lock's place that this user cannot lock is moved aside (never waited
// for, never followed), and the start goes on with a fresh lock.
TEST_F(SingleInstanceTest, AnUnusableLockFileIsMovedAsideAndTheStartGoesOn)
{
    const auto lock = data() / "instance.lock";
    const auto elsewhere = m_root / "elsewhere";
    const std::vector<std::pair<const char*, std::function<void()>>> kinds {
        { "fifo", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); } },
        { "folder",
            [&] {
                fs::create_directory(lock);
                std::ofstream(lock / "inside") << "kept";
            } },
        { "link",
            [&] {
                std::ofstream(elsewhere) << "not ours to lock\n";
                fs::create_symlink(elsewhere, lock);
            } },
        { "mode 000",
            [&] {
                std::ofstream(lock) << "/somewhere/instance-1.socket\n";
                ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
            } },
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        fs::remove_all(data());
        fs::create_directories(data());
        m_notices.clear();
        make();
        struct stat before { };
        ASSERT_EQ(::lstat(lock.c_str(), &before), 0);

        auto first = instance(runtime());
        EXPECT_EQ(first->claim(), SingleInstance::Claim::first);
        ASSERT_EQ(m_notices.size(), 1u);
        const auto prefix = "The instance lock " + lock.string() + " ";
        EXPECT_TRUE(m_notices[0].starts_with(prefix)) << m_notices[0];
        const auto moved = m_notices[0].rfind("; it was moved to ");
        ASSERT_NE(moved, std::string::npos) << m_notices[0];
        const fs::path aside = m_notices[0].substr(moved + 18, m_notices[0].size() - moved - 19);
        EXPECT_TRUE(aside.filename().string().starts_with("instance.lock.unreadable-")) << aside;
        struct stat after { };
        ASSERT_EQ(::lstat(aside.c_str(), &after), 0) << aside;
        EXPECT_EQ(after.st_ino, before.st_ino) << "the very thing that stood there";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(fs::file_size(elsewhere), 17u) << "a link's target is never touched";
        }

        auto second = instance(runtime());
        EXPECT_EQ(second->claim(), SingleInstance::Claim::later);
        fs::remove(elsewhere);
    }
}

int openDescriptors()
{
    return int(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A script of the same user opens hundreds of connections that never say their request (two bytes
// of five) and holds them. The server keeps only a few at a time, each briefly, and whatever it
// runs out of it never closes its own socket: a later start is still answered while they are held.
TEST_F(SingleInstanceTest, HundredsOfSlowConnectionsNeverShutTheDoorOnALaterStart)
{
    fs::create_directories(runtime().parent_path());
    auto first = instance(runtime());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    ASSERT_TRUE(first->listen());
    // Little room for descriptors, so a server that held every connection would run out.
    rlimit former {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &former), 0);
    const int before = openDescriptors();
    rlimit narrow = former;
    narrow.rlim_cur = rlim_t(before + 150);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &narrow), 0);

    QProcess holder;
    holder.start("/usr/bin/python3",
        { "-c",
            "import resource, socket, sys, time\n"
            "hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]\n"
            "resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))\n"
            "held = []\n"
            "for _ in range(400):\n"
            "    s = socket.socket(socket.AF_UNIX)\n"
            "    try:\n"
            "        s.connect(sys.argv[1]); s.send(b'sh'); held.append(s)\n"
            "    except OSError:\n"
            "        s.close()\n"
            "print(len(held), flush=True)\n"
            "time.sleep(60)\n",
            QString::fromStdString(first->socketFile()->string()) });
    int peak = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!holder.canReadLine() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        peak = std::max(peak, openDescriptors() - before);
    }
    ASSERT_TRUE(holder.canReadLine()) << holder.readAllStandardError().toStdString();
    EXPECT_EQ(holder.readLine().trimmed().toInt(), 400) << "every connection was taken";
    EXPECT_LE(peak, 20) << "descriptors held for peers at once";

    auto second = instance(runtime());
    EXPECT_EQ(second->claim(), SingleInstance::Claim::later);
    int shown = 0;
    EXPECT_TRUE(asks(*second, *first, shown));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(fs::is_socket(*first->socketFile()));

    holder.kill();
    holder.waitForFinished();
    ::setrlimit(RLIMIT_NOFILE, &former);
}

// Counts the children an object holds now, and the most it held at once.
class ChildCount : public QObject {
public:
    explicit ChildCount(QObject& watched)
        : m_now(int(watched.children().size()))
        , m_peak(m_now)
    {
        watched.installEventFilter(this);
    }
    int now() const { return m_now; }
    int peak() const { return m_peak; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            m_peak = std::max(m_peak, ++m_now);
        else if (event->type() == QEvent::ChildRemoved)
            --m_now;
        return false;
    }

private:
    int m_now;
    int m_peak;
};

// Clients of the same user connect and close as fast as they can. The server holds no connection
// that is gone already and goes back to its event loop after a few, so the peers it holds at once
// stay a handful, and a later start is answered while the storm lasts.
TEST_F(SingleInstanceTest, AStormOfShortConnectionsHoldsFewPeersAndALaterStartGetsThrough)
{
    fs::create_directories(runtime().parent_path());
    auto first = instance(runtime());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    ASSERT_TRUE(first->listen());
    const ChildCount held(*first);
    const auto path = *first->socketFile();

    std::atomic<bool> stop = false;
    std::atomic<int> made = 0;
    const auto storm = [&] {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        const auto end = std::chrono::steady_clock::now() + 60s;
        for (int count = 0; count < 500'000 && !stop && std::chrono::steady_clock::now() < end; ++count) {
            const FileDescriptor client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                ++made;
        }
    };
    std::vector<std::thread> clients;
    for (int i = 0; i < 2; ++i)
        clients.emplace_back(storm);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (made < 10'000 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const int before = made;
    auto second = instance(runtime());
    const auto claim = second->claim();
    int shown = 0;
    const bool answered = asks(*second, *first, shown);
    const int during = made - before;
    stop = true;
    for (auto& client : clients)
        client.join();

    EXPECT_GE(before, 10'000) << "the storm was under way";
    EXPECT_EQ(claim, SingleInstance::Claim::later);
    EXPECT_TRUE(answered);
    EXPECT_EQ(shown, 1);
    EXPECT_GT(during, 0) << "the storm went on while the later start asked";
    EXPECT_LE(held.peak(), 40) << "peers held at once, of " << made << " connections";
}

} // namespace
