// SPDX-License-Identifier: GPL-3.0-or-later
// The screen layer's state in one place. Its records are declared where
// their users look for them (buttons, keyText and optionsBoxRect in
// buttons.h, messageBoxRect in boxes.h, the colour roles, colourSet and
// tilePictures in pictures.h, the rectangles of the board and the racks in
// layout.h) and all defined in state.cpp, beside the one reset that gives
// each back the value it has when the program starts.
#pragma once

// Back to the start of a run: buttons without rectangles, captions or hot
// keys, no key read, every rectangle empty, the colour roles at their
// entries and set 1, no tile pictures loaded.
void resetScreenLayer();
