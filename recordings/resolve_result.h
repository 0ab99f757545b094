// What the recording resolver finds out about one call.
#pragma once

#include <string>

namespace vakor::recordings {

struct AudioResolveResult {
    std::string FullPath;   // the Windows path to open; empty when none could be built
    std::string Extension;  // with its dot, upper case: ".WAV"
    bool FileExists = false;

    // Playable: a path was built and the file was found there within the time limit.
    bool available() const { return !FullPath.empty() && FileExists; }
};

}  // namespace vakor::recordings
