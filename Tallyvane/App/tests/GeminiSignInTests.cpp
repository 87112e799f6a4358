#include "Tallyvane/App/GeminiSignIn.h"

#include <gtest/gtest.h>

#include "Tallyvane/GeminiSignIn/GeminiWebLoader.h"
#include "Tallyvane/Model/tests/ModelTestBench.h"

using namespace tallyvane;
using namespace tallyvane::testing;

namespace {

class GeminiSignInTest : public ModelTestBench { };

} // namespace

TEST(GeminiWebLoader, FindsTheWindowModuleBesideTheProgram)
{
    QString error;
    EXPECT_NE(GeminiWebLoader::factory(GeminiWebLoader::modulePath(), error), nullptr) << error.toStdString();
}

TEST_F(GeminiSignInTest, AMissingWindowModuleIsReportedAsGeminisMessage)
{
    auto& appModel = build();
    GeminiSignIn::Options options;
    options.modulePath = QString::fromStdString((root() / "missing" / "module.so").string());
    GeminiSignIn signIn(appModel, options);
    signIn.show();
    EXPECT_FALSE(signIn.isOpen());
    EXPECT_TRUE(appModel.state().modelMessages.at("gemini").starts_with("Couldn't open the Gemini sign-in window: "))
        << appModel.state().modelMessages.at("gemini");
}
