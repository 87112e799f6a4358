#include <gtest/gtest.h>

#include <fmt/format.h>

#include "Platform/Linux/SocketOwnerNames.h"
#include "Platform/Linux/tests/FakeProcTree.h"

using namespace tallyvane;

namespace {

// A process started `startTicks` after boot running `exe`.
void process(FakeProcTree& tree, std::int64_t pid, std::uint64_t startTicks, const std::string& exe)
{
    tree.removeProcess(pid);
    tree.addProcess(pid);
    const auto name = std::filesystem::path(exe).filename().string();
    tree.setFile(pid, "comm", name + "\n");
    tree.setFile(
        pid, "stat", fmt::format("{} ({}) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 {} 0 0", pid, name, startTicks));
    std::filesystem::create_symlink(exe, tree.path() / std::to_string(pid) / "exe");
}

} // namespace

// A process is read once while it lives; a pid the kernel hands to another process is read again
// once the owner cache has scanned (new sockets came with it), and not before.
TEST(SocketOwnerNames, AReusedPidIsNamedAfresh)
{
    FakeProcTree tree;
    process(tree, 500, 100, "/usr/bin/curl");
    SocketOwnerNames names(tree.path());
    EXPECT_EQ(names.owner(500).name, "curl");
    EXPECT_EQ(names.owner(500).origin.path, "/usr/bin/curl");
    names.forget({ 500 }, true);
    EXPECT_EQ(names.owner(500).name, "curl");
    EXPECT_EQ(names.reads(), 1u) << "the same process is not read again";

    process(tree, 500, 900, "/usr/bin/wget");
    names.forget({ 500 }, false);
    EXPECT_EQ(names.owner(500).name, "curl") << "without a scan the pid's process is not looked at";
    names.forget({ 500 }, true);
    EXPECT_EQ(names.owner(500).name, "wget");
    EXPECT_EQ(names.owner(500).origin.path, "/usr/bin/wget");
    EXPECT_EQ(names.reads(), 2u);

    names.forget({}, false);
    EXPECT_EQ(names.owner(500).name, "wget");
    EXPECT_EQ(names.reads(), 3u) << "an owner gone from the live pids is forgotten";
}

// The credited name comes from the same read as the origin, WebKit helpers carrying their
// application's name.
TEST(SocketOwnerNames, HelpersAreCreditedToTheirApplication)
{
    FakeProcTree tree;
    process(tree, 40, 10, "/usr/bin/epiphany");
    process(tree, 41, 20, "/usr/libexec/webkit2gtk-4.1/WebKitNetworkProcess");
    tree.setFile(41, "stat", "41 (WebKitNetworkPr) S 40 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 20 0 0");
    SocketOwnerNames names(tree.path());
    const auto& helper = names.owner(41);
    EXPECT_EQ(helper.name, "epiphany");
    EXPECT_EQ(helper.origin.path, "/usr/libexec/webkit2gtk-4.1/WebKitNetworkProcess");
    EXPECT_EQ(helper.origin.label, "WebKitNetworkProcess");
    EXPECT_EQ(names.owner(99).name, "") << "a process that cannot be read";
}
