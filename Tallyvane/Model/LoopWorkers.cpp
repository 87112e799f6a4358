#include "Tallyvane/Model/LoopWorkers.h"

namespace tallyvane {

LoopWorkers::LoopWorkers()
{
    m_pool.setMaxThreadCount(kThreads);
}

void LoopWorkers::keepOneThread()
{
    m_pool.setExpiryTimeout(-1);
    m_pool.start([] {});
}

LoopWorkers::~LoopWorkers()
{
    m_pool.waitForDone();
}

} // namespace tallyvane
