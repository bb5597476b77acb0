#pragma once

// What the fuzz targets share: a scratch folder for parsers that read files, the input as words,
// and a check that ends the run with a message when one of the parser's own rules is broken.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                    \
    do {                                                                                                         \
        if (!(condition)) {                                                                                      \
            std::fprintf(stderr, "%s:%d: rule broken: %s\n", __FILE__, __LINE__, #condition);                   \
            std::abort();                                                                                        \
        }                                                                                                        \
    } while (false)

// A file of this name in a folder of the run's own, removed when the run ends. The folder is in
// memory where the system has such a place: the parsers write their files safely, waiting for
// each to reach the disk, and that wait would be most of every run.
inline QString ScratchFile(const QString &name)
{
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/clipwright-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/clipwright-fuzz-XXXXXX"));
    return dir.filePath(name);
}

inline QByteArray ReadWhole(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteWhole(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes.data(), bytes.size()) != bytes.size())
        std::abort(); // the scratch folder must take it; anything else is no finding about the parser
}

// The input as the words of a command line, one a line (the words themselves may hold blanks).
// A zero byte ends a word too: no word of a command line holds one.
inline QStringList InputWords(const uint8_t *data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    text.replace(QChar(0), QLatin1Char('\n'));
    QStringList words = text.split(QLatin1Char('\n'));
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words;
}
