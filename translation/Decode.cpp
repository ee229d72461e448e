// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/Decode.h"

#include "translation/HttpClient.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace {

// Parses the first complete JSON value of the text and ignores whatever follows it.
bool parseFirstValue(const QString &text, nlohmann::json *value)
{
    std::istringstream in(text.toStdString());
    try {
        in >> *value;
        return true;
    } catch (const nlohmann::json::exception &) {
        return false;
    }
}

QString asText(const nlohmann::json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    return QString::fromStdString(value.dump());
}

} // namespace

TranslationOutcome FailedTranslation(Translation::Failure failure)
{
    const bool closed = failure == Translation::Failure::ConnectionClosed;
    return {QString(),
            QString::fromLatin1(closed ? Translation::ConnectionClosedText
                                       : Translation::ParseFailedText),
            failure};
}

TranslationOutcome DecodeTranslation(const QString &answer)
{
    const TranslationOutcome failed = FailedTranslation(Translation::Failure::NotATranslation);
    if (answer == QLatin1String(HttpClient::ClosedGracefully))
        return FailedTranslation(Translation::Failure::ConnectionClosed);

    nlohmann::json document;
    if (!parseFirstValue(answer, &document) || !document.is_object())
        return failed;
    const auto sentences = document.find("sentences");
    if (sentences == document.end() || !sentences->is_array())
        return failed;

    TranslationOutcome outcome;
    try {
        for (const auto &sentence : *sentences) {
            // Elements without a translation (the service ends with a transliteration-only
            // element) are passed over.
            if (!sentence.is_object())
                continue;
            const auto trans = sentence.find("trans");
            if (trans != sentence.end())
                outcome.result += asText(*trans);
        }
    } catch (const nlohmann::json::exception &) {
        return failed;
    }
    return outcome;
}
