#pragma once

#include <QPushButton>

namespace tallyvane {

// The prominent push button: the default button of its place, filled with the accent colour under
// the text colour drawn on it. A theme's highlight under its highlighted text is often below 4.5:1
// (a mid blue under white), so both come as the chosen segments have them; a change of the look
// styles the button again.
class ProminentButton final : public QPushButton {
public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
};

} // namespace tallyvane
