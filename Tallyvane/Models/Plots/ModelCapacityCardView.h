#pragma once

#include <QAbstractButton>

#include <string>
#include <vector>

#include "Tallyvane/Models/Plots/ModelCapacityButton.h"

class QLabel;

namespace tallyvane {

// The capacity card as one button: pressing anywhere in it runs the card's action once.
class ModelCapacityCardView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 110;

    explicit ModelCapacityCardView(ModelCapacityButton card, QWidget* parent = nullptr);

    const ModelCapacityButton& card() const { return m_card; }
    // Shows new figures in the same card: the labels under the status are made again only when
    // their number or kind changes.
    void setCard(ModelCapacityButton card);
    QLabel* figureLabel() const { return m_figure; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The limits' lines, the check time and the reason, in order.
    std::vector<std::string> lines() const;
    std::vector<int> lineShape() const;
    void placeLines();

    ModelCapacityButton m_card;
    QWidget* m_header = nullptr;
    QLabel* m_figure;
    QLabel* m_status;
    // What placeLines() put under the status: a limit's stack of two lines, or a line alone.
    std::vector<QWidget*> m_lineBlocks;
    std::vector<QLabel*> m_lines;
    std::vector<int> m_shape;
};

} // namespace tallyvane
