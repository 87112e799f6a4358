/*
 * Checks how the command line selects a run mode. chooseRunMode goes by a fixed priority among the
 * flags, not by their position, and falls back to interactive; hasFlag finds a flag only as a
 * whole argument.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tallyvane/Model/RunMode.h"

using namespace tallyvane;

namespace {

struct ModeCase {
    std::vector<std::string> arguments;
    RunMode mode;
};

class RunModeChoice : public ::testing::TestWithParam<ModeCase> { };

TEST_P(RunModeChoice, TakesTheFirstPresentFlagInTheFixedOrder)
{
    EXPECT_EQ(chooseRunMode(GetParam().arguments), GetParam().mode);
}

// The same two flags appear in both orders and give qualifyModelAnalysis each time, so position
// does not matter. Near misses such as an attached "=1", other capitals or a single dash leave the
// mode interactive, and "--" does not end the search.
INSTANTIATE_TEST_SUITE_P(Flags, RunModeChoice,
    ::testing::Values(ModeCase { { "/usr/bin/tallyvane" }, RunMode::interactive },
        ModeCase { { "tallyvane", "--qualify-model-analysis", "--probe-process-access" }, RunMode::probeProcessAccess },
        ModeCase {
            { "tallyvane", "--weatherkit-qualification", "--qualify-model-analysis" }, RunMode::qualifyModelAnalysis },
        ModeCase {
            { "tallyvane", "--qualify-model-analysis", "--weatherkit-qualification" }, RunMode::qualifyModelAnalysis },
        ModeCase { { "tallyvane", "--weatherkit-qualification" }, RunMode::weatherKitQualification },
        // The program path takes part in the comparison like every argument.
        ModeCase { { "--probe-process-access" }, RunMode::probeProcessAccess },
        ModeCase { { "tallyvane", "--probe-process-access=1", "--Probe-Process-Access", "-probe-process-access" },
            RunMode::interactive },
        ModeCase { { "tallyvane", "--", "--probe-process-access" }, RunMode::probeProcessAccess },
        ModeCase { {}, RunMode::interactive }));

TEST(Flags, MatchOnlyTheWholeArgumentInTheSameCase)
{
    // Three near misses of one flag: other capitals, an attached value and a longer name. The "5"
    // is an argument of its own, so it does not disturb the match of the flag before it.
    const std::vector<std::string> arguments { "tallyvane", "--SELF-CHECK", "--self-check=yes", "--self-checks",
        "--export-images-after", "5" };
    EXPECT_FALSE(hasFlag(arguments, Flags::selfCheck));
    EXPECT_TRUE(hasFlag(arguments, Flags::exportImagesAfter));
    EXPECT_FALSE(hasFlag(arguments, Flags::captureMenuBarPreviews));
}

} // namespace
