#include <gtest/gtest.h>
#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "Platform/Linux/ProcessOriginReader.h"

using namespace tallyvane;

TEST(ProcessOriginReader, UnifiedCgroupPath)
{
    EXPECT_EQ(ProcessOriginReader::unifiedCgroup("0::/user.slice/user-1000.slice/app-firefox-123.scope\n"),
        "/user.slice/user-1000.slice/app-firefox-123.scope");
    EXPECT_EQ(ProcessOriginReader::unifiedCgroup("12:cpu,cpuacct:/x\n1:name=systemd:/y\n0::/z"), "/z")
        << "a hybrid hierarchy lists the unified path last, without a final newline";
    EXPECT_EQ(ProcessOriginReader::unifiedCgroup("12:cpu:/x\n"), std::nullopt);
    EXPECT_EQ(ProcessOriginReader::unifiedCgroup(""), std::nullopt);
}

TEST(ProcessOriginReader, FlatpakApplicationName)
{
    EXPECT_EQ(ProcessOriginReader::flatpakApplication(
                  "[Application]\nname=org.gnome.Maps\nruntime=runtime/org.gnome.Platform\n\n[Instance]\nname=x\n"),
        "org.gnome.Maps");
    EXPECT_EQ(
        ProcessOriginReader::flatpakApplication("[Instance]\nname=x\n[Application]\n name = org.x.Y \n"), "org.x.Y")
        << "only the Application section counts, blanks around the key and value do not";
    EXPECT_EQ(ProcessOriginReader::flatpakApplication("[Application]\nnames=org.x.Y\nname=\n"), std::nullopt);
    EXPECT_EQ(ProcessOriginReader::flatpakApplication("name=org.x.Y\n"), std::nullopt);
}

TEST(ProcessOriginReader, ReadsThisProcess)
{
    const auto origin = ProcessOriginReader::read(::getpid());
    ASSERT_TRUE(origin.path);
    EXPECT_TRUE(origin.path->ends_with("/PlatformLinuxTests")) << *origin.path;
    EXPECT_EQ(origin.label, "PlatformLinuxTests");
    const bool unified
        = AppFiles::readBytes("/proc/self/cgroup", 1 << 16).value_or("").find("0::") != std::string::npos;
    EXPECT_EQ(origin.cgroup.has_value(), unified);
    EXPECT_FALSE(origin.sandboxApp);

    const auto gone = ProcessOriginReader::read(-5);
    EXPECT_EQ(gone, ProcessOrigin {}) << "an unreadable process leaves everything absent";
}
