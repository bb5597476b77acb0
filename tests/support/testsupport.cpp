#include "testsupport.h"

#include "base/paths.h"
#include "widgets/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace TestSupport {

QString binDir()
{
    return QStringLiteral(CLIPWRIGHT_BIN_DIR);
}

QString fixture(const QString &name)
{
    const QString path = QStringLiteral(CLIPWRIGHT_FIXTURE_DIR) + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path))
        qFatal("missing test fixture %s: run scripts/make-fixtures.sh", qPrintable(path));
    return path;
}

QString sourceDir()
{
    return QStringLiteral(CLIPWRIGHT_SOURCE_DIR);
}

bool setUpPaths(const QString &home, const QString &installDir)
{
    return SetUpPaths(installDir.isEmpty() ? binDir() : installDir, home,
                      [](const QString &text) { Messages::ShowMessage(nullptr, text); });
}

QString privateConvcore(const QTemporaryDir &dir)
{
    const QString program = dir.filePath(QStringLiteral("encoder-under-test"));
    if (!QDir().mkpath(dir.filePath(QStringLiteral("Config")))
        || !QFile::copy(binDir() + QStringLiteral("/Config/clipwright.ini"), dir.filePath(QStringLiteral("Config/clipwright.ini")))
        || !QFile::copy(binDir() + QStringLiteral("/convcore"), program))
        qFatal("cannot copy the encoder tool into %s", qPrintable(dir.path()));
    return program;
}

} // namespace TestSupport
