/*
 * Hashes a row by chaining its fields through one HashCombine in a fixed order. A field hashed
 * here must also take part in equality, or equal rows could hash differently.
 */
#include "BandwidthCore/AppBandwidth.h"

#include "BandwidthCore/HashCombine.h"

std::size_t std::hash<tallyvane::AppBandwidth>::operator()(const tallyvane::AppBandwidth& app) const
{
    return tallyvane::HashCombine()
        .add(app.id)
        .add(app.displayName)
        .add(app.processName)
        .add(app.pid)
        .add(app.downloadBps)
        .add(app.uploadBps)
        .add(app.download24h)
        .add(app.upload24h)
        .add(app.sampledDownloadBytes)
        .add(app.sampledUploadBytes)
        .add(app.isActive)
        .add(app.place.daemon)
        .add(app.place.application)
        .value();
}
