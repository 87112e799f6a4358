/*
 * Joins the row's two names and whichever optional identifiers are present into one search text.
 */
#include "BandwidthCore/AppIdentity.h"

namespace tallyvane {

std::string AppIdentity::searchText() const
{
    std::string text = app.displayName + " " + app.processName;
    for (const auto& part : { bundleIdentifier, signingName }) {
        if (part)
            text += " " + *part;
    }
    return text;
}

} // namespace tallyvane
