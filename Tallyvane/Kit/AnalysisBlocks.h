#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/RoundedPanel.h"

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tallyvane {

// "—" for an absent figure, else the value with `decimals` places, a full stop and no grouping.
std::string analysisNumber(std::optional<double> value, int decimals);

// A page's frame: the page margins round one column of sections, at most 1,180 points wide and
// kept to the left; sections go into `column`, which belongs to `columnWidget`.
struct AnalysisPage {
    QWidget* page;
    QWidget* columnWidget;
    QVBoxLayout* column;
};
AnalysisPage makeAnalysisPage();
// Makes `area` the scroller of a page that runs down: the page takes the area's width, no frame is
// drawn round it, and the vertical bar is drawn only while the page is taller than the area. The
// bar's width stays reserved at every height, so the page's width (and what it lays out by it)
// does not flip as the bar comes and goes; a page that fits stands beside a blank strip, not a bar
// without a handle. Give the area its own bar, if any, before calling this.
void makeScrollingPage(QScrollArea& area);

// A card holding one section of a page: headline title (when not empty) over the content.
class AnalysisSection : public RoundedPanel {
    Q_OBJECT
public:
    AnalysisSection(const QString& title, QWidget* content, std::optional<QColor> fill = std::nullopt,
        bool compact = false, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title;
};

// The header of a page: a title with its controls on the right, and a caption subtitle below.
class AnalysisHeader : public QWidget {
    Q_OBJECT
public:
    AnalysisHeader(
        const QString& title, const QString& subtitle, QWidget* controls = nullptr, QWidget* parent = nullptr);
    QLabel* subtitleLabel() const { return m_subtitle; }

private:
    QLabel* m_subtitle;
};

// One figure with its caption and an optional note.
class AnalysisMetric : public QWidget {
    Q_OBJECT
public:
    // The figure in `color`, asked again at every palette change; none: the primary text colour.
    AnalysisMetric(const QString& title, const QString& value, const QString& detail = {},
        const NamedColor* color = nullptr, QWidget* parent = nullptr);
    QLabel* valueLabel() const { return m_value; }
    QLabel* detailLabel() const { return m_detail; }
    // Shows other figures in the same tile (a publish updates tiles in place).
    void setFigures(
        const QString& title, const QString& value, const QString& detail = {}, const NamedColor* color = nullptr);

private:
    QLabel* m_title;
    QLabel* m_value;
    QLabel* m_detail;
};

// A one-line status, empty-data or warning message with an optional "Settings" link.
class AnalysisState : public QWidget {
    Q_OBJECT
public:
    AnalysisState(const QString& text, bool warning, std::function<void()> action = {}, QWidget* parent = nullptr);
    QLabel* textLabel() const { return m_text; }
    QPushButton* settingsButton() const { return m_settings; }
    // Another message in the same line (a status that changes keeps its focused link).
    void setState(const QString& text, bool warning);

private:
    QLabel* m_text;
    QLabel* m_symbol;
    QPushButton* m_settings = nullptr;
};

} // namespace tallyvane
