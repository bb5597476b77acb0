#pragma once

#include <QString>

// The settings shared by the program and its tools: Config/clipwright.ini in the program folder.
// All three read it with IniFile and this limit, so they always see the same value.
QString SettingsFilePath();

// Long enough for any address or word the file holds.
constexpr int SettingValueLimit = 4096;

// A value of the settings file ("" when the file, the section or the key is missing), read with
// the same private-profile rules as every other settings file of the program. The value is the
// whole text after "=": a comma in it is part of the text, not a list separator.
QString ReadSetting(const QString &section, const QString &key);

// What keeps a setting the program cannot do without from being read: the file missing or
// unreadable, the section or the key missing, or an empty value. One sentence naming the file and
// the key, or "" when the value is there.
QString MissingSettingProblem(const QString &section, const QString &key);
