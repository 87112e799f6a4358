#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SystemCore/SystemReadings.h"

class QLabel;

namespace tallyvane {

// The applications' memory side by side against the installed memory, with a marker and a label
// at the installed amount; 54 points high. Each block's tooltip names it.
class MemoryStackBar : public QWidget {
    Q_OBJECT
public:
    using ColorOf = std::function<QColor(const std::string& name)>;
    using NameOf = std::function<std::string(const std::string& name)>;

    MemoryStackBar(std::vector<std::pair<std::string, double>> rows, double physical, ColorOf color, NameOf displayName,
        QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 400, 54 }; }
    // New blocks in the same bar, painted at the next frame.
    void setRows(std::vector<std::pair<std::string, double>> rows, double physical);
    // What a block of `width` writes inside it on one line: the name, cut with "…" where it does
    // not fit (the block's tooltip names it whole).
    static QString blockText(const QString& name, const QFont& font, double width);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<std::pair<std::string, double>> m_rows;
    double m_physical;
    ColorOf m_color;
    NameOf m_displayName;
};

// The five places of the memory now (in RAM, compressed, wired, free, swapped) as a thin bar with
// a legend that always lists all five.
class MemoryPlacementBar : public QWidget {
    Q_OBJECT
public:
    explicit MemoryPlacementBar(const SystemReadings::Values& latest, QWidget* parent = nullptr);
    // New amounts in the same bar and legend: only what changed is set and repainted.
    void setReadings(const SystemReadings::Values& latest);

private:
    QWidget* m_strip;
    std::vector<QLabel*> m_texts;
};

} // namespace tallyvane
