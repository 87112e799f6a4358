#pragma once

#include <QColor>
#include <QWidget>

#include "Tallyvane/Models/BalanceDisplay.h"
#include "Tallyvane/Models/ProviderZoneContent.h"

class QLabel;

namespace tallyvane {

// One balance as a tile: its title and figure, a thin bar with the elapsed-time marker, and unless
// condensed the reset line. One accessible element whose description reads the whole balance.
class CompactBalanceTile : public QWidget {
    Q_OBJECT
public:
    CompactBalanceTile(
        const BalanceDisplay& balance, QColor tint, bool showsAvailable, bool condensed, QWidget* parent = nullptr);
    // Shows another figure of the same balance in the tile's widgets.
    void setBalance(const BalanceDisplay& balance, QColor tint, bool showsAvailable);
    const BalanceTileContent& content() const { return m_content; }
    QLabel* valueLabel() const { return m_value; }
    QWidget* bar() const { return m_bar; }
    // None when condensed.
    QLabel* resetLabel() const { return m_reset; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showContent(QColor tint);
    void elideResetLine();

    BalanceTileContent m_content;
    bool m_condensed;
    QLabel* m_title;
    QLabel* m_value;
    QWidget* m_bar;
    QLabel* m_reset = nullptr;
};

} // namespace tallyvane
