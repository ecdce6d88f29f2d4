// SPDX-License-Identifier: GPL-3.0-or-later
// The common part's state, where it belongs.
int pointerShown = 0;
