// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localization/SMLLangRes.h"

#include <QStringList>

// The type of a message list: lines of name, "=" and wording.
class TsmlMsgList : public QStringList
{
public:
    using QStringList::QStringList;
};

// Named messages that code shows at run time. A pass replaces each message's wording with
// the language file's, keyed by the message's name; a message the file lacks keeps the
// wording it had. Every change of the list outside a pass starts one pass while active.
class TsmlMsgLangRes final : public TsmlLangRes
{
    Q_OBJECT
public:
    explicit TsmlMsgLangRes(QObject *owner);

    const TsmlMsgList &MsgList() const { return m_msgList; }
    void setMsgList(const QStringList &lines);
    void addMsg(const QString &line);
    // Removes the first line whose name matches as GetMsg matches; false, and no pass,
    // when none does.
    bool removeMsg(const QString &name);

    // The text after the first "=" of the first line whose name equals name, letter case
    // ignored; the empty text when none does. Reads the list only, never the file.
    QString GetMsg(const QString &name) const;

    void ApplyLanguage() override;

private:
    void listChanged();
    qsizetype indexOfName(const QString &name) const;

    TsmlMsgList m_msgList;
    bool FApplying = false;
};
