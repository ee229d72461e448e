// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The answer decoder against a small decoder of its own, written from the rules alone: a
// recursive reader that builds a tree (bounded by the same depth), then looks "sentences" and
// "trans" up in it. Both must give the same result and error for every answer. The input is
// the answer's bytes, decoded from UTF-8 as the client does (bad bytes as U+FFFD).
#include "translation/Decode.h"
#include "translation/HttpClient.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <QString>
#include <string>
#include <vector>

namespace {

// A node of the parsed tree; kind decides which of text, elements or members is in use.
struct Value
{
    enum Kind
    {
        Null,
        True,
        False,
        Number,
        String,
        Array,
        Object
    } kind = Null;
    QString text; // a string's characters, or a number's text as it shows
    std::vector<std::unique_ptr<Value>> elements;
    std::map<QString, std::unique_ptr<Value>> members; // a repeated name: the last counts
};

// A recursive-descent reader that holds a reference to the text, so the text must outlive it; m_at
// is the index of the next unread character.
class Reader
{
public:
    explicit Reader(const QString &text) : m_text(text) {}

    // The first value of the text; nothing when it is not one. What follows is not read.
    std::unique_ptr<Value> first()
    {
        if (peek() == 0xFEFF) // a byte-order mark before all else is passed over
            ++m_at;
        return value(0);
    }

private:
    // U+0000 outside a string ends the text, as it ends a C string.
    char16_t peek() const { return m_at < m_text.size() ? m_text[m_at].unicode() : 0; }

    // Skips only these four characters; any other space, such as U+00A0, stays and makes the read
    // fail.
    void blanks()
    {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            ++m_at;
    }

    // Skips blanks, then consumes c only if it comes next; on false nothing but blanks has been
    // consumed.
    bool take(char16_t c)
    {
        blanks();
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }

    // depth counts the open containers around this value; the top-level value is read at 0, so a
    // top-level object is at depth 1.
    std::unique_ptr<Value> value(int depth)
    {
        blanks();
        const char16_t c = peek();
        if (c == '{' || c == '[') {
            // One bracket too many makes the whole read fail, since every caller passes nullptr
            // up.
            if (depth + 1 > Translation::MaxAnswerDepth)
                return nullptr;
            ++m_at;
            return c == '{' ? object(depth + 1) : array(depth + 1);
        }
        if (c == '"') {
            auto v = std::make_unique<Value>();
            v->kind = Value::String;
            return string(&v->text) ? std::move(v) : nullptr;
        }
        // A number must start with '-' or a digit; a leading '+' or '.' falls through to the
        // literals and fails.
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        // Literals are matched case-sensitively against the rest of the text, without checking
        // what follows: at top level "trueX" reads as true because first() reads no further, while
        // inside a container the next take fails.
        for (const auto &[word, kind] :
             {std::pair{u"true", Value::True}, std::pair{u"false", Value::False},
              std::pair{u"null", Value::Null}}) {
            const QString w = QString::fromUtf16(word);
            if (QStringView(m_text).mid(m_at).startsWith(w)) {
                m_at += w.size();
                auto v = std::make_unique<Value>();
                v->kind = kind;
                return v;
            }
        }
        return nullptr;
    }

    // Called after '{' has been consumed; "{}" is an empty object, while a trailing comma as in
    // {"a":1,} fails because a quoted name must follow each comma.
    std::unique_ptr<Value> object(int depth)
    {
        auto v = std::make_unique<Value>();
        v->kind = Value::Object;
        if (take('}'))
            return v;
        do {
            // Blanks are skipped by hand here because peek, unlike take, does not skip them.
            blanks();
            QString name;
            if (peek() != '"' || !string(&name) || !take(':'))
                return nullptr;
            auto member = value(depth);
            if (!member)
                return nullptr;
            v->members[name] = std::move(member);
        } while (take(','));
        return take('}') ? std::move(v) : nullptr;
    }

    // As for objects: "[]" is empty, while "[1,]" fails because value finds ']' where an element
    // must be.
    std::unique_ptr<Value> array(int depth)
    {
        auto v = std::make_unique<Value>();
        v->kind = Value::Array;
        if (take(']'))
            return v;
        do {
            auto element = value(depth);
            if (!element)
                return nullptr;
            v->elements.push_back(std::move(element));
        } while (take(','));
        return take(']') ? std::move(v) : nullptr;
    }

    // Reads exactly four characters, giving -1 on any non-hex character or at the end; "00e9"
    // gives 0xE9, which is 233.
    int hex4()
    {
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            const char16_t c = m_at < m_text.size() ? m_text[m_at++].unicode() : 0;
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return -1;
            n = n * 16 + digit;
        }
        return n;
    }

    bool string(QString *out)
    {
        ++m_at; // the opening quote
        while (m_at < m_text.size()) {
            const char16_t c = m_text[m_at++].unicode();
            if (c == '"')
                return true;
            // Raw characters below U+0020, U+0000 included, may appear in a string only as
            // escapes.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out->append(QChar(c));
                continue;
            }
            // A backslash at the very end reads as 0 and lands in default.
            const char16_t e = m_at < m_text.size() ? m_text[m_at++].unicode() : 0;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out->append(QChar(e));
                break;
            case 'b':
                out->append(QChar(u'\b'));
                break;
            case 'f':
                out->append(QChar(u'\f'));
                break;
            case 'n':
                out->append(QChar(u'\n'));
                break;
            case 'r':
                out->append(QChar(u'\r'));
                break;
            case 't':
                out->append(QChar(u'\t'));
                break;
            case 'u': {
                const int unit = hex4();
                if (unit < 0 || QChar::isLowSurrogate(char32_t(unit)))
                    return false;
                if (QChar::isHighSurrogate(char32_t(unit))) {
                    if (m_at + 1 >= m_text.size() || m_text[m_at] != u'\\' ||
                        m_text[m_at + 1] != u'u')
                        return false;
                    m_at += 2;
                    const int low = hex4();
                    if (low < 0 || !QChar::isLowSurrogate(char32_t(low)))
                        return false;
                    out->append(QChar(char16_t(unit)));
                    out->append(QChar(char16_t(low)));
                } else {
                    out->append(QChar(char16_t(unit)));
                }
                break;
            }
            default:
                return false;
            }
        }
        // The text ended inside the string.
        return false;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, then shown as the decoder shows it: an
    // integer that fits in 64 bits as its value, any other number as written, and a number
    // too large for a double is no number.
    std::unique_ptr<Value> number()
    {
        const qsizetype start = m_at;
        const auto digit = [this] { return peek() >= '0' && peek() <= '9'; };
        bool integer = true;
        if (peek() == '-')
            ++m_at;
        if (!digit())
            return nullptr;
        // A leading zero is taken alone, so "01" reads as 0 and leaves "1" unread, which fails
        // inside a container.
        if (peek() == '0')
            ++m_at;
        else
            while (digit())
                ++m_at;
        if (peek() == '.') {
            integer = false;
            ++m_at;
            if (!digit())
                return nullptr;
            while (digit())
                ++m_at;
        }
        if (peek() == 'e' || peek() == 'E') {
            integer = false;
            ++m_at;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            if (!digit())
                return nullptr;
            while (digit())
                ++m_at;
        }
        // Only ASCII characters were consumed, so the conversion keeps the text as written.
        const std::string written = m_text.mid(start, m_at - start).toStdString();
        auto v = std::make_unique<Value>();
        v->kind = Value::Number;
        const char *begin = written.data();
        const char *end = begin + written.size();
        // An integer is rewritten from its value, so "-0" becomes "0" and "007" never gets here;
        // from_chars fails when the value is beyond 64 bits, which sends the number down to the
        // strtod check and keeps it as written.
        if (integer) {
            if (written[0] == '-') {
                std::int64_t n = 0;
                if (std::from_chars(begin, end, n).ec == std::errc()) {
                    v->text = QString::number(n);
                    return v;
                }
            } else {
                std::uint64_t n = 0;
                if (std::from_chars(begin, end, n).ec == std::errc()) {
                    v->text = QString::number(n);
                    return v;
                }
            }
        }
        // strtod gives an infinite value when the number overflows a double, as "1e400" does;
        // anything finite keeps its written form, so "1.50" stays "1.50".
        if (!std::isfinite(std::strtod(written.c_str(), nullptr)))
            return nullptr;
        v->text = QString::fromStdString(written);
        return v;
    }

    const QString &m_text;
    qsizetype m_at = 0;
};

// The expected outcome: the closed-connection marker gives its own error; anything but an object
// whose "sentences" is an array is a parse failure; otherwise the "trans" of each element is
// joined in order.
TranslationOutcome referenceDecode(const QString &answer)
{
    if (answer == QLatin1String(HttpClient::ClosedGracefully))
        return {QString(), QString::fromLatin1(Translation::ConnectionClosedText)};
    const TranslationOutcome failed{QString(), QString::fromLatin1(Translation::ParseFailedText)};

    const std::unique_ptr<Value> root = Reader(answer).first();
    if (!root || root->kind != Value::Object)
        return failed;
    const auto sentences = root->members.find(QStringLiteral("sentences"));
    if (sentences == root->members.end() || sentences->second->kind != Value::Array)
        return failed;
    TranslationOutcome outcome;
    // An element that is not an object, or has no "trans", is skipped rather than failing the
    // whole answer.
    for (const auto &element : sentences->second->elements) {
        if (element->kind != Value::Object)
            continue;
        const auto trans = element->members.find(QStringLiteral("trans"));
        if (trans == element->members.end())
            continue;
        // Literals are appended as their words, and numbers in the form number() gave them.
        switch (trans->second->kind) {
        case Value::String:
        case Value::Number:
            outcome.result += trans->second->text;
            break;
        case Value::True:
            outcome.result += QStringLiteral("true");
            break;
        case Value::False:
            outcome.result += QStringLiteral("false");
            break;
        case Value::Null:
            outcome.result += QStringLiteral("null");
            break;
        case Value::Array:
        case Value::Object:
            break; // never made text
        }
    }
    return outcome;
}

// Percent-encodes everything but spaces, so control and non-ASCII characters show up in the log
// without ambiguity.
void report(const char *what, const QString &decoder, const QString &reference)
{
    std::fprintf(stderr, "%s differs:\n  decoder:   %s\n  reference: %s\n", what,
                 qPrintable(decoder.toUtf8().toPercentEncoding(" ")),
                 qPrintable(reference.toUtf8().toPercentEncoding(" ")));
}

} // namespace

// The libFuzzer entry point: fromUtf8 turns bad bytes into U+FFFD, both decoders get the same
// text, and abort makes the fuzzer keep the input that caused a difference.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TranslationOutcome outcome = DecodeTranslation(answer);
    const TranslationOutcome expected = referenceDecode(answer);
    // Any difference prints both lines, result and error, whichever of them differs.
    if (outcome.result != expected.result || outcome.error != expected.error) {
        report("result", outcome.result, expected.result);
        report("error", outcome.error, expected.error);
        std::abort();
    }
    if (!outcome.error.isEmpty() && !outcome.result.isEmpty())
        std::abort(); // an error comes without a result
    return 0;
}
