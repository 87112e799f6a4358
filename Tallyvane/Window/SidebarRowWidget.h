#pragma once

#include <QWidget>

#include "Tallyvane/Window/MeterSidebar.h"

namespace tallyvane {

// One sidebar row: an icon tile (white symbol on a rounded gradient of the row's colour) and the
// title; indented rows show a provider dot or the current-location symbol instead.
class SidebarRowWidget : public QWidget {
    Q_OBJECT
public:
    explicit SidebarRowWidget(const SidebarRow& row, QWidget* parent = nullptr);

    // The 20 x 20 tile of a titled row.
    static QPixmap iconTile(const std::string& symbol, const std::string& colorKey, qreal pixelRatio);
};

} // namespace tallyvane
