#pragma once

#include "mediafacts.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

// What a probe learnt of a file, kept for the file's conversion. The program probes every file
// as it is added; a conversion that knows the facts from the start picks the right filters and
// colour tags for ffmpeg's first run, instead of learning them from ffmpeg's description and
// starting it a second time. The key is the file's identity (device, inode, size, modification
// and change times): a file changed since is another key. Only a first guess: ffmpeg's own
// description of the input, which it gives before it encodes anything, is checked against it
// whenever ffmpeg gives one, so a stale or broken entry costs a second start, never a wrong
// output (a demuxer name this ffmpeg does not know costs a second start too). Kept in a private folder of the
// account's cache; an entry not probed again for a month goes.
namespace FactsCache {

// The file name of the entry for a file with these attributes.
QString keyOf(const struct stat &st);

// Entries in `folder` (the account's own when empty). Failing to keep or read one is not an error.
void store(const struct stat &st, const MediaFacts &facts, const QString &folder = {});
std::optional<MediaFacts> load(const struct stat &st, const QString &folder = {});

// The stored form; fromJson takes only what toJson writes (anything else: nullopt).
QByteArray toJson(const MediaFacts &facts);
std::optional<MediaFacts> fromJson(const QByteArray &json);

} // namespace FactsCache
