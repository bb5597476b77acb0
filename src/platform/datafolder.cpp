#include "platform/datafolder.h"

#include <QDir>
#include <QFile>

PrivateFolder PrivateDataFolder(const QString &name)
{
    QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        const QString home = QDir::homePath();
        data = home.isEmpty() || home == QDir::rootPath() ? QString() : home + QStringLiteral("/.local/share");
    }
    // The same making and checking as the cache's folders, from the data folder instead.
    return PrivateCacheFolder(data, name);
}
