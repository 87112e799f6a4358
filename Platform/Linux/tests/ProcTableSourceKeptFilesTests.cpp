#include <array>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MeterCore/FileDescriptor.h"
#include "Platform/Linux/ProcTableSource.h"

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

// This process's open descriptors on /proc/<pid> folders and /proc/<pid>/stat files.
struct ProcDescriptors {
    int folders = 0;
    int statFiles = 0;
};

ProcDescriptors procDescriptors()
{
    static const std::regex folder(R"(/proc/\d+)");
    static const std::regex stat(R"(/proc/\d+/stat)");
    ProcDescriptors counted;
    for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(link.path(), error).string();
        counted.folders += std::regex_match(target, folder) ? 1 : 0;
        counted.statFiles += std::regex_match(target, stat) ? 1 : 0;
    }
    return counted;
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

} // namespace

// The owner of a process's folder is its effective user; read through the descriptors kept from
// the first look, each change still shows, and a changed owner has status read again.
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
    ASSERT_GE(procDescriptors().folders, 1) << "the folder is kept";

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

// A process's folder is kept with its stat file only while every listed process could keep both
// within half the soft limit; stat files come first, and nothing is kept beyond the budget.
TEST(ProcTableSourceKeptFiles, KeepsFoldersOnlyWhileTheBudgetHoldsThemAll)
{
    const auto before = procDescriptors();
    std::array<SteppingChild, 4> children { SteppingChild([](int) {}), SteppingChild([](int) {}),
        SteppingChild([](int) {}), SteppingChild([](int) {}) };
    {
        ProcTableSource source;
        for (const auto& child : children)
            ASSERT_TRUE(source.entry(child.pid(), true));
        const auto kept = procDescriptors();
        EXPECT_EQ(kept.folders - before.folders, int(children.size()));
        EXPECT_EQ(kept.statFiles - before.statFiles, int(children.size()));
        for (const auto& child : children)
            EXPECT_TRUE(source.entry(child.pid(), false)) << "read again through them";
    }
    EXPECT_EQ(procDescriptors().statFiles, before.statFiles);

    constexpr rlim_t kLimit = 16;
    std::optional<FileLimit> limit(std::in_place, kLimit);
    ASSERT_TRUE(limit->set());
    ProcTableSource small;
    limit.reset(); // the source took its budget at construction
    const auto listed = small.pids();
    ASSERT_GT(listed.size(), kLimit / 4) << "more processes than the budget keeps in pairs";
    std::size_t read = 0;
    for (const auto pid : listed)
        read += small.entry(pid, true) ? 1 : 0;
    ASSERT_GT(read, kLimit / 2);
    const auto kept = procDescriptors();
    EXPECT_EQ(kept.folders, before.folders);
    EXPECT_EQ(kept.statFiles - before.statFiles, int(kLimit / 2));
}
