/*
 * Decides when the launch capture may run and writes the pictures. The caller's faces are drawn
 * only after the checks pass and the folder exists, so repeated calls stay cheap.
 */
#include "Tallyvane/App/PreviewCapture.h"

#include <algorithm>
#include <filesystem>

#include "MeterCore/AppFiles.h"
#include "Tallyvane/App/PreviewExport.h"
#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

PreviewCapture::PreviewCapture(bool requested, Date launchedAt)
    : m_requested(requested)
    , m_launchedAt(launchedAt)
{
}

bool PreviewCapture::due(const AppModelState& state, Date launchedAt)
{
    if (!state.modelBusy.empty())
        return false;
    const auto& readings = state.modelReadings;
    return std::ranges::all_of(ModelKind::all(), [&](const ModelKind& kind) {
        const auto found = readings.find(kind.rawValue);
        // Strictly later: a reading stamped before or exactly at launch keeps the capture waiting.
        return found != readings.end() && found->second.readAt > launchedAt;
    });
}

void PreviewCapture::capturePreviewsIfRequested(const AppModelState& state, const Faces& faces)
{
    if (m_capturedPreviews || !m_requested || !due(state, m_launchedAt))
        return;
    std::filesystem::path folder;
    try {
        folder = AppFiles::folder("cache/ui-previews");
    } catch (const std::exception&) {
        return;
    }
    for (const auto& [id, image] : faces())
        PreviewImages::writePng(image, folder / (id + "-menu-bar.png"));
    // Set even if a picture failed to write, as the results are ignored; nothing is retried after
    // this.
    m_capturedPreviews = true;
}

} // namespace tallyvane
