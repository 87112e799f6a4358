/*
 * Checks four start-up helpers: the migration marker, the stored Dock choice, the probe report's
 * JSON and the first window size. The tests that touch files share a fixture that gives each its
 * own temporary folder and unsets the sandbox variable before and after, so no test inherits
 * another's environment. The window size is computed from its argument alone and needs no fixture.
 */
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/ContainerMigration.h"
#include "Tallyvane/Model/DockPreference.h"
#include "Tallyvane/Model/MainWindowSize.h"
#include "Tallyvane/Model/ProbeReport.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

class DefaultsFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = makeTemporaryFolder("tallyvane-start-");
        ::unsetenv(ContainerMigration::kSandboxVariable);
    }
    void TearDown() override
    {
        ::unsetenv(ContainerMigration::kSandboxVariable);
        fs::remove_all(m_root);
    }
    fs::path m_root;
};

TEST_F(DefaultsFolder, TheMigrationOnlySetsItsMarkerOutsideASandbox)
{
    DefaultsStore defaults(m_root / "defaults.json");
    ::setenv(ContainerMigration::kSandboxVariable, "", 1);
    // With the variable set the run must leave no marker, or the later run outside the sandbox
    // would find its work already marked done.
    ContainerMigration::run(defaults);
    EXPECT_EQ(defaults.value(ContainerMigration::kMarker), std::nullopt);

    ::unsetenv(ContainerMigration::kSandboxVariable);
    ContainerMigration::run(defaults);
    // The next line reads the file through a second store, so the marker has to be on disk first.
    defaults.flush();
    EXPECT_EQ(DefaultsStore(m_root / "defaults.json").boolean(ContainerMigration::kMarker), std::optional(true));

    int writes = 0;
    QObject::connect(&defaults, &DefaultsStore::changed, [&] { ++writes; });
    ContainerMigration::run(defaults);
    EXPECT_EQ(writes, 0);
}

TEST_F(DefaultsFolder, TheDockPreferenceIsOnlyAStoredTrue)
{
    DefaultsStore defaults(m_root / "defaults.json");
    EXPECT_FALSE(DockPreference::showInDock(defaults));
    // Text that reads "true" is not a boolean and must not count.
    defaults.set(DockPreference::kKey, { std::string("true") });
    EXPECT_FALSE(DockPreference::showInDock(defaults));
    defaults.set(DockPreference::kKey, { true });
    EXPECT_TRUE(DockPreference::showInDock(defaults));
}

TEST_F(DefaultsFolder, TheProbeReportIsSortedPrettyJsonAndOneLineFeed)
{
    const auto output = m_root / "report.json";
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const nlohmann::json report { { "zeta", 1 }, { "alpha", { { "y", true }, { "b", "x" } } } };
    EXPECT_TRUE(ProbeReport::write(report, fd));
    nlohmann::json bad = report;
    // The JSON library would dump NaN as null, so the refusal has to come from the writer. Both
    // calls share one descriptor, so the exact comparison below also proves that the refused
    // report added no bytes.
    bad["nan"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ProbeReport::write(bad, fd));
    ::close(fd);

    std::string text(fs::file_size(output), '\0');
    std::FILE* in = std::fopen(output.c_str(), "rb");
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), in), text.size());
    std::fclose(in);
    EXPECT_EQ(text, "{\n  \"alpha\": {\n    \"b\": \"x\",\n    \"y\": true\n  },\n  \"zeta\": 1\n}\n");
}

TEST(MainWindowSize, IsTheAvailableSpaceLessFortyAtMostTheLargestSize)
{
    EXPECT_EQ(initialMainWindowSize(QSize(1000, 700)), QSize(960, 660));
    EXPECT_EQ(initialMainWindowSize(QSize(2560, 1440)), QSize(1120, 790));
    // Each side is capped on its own: 1160 - 40 just meets 1120, while 800 - 40 = 760 stays under
    // 790.
    EXPECT_EQ(initialMainWindowSize(QSize(1160, 800)), QSize(1120, 760));
    EXPECT_EQ(initialMainWindowSize(std::nullopt), QSize(1120, 790));
}

} // namespace
