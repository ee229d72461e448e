// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "translation/Decode.h"

#include "translation/HttpClient.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <QStringDecoder>
#include <string>
#include <utility>

namespace {

using Json = nlohmann::json;

// Reads an answer as a stream of events and keeps only the "trans" values of the elements of
// "sentences": no tree is built, nothing recurses, and nesting deeper than MaxAnswerDepth
// ends the reading. Repeated members count as the last of them, as in a parsed tree.
//
// Depth is the number of arrays and objects open around a value: the answer object's
// members stand at 1, the elements of "sentences" at 2, their members at 3.
class AnswerReader
{
public:
    // The answer's first value, read as far as it goes; what follows it is not read.
    bool read(const QByteArray &utf8)
    {
        const bool complete = Json::sax_parse(utf8.constBegin(), utf8.constEnd(), this,
                                              nlohmann::json::input_format_t::json,
                                              /*strict=*/false);
        return complete && m_answerIsObject && m_sentencesIsArray;
    }

    // A U+FEFF that starts the result is a character of it, not a byte-order mark.
    QString result() const
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(QByteArrayView(m_result.data(), qsizetype(m_result.size())));
    }

    // The events of the reader.
    bool null() { return scalar(std::string("null")); }
    bool boolean(bool value) { return scalar(std::string(value ? "true" : "false")); }
    bool number_integer(Json::number_integer_t value) { return scalar(std::to_string(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(std::to_string(value)); }
    bool number_float(Json::number_float_t, const std::string &written)
    {
        // As written in the answer; the reader puts the C library's decimal point in.
        std::string text = written;
        for (char &c : text)
            if (!(c >= '0' && c <= '9') && c != 'e' && c != 'E' && c != '+' && c != '-')
                c = '.';
        return scalar(std::move(text));
    }
    bool string(std::string &value) { return scalar(std::move(value)); }
    bool binary(Json::binary_t &) { return scalar(std::nullopt); }
    bool start_object(std::size_t) { return open(/*isArray=*/false); }
    bool start_array(std::size_t) { return open(/*isArray=*/true); }
    bool end_object()
    {
        if (m_depth == 3 && m_inElement) {
            if (m_trans)
                m_result += *m_trans;
            m_inElement = false;
        }
        --m_depth;
        return true;
    }
    bool end_array()
    {
        if (m_depth == 2 && m_inSentences)
            m_inSentences = false;
        --m_depth;
        return true;
    }
    bool key(std::string &name)
    {
        if (m_depth == 1 && name == "sentences")
            m_key = Key::Sentences;
        else if (m_depth == 3 && m_inElement && name == "trans")
            m_key = Key::Trans;
        else
            m_key = Key::Other;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        return false;
    }

private:
    enum class Key
    {
        Other,
        Sentences,
        Trans
    };

    // A value that holds no other: as "trans" of an element, its text.
    bool scalar(std::optional<std::string> text)
    {
        const Key key = std::exchange(m_key, Key::Other);
        if (m_depth == 0)
            m_answerIsObject = false;
        else if (m_depth == 1 && key == Key::Sentences)
            startSentences(/*isArray=*/false);
        else if (m_depth == 3 && m_inElement && key == Key::Trans)
            m_trans = std::move(text);
        return true;
    }

    bool open(bool isArray)
    {
        const Key key = std::exchange(m_key, Key::Other);
        if (m_depth == 0) {
            m_answerIsObject = !isArray;
        } else if (m_depth == 1 && key == Key::Sentences) {
            startSentences(isArray);
        } else if (m_depth == 2 && m_inSentences && !isArray) {
            m_inElement = true;
            m_trans.reset();
        } else if (m_depth == 3 && m_inElement && key == Key::Trans) {
            m_trans.reset(); // an array or object as "trans" is passed over, never made text
        }
        return ++m_depth <= Translation::MaxAnswerDepth;
    }

    // A later "sentences" replaces an earlier one.
    void startSentences(bool isArray)
    {
        m_result.clear();
        m_sentencesIsArray = isArray;
        m_inSentences = isArray;
    }

    int m_depth = 0;
    Key m_key = Key::Other;
    bool m_answerIsObject = false;
    bool m_sentencesIsArray = false;
    bool m_inSentences = false;
    bool m_inElement = false;
    std::optional<std::string> m_trans;
    std::string m_result;
};

} // namespace

TranslationOutcome FailedTranslation(Translation::Failure failure)
{
    const bool closed = failure == Translation::Failure::ConnectionClosed;
    return {QString(),
            QString::fromLatin1(closed ? Translation::ConnectionClosedText
                                       : Translation::ParseFailedText),
            failure, QString()};
}

TranslationOutcome DecodeTranslation(const QString &answer)
{
    if (answer == QLatin1String(HttpClient::ClosedGracefully))
        return FailedTranslation(Translation::Failure::ConnectionClosed);

    AnswerReader reader;
    if (!reader.read(answer.toUtf8()))
        return FailedTranslation(Translation::Failure::NotATranslation);
    // Elements that are no object or carry no "trans" (the service ends with a
    // transliteration-only element) added nothing.
    return {reader.result(), QString(), Translation::Failure::None, QString()};
}
