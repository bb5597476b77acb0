/*
 * Returns the version text the build defines as CLIPWRIGHT_VERSION.
 */
#include "base/version.h"

QString ProgramVersion()
{
    return QStringLiteral(CLIPWRIGHT_VERSION);
}
