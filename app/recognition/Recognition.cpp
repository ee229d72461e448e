// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recognition/Recognition.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <omp.h>
#include <QDir>
#include <QPainter>
#include <QScopeGuard>
#include <string>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <vector>

namespace {

// The engine stays loaded between recognitions: loading a language's data costs more than
// reading a screenful of text.
struct Engine
{
    std::mutex mutex;
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QByteArray languages;  // what api was started with
    QByteArray dataPrefix; // TESSDATA_PREFIX then
};

Engine &engine()
{
    static Engine shared;
    return shared;
}

// The engine writes its notes ("Estimating resolution as ...") to standard error unless
// told otherwise, before it has read any setting: the setting goes with the start.
std::unique_ptr<tesseract::TessBaseAPI> started(const QByteArray &languages)
{
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    std::vector<std::string> names{"debug_file"};
    std::vector<std::string> values{"/dev/null"};
    if (api->Init(nullptr, languages.constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                  &values, false) != 0)
        return nullptr;
    return api;
}

// The folder the engine reads its language data from: TESSDATA_PREFIX, else where Debian's
// packages put it.
QString dataFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    return prefix.isEmpty() ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") : prefix;
}

// The languages of codes whose data is missing. Told by the files where the folder is known,
// since the engine writes its complaints about a missing file to standard error; else by
// starting the engine with each alone.
QStringList missingOf(const QStringList &codes)
{
    const QDir folder(dataFolder());
    QStringList missing;
    for (const QString &code : codes) {
        const bool found = folder.exists() ? folder.exists(code + QStringLiteral(".traineddata"))
                                           : started(code.toLatin1()) != nullptr;
        if (!found)
            missing.append(code);
    }
    return missing;
}

// The engine's text, line by line, with a blank line between blocks. The engine's own text
// also parts paragraphs, which it finds after any short line; a paragraph's lines stay
// together here.
QString linesOf(tesseract::TessBaseAPI &api)
{
    QString text;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return text;
    bool first = true;
    do {
        if (it->Empty(tesseract::RIL_TEXTLINE))
            continue;
        if (!first && it->IsAtBeginningOf(tesseract::RIL_BLOCK))
            text += QLatin1Char('\n');
        first = false;
        const std::unique_ptr<char[]> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        text += QString::fromUtf8(line.get()).trimmed() + QLatin1Char('\n');
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return text;
}

bool raised(void *flag, int)
{
    return static_cast<const std::atomic_bool *>(flag)->load();
}

void setImage(tesseract::TessBaseAPI &api, const QImage &grey)
{
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // The engine's size rules assume a resolution; the prepared picture's lines are about
    // ten points high at this one.
    api.SetSourceResolution(300);
}

// The median height of the text lines the engine's layout analysis finds; 0 for none.
int medianLineHeight(tesseract::TessBaseAPI &api)
{
    std::vector<int> heights;
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    if (it) {
        do {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                heights.push_back(bottom - top);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2),
                     heights.end());
    return heights[heights.size() / 2];
}

bool isHyphen(QChar c)
{
    return c == u'-' || c == QChar(0x2010) || c == QChar(0x00AD);
}

} // namespace

namespace Recognition {

QString engineLanguages(Language language)
{
    return language == Language::Vietnamese ? QStringLiteral("vie+eng") : QStringLiteral("eng");
}

QString packageOf(const QString &code)
{
    return QStringLiteral("tesseract-ocr-") + code;
}

double scaleForLineHeight(int lineHeight)
{
    constexpr double wanted = 40.0;
    if (lineHeight <= 0 || lineHeight >= wanted)
        return 1.0;
    return std::min(4.0, wanted / lineHeight);
}

QImage prepared(const QImage &picture, double scale)
{
    QImage flat = picture;
    if (picture.hasAlphaChannel()) {
        // A transparent ground becomes the opposite of the text's shade: the mean shade of
        // the opaque pixels is the text's on a transparent ground.
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        double shade = 0;
        double weight = 0;
        for (int y = 0; y < argb.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                shade += qGray(line[x]) * qAlpha(line[x]);
                weight += qAlpha(line[x]);
            }
        }
        flat = QImage(picture.size(), QImage::Format_RGB32);
        flat.fill(weight > 0 && shade / weight > 127 ? Qt::black : Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }
    QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    qint64 sum = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            sum += line[x];
    }
    // Light text on a dark ground: the ground has most of the pixels.
    if (!grey.isNull() && sum < qint64(grey.width()) * grey.height() * 128)
        grey.invertPixels();
    if (scale != 1.0)
        grey = grey.scaled(qRound(grey.width() * scale), qRound(grey.height() * scale),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return grey;
}

QString tidied(const QString &engineText, Language language)
{
    QString text = engineText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.remove(QLatin1Char('\f'));
    QStringList lines;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() && (lines.isEmpty() || lines.constLast().isEmpty()))
            continue;
        if (language == Language::English && !lines.isEmpty() && !line.isEmpty() &&
            line.front().isLower()) {
            // "recog-" then "nition": one word again. A capital after the hyphen is a name
            // or a new sentence, and keeps its line.
            QString &before = lines.last();
            if (before.size() >= 2 && isHyphen(before.back()) &&
                before.at(before.size() - 2).isLetter()) {
                before.chop(1);
                before += line;
                continue;
            }
        }
        lines.append(line);
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n')).normalized(QString::NormalizationForm_C);
}

Outcome recognize(const QImage &picture, Language language, const std::atomic_bool *cancel)
{
    Outcome outcome;
    if (picture.isNull() || picture.width() < 3 || picture.height() < 3) {
        outcome.failure = Failure::NoText;
        return outcome;
    }
    const QString languages = engineLanguages(language);
    const QStringList codes = languages.split(QLatin1Char('+'));
    Engine &shared = engine();
    const std::lock_guard lock(shared.mutex);
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    if (!shared.api || shared.languages != languages.toLatin1() || shared.dataPrefix != prefix) {
        shared.api.reset();
        const QStringList missing = missingOf(codes);
        if (!missing.isEmpty()) {
            outcome.failure = Failure::MissingLanguage;
            for (const QString &code : missing)
                outcome.missingPackages.append(packageOf(code));
            return outcome;
        }
        shared.api = started(languages.toLatin1());
        shared.languages = languages.toLatin1();
        shared.dataPrefix = prefix;
        if (!shared.api) {
            outcome.failure = Failure::EngineFailed;
            return outcome;
        }
    }
    // The engine asks OpenMP for up to four threads per step, which wait busily for each other:
    // on a machine whose cores are taken that made a recognition three times slower than one
    // thread. Dynamic adjustment gives it only the cores that the load leaves free. A setting
    // of the calling thread, which starts the engine's parallel steps.
    omp_set_dynamic(1);
    tesseract::TessBaseAPI &api = *shared.api;
    const auto clear = qScopeGuard([&api] { api.Clear(); });

    // The size of the text first, from the layout alone; then the text, at the size that
    // the engine reads best.
    const QImage plain = prepared(picture, 1.0);
    setImage(api, plain);
    const double scale = scaleForLineHeight(medianLineHeight(api));
    const QImage grey = scale == 1.0 ? plain : prepared(picture, scale);
    if (scale != 1.0)
        setImage(api, grey);
    tesseract::ETEXT_DESC monitor;
    if (cancel) {
        monitor.cancel = &raised;
        monitor.cancel_this = const_cast<std::atomic_bool *>(cancel);
    }
    const int status = api.Recognize(&monitor);
    if (cancel && cancel->load()) {
        outcome.failure = Failure::Cancelled;
        return outcome;
    }
    if (status != 0) {
        outcome.failure = Failure::EngineFailed;
        return outcome;
    }
    outcome.text = tidied(linesOf(api), language);
    if (outcome.text.isEmpty())
        outcome.failure = Failure::NoText;
    return outcome;
}

} // namespace Recognition
