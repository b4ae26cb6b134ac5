// state.cpp: the desktop program's shared state.
#include "gooey.h"

char srcfile[260] = "";
unsigned char SimRun = 0;
