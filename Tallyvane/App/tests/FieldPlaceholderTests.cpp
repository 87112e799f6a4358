#include <QApplication>
#include <QLineEdit>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "Tallyvane/App/MeterPresentation.h"
#include "Tallyvane/App/ReviewAppearance.h"
#include "Tallyvane/App/tests/FrameFixtures.h"
#include "Tallyvane/Kit/ReadableStyle.h"
#include "Tallyvane/Settings/Setup/WeatherStep.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/Weather/Widgets/WeatherKeysSettings.h"

namespace tallyvane {
namespace {

// The fields of setup and settings under the application's own style, as the program runs them.
class FieldPlaceholderTest : public FrameWithMeters {
protected:
    void SetUp() override
    {
        FrameWithMeters::SetUp();
        m_formerPalette = QApplication::palette();
        m_formerStyle = QApplication::style()->name();
        QApplication::setStyle(new ReadableStyle);
    }
    void TearDown() override
    {
        QApplication::setPalette(m_formerPalette);
        QApplication::setStyle(QStyleFactory::create(m_formerStyle));
        FrameWithMeters::TearDown();
    }

    // The setup assistant's place search and the keys of the extra forecasts, in one unseen window.
    std::unique_ptr<QWidget> fields()
    {
        auto window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(new WeatherStep(*m_model, &m_meters->weather()));
        column->addWidget(new WeatherKeysSettings(*m_model, m_meters->weather()));
        window->resize(720, 1400);
        window->show();
        QApplication::processEvents();
        return window;
    }

    QPalette m_formerPalette;
    QString m_formerStyle;
};

// How well each empty field's placeholder reads on the field as drawn: the strongest ink inside its
// frame against the colour most of that area shows, the field's own. One line each under 4.5:1.
std::string unreadablePlaceholders(QWidget& window, const std::string& name)
{
    const QImage drawn = [&] {
        QImage image(window.size() * 2, QImage::Format_ARGB32);
        image.setDevicePixelRatio(2);
        image.fill(window.palette().color(QPalette::Window));
        window.render(&image);
        keepPixelShot(image, QString::fromStdString(name));
        return image;
    }();
    std::ostringstream lines;
    int measured = 0;
    for (auto* field : window.findChildren<QLineEdit*>()) {
        if (field->placeholderText().isEmpty() || !field->isVisibleTo(&window))
            continue;
        ++measured;
        const QRect inside = QRect(field->mapTo(&window, QPoint(0, 0)), field->size()).adjusted(6, 5, -6, -5);
        QImage part = drawn.copy(QRect(inside.topLeft() * 2, inside.size() * 2));
        part.setDevicePixelRatio(1);
        const QColor ground = commonestColour(part);
        const double contrast = strongestInkContrast(part, ground);
        if (contrast < 4.5)
            lines << "  \"" << field->placeholderText().toStdString() << "\": " << contrast << " ("
                  << field->palette().color(QPalette::PlaceholderText).name(QColor::HexArgb).toStdString() << " on "
                  << ground.name().toStdString() << ")\n";
    }
    if (measured == 0)
        lines << "  no field with a placeholder shown\n";
    return lines.str();
}

// The program sets the application's palette itself when the user switches the appearance it shows
// (and for its preview pictures): the placeholders of setup and settings read on their fields in
// every such appearance, also when the switch comes while the fields are shown.
TEST_F(FieldPlaceholderTest, PlaceholdersReadInTheProgramsOwnAppearancesAndAfterASwitch)
{
    using A = ReviewAppearance;
    const std::pair<A, A> switches[]
        = { { A::light, A::light }, { A::dark, A::dark }, { A::increasedContrastLight, A::increasedContrastLight },
              { A::increasedContrastDark, A::increasedContrastDark }, { A::light, A::dark }, { A::dark, A::light } };
    for (const auto& [built, shown] : switches) {
        const auto title = [](A appearance) {
            static const char* const titles[] { "light", "dark", "contrast-light", "contrast-dark" };
            return std::string(titles[int(appearance)]);
        };
        const std::string name = "placeholders-built-" + title(built) + "-shown-" + title(shown);
        SCOPED_TRACE(name);
        QApplication::setPalette(reviewPalette(built));
        const auto window = fields();
        for (auto* field : window->findChildren<QLineEdit*>())
            field->clear();
        QApplication::setPalette(reviewPalette(shown));
        QApplication::processEvents();
        EXPECT_EQ(unreadablePlaceholders(*window, name), "");
    }
}

} // namespace
} // namespace tallyvane
