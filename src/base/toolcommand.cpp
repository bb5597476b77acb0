/*
 * Keeps pieces in the order add() gets them. text() joins the tool, one space, the access word and
 * each piece's text as given; arguments() holds the access word and then each piece's arguments,
 * without the tool name.
 */
#include "base/toolcommand.h"

ToolCommand::ToolCommand(const QString &tool, const QString &accessWord)
    : m_tool(tool), m_accessWord(accessWord)
{
}

ToolCommand &ToolCommand::add(const QString &textPiece, const QStringList &args)
{
    m_pieces.append({textPiece, args});
    return *this;
}

QString ToolCommand::text() const
{
    QString t = m_tool + QLatin1Char(' ') + m_accessWord;
    for (const Piece &p : m_pieces)
        t += p.text;
    return t;
}

QStringList ToolCommand::arguments() const
{
    QStringList a{m_accessWord};
    for (const Piece &p : m_pieces)
        a += p.args;
    return a;
}
