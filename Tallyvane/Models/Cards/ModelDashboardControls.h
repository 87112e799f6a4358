#pragma once

#include <QWidget>

#include <functional>

namespace tallyvane {

class MenuSegments;

// "Allowance" and a Used/Available switch; choosing writes through `onChange`.
class AllowanceDisplayControl : public QWidget {
    Q_OBJECT
public:
    AllowanceDisplayControl(bool showsAvailable, std::function<void(bool)> onChange, QWidget* parent = nullptr);
    MenuSegments* segments() const { return m_segments; }

private:
    MenuSegments* m_segments;
};

} // namespace tallyvane
