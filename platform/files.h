// SPDX-License-Identifier: GPL-3.0-or-later
// What the data files need of the file system: a file opened for reading,
// a file replaced whole by a new one, the file that a symbolic link names, a
// lock between games that share a folder, and the removal of the temporary
// files that a game killed in the middle of a rewrite left behind.
//
// Failures are numbers: the PC's numbers below where one fits, otherwise
// the system's own error number; 0 is success. Nothing here ends the
// program or writes to the terminal: the caller decides what a failure
// means.
//
// A replacement writes a new file under a temporary name beside the file it
// replaces (the file a link leads to, so the link stays), and only a
// complete one takes the old file's place, by a rename: a failure at any
// step, or a program that ends half way, leaves the old file whole. A
// backend that keeps files elsewhere (a browser's storage) is told of each
// replacement that completed, through backendFileReplaced.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The failure numbers that are the PC's own.
constexpr int fileNotFound = 2;
constexpr int pathNotFound = 3;
constexpr int accessDenied = 5;
constexpr int diskReadError = 100;
constexpr int diskWriteError = 101;

// A file open for reading, or a replacement being written.
struct OpenFile {
    std::FILE *stream = nullptr; // read with the C library's calls; null when closed
    std::string targetPath;      // a replacement: the file replaced, links followed
    std::string tempPath;        // a replacement: the new file until it takes the old one's place
};

// Opens the file at path for reading: 0, or the failure number (a folder
// cannot be read: accessDenied).
int fileOpenForReading(const std::string &path, OpenFile &file);
// Begins replacing the file at path: the new file gets the old one's mode,
// or a new file's mode under the umask. A file that may not be written is
// not replaced even where its folder would allow it. 0, or the failure
// number; on a failure nothing is left open or behind. Past a file-size
// limit the system's signal is ignored from here on, so that the write
// fails like a full disk instead of ending the program half way.
int fileBeginReplace(const std::string &path, OpenFile &file);
// Appends the bytes to the new file: 0, or the failure number (a full disk,
// a file-size limit or a disk error: diskWriteError).
int fileWrite(OpenFile &file, const char *bytes, std::size_t count);
// Completes the replacement: the new file flushed and synced to the disk,
// renamed over the old one, the folder synced, the backend told with path.
// 0, or the failure number. A failure before the rename keeps the temporary
// file until fileDropTemporary or fileClose; after it the new file stays.
int fileFinishReplace(OpenFile &file, const std::string &path);
// Removes the new file of a replacement that will not complete; the stream
// stays as it is (the program is about to end).
void fileDropTemporary(const OpenFile &file);
// Closes the file; a replacement not completed is given up, its new file
// removed and the old file kept.
void fileClose(OpenFile &file);

// The file that path names once every symbolic link of its last part is
// followed (a relative link from the link's own folder), so that a new file
// made beside it replaces that file and not the link. A path that names no
// link, or nothing yet, is its own file. 0, or the failure number: ELOOP
// after 40 links.
int resolveLinks(const std::string &path, std::string &file);

// The exclusive lock of the folder that holds a file, links followed: every
// game that rewrites a file of the folder from what it read takes it first,
// so that two games in one folder never rewrite from the same old table.
// Waits until no other program holds the lock, then holds it. A folder that
// cannot be locked (not readable, say) is used without the lock. The
// program holds one lock at a time: one still held (by a run that a test
// harness ended half way and then goes on) is given back first.
void lockFolderOf(const std::string &path);
// Called when a signal interrupts the wait for that lock, before it waits
// again: a backend told to end may end there, nothing of the file written
// yet. None by default.
extern void (*lockWaitInterrupted)();
// Gives the lock back; the end of the program gives it back too.
void unlockFolder();

// Removes the temporary files of a data file (its name, ".korvelin-" and
// six letters or digits, beside the file its links lead to) that were last
// written more than maxAgeSeconds ago. A fresh one may belong to a game
// that is writing it now, and stays.
void removeStaleTemporaries(const std::string &path, long maxAgeSeconds);
