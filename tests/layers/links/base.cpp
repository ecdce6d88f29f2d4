// SPDX-License-Identifier: GPL-3.0-or-later
// A lower layer that reaches up through a declaration of its own, and keeps
// a variable outside its state.cpp.
int drawnTile();
int timesAsked = 0;
const char *const speedWords[3] = {"SLOW", "NORMAL", "FAST"};
inline int shared()
{
    return 7;
}
int baseHelper()
{
    return shared() + speedWords[1][0];
}
int baseReachesUp()
{
    ++timesAsked;
    return drawnTile();
}
