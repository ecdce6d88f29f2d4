// SPDX-License-Identifier: GPL-3.0-or-later
// Pointer moves held while the room is busy with the last one (see
// moves.h). A hand moving at a display's rate into a room that keeps up
// sends one move a frame, and each goes at once; what is held is what
// comes while the room has not drawn the last one: moves faster than the
// room draws, moves that a network or a busy machine delivers in a bunch,
// and every move while the room's processor is taken by others. So a room
// is woken for a move only when it can show it, and on a busy machine the
// rooms are woken less, not more.
#include "server/moves.h"

#include <algorithm>
#include <string>

#include "server/relay.h"

namespace
{

bool ready(const Room &room)
{
    const HeldMove &held = room.heldMove;
    return held.framedAt > held.handedAt || room.shard.now() - held.handedAt >= roomFrameInterval;
}

void hand(Room &room, int x, int y)
{
    room.heldMove.held = false;
    room.heldMove.handedAt = room.shard.now();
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
    if (!held.timer) held.timer = std::make_shared<asio::steady_timer>(room->shard.io);
    held.waiting = true;
    const auto wait = held.handedAt + roomFrameInterval - room->shard.now();
    held.timer->expires_after(std::max(wait, SteadyClock::duration::zero()));
    held.timer->async_wait([room](ErrorCode error) {
        room->heldMove.waiting = false;
        if (error || room->ended) return;
        heldMoveDue(*room);
        // Handed meanwhile and held again: the new hand-over's time.
        if (room->heldMove.held) waitForDue(room);
    });
}

} // namespace

void moveArrived(const RoomPtr &room, int x, int y)
{
    HeldMove &held = room->heldMove;
    if (ready(*room)) return hand(*room, x, y);
    held.held = true;
    held.x = x;
    held.y = y;
    waitForDue(room);
}

void roomFramed(Room &room)
{
    room.heldMove.framedAt = room.shard.now();
    handHeldMove(room);
}

void handHeldMove(Room &room)
{
    if (room.heldMove.held) hand(room, room.heldMove.x, room.heldMove.y);
}

void heldMoveDue(Room &room)
{
    if (room.heldMove.held && ready(room)) handHeldMove(room);
}
