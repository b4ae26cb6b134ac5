// places.cpp: the installed shared folder, found from the program's folder.
#include "places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList installed_share_folders() {
    QStringList folders;
    // Takes existing directories only; canonicalPath() resolves symbolic links, so two paths to
    // one folder give a single entry.
    const auto add = [&folders](const QString& path) {
        if (path.isEmpty() || !QFileInfo(path).isDir()) return;
        const QString clean = QDir(path).canonicalPath();
        if (!clean.isEmpty() && !folders.contains(clean)) folders << clean;
    };
    const QString bin = QCoreApplication::applicationDirPath();
    // Added before the fixed folder, so the one found relative to the program comes first in the
    // list.
    if (!bin.isEmpty()) add(QDir(bin).filePath(QStringLiteral(KV_SHARE_FROM_BIN)));
    add(QStringLiteral(KV_SHARE_DIR));
    return folders;
}
