// SPDX-License-Identifier: GPL-3.0-or-later
// The lower layer's state, where it belongs.
int soundOn = 1;
