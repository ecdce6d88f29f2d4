// SPDX-License-Identifier: GPL-3.0-or-later
// A room's process's end: watched through a pidfd (looked at a few times
// a second where there is none), its status taken without blocking, and
// the escalation from SIGTERM to SIGKILL of a room told to end.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "server/room_process.h"

namespace
{

int openPidfd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Where pidfd is missing, the process is looked at a few times a second.
void pollForEnd(const RoomPtr &room)
{
    if (room->ended) return;
    if (processGone(*room)) return processEnded(room);
    auto timer = std::make_shared<asio::steady_timer>(room->shard.io);
    timer->expires_after(std::chrono::milliseconds(200));
    timer->async_wait([room, timer](ErrorCode) { pollForEnd(room); });
}

} // namespace

// The room's process has ended: its status when it was a child of this
// server, else what it said before it ended.
void processEnded(const RoomPtr &room)
{
    int status = 0;
    bool known = false;
    if (room->child) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(room->pid), &info, WEXITED | WNOHANG) == 0 &&
            info.si_pid == room->pid) {
            known = true;
            status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        }
    }
    if (!known && room->saidEnd) {
        known = true;
        status = room->endStatus;
    }
    finishRoom(room, status, known);
}

bool processGone(const Room &room)
{
    if (room.child) {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(room.pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                   0 &&
               info.si_pid == room.pid;
    }
    return kill(room.pid, 0) != 0 && errno == ESRCH;
}

void watchForEnd(const RoomPtr &room, pid_t pid)
{
    room->pid = pid;
    int pidfd = openPidfd(pid);
    ErrorCode error;
    if (pidfd >= 0) room->exitWatch.assign(pidfd, error);
    if (pidfd < 0 || error) {
        if (pidfd >= 0) close(pidfd);
        return pollForEnd(room);
    }
    room->exitWatch.async_wait(asio::posix::descriptor_base::wait_read, [room](ErrorCode failed) {
        if (!failed && !room->ended) processEnded(room);
    });
}

// SIGTERM now; SIGTERM again and then SIGKILL if the room is still there
// after its grace. The loop never waits for a process.
void escalate(const RoomPtr &room, int step)
{
    if (room->ended || room->pid <= 0) return;
    kill(room->pid, step < 2 ? SIGTERM : SIGKILL);
    if (step >= 2) return;
    room->endTimer.expires_after(endGrace);
    room->endTimer.async_wait([room, step](ErrorCode error) {
        if (!error) escalate(room, step + 1);
    });
}
