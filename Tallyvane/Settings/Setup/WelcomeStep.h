#pragma once

#include <QWidget>

namespace tallyvane {

// The first page of the setup assistant: what the next steps do.
class WelcomeStep : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStep(QWidget* parent = nullptr);
};

} // namespace tallyvane
