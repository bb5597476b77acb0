// SPDX-License-Identifier: GPL-3.0-or-later
// The profile library files: a combo box's record in the component stream, and the file of eight.
// A named record that reads writes out again as one that reads back the same, a written record is the
// form the writer always gives (writing what it reads gives the same bytes), and a library file
// that loads saves back to a file that loads the same and saves to the same bytes.

#include "fuzzsupport.h"

#include "profiles/combostate.h"
#include "profiles/profilelibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));

    // Record by record, as the library reader goes.
    qsizetype pos = 0;
    for (int i = 0; i < 16 && pos < bytes.size(); ++i) {
        QString name = QStringLiteral("unchanged");
        ComboState state;
        state.text = QStringLiteral("unchanged");
        const qsizetype start = pos;
        const ComboStateStream::Status status = ComboStateStream::read(bytes, pos, name, state);
        if (status != ComboStateStream::Status::Ok) {
            FUZZ_CHECK(pos == start && name == QStringLiteral("unchanged") && state.text == QStringLiteral("unchanged"));
            break;
        }
        FUZZ_CHECK(pos > start && pos <= bytes.size());
        FUZZ_CHECK(state.itemIndex >= -1 && state.itemIndex < state.items.size());
        if (name.isEmpty())
            continue; // the stream allows a control without a name; the writer names every one
        QByteArray written;
        FUZZ_CHECK(ComboStateStream::write(written, name, state));
        qsizetype again = 0;
        QString name2;
        ComboState state2;
        FUZZ_CHECK(ComboStateStream::read(written, again, name2, state2) == ComboStateStream::Status::Ok);
        FUZZ_CHECK(again == written.size() && name2 == name && state2 == state);
        QByteArray rewritten;
        FUZZ_CHECK(ComboStateStream::write(rewritten, name2, state2) && rewritten == written);
    }

    // The whole file.
    const QString path = ScratchFile(QStringLiteral("profile.lib"));
    WriteWhole(path, bytes);
    ProfileLibrary library;
    if (!LoadProfileLibrary(path, library))
        return 0;
    const QString saved = ScratchFile(QStringLiteral("saved.lib"));
    FUZZ_CHECK(SaveProfileLibrary(saved, library));
    ProfileLibrary reloaded;
    FUZZ_CHECK(LoadProfileLibrary(saved, reloaded));
    FUZZ_CHECK(reloaded == library);
    const QByteArray first = ReadWhole(saved);
    FUZZ_CHECK(SaveProfileLibrary(saved, reloaded));
    FUZZ_CHECK(ReadWhole(saved) == first);
    return 0;
}
