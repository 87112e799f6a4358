#include "Tallyvane/Model/MainWindowSize.h"

namespace tallyvane {

namespace {
// Room left around the window for its frame and the desktop's edges.
constexpr QSize kScreenMargin { 40, 40 };
} // namespace

QSize initialMainWindowSize(std::optional<QSize> available)
{
    if (!available)
        return kMainWindowLargest;
    return mainWindowRoom(*available).boundedTo(kMainWindowLargest);
}

QSize mainWindowRoom(QSize available)
{
    return available - kScreenMargin;
}

QSize mainWindowMinimum(std::optional<QSize> available)
{
    if (!available)
        return kMainWindowMinimum;
    return kMainWindowMinimum.boundedTo(mainWindowRoom(*available));
}

} // namespace tallyvane
