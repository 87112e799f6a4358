/*
 * Points descriptor 2 at a file in a new temporary folder, sends one error and one info line
 * through the journal, puts standard error back and compares everything the file caught.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/SystemJournal.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

// Without journald (containers, CI, minimal systems) errors reach standard error; routine lines
// such as the launch record do not.
TEST(SystemJournal, WithoutAJournalOnlyErrorsGoToStandardError)
{
    if (fs::exists("/run/systemd/journal/socket"))
        GTEST_SKIP() << "journald listens on this machine; the fallback cannot be seen";
    const auto folder = makeTemporaryFolder("tallyvane-journal-");
    const auto captured = folder / "stderr";
    {
        const FileDescriptor file(::open(captured.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_GE(file.get(), 0);
        // Text still buffered for stderr must go out before the switch, or it could land in the
        // captured file and break the exact comparison.
        std::fflush(stderr);
        const FileDescriptor saved(::dup(STDERR_FILENO));
        ::dup2(file.get(), STDERR_FILENO);
        // The message holds a bare percent sign: used as a format string, "% lo" would be read as
        // a conversion and the text would come out changed.
        SystemJournal::send(SystemJournal::Priority::error, "Reliability", "Local reliability event 100% lost.");
        SystemJournal::send(SystemJournal::Priority::info, "Reliability", "launch provider=none trigger=none");
        ::dup2(saved.get(), STDERR_FILENO);
    }
    std::ifstream in(captured);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    fs::remove_all(folder);
    EXPECT_EQ(text, "tallyvane [Reliability] Local reliability event 100% lost.\n");
}

} // namespace
