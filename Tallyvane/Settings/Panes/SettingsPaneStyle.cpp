/*
 * Makes the shared building blocks of a settings pane: a scrolling form, titled sections in it,
 * small explanatory texts and pickers that carry a string value. A pane calls form() or tab()
 * first and passes the result to section(), which returns the layout the rows go into. The column
 * ends in a stretch that form() adds and section() relies on.
 */
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane::SettingsPaneStyle {

namespace {

// Small controls: the caption's size for every control inside the form, labels included.
void useSmallControls(QWidget& content)
{
    // Qt hands a widget's font down to children that set none of their own, so this one call also
    // reaches rows added later.
    content.setFont(TextStyles::font(TextStyle::callout));
}

QLabel* captionText(const QString& text, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(text, parent);
    TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
    label->setWordWrap(true);
    return label;
}

} // namespace

Form form(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("settingsPaneForm"));
    // The content follows the viewport's width, which makes long labels wrap. The horizontal bar
    // is off, so anything that cannot shrink to that width is cut at the edge.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hosting window's background shows through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    useSmallControls(*content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    // This stretch has to stay the last item: sections go in at count() - 1. With two sections the
    // count is 3, and the third goes in at index 2, just before the stretch.
    column->addStretch(1);
    scroll->setWidget(content);
    return { scroll, content, column };
}

Form tab(QTabWidget& tabs, const QString& title, const char* symbol)
{
    auto pane = form(&tabs);
    tabs.addTab(pane.scroll, title);
    Symbols::showTabIcon(tabs, *pane.scroll, symbol);
    return pane;
}

QTabWidget* tabs(QWidget* parent)
{
    auto* view = new QTabWidget(parent);
    view->setDocumentMode(true);
    view->setCurrentIndex(0);
    return view;
}

QFormLayout* section(const Form& form, const QString& title, const char* objectName)
{
    // Titles can carry outside text (an account's label): "&" is no shortcut mark.
    auto* group = new QGroupBox(TextStyles::plainButtonText(title), form.content);
    if (objectName)
        group->setObjectName(QString::fromUtf8(objectName));
    auto* rows = new QFormLayout(group);
    // Qt takes its defaults for these policies from the platform's style, so they are set here to
    // give the same rows everywhere.
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->setRowWrapPolicy(QFormLayout::DontWrapRows);
    rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Before the closing stretch, so sections stack from the top.
    form.column->insertWidget(form.column->count() - 1, group);
    return rows;
}

QGroupBox* groupOf(QFormLayout* rows)
{
    // section() installs the layout on the group box itself, which makes the group its parent
    // widget. A layout that sits in another kind of widget gives null.
    return qobject_cast<QGroupBox*>(rows->parentWidget());
}

QLabel* footnote(const QString& text, QWidget* parent)
{
    auto* label = captionText(text, parent);
    label->setObjectName(QStringLiteral("settingsFootnote"));
    // Free horizontally, as tall as the wrapped lines need: never cut short.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A new policy starts without the height-for-width flag that word wrap had set on the label,
    // so it is set again before the policy is replaced.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = captionText(text, parent);
    label->setObjectName(QStringLiteral("settingsNote"));
    return label;
}

QComboBox* menuPicker(const std::vector<std::pair<std::string, std::string>>& options, QWidget* parent)
{
    auto* picker = new QComboBox(parent);
    for (const auto& [value, title] : options)
        picker->addItem(QString::fromStdString(title), QString::fromStdString(value));
    return picker;
}

void selectValue(QComboBox& picker, const std::string& value)
{
    // findData() gives -1 for an unknown value, and index -1 clears the selection. A change of
    // index emits the picker's signals just as a choice by the user does.
    picker.setCurrentIndex(picker.findData(QString::fromStdString(value)));
}

std::string valueAt(const QComboBox& picker, int index)
{
    // An index outside the list, -1 included, gives an empty string, which looks the same as an
    // option whose value is empty.
    return picker.itemData(index).toString().toStdString();
}

} // namespace tallyvane::SettingsPaneStyle
