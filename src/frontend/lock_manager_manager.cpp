#include "frontend/lock_manager_manager.h"

namespace tq {

std::int32_t LockManagerManager::Levels = 0;

}  // namespace tq
