#include "geodata/features/FeatureDrapeLock.h"

namespace tarnwick {

std::mutex& FeatureDrapeLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace tarnwick
