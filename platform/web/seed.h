// SPDX-License-Identifier: GPL-3.0-or-later
// The page's play folder, given the installed data files. Plain POSIX
// files, so that the native tests run it too.
#pragma once

#include <string>
#include <vector>

// Copies a file whole; false, with nothing left at `to`, when a read or a
// write failed.
bool copyFile(const std::string &from, const std::string &to);
// Gives the play folder each installed file it lacks, and a fresh copy of
// each one the program only reads whenever it differs from the installed
// one; the files the program writes (`writtenFiles`, names in the folder)
// are never replaced. Each copy is written under a temporary name and
// renamed. True when a file changed.
bool seedPlayFolder(const std::string &installedFolder, const std::string &playFolder,
                    const std::vector<std::string> &writtenFiles);
