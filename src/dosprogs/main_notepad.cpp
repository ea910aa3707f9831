/*
 * Passes the arguments and the program name "notepad.exe" to runOpener.
 */
#include "winprogs.h"

int main(int argc, char** argv) { return dosprogs::runOpener(argc, argv, "notepad.exe"); }
