/*
 * Reads a process's origin (path, label, script and cgroup) from the live system and from a
 * fixture tree, and checks that the label matches the one derived from ProcTableSource's data for
 * the same process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/ProcessAttribution.h"
#include "Platform/Linux/ProcTableSource.h"
#include "Platform/Linux/ProcessOriginReader.h"
#include "Platform/Linux/tests/FakeProcTree.h"

using namespace tallyvane;

TEST(ProcessOriginReader, ReadsThisProcess)
{
    const auto origin = ProcessOriginReader::read(::getpid());
    ASSERT_TRUE(origin.path);
    EXPECT_TRUE(origin.path->ends_with("/PlatformLinuxTests")) << *origin.path;
    EXPECT_EQ(origin.label, "PlatformLinuxTests");
    // A line starting with "0::" is the unified hierarchy's entry. Where the kernel has none, the
    // origin must carry no cgroup, so the expectation follows the machine.
    const bool unified
        = AppFiles::readBytes("/proc/self/cgroup", 1 << 16).value_or("").find("0::") != std::string::npos;
    EXPECT_EQ(origin.cgroup.has_value(), unified);
    EXPECT_FALSE(origin.sandboxApp);

    const auto gone = ProcessOriginReader::read(-5);
    EXPECT_EQ(gone, ProcessOrigin {}) << "an unreadable process leaves everything absent";
}

// An interpreter behind kilobytes of flags: the traffic meter labels it as the process meter does.
TEST(ProcessOriginReader, LabelsAnInterpreterAsTheProcessTableDoes)
{
    FakeProcTree proc;
    const std::string flags = "--config=" + std::string(6000, 'x');
    using namespace std::string_literals;
    // The arguments are separated by NUL bytes, which the `s` suffix keeps in the string. In
    // `\0003` the octal escape takes three digits, so it is a NUL followed by the argument "3".
    proc.setFile(4242, "cmdline", "python3.11\0"s + flags + "\0/home/u/ml/train_model.py\0--epochs\0003\0"s);
    proc.setFile(4242, "comm", "python3.11\n");
    proc.setFile(4242, "cgroup", "0::/system.slice/cron.service\n");
    std::filesystem::create_symlink("/usr/bin/python3.11", proc.path() / "4242" / "exe");

    const auto origin = ProcessOriginReader::read(4242, proc.path());
    EXPECT_EQ(origin.path, "/usr/bin/python3.11");
    EXPECT_EQ(origin.label, "train_model.py");
    EXPECT_EQ(origin.script, "/home/u/ml/train_model.py");
    EXPECT_EQ(origin.cgroup, "/system.slice/cron.service");

    ProcTableSource table(proc.path());
    const auto arguments = table.arguments(4242);
    ASSERT_TRUE(arguments);
    EXPECT_EQ(ProcessAttribution::commandLabel("python3.11", table.executablePath(4242), *arguments), origin.label);
}
