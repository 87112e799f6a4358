/*
 * Tests the rule for when preview faces may be captured and the one-shot object that writes them
 * as PNG files under the cache folder. Each test builds a model state with readAll, whose offset
 * puts the readings at or after kLaunch, and passes it to PreviewCapture. The fixture's face
 * callback counts its calls, which tells a capture refused before drawing from one that drew.
 */
#include "Tallyvane/App/PreviewCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {
namespace {

const Date kLaunch = dateFromUnixSeconds(1'797'000'000);

// Every identity of ModelKind::all read `offset` seconds after launch.
AppModelState readAll(double offset)
{
    AppModelState state;
    for (const auto& kind : ModelKind::all())
        state.modelReadings[kind.rawValue] = { {}, kLaunch, kLaunch + Seconds(offset), true };
    return state;
}

class PreviewCaptureTest : public TemporaryHome {
protected:
    void TearDown() override
    {
        // The accounts are static state of ModelKind, so any left set here would still be in
        // ModelKind::all for later tests in the same process.
        ModelKind::setClaudeAccounts({});
        TemporaryHome::TearDown();
    }
    std::filesystem::path folder() const { return AppFiles::baseURL() / "cache" / "ui-previews"; }
    // One face per call, counted; a blank image is drawn for "system" so a failed write is skipped.
    PreviewCapture::Faces faces()
    {
        return [this] {
            ++m_drawn;
            QImage face(40, 44, QImage::Format_ARGB32_Premultiplied);
            face.fill(Qt::white);
            return std::vector<std::pair<std::string, QImage>> { { "models", face }, { "system", QImage() } };
        };
    }
    int m_drawn = 0;
};

TEST_F(PreviewCaptureTest, DueOnceEveryIdentityWasReadAfterLaunchAndNoRefreshRuns)
{
    // Adds an identity beyond the built-in ones; the case that erases the reading of
    // ModelKind::all()[1] relies on this account standing at index 1.
    ModelKind::setClaudeAccounts({ { "w1", "work", std::nullopt } });
    EXPECT_FALSE(PreviewCapture::due(AppModelState {}, kLaunch)) << "no readings";
    EXPECT_TRUE(PreviewCapture::due(readAll(1), kLaunch));
    EXPECT_FALSE(PreviewCapture::due(readAll(0), kLaunch)) << "read at launch is not after it";

    struct Case {
        const char* name;
        std::function<void(AppModelState&)> change;
    };
    const std::vector<Case> cases {
        { "a refresh runs", [](AppModelState& s) { s.modelBusy.insert("codex"); } },
        { "gemini read before launch",
            [](AppModelState& s) { s.modelReadings["gemini"].readAt = kLaunch - Seconds(5); } },
        { "the further account unread", [](AppModelState& s) { s.modelReadings.erase(ModelKind::all()[1].rawValue); } },
        { "codex unread", [](AppModelState& s) { s.modelReadings.erase("codex"); } },
    };
    for (const auto& c : cases) {
        // Each case starts from a state that is due, so its single change is what turns the answer
        // to false.
        auto state = readAll(1);
        c.change(state);
        EXPECT_FALSE(PreviewCapture::due(state, kLaunch)) << c.name;
    }
}

TEST_F(PreviewCaptureTest, WritesTheFacesOnceWhenRequestedAndDue)
{
    PreviewCapture unrequested(false, kLaunch);
    unrequested.capturePreviewsIfRequested(readAll(1), faces());
    EXPECT_FALSE(unrequested.capturedPreviews());

    PreviewCapture capture(true, kLaunch);
    // Readings taken exactly at launch are not due: nothing is drawn, no folder is made, and the
    // request stays open for the next call on the same object.
    capture.capturePreviewsIfRequested(readAll(0), faces());
    EXPECT_FALSE(capture.capturedPreviews());
    EXPECT_EQ(m_drawn, 0);
    EXPECT_FALSE(std::filesystem::exists(folder()));

    capture.capturePreviewsIfRequested(readAll(1), faces());
    EXPECT_TRUE(capture.capturedPreviews());
    EXPECT_EQ(m_drawn, 1);
    // A missing or unreadable file would give a null image of size 0 by 0, so the size check also
    // proves that the file was written.
    const QImage written(QString::fromStdString((folder() / "models-menu-bar.png").string()));
    EXPECT_EQ(written.size(), QSize(40, 44));
    EXPECT_FALSE(std::filesystem::exists(folder() / "system-menu-bar.png"));

    // Never again in this run.
    capture.capturePreviewsIfRequested(readAll(2), faces());
    EXPECT_EQ(m_drawn, 1);
}

TEST_F(PreviewCaptureTest, AFolderThatCannotBeMadeLeavesTheCaptureForTheNextUpdate)
{
    // Only the parent is made; a regular file then takes the folder's own path, so no directory
    // can be created there. The count of 0 below shows that the folder comes before the drawing.
    std::filesystem::create_directories(folder().parent_path());
    std::ofstream(folder()) << "in the way";
    PreviewCapture capture(true, kLaunch);
    capture.capturePreviewsIfRequested(readAll(1), faces());
    EXPECT_FALSE(capture.capturedPreviews());
    EXPECT_EQ(m_drawn, 0);

    std::filesystem::remove(folder());
    capture.capturePreviewsIfRequested(readAll(1), faces());
    EXPECT_TRUE(capture.capturedPreviews());
    EXPECT_TRUE(std::filesystem::exists(folder() / "models-menu-bar.png"));
}

} // namespace
} // namespace tallyvane
