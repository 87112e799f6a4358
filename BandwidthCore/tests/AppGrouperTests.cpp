#include <gtest/gtest.h>

#include "BandwidthCore/AppGrouper.h"

#include <sstream>

#include "BandwidthCore/tests/TestData.h"
#include "MeterCore/ProcessAttribution.h"

using namespace tallyvane;

TEST(AppGrouper, FamilyAndDisplayName)
{
    const struct {
        const char* process;
        const char* family;
        const char* display;
    } cases[] = {
        { "com.apple.WebKit.Networking", "com.apple.WebKit.Networking", "com.apple.WebKit.Networking" },
        // Families of programs that do not run here name nothing: these are programs of their own.
        { "sourcekit-lsp", "sourcekit-lsp", "sourcekit-lsp" },
        { "xcodes", "xcodes", "xcodes" },
        { "safari-reader", "safari-reader", "safari-reader" },
        { "apsd", "apsd", "apsd" },
        { "mDNSResponder", "System Services", "System Services" }, // Apple's, yet built for Linux too
        // This desktop's daemons, as the kernel names them (cut at 15 bytes).
        { "systemd-resolve", "System Services", "System Services" },
        { "NetworkManager", "System Services", "System Services" },
        { "dbus-daemon", "System Services", "System Services" },
        { "pipewire-pulse", "System Services", "System Services" },
        { "wpa_supplicant", "System Services", "System Services" },
        { "ModemManager", "System Services", "System Services" },
        { "chronyd", "System Services", "System Services" },
        // The desktop session's daemons and the kernel's threads.
        { "gvfsd-http", "System Services", "System Services" },
        { "gsd-datetime", "System Services", "System Services" },
        { "xdg-desktop-por", "System Services", "System Services" },
        { "evolution-sourc", "System Services", "System Services" },
        { "goa-daemon", "System Services", "System Services" },
        { "kworker/u16:2-e", "System Services", "System Services" },
        { "napi/wg0-0", "System Services", "System Services" },
        // The service managers of the system and of each user, and the daemons of a desktop.
        { "systemd", "System Services", "System Services" },
        { "(sd-pam)", "System Services", "System Services" },
        { "containerd", "System Services", "System Services" },
        { "containerd-shim", "System Services", "System Services" },
        { "dockerd", "System Services", "System Services" },
        { "cron", "System Services", "System Services" },
        { "colord", "System Services", "System Services" },
        { "thermald", "System Services", "System Services" },
        { "cronjob-report", "cronjob-report", "cronjob-report" }, // a job is not its scheduler
        { "my-rcu_tool", "my-rcu_tool", "my-rcu_tool" }, // kernel names count only at the start
        // WebKit's helpers are no browser of their own: the source names them after their starter.
        { "WebKitWebProces", "WebKitWebProces", "WebKitWebProces" },
        { "WebKitNetworkPr", "WebKitNetworkPr", "WebKitNetworkPr" },
        { "sshfs", "sshfs", "sshfs" }, // the user's own tools stay theirs
        { "kwrite", "kwrite", "kwrite" },
        { "xdg-desktop-portal-gnome", "System Services", "System Services" }, // whole names match too
        { "Browser Helper (GPU)", "Browser", "Browser" },
        { "Chat helper", "Chat helper", "Chat helper" }, // " Helper" is case-sensitive
        { " Helper", "", "" },
        { "firefox", "firefox", "firefox" },
        { "", "", "" },
        // A name is the process's own choice: the family keeps it, what is shown makes it visible.
        { "nl\nname\ttab", "nl\nname\ttab", "nl\u240aname\u2409tab" },
        { "esc\x1b[2J Helper", "esc\x1b[2J", "esc\u241b[2J" },
    };
    for (const auto& test : cases) {
        EXPECT_EQ(AppGrouper::family(test.process), test.family) << test.process;
        EXPECT_EQ(AppGrouper::displayName(test.process), test.display) << test.process;
    }
}

TEST(AppGrouper, FoldsAFamilyIntoOneRow)
{
    const std::vector<AppBandwidth> rows {
        { "1:Browser Helper (Renderer)", "Browser", "Browser Helper (Renderer)", 12, 1, 2, 10, 20, 1, 2 },
        { "2:curl", "curl", "curl", 30, 9, 0, 5, 5 },
        { "3:Browser Helper (GPU)", "Browser", "Browser Helper (GPU)", 11, 3, 4, 30, 40, 3, 4 },
        { "4:Browser", "Browser", "Browser", 10, 0, 0, 100, 200 },
    };
    const auto grouped = AppGrouper::group(rows);
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0],
        (AppBandwidth { "Browser", "Browser", "Browser, Browser Helper (GPU), Browser Helper (Renderer)", 12, 4, 6, 140,
            260, 4, 6, true }));
    EXPECT_EQ(grouped[1], (AppBandwidth { "curl", "curl", "curl", 30, 9, 0, 5, 5 })) << "9 after 10 bytes per second";
    EXPECT_TRUE(AppGrouper::group({}).empty());
}

// A process that ran as a daemon goes with the system's services whatever its name; a user's
// process of the same name keeps its own row, and its application.
TEST(AppGrouper, ADaemonIsGroupedByItsUnitNotItsName)
{
    AppBandwidth user { "7:python3.11", "python3.11", "python3.11", 7, 5'000'000 };
    user.place.application = "org.example.Notebook";
    AppBandwidth service { "8:python3.11", "python3.11", "python3.11", 8, 2'000 };
    service.place.daemon = true;
    const AppBandwidth resolver { "9:systemd-resolved", "System Services", "systemd-resolved", 9, 10 };
    const auto grouped = AppGrouper::group({ service, user, resolver });
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].id, "python3.11");
    EXPECT_EQ(grouped[0].downloadBps, 5'000'000);
    EXPECT_EQ(grouped[0].place, (ProcessPlace { false, "org.example.Notebook" }));
    EXPECT_EQ(grouped[1].id, "System Services");
    EXPECT_EQ(grouped[1].processName, "python3.11, systemd-resolved");
    EXPECT_EQ(grouped[1].downloadBps, 2'010);
    EXPECT_TRUE(grouped[1].place.daemon);
}

// Two real layouts of processes: this machine's table during a build, and a desktop session as
// systemd lays it out. Each process's traffic family and process group are checked against the
// expectation written next to it.
TEST(AppGrouper, FamiliesAndGroupsOfRealProcessTables)
{
    for (const char* file : { "process-table-machine.tsv", "process-table-desktop.tsv" }) {
        struct Row {
            ProcessReading reading;
            std::string family;
            std::string group;
        };
        std::vector<Row> rows;
        ProcessAttribution::ReadingsByPid byPid;
        std::istringstream lines(testData(file));
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line.starts_with('#'))
                continue;
            std::vector<std::string> fields;
            std::istringstream columns(line);
            for (std::string field; std::getline(columns, field, '\t');)
                fields.push_back(field);
            ASSERT_EQ(fields.size(), 7u) << file << ": " << line;
            Row row;
            row.reading.pid = std::stoi(fields[0]);
            row.reading.ppid = std::stoi(fields[1]);
            row.reading.name = fields[2];
            if (fields[3] != "-")
                row.reading.path = fields[3];
            if (fields[4] != "-")
                row.reading.cgroup = fields[4];
            row.family = fields[5];
            row.group = fields[6];
            byPid.emplace(row.reading.pid, row.reading);
            rows.push_back(std::move(row));
        }
        ASSERT_GT(rows.size(), 30u) << file;
        for (const auto& row : rows) {
            EXPECT_EQ(AppGrouper::family(row.reading.name), row.family) << file << ": " << row.reading.name;
            EXPECT_EQ(ProcessAttribution::groupName(row.reading.pid, byPid), row.group)
                << file << ": " << row.reading.pid << " " << row.reading.name;
        }
    }
}
