// What one client may cost the server: the rate of its input.
#pragma once

#include "server/server.h"

// A token bucket: true while the connection keeps to its rate.
bool withinRate(Connection &connection, const Settings &settings);
