// The server's start-up sequence and its exit codes: 2 for a bad command line, 0 after -h or a
// clean stop, 1 for every later failure (written to the log).
#pragma once

namespace vakor {

int runServer(int argc, const char* const* argv);

}  // namespace vakor
