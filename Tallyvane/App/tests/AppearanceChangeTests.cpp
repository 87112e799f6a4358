#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Tallyvane/App/ReviewAppearance.h"
#include "Tallyvane/App/RootView.h"
#include "Tallyvane/App/tests/FrameFixtures.h"
#include "Tallyvane/Bandwidth/Dashboard/BandwidthPopoverView.h"
#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/StatusItems/StatusItem.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/Weather/Dashboard/MacDashboardContent.h"
#include "Tallyvane/Weather/Dashboard/MacDashboardView.h"

namespace tallyvane {
namespace {

// Body text reads from 4.5:1 on.
constexpr double kReadable = 4.5;

struct View {
    std::string name;
    std::unique_ptr<QWidget> widget;
};

// Every text a view shows on screen, by what it says, with the contrast its strongest ink reaches
// against the ground around it. The view is drawn once at twice its size, so the strokes of small
// text cover whole pixels.
QImage drawnAtTwice(QWidget& view, const std::string& name)
{
    QImage drawn(view.size() * 2, QImage::Format_ARGB32);
    drawn.setDevicePixelRatio(2);
    drawn.fill(view.palette().color(QPalette::Window));
    view.render(&drawn);
    keepPixelShot(drawn,
        QString::fromStdString(name)
            + (QApplication::palette().color(QPalette::Window).lightness() < 128 ? "-dark" : "-light"));
    return drawn;
}

std::multimap<std::string, double> textContrasts(QWidget& view, const QImage& drawn)
{
    std::multimap<std::string, double> contrasts;
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->pixmap().isNull())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(&view) || widget->visibleRegion().isEmpty())
            continue;
        const QRect shown = widget->visibleRegion().boundingRect().translated(widget->mapTo(&view, QPoint(0, 0)));
        QImage part = drawn.copy(QRect(shown.topLeft() * 2, shown.size() * 2));
        part.setDevicePixelRatio(1);
        contrasts.emplace(std::string(widget->metaObject()->className()) + " \"" + text.left(40).toStdString() + "\"",
            strongestInkContrast(part, commonestColour(part)));
    }
    return contrasts;
}

// The pixels of a picture in the dark appearance far darker than its window: ink that reads on a
// light window only (black text, a symbol tinted in the light text colour). Fields and wells are a
// shade darker than the window, never this much.
int blackInk(const QImage& drawn)
{
    const int window = QApplication::palette().color(QPalette::Window).lightness();
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            count += drawn.pixelColor(x, y).lightness() < window - 25 ? 1 : 0;
    return count;
}

// The texts under `kReadable`, one line each.
std::string unreadable(const std::multimap<std::string, double>& contrasts)
{
    std::ostringstream lines;
    for (const auto& [text, contrast] : contrasts)
        if (contrast < kReadable)
            lines << "  " << text << ": " << contrast << "\n";
    return lines.str();
}

// The main window's pages, the dropdowns and the dashboards, each in an unseen window of the size
// the program gives it, built over the one model under the current palette.
class AppearanceChangeTest : public FrameWithMeters {
protected:
    void SetUp() override
    {
        FrameWithMeters::SetUp();
        m_model->setPresentation(m_meters.get()); // the pages are built over it
    }
    void TearDown() override
    {
        m_model->setPresentation(&m_presentation);
        FrameWithMeters::TearDown();
    }

    std::vector<View> views()
    {
        std::vector<View> made;
        const auto add = [&](std::string name, QWidget* widget, QSize size) {
            widget->setAttribute(Qt::WA_DontShowOnScreen);
            widget->resize(size);
            widget->show();
            made.push_back({ std::move(name), std::unique_ptr<QWidget>(widget) });
        };
        constexpr QSize kPage { 1'240, 1'600 };
        for (const auto& [page, name] :
            { std::pair { FramePage::overview, "overview" }, std::pair { FramePage::weather, "weather-page" },
                std::pair { FramePage::bandwidth, "bandwidth-page" }, std::pair { FramePage::models, "models-page" },
                std::pair { FramePage::system, "system-page" }, std::pair { FramePage::settings, "settings-page" } })
            if (QWidget* view = makeMeterPage(*m_model, *m_defaults, m_events, m_panes, page))
                add(name, view, kPage);
        const StatusDropdownHooks hooks { .close = [] {}, .onResize = [] {}, .openWindow = [] {} };
        for (StatusItem* item : m_meters->tray().items())
            add(item->id() + "-dropdown", item->makeDropdown(hooks), { MenuDropdown::width, 900 });
        add("weather-dashboard", new MacDashboardView([] {}, m_meters->weather(), [] {}, [](QSizeF) {}),
            MacDashboardContent::kDefaultSize.toSize());
        add("bandwidth-dashboard",
            new BandwidthPopoverView(
                m_meters->bandwidth(), [] {}, [](QSizeF) {}),
            { 440, 860 });
        QApplication::processEvents();
        return made;
    }

    // Builds every view in `built`, switches to `shown` (with the views hidden meanwhile, as a
    // closed dropdown is kept, when `hiddenMeanwhile`) and measures; the same views built in
    // `shown` from the start are the measure of what the appearance gives.
    void expectSwitchedViewsReadAsBuilt(ReviewAppearance built, ReviewAppearance shown, bool hiddenMeanwhile = false)
    {
        const QPalette former = QApplication::palette();
        QApplication::setPalette(reviewPalette(shown));
        std::map<std::string, std::multimap<std::string, double>> fresh;
        std::map<std::string, int> freshBlack;
        for (auto& view : views()) {
            const QImage picture = drawnAtTwice(*view.widget, view.name + "-fresh");
            fresh[view.name] = textContrasts(*view.widget, picture);
            freshBlack[view.name] = blackInk(picture);
        }

        QApplication::setPalette(reviewPalette(built));
        auto switched = views();
        for (auto& view : switched)
            view.widget->setVisible(!hiddenMeanwhile);
        QApplication::setPalette(reviewPalette(shown));
        QApplication::processEvents();
        for (auto& view : switched)
            view.widget->show();
        QApplication::processEvents();
        for (auto& view : switched) {
            SCOPED_TRACE(view.name);
            const QImage picture = drawnAtTwice(*view.widget, view.name + "-switched");
            const auto contrasts = textContrasts(*view.widget, picture);
            EXPECT_FALSE(contrasts.empty());
            if (shown == ReviewAppearance::dark) {
                EXPECT_LE(blackInk(picture), freshBlack[view.name] + 40)
                    << "device pixels far darker than the window, against " << freshBlack[view.name]
                    << " when built dark";
            }
            // A text the appearance itself gives less contrast (a faint tone) is held to what it
            // reaches when built in that appearance. A text shown more than once (a "—" in two
            // tiles) is held to its own place: the views list their widgets in the same order.
            std::ostringstream worse;
            std::map<std::string, int> seen;
            for (const auto& [text, contrast] : contrasts) {
                auto [same, end] = fresh[view.name].equal_range(text);
                for (int place = seen[text]++; place > 0 && same != end; --place)
                    ++same;
                const double expected = same == end ? kReadable : std::min(kReadable, same->second);
                if (contrast < expected - 0.25)
                    worse << "  " << text << ": " << contrast << " (built there: " << expected << ")\n";
            }
            EXPECT_EQ(worse.str(), "") << "texts that lost their contrast in " << view.name;
            std::cerr << view.name << ": " << contrasts.size() << " texts; under " << kReadable
                      << " when built there:\n"
                      << unreadable(fresh[view.name]);
        }
        QApplication::setPalette(former);
    }
};

TEST_F(AppearanceChangeTest, ViewsBuiltLightReadWhenTheDesktopTurnsDark)
{
    expectSwitchedViewsReadAsBuilt(ReviewAppearance::light, ReviewAppearance::dark);
}

TEST_F(AppearanceChangeTest, ViewsBuiltDarkReadWhenTheDesktopTurnsLight)
{
    expectSwitchedViewsReadAsBuilt(ReviewAppearance::dark, ReviewAppearance::light);
}

TEST_F(AppearanceChangeTest, ViewsHiddenWhileTheDesktopTurnsDarkReadWhenShownAgain)
{
    expectSwitchedViewsReadAsBuilt(ReviewAppearance::light, ReviewAppearance::dark, true);
}

} // namespace
} // namespace tallyvane
