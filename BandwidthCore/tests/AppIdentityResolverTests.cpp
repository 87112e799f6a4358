/*
 * Checks how a traffic row is given an identity, and how the desktop entries behind that identity
 * are parsed. AppIdentityResolver::resolve gets a row and a source of applications; a fake source
 * stands in for the session, so each test decides what is running or installed. Known system
 * services are settled first, then the desktop applications are tried, and a row that matches
 * neither is reported as unknown. The DesktopEntry tests cover the text form of those applications
 * and the extraction of a program name from an Exec line.
 */
#include <gtest/gtest.h>

#include "BandwidthCore/AppIdentityResolver.h"
#include "BandwidthCore/DesktopEntry.h"

using namespace tallyvane;
using Confidence = AppIdentity::Confidence;

namespace {

// The session's applications as the resolver sees them; records which installed names it asked for.
class FakeApplications final : public DesktopApplicationSource {
public:
    std::map<std::int64_t, DesktopApplication> byPid;
    std::vector<DesktopApplication> runningList;
    std::map<std::string, DesktopApplication> installedByName;
    // Mutable because installed() is const. Tests read it to prove that a lookup by name did not
    // happen.
    mutable std::vector<std::string> askedFor;

    std::optional<DesktopApplication> running(std::int64_t pid) const override
    {
        const auto it = byPid.find(pid);
        return it == byPid.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<DesktopApplication> running() const override { return runningList; }
    // The name is recorded before the lookup, so a miss leaves a trace as well.
    std::optional<DesktopApplication> installed(const std::string& fileName) const override
    {
        askedFor.push_back(fileName);
        const auto it = installedByName.find(fileName);
        return it == installedByName.end() ? std::nullopt : std::optional(it->second);
    }
};

// The Exec line starts gapplication, not the program itself, so a process called gnome-maps can be
// tied to this entry only through the window class.
const DesktopApplication kMaps { "org.gnome.Maps", "/usr/share/applications/org.gnome.Maps.desktop", "Maps",
    "gapplication launch org.gnome.Maps", "gnome-maps", "org.gnome.Maps" };
// Has no window class, which leaves the process's pid, the entry's names and the program in its
// Exec line to match on.
const DesktopApplication kFirefox { "firefox-esr", "/usr/share/applications/firefox-esr.desktop", "Firefox ESR",
    "/usr/lib/firefox-esr/firefox-esr %u", std::nullopt, "firefox-esr" };

// The default pid 0 is not in any fake's byPid, so such a row has to be matched by its names.
AppBandwidth row(std::string displayName, std::string processName, std::int32_t pid = 0)
{
    return { "", std::move(displayName), std::move(processName), pid, 0, 0, 0, 0 };
}

} // namespace

TEST(AppIdentityResolver, KnownSystemServices)
{
    // Maps is running throughout, yet none of the rows below may resolve to it.
    FakeApplications applications;
    applications.runningList = { kMaps };
    const struct {
        AppBandwidth app;
        const char* summary;
        const char* explanation;
    } cases[] = {
        { row("System Services", "systemd-resolve, systemd-timesyn"), "Known system service",
            "systemd-resolved answers DNS lookups for the system and apps, over TCP when an answer is large or "
            "encrypted." },
        { row("System Services", "NetworkManager"), "Known system service",
            "NetworkManager manages this computer's network connections and checks whether the internet is "
            "reachable." },
        { row("System Services", "systemd-timesyn"), "Known system service",
            "This is one of systemd's services, which do networking work for the system." },
        { row("System Services", "mDNSResponder"), "Known system service",
            "This row groups the system's background networking processes that do work for the system and other "
            "apps." },
        { row("GNOME Web", "WebKitNetworkProcess"), "WebKit networking helper",
            "This is a WebKit networking helper used by GNOME Web and apps that embed the WebKitGTK web view." },
        { row("Updates", " gnome-software , , goa-daemon "), "Software center",
            "GNOME Software checks for and downloads application and system updates in the background." },
    };
    // When a row holds several processes, a specific explanation beats a general one:
    // systemd-resolve beside systemd-timesyn gets the text about DNS, while systemd-timesyn alone
    // gets the one about systemd's services. A System Services row whose process has no text of
    // its own falls back to describing the group.
    for (const auto& test : cases) {
        const auto identity = AppIdentityResolver::resolve(test.app, applications);
        EXPECT_EQ(identity.confidence, Confidence::knownSystemService) << test.app.processName;
        EXPECT_EQ(identity.summary, test.summary);
        EXPECT_EQ(identity.explanation, test.explanation);
        // A known service is not an application, so the fields that would point to one stay empty.
        EXPECT_FALSE(identity.bundleIdentifier || identity.bundlePath || identity.signingIdentifier
            || identity.teamIdentifier || identity.signingName);
    }
    // The process list is split at commas, each name is trimmed and empty pieces are dropped: "
    // gnome-software , , goa-daemon " gives two names.
    EXPECT_EQ(AppIdentityResolver::resolve(cases[5].app, applications).rawProcesses,
        (std::vector<std::string> { "gnome-software", "goa-daemon" }));
    EXPECT_TRUE(applications.askedFor.empty()) << "known services are settled before any application";
}

TEST(AppIdentityResolver, DesktopApplications)
{
    FakeApplications applications;
    // Only Firefox is tied to a pid, and Maps Helper is known only as an installed name, so the
    // rows below reach different ways of matching.
    applications.byPid[4321] = kFirefox;
    applications.runningList = { kFirefox, kMaps };
    applications.installedByName["Maps Helper"] = kMaps;
    const struct {
        const char* what;
        AppBandwidth app;
        std::optional<DesktopApplication> expected;
    } cases[] = {
        { "by the process's own application", row("firefox-esr", "firefox-esr", 4321), kFirefox },
        { "by a running application's name in any case", row("maps", "whatever"), kMaps },
        { "by the program a running entry starts", row("Browser", "Firefox-ESR"), kFirefox },
        { "by a running entry's window class", row("x", "gnome-maps"), kMaps },
        { "by an installed entry named after the row", row("Maps Helper", "maps-helper"), kMaps },
        { "by nothing", row("curl", "curl", 999), std::nullopt },
    };
    // Names are compared without regard to case: "maps" finds Maps, and the process "Firefox-ESR"
    // finds the entry whose Exec line runs firefox-esr.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto identity = AppIdentityResolver::resolve(test.app, applications);
        EXPECT_FALSE(identity.signingIdentifier || identity.teamIdentifier || identity.signingName);
        if (!test.expected) {
            EXPECT_EQ(identity.confidence, Confidence::unknown);
            EXPECT_EQ(identity.summary, "Unknown process");
            EXPECT_EQ(identity.explanation,
                "Trafficor could not match this process to a known system service or desktop application. It may be "
                "a helper, command-line tool, background agent, or a process that has already exited.");
            EXPECT_FALSE(identity.bundleIdentifier || identity.bundlePath);
            // Display name and process name are both included even when they are equal; there is
            // no application id to add.
            EXPECT_EQ(identity.searchText(), "curl curl");
            continue;
        }
        EXPECT_EQ(identity.confidence, Confidence::resolvedApp);
        EXPECT_EQ(identity.summary, "Recognized desktop application");
        EXPECT_EQ(identity.explanation,
            "Trafficor matched this network activity to an installed or running desktop application on this "
            "computer.");
        EXPECT_EQ(identity.bundleIdentifier, test.expected->id);
        EXPECT_EQ(identity.bundlePath, test.expected->path);
    }
    // With a match, the application's id is appended, so a search for org.gnome.Maps finds a row
    // that shows only "maps".
    EXPECT_EQ(AppIdentityResolver::resolve(row("maps", "gnome-maps, gjs"), applications).searchText(),
        "maps gnome-maps, gjs org.gnome.Maps");
}

// The display name becomes a file name in the installed lookup, and a process can choose its own
// name. Names that are empty, are dots or contain a slash must be turned away before installed()
// is called, which the empty askedFor proves.
TEST(AppIdentityResolver, ADisplayNameNeverLeavesTheApplicationsFolders)
{
    FakeApplications applications;
    for (const char* name : { "../../../etc/passwd", "..", ".", "", "a/b" })
        EXPECT_EQ(AppIdentityResolver::resolve(row(name, "x"), applications).confidence, Confidence::unknown);
    EXPECT_TRUE(applications.askedFor.empty());
}

TEST(DesktopEntry, Parse)
{
    // The localized Name[de] must not replace Name, blanks around the equals sign and at the end
    // of a value are dropped, and the Name and Exec of a later group must not overwrite those of
    // [Desktop Entry].
    const auto maps = DesktopEntry::parse("# comment\n[Desktop Entry]\nType=Application\nName=Maps\nName[de]=Karten\n"
                                          "Exec=gapplication launch org.gnome.Maps\nStartupWMClass = gnome-maps \n"
                                          "Icon=org.gnome.Maps\n[Desktop Action new]\nName=New Window\nExec=other\n",
        "org.gnome.Maps", "/x/org.gnome.Maps.desktop");
    ASSERT_TRUE(maps);
    EXPECT_EQ(*maps,
        (DesktopApplication { "org.gnome.Maps", "/x/org.gnome.Maps.desktop", "Maps",
            "gapplication launch org.gnome.Maps", "gnome-maps", "org.gnome.Maps" }));
    // The parser receives A\sB\\C: \s stands for a space and a doubled backslash for a single one.
    EXPECT_EQ(DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=A\\sB\\\\C\n", "a", "")->name, "A B\\C");

    // Each text breaks one condition: the type is not Application, the name is missing, the entry
    // is hidden, the keys have no group header, the group is an action, or there is no text at
    // all.
    for (const char* text : { "[Desktop Entry]\nType=Link\nName=Web\n", "[Desktop Entry]\nType=Application\n",
             "[Desktop Entry]\nType=Application\nName=X\nHidden=true\n", "Type=Application\nName=X\n",
             "[Desktop Action x]\nType=Application\nName=X\n", "" })
        EXPECT_FALSE(DesktopEntry::parse(text, "x", "")) << text;
}

TEST(DesktopEntry, Program)
{
    EXPECT_EQ(DesktopEntry::program("/usr/lib/firefox-esr/firefox-esr %u"), "firefox-esr");
    // Quotes keep the blank inside the path, so the program is app and not the My that splitting
    // at blanks would leave.
    EXPECT_EQ(DesktopEntry::program("\"/opt/My App/app\" --flag"), "app");
    EXPECT_EQ(DesktopEntry::program("  gimp-2.10\t%U"), "gimp-2.10");
    // A quote without its partner runs to the end of the text.
    EXPECT_EQ(DesktopEntry::program("\"unterminated"), "unterminated");
    EXPECT_EQ(DesktopEntry::program(""), "");
}
