// What one client may cost the server. Relies on the settings' limits.
#include "server/limits.h"

#include <algorithm>

bool withinRate(Connection &connection, const Settings &settings)
{
    auto now = SteadyClock::now();
    double seconds = std::chrono::duration<double>(now - connection.lastRefill).count();
    connection.lastRefill = now;
    connection.tokens =
        std::min(settings.rateBurst, connection.tokens + seconds * settings.ratePerSecond);
    if (connection.tokens < 1) return false;
    connection.tokens -= 1;
    return true;
}
