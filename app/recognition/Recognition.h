// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <QImage>
#include <QString>
#include <QStringList>

// The text in a picture, read offline by the Tesseract engine with the language data that
// Debian packages as tesseract-ocr-<code>.
namespace Recognition {

// The language of the text: the source language of the direction.
enum class Language
{
    English,
    Vietnamese,
};

enum class Failure
{
    None,
    NoText,          // the picture holds nothing read as text
    MissingLanguage, // the language data is not installed: see missingPackages
    Cancelled,       // the cancel flag was raised
    EngineFailed,    // the engine would not start or read the picture
};

struct Outcome
{
    QString text; // lines separated by LF, a blank line between blocks, NFC
    Failure failure = Failure::None;
    QStringList missingPackages; // the Debian packages whose data was missing
};

// Tesseract's language list for the text: "eng", or "vie+eng" for Vietnamese, whose texts
// mix in English words that the Vietnamese model reads less well.
QString engineLanguages(Language language);

// The Debian package that holds a language's data: "tesseract-ocr-vie" for "vie".
QString packageOf(const QString &code);

// Recognizes the text in picture. Runs on any thread, one recognition at a time (a second
// call waits for the first); the engine and its language data stay loaded for the next
// call. cancel, when given, is watched while the engine reads: raised, the call ends soon
// with Failure::Cancelled. Tesseract's data folder is its own default unless
// TESSDATA_PREFIX names another.
Outcome recognize(const QImage &picture, Language language,
                  const std::atomic_bool *cancel = nullptr);

// The picture as the engine is given it: 8-bit grey, dark text on a light ground (a dark
// picture is inverted), scaled by scale with smoothing.
QImage prepared(const QImage &picture, double scale);

// How much a picture whose text lines are lineHeight pixels high is enlarged: the engine
// reads best when a line is about 40 pixels high; small text is scaled up (at most four
// times), larger text is left as it is.
double scaleForLineHeight(int lineHeight);

// The engine's text as the source pane takes it: each line as the picture has it, without
// blanks at its ends; one blank line at most between blocks; in English, a word divided by
// a hyphen at a line's end joined again; NFC.
QString tidied(const QString &engineText, Language language);

} // namespace Recognition
