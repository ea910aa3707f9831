// "ZIP => EXE" and "Zelkora" with the real stand-ins ZIP2EXE, PKZIPFIX and PKUNZIP on small
// archives made here by Info-ZIP's zip.
#include <gtest/gtest.h>
