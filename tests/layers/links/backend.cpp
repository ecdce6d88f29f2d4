// SPDX-License-Identifier: GPL-3.0-or-later
// A backend, which keeps its state where it likes.
int windowWidth = 640;
int resizeWindow(int width)
{
    windowWidth = width;
    return windowWidth;
}
