#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "MeterCore/Date.h"
#include "Tallyvane/Model/AppModelState.h"

namespace tallyvane {

// The launch capture of "--capture-menu-bar-previews": once per run, as soon as every provider
// identity has been read in this run and no model refresh runs, the face of each item in the panel
// is written as "<id>-menu-bar.png" into "cache/ui-previews" of the data folder. Main thread only.
class PreviewCapture {
public:
    using Faces = std::function<std::vector<std::pair<std::string, QImage>>()>;

    PreviewCapture(bool requested, Date launchedAt);

    // No model refresh runs and every kind of ModelKind::all has a reading read after `launchedAt`.
    static bool due(const AppModelState& state, Date launchedAt);
    // Run at the end of every update: writes the faces when requested, due and not done yet. A
    // folder that cannot be made leaves it for the next update; a picture that cannot be written is
    // skipped.
    void capturePreviewsIfRequested(const AppModelState& state, const Faces& faces);
    bool capturedPreviews() const { return m_capturedPreviews; }

private:
    bool m_requested;
    Date m_launchedAt;
    bool m_capturedPreviews = false;
};

} // namespace tallyvane
