#pragma once

#include <QString>

// The settings shared by the program and its tools: Config/clipwright.ini in the program folder.
QString SettingsFilePath();

// A value of the settings file ("" when the file, the section or the key is missing), read with
// the same private-profile rules as every other settings file of the program.
QString ReadSetting(const QString &section, const QString &key);
