/*
 * Hands the process arguments to runServer and returns its result as the exit status.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return vakor::runServer(argc, argv); }
