// settings.cpp: the recent plans, the last folder and the charts' size in QSettings.
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// Wherever settings are switched off, readers and writers return before store() is called, so
// QSettings is left untouched. The recent plans then live in session_recent, while the folder and
// the charts' size read as empty or invalid and their writes are dropped. Changes to the recent
// plans read the whole list, edit it and write it back.
const char* const RecentKey = "recentPlans";
const char* const FolderKey = "lastFolder";
const char* const ChartsSizeKey = "chartsWindowSize";

// Without settings, the recent plans of this session only.
QStringList session_recent;

QSettings store() { return QSettings(SettingsOrganisation, SettingsApplication); }

QStringList read_recent() {
    // The session list is returned as it stands: recent_plans_add has already cut it to the limit.
    if (!settings_enabled()) return session_recent;
    QStringList list = store().value(RecentKey).toStringList();
    list.removeAll(QString());
    list.removeDuplicates();
    return list.mid(0, MaxRecentPlans);
}

void write_recent(const QStringList& list) {
    if (!settings_enabled()) {
        session_recent = list;
        return;
    }
    store().setValue(RecentKey, list);
}

}  // namespace

// Only the exact value "1" switches settings off; unset, empty or "0" leaves them on.
bool settings_enabled() { return qgetenv("KESTROVANDA_NO_SETTINGS") != "1"; }

QStringList recent_plans() { return read_recent(); }

void recent_plans_add(const QString& path) {
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList list = read_recent();
    // Removing before prepending moves a known plan: adding C to A B C D E gives C A B D E, while
    // a new F drops E.
    list.removeAll(full);
    list.prepend(full);
    write_recent(list.mid(0, MaxRecentPlans));
}

void recent_plans_remove(const QString& path) {
    QStringList list = read_recent();
    // The path is matched as given, not made absolute, so pass an entry as recent_plans() returns
    // it.
    if (list.removeAll(path) > 0) write_recent(list);
}

void recent_plans_forget_session() { session_recent.clear(); }

QString settings_last_folder() { return settings_enabled() ? store().value(FolderKey).toString() : QString(); }

void settings_set_last_folder(const QString& folder) {
    if (settings_enabled()) store().setValue(FolderKey, folder);
}

QSize settings_charts_size() { return settings_enabled() ? store().value(ChartsSizeKey).toSize() : QSize(); }

void settings_set_charts_size(const QSize& size) {
    if (settings_enabled()) store().setValue(ChartsSizeKey, size);
}
