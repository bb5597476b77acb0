#pragma once

#include <QString>
#include <QStringList>

// What the tools read from Config/clipwright.ini beside their own executable, section [Tools],
// with the program's own reader, so a value reads the same on every side:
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

// Why a command line that should start with the access word is refused; empty when the word is
// right. `tool` names the refusing tool in the message.
QString accessRefusal(const ToolSettings &settings, const QStringList &args, const QString &tool);
