// What the log knows of the disk. Each line is on disk before the call that wrote it returns;
// lines written at the same time share one sync (group commit), and no lock is held while the
// disk works.
#pragma once

#include <cstdint>

namespace vakor {

// How many bytes of the log a finished sync covers: every line that a returned logLine or
// logWrite call wrote lies within them.
std::uint64_t logBytesOnDisk();

}  // namespace vakor
