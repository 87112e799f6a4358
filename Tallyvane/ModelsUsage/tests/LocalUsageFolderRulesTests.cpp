#include "Tallyvane/ModelsUsage/LocalUsageFolderRules.h"

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

TEST(LocalUsageFolderRules, WritesEveryWholeHomeFolderAsTilde)
{
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] {
        { "/home/al/.codex/sessions", "/home/al", "~/.codex/sessions" },
        { "/home/alice/logs", "/home/al", "/home/alice/logs" },
        { "/home/al", "/home/al/", "~" },
        { "/srv/home/al/logs", "/home/al", "/srv~/logs" },
        { "/home/al/x/home/al", "/home/al", "~/x~" },
        { "/home/al/x/home/alice", "/home/al", "~/x/home/alice" },
        { "/home/al/home/al/logs", "/home/al", "~~/logs" },
        { "/home/alice/home/al", "/home/al", "/home/alice~" },
        { "/logs", "/", "/logs" },
        { "/logs", "", "/logs" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(LocalUsageFolderRules::abbreviatingHome(test.path, test.home), test.shown) << test.path;
}

} // namespace
} // namespace tallyvane
