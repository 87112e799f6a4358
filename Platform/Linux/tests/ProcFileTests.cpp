#include <fcntl.h>
#include <gtest/gtest.h>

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
