// places.h: where the installed program keeps its shared files (the user
// guide, the example plans, the data folder): share/kestrovanda beside the
// program's bin folder, whatever the prefix it was installed under.
#pragma once

#include <QString>
#include <QStringList>

// The shared folders that exist, in the order they are tried: the one
// relative to the program's own folder (bin/../share/kestrovanda), then the
// one this build installs into, when that is another. Empty when the program
// runs from its build folder and was never installed.
QStringList installed_share_folders();
