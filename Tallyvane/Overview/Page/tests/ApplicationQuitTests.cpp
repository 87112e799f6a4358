#include "Tallyvane/Overview/Page/ApplicationQuit.h"

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

class FakeApplications final : public DesktopApplicationSource {
public:
    std::vector<DesktopApplication> apps;
    std::optional<DesktopApplication> running(std::int64_t) const override { return std::nullopt; }
    std::vector<DesktopApplication> running() const override { return apps; }
    std::optional<DesktopApplication> installed(const std::string&) const override { return std::nullopt; }
};

DesktopApplication desktopApp(std::string id, std::string name)
{
    return { std::move(id), "/usr/share/applications/x.desktop", std::move(name), std::nullopt, std::nullopt,
        std::nullopt };
}

TEST(ApplicationQuit, FindsByNameThenByEntryNameExactly)
{
    FakeApplications source;
    source.apps
        = { desktopApp("org.example.Maps", "Maps"), desktopApp("Maps", "Atlas"), desktopApp("editor", "Editor") };
    EXPECT_EQ(ApplicationQuit::find(source, "Maps")->id, "org.example.Maps") << "a Name wins over an entry name";
    EXPECT_EQ(ApplicationQuit::find(source, "editor")->name, "Editor");
    EXPECT_FALSE(ApplicationQuit::find(source, "maps")) << "case matters";
    EXPECT_FALSE(ApplicationQuit::find(source, "Terminal"));
}

TEST(ApplicationQuit, AsksPolitelyAndFallsBackToTheSystemMonitor)
{
    FakeApplications source;
    source.apps = { desktopApp("org.example.Editor", "Editor") };
    const struct {
        const char* name;
        bool accepted;
        int quitRequests;
        int monitors;
    } cases[] { { "Editor", true, 1, 0 }, { "Editor", false, 1, 1 }, { "Gone", true, 0, 1 } };
    for (const auto& one : cases) {
        int requests = 0;
        int monitors = 0;
        std::string asked;
        const ApplicationQuit::Desktop desktop { [&](const DesktopApplication& application,
                                                     std::function<void(bool)> done) {
                                                    ++requests;
                                                    asked = application.id;
                                                    done(one.accepted);
                                                },
            [&] { ++monitors; } };
        ApplicationQuit::ask(source, one.name, desktop);
        EXPECT_EQ(requests, one.quitRequests) << one.name;
        EXPECT_EQ(monitors, one.monitors) << one.name << one.accepted;
        EXPECT_EQ(asked, requests ? "org.example.Editor" : "");
    }
}

} // namespace
} // namespace tallyvane
