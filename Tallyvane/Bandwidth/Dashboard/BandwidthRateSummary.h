#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "BandwidthCore/BandwidthUISettings.h"
#include "Tallyvane/Bandwidth/Dashboard/RateSummaryTexts.h"

class QLabel;

namespace tallyvane {

class NamedColor;

// A rate tile of the bandwidth dashboard: a titled symbol, the current rate as a large number with
// its unit, and the bytes of the last 24 hours. Read by assistive technology as one element.
class BandwidthRateSummary : public QWidget {
    Q_OBJECT
public:
    struct Tile {
        std::string title;
        std::string symbol;
        const NamedColor& color;
        bool compactTotals = false;
        bool compact = false;
    };

    BandwidthRateSummary(Tile tile, QWidget* parent = nullptr);

    void setValues(double value, std::int64_t total, const BandwidthUISettings& settings, bool hasReading);
    const RateSummaryTexts& texts() const { return m_texts; }
    QLabel* numberLabel() const { return m_number; }

private:
    Tile m_tile;
    RateSummaryTexts m_texts;
    QLabel* m_number;
    QLabel* m_unit;
    QLabel* m_total;
};

} // namespace tallyvane
