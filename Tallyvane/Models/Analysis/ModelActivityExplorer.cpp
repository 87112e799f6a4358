/*
 * Shows the activity workspace and redraws it as a whole. Each choice, whether typed, clicked or
 * pressed on the chart, is first written to the shared state; rebuild then derives fresh content
 * from that state and replaces the body widget with one made from the content. The list and detail
 * builders return widgets without a parent, which place puts under each other or side by side. The
 * search field is the one inner widget kept from body to body, so it has to be taken out before
 * the old body is deleted.
 */
#include "Tallyvane/Models/Analysis/ModelActivityExplorer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/Analysis/AnalysisPieces.h"
#include "Tallyvane/Models/Analysis/ModelTokenBars.h"
#include "Tallyvane/Models/Plots/ChartPointerSelection.h"

namespace tallyvane {

namespace {

// A plain button holding a row; the chosen one is tinted with the accent colour.
QPushButton* rowButton(QWidget* label, bool highlighted, const QString& accessibleName)
{
    // The button starts without a parent and is owned once the caller adds it to a layout. The
    // label becomes its child through the inner layout.
    auto* button = new QPushButton;
    AccessibleElement::combine(*button);
    button->setFlat(true);
    button->setCheckable(false);
    button->setAccessibleName(accessibleName);
    auto* inner = new QVBoxLayout(button);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->addWidget(label);
    // Mouse events pass through the label to the button, so a click on the row's text counts as a
    // click on the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button's own size hint follows its text and icon, not a layout placed inside it, so
    // the height is set from the label: a hint of 20 gives 36 with the 8 point margins above and
    // below.
    button->setMinimumHeight(label->sizeHint().height() + 16);
    // The tint is the accent of the appearance in force, set again when the desktop switches.
    PaletteFollower::follow(*button, PaletteFollower::Aspect::content, [button, highlighted] {
        const QColor accent = QApplication::palette().color(QPalette::Highlight);
        // The tint keeps the accent's colour at an alpha of 33 out of 255, about 13 percent, so
        // the row's text stays readable on it.
        const QString sheet = highlighted
            ? QStringLiteral("QPushButton { background: rgba(%1, %2, %3, 33); border: none; border-radius: 4px; }")
                  .arg(accent.red())
                  .arg(accent.green())
                  .arg(accent.blue())
            : QStringLiteral("QPushButton { background: transparent; border: none; }");
        // Setting a sheet polishes the button again, which tells it of a palette change.
        if (button->styleSheet() != sheet)
            button->setStyleSheet(sheet);
    });
    return button;
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The state is held by reference and has to outlive this view. The search field is created here
// once, as a child of the view, and handed to each body that needs it.
ModelActivityExplorer::ModelActivityExplorer(Inputs inputs, ActivityExplorerState& state, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_state(state)
    , m_search(new QLineEdit(this))
{
    m_search->setPlaceholderText(QStringLiteral("Find a reported date"));
    m_search->setAccessibleName(QStringLiteral("Find a reported activity date"));
    m_search->setText(qs(m_state.query));
    // textEdited reports the user's typing but not setText, so filling in the stored query from
    // code never starts a rebuild.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.query = text.toStdString();
        rebuild();
    });
    // The column is made for its side effect: it gives this widget the layout that rebuild adds
    // the body to, so it must come before the first rebuild.
    auto* column = AnalysisPieces::column(this, 14);
    (void)column;
    rebuild();
}

void ModelActivityExplorer::selectDay(const std::string& key)
{
    // The choice is stored before the rebuild, because both the content and the chart's mark are
    // derived from the state.
    m_state.selectedDay = key;
    rebuild();
}

void ModelActivityExplorer::selectProduct(const std::string& id)
{
    m_state.selectedProduct = id;
    rebuild();
}

void ModelActivityExplorer::toggleSort()
{
    m_state.descending = !m_state.descending;
    rebuild();
}

void ModelActivityExplorer::rebuild()
{
    // Content comes first: all the widgets below read m_content, and the handlers of the chart
    // read it later, at the time of a press.
    m_content = ActivityExplorerContent::build(
        m_inputs.kind, m_inputs.analysis, m_inputs.days, m_state, m_inputs.clock.now(), m_inputs.format);
    // The search field survives the rebuild; moving it out of the old body takes its focus, which
    // it gets back once the new body shows it, so typing goes on into it.
    const bool typing = m_search->hasFocus();
    // After a codexDays build the field sits inside the old body and would be deleted with it, so
    // it goes back to the view first. It then stays hidden unless codexList shows it again.
    m_search->setParent(this);
    m_search->hide();
    // On the first call m_body is null and the delete does nothing. Later it also takes the old
    // body out of the view's layout, so the layout holds one body at a time.
    delete m_body;
    m_body = new QWidget;
    auto* column = AnalysisPieces::column(m_body, 14);

    // Stays null when the content wants no range picker, and the title then stands alone in the
    // header.
    QWidget* picker = nullptr;
    if (m_content.rangePicker) {
        auto* range = new SegmentedPicker(
            QStringLiteral("Provider date range"), { { "1", "Today" }, { "7", "7 days" }, { "30", "30 days" } });
        // The current segment is found by its key, the day count as text: 7 selects "7". Another
        // way of writing the keys would break both this and the conversion back to a number in the
        // handler.
        range->setCurrent(std::to_string(m_inputs.days));
        // The style's least button width would make three segments wider than the header gives them.
        range->allowNarrowButtons();
        range->setWidth(210);
        connect(range, &SegmentedPicker::picked, this, [this](const std::string& value) {
            // The callback is optional, and calling an empty std::function would throw.
            if (m_inputs.setDays)
                m_inputs.setDays(std::stoi(value));
        });
        picker = range;
    }
    column->addWidget(AnalysisPieces::spread(AnalysisPieces::text(m_content.title, TextStyle::headline), picker));

    switch (m_content.shown) {
    case ActivityExplorerContent::Case::codexDays: {
        auto* chart = new ChartView;
        chart->setObjectName(QStringLiteral("tokenBars"));
        // Only a chosen day is marked; the latest day the list highlights before a choice is not.
        auto bars = ModelTokenBars::content(m_content.chartRows, m_state.selectedDay);
        // The selected date's rule in the text colour, resolved at each paint so it follows the
        // appearance.
        if (bars.series.size() > 1)
            bars.series.back().colorKey = "primary";
        chart->setContent(std::move(bars));
        chart->setFixedHeight(200);
        chart->setAccessibleName(QStringLiteral("Codex provider-reported daily token activity"));
        // A press on a bar chooses its day, as the list does. Queued: choosing rebuilds this body,
        // and the chart must not go while it is still handling the press.
        new ChartPointerSelection(chart, [this](double x) {
            // A press where dayAt finds no day changes nothing. The key is copied into the queued
            // call because `day` is gone by the time it runs, and with `this` as its context the
            // call is dropped if the view is destroyed first.
            if (const auto day = ModelTokenBars::dayAt(m_content.chartRows, x))
                QMetaObject::invokeMethod(
                    this, [this, key = *day] { selectDay(key); }, Qt::QueuedConnection);
        });
        column->addWidget(chart);
        // The two builders may run in either order: each only reads m_content and fills a widget
        // of its own.
        place(column, codexList(), codexDetail());
        break;
    }
    case ActivityExplorerContent::Case::claudeShares:
        column->addWidget(AnalysisPieces::note(m_content.weekCaption));
        place(column, shareList(), shareDetail());
        break;
    case ActivityExplorerContent::Case::empty:
        column->addWidget(AnalysisPieces::emptyState(
            "chart.bar.doc.horizontal", "No detailed activity returned", m_content.emptyDescription));
        break;
    }
    if (m_content.footnote)
        column->addWidget(AnalysisPieces::note(*m_content.footnote));
    layout()->addWidget(m_body);
    // The new body is shown at once so that the field is visible when it asks for the focus,
    // instead of waiting for the layout to show it.
    if (typing) {
        m_body->show();
        m_search->setFocus(Qt::OtherFocusReason);
    }
}

void ModelActivityExplorer::place(QVBoxLayout* column, QWidget* list, QWidget* detail)
{
    // A narrow page stacks the list above the detail with a divider between them; a wide one sets
    // them beside each other.
    if (!m_inputs.wide) {
        column->addWidget(list);
        column->addWidget(AnalysisPieces::divider());
        column->addWidget(detail);
        return;
    }
    column->addWidget(AnalysisPieces::besides(list, detail, 235, 22));
}

QWidget* ModelActivityExplorer::codexList()
{
    auto* list = new QWidget;
    auto* column = AnalysisPieces::column(list, 8);
    // Undoes the hide in rebuild; adding the field to this column then moves it from the view into
    // the new body.
    m_search->show();
    column->addWidget(m_search);
    auto* sort = new QPushButton(qs(m_content.sortTitle));
    sort->setObjectName(QStringLiteral("sortTokens"));
    sort->setFlat(true);
    // Part of the column header: in its caption type and secondary colour.
    TextStyles::apply(*sort, TextStyle::caption, Tone::secondary);
    sort->setToolTip(QStringLiteral("Sort by reported token count"));
    connect(sort, &QPushButton::clicked, this, &ModelActivityExplorer::toggleSort);
    column->addWidget(AnalysisPieces::spread(AnalysisPieces::note("Provider date"), sort));
    for (const auto& row : m_content.list) {
        auto* tokens = AnalysisPieces::text(row.tokens, TextStyle::callout);
        // Without wrapping, the count keeps to one line and a long date label gives way instead.
        tokens->setWordWrap(false);
        auto* button = rowButton(AnalysisPieces::spread(AnalysisPieces::text(row.dateKey, TextStyle::callout), tokens),
            row.highlighted, qs(row.accessibleLabel));
        // The handler keeps its own copy of the key, since `row` belongs to m_content, which the
        // next rebuild replaces.
        const std::string key = row.dateKey;
        connect(button, &QPushButton::clicked, this, [this, key] { selectDay(key); });
        column->addWidget(button);
    }
    if (m_content.list.empty())
        column->addWidget(AnalysisPieces::note("No reported dates match.", false, TextStyle::callout));
    // The stretch takes the spare height, so a short list stays at the top instead of spreading
    // its rows.
    column->addStretch(1);
    return list;
}

QWidget* ModelActivityExplorer::codexDetail()
{
    auto* detail = new QWidget;
    auto* column = AnalysisPieces::column(detail, 10);
    column->addWidget(AnalysisPieces::note("Selected provider date"));
    // Without a day to detail, only the caption and the detail lines further down appear.
    if (m_content.detailDay) {
        column->addWidget(AnalysisPieces::text(*m_content.detailDay, TextStyle::headline));
        column->addWidget(
            AnalysisPieces::text(m_content.detailTokens, TextStyle::title2, Tone::primary, QFont::DemiBold));
        column->addWidget(AnalysisPieces::note("reported tokens"));
        if (m_content.comparison) {
            // A comparison with a figure is told from a plain remark by this phrase in its text,
            // and gets the stronger style. Rewording the phrase where the text is made would turn
            // the figure into a note here, without any error.
            const bool figure = m_content.comparison->text.find("versus the previous") != std::string::npos;
            column->addWidget(figure ? AnalysisPieces::text(m_content.comparison->text, TextStyle::callout)
                                     : AnalysisPieces::note(m_content.comparison->text));
        }
        AnalysisPieces::addInvestigation(column,
            "Was this a heavy work day or unexpected activity? These totals alone cannot attribute the increase to "
            "a particular task.");
    }
    // These lines are added whether or not a day was found, so they can also explain why there is
    // none.
    for (const auto& line : m_content.detailLines)
        column->addWidget(AnalysisPieces::note(line.text, line.warning));
    column->addStretch(1);
    return detail;
}

QWidget* ModelActivityExplorer::shareList()
{
    auto* list = new QWidget;
    auto* column = AnalysisPieces::column(list, 12);
    // Column captions keep to one line; the row below has the width for them.
    auto* productCaption = AnalysisPieces::note("Product");
    auto* shareCaption = AnalysisPieces::note("Reported weekly share");
    productCaption->setWordWrap(false);
    shareCaption->setWordWrap(false);
    column->addWidget(AnalysisPieces::spread(productCaption, shareCaption));
    for (const auto& share : m_content.shares) {
        // The label has to be complete before rowButton gets it, because the button's height is
        // taken from the label's size hint at that moment.
        auto* label = new QWidget;
        auto* lines = AnalysisPieces::column(label, 5);
        auto* percent = AnalysisPieces::text(share.percentText, TextStyle::callout);
        percent->setWordWrap(false);
        lines->addWidget(AnalysisPieces::spread(AnalysisPieces::text(share.name, TextStyle::callout), percent));
        lines->addWidget(AnalysisPieces::bar(share.percent, MeterChartStyle::claude()));
        auto* button = rowButton(label, share.highlighted, qs(share.accessibleLabel));
        // Copied for the same reason as the day's key: the share it comes from goes away with the
        // next content.
        const std::string id = share.id;
        connect(button, &QPushButton::clicked, this, [this, id] { selectProduct(id); });
        column->addWidget(button);
    }
    column->addStretch(1);
    return list;
}

QWidget* ModelActivityExplorer::shareDetail()
{
    auto* detail = new QWidget;
    auto* column = AnalysisPieces::column(detail, 10);
    column->addWidget(AnalysisPieces::note("Selected product"));
    // No share to detail leaves the caption and the lines below, as in codexDetail.
    if (m_content.detailShare) {
        column->addWidget(AnalysisPieces::text(m_content.detailShare->name, TextStyle::headline));
        column->addWidget(AnalysisPieces::text(
            m_content.detailShare->percentText, TextStyle::title2, Tone::primary, QFont::DemiBold));
        column->addWidget(AnalysisPieces::note("Share in Claude\u2019s reported weekly breakdown"));
        AnalysisPieces::addInvestigation(column,
            "Use this split to identify which Claude product deserves closer inspection when account usage "
            "increases. It does not identify the responsible conversation or automation.");
    }
    for (const auto& line : m_content.detailLines)
        column->addWidget(AnalysisPieces::note(line.text, line.warning));
    column->addStretch(1);
    return detail;
}

} // namespace tallyvane
