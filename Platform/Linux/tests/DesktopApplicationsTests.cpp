/*
 * Checks how DesktopApplications catalogues the entries of an ordered list of data folders and
 * matches running processes to them. The entries are written to a temporary tree, but the
 * processes come from the real /proc, so the tests rely on the one process they know, their own,
 * and compare other counts only relatively.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/DesktopApplications.h"

using namespace tallyvane;

namespace {

class DesktopApplicationsTree : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(root); }
    // Writes a minimal entry under the "applications" folder of one data folder; `relative` may
    // contain subfolders.
    void entry(const std::string& folder, const std::string& relative, const std::string& name,
        const std::string& exec = "true")
    {
        const auto file = root / folder / "applications" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n";
    }
    std::filesystem::path root = makeTemporaryFolder("tallyvane-xdg-");
};

} // namespace

TEST_F(DesktopApplicationsTree, InstalledEntries)
{
    entry("system", "org.example.Viewer.desktop", "Viewer");
    // A subfolder becomes part of the id: the slash turns into a hyphen and the suffix goes,
    // giving "kde-org.kde.Editor".
    entry("system", "kde/org.kde.Editor.desktop", "Editor");
    // Has the same id as the system's Viewer, so it must not appear in the catalogue.
    entry("user", "org.example.Viewer.desktop", "My Viewer");
    entry("user", "Notes.desktop", "Notes");
    std::filesystem::create_directories(root / "system/applications/empty.desktop"); // a folder, not an entry
    const DesktopApplications applications({ root / "system", root / "user" }, "/proc");

    std::vector<std::string> names;
    for (const auto& application : applications.catalogue())
        names.push_back(application.id + "=" + application.name);
    // Sorted so that the comparison does not depend on the order of the catalogue.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(
        names, (std::vector<std::string> { "Notes=Notes", "kde-org.kde.Editor=Editor", "org.example.Viewer=Viewer" }))
        << "the first folder wins an id";

    EXPECT_EQ(applications.installed("org.example.Viewer")->name, "Viewer") << "the system's folders first";
    EXPECT_EQ(applications.installed("Notes")->path, (root / "user/applications/Notes.desktop").string());
    EXPECT_FALSE(applications.installed("Missing"));
    // This path would lead to the existing Notes entry, so the id itself has to be refused.
    EXPECT_FALSE(applications.installed("../applications/Notes"));
}

TEST_F(DesktopApplicationsTree, ThisProcessRunsAsTheEntryThatStartsIt)
{
    // Exec has to name this test program; if the executable is renamed, this line and the one in
    // the walk test must follow.
    entry("user", "org.example.Tests.desktop", "Tests", "/opt/tests/PlatformLinuxTests --all");
    entry("user", "org.example.Other.desktop", "Other", "other");
    const DesktopApplications applications({ root / "user" }, "/proc");
    const auto own = applications.running(::getpid());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->id, "org.example.Tests");
    const auto all = applications.running();
    // The whole list must hold the application exactly once.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& a) { return a.id == "org.example.Tests"; }), 1);
    EXPECT_FALSE(applications.running(-1));
}

// A walk reads each process it saw before by its start alone: the second walk looks up only the
// processes started in between (other programs on the machine start a few), with the same answer.
TEST_F(DesktopApplicationsTree, AWalkLooksUpOnlyProcessesItHasNotSeen)
{
    entry("user", "org.example.Tests.desktop", "Tests", "/opt/tests/PlatformLinuxTests --all");
    // Both walks must use this one object, as it holds what the first walk learned.
    const DesktopApplications applications({ root / "user" }, "/proc");
    const auto first = applications.running();
    const auto firstLookups = applications.lookedUp();
    // Guards the comparison below: with a single lookup, half would round down to 0 and nothing
    // could be less.
    EXPECT_GT(firstLookups, 2u);
    const auto second = applications.running();
    // The count is that of the latest walk, not a running total. After 300 lookups in the first
    // walk, the second must stay below 150, which leaves room for processes started meanwhile.
    EXPECT_LT(applications.lookedUp(), firstLookups / 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(
        std::count_if(second.begin(), second.end(), [](const auto& a) { return a.id == "org.example.Tests"; }), 1);
}
