/*
 * Checks when a cache of socket owners looks through the process table again, how much it reads
 * when it does, and how processes are named. The first tests use real sockets of this process and
 * of forked children, while the fixture tests build a fake process tree whose pids are known, so
 * that exact counts can be expected. Time is passed to resolve() as an argument, so a scan grows
 * old without sleeping. The cache's counters add up over its life and count a partial search as a
 * scan too, so tests compare them with a value taken before the call. The last SocketOwnerMap
 * tests feed name files to the static lookups.
 */
#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "MeterCore/MeterError.h"
#include "Platform/Linux/SocketOwnerCache.h"
#include "Platform/Linux/SocketOwnerMap.h"
#include "Platform/Linux/tests/FakeProcTree.h"
#include "Platform/Linux/tests/LoopbackConnection.h"

using namespace tallyvane;

namespace {

// A child process that keeps the descriptors it inherited until it is told to exit.
class HoldingChild {
public:
    // Sockets must be open before this runs: the child holds what was open at the fork and nothing
    // opened later.
    HoldingChild()
    {
        int release[2];
        if (::pipe(release) != 0)
            throw std::runtime_error("pipe failed");
        // The child gets a copy of the descriptor table, so a socket the parent closes afterwards
        // still exists, with the child as its holder.
        m_pid = ::fork();
        if (m_pid < 0)
            throw std::runtime_error("fork failed");
        if (m_pid == 0) {
            // The child has to close its own copy of the write end first. A pipe reports its end
            // only when no write end is left open, so with that copy the read below would never
            // return.
            char byte = 0;
            ::close(release[1]);
            // Blocks until the parent closes its end. The result does not matter, as end of file
            // and an error both lead to _exit, which skips the exit handlers and destructors
            // copied from the test program.
            [[maybe_unused]] const auto got = ::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(release[0]);
        m_release = release[1];
    }
    // Also runs when a test leaves early on a failed ASSERT, so no child is left waiting on its
    // pipe.
    ~HoldingChild() { exit(); }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    pid_t pid() const { return m_pid; }

    // Returns once the child is gone.
    void exit()
    {
        // A negative descriptor means the child was already released and reaped, which makes the
        // destructor harmless after an explicit exit().
        if (m_release < 0)
            return;
        ::close(m_release);
        // The close above ends the child's read. Waiting for it then matters as much: an unreaped
        // child stays in /proc as a zombie, and its pid could still look alive to the cache.
        m_release = -1;
        ::waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid = -1;
    // Write end of the pipe; -1 before the constructor has finished and again once the child is
    // released.
    int m_release = -1;
};

} // namespace

TEST(SocketOwnerCache, ScansOnlyWhenSomethingChanged)
{
    LoopbackConnection first;
    SocketOwnerCache cache;
    // All later times are offsets from this one, so the age of a scan is under the test's control.
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<std::uint64_t> known = { first.clientInode(), first.serverInode(), 1 /* nobody's */ };

    auto owners = cache.resolve(known, {}, t0);
    EXPECT_EQ(cache.scans(), 1u);
    EXPECT_EQ(owners.ownerOfInode.at(first.clientInode()), ::getpid());
    EXPECT_FALSE(owners.ownerOfInode.contains(1));

    // Inode 1 had no owner in the first scan and is asked for again here, so this also shows that
    // a fruitless lookup is remembered.
    owners = cache.resolve(known, {}, t0 + std::chrono::seconds(1));
    EXPECT_EQ(cache.scans(), 1u) << "same sockets, same owners: no scan";
    EXPECT_EQ(owners.ownerOfInode.at(first.serverInode()), ::getpid());
    EXPECT_TRUE(owners.livePids.contains(::getpid()));

    LoopbackConnection second;
    // The scan is a second or two old and the first inode is known; the unknown inode alone causes
    // this scan.
    owners = cache.resolve({ first.clientInode(), second.clientInode() }, {}, t0 + std::chrono::seconds(2));
    EXPECT_EQ(cache.scans(), 2u) << "a socket never seen before";
    EXPECT_EQ(owners.ownerOfInode.at(second.clientInode()), ::getpid());

    cache.resolve({ first.clientInode() }, {}, t0 + std::chrono::seconds(3));
    EXPECT_EQ(cache.scans(), 2u);
    // Exactly kMaxAge after the scan at t0 + 2, and later still for the one at t0. The inode is
    // known and its owner alive, so age is the sole reason to scan.
    cache.resolve({ first.clientInode() }, {}, t0 + std::chrono::seconds(2) + SocketOwnerCache::kMaxAge);
    EXPECT_EQ(cache.scans(), 3u) << "an old scan is renewed";
    // This time lies before the previous scan, so the age would come out negative and could never
    // reach the limit.
    cache.resolve({ first.clientInode() }, {}, t0);
    EXPECT_EQ(cache.scans(), 4u) << "a steady clock that went back is not trusted";
}

TEST(SocketOwnerCache, AnEmptySocketTableReadsNoDescriptorHoweverOldTheScan)
{
    SocketOwnerCache cache;
    const auto t0 = std::chrono::steady_clock::now();
    cache.resolve({}, {}, t0);
    // Well past the age limit, yet with no inode to resolve there is nothing a scan could find.
    cache.resolve({}, {}, t0 + 3 * SocketOwnerCache::kMaxAge);
    EXPECT_EQ(cache.scans(), 0u);
    EXPECT_EQ(cache.processesRead(), 0u);

    // The first socket after it is looked for as any new one.
    LoopbackConnection connection;
    const auto owners = cache.resolve({ connection.clientInode() }, {}, t0 + 4 * SocketOwnerCache::kMaxAge);
    EXPECT_EQ(owners.ownerOfInode.at(connection.clientInode()), ::getpid());
}

TEST(SocketOwnerCache, AnOwnerThatExitedTriggersAScan)
{
    LoopbackConnection connection;
    const std::vector<std::uint64_t> inodes = { connection.clientInode(), connection.serverInode() };
    // Forked while the connection is open, so that the child inherits both ends.
    HoldingChild child;
    connection.close(); // now only the child holds them

    SocketOwnerCache cache;
    const auto t0 = std::chrono::steady_clock::now();
    auto owners = cache.resolve(inodes, {}, t0);
    ASSERT_TRUE(owners.ownerOfInode.contains(inodes[0]));
    EXPECT_EQ(owners.ownerOfInode.at(inodes[0]), child.pid());

    child.exit();
    // The inodes are known and the scan is one second old, so the dead owner is what forces the
    // scan. Nobody holds the sockets now, and they drop out of the result.
    owners = cache.resolve(inodes, {}, t0 + std::chrono::seconds(1));
    EXPECT_EQ(cache.scans(), 2u);
    EXPECT_FALSE(owners.ownerOfInode.contains(inodes[0]));
}

TEST(SocketOwnerCache, ANewConnectionIsFoundInTheProcessesAlreadyHoldingSockets)
{
    LoopbackConnection first;
    SocketOwnerCache cache;
    const auto t0 = std::chrono::steady_clock::now();
    cache.resolve({ first.clientInode(), first.serverInode() }, {}, t0);
    ASSERT_EQ(cache.scans(), 1u);
    // Covers every process the first scan read, a number that depends on the machine, so the
    // search below is measured as a difference.
    const auto readByFullScan = cache.processesRead();

    LoopbackConnection second;
    const std::vector<std::uint64_t> inodes
        = { first.clientInode(), first.serverInode(), second.clientInode(), second.serverInode() };
    auto owners = cache.resolve(inodes, {}, t0 + std::chrono::seconds(1));
    EXPECT_EQ(cache.scans(), 2u);
    EXPECT_EQ(cache.processesRead() - readByFullScan, 1u) << "only this process, the one holder, is read";
    EXPECT_EQ(owners.ownerOfInode.at(second.clientInode()), ::getpid());
    EXPECT_EQ(owners.ownerOfInode.at(second.serverInode()), ::getpid());
    EXPECT_EQ(owners.ownerOfInode.at(first.clientInode()), ::getpid());

    owners = cache.resolve(inodes, {}, t0 + std::chrono::seconds(2));
    EXPECT_EQ(cache.scans(), 2u) << "found once, known from then on";
    EXPECT_EQ(owners.ownerOfInode.size(), 4u);
}

TEST(SocketOwnerCache, ANewConnectionOfAnotherProcessIsFoundInTheRest)
{
    LoopbackConnection first;
    SocketOwnerCache cache;
    const auto t0 = std::chrono::steady_clock::now();
    cache.resolve({ first.clientInode(), first.serverInode() }, {}, t0);

    LoopbackConnection childs;
    const auto childsInode = childs.clientInode();
    const std::vector<std::uint64_t> inodes = { first.clientInode(), childsInode };
    // The fork comes after both connections are opened, so the child holds the first one too. That
    // one must stay with this process, which the last expectation checks.
    HoldingChild child;
    childs.close(); // now only the child holds it

    const auto before = cache.processesRead();
    const auto owners = cache.resolve(inodes, {}, t0 + std::chrono::seconds(1));
    EXPECT_EQ(cache.scans(), 2u);
    // This process is read first as the known holder, without success. How many others come before
    // the child depends on the machine, so just a lower bound can be expected.
    EXPECT_GT(cache.processesRead() - before, 1u) << "this process first, then the others";
    ASSERT_TRUE(owners.ownerOfInode.contains(childsInode));
    EXPECT_EQ(owners.ownerOfInode.at(childsInode), child.pid());
    EXPECT_EQ(owners.ownerOfInode.at(first.clientInode()), ::getpid());
}

TEST(SocketOwnerCache, ANewSocketNobodyHereHoldsIsLookedForOnce)
{
    LoopbackConnection first;
    SocketOwnerCache cache;
    const auto t0 = std::chrono::steady_clock::now();
    cache.resolve({ first.clientInode() }, {}, t0);

    const auto before = cache.processesRead();
    const std::vector<std::uint64_t> inodes = { first.clientInode(), 1 /* nobody's */ };
    auto owners = cache.resolve(inodes, {}, t0 + std::chrono::seconds(1));
    EXPECT_EQ(cache.scans(), 2u);
    // The known holder is read in the first round and must not be read again with the rest, or the
    // count would exceed the number of live processes.
    EXPECT_EQ(cache.processesRead() - before, owners.livePids.size()) << "every process, each once";
    EXPECT_FALSE(owners.ownerOfInode.contains(1));
    EXPECT_EQ(owners.ownerOfInode.at(first.clientInode()), ::getpid());

    owners = cache.resolve(inodes, {}, t0 + std::chrono::seconds(2));
    EXPECT_EQ(cache.scans(), 2u) << "remembered as another user's";
}

namespace {

// Processes 10 to 50 of a fake /proc; 20 and 40 hold the sockets 200 and 400 at the first pass.
class SocketOwnerSearch : public ::testing::Test {
protected:
    // Each test starts from here with one scan and 5 processes read, figures the tests use
    // directly as their base.
    void SetUp() override
    {
        for (const std::int64_t pid : { 10, 20, 30, 40, 50 })
            tree.addProcess(pid);
        // With no descriptor given, socket 200 sits on descriptor 200; later tests rely on this
        // when they free or reuse a number.
        tree.addSocket(20, 200);
        tree.addSocket(40, 400);
        const auto owners = cache.resolve(known, {}, t0);
        ASSERT_EQ(cache.processesRead(), 5u);
        ASSERT_EQ(owners.ownerOfInode, (std::unordered_map<std::uint64_t, std::int64_t> { { 200, 20 }, { 400, 40 } }));
    }
    static std::chrono::steady_clock::time_point later(int seconds) { return t0 + std::chrono::seconds(seconds); }

    static inline const auto t0 = std::chrono::steady_clock::now();
    const std::vector<std::uint64_t> known = { 200, 400 };
    FakeProcTree tree;
    // Has to stay below the tree, because members are built in the order they are declared and
    // this one needs the tree's path.
    SocketOwnerCache cache { tree.path() };
};

} // namespace

TEST_F(SocketOwnerSearch, HoldersAreReadFirstAndTheSearchStopsOnceAllAreFound)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, std::uint64_t>> opened; // pid, socket
        std::size_t read; // processes read by the search, holders 20 and 40 first, then 10, 30, 50
    };
    // The cases share one cache and run in order. A socket of 40 costs 2 reads, 20 in vain and
    // then 40; one of 10 costs 3, after both holders. From then on 10 is a holder as well, but 50
    // still comes last, hence 5.
    const Case cases[] = {
        { "by the first holder", { { 20, 901 } }, 1 },
        { "by the second holder", { { 40, 902 } }, 2 },
        { "by both holders", { { 20, 903 }, { 40, 904 } }, 2 },
        { "twice by one holder", { { 40, 908 }, { 40, 909 } }, 2 },
        { "by a process without sockets", { { 10, 905 } }, 3 },
        { "by a holder and the last process", { { 20, 906 }, { 50, 907 } }, 5 },
    };
    // Grows from case to case, so sockets found earlier are asked for again as known ones and just
    // the newly opened ones call for a search.
    auto inodes = known;
    // The clock moves one second per case and has to stay under kMaxAge: a full scan reads 5
    // processes and would spoil the smaller counts.
    for (int second = 1; const auto& test : cases) {
        SCOPED_TRACE(test.what);
        for (const auto& [pid, inode] : test.opened) {
            tree.addSocket(pid, inode);
            inodes.push_back(inode);
        }
        const auto scans = cache.scans();
        const auto before = cache.processesRead();
        const auto owners = cache.resolve(inodes, {}, later(second++));
        EXPECT_EQ(cache.scans(), scans + 1);
        EXPECT_EQ(cache.processesRead() - before, test.read);
        for (const auto& [pid, inode] : test.opened) {
            ASSERT_TRUE(owners.ownerOfInode.contains(inode));
            EXPECT_EQ(owners.ownerOfInode.at(inode), pid);
        }
        // A search adds to what is known and must not lose owners found before it.
        EXPECT_EQ(owners.ownerOfInode.at(400), 40);
    }
}

TEST_F(SocketOwnerSearch, AKnownDescriptorReusedForANewSocketIsReadInTheEnd)
{
    // Socket 400 moved to descriptor 401 of its holder; its old descriptor now holds socket 910.
    tree.addSocket(40, 400, 401);
    // Descriptor 400 was seen holding socket 400, so a search that skips known descriptors misses
    // the change. It reads 401, finds the old socket there, and has to come back to 400 for socket
    // 910.
    tree.addSocket(40, 910, 400);
    // Socket 400 is still asked for, so nothing marks its old descriptor as freed. Returning to
    // the known descriptors does not count a process twice: the total stays at 5.
    const auto owners = cache.resolve({ 200, 400, 910 }, {}, later(1));
    EXPECT_EQ(cache.processesRead() - 5, 5u) << "what is new everywhere, then the known descriptors";
    ASSERT_TRUE(owners.ownerOfInode.contains(910));
    EXPECT_EQ(owners.ownerOfInode.at(910), 40);
    EXPECT_EQ(owners.ownerOfInode.at(400), 40);

    // A socket on a descriptor not seen before is found in the holders at once.
    tree.addSocket(40, 911);
    const auto before = cache.processesRead();
    EXPECT_EQ(cache.resolve({ 200, 400, 910, 911 }, {}, later(2)).ownerOfInode.at(911), 40);
    // Process 20 in vain, then 40, whose descriptor 911 is new.
    EXPECT_EQ(cache.processesRead() - before, 2u);
}

TEST_F(SocketOwnerSearch, ASharedSocketGoesToTheSameOwnerInTheSearchAndInAFullScan)
{
    // Socket 920 is held by 10, which held no socket, and by the holder 40.
    tree.addSocket(10, 920);
    tree.addSocket(40, 920);
    const std::vector<std::uint64_t> inodes = { 200, 400, 920 };
    auto owners = cache.resolve(inodes, {}, later(1));
    ASSERT_EQ(cache.scans(), 2u);
    EXPECT_EQ(owners.ownerOfInode.at(920), 40) << "the search reads the holders first";
    // Exactly kMaxAge after the scan in SetUp, so the limit itself counts as old, and the search
    // at one second did not restart the age.
    owners = cache.resolve(inodes, {}, later(0) + SocketOwnerCache::kMaxAge);
    ASSERT_EQ(cache.scans(), 3u);
    EXPECT_EQ(owners.ownerOfInode.at(920), 40) << "so does the full scan's choice";

    // Without any holder yet, the lowest pid.
    SocketOwnerCache fresh { tree.path() };
    // A new cache knows no holders, so between 10 and 40 the lower pid wins. The older cache
    // prefers 40 because it already held socket 400.
    EXPECT_EQ(fresh.resolve(inodes, {}, later(0)).ownerOfInode.at(920), 10);
}

TEST_F(SocketOwnerSearch, ASocketFoundNowhereIsRememberedAsUnowned)
{
    const std::vector<std::uint64_t> inodes = { 200, 400, 999 };
    auto owners = cache.resolve(inodes, {}, later(1));
    EXPECT_EQ(cache.processesRead(), 10u) << "the full scan, then every process once";
    EXPECT_FALSE(owners.ownerOfInode.contains(999));
    // Without a record that 999 has no owner, it would look new here and every pass would search
    // all five processes again.
    owners = cache.resolve(inodes, {}, later(2));
    EXPECT_EQ(cache.scans(), 2u);
    EXPECT_EQ(owners.ownerOfInode.size(), 2u);
}

TEST_F(SocketOwnerSearch, AnExitedOwnerOrAnOldScanStillReadsEverything)
{
    // Socket 400 handed to 30 while 40 still runs: the cache keeps 40 until the scan is renewed.
    tree.addSocket(30, 400);
    tree.removeSocket(40, 400);
    // Both inodes are known and 40 is still alive, so nothing hints at the handover. A wrong owner
    // can last until the age limit.
    auto owners = cache.resolve(known, {}, later(1));
    EXPECT_EQ(cache.scans(), 1u);
    EXPECT_EQ(owners.ownerOfInode.at(400), 40);
    owners = cache.resolve(known, {}, later(0) + SocketOwnerCache::kMaxAge);
    EXPECT_EQ(cache.scans(), 2u);
    EXPECT_EQ(cache.processesRead(), 10u);
    EXPECT_EQ(owners.ownerOfInode.at(400), 30);

    // Its holder exits after handing socket 200 to 50, with a new socket 300 alongside.
    tree.addSocket(50, 200);
    tree.removeProcess(20);
    tree.addSocket(10, 300);
    // The new socket alone would call for a search, but the dead owner 20 asks for a full scan: 10
    // processes read so far plus 10, 30, 40 and 50 make 14. For the exit to be the cause, this
    // time must not precede the last scan nor lie kMaxAge after it.
    owners = cache.resolve({ 200, 300, 400 }, {}, later(11));
    EXPECT_EQ(cache.scans(), 3u);
    EXPECT_EQ(cache.processesRead(), 14u) << "a full scan of the four left";
    EXPECT_EQ(owners.ownerOfInode,
        (std::unordered_map<std::uint64_t, std::int64_t> { { 200, 50 }, { 300, 10 }, { 400, 30 } }));
    EXPECT_FALSE(owners.livePids.contains(20));
}

TEST_F(SocketOwnerSearch, ACancelledSearchLeavesTheCacheAsItWas)
{
    tree.addSocket(30, 300);
    const std::vector<std::uint64_t> inodes = { 200, 400, 300 };
    std::stop_source stop;
    // Stopped before the call, so the token is already set when resolve() first looks at it.
    stop.request_stop();
    EXPECT_THROW(cache.resolve(inodes, stop.get_token(), later(1)), Cancelled);
    EXPECT_EQ(cache.scans(), 1u);
    // Had the broken-off search stored its result, socket 300 would now count as known without an
    // owner, and this call would neither scan nor find 30.
    const auto owners = cache.resolve(inodes, {}, later(2));
    EXPECT_EQ(cache.scans(), 2u);
    EXPECT_EQ(owners.ownerOfInode.at(300), 30) << "not taken for another user's";
}

TEST(SocketOwnerMap, ProcessNamesAreValidUtf8)
{
    struct Case {
        std::string comm;
        std::string name;
    };
    // The second name is seven two-byte characters and the first byte of an eighth, 15 bytes in
    // all; the lone byte must become the replacement character EF BF BD. The third literal is
    // split so that the b is not read as part of the hex escape.
    const Case cases[] = {
        { "curl\n", "curl" },
        { "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\n",
            "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xEF\xBF\xBD" }, // cut inside a character
        { "a\xFF"
          "b\n",
            "a\xEF\xBF\xBD"
            "b" },
        { "", "" },
    };
    FakeProcTree tree;
    for (const auto& c : cases) {
        tree.addProcess(7);
        std::ofstream(tree.path() / "7" / "comm", std::ios::binary) << c.comm;
        const auto name = SocketOwnerMap::kernelName(7, tree.path());
        EXPECT_EQ(name, c.name) << c.comm;
        // The JSON library throws by default when it writes a string that is not valid UTF-8, so
        // one bad name would cost the whole document.
        EXPECT_NO_THROW((void)nlohmann::json(name).dump()) << c.comm;
        tree.removeProcess(7);
    }
}

// Traffic is credited under the whole name: the kernel's is cut at 15 bytes ("gnome-terminal-")
// or set by the program itself ("Isolated Web Co" of a browser's content process).
TEST(SocketOwnerMap, ProcessNamesAreWhole)
{
    FakeProcTree tree;
    // A null exe leaves the process without a link, and an empty cmdline leaves that file
    // unwritten. The link's target need not exist on the machine, as the path it holds is what
    // gets read.
    const auto process = [&](std::int64_t pid, const std::string& comm, const char* exe, const std::string& cmdline) {
        tree.addProcess(pid);
        tree.setFile(pid, "comm", comm + "\n");
        if (exe)
            std::filesystem::create_symlink(exe, tree.path() / std::to_string(pid) / "exe");
        if (!cmdline.empty())
            tree.setFile(pid, "cmdline", cmdline);
    };
    process(10, "gnome-terminal-", "/usr/libexec/gnome-terminal-server", "");
    // The length is spelled out because arguments are separated by NUL bytes, at which a plain
    // literal would end: 24 bytes of path, 12 of option and two NULs make 38.
    process(
        11, "Isolated Web Co", "/usr/lib/firefox/firefox", std::string("/usr/lib/firefox/firefox\0-contentproc\0", 38));
    // Another user's: its exe link cannot be read, its command line can.
    process(12, "Isolated Web Co", nullptr, std::string("/usr/lib/firefox/firefox\0-contentproc\0", 38));
    // Neither link nor command line, as with a kernel thread, so the kernel's name is used whole,
    // slash included.
    process(13, "kworker/0:1", nullptr, "");
    const std::pair<std::int64_t, const char*> cases[] = {
        { 10, "gnome-terminal-server" },
        { 11, "firefox" },
        { 12, "firefox" },
        { 13, "kworker/0:1" },
        { 99, "" },
    };
    // None of these is a WebKit helper, so the credited name has to equal the process's own.
    for (const auto& [pid, name] : cases) {
        EXPECT_EQ(SocketOwnerMap::processName(pid, tree.path()), name) << pid;
        EXPECT_EQ(SocketOwnerMap::creditedName(pid, tree.path()), name) << pid;
    }
}

// WebKit's helpers move their application's traffic: it is credited under the name of the
// process that started them, through a chain of helpers if need be.
TEST(SocketOwnerMap, WebKitHelpersCarryTheNameOfTheirApplication)
{
    FakeProcTree tree;
    // The parent's pid is the fourth field of stat, after the state. No exe or cmdline is written,
    // so helpers must be recognised by the kernel's name, cut at 15 bytes.
    const auto process = [&](std::int64_t pid, std::int64_t ppid, const std::string& comm) {
        tree.addProcess(pid);
        tree.setFile(pid, "comm", comm + "\n");
        tree.setFile(
            pid, "stat", fmt::format("{} ({}) S {} 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 100 0 0", pid, comm, ppid));
    };
    process(40, 1, "epiphany");
    process(41, 40, "WebKitNetworkPr");
    process(42, 40, "WebKitWebProces");
    process(43, 42, "WebKitWebProces");
    process(50, 1, "WebKitWebProces");
    process(60, 40, "curl");
    // Process 43 leads to 42, itself a helper, and from there to 40. Process 60 has the same
    // parent as 41 but is no helper, so it keeps its own name.
    const struct {
        std::int64_t pid;
        const char* name;
    } cases[] = {
        { 41, "epiphany" },
        { 42, "epiphany" },
        { 43, "epiphany" },
        { 50, "WebKitWebProces" }, // started by process 1: no application to credit
        { 60, "curl" },
        { 40, "epiphany" },
        { 99, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SocketOwnerMap::creditedName(c.pid, tree.path()), c.name) << c.pid;
}

// Sockets closed and new ones opened between two passes: the new ones take the closed ones'
// descriptor numbers, and only those are read, without listing the holder's descriptors.
TEST_F(SocketOwnerSearch, ANewSocketOnAFreedDescriptorIsFoundWithoutAListing)
{
    // Fifty more sockets, 9,100 to 9,149, make a listing of process 20 cost far more than the 2
    // reads expected below.
    for (int fd = 100; fd < 150; ++fd)
        tree.addSocket(20, 9'000 + std::uint64_t(fd), fd);
    std::vector<std::uint64_t> inodes = known;
    for (int fd = 100; fd < 150; ++fd)
        inodes.push_back(9'000 + std::uint64_t(fd));
    // This pass lets the cache learn which descriptor holds which socket, without which a freed
    // number could not be recognised.
    cache.resolve(inodes, {}, later(1));
    const auto before = cache.descriptorsRead();

    // Sockets 200 (fd 200) and 9,100 (fd 100) close; 500 and 600 open on their numbers.
    tree.removeSocket(20, 200);
    tree.addSocket(20, 500, 200);
    tree.addSocket(20, 600, 100);
    // The closed sockets must leave the list: their absence from it is what tells the cache that
    // descriptors 200 and 100 are free to have been taken again.
    inodes.erase(std::remove(inodes.begin(), inodes.end(), 200), inodes.end());
    inodes.erase(std::remove(inodes.begin(), inodes.end(), 9'100), inodes.end());
    inodes.push_back(500);
    inodes.push_back(600);
    const auto& owners = cache.resolve(inodes, {}, later(2));
    EXPECT_EQ(owners.ownerOfInode.at(500), 20);
    EXPECT_EQ(owners.ownerOfInode.at(600), 20);
    EXPECT_EQ(cache.descriptorsRead() - before, 2u) << "the two freed numbers, without listing the descriptors of 20";

    // A new socket on a number never used before is still found, by the search that lists.
    tree.addSocket(40, 700, 77);
    // No known socket has gone this time, so there is no freed number to try, and descriptor 77
    // turns up only by listing.
    inodes.push_back(700);
    EXPECT_EQ(cache.resolve(inodes, {}, later(3)).ownerOfInode.at(700), 40);
}
