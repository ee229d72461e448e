// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class HttpClient;
struct TParams;

namespace Translation {

// Built-in address of the translation service; the settings key Connection/ServiceURL
// overrides it.
inline constexpr char DefaultServiceURL[] = "https://translate.googleapis.com";

inline constexpr char UserAgent[] = "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) "
                                    "AppleWebKit/534.13 (KHTML, like Gecko) "
                                    "Chrome/9.0.597.67 Safari/534";

// The query value encoding of the service: UTF-8, then every byte kept if it is one of
// A-Z a-z 0-9 * @ . _ - $ ! ' ( ), "+" for a space, "%XX" (upper-case hex) otherwise.
// Encoding stops at the first U+0000.
QByteArray encodeQueryValue(const QString &text);

// The service's base address from the settings: ServiceURL when set, else the default.
// Throws TzError when ServiceURL is not an http or https address with a host.
QUrl serviceBase(const QString &serviceUrl);

// GET <base>/translate_a/single?client=gtx&sl=..&tl=..&dt=t&dj=1&ie=UTF-8&oe=UTF-8&q=<text>
QUrl translationUrl(const QUrl &base, const QByteArray &encodedText, const QString &sl,
                    const QString &tl);

} // namespace Translation

// Resets the client's request headers to the fixed set the service expects. The Host
// header is left empty here and filled from the request's URL when it is sent.
void PrepareRequestHeaders(HttpClient &http);

// Sends the text and returns the service's answer decoded from UTF-8 (empty when the body
// is not valid UTF-8), or the client's error message text when the request fails. Never
// throws for request failures.
QString RequestTranslation(HttpClient &http, const QString &text, const QString &sl,
                           const QString &tl);

// Hands the proxy settings of params to the client. A port that is not an integer throws
// TzError "'%s' is not a valid integer value" after the host has been set.
void ApplyProxySettings(HttpClient &http, const TParams &params);
