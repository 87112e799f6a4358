#include "Tallyvane/Overview/Page/ComingUpCard.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Overview/Page/OverviewSectionTexts.h"

namespace tallyvane {

namespace {

// A label that keeps to one line and ends in "…" where the row is too narrow for it.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, QWidget* parent)
        : QLabel(parent)
        , m_full(text)
    {
        setTextFormat(Qt::PlainText);
        // Its full width when the row has room, down to nothing when it has not.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumWidth(1);
        setText(text);
        setToolTip(TextStyles::plainToolTip(text));
    }
    QSize minimumSizeHint() const override { return { 1, QLabel::minimumSizeHint().height() }; }
    QSize sizeHint() const override
    {
        return { fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height() };
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
        QLabel::resizeEvent(event);
    }

private:
    QString m_full;
};

} // namespace

ComingUpCard::ComingUpCard(const OverviewBriefing& brief, QWidget* parent)
    : RoundedPanel({ .radius = 12, .fill = [] { return primaryAt(0.05F); }, .border = {}, .borderWidth = 1 }, parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(20);
    auto* heading = TextStyles::plainLabel(QStringLiteral("Coming up"), this);
    TextStyles::apply(*heading, TextStyle::headline, Tone::secondary);
    row->addWidget(heading, 0, Qt::AlignBaseline);
    const auto events = OverviewSectionTexts::comingUp(brief);
    QStringList spoken { QStringLiteral("Coming up") };
    if (events.empty()) {
        auto* nothing = TextStyles::plainLabel(QStringLiteral("Nothing scheduled"), this);
        TextStyles::apply(*nothing, TextStyle::body, Tone::secondary);
        row->addWidget(nothing, 0, Qt::AlignBaseline);
        spoken << nothing->text();
    }
    for (const auto* event : events) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        auto* title = new ElidedLabel(QString::fromStdString(event->title), this);
        TextStyles::apply(*title, TextStyle::body);
        auto* detail = new ElidedLabel(QString::fromStdString(OverviewSectionTexts::comingUpDetail(*event)), this);
        TextStyles::apply(*detail, TextStyle::body, Tone::secondary);
        line->addWidget(title, 0, Qt::AlignBaseline);
        line->addWidget(detail, 1, Qt::AlignBaseline);
        row->addLayout(line, 1);
        spoken << QString::fromStdString(event->title + OverviewSectionTexts::comingUpDetail(*event));
    }
    row->addStretch(events.empty() ? 1 : 0);
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

} // namespace tallyvane
