#pragma once

#include <QObject>

#include "BandwidthCore/BandwidthUISettings.h"

namespace tallyvane {

class DefaultsStore;

// The bandwidth settings in the user defaults, one key per field, read through an in-memory copy
// that is made again only after a key changed, so hot readers (the shown rate, every sampling
// pass) pay one flag test. Main thread only.
class BandwidthSettingsStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kMigrationMarker = "migratedDefaultSamplingIntervalToThreeSeconds";

    explicit BandwidthSettingsStore(DefaultsStore& defaults, QObject* parent = nullptr);

    // The record as stored, by the load rules (bad or absent values give their defaults). The
    // first load moves a stored 1-s or absent sampling interval to 3 s, once per defaults file.
    const BandwidthUISettings& current();
    // Whether anything is stored under the key, whatever its type.
    bool has(const char* key) const;
    // Writes all sixteen keys in one write of the defaults file.
    void save(const BandwidthUISettings& settings);

signals:
    // A key of the defaults changed: current() may read differently.
    void changed();

private:
    BandwidthUISettings load();

    DefaultsStore& m_defaults;
    BandwidthUISettings m_copy;
    bool m_stale = true;
};

} // namespace tallyvane
