/*
 * Exercises AppFiles against real files: where folders lie, which modes they get, and how writing,
 * reading, setting aside and appending behave. Most cases put a file or folder in a chosen state,
 * call AppFiles, then read back contents, modes and folder entries with the helpers below.
 * failingAfter stands in for a full disk and ScopedUmask varies the process's umask. FIFOs, links
 * and folders take the place of files to show that they are refused or moved without blocking.
 */
#include <cerrno>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/tests/support/TemporaryHome.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

unsigned permissions(const fs::path& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits but keeps setuid, setgid and sticky, so an unexpected special bit
    // fails a comparison too.
    return info.st_mode & 07777;
}

std::string contents(const fs::path& path)
{
    // A file that cannot be opened reads as empty text, so comparing with a non-empty text also
    // proves that the file is there.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> folderEntries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    return entries;
}

// A write(2) that accepts `budget` bytes in total and then fails as a full disk would.
AppFiles::WriteFunction failingAfter(std::size_t budget)
{
    // The count is shared, so copies of the returned function draw on one budget.
    auto remaining = std::make_shared<std::size_t>(budget);
    return [remaining](int fd, const void* bytes, std::size_t count) -> ssize_t {
        if (*remaining == 0) {
            errno = ENOSPC;
            return -1;
        }
        // With 4,096 bytes left, a request for 10,000 is a short write of 4,096 and the next call
        // fails with ENOSPC. This covers both a writer's handling of short writes and its handling
        // of the error.
        const std::size_t chunk = std::min(count, *remaining);
        const ssize_t written = ::write(fd, bytes, chunk);
        if (written > 0)
            *remaining -= std::size_t(written);
        return written;
    };
}

// Sets the process's umask for its lifetime, and the former one back afterwards.
class ScopedUmask {
public:
    // umask can be read only by setting it, so the former mask is taken from the same call. It
    // belongs to the whole process, so files made by other threads meanwhile are affected too.
    explicit ScopedUmask(mode_t mask)
        : m_former(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_former); }
    // A copy would put the former mask back a second time, possibly in the middle of another
    // scope.
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_former;
};

} // namespace

class AppFilesTest : public TemporaryHome { };

// The steps build on each other's environment: an absolute XDG_DATA_HOME, then none, then a
// relative one, which must give the same place as none.
TEST_F(AppFilesTest, BaseFollowsXdgDataHomeAndHome)
{
    EXPECT_EQ(AppFiles::baseURL(), root() / "data" / "Skyloam");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(AppFiles::baseURL(), root() / "home" / ".local" / "share" / "Skyloam");
    ::setenv("XDG_DATA_HOME", "relative/path", 1); // not absolute: ignored, as XDG says
    EXPECT_EQ(AppFiles::baseURL(), root() / "home" / ".local" / "share" / "Skyloam");
    EXPECT_FALSE(fs::exists(AppFiles::baseURL())) << "the base location is never created by itself";
}

TEST_F(AppFilesTest, FolderCreatesEveryMissingLevelOwnerOnly)
{
    const auto claude = AppFiles::folder("models/claude");
    EXPECT_EQ(claude, AppFiles::baseURL() / "models" / "claude");
    for (const auto& path : { AppFiles::baseURL(), AppFiles::baseURL() / "models", claude })
        EXPECT_EQ(permissions(path), 0700u) << path;
    EXPECT_EQ(AppFiles::folder("models/claude"), claude);

    // 0750 differs from the 0700 given to new folders, so a second call that reset the mode would
    // show.
    fs::permissions(claude, fs::perms(0750));
    AppFiles::folder("models/claude");
    EXPECT_EQ(permissions(claude), 0750u) << "existing folders keep their permissions";
}

// An absolute path and one that climbs out by ".." are wrong arguments; a regular file where the
// folder should be is a file system error, hence the different exception.
TEST_F(AppFilesTest, FolderRefusesPathsOutsideTheBase)
{
    EXPECT_THROW(AppFiles::folder("/etc"), std::invalid_argument);
    EXPECT_THROW(AppFiles::folder("cache/../../escape"), std::invalid_argument);
    const auto cache = AppFiles::folder("cache");
    // The temporary stream is closed at the end of the statement, so the file exists before the
    // next call.
    std::ofstream(cache / "file") << "x";
    EXPECT_THROW(AppFiles::folder("cache/file"), fs::filesystem_error);
}

TEST_F(AppFilesTest, WriteReplacesAtomicallyWithOwnerOnlyPermissions)
{
    const auto file = AppFiles::folder("cache") / "state.json";
    std::ofstream(file) << "old";
    // The old file is made readable by others so that a mode carried over from it would be
    // noticed.
    fs::permissions(file, fs::perms(0644));
    AppFiles::write(nlohmann::json { { "a", 1 }, { "b", { 1.5, true } } }, file);
    EXPECT_EQ(contents(file), R"({"a":1,"b":[1.5,true]})");
    EXPECT_EQ(permissions(file), 0600u);
    EXPECT_EQ(folderEntries(file.parent_path()).size(), 1u) << "no temporary file is left behind";
}

TEST_F(AppFilesTest, PermissionsDoNotDependOnTheUmask)
{
    // The last two masks take write permission from the owner as well: 0700 under 0277 would come
    // out as 0500, and 0600 as 0400. A mode left to the umask would therefore fail here.
    for (const mode_t mask : { mode_t(0022), mode_t(0277), mode_t(0377) }) {
        SCOPED_TRACE(mask);
        // Each mask gets folders of its own, because existing folders keep their mode and would
        // hide the effect of the next mask.
        const auto folder = AppFiles::baseURL() / fmt::format("models-{:o}", mask) / "claude";
        const auto file = folder / "state.json";
        {
            // Ends before the checks, so the former umask is back even when the ASSERT leaves the
            // test early.
            const ScopedUmask scoped(mask);
            ASSERT_EQ(AppFiles::folder(fmt::format("models-{:o}/claude", mask)), folder);
            AppFiles::write(nlohmann::json { { "a", 1 } }, file);
        }
        EXPECT_EQ(permissions(folder.parent_path()), 0700u);
        EXPECT_EQ(permissions(folder), 0700u);
        EXPECT_EQ(permissions(file), 0600u);
    }
}

// A file the user chose keeps the mode of the file it replaces, a new one follows the umask; the
// program's own files are 0600 in every case.
TEST_F(AppFilesTest, DocumentsKeepTheReplacedModeOrFollowTheUmask)
{
    struct Case {
        // No value means that no file is there before the write.
        std::optional<mode_t> existing;
        mode_t mask;
        AppFiles::FileMode mode;
        mode_t expected;
    };
    // A new document gets 0666 less the mask: 0644 under 0022, 0640 under 0027 and 0600 under
    // 0077. In the first case the mask would give 0600, so 0644 proves that the replaced file's
    // mode wins.
    const std::vector<Case> cases {
        { 0644, 0077, AppFiles::FileMode::document, 0644 },
        { 0640, 0022, AppFiles::FileMode::document, 0640 },
        { 0600, 0022, AppFiles::FileMode::document, 0600 },
        { 0755, 0022, AppFiles::FileMode::document, 0755 },
        { std::nullopt, 0022, AppFiles::FileMode::document, 0644 },
        { std::nullopt, 0027, AppFiles::FileMode::document, 0640 },
        { std::nullopt, 0077, AppFiles::FileMode::document, 0600 },
        { 0644, 0022, AppFiles::FileMode::ownerOnly, 0600 },
        { std::nullopt, 0000, AppFiles::FileMode::ownerOnly, 0600 },
    };
    const auto folder = AppFiles::folder("exports");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const auto file = folder / fmt::format("export-{}.csv", i);
        if (c.existing) {
            std::ofstream(file) << "old";
            // Sets the exact mode whatever the umask is, before the case's own mask applies.
            fs::permissions(file, fs::perms(*c.existing));
        }
        {
            const ScopedUmask scoped(c.mask);
            AppFiles::writeBytes("new", file, {}, c.mode);
        }
        EXPECT_EQ(contents(file), "new");
        EXPECT_EQ(permissions(file), c.expected);
    }
    EXPECT_EQ(folderEntries(folder).size(), cases.size()) << "no temporary file is left behind";
}

TEST_F(AppFilesTest, FailedWriteAtAnyByteLeavesTheFormerFile)
{
    const auto file = AppFiles::folder("cache") / "state.json";
    std::ofstream(file) << "former contents";
    const std::string replacement(10'000, 'x');
    // Fails at the first byte, after one byte, part of the way through and one byte short of the
    // 10,000. Each round makes a new writer with a full budget.
    for (std::size_t budget : { std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(9'999) }) {
        EXPECT_THROW(AppFiles::writeBytes(replacement, file, failingAfter(budget)), std::system_error) << budget;
        EXPECT_EQ(contents(file), "former contents") << budget;
        EXPECT_EQ(folderEntries(file.parent_path()).size(), 1u) << "temporary file removed after " << budget;
    }
    // A budget of exactly the file's size must succeed, which shows that the failures above came
    // from the missing bytes and not from the replaced write function.
    AppFiles::writeBytes(replacement, file, failingAfter(10'000));
    EXPECT_EQ(contents(file), replacement);
}

TEST_F(AppFilesTest, NonFiniteNumberFailsBeforeTouchingTheFile)
{
    const auto file = AppFiles::folder("cache") / "state.json";
    std::ofstream(file) << "former";
    nlohmann::json document { { "value", std::numeric_limits<double>::quiet_NaN() } };
    // The NaN is refused while encoding, so the former contents must survive although no write
    // error occurs.
    EXPECT_THROW(AppFiles::write(document, file), JsonEncodingError);
    EXPECT_EQ(contents(file), "former");
}

TEST_F(AppFilesTest, WriteIntoAMissingFolderFails)
{
    // writeBytes does not create the parent folder; a caller gets it from AppFiles::folder first.
    EXPECT_THROW(AppFiles::writeBytes("x", root() / "missing" / "file"), std::system_error);
}

TEST_F(AppFilesTest, ReadBytesChecksTheSizeFirst)
{
    const auto file = AppFiles::folder("cache") / "blob";
    AppFiles::writeBytes("0123456789", file);
    // The limit is inclusive: ten bytes pass under a limit of 10 and give no value under 9.
    EXPECT_EQ(AppFiles::readBytes(file, 10), "0123456789");
    EXPECT_FALSE(AppFiles::readBytes(file, 9));
    EXPECT_FALSE(AppFiles::readBytes(root() / "nothing", 100));
    EXPECT_FALSE(AppFiles::readBytes(file.parent_path(), 100)) << "a folder is not a file";
}

TEST_F(AppFilesTest, ReadBytesRefusesAFifoWithoutWaitingForAWriter)
{
    const auto fifo = AppFiles::folder("cache") / "http-weather.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // An ordinary blocking open for reading would wait here until a writer came, so a regression
    // shows as a test that hangs.
    EXPECT_FALSE(AppFiles::readBytes(fifo, 100));
}

TEST_F(AppFilesTest, StaleTemporariesOfKilledWritesAreRemovedAndNothingElse)
{
    const auto folder = AppFiles::folder("cache");
    const std::vector<std::string> ours { "traffic.json.0123456789abcdef.tmp", "a.ffffffffffffffff.tmp" };
    // Each name misses the pattern in one way: no hex part, capital digits, 15 digits instead of
    // 16, or a further suffix after ".tmp".
    const std::vector<std::string> others { "traffic.json", "notes.tmp", "x.0123456789ABCDEF.tmp",
        "x.0123456789abcde.tmp", ".0123456789abcdef.tmp.bak" };
    for (const auto& name : ours)
        AppFiles::writeBytes("partial", folder / name);
    for (const auto& name : others)
        AppFiles::writeBytes("keep", folder / name);
    // The name matches the pattern, but a folder must stay.
    fs::create_directory(folder / "sub.0123456789abcdef.tmp");

    AppFiles::removeStaleTemporaries(folder);
    for (const auto& name : ours)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : others)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(folder / "sub.0123456789abcdef.tmp"));
    // A folder that does not exist must be accepted without an exception.
    AppFiles::removeStaleTemporaries(root() / "no-such-folder");
}

TEST_F(AppFilesTest, SetAsideKeepsEveryEarlierCopyAndLeavesNothingInThePlace)
{
    const auto file = AppFiles::folder("cache") / "traffic.json";
    // The fraction is dropped in the copy's name, which ends in 1700000000.
    const auto now = dateFromUnixSeconds(1'700'000'000.4);
    EXPECT_FALSE(AppFiles::setAside(file, now)) << "nothing there";

    std::vector<fs::path> aside;
    for (const std::string text : { "first", "second", "third" }) {
        AppFiles::writeBytes(text, file);
        // With the time unchanged the plain name is taken after the first round, so the second and
        // third copies get "-2" and "-3" instead of replacing it.
        const auto moved = AppFiles::setAside(file, now); // the same second each time
        ASSERT_TRUE(moved) << text;
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(contents(*moved), text);
        aside.push_back(moved->filename());
    }
    EXPECT_EQ(aside,
        (std::vector<fs::path> { "traffic.json.unreadable-1700000000", "traffic.json.unreadable-1700000000-2",
            "traffic.json.unreadable-1700000000-3" }));

    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const auto fifo = AppFiles::setAside(file, dateFromUnixSeconds(1'700'000'100));
    ASSERT_TRUE(fifo) << "a FIFO is moved like any file";
    EXPECT_TRUE(fs::is_fifo(*fifo));
}

TEST_F(AppFilesTest, OpenForAppendTakesOnlyARegularFileAndNeverWaits)
{
    const auto folder = AppFiles::folder("cache");
    const auto file = folder / "runtime-events.jsonl";
    {
        // The descriptor closes at the end of the block, so the second block opens an existing
        // file and shows that its earlier line is kept.
        const auto fd = AppFiles::openForAppend(file);
        ASSERT_GE(fd.get(), 0);
        ASSERT_EQ(::write(fd.get(), "a\n", 2), 2);
    }
    {
        const auto fd = AppFiles::openForAppend(file);
        ASSERT_EQ(::write(fd.get(), "b\n", 2), 2);
    }
    EXPECT_EQ(contents(file), "a\nb\n");
    EXPECT_EQ(permissions(file), 0600u);

    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // The link points to a regular file that could be appended to, so the refusal is about the
    // link itself and not its target.
    fs::create_symlink(file, folder / "link");
    fs::create_directory(folder / "folder");
    for (const char* name : { "fifo", "link", "folder" })
        EXPECT_LT(AppFiles::openForAppend(folder / name).get(), 0) << name;

    // A FIFO with a reader opens for writing at once; it is refused all the same.
    const FileDescriptor reader(::open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // Without a reader, a non-blocking open of a FIFO for writing fails by itself with ENXIO.
    // While this reader is held, the refusal has to come from a check of the file's kind.
    ASSERT_GE(reader.get(), 0);
    EXPECT_LT(AppFiles::openForAppend(folder / "fifo").get(), 0);
}
