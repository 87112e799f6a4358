#include "Tallyvane/Charts/ChartAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <map>

#include "Tallyvane/Charts/ChartView.h"

namespace tallyvane::ChartAccessible {

namespace {

// One mark of a chart. It holds no text of its own: it reads the chart's current content, so a
// content change never leaves it telling an old value.
class MarkElement final : public QAccessibleInterface {
public:
    MarkElement(ChartView* chart, std::size_t index)
        : m_chart(chart)
        , m_index(index)
    {
    }

    bool isValid() const override { return m_chart && m_index < m_chart->markElementCount(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_chart); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override { }
    QAccessible::Role role() const override { return QAccessible::Graphic; }

    QString text(QAccessible::Text kind) const override
    {
        const auto mark = m_chart ? m_chart->markElement(m_index) : std::nullopt;
        if (!mark)
            return {};
        // A mark with a value alone is named by it, so no mark is announced without words.
        if (kind == QAccessible::Name)
            return QString::fromStdString(mark->label.empty() ? mark->value : mark->label);
        if (kind == QAccessible::Value)
            return QString::fromStdString(mark->value);
        // AT-SPI exports no text value: a named mark's value is also its description, which a
        // Linux screen reader reads after the name.
        if (kind == QAccessible::Description && !mark->label.empty())
            return QString::fromStdString(mark->value);
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_chart->markElementRect(m_index).toAlignedRect();
        return QRect(m_chart->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !isValid() || !m_chart->isVisible();
        return state;
    }

private:
    QPointer<ChartView> m_chart;
    std::size_t m_index;
};

// The chart: its child widgets (it has none of its own) and then its marks.
class ChartElement final : public QAccessibleWidget {
public:
    explicit ChartElement(ChartView* chart)
        : QAccessibleWidget(chart, QAccessible::Chart)
    {
    }

    ~ChartElement() override
    {
        for (const auto& [index, id] : m_marks)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return QAccessibleWidget::childCount() + int(marks()); }

    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const auto mark = std::size_t(index - widgets);
        if (index < 0 || mark >= marks())
            return nullptr;
        auto found = m_marks.find(mark);
        if (found == m_marks.end())
            found
                = m_marks.emplace(mark, QAccessible::registerAccessibleInterface(new MarkElement(chart(), mark))).first;
        return QAccessible::accessibleInterface(found->second);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (const auto& [index, markId] : m_marks)
            if (markId == id && index < marks())
                return QAccessibleWidget::childCount() + int(index);
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = chart()->mapFromGlobal(QPoint(x, y));
        for (std::size_t i = 0; i < marks(); ++i)
            if (chart()->markElementRect(i).contains(local))
                return child(QAccessibleWidget::childCount() + int(i));
        return QAccessibleWidget::childAt(x, y);
    }

private:
    ChartView* chart() const { return static_cast<ChartView*>(widget()); }
    std::size_t marks() const { return chart()->markElementCount(); }

    // Made when first asked for, registered with Qt's accessibility cache and ended with this one.
    mutable std::map<std::size_t, QAccessible::Id> m_marks;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* chart = qobject_cast<ChartView*>(object))
        return new ChartElement(chart);
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace tallyvane::ChartAccessible
