// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recognition/Recognition.h"

#include <algorithm>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QPainter>

namespace {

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

// The engine lives in a module of its own (modules/tranzora-recognition beside the program),
// loaded
// the first time a picture is read: the engine's libraries and the many they load in turn
// (pictures, archives, a network client) cost the dynamic loader more at every start than
// the whole window does.
using RecognizeFunction = void (*)(const QImage *picture, int language,
                                   const std::atomic_bool *cancel, Outcome *outcome);

RecognizeFunction engineModule()
{
    static const RecognizeFunction function = [] {
        const QString folder = QCoreApplication::instance()
                                   ? QCoreApplication::applicationDirPath()
                                   : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        QLibrary module(folder + QStringLiteral("/modules/tranzora-recognition"));
        // Kept loaded for the rest of the run: the engine stays started in it.
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (!module.load())
            qWarning("tranzora: %s", qPrintable(module.errorString()));
        return reinterpret_cast<RecognizeFunction>(module.resolve("tranzoraRecognize"));
    }();
    return function;
}

Outcome recognize(const QImage &picture, Language language, const std::atomic_bool *cancel)
{
    Outcome outcome;
    if (picture.isNull() || picture.width() < 3 || picture.height() < 3) {
        outcome.failure = Failure::NoText;
        return outcome;
    }
    const RecognizeFunction function = engineModule();
    if (!function) {
        outcome.failure = Failure::EngineFailed;
        return outcome;
    }
    function(&picture, int(language), cancel, &outcome);
    return outcome;
}

} // namespace Recognition
