#pragma once

#include <QString>
#include <QStringList>

// What the tools read from Config/clipwright.ini beside their own executable, section [Tools]:
// the access word every command line must start with, and further keys a tool asks for.
struct ToolSettings
{
    QString toolDir;      // the folder of the running executable
    QString iniPath;
    bool iniFound = false;
    QString accessToken;  // empty when not configured: then no word is accepted

    static ToolSettings load();
    // Another key of [Tools]; empty when it is missing.
    QString value(const QString &key) const;
};

// Reads one key of a private-profile style file: sections and keys compare without regard to
// letter case, values lose surrounding blanks (and one pair of surrounding quotes).
QString readIniValue(const QString &path, const QString &section, const QString &key, bool *found);

// Why a command line that should start with the access word is refused; empty when the word is
// right. `tool` names the refusing tool in the message.
QString accessRefusal(const ToolSettings &settings, const QStringList &args, const QString &tool);
