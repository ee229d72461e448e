// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "translation/Decode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class HttpClient;
class HttpError;
struct TParams;

namespace Translation {
class ClientChoice;

// Built-in address of the translation service; the settings key Connection/ServiceURL
// overrides it.
inline constexpr char DefaultServiceURL[] = "https://translate.googleapis.com";

inline constexpr char UserAgent[] = "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) "
                                    "AppleWebKit/534.13 (KHTML, like Gecko) "
                                    "Chrome/9.0.597.67 Safari/534";

// What a failed request to the service means for a translation; a 401 through a proxy is the
// proxy's.
Failure failureOf(const HttpError &error, bool viaProxy);

// The query value encoding of the service: UTF-8, then every byte kept if it is one of
// A-Z a-z 0-9 * @ . _ - $ ! ' ( ), "+" for a space, "%XX" (upper-case hex) otherwise.
// U+0000 is left out; a lone surrogate goes as U+FFFD.
QByteArray encodeQueryValue(const QString &text);
// encodeQueryValue(text).size(), without building it.
qsizetype encodedLength(const QString &text);

// The service's base address from the settings: ServiceURL when set, else the default.
// Throws TzError when ServiceURL is not an http or https address with a host.
QUrl serviceBase(const QString &serviceUrl);

// How much text one request may carry; both limits are the service's, not ours. It answers
// a GET only while the URL as sent (scheme, host, path and query) stays within about 2,000
// characters, so a longer text goes in the body of POSTs instead; and it translates at
// most 5,000 characters of text in one request, so a longer text goes in pieces.
inline constexpr qsizetype MaxGetUrlLength = 2000;
inline constexpr qsizetype MaxPieceLength = 5000;

// The longest source text (UTF-16 code units) that one Translate takes: 20 full pieces.
inline constexpr qsizetype MaxSourceLength = 100'000;

// The longest translation taken for a text of this length: a translation between English
// and Vietnamese is about as long as its text, and one of four times that and more is no
// translation; whatever the text, no more than MaxResultLength. Laying out a result of
// megabytes would keep the window from answering for minutes.
inline constexpr qsizetype MaxResultLength = 2 * 1024 * 1024;
qsizetype maxResultLength(qsizetype sourceLength);

// GET <base>/translate_a/single?client=gtx&sl=..&tl=..&dt=t&dj=1&ie=UTF-8&oe=UTF-8&q=<text>,
// with another client name (ServiceClients.h) in place of gtx when given.
QUrl translationUrl(const QUrl &base, const QByteArray &encodedText, const QString &sl,
                    const QString &tl, const QString &client = QStringLiteral("gtx"));

// Whether the service takes this URL as a GET: its encoded form within MaxGetUrlLength bytes.
bool fitsInGet(const QUrl &url);

// The POST form of a translation: translationUrl's URL without q, and "q=<encoded piece>"
// as the application/x-www-form-urlencoded body.
QUrl postUrl(const QUrl &base, const QString &sl, const QString &tl,
             const QString &client = QStringLiteral("gtx"));
QByteArray postBody(const QString &piece);

// Cuts text into consecutive pieces of at most maxPiece UTF-16 code units that join back
// into the text. Each cut falls at the last sentence end (".", "?" or "!" followed by
// blanks or line breaks, which stay with the piece), else after the last line break, else
// after the last blank, else at the last place that splits no character: never inside a
// surrogate pair, a CR LF, or before a combining mark (QChar::isMark), whatever the
// boundary finder says. Only a single character longer than maxPiece (a letter with
// thousands of marks) is ever split, and never inside a surrogate pair.
// maxPiece below 2 counts as 2, so that a surrogate pair always fits.
QStringList splitForPost(const QString &text, qsizetype maxPiece = MaxPieceLength);

// The source text as Translate sends it: without the leading and trailing characters up to
// U+0020 (blanks, tabs, line breaks and other controls). A no-break space stays.
QString trimmedSource(const QString &text);

// The result text as the program shows it: without the zero-width spaces that the service
// puts in, and in NFC, since the service sometimes answers Vietnamese in decomposed form.
QString cleanResult(const QString &result);

} // namespace Translation

// Resets the client's request headers to the fixed set the service expects, with the
// program's home page as Referer. The Host header is left empty here and filled from the
// request's URL when it is sent.
void PrepareRequestHeaders(HttpClient &http, const QByteArray &referer);

// serviceUrl below is the settings' ServiceURL: empty for the built-in address.
//
// Sends the text and returns the service's answer decoded from UTF-8 (empty when the body
// is not valid UTF-8), or the client's error message text when the request fails. Never
// throws for request failures.
QString RequestTranslation(HttpClient &http, const QString &serviceUrl, const QString &text,
                           const QString &sl, const QString &tl);

// Translates the whole text: in one GET when it fits (as the first client, exactly what
// RequestTranslation sends), else piece by piece in POSTs on the same client, each answer
// decoded by DecodeTranslation and the results joined in order. The first piece that fails
// makes the outcome that piece's error, with no result; the pieces after it are not sent.
// U+0000 is left out, as in encodeQueryValue. GET or POST is chosen from the encoded length,
// before any URL is built. A failed outcome says what failed (TranslationOutcome::failure):
// the client's failure, the service's status, or an answer that is no translation.
//
// A translation longer than maxResultLength of the text fails with Failure::ResultTooLong,
// with the pieces after the one that made it so not sent.
//
// Each request goes to the clients in the order that clients gives: one the service refuses
// (isBlockedAnswer) goes once to the next; when it refuses all, the outcome is
// Failure::Blocked and the pieces left are not sent. A plain 502, 503 or 504 is asked once
// more, a second later; once anything went wrong, each later piece waits a second too. The
// choice is read from its file first and written back after. Without clients, the choice
// lives for this one call.
TranslationOutcome TranslateText(HttpClient &http, const QString &serviceUrl, const QString &text,
                                 const QString &sl, const QString &tl);
TranslationOutcome TranslateText(HttpClient &http, const QString &serviceUrl, const QString &text,
                                 const QString &sl, const QString &tl,
                                 Translation::ClientChoice &clients);

namespace Translation {

// What one client name got from the service for a short word.
struct ClientCheck
{
    enum class Verdict
    {
        Answers,
        Blocked,
        Failed,
    };
    QString client;
    int status = 0; // the answer's status; 0 without an answer
    qint64 milliseconds = 0;
    Verdict verdict = Verdict::Failed;
    TranslationOutcome outcome;
    QString message; // the client's message text of a failure
};

// Asks the service for one short word as each client in turn, each once, whatever the others
// got: what "--check-service" shows.
QList<ClientCheck> checkClients(HttpClient &http, const QString &serviceUrl);

} // namespace Translation

// Hands the proxy settings of params to the client. A port that is not an integer throws
// TzError "'%s' is not a valid integer value" after the host has been set.
void ApplyProxySettings(HttpClient &http, const TParams &params);
// The manual proxy of params as the user gave it, "host:port", for messages.
QString proxyName(const TParams &params);
