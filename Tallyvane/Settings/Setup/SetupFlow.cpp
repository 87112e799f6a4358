/*
 * Runs the setup pages one at a time between a progress indicator and a bar of buttons. The
 * buttons and the Return key lead to goBack(), goForward() or primary(), and a change of page goes
 * through show(), which saves typed text, deletes the old page, makes the new one and updates the
 * indicator and buttons. Just one page exists at a time, so whatever must outlive it is kept in
 * the flow, as m_keyDrafts and m_placeQuery are. The step's numeric value drives the order, the
 * lit segments and the spoken label.
 */
#include "Tallyvane/Settings/Setup/SetupFlow.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/ProminentButton.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Settings/Setup/FinishStep.h"
#include "Tallyvane/Settings/Setup/KeysStep.h"
#include "Tallyvane/Settings/Setup/ModelsStep.h"
#include "Tallyvane/Settings/Setup/WeatherStep.h"
#include "Tallyvane/Settings/Setup/WelcomeStep.h"
#include "Tallyvane/Weather/Widgets/WeatherKeysSettings.h"

namespace tallyvane {

namespace {

// The welcome page has no segment. The count of four is also written into indicatorLabel(), so the
// two must change together.
constexpr std::array<SetupStep, 4> kIndicated { SetupStep::models, SetupStep::weather, SetupStep::keys,
    SetupStep::finish };

} // namespace

SetupFlow::SetupFlow(Services services, std::function<void()> done, SetupStep step, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_done(std::move(done))
    , m_step(step)
    , m_layout(new QVBoxLayout(this))
    , m_indicator(new QWidget(this))
    , m_segments(new QHBoxLayout(m_indicator))
    , m_back(new QPushButton(QStringLiteral("Back"), this))
    , m_skip(new QPushButton(QStringLiteral("Skip"), this))
    , m_primary(new ProminentButton(QString(), this))
{
    // Read as one element, "Step n of 4: title", not segment by segment.
    AccessibleElement::combine(*m_indicator);
    setFixedSize(640, 600);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_segments->setContentsMargins(28, 20, 28, 0);
    m_segments->setSpacing(6);
    m_layout->addWidget(m_indicator);
    QFrame* divider = DashboardParts::divider(this);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 14, 20, 14);
    bar->setSpacing(8); // the flow's own stack has none, and buttons side by side need a gap
    bar->addWidget(m_back);
    bar->addStretch(1);
    bar->addWidget(m_skip);
    bar->addWidget(m_primary);
    m_primary->setAutoDefault(true);
    m_primary->setObjectName(QStringLiteral("setupPrimary"));
    m_primary->setFixedHeight(m_back->sizeHint().height()); // as tall as its neighbours
    m_layout->addWidget(divider);
    m_layout->addLayout(bar);
    connect(m_back, &QPushButton::clicked, this, &SetupFlow::goBack);
    // Skip moves on just as the primary button does on the pages before the last; it undoes
    // nothing.
    connect(m_skip, &QPushButton::clicked, this, &SetupFlow::goForward);
    connect(m_primary, &QPushButton::clicked, this, &SetupFlow::primary);
    // The first page is made last, when the indicator, divider and buttons that show() works on
    // are in place.
    show(step);
}

void SetupFlow::show(SetupStep step)
{
    // Set before the indicator is rebuilt, since the lit segments and the label are worked out
    // from m_step.
    m_step = step;
    // Leaving a step ends what it runs (a search, a login); a key typed and not yet tested stays.
    if (auto* keys = qobject_cast<KeysStep*>(m_view.data()); keys && keys->keys())
        m_keyDrafts = keys->keys()->entered();
    if (auto* weather = qobject_cast<WeatherStep*>(m_view.data()))
        m_placeQuery = weather->queryField()->text();
    // Deleted at once and not later, so the old page's destructor has run, and a Codex login has
    // been told to stop, before the next page is made. The text above must be read before this. On
    // the first call there is no page and the delete does nothing.
    delete m_view;
    m_view = makeStep(step);
    // Index 1 lies between the indicator and the divider. Deleting the old page took it out of the
    // layout, so the position is the same every time.
    m_layout->insertWidget(1, m_view, 1);
    rebuildIndicator();
    const SetupSteps::Buttons buttons = SetupSteps::buttons(step);
    m_back->setVisible(buttons.back);
    m_skip->setVisible(buttons.skip);
    m_primary->setText(QString::fromStdString(buttons.primary));
    // Each page starts with the focus on the primary button, not on one of its own fields.
    m_primary->setFocus();
}

QWidget* SetupFlow::makeStep(SetupStep step)
{
    switch (step) {
    case SetupStep::welcome:
        return new WelcomeStep(this);
    case SetupStep::models:
        // A factory in the services, when set, replaces the real page and its probes of this
        // computer.
        return m_services.modelsStep ? m_services.modelsStep(this)
                                     : new ModelsStep(m_services.model, ModelsStep::Probes::system(), this);
    case SetupStep::weather: {
        auto* weather = new WeatherStep(m_services.model, m_services.weather, this);
        // Puts back the place search typed on an earlier visit; on the first visit the text is
        // whatever m_placeQuery started with.
        weather->queryField()->setText(m_placeQuery);
        return weather;
    }
    case SetupStep::keys: {
        auto* keys = new KeysStep(m_services.model, m_services.weather, this);
        // Drafts are restored only if there is a form to take them and something was saved.
        if (keys->keys() && !m_keyDrafts.empty())
            keys->keys()->setEntered(m_keyDrafts);
        return keys;
    }
    case SetupStep::finish:
        return new FinishStep(m_services.model, m_services.systemMenu, this);
    }
    // Reached only by a value outside the enum; show() still gets a widget to insert.
    return new QWidget(this);
}

void SetupFlow::rebuildIndicator()
{
    clearLayout(m_segments);
    // Hidden on the welcome page, though its segments are still built.
    m_indicator->setVisible(m_step != SetupStep::welcome);
    const std::vector<bool> lit = litSegments();
    for (std::size_t index = 0; index < kIndicated.size(); ++index) {
        auto* segment = new QWidget(m_indicator);
        auto* column = new QVBoxLayout(segment);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // Painted from the palette in force, so a change of appearance reaches the accent.
        const bool isLit = lit[index];
        // The fill captures isLit by value because it is called at paint time, long after this
        // loop has ended.
        auto* capsule = new RoundedPanel({ .radius = 2,
                                             .fill =
                                                 [isLit] {
                                                     return isLit ? QApplication::palette().color(QPalette::Highlight)
                                                                  : QColor(128, 128, 128, 64);
                                                 },
                                             .border = {} },
            segment);
        capsule->setFixedHeight(4);
        capsule->setProperty("lit", isLit);
        column->addWidget(capsule);
        auto* title = new QLabel(QString::fromStdString(SetupSteps::title(kIndicated[index])), segment);
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        title->setFont(font);
        // Only the current page's title keeps the normal text colour, while the bars of earlier
        // pages stay lit too.
        if (kIndicated[index] != m_step)
            TextStyles::applyColor(*title, Tone::secondary);
        column->addWidget(title);
        m_segments->addWidget(segment, 1);
    }
    m_indicator->setAccessibleName(indicatorLabel());
}

std::vector<bool> SetupFlow::litSegments() const
{
    std::vector<bool> lit;
    // Relies on the enum's values rising in page order: on the weather page, models and weather
    // are lit, keys and finish are not.
    for (const SetupStep step : kIndicated)
        lit.push_back(int(step) <= int(m_step));
    return lit;
}

QString SetupFlow::indicatorLabel() const
{
    // The number is the step's raw value, so it is right only while models to finish are 1 to 4.
    // On the welcome page the indicator is hidden.
    return QStringLiteral("Step %1 of 4: %2").arg(int(m_step)).arg(QString::fromStdString(SetupSteps::title(m_step)));
}

void SetupFlow::goBack()
{
    // An empty result means there is no such step, and the page stays as it is.
    if (const auto previous = SetupSteps::fromRawValue(int(m_step) - 1))
        show(*previous);
}

void SetupFlow::goForward()
{
    if (const auto next = SetupSteps::fromRawValue(int(m_step) + 1))
        show(*next);
}

void SetupFlow::keyPressEvent(QKeyEvent* event)
{
    // What a field does not take itself reaches the flow: Return and Enter press the primary
    // button wherever the focus is, as in a dialog.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Enter on the number pad carries the keypad modifier, which is masked out above. With Ctrl,
    // Shift or Alt held, the key goes to the base class instead.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier
        && m_primary->isVisibleTo(this) && m_primary->isEnabled()) {
        event->accept();
        // Clicking the button, rather than calling primary(), sends the key down the same path as
        // the mouse.
        m_primary->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SetupFlow::primary()
{
    if (m_step == SetupStep::finish) {
        // Preview flows have no callback, so the button does nothing there.
        if (m_done)
            m_done();
        return;
    }
    goForward();
}

} // namespace tallyvane
