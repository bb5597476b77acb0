/*
 * Reads and writes a profile's library file as eight combo-box records laid end to end in
 * LibraryCombo order. Loading accepts only a regular file, reads at most one byte past the size
 * cap, then passes each record to ComboStateStream::read with one shared position, so each record
 * starts where the previous one ended. Each record's control name must match its slot, and nothing
 * may follow the eighth record. Saving joins the writer's eight records and hands them to
 * WriteFileAtomically.
 */
#include "profiles/profilelibrary.h"

#include "base/atomicfile.h"
#include "base/inifile.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString &readError()
{
    static const QString text = u"Stream read error"_s;
    return text;
}

const QString &formatError()
{
    static const QString text = u"Invalid stream format"_s;
    return text;
}

// Sets the message only when the caller asked for one, and always returns false, so every failure
// path can return its result directly.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

QString LibraryComboName(LibraryCombo combo)
{
    // The order must follow the LibraryCombo enumerators, because a combo's value indexes this
    // table. Both reading and writing take record names from it.
    static const std::array<QString, LibraryComboCount> names{
        u"VresolutionCombox"_s, u"VframeRateCombox"_s, u"VBitRateCombox"_s,   u"VencoderCombox"_s,
        u"AencoderCombox"_s,    u"AChannelCombox"_s,   u"AsampleRateCombox"_s, u"ABitRateCombox"_s,
    };
    return names[std::size_t(combo)];
}

bool LoadProfileLibrary(const QString &path, ProfileLibrary &library, QString *error)
{
    const auto cannotOpen = [&](const QString &reason) {
        return fail(error, u"Cannot open file \"%1\". %2"_s.arg(path, reason));
    };
    // Only a plain file: opening a pipe or a device found at the path could block or never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return cannotOpen(info.isDir() ? u"Is a directory"_s : u"Not a regular file"_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotOpen(file.errorString());
    // Reading one byte past the cap tells an oversized file apart from one exactly at the cap. A
    // file of 1048576 bytes passes; one of 1048577 gives a data size above LibraryFileMaxBytes and
    // is refused.
    const QByteArray data = file.read(LibraryFileMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(error, readError());
    if (data.size() > LibraryFileMaxBytes)
        return fail(error, formatError());

    qsizetype pos = 0;
    for (int i = 0; i < LibraryComboCount; ++i) {
        QString name;
        ComboState state;
        switch (ComboStateStream::read(data, pos, name, state)) {
        case ComboStateStream::Status::Ok:
            break;
        case ComboStateStream::Status::CutShort:
            return fail(error, readError());
        case ComboStateStream::Status::Invalid:
            return fail(error, formatError());
        }
        // Each record belongs to its own combo box; one of another box is a file out of order.
        if (name.compare(LibraryComboName(LibraryCombo(i)), Qt::CaseInsensitive) != 0)
            return fail(error, formatError());
        library.combos[std::size_t(i)] = state;
    }
    // Bytes left after the eighth record make the file invalid, even though every entry has
    // already been filled.
    if (pos != data.size())
        return fail(error, formatError());
    return true;
}

bool SaveProfileLibrary(const QString &path, const ProfileLibrary &library, QString *error)
{
    QByteArray bytes;
    for (int i = 0; i < LibraryComboCount; ++i)
        ComboStateStream::write(bytes, LibraryComboName(LibraryCombo(i)), library.combos[std::size_t(i)]);
    QString reason;
    if (!WriteFileAtomically(path, bytes, &reason))
        return fail(error, u"Cannot create file \"%1\". %2"_s.arg(path, reason));
    return true;
}
