#include "Tallyvane/System/Widgets/SystemMenuSettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/System/SystemMenuPreferences.h"

namespace tallyvane {

namespace {

QLabel* footnote(const QString& text, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(text, parent);
    TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
    label->setWordWrap(true);
    return label;
}

} // namespace

SystemMenuSettings::SystemMenuSettings(SystemMenuPreferences& preferences, QWidget* parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_cpu(new QCheckBox(QStringLiteral("CPU")))
    , m_memory(new QCheckBox(QStringLiteral("Memory")))
    , m_styles(new QButtonGroup(this))
    , m_size(new QSlider(Qt::Horizontal))
    , m_sizeLabel(new QLabel)
{
    setObjectName(QStringLiteral("systemMenuSettings"));
    auto* layout = new QVBoxLayout(this);

    auto* show = new QGroupBox(QStringLiteral("Show"), this);
    auto* showLayout = new QVBoxLayout(show);
    showLayout->addWidget(m_cpu);
    showLayout->addWidget(m_memory);
    layout->addWidget(show);
    connect(m_cpu, &QCheckBox::toggled, this, [this](bool on) { m_preferences.setShowsCPU(on); });
    connect(m_memory, &QCheckBox::toggled, this, [this](bool on) { m_preferences.setShowsMemory(on); });

    auto* style = new QGroupBox(QStringLiteral("Style"), this);
    auto* styleLayout = new QVBoxLayout(style);
    styleLayout->addWidget(TextStyles::plainLabel(QStringLiteral("Panel style"), style));
    for (const auto option : SystemMenuStyles::all) {
        auto* column = new QWidget(style);
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(2);
        auto* button = new QRadioButton(QString::fromUtf8(SystemMenuStyles::title(option).data()), column);
        m_styles->addButton(button, static_cast<int>(option));
        columnLayout->addWidget(button);
        auto* detail = footnote(QString::fromUtf8(SystemMenuStyles::detail(option).data()), column);
        detail->setContentsMargins(22, 0, 0, 0);
        columnLayout->addWidget(detail);
        styleLayout->addWidget(column);
    }
    connect(m_styles, &QButtonGroup::idClicked, this,
        [this](int id) { m_preferences.setStyle(static_cast<SystemMenuStyle>(id)); });

    auto* sizeRow = new QWidget(style);
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->addWidget(TextStyles::plainLabel(QStringLiteral("Text size"), sizeRow));
    sizeLayout->addStretch(1);
    m_size->setRange(int(SystemMenuPreferences::kMinimumFontSize), int(SystemMenuPreferences::kMaximumFontSize));
    m_size->setSingleStep(1);
    m_size->setPageStep(1);
    m_size->setMaximumWidth(180);
    sizeLayout->addWidget(m_size);
    sizeLayout->addWidget(m_sizeLabel);
    styleLayout->addWidget(sizeRow);
    connect(m_size, &QSlider::valueChanged, this, [this](int points) { m_preferences.setFontSize(points); });
    styleLayout->addWidget(footnote(QString::fromUtf8(kFootnote), style));
    layout->addWidget(style);
    layout->addStretch(1);

    connect(&m_preferences, &SystemMenuPreferences::changed, this, &SystemMenuSettings::sync);
    sync();
}

void SystemMenuSettings::sync()
{
    const QSignalBlocker cpuBlocker(m_cpu);
    const QSignalBlocker memoryBlocker(m_memory);
    const QSignalBlocker sizeBlocker(m_size);
    m_cpu->setChecked(m_preferences.showsCPU());
    m_memory->setChecked(m_preferences.showsMemory());
    // The figure still shown cannot be switched off here.
    m_cpu->setEnabled(m_preferences.showsMemory());
    m_memory->setEnabled(m_preferences.showsCPU());
    if (auto* button = m_styles->button(static_cast<int>(m_preferences.style())))
        button->setChecked(true);
    const double size = SystemMenuPreferences::clampedFontSize(m_preferences.fontSize());
    m_size->setValue(int(size));
    m_sizeLabel->setText(
        QString::fromStdString(fmt::format("{} pt", static_cast<long long>(m_preferences.fontSize()))));
}

} // namespace tallyvane
