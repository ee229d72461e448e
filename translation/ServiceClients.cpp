// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/ServiceClients.h"

#include <nlohmann/json.hpp>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

// An HTML document rather than the JSON of an answer: markup first, after any blanks.
bool isHtmlPage(const QByteArray &body)
{
    const QByteArray start = body.left(512).trimmed().toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html") ||
           start.startsWith("<head") || start.startsWith("<body");
}

bool isSorryPage(const QByteArray &body)
{
    return isHtmlPage(body) && body.toLower().contains("sorry");
}

// The state file's times: UTC, to the millisecond.
std::string stamp(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

QDateTime timeOf(const nlohmann::json &value)
{
    if (!value.is_string())
        return {};
    return QDateTime::fromString(QString::fromStdString(value.get<std::string>()),
                                 Qt::ISODateWithMs);
}

} // namespace

namespace Translation {

QStringList clientIds()
{
    return {QStringLiteral("gtx"), QStringLiteral("dict-chrome-ex"), QStringLiteral("at")};
}

bool isBlockedAnswer(int status, const QByteArray &body, const QByteArray &location)
{
    if (status == 429)
        return true;
    if (status == 403 && isHtmlPage(body))
        return true;
    if (status >= 300 && status <= 399 &&
        QUrl::fromEncoded(location).path().contains(QLatin1String("/sorry/")))
        return true;
    return isSorryPage(body);
}

ClientChoice::ClientChoice(QString stateFile) : m_file(std::move(stateFile)) {}

void ClientChoice::load(const QString &service)
{
    m_service = service;
    m_current.clear();
    m_refused.clear();
    m_changed = false;
    if (m_file.isEmpty())
        return;
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A damaged or foreign file is only forgotten: it holds nothing the user made.
    const nlohmann::json state =
        nlohmann::json::parse(file.read(64 * 1024).toStdString(), nullptr, false);
    if (!state.is_object() || state.value("service", nlohmann::json()) != service.toStdString())
        return;
    const QStringList known = clientIds();
    if (const auto client = state.find("client"); client != state.end() && client->is_string()) {
        const QString name = QString::fromStdString(client->get<std::string>());
        if (known.contains(name))
            m_current = name;
    }
    if (const auto refused = state.find("refused"); refused != state.end() && refused->is_object())
        for (const auto &[name, when] : refused->items()) {
            const QString client = QString::fromStdString(name);
            const QDateTime time = timeOf(when);
            if (known.contains(client) && time.isValid())
                m_refused.insert(client, time);
        }
}

void ClientChoice::save()
{
    if (m_file.isEmpty() || !m_changed)
        return;
    nlohmann::json refused = nlohmann::json::object();
    for (auto it = m_refused.cbegin(); it != m_refused.cend(); ++it)
        refused[it.key().toStdString()] = stamp(it.value());
    const nlohmann::json state{{"service", m_service.toStdString()},
                               {"client", m_current.toStdString()},
                               {"refused", refused}};
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSaveFile file(m_file);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(state.dump(1)) + '\n');
        if (file.commit())
            m_changed = false;
    }
}

QStringList ClientChoice::order(const QDateTime &now) const
{
    QStringList all = clientIds();
    const QString first = current();
    all.removeOne(first);
    all.prepend(first);

    QStringList open;
    for (const QString &client : all) {
        const auto refused = m_refused.constFind(client);
        if (refused == m_refused.cend() || refused.value().secsTo(now) >= PassOver.count() * 60 ||
            refused.value() > now) // a clock set back
            open << client;
    }
    if (!open.isEmpty())
        return open;
    // In the order of clientIds() where two were refused at the same moment.
    QString longestAgo = all.constFirst();
    for (const QString &client : clientIds())
        if (m_refused.value(client) < m_refused.value(longestAgo))
            longestAgo = client;
    return {longestAgo};
}

void ClientChoice::answered(const QString &client)
{
    if (current() != client || m_refused.contains(client))
        m_changed = true;
    m_current = client;
    m_refused.remove(client);
}

void ClientChoice::refused(const QString &client, const QDateTime &now)
{
    m_refused.insert(client, now);
    m_changed = true;
}

QString ClientChoice::current() const
{
    return m_current.isEmpty() ? clientIds().constFirst() : m_current;
}

} // namespace Translation
