// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/ProgramStart.h"

#include "app/core/Maker.h"
#include "app/launch/FailureMessages.h"

#include <QCoreApplication>

namespace Launch {

// The name decides where an installed copy's settings lie, so every way in must set it before the
// settings are read.
void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tranzora"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Maker::Version));
}

// Decodes all argc entries with the locale's 8-bit encoding, the program's own path in argv[0]
// included.
QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Reads in 64 KiB pieces until a short read, which fread gives at end of file or on an error.
QByteArray readAll(std::FILE *in)
{
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        data.append(buffer, static_cast<qsizetype>(got));
        if (got < sizeof buffer)
            break;
    }
    return data;
}

// Looks up the English wording among defaults() by "name=". The '=' keeps one name from matching
// another that it begins. There is no explanation for a failure without a message name.
Explanation explainFailure(const TranslationOutcome &outcome)
{
    const QString name = FailureMessages::nameOf(outcome.failure);
    if (name.isEmpty())
        return {};
    const QString prefix = name + QLatin1Char('=');
    for (const QString &entry : FailureMessages::defaults())
        if (entry.startsWith(prefix))
            return {name, entry.mid(prefix.size())};
    return {name, QString()};
}

} // namespace Launch
