// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/WaylandSelection.h"

#include <QProcess>
#include <QStringList>

namespace Launch {

namespace {

// How one run of wl-paste ended.
struct Paste
{
    enum class Outcome
    {
        Text,      // the text, possibly empty
        Nothing,   // nothing selected, or nothing that is text
        NoPrimary, // the compositor has no primary selection
        Unknown,   // no answer to go by
    };
    Outcome outcome = Outcome::Unknown;
    QString text;
};

// wl-paste tells its cases apart only in its messages (it is not translated): "No
// selection", "No suitable type of content copied" and "The compositor does not seem to
// support primary selection" all end with status 1.
Paste runPaste(bool primary, std::chrono::milliseconds wait)
{
    QStringList arguments{QStringLiteral("--no-newline"), QStringLiteral("--type"),
                          QStringLiteral("text")};
    if (primary)
        arguments.prepend(QStringLiteral("--primary"));
    QProcess process;
    process.setProgram(QStringLiteral("wl-paste"));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(int(wait.count()))) {
        process.kill();
        process.waitForFinished(int(wait.count()));
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    if (process.exitCode() == 0)
        return {Paste::Outcome::Text, QString::fromUtf8(process.readAllStandardOutput())};
    const QByteArray said = process.readAllStandardError();
    if (said.contains("support primary selection"))
        return {Paste::Outcome::NoPrimary, {}};
    if (said.contains("No selection") || said.contains("No suitable type of content"))
        return {Paste::Outcome::Nothing, {}};
    return {};
}

} // namespace

bool onWayland()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::optional<QString> readWaylandSelection(std::chrono::milliseconds wait)
{
    Paste paste = runPaste(true, wait);
    if (paste.outcome == Paste::Outcome::NoPrimary)
        paste = runPaste(false, wait);
    switch (paste.outcome) {
    case Paste::Outcome::Text:
        return paste.text;
    case Paste::Outcome::Nothing:
        return QString();
    default:
        return std::nullopt;
    }
}

} // namespace Launch
