#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MeterCore/FileDescriptor.h"
#include "Platform/Linux/ProcTableSource.h"
#include "Platform/Linux/tests/PidNamespace.h"

using namespace tallyvane;

namespace {

// A forked child that takes one step each time the test says so, and reports it done.
class SteppingChild {
public:
    using Step = void (*)(int index);

    explicit SteppingChild(Step takeStep)
    {
        int go[2];
        int done[2];
        if (::pipe(go) != 0 || ::pipe(done) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            char byte = 0;
            for (int index = 0; ::read(go[0], &byte, 1) == 1; ++index) {
                takeStep(index);
                (void)!::write(done[1], "x", 1);
            }
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(done[1]);
        m_go.reset(go[1]);
        m_done.reset(done[0]);
    }
    ~SteppingChild()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool step()
    {
        char byte = 0;
        return ::write(m_go.get(), "x", 1) == 1 && ::read(m_done.get(), &byte, 1) == 1;
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    FileDescriptor m_go;
    FileDescriptor m_done;
};

// How many /proc/<pid> folders and stat and statm files this process has open.
int openStatFiles()
{
    static const std::regex stat(R"(/proc/\d+(/statm?)?)");
    int count = 0;
    for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        count += std::regex_match(std::filesystem::read_symlink(link.path(), error).string(), stat) ? 1 : 0;
    }
    return count;
}

// Lowers the soft limit of open files for the life of the object.
class FileLimit {
public:
    explicit FileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        m_set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool set() const { return m_set; }

private:
    struct rlimit m_saved { };
    bool m_set = false;
};

// A child named `name` that waits until killed; its pid once the name is set, or -1.
pid_t namedChild(const char* name)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_NAME, name);
        (void)!::write(ready[1], "x", 1);
        while (true)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool named = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return named ? pid : -1;
}

void endChild(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Run as pid 1 of a PID namespace with its folder at `proc`: reads a child, ends it, hands its
// pid to a new child and reads that. 0 when the new child is read; see the test for the rest.
int readsTheNewProcessAtAReusedPid(const std::filesystem::path& proc)
{
    ProcTableSource source(proc);
    const pid_t first = namedChild("first");
    if (first < 0)
        return 20;
    const auto before = source.entry(first, true);
    if (!before || before->name != "first" || !source.times(first))
        return 21;
    endChild(first);
    // The namespace's next pid is the ended child's.
    const FileDescriptor last(::open((proc / "sys/kernel/ns_last_pid").c_str(), O_WRONLY | O_CLOEXEC));
    const auto previous = std::to_string(first - 1);
    if (last.get() < 0 || ::write(last.get(), previous.data(), previous.size()) != ssize_t(previous.size()))
        return 22;
    const pid_t second = namedChild("second");
    if (second != first) {
        endChild(second);
        return 23;
    }
    const auto times = source.times(second);
    const auto after = source.entry(second, true);
    endChild(second);
    if (!times || times->name != "second")
        return 24;
    if (!after || after->name != "second" || after->start < before->start || !after->resident)
        return 25;
    return 0;
}

} // namespace

// Inside a PID namespace of its own a pid can be handed out again at once: the reader, which keeps
// each process's folder and files open, reads the new process at that pid, not nothing and not
// the ended one's figures.
TEST(ProcTableSourceKeptFiles, ANewProcessAtAReusedPidIsReadAfresh)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a PID namespace with its own /proc needs root";
    const int status = runInPidNamespace(readsTheNewProcessAtAReusedPid);
    if (status == kNoPidNamespace)
        GTEST_SKIP() << "no PID namespaces here";
    EXPECT_EQ(status, 0) << "11: proc not mounted, 20: no child, 21: first child not read, 22: next pid "
                            "not set, 23: pid not handed out again, 24: times of the new child, 25: "
                            "entry of the new child";
}

// The owner of a process's folder is its effective user; with the stat file kept from the first
// look, each change still shows, and a changed owner has status read again.
TEST(ProcTableSourceKeptFiles, AChangeOfEffectiveUserShowsOnTheNextLook)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a child's user needs root";
    constexpr uid_t kNobody = 65534;
    SteppingChild child([](int index) {
        // The saved user stays root, so the child can take root back at the second step.
        if (::setresuid(uid_t(-1), index == 0 ? kNobody : 0, uid_t(-1)) != 0)
            ::_exit(1);
    });
    ASSERT_GT(child.pid(), 0);
    ProcTableSource source;
    ASSERT_TRUE(source.entry(child.pid(), true));
    const auto first = source.entry(child.pid(), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uid, 0u);
    ASSERT_GE(openStatFiles(), 1) << "the stat file is kept";

    for (const std::uint32_t user : { kNobody, 0u }) {
        ASSERT_TRUE(child.step());
        const auto plain = source.entry(child.pid(), false);
        const auto withMemory = source.entry(child.pid(), true);
        ASSERT_TRUE(plain);
        ASSERT_TRUE(withMemory);
        EXPECT_EQ(plain->uid, user) << "the folder's owner";
        EXPECT_EQ(withMemory->uid, user) << "status's effective user";
    }
}

// Each process's folder, stat and statm files stay open once read, together up to half the soft
// limit of open files, and are closed with the source.
TEST(ProcTableSourceKeptFiles, KeepsStatFilesWithinHalfTheSoftLimit)
{
    const int before = openStatFiles();
    std::array<SteppingChild, 4> children { SteppingChild([](int) {}), SteppingChild([](int) {}),
        SteppingChild([](int) {}), SteppingChild([](int) {}) };
    {
        ProcTableSource source;
        for (const auto& child : children)
            ASSERT_TRUE(source.entry(child.pid(), true));
        EXPECT_EQ(openStatFiles() - before, 3 * int(children.size()));
        for (const auto& child : children)
            EXPECT_TRUE(source.entry(child.pid(), false)) << "read again through them";
    }
    EXPECT_EQ(openStatFiles(), before);

    constexpr rlim_t kLimit = 16;
    std::optional<FileLimit> limit(std::in_place, kLimit);
    ASSERT_TRUE(limit->set());
    ProcTableSource small;
    limit.reset(); // the source took its budget at construction
    const auto listed = small.pids();
    std::size_t read = 0;
    for (const auto pid : listed)
        read += small.entry(pid, true) ? 1 : 0;
    ASSERT_GT(read, kLimit / 2);
    EXPECT_EQ(openStatFiles() - before, int(kLimit / 2));
}

// A real process that grows eightfold between two reads (well within one cycle, and long before
// status is read again) shows its new footprint at the second read. Sizes are kept small: touching
// pages is slow on a virtual machine (at 200 MB to 1.55 GB the reads gave 202 MB, then 1,552 MB).
TEST(ProcTableSourceKeptFiles, AGrowingProcessShowsItsFootprintAtTheNextRead)
{
    static constexpr std::size_t kMB = 1'000'000;
    // Mapped once, touched in two steps: no allocator call in the forked child.
    SteppingChild child([](int index) {
        static char* memory = nullptr;
        if (!memory)
            memory = static_cast<char*>(
                ::mmap(nullptr, 160 * kMB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (memory != MAP_FAILED)
            std::memset(memory, 1, index == 0 ? 20 * kMB : 160 * kMB);
    });
    ASSERT_GT(child.pid(), 0);
    ProcTableSource source;
    ASSERT_TRUE(child.step());
    const auto before = source.entry(child.pid(), true);
    ASSERT_TRUE(child.step());
    const auto after = source.entry(child.pid(), true);
    ASSERT_TRUE(before && after && before->footprint && after->footprint);
    // The growth, not the sizes: a sanitizer's shadow memory adds to the child's own baseline.
    EXPECT_GE(*before->footprint, 20 * kMB);
    EXPECT_GE(*after->footprint, *before->footprint + 120 * kMB);
    EXPECT_LT(*after->footprint, *before->footprint + 160 * kMB);
}
