/*
 * Builds the widgets that the setup steps share: the scrolling page with its header, captioned
 * texts and switches, spinners, symbol marks and the provider card. A step calls makeStepPage once
 * on itself and then appends its own rows to the layout that comes back. What is made here hangs
 * on a Qt parent, so it goes when that parent goes. A card reads its State only while it is
 * constructed; to show another state the caller makes a new card, as WeatherStep does in sync.
 */
#include "Tallyvane/Settings/Setup/SetupParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QScrollArea>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Settings/SettingsForm.h"

namespace tallyvane {

QProgressBar* makeSpinner(QWidget* parent)
{
    auto* spinner = new QProgressBar(parent);
    // An empty range (0 to 0) turns the bar into Qt's endless busy animation, so no progress value
    // has to be set.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(60);
    spinner->setTextVisible(false);
    return spinner;
}

StepHeader::StepHeader(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* heading = SettingsForm::text(title, this);
    QFont font = heading->font();
    // Scaled from the form text's own size rather than set to a fixed one, so a 10 point text
    // gives a 15 point heading.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    QLabel* body = SettingsForm::text(detail, this);
    TextStyles::applyColor(*body, Tone::secondary);
    layout->addWidget(body);
}

// The step must not have a layout yet, because this installs one on it. The header goes in first,
// and what the step adds to the returned layout follows below it inside the scroll area.
StepPage makeStepPage(QWidget* step, const QString& title, const QString& detail)
{
    auto* outer = new QVBoxLayout(step);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(step);
    // The content widget takes the viewport's width and grows with it; without this it would stay
    // at its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(18);
    layout->addWidget(new StepHeader(title, detail, content));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return { scroll, content, layout };
}

QWidget* makeCaptioned(const QString& title, const QString& caption, int spacing, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(SettingsForm::text(title, box));
    layout->addWidget(SettingsForm::footnote(caption, box));
    return box;
}

CaptionedSwitch::CaptionedSwitch(const QString& title, const QString& caption, int spacing, QWidget* parent)
    : QWidget(parent)
    , m_toggle(new QCheckBox(this))
    , m_texts(makeCaptioned(title, caption, spacing, this))
{
    m_toggle->setAccessibleName(title + QStringLiteral(", ") + caption);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_toggle, 0, Qt::AlignTop);
    row->addWidget(m_texts, 1);
}

// The texts take no press of their own, so it reaches the switch's row, which takes it so that the
// release comes here too.
void CaptionedSwitch::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

// A press that began on the row counts only if it is let go inside it, so dragging off before the
// release cancels it, as with a button. click() rather than setChecked makes the check box emit
// clicked as well as toggled.
void CaptionedSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_toggle->isEnabled())
        m_toggle->click();
}

QLabel* makeSymbolMark(const char* symbol, std::function<QColor()> color, int side, QWidget* parent)
{
    auto* mark = new QLabel(parent);
    // The symbol's name doubles as the object name, so findChild can look a mark up by it.
    mark->setObjectName(QString::fromUtf8(symbol));
    Symbols::showTinted(*mark, symbol, QSizeF(side, side), std::move(color));
    mark->setFixedSize(side, side);
    return mark;
}

SetupCard::SetupCard(const QString& title, const QString& symbol, const State& state, QWidget* parent)
    : RoundedPanel({ .radius = 10,
                       // Painted from the palette in force, so the card follows a change of appearance.
                       .fill = [] { return QApplication::palette().color(QPalette::Base); },
                       .border = [] { return QColor(128, 128, 128, 51); } },
        parent)
    , m_content(new QVBoxLayout)
    , m_badge(nullptr)
{
    setObjectName(QStringLiteral("setupCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* top = new QHBoxLayout;
    QLabel* heading = SettingsForm::text(title, this);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    top->addWidget(makeSymbolMark(
        symbol.toUtf8().constData(), [] { return TextStyles::color(Tone::primary); }, 16, this));
    top->addWidget(heading);
    top->addStretch(1);
    switch (state.kind) {
    case State::Kind::waiting:
        m_badge = SettingsForm::footnote(QString::fromStdString(state.text), this);
        // Caption text in the orange that reads on the card; the symbol keeps the bright one.
        TextStyles::applyColor(*m_badge, MeterChartStyle::orange());
        m_badge->setMaximumWidth(300);
        top->addWidget(makeSymbolMark(
                           "clock", [] { return systemColor(SystemColor::orange); }, 12, this),
            0, Qt::AlignTop);
        break;
    case State::Kind::done:
        m_badge = SettingsForm::footnote(QString::fromStdString(state.text), this);
        TextStyles::applyColor(*m_badge, MeterChartStyle::green());
        top->addWidget(makeSymbolMark(
            "checkmark.circle.fill", [] { return systemColor(SystemColor::green); }, 12, this));
        break;
    case State::Kind::todo:
        m_badge = SettingsForm::footnote(QStringLiteral("Not connected"), this);
        break;
    }
    // Only the waiting text, held to 300 wide above, may run over several lines; the other two
    // badges stay on one.
    m_badge->setWordWrap(state.kind == State::Kind::waiting);
    top->addWidget(m_badge);
    layout->addLayout(top);
    // m_content was made without a parent and gets its owner here, under the title row.
    layout->addLayout(m_content);
}

} // namespace tallyvane
