#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QPushButton;

namespace tallyvane {

// The attribution line of the air-quality section: the link to the provider and, 4 points after
// it, the reading's times in the secondary colour, in the caption font. One line where the width
// allows; only the times wrap when it does not, their first line on the link's baseline.
class AirQualityAttribution : public QWidget {
    Q_OBJECT
public:
    explicit AirQualityAttribution(QWidget* parent = nullptr);

    void set(const std::string& linkText, const std::string& url, const std::string& times);
    QPushButton* link() const { return m_link; }
    QLabel* times() const { return m_times; }

private:
    QPushButton* m_link;
    QLabel* m_times;
    std::string m_url;
};

} // namespace tallyvane
