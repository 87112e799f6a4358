#include <fcntl.h>
#include <gtest/gtest.h>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/tests/TestFiles.h"

using namespace tallyvane;

TEST(ProcFile, ARecordIsReadWholeInOneCall)
{
    // status is one of the longer single records of a process; its last line must be there.
    std::string buffer;
    const auto status = ProcFile::readRecordAt(AT_FDCWD, "/proc/self/status", buffer, 16 * 1024);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->starts_with("Name:"));
    EXPECT_NE(status->find("\nnonvoluntary_ctxt_switches:"), std::string_view::npos);
    EXPECT_TRUE(status->ends_with("\n"));

    EXPECT_FALSE(ProcFile::readRecordAt(AT_FDCWD, "/proc/self/no-such-file", buffer, 4096));
}

TEST(ProcFile, ARecordBeyondTheLimitIsCutAsReadAtCutsIt)
{
    const auto folder = makeTemporaryFolder("tallyvane-procfile-");
    writeFile(folder / "record", std::string(5000, 'x'));
    std::string buffer;
    const auto path = (folder / "record").string();
    EXPECT_EQ(ProcFile::readRecordAt(AT_FDCWD, path.c_str(), buffer, 4096), std::string(4096, 'x'));
    EXPECT_EQ(ProcFile::readAt(AT_FDCWD, path.c_str(), buffer, 4096), std::string(4096, 'x'));
    EXPECT_EQ(ProcFile::readRecordAt(AT_FDCWD, path.c_str(), buffer, 8192), std::string(5000, 'x'));
    std::filesystem::remove_all(folder);
}

// A kept file reads what a fresh open reads at every step: missing at first, then rewritten
// shorter or longer in place, grown past the first buffer, cut at the limit.
TEST(ProcFile, AKeptRecordReadsAsAFreshOpenDoes)
{
    const auto folder = makeTemporaryFolder("tallyvane-procfile-");
    const FileDescriptor at(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    constexpr std::size_t kLimit = 12'000;
    ProcFile::KeptRecord kept("record", kLimit);
    std::string keptBuffer;
    std::string freshBuffer;
    const auto fresh = [&] { return ProcFile::readAt(at.get(), "record", freshBuffer, kLimit); };

    EXPECT_FALSE(kept.read(at.get(), keptBuffer)) << "no file yet";
    const std::vector<std::string> steps { "first\n", "a longer second text\n", "3\n", "", std::string(4096, 'a'),
        std::string(5000, 'b') + "end\n", std::string(kLimit + 10, 'c'), "short again\n" };
    for (const auto& text : steps) {
        writeFile(folder / "record", text);
        const auto read = kept.read(at.get(), keptBuffer);
        ASSERT_TRUE(read) << text.size() << " bytes";
        EXPECT_EQ(*read, fresh()) << text.size() << " bytes";
        EXPECT_EQ(read->size(), std::min(text.size(), kLimit));
    }
    std::filesystem::remove_all(folder);
}

// A kernel record read again from its start gives the whole record each time.
TEST(ProcFile, AKeptKernelRecordIsReadWholeEachTime)
{
    const FileDescriptor proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ProcFile::KeptRecord kept("version", 4096);
    std::string keptBuffer;
    std::string freshBuffer;
    const auto fresh = ProcFile::readAt(proc.get(), "version", freshBuffer, 4096);
    ASSERT_TRUE(fresh);
    ASSERT_FALSE(fresh->empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kept.read(proc.get(), keptBuffer), *fresh) << "read " << i;
}
