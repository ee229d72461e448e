// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The recognition engine (Tesseract), in a module of its own that the program loads the first
// time it reads a picture (see Recognition::recognize).
#include "app/recognition/Recognition.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <omp.h>
#include <QDir>
#include <QScopeGuard>
#include <string>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <vector>

namespace {

using namespace Recognition;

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

} // namespace

extern "C" Q_DECL_EXPORT void tranzoraRecognize(const QImage *givenPicture, int givenLanguage,
                                                const std::atomic_bool *cancel,
                                                Outcome *givenOutcome)
{
    const QImage &picture = *givenPicture;
    const auto language = Language(givenLanguage);
    Outcome &outcome = *givenOutcome;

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
            return;
        }
        shared.api = started(languages.toLatin1());
        shared.languages = languages.toLatin1();
        shared.dataPrefix = prefix;
        if (!shared.api) {
            outcome.failure = Failure::EngineFailed;
            return;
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
        return;
    }
    if (status != 0) {
        outcome.failure = Failure::EngineFailed;
        return;
    }
    outcome.text = tidied(linesOf(api), language);
    if (outcome.text.isEmpty())
        outcome.failure = Failure::NoText;
}
