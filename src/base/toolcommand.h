#pragma once

#include <QString>
#include <QStringList>

// A tool command line kept in two forms at once: the exact text (with every space, for the log
// and for tests of the exact text) and the argument list the process is really started with.
// The tool is never run through a shell, so nothing in a path can change what the command does.
class ToolCommand
{
public:
    // "convcore" or "viewcore", followed by one space and the access word.
    ToolCommand(const QString &tool, const QString &accessWord);

    // Appends a piece of text and the arguments it stands for.
    ToolCommand &add(const QString &textPiece, const QStringList &args = {});

    const QString &tool() const { return m_tool; }
    QString text() const;
    QStringList arguments() const;

private:
    struct Piece
    {
        QString text;
        QStringList args;
    };
    QString m_tool;
    QString m_accessWord;
    QList<Piece> m_pieces;
};
