// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "localization/SMLMsgLangRes.h"

#include <QScopeGuard>

namespace {

// A line without "=" is all name, with an empty wording.
QString nameOf(const QString &line)
{
    // section with start and end 0 gives what stands before the first "=", or the whole line when
    // there is none: "Err=Bad=x" gives "Err".
    return line.section(u'=', 0, 0);
}

QString wordingOf(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    // Splits at the first "=" as nameOf does, so a wording may itself hold "=": "Err=Bad=x" gives
    // "Bad=x".
    return equals < 0 ? QString() : line.mid(equals + 1);
}

} // namespace

TsmlMsgLangRes::TsmlMsgLangRes(QObject *owner) : TsmlLangRes(owner) {}

void TsmlMsgLangRes::setMsgList(const QStringList &lines)
{
    // Assigns through the QStringList base, replacing every line at once, and then asks for a
    // single pass.
    static_cast<QStringList &>(m_msgList) = lines;
    listChanged();
}

void TsmlMsgLangRes::addMsg(const QString &line)
{
    m_msgList.append(line);
    listChanged();
}

bool TsmlMsgLangRes::removeMsg(const QString &name)
{
    const qsizetype index = indexOfName(name);
    if (index < 0)
        return false;
    m_msgList.removeAt(index);
    listChanged();
    return true;
}

QString TsmlMsgLangRes::GetMsg(const QString &name) const
{
    const qsizetype index = indexOfName(name);
    return index < 0 ? QString() : wordingOf(m_msgList.at(index));
}

qsizetype TsmlMsgLangRes::indexOfName(const QString &name) const
{
    for (qsizetype i = 0; i < m_msgList.size(); ++i) {
        // A linear scan where the first match wins: of two lines with the same name, only the
        // first is ever read or removed.
        if (nameOf(m_msgList.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TsmlMsgLangRes::listChanged()
{
    // FApplying is raised only inside ApplyLanguage, so the lines a pass rewrites do not start a
    // nested pass.
    if (!FApplying)
        ApplyIfActive();
}

void TsmlMsgLangRes::ApplyLanguage()
{
    FApplying = true;
    // The scope guard lowers the flag on every way out of the pass, so later changes to the list
    // start passes again.
    const auto lower = qScopeGuard([this] { FApplying = false; });
    const qsizetype count = m_msgList.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = nameOf(m_msgList.at(i));
        const QString value = LocalizeMsg(name, wordingOf(m_msgList.at(i)));
        // An empty result keeps the line as it was: "Hi=Hello" stays unless the file has a wording
        // for Hi.
        if (!value.isEmpty()) {
            m_msgList[i] = name + u'=' + value;
            // FApplying is set here, so this call starts nothing; count stays valid because lines
            // are only rewritten in place.
            listChanged();
        }
    }
}
