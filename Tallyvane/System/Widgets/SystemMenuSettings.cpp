/*
 * Builds a settings pane of two checkboxes and a group of radio buttons, and keeps it in step with
 * the preferences in both directions. A user's input writes one value into the preferences; their
 * changed signal then runs sync(), which loads the controls from them again. The constructor ends
 * with sync(), so the pane opens with the stored state. The preferences are held by reference and
 * must outlive the use of the controls.
 */
#include "Tallyvane/System/Widgets/SystemMenuSettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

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
{
    setObjectName(QStringLiteral("systemMenuSettings"));
    auto* layout = new QVBoxLayout(this);

    auto* show = new QGroupBox(QStringLiteral("Show"), this);
    auto* showLayout = new QVBoxLayout(show);
    // Both checkboxes were made without a parent; the layout hands them to the group box, which
    // then owns them.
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
        // Each button sits in its own column, so Qt's exclusivity among siblings cannot link them;
        // the group does. The style's enum value is the id, which the click handler and sync()
        // cast back and forth.
        m_styles->addButton(button, static_cast<int>(option));
        columnLayout->addWidget(button);
        auto* detail = footnote(QString::fromUtf8(SystemMenuStyles::detail(option).data()), column);
        detail->setContentsMargins(22, 0, 0, 0);
        columnLayout->addWidget(detail);
        styleLayout->addWidget(column);
    }
    // idClicked answers user clicks only, not setChecked(), so sync() needs no blocker for the
    // group.
    connect(m_styles, &QButtonGroup::idClicked, this,
        [this](int id) { m_preferences.setStyle(static_cast<SystemMenuStyle>(id)); });

    // The panel gives the item a square of its own size, whose figures take the size the square
    // allows: a text size has nothing to change there, so none is offered.
    styleLayout->addWidget(footnote(QString::fromUtf8(kPanelNote), style));
    styleLayout->addWidget(footnote(QString::fromUtf8(kFootnote), style));
    layout->addWidget(style);
    layout->addStretch(1);

    connect(&m_preferences, &SystemMenuPreferences::changed, this, &SystemMenuSettings::sync);
    sync();
}

void SystemMenuSettings::sync()
{
    // toggled also fires on setChecked(), so without the blockers loading a changed value would
    // write it straight back into the preferences.
    const QSignalBlocker cpuBlocker(m_cpu);
    const QSignalBlocker memoryBlocker(m_memory);
    m_cpu->setChecked(m_preferences.showsCPU());
    m_memory->setChecked(m_preferences.showsMemory());
    // The figure still shown cannot be switched off here.
    m_cpu->setEnabled(m_preferences.showsMemory());
    // With CPU shown and memory hidden, the CPU box is ticked but disabled and the memory box is
    // enabled; ticking memory frees the CPU box at the next sync().
    m_memory->setEnabled(m_preferences.showsCPU());
    // button() gives null for an id no button has; the selection then stays as it was.
    if (auto* button = m_styles->button(static_cast<int>(m_preferences.style())))
        button->setChecked(true);
}

} // namespace tallyvane
