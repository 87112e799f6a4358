#include "Tallyvane/Overview/Page/AttentionCard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Overview/Page/OverviewSectionTexts.h"
#include "Tallyvane/Overview/Page/StateTag.h"

namespace tallyvane {

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("color: %1").arg(secondaryAt(0.25F).name(QColor::HexArgb)));
    return line;
}

QWidget* itemRow(const OverviewBriefing::Attention& item, const AttentionCard::Act& act, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(14);
    auto* tagFrame = new QWidget(row);
    tagFrame->setFixedWidth(64);
    auto* tagLayout = new QHBoxLayout(tagFrame);
    tagLayout->setContentsMargins(0, 0, 0, 0);
    tagLayout->addWidget(new StateTag(item.tone, tagFrame));
    tagLayout->addStretch(1);
    layout->addWidget(tagFrame);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = TextStyles::plainLabel(QString::fromStdString(item.title), row);
    TextStyles::apply(*title, TextStyle::headline);
    title->setWordWrap(true);
    texts->addWidget(title);
    if (!item.detail.empty()) {
        auto* detail = TextStyles::plainLabel(QString::fromStdString(item.detail), row);
        TextStyles::apply(*detail, TextStyle::callout, Tone::secondary);
        detail->setWordWrap(true);
        texts->addWidget(detail);
    }
    layout->addLayout(texts, 1);
    for (const auto& action : item.actions) {
        auto* button = new QPushButton(TextStyles::plainButtonText(QString::fromStdString(action.label)), row);
        QObject::connect(button, &QPushButton::clicked, row, [act, action] { act(action); });
        layout->addWidget(button);
    }
    row->setAccessibleName(
        QString::fromStdString(item.title + (item.detail.empty() ? std::string() : ", " + item.detail)));
    return row;
}

} // namespace

AttentionCard::AttentionCard(const OverviewBriefing& brief, const BriefingTimeText& time, Act act, QWidget* parent)
    : RoundedPanel({ .radius = 12, .fill = [] { return primaryAt(0.05F); }, .border = {}, .borderWidth = 1 }, parent)
{
    setAccessibleName(QStringLiteral("Needs attention"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 4);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 12, 0, 12);
    auto* title = TextStyles::plainLabel(
        QString::fromStdString(OverviewSectionTexts::attentionTitle(brief.attention.size())), this);
    TextStyles::apply(*title, TextStyle::title3, Tone::primary, QFont::DemiBold);
    header->addWidget(title, 0, Qt::AlignBaseline);
    header->addStretch(1);
    auto* subtitle
        = TextStyles::plainLabel(QString::fromStdString(OverviewSectionTexts::attentionSubtitle(brief, time)), this);
    TextStyles::apply(*subtitle, TextStyle::callout, Tone::secondary);
    header->addWidget(subtitle, 0, Qt::AlignBaseline);
    column->addLayout(header);

    if (brief.attention.empty()) {
        column->addWidget(divider(this));
        auto* calm = new QHBoxLayout;
        calm->setContentsMargins(0, 12, 0, 12);
        calm->setSpacing(6);
        auto* mark = new QLabel(this);
        const QImage symbol = Symbols::tinted(
            "checkmark.circle", QSizeF(16, 16), devicePixelRatioF(), TextStyles::color(Tone::secondary));
        if (!symbol.isNull())
            mark->setPixmap(QPixmap::fromImage(symbol));
        calm->addWidget(mark);
        auto* text = TextStyles::plainLabel(QStringLiteral("Nothing needs you right now."), this);
        TextStyles::apply(*text, TextStyle::body, Tone::secondary);
        calm->addWidget(text, 1);
        column->addLayout(calm);
        return;
    }
    for (const auto& item : brief.attention) {
        column->addWidget(divider(this));
        column->addWidget(itemRow(item, act, this));
    }
}

} // namespace tallyvane
