// SPDX-License-Identifier: GPL-3.0-or-later
// Private folders for what a test writes. A test binary runs several times
// at once (each case alone, all in order, all shuffled), so no two of its
// processes may share a file name.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A new empty folder under /tmp for the data files of one test, its name
// ending with '/' like the data directory; empty when it cannot be made.
inline std::string makeScratchFolder(const std::string &name)
{
    std::string pattern = "/tmp/korvelin-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern + "/";
}

// The path of a file in a folder of this process's own, made at the first
// call and removed with everything in it when the process ends. (The name
// is kept where no destructor reaches it: the removal runs after them.)
inline std::string processScratchPath(const std::string &name)
{
    static const std::string *folder = [] {
        const auto *made = new std::string(makeScratchFolder("process"));
        std::atexit([] {
            if (!folder->empty()) std::filesystem::remove_all(*folder);
        });
        return made;
    }();
    return *folder + name;
}
