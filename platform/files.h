// What the data files need of the file system beyond opening, reading and
// writing them: the file that a symbolic link names, a lock between games
// that share a folder, and the removal of the temporary files that a game
// killed in the middle of a rewrite left behind.
#pragma once

#include <string>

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
// Gives the lock back; the end of the program gives it back too.
void unlockFolder();

// Removes the temporary files of a data file (its name, a dot and six
// letters or digits, beside the file its links lead to) that were last
// written more than maxAgeSeconds ago. A fresh one may belong to a game
// that is writing it now, and stays.
void removeStaleTemporaries(const std::string &path, long maxAgeSeconds);
