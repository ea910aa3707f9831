/*
 * Runs runPkunzip through dosMain and exits with the errorlevel it returns.
 */
#include "dosmain.h"
#include "pkunzip.h"

int main(int argc, char** argv) { return dosprogs::dosMain(argc, argv, dosprogs::runPkunzip); }
