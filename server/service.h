// SPDX-License-Identifier: GPL-3.0-or-later
// The server as an operating system's service: the play folder refused when
// others may write it, `--check`, and the readiness notification.
#pragma once

#include <string>

#include "server/server.h"

// The play folder is the server's user's, nobody else may write it, and
// nobody else may replace it or a folder above it (a folder like /tmp, where
// only an entry's owner may remove it, is fine). Else false and why.
bool playFolderSafe(const std::string &folder, std::string &why);
// --check: the settings and folders looked at, each fault on the error
// output; true when there is none.
bool checkSettings(const Settings &settings);
// Tells the service manager that started the server (NOTIFY_SOCKET) how it
// is: "READY=1" once it listens, "STOPPING=1" as it stops. Nothing when no
// manager asked.
void notifyService(const char *state);
