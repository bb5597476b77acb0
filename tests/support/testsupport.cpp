#include "testsupport.h"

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

} // namespace TestSupport
