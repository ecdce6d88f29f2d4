// SPDX-License-Identifier: GPL-3.0-or-later
// A layer above that uses the one below, as it may, and an inline function
// that both emit.
int baseHelper();
inline int shared()
{
    return 7;
}
int drawnTile()
{
    return baseHelper() + shared();
}
