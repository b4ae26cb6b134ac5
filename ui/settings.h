// settings.h: the little the desktop program remembers between sessions, kept
// through QSettings under the organisation and application names: the recent
// plans, the last folder of the plan choosers and the charts window's size.
// Nothing else is stored. KESTROVANDA_NO_SETTINGS=1 keeps the program from
// reading or writing any of it (tests set it); the recent plans then last for
// the session only.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

constexpr const char* SettingsOrganisation = "Kestrovanda";
constexpr const char* SettingsApplication = "Kestrovanda";
constexpr int MaxRecentPlans = 5;

// False when KESTROVANDA_NO_SETTINGS is 1.
bool settings_enabled();

// The recent plans, the latest first, at most MaxRecentPlans absolute paths.
QStringList recent_plans();
// Puts `path` (made absolute) first, once, dropping the oldest beyond the limit.
void recent_plans_add(const QString& path);
// Takes `path` out of the list.
void recent_plans_remove(const QString& path);
// Empties the list of the session (tests).
void recent_plans_forget_session();

// The folder the plan choosers showed last; "" when none was kept.
QString settings_last_folder();
void settings_set_last_folder(const QString& folder);

// The charts window's size when it was last closed; an invalid size when none was kept.
QSize settings_charts_size();
void settings_set_charts_size(const QSize& size);
