/*
 * Passes the command line to runServer, whose result becomes the exit status.
 */
#include "server/startup.h"

int main(int argc, char** argv) { return vakor::runServer(argc, argv); }
