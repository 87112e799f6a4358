#pragma once

#include <QWidget>

#include <vector>

#include "Tallyvane/Settings/Panes/SourcePanelLines.h"

class QVBoxLayout;

namespace tallyvane {

// Draws the lines of one source information panel as a column, 6 points between lines; links open
// through the desktop's browser as https addresses only. Texts from providers and the model are
// shown as they read, never as markup. Main thread only.
class SourcePanelView : public QWidget {
    Q_OBJECT
public:
    explicit SourcePanelView(QWidget* parent = nullptr);

    // Replaces the column; the same lines leave it untouched.
    void setLines(std::vector<PanelLine> lines);
    const std::vector<PanelLine>& lines() const { return m_lines; }

private:
    QWidget* lineWidget(const PanelLine& line);

    QVBoxLayout* m_column;
    std::vector<PanelLine> m_lines;
};

} // namespace tallyvane
