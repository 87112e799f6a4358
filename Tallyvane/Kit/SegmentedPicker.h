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

    // Offers other choices in the same row (none checked); the same ones leave it as it is.
    void setChoices(const Choices& choices);
    // Checks the choice with this value; none is checked for another value.
    void setCurrent(const std::string& value);
    std::string current() const;
    QAbstractButton* button(const std::string& value) const;
    // Lets the buttons narrow to their titles where the row is short of room, below the style's
    // least button width.
    void allowNarrowButtons();
    // Gives the picker this width, shared by its segments (wider when their texts need more; with
    // narrow buttons allowed, down to their titles). Without one the segments keep their natural
    // widths and the picker's spare room stays empty.
    void setWidth(int points);

signals:
    void picked(const std::string& value);

private:
    void addButtons();
    void narrowButtons();
    void applyWidth();

    Choices m_choices;
    int m_width = 0;
    QButtonGroup* m_group;
    bool m_narrowButtons = false;
};

} // namespace tallyvane
