/*
 * Caps the pool at kThreads and drains it before destruction.
 */
#include "Tallyvane/Model/LoopWorkers.h"

namespace tallyvane {

LoopWorkers::LoopWorkers()
{
    m_pool.setMaxThreadCount(kThreads);
}

LoopWorkers::~LoopWorkers()
{
    m_pool.waitForDone();
}

} // namespace tallyvane
