/*
 * Hands argc and argv straight to runCommandCom, without dosMain in between.
 */
#include "winprogs.h"

int main(int argc, char** argv) { return dosprogs::runCommandCom(argc, argv); }
