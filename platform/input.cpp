// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse's visibility counter, the clicks' passes and the keyboard
// buffer, common to every backend; each read goes through the pacing, in
// which the backend keeps `input` up to date.
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/pacing.h"
#include "platform/state.h"

#include <cstddef>
#include <string>
#include <vector>

namespace
{

// Counts codes, not keys: an extended key takes two places.
constexpr size_t keyBufferLimit = 32;

} // namespace

void inputPushKey(uint8_t code)
{
    // A full buffer drops the new code and keeps the older ones.
    if (input.keys.size() < keyBufferLimit) input.keys.push_back(code);
}

void inputPushExtendedKey(uint8_t scanCode)
{
    // Both codes go in or neither, since a 0 alone would make the next key read as a scan code.
    // With 31 codes waiting, an extended key is dropped though a plain one still fits.
    if (input.keys.size() + 1 < keyBufferLimit) {
        input.keys.push_back(0);
        input.keys.push_back(scanCode);
    }
}

// A press is unseen until a button read takes it into a pass, and the pass ends after a number of
// reads or at a wait. The click's position is fixed by the first press, while pressX and pressY
// follow the latest one for the pass after.
void inputButtonsPressed(int bits)
{
    input.pressX = input.x;
    input.pressY = input.y;
    if (!inputPassGoesOn() && input.unseenPresses == 0) {
        input.clickX = input.x;
        input.clickY = input.y;
    }
    input.buttons |= bits;
    input.unseenPresses |= bits;
    // The button is down again, so a release still held from its earlier press must not lift it
    // when the pass ends.
    input.heldReleases &= ~bits;
}

void inputButtonsReleased(int bits)
{
    // A release waits while its press is unseen or in a pass. If the left button goes down and up
    // between two reads, bit 0 stays set in buttons, the next read returns 1, and inputPassEnds
    // clears it.
    const int held = (input.unseenPresses | input.passPresses) & bits;
    input.heldReleases |= held;
    input.buttons &= ~(bits & ~held);
}

void inputClicksSeen()
{
    if (input.unseenPresses == 0) return;
    input.passPresses |= input.unseenPresses;
    input.unseenPresses = 0;
    // Presses that join a running pass start its count of reads again, so they get a full pass
    // too.
    input.passReads = 0;
}

void inputPassEnds()
{
    if (input.passPresses == 0) return;
    // A button pressed again during the pass and not seen since keeps its
    // release for the pass that sees it.
    const int release = input.heldReleases & input.passPresses & ~input.unseenPresses;
    input.buttons &= ~release;
    input.heldReleases &= ~release;
    input.passPresses = 0;
    input.passReads = 0;
    // A press made during the pass and still unseen is now reported at its own place, not at the
    // earlier click's.
    input.clickX = input.pressX;
    input.clickY = input.pressY;
}

bool inputPassRead()
{
    // Reads count only while a pass goes on. The first read beyond passLongestReads gives true,
    // and pacingPoll then ends the pass.
    return inputPassGoesOn() && ++input.passReads > passLongestReads;
}

bool inputPassGoesOn()
{
    return input.passPresses != 0;
}

int inputReadX()
{
    // From the press to the end of its pass the reads give the click's place, even if the pointer
    // has moved on since.
    return inputPassGoesOn() || input.unseenPresses != 0 ? input.clickX : input.x;
}

int inputReadY()
{
    return inputPassGoesOn() || input.unseenPresses != 0 ? input.clickY : input.y;
}

void inputButtonsReset()
{
    input.buttons = 0;
    input.unseenPresses = 0;
    input.heldReleases = 0;
    input.passPresses = 0;
    input.passReads = 0;
}

bool mouseReset()
{
    input.visibility = -1;
    input.x = 320;
    input.y = 240;
    pacingPointerMoved();
    pacingPointerVisibilityChanged();
    return true;
}

void mouseHide()
{
    input.visibility -= 1;
    // Only the step from 0 to -1 changes what shows; deeper hides are counted without a notice.
    if (input.visibility == -1) pacingPointerVisibilityChanged();
}

void mouseShow()
{
    if (input.visibility == 0) return;
    input.visibility += 1;
    if (input.visibility == 0) pacingPointerVisibilityChanged();
}

int mouseVisibility()
{
    return input.visibility;
}

void mouseCarriesOnto(int x, int y, int size, int pitch, int columns, int rows,
                      const std::vector<std::string> &cellNames)
{
    carryGrid = CarryGrid{x, y, size, pitch, columns, rows, cellNames};
}

void mouseCarries(int dx, int dy)
{
    // The grid belongs to one carry, so it is emptied before the backend hears that the carry is
    // over.
    if (dx == 0 && dy == 0) carryGrid = CarryGrid{};
    backendPointerCarries(dx, dy);
}

void mouseOffersPlaces(const std::vector<PickPlace> &places)
{
    if (places == offeredPlaces) return;
    // Stored before the call, which passes no list.
    offeredPlaces = places;
    backendPlacesOffered();
}

int mouseButtons()
{
    // The poll comes first: it takes in new input and moves unseen presses into a pass, so the
    // buttons returned are the ones that pass covers.
    pacingPoll(ReadKind::mouseButtons);
    return input.buttons;
}

int mouseX()
{
    // Unlike a button read, a position read does not mark presses as seen.
    pacingPoll(ReadKind::mousePosition);
    return inputReadX();
}

int mouseY()
{
    pacingPoll(ReadKind::mousePosition);
    return inputReadY();
}

void mouseMoveTo(int x, int y)
{
    // Clamped to the last pixel: on a screen 640 wide, 700 becomes 639. During a click's pass
    // mouseX still gives the click's place.
    input.x = x < 0 ? 0 : (x > screenWidth - 1 ? screenWidth - 1 : x);
    input.y = y < 0 ? 0 : (y > screenHeight - 1 ? screenHeight - 1 : y);
    pacingPointerMoved();
}

bool keyWaiting()
{
    pacingPoll(ReadKind::keyboard);
    return !input.keys.empty();
}

uint8_t getKey()
{
    pacingPoll(ReadKind::keyboard);
    // One wait may end without a key, so the buffer is tested again before front is used.
    while (input.keys.empty())
        pacingWaitForKey();
    uint8_t code = input.keys.front();
    input.keys.pop_front();
    return code;
}

void flushKeys()
{
    input.keys.clear();
}

void offerLetters(const std::string &letters)
{
    offerLetters(letters, {});
}

void offerLetters(const std::string &letters, const std::vector<std::string> &captions)
{
    // A polling loop offers again at every pass: the backend hears of a
    // change only.
    if (letterOffer.made && letterOffer.letters == letters && offeredCaptions == captions) return;
    letterOffer.made = true;
    letterOffer.letters = letters;
    offeredCaptions = captions;
    // What waits for other keys picks nothing up.
    mouseOffersPlaces({});
    backendKeysOffered(letters, 0);
}

void offerTyping(int maxLength)
{
    // Forgetting the offer makes the next offerLetters reach the backend even when its letters are
    // the same as before.
    letterOffer.made = false;
    offeredCaptions.clear();
    mouseOffersPlaces({});
    backendKeysOffered("", maxLength);
}
