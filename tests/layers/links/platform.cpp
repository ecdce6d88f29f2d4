// SPDX-License-Identifier: GPL-3.0-or-later
// The platform, which may use no symbol of the program.
int baseHelper();
int platformReachesUp()
{
    return baseHelper();
}
