#include "Tallyvane/Models/Page/ModelPageContext.h"

#include <algorithm>

namespace tallyvane {

double ModelPageContext::sideWidth() const
{
    return std::min(0.36 * width, 380.0);
}

} // namespace tallyvane
