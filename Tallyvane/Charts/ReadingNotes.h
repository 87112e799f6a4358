#pragma once

#include <QWidget>

class QToolButton;

namespace tallyvane {

// The collapsible notes under a chart; collapsed at first, caption-sized, secondary colour.
class ReadingNotes : public QWidget {
    Q_OBJECT
public:
    explicit ReadingNotes(
        QWidget* content, const QString& title = QStringLiteral("About these readings"), QWidget* parent = nullptr);

    bool isExpanded() const;
    QToolButton* toggle() const { return m_toggle; }

private:
    QToolButton* m_toggle;
    QWidget* m_content;
    bool m_expanded = false;
};

} // namespace tallyvane
