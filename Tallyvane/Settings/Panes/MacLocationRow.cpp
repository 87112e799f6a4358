/*
 * Draws a location row as a flat push button with an icon on the left and up to three lines of
 * text beside it. The content is read once in the constructor, so a changed row needs a new
 * widget.
 */
#include "Tallyvane/Settings/Panes/MacLocationRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"

namespace tallyvane {

namespace {

// A fixed width, slightly over the 16-pixel symbol, keeps the titles of all rows aligned.
constexpr int kIconWidth = 18;

// The symbol tinted in `color`.
QLabel* leadingIcon(const std::string& symbol, std::function<QColor()> color, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setFixedWidth(kIconWidth);
    icon->setAlignment(Qt::AlignCenter);
    Symbols::showTinted(*icon, symbol, QSizeF(16, 16), std::move(color));
    return icon;
}

QColor warningColor()
{
    return QColor(0xE6, 0x7E, 0x22);
}

} // namespace

MacLocationRow::MacLocationRow(const LocationRowContent& content, QWidget* parent)
    : QPushButton(parent)
    , m_content(content)
{
    setObjectName(QStringLiteral("locationRow"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::fromStdString(content.title));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);
    // Copies the two flags, because the color function is handed on and may outlive the content
    // reference. Selection outranks warning: a row with both gets a blue checkmark.
    const auto iconColor = [selected = content.isSelected, warning = content.isWarning] {
        return selected ? QColor(0x0A, 0x84, 0xFF) : warning ? warningColor() : TextStyles::color(Tone::secondary);
    };
    row->addWidget(leadingIcon(content.isSelected ? "checkmark.circle.fill" : content.systemImage, iconColor, this), 0,
        Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = TextStyles::plainLabel(QString::fromStdString(content.title), this);
    texts->addWidget(title);
    if (!content.subtitle.empty()) {
        auto* subtitle = TextStyles::plainLabel(QString::fromStdString(content.subtitle), this);
        TextStyles::apply(*subtitle, TextStyle::caption, Tone::secondary);
        texts->addWidget(subtitle);
    }
    if (content.detail && !content.detail->empty()) {
        auto* detail = TextStyles::plainLabel(QString::fromStdString(*content.detail), this);
        TextStyles::apply(*detail, TextStyle::caption2, Tone::secondary);
        if (content.isWarning) // small text: the orange that reads as text, not the icon's
            TextStyles::applyColor(*detail, MeterChartStyle::orange());
        detail->setWordWrap(true);
        texts->addWidget(detail);
    }
    row->addLayout(texts, 1);
    // Lets clicks on the texts and the icon reach the button, so the whole row acts as one target.
    // It has to run after all labels are created.
    for (auto* label : findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button's own size hint follows its text and icon, both unset here, and not its
    // layout, so the height is taken from the layout once it is filled.
    setMinimumHeight(row->sizeHint().height());
}

} // namespace tallyvane
