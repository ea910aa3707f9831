/*
 * Runs runLha through dosMain and exits with the errorlevel it returns.
 */
#include "dosmain.h"
#include "lha.h"

int main(int argc, char** argv) { return dosprogs::dosMain(argc, argv, dosprogs::runLha); }
