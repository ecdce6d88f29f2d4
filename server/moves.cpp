// SPDX-License-Identifier: GPL-3.0-or-later
// Pointer moves held for the room's next frame (see moves.h). A hand moving
// at a display's rate sends about one move a frame, and each goes at once;
// what is held is what comes faster than the room draws: a display faster
// than the room's frames, or moves that a network or a busy machine
// delivers in a bunch. The newest is handed to the room shortly before its
// next frame is due, so that the room is woken for moves once a frame at
// most, and never later than it could have shown them.
#include "server/moves.h"

#include <algorithm>
#include <string>

#include "server/relay.h"

namespace
{

// When the room may be handed the next move.
SteadyClock::time_point nextMoveDue(const Room &room)
{
    return room.heldMove.framedAt + roomFrameInterval - moveLead;
}

void hand(Room &room, int x, int y)
{
    room.heldMove.held = false;
    if (room.ended || !room.toProcess) return;
    std::string out(1, linkMove);
    linkPutU16(out, static_cast<unsigned>(x));
    linkPutU16(out, static_cast<unsigned>(y));
    room.toProcess(out);
}

// One timer a room, made when it first holds a move; its wait is the
// server's own clock's (a test's fixed clock never runs it).
void waitForDue(const RoomPtr &room)
{
    HeldMove &held = room->heldMove;
    if (held.waiting) return;
    if (!held.timer) held.timer = std::make_shared<asio::steady_timer>(room->server.io);
    held.waiting = true;
    const auto wait = nextMoveDue(*room) - room->server.now();
    held.timer->expires_after(std::max(wait, SteadyClock::duration::zero()));
    held.timer->async_wait([room](ErrorCode error) {
        room->heldMove.waiting = false;
        if (error || room->ended) return;
        heldMoveDue(*room);
        // A frame seen meanwhile puts the move off again.
        if (room->heldMove.held) waitForDue(room);
    });
}

} // namespace

void moveArrived(const RoomPtr &room, int x, int y)
{
    HeldMove &held = room->heldMove;
    if (room->server.now() >= nextMoveDue(*room)) return hand(*room, x, y);
    held.held = true;
    held.x = x;
    held.y = y;
    waitForDue(room);
}

void roomFramed(Room &room)
{
    room.heldMove.framedAt = room.server.now();
}

void handHeldMove(Room &room)
{
    if (room.heldMove.held) hand(room, room.heldMove.x, room.heldMove.y);
}

void heldMoveDue(Room &room)
{
    if (room.heldMove.held && room.server.now() >= nextMoveDue(room)) handHeldMove(room);
}
