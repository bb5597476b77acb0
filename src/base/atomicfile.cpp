#include "base/atomicfile.h"

#include <QSaveFile>

bool WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    // Unbuffered: Qt 6.4's QSaveFile does not see an error in the final flush of its buffer
    // (a full disk) and would commit a cut file; written straight through, it does.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
