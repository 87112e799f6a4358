#include "Tallyvane/Model/MainWindowSize.h"

namespace tallyvane {

QSize initialMainWindowSize(std::optional<QSize> available)
{
    if (!available)
        return kMainWindowLargest;
    return (*available - QSize(40, 40)).boundedTo(kMainWindowLargest);
}

} // namespace tallyvane
