#pragma once

#include <QFrame>

namespace tallyvane {

// A plain horizontal rule one pixel thick in the palette's text colour, the same pixels as a
// QFrame::HLine of the plain shadow. Qt's style strokes that line pixel by pixel, and a
// translucent line 96 pixels or more wide is handed to the raster engine's thread pool at every
// paint of what lies under it; here it is one filled row.
class Hairline : public QFrame {
    Q_OBJECT
public:
    explicit Hairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tallyvane
