/*
 * Runs runPkzip through dosMain and exits with the errorlevel it returns.
 */
#include "dosmain.h"
#include "pkzip.h"

int main(int argc, char** argv) { return dosprogs::dosMain(argc, argv, dosprogs::runPkzip); }
