// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/launch/FailureMessages.h"

#include <array>

namespace FailureMessages {

namespace {

using Translation::Failure;

// One row of the table below: the failure, the name of the main window's message that explains it,
// and that message's English wording.
struct Message
{
    Failure failure;
    const char *name;
    const char *english;
};

// nameOf takes the first row whose failure matches, so a failure should have one row; a failure
// without a row gets no explanation. Only the ProxyUnreachable wording holds a %1, which
// explanation() fills with the proxy.
constexpr std::array messages{
    Message{Failure::Cancelled, "strCancelled", "The translation was cancelled."},
    Message{Failure::ConnectionClosed, "strConnectionClosed",
            "The translation service closed the connection without answering. Try again."},
    Message{Failure::NoConnection, "strNoConnection",
            "The translation service could not be reached. Check the connection to the "
            "Internet."},
    Message{Failure::Proxy, "strProxyRefused",
            "The proxy server refused the connection or the password. Check the proxy "
            "settings in Options."},
    Message{Failure::ProxyUnreachable, "strProxyUnreachable",
            "The proxy server %1 could not be reached. Check its address and port in Options, "
            "or choose a direct connection there."},
    Message{Failure::Limited, "strServiceLimits",
            "The service is limiting requests from this computer; try again in a few minutes."},
    Message{Failure::Redirected, "strServiceRedirected",
            "The translation service sent an unexpected redirect. Try again later; if it keeps "
            "happening, look for a newer version of the program."},
    Message{Failure::ResultTooLong, "strResultTooLong",
            "The service's answer was far longer than the text, so it was neither shown nor "
            "kept. Try again later."},
    Message{Failure::EngineUnreachable, "strEngineUnreachable",
            "The translation server in the settings ([Engine] Address) could not be reached. "
            "Check that it runs, and its address."},
    Message{Failure::EngineError, "strEngineError",
            "The translation server answered with an error:"},
    Message{Failure::Blocked, "strServiceBlocked",
            "The translation service is refusing requests from this computer for now, however "
            "the program asks. This lasts from minutes to hours. Wait and try again later, use "
            "another network, or use another translation service."},
    Message{Failure::TimedOut, "strTimedOut",
            "The translation service did not answer in time. Check the connection and try "
            "again."},
    Message{Failure::ServiceError, "strServiceError",
            "The translation service answered with an error. Try again later."},
    Message{Failure::NotATranslation, "strNotATranslation",
            "The service's answer was not a translation. Try again later; if it keeps "
            "happening, look for a newer version of the program."},
    Message{Failure::BadAddress, "strBadServiceAddress",
            "The service address in the settings file (ServiceURL) is not valid. Correct it "
            "or remove it."},
};

} // namespace

// Builds "name=wording" lines in the table's order, such as "strCancelled=The translation was
// cancelled.". The name is read as Latin-1 and the wording as UTF-8.
QStringList defaults()
{
    QStringList lines;
    for (const Message &message : messages)
        lines << QString::fromLatin1(message.name) + u'=' + QString::fromUtf8(message.english);
    return lines;
}

// A linear search of the table. Any failure without a row, such as Failure::None, gives an empty
// name.
QString nameOf(Translation::Failure failure)
{
    for (const Message &message : messages)
        if (message.failure == failure)
            return QString::fromLatin1(message.name);
    return {};
}

QString explanation(Translation::Failure failure, const QString &wording, const QString &proxy)
{
    // Fills %1 only for ProxyUnreachable, and only when the wording in hand still holds it. A
    // display language's wording without the placeholder is returned as it is, and other failures'
    // wordings are never filled.
    if (failure == Failure::ProxyUnreachable && wording.contains(QLatin1String("%1")))
        return wording.arg(proxy);
    return wording;
}

QString paneText(const TranslationOutcome &outcome, const QString &explanation)
{
    // A cancelled translation shows only the explanation, with no error line.
    if (outcome.failure == Failure::Cancelled)
        return explanation;
    const QString text = outcome.error + u'\n' + explanation;
    // Error text, then explanation, then detail, each on its own line; the detail line is left out
    // when it is empty. With error "E", explanation "X" and no detail, the pane shows "E\nX".
    return outcome.detail.isEmpty() ? text : text + u'\n' + outcome.detail;
}

} // namespace FailureMessages
