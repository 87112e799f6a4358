/*
 * Lays out usage content as a column of widgets: a heading with a link, the Codex totals, the
 * product shares and the notes. The constructor creates the column and fills it through lay();
 * setContent() empties it and runs lay() again when something has changed. The content last laid
 * out is kept to make that comparison, while the kind supplies the colour of the share bars.
 * Sections without data are left out, so one pass serves all variants.
 */
#include "Tallyvane/Models/Analysis/UsageDriversView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Models/Analysis/AnalysisPieces.h"
#include "Tallyvane/Models/Analysis/TokenBars.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

UsageDriversView::UsageDriversView(const UsageDriversContent& content, const ModelKind& kind, bool compact,
    std::function<void()> openActivity, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_compact(compact)
    , m_openActivity(std::move(openActivity))
{
    // The column must be installed before lay() runs, because lay() fetches it back through
    // layout().
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    lay(content);
    m_content = content;
}

void UsageDriversView::setContent(UsageDriversContent content, const ModelKind& kind)
{
    // Equal content of the same kind keeps the existing widgets and avoids a needless rebuild.
    if (content == m_content && kind == m_kind)
        return;
    // Must be stored before lay(), which takes the bar colour from the member and not from the
    // argument.
    m_kind = kind;
    // lay() only appends, so without this the new widgets would follow the old ones.
    clearLayout(layout());
    lay(content);
    m_content = std::move(content);
}

void UsageDriversView::lay(const UsageDriversContent& content)
{
    // The cast holds because the constructor installs a QVBoxLayout on this widget.
    auto* column = static_cast<QVBoxLayout*>(layout());
    auto* explore = AnalysisPieces::linkButton(QStringLiteral("Explore activity"), m_openActivity);
    explore->setObjectName(QStringLiteral("exploreActivity"));
    column->addWidget(
        AnalysisPieces::spread(AnalysisPieces::text("What contributed to usage?", TextStyle::headline), explore));

    // Codex content may carry only notes; its total and largest-day texts are filled only when
    // there are days.
    if (content.variant == UsageDriversContent::Variant::codex && !content.days.empty()) {
        // Created without a parent; adding it to the column hands ownership to this view.
        auto* totals = new QWidget;
        auto* row = new QHBoxLayout(totals);
        row->setContentsMargins(0, 0, 0, 0);
        auto* total = AnalysisPieces::text(content.total, TextStyle::title3, Tone::primary, QFont::DemiBold);
        total->setWordWrap(false);
        row->addWidget(total);
        row->addWidget(AnalysisPieces::text(content.totalCaption, TextStyle::callout, Tone::secondary), 1);
        column->addWidget(totals);
        if (!m_compact) {
            // The summary keeps no selection: the chart is only read here.
            auto* chart = new ChartView;
            chart->setContent(TokenBars::content(content.days, std::nullopt));
            chart->setFixedHeight(185);
            chart->setAccessibleName(QStringLiteral("Codex provider-reported daily token activity"));
            column->addWidget(chart);
        }
        column->addWidget(AnalysisPieces::text(content.largest, TextStyle::callout));
    }
    const QColor tint = ModelWindowStyle::color(m_kind);
    // Needs no variant check: the list is filled only for Claude content and is otherwise empty.
    for (const auto& share : content.shares) {
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* name = AnalysisPieces::text(share.name, TextStyle::callout);
        // Names of up to this width leave the bars starting at the same place; a longer name may
        // push its own bar along.
        name->setMinimumWidth(85);
        row->addWidget(name);
        row->addWidget(AnalysisPieces::bar(share.percent, tint), 1);
        auto* percent = AnalysisPieces::text(share.percentText, TextStyle::callout);
        // The fixed width keeps the right ends of the bars aligned whether the text is "5%" or
        // "100%".
        percent->setFixedWidth(42);
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(percent);
        // Gives the whole line one spoken name, such as "Chat, 42%" for a share named Chat.
        line->setAccessibleName(QString::fromStdString(share.name + ", " + share.percentText));
        column->addWidget(line);
    }
    // Keeps the order of the content; statements are set in callout size, the others in the
    // helper's default style.
    for (const auto& note : content.notes) {
        column->addWidget(note.statement ? AnalysisPieces::note(note.text, note.warning, TextStyle::callout)
                                         : AnalysisPieces::note(note.text, note.warning));
    }
}

} // namespace tallyvane
