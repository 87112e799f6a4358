#pragma once

#include <QWidget>

#include <vector>

#include "Tallyvane/Settings/Panes/SourcePanelLines.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tallyvane {

// Draws the lines of one source information panel as a column, 6 points between lines; links open
// through the desktop's browser as https addresses only. Texts from providers and the model are
// shown as they read, never as markup. New lines update the widgets in place: a line keeps its
// widget while its style stays, so a focused link or a selected report stays. Main thread only.
class SourcePanelView : public QWidget {
    Q_OBJECT
public:
    explicit SourcePanelView(QWidget* parent = nullptr);

    // Shows `lines`: a line of the same style as the one before it at its place takes its widget
    // with the new text; other lines are made, and lines past the new end removed.
    void setLines(std::vector<PanelLine> lines);
    const std::vector<PanelLine>& lines() const { return m_lines; }

private:
    struct Row {
        PanelLine::Style style;
        QWidget* widget;
        QLabel* label; // texts
        QPushButton* link; // links
    };
    Row lineRow(const PanelLine& line);
    QPushButton* panelLink(const PanelLine& line);
    void openLink(const QPushButton* link) const;

    QVBoxLayout* m_column;
    std::vector<PanelLine> m_lines;
    std::vector<Row> m_rows;
};

} // namespace tallyvane
