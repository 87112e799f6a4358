#pragma once

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QAbstractButton;

namespace tallyvane {

// A row of exclusive buttons, one per choice; its label is for accessibility only. Emits picked
// with the choice's value when the user picks one.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    using Choices = std::vector<std::pair<std::string, std::string>>; // value, title

    SegmentedPicker(const QString& accessibleLabel, const Choices& choices, QWidget* parent = nullptr);

    // Checks the choice with this value; none is checked for another value.
    void setCurrent(const std::string& value);
    std::string current() const;
    QAbstractButton* button(const std::string& value) const;

signals:
    void picked(const std::string& value);

private:
    Choices m_choices;
    QButtonGroup* m_group;
};

} // namespace tallyvane
