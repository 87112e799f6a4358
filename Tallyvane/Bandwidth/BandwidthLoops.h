#pragma once

#include <QCoro/QCoroTask>

#include "BandwidthCore/SpeedTestRunner.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Model/LoopGuard.h"

namespace tallyvane {

class BandwidthModel;

// The bandwidth store's loops; each reaches the store only through its guard.
namespace BandwidthLoops {

// Lists the connections, checks the connectivity page, hands the check on, publishes the
// availability and, after a success, refreshes the public identity when it is older than 900 s or
// the internet just came back (then "Internet is back" is shown); pauses 60 s after a success,
// 120 s after a failure. Both loops' pauses count time asleep, so a wake-up after a long suspend
// checks at once.
QCoro::Task<> runConnectivityLoop(LoopGuard<BandwidthModel> guard);

// Every 60 s: BandwidthModel::automaticTick.
QCoro::Task<> runAutomaticSpeedTestLoop(LoopGuard<BandwidthModel> guard);

// One speed test on a worker; its outcome goes to BandwidthModel::finishSpeedTest, also after a
// cancellation, as long as the store exists.
QCoro::Task<> runSpeedTest(LoopGuard<BandwidthModel> guard, SpeedTestRunner::Options options, const Clock* clock);

} // namespace BandwidthLoops
} // namespace tallyvane
