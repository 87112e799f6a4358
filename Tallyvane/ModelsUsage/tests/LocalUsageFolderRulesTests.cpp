#include "Tallyvane/ModelsUsage/LocalUsageFolderRules.h"

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

TEST(LocalUsageFolderRules, WritesOnlyALeadingHomeFolderAsTilde)
{
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] {
        { "/home/al/.codex/sessions", "/home/al", "~/.codex/sessions" },
        { "/home/alice/logs", "/home/al", "/home/alice/logs" },
        { "/home/al", "/home/al/", "~" },
        { "/srv/home/al/logs", "/home/al", "/srv/home/al/logs" },
        { "/home/al/x/home/al", "/home/al", "~/x/home/al" },
        { "/logs", "/", "/logs" },
        { "/logs", "", "/logs" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(LocalUsageFolderRules::abbreviatingHome(test.path, test.home), test.shown) << test.path;
}

} // namespace
} // namespace tallyvane
