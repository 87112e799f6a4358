/*
 * Shows a row for each local usage tool with its folder, scan activity and message, and buttons to
 * grant or end access. The constructor builds the widgets of the connected and the unconnected
 * state once; sync() then only switches their visibility and texts. Clicks go to the store and
 * change nothing here directly: the store's changed signal leads back to sync(), which reads
 * folders, scans and messages anew.
 */
#include "Tallyvane/ModelsUsage/Widgets/LocalUsageSettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/ModelsUsage/LocalUsageFolderRules.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"
#include "Tallyvane/ModelsUsage/Widgets/LocalUsageFolderPicker.h"

namespace tallyvane {

namespace {

QLabel* footnoteLabel(const QString& text, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(text, parent);
    TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString LocalUsageSettings::chooseTitle(LocalUsageTool tool)
{
    return TextStyles::plainButtonText(QStringLiteral("Choose ")
        + QString::fromUtf8(defaultFolder(tool).data(), qsizetype(defaultFolder(tool).size())) + QStringLiteral("…"));
}

LocalUsageSettings::LocalUsageSettings(LocalUsageStore& store, FolderChooser chooser, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_chooser(std::move(chooser))
{
    // An empty chooser falls back to the modal folder dialog. The home path is captured by value,
    // so the callback holds no reference to the store.
    if (!m_chooser)
        m_chooser = [home = store.homeDirectory()](LocalUsageTool tool, QWidget* owner) {
            return LocalUsageFolderPicker::choose(tool, home, owner);
        };
    setObjectName(QStringLiteral("localUsageSettings"));
    auto* layout = new QVBoxLayout(this);
    auto* section = new QGroupBox(QStringLiteral("Local usage logs"), this);
    auto* form = new QFormLayout(section);
    for (const auto tool : kLocalUsageTools) {
        auto* value = new QWidget(section);
        auto* line = new QHBoxLayout(value);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        Row row {};
        row.spinner = new QProgressBar(value);
        // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
        row.spinner->setRange(0, 0);
        row.spinner->setTextVisible(false);
        row.spinner->setFixedSize(48, 10);
        row.folder = new ElidedLabel(Qt::ElideMiddle, QString(), value);
        // A long folder is cut rather than widening the settings window.
        row.folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        TextStyles::applyColor(*row.folder, Tone::secondary);
        row.stop = new QPushButton(QStringLiteral("Stop Reading"), value);
        row.notConnected = TextStyles::plainLabel(QStringLiteral("Not connected"), value);
        TextStyles::applyColor(*row.notConnected, Tone::secondary);
        row.choose = new QPushButton(chooseTitle(tool), value);
        // Only the folder label has a stretch factor, so it takes the spare width while shown.
        // When it is hidden, the stretch at the end takes that width and keeps the other parts at
        // the left.
        for (QWidget* part : std::initializer_list<QWidget*> { row.spinner, row.folder, row.stop, row.notConnected })
            line->addWidget(part, part == row.folder ? 1 : 0, Qt::AlignVCenter);
        line->addWidget(row.choose, 0, Qt::AlignVCenter);
        line->addStretch(0);
        form->addRow(QString::fromUtf8(displayName(tool).data(), qsizetype(displayName(tool).size())), value);
        row.message = footnoteLabel({}, section);
        form->addRow(row.message);
        connect(row.stop, &QPushButton::clicked, this, [this, tool] { m_store.stopReading(tool); });
        // The chooser runs only when the store asks. window() is looked up then, as this widget
        // may have been placed in another window since it was built.
        connect(row.choose, &QPushButton::clicked, this,
            [this, tool] { m_store.chooseFolder(tool, [this, tool] { return m_chooser(tool, window()); }); });
        // The row is copied, but its pointers stay valid: the widgets belong to their Qt parents.
        m_rows.emplace(tool, row);
    }
    form->addRow(footnoteLabel(QString::fromUtf8(kFootnote), section));
    layout->addWidget(section);
    connect(&m_store, &LocalUsageStore::changed, this, &LocalUsageSettings::sync);
    // The signal reports later changes only, so the state at the start is read here.
    sync();
}

void LocalUsageSettings::sync()
{
    for (const auto& [tool, row] : m_rows) {
        const auto folder = m_store.folders().find(tool);
        const bool connected = folder != m_store.folders().end();
        // Loading a cached ledger shows no activity here; only a scan does.
        row.spinner->setVisible(connected && m_store.scanning().contains(tool));
        row.folder->setVisible(connected);
        row.stop->setVisible(connected);
        row.notConnected->setVisible(!connected);
        row.choose->setVisible(!connected);
        if (connected)
            row.folder->setFullText(QString::fromStdString(
                LocalUsageFolderRules::abbreviatingHome(folder->second, m_store.homeDirectory())));
        // Looked up apart from the grant, because a refused folder leaves a message on a tool that
        // may have none connected.
        const auto message = m_store.messages().find(tool);
        row.message->setVisible(message != m_store.messages().end());
        row.message->setText(message != m_store.messages().end() ? QString::fromStdString(message->second) : QString());
    }
}

} // namespace tallyvane
