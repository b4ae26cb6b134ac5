// dialogs.cpp: placeholder for the four modal dialogs, replaced as they land.
#include "gooey.h"

int DlgData(QWidget*) { return 0; }
int DlgBatch(QWidget*) { return 0; }
int DlgSaveRes(QWidget*) { return 0; }
int DlgSBatch(QWidget*) { return 0; }
