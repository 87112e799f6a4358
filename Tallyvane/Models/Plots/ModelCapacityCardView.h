#pragma once

#include <QAbstractButton>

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
    QLabel* figureLabel() const { return m_figure; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override { }

private:
    ModelCapacityButton m_card;
    QLabel* m_figure;
};

} // namespace tallyvane
