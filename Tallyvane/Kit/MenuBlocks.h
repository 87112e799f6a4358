#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Kit/MenuKitRules.h"
#include "Tallyvane/Kit/RoundedPanel.h"

class QButtonGroup;
class QHBoxLayout;
class QVBoxLayout;

namespace tallyvane {

// The outer container of every dropdown: 320 wide, blocks 12 apart, padded by 12, on the window
// background.
class MenuDropdownPage : public QWidget {
    Q_OBJECT
public:
    explicit MenuDropdownPage(QWidget* parent = nullptr);
    void addBlock(QWidget* block);
    QVBoxLayout* blocks() const { return m_blocks; }
    // Puts `fresh` where the block in `slot` stands and points `slot` at it. The old block may hold
    // the button whose click led here (refresh, run, expand), so it is hidden and taken out now
    // and deleted once that click has returned.
    void replaceBlock(QPointer<QWidget>& slot, QWidget* fresh);

private:
    QVBoxLayout* m_blocks;
};

// A titled tile: caption title in the top-left, content below, on a 9-point rounded fill. The
// title's colour is asked again at every palette change.
class MenuTile : public RoundedPanel {
    Q_OBJECT
public:
    explicit MenuTile(const QString& title, QWidget* content,
        std::function<QColor()> titleColor = MenuDropdown::secondaryColor, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title;
};

// A one-line status label on a capsule in its tone's colours.
class MenuChip : public QLabel {
    Q_OBJECT
public:
    MenuChip(const QString& text, ChipTone tone, QWidget* parent = nullptr);
    ChipTone tone() const { return m_tone; }
    void setTone(ChipTone tone);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChipTone m_tone;
};

// The heading of a dropdown section: a semibold title, a spacer, then trailing controls.
class MenuSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit MenuSectionHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title;
};

// A compact segmented picker over (value, label) pairs, 120 wide unless given; choosing a segment
// writes its value through `onSelect`.
class MenuSegments : public QWidget {
    Q_OBJECT
public:
    using Option = std::pair<std::string, std::string>;
    MenuSegments(std::vector<Option> options, const std::string& selection, std::function<void(std::string)> onSelect,
        int width = 120, QWidget* parent = nullptr);
    void setSelection(const std::string& value);
    QButtonGroup* group() const { return m_group; }

private:
    std::vector<Option> m_options;
    QButtonGroup* m_group;
};

} // namespace tallyvane
