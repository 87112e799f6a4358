#pragma once

#include <QLayout>
#include <QList>

#include <cstddef>
#include <optional>
#include <vector>

namespace tallyvane {

// Rows of a left-to-right wrapping flow: children keep their ideal sizes and wrap when the next
// one would not fit; rows and children are separated by the same spacing.
namespace MenuFlow {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Row {
    std::vector<std::size_t> items;
    double width = 0;
    double height = 0;
    double y = 0;
    bool operator==(const Row&) const = default;
};

struct Placement {
    double x = 0;
    double y = 0;
    bool operator==(const Placement&) const = default;
};

inline constexpr double defaultSpacing = 5;

std::vector<Row> rows(const std::vector<Size>& children, double maxWidth, double spacing);
// The proposed width when there is one, else the widest row; the height of all rows.
Size sizeThatFits(const std::vector<Size>& children, std::optional<double> proposedWidth, double spacing);
// Top-left corners of the children inside bounds of `width` starting at (left, top).
std::vector<Placement> placeSubviews(
    const std::vector<Size>& children, double left, double top, double width, double spacing);

} // namespace MenuFlow

// The flow as a Qt layout for the dropdowns' widgets.
class MenuFlowLayout : public QLayout {
public:
    explicit MenuFlowLayout(QWidget* parent = nullptr, double spacing = MenuFlow::defaultSpacing);
    ~MenuFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    QList<QLayoutItem*> shownItems() const;
    static std::vector<MenuFlow::Size> childSizes(const QList<QLayoutItem*>& items);

    QList<QLayoutItem*> m_items;
    double m_spacing;
};

} // namespace tallyvane
