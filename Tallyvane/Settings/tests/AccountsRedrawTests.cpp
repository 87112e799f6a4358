#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

#include "Tallyvane/Settings/AccountsRedraw.h"
#include "Tallyvane/Settings/tests/SettingsHarness.h"

namespace tallyvane {
namespace {

class AccountsRedrawTest : public SettingsHarness { };

// The account cards redraw a turn after a change they show (a button of theirs may have sent it),
// never for one they do not show, and never once their owner is gone.
TEST_F(AccountsRedrawTest, ACardChangeRedrawsOnTheNextTurnWhileTheOwnerLives)
{
    auto owner = std::make_unique<QObject>();
    int redraws = 0;
    AccountsRedraw::follow(*model, *owner, [&redraws] { ++redraws; });

    AppSettings settings = model->state().settings;
    settings.models.collect = !settings.models.collect;
    model->setSettings(settings);
    EXPECT_EQ(redraws, 0) << "not while the sender is still running";
    QCoreApplication::processEvents();
    EXPECT_EQ(redraws, 1);

    model->setSelection("weather");
    QCoreApplication::processEvents();
    EXPECT_EQ(redraws, 1) << "the page shown is no part of a card";

    settings.models.collect = !settings.models.collect;
    model->setSettings(settings);
    owner.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(redraws, 1);
}

} // namespace
} // namespace tallyvane
