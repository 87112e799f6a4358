/*
 * Builds a settings pane with one status row and a caption, and keeps the row in step with the
 * process monitor. The constructor lays the widgets out once; after that each changed signal runs
 * sync(), which reads the helper version afresh and rewrites mark, text and colour.
 */
#include "Tallyvane/System/Widgets/HelperSettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/System/ProcessMonitor.h"

namespace tallyvane {

HelperSettings::HelperSettings(ProcessMonitor& processes, QWidget* parent)
    : QWidget(parent)
    , m_processes(processes)
    , m_mark(new QLabel)
    , m_status(new QLabel)
{
    setObjectName(QStringLiteral("helperSettings"));
    auto* layout = new QVBoxLayout(this);
    auto* section = new QGroupBox(QStringLiteral("Tallyvane Helper"), this);
    auto* form = new QFormLayout(section);
    auto* value = new QWidget(section);
    auto* valueLayout = new QHBoxLayout(value);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->setSpacing(4);
    m_mark->setAccessibleName({});
    // The text will include a version string from outside this class; plain text keeps any
    // markup-like characters in it literal.
    m_status->setTextFormat(Qt::PlainText);
    // Both labels were created without a parent; adding them here makes `value` their owner, which
    // deletes them with the pane.
    valueLayout->addWidget(m_mark);
    valueLayout->addWidget(m_status);
    valueLayout->addStretch(1);
    form->addRow(QStringLiteral("Status"), value);
    auto* explanation = TextStyles::plainLabel(QString::fromUtf8(kExplanation), section);
    TextStyles::apply(*explanation, TextStyle::caption, Tone::secondary);
    explanation->setWordWrap(true);
    form->addRow(explanation);
    layout->addWidget(section);
    layout->addStretch(1);
    connect(&m_processes, &ProcessMonitor::changed, this, &HelperSettings::sync);
    // The signal only tells of later changes, so without this call the row would stay blank until
    // the first one.
    sync();
}

void HelperSettings::sync()
{
    const auto& version = m_processes.helperVersion();
    m_mark->setVisible(version.has_value());
    if (version) {
        m_status->setText(QString::fromStdString("Running \u00b7 version " + *version));
        // The mark takes the text's green, so the status reads as one tinted label.
        Symbols::showTinted(
            *m_mark, "checkmark.circle.fill", QSizeF(14, 14), [] { return MeterChartStyle::green().resolve(); });
        TextStyles::applyColor(*m_status, MeterChartStyle::green());
    } else {
        m_status->setText(QString::fromUtf8(kNotRunning));
        // Set in both branches, or the green would outlast the helper.
        TextStyles::applyColor(*m_status, Tone::secondary);
    }
}

} // namespace tallyvane
