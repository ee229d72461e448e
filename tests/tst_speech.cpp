// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/Engine.h"
#include "speech/Sentences.h"
#include "speech/Speaker.h"
#include "speech/WavFile.h"
#include "SpeechTestOutput.h"

#include <cmath>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

// Speech on its own: the text cut into sentences, the synthesizer's sound for English and
// Vietnamese, and the speaker that streams it to an output sentence by sentence.
class TestSpeech final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pieces_data();
    void pieces();
    void synthesis_data();
    void synthesis();
    void lengthGrowsWithTheText_data();
    void lengthGrowsWithTheText();
    void voicesOfEachLanguage_data();
    void voicesOfEachLanguage();
    void speakerEnds_data();
    void speakerEnds();
    void streamsBeforeTheWholeTextIsSynthesized();
    void outputThatWillNotOpen();
    void noSoundDeviceAnswersAtOnce();
    void wavHeader();
};

namespace {

// These two sentences, similar in length and pace, are used in both languages by several tests.
const QString EnglishSentence =
    QStringLiteral("The weather is lovely today, so we are going to the beach with our friends.");
const QString VietnameseSentence =
    QStringLiteral("Hôm nay trời rất đẹp, nên chúng tôi sẽ đi biển cùng với những người bạn.");

// Sentences repeated to length characters, cut after the last whole sentence.
QString textOf(const QString &sentence, qsizetype length)
{
    QString text;
    while (text.size() + sentence.size() + 1 <= length)
        text += sentence + QLatin1Char(' ');
    return text.trimmed();
}

struct Sound
{
    QByteArray pcm;
    QString voiceLanguage;
    // Bytes are halved for 16-bit samples and divided by the rate for one channel. For example,
    // 44100 bytes at 22050 Hz make 1 second.
    double seconds() const { return double(pcm.size()) / 2 / Speech::sampleRate(); }
    // Root mean square of the samples, out of 32768.
    double rms() const
    {
        const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
        const qsizetype n = pcm.size() / 2;
        double sum = 0;
        for (qsizetype i = 0; i < n; ++i)
            sum += double(s[i]) * s[i];
        // An empty sound gives 0 instead of dividing by zero.
        return n ? std::sqrt(sum / double(n)) : 0;
    }
};

// The text as the program speaks it: piece by piece, with the language's usual voice.
Sound speak(const QString &text, const QString &voice)
{
    Sound sound;
    for (const Speech::Piece &piece : Speech::pieces(text)) {
        const Speech::Synthesis s =
            Speech::synthesize(piece.text, voice, Speech::NormalRate, [&](const QByteArray &pcm) {
                sound.pcm += pcm;
                return true;
            });
        if (!s.ok)
            qWarning("%s", qPrintable(s.problem));
        sound.voiceLanguage = s.voiceLanguage;
    }
    return sound;
}

qsizetype wordsIn(const QString &text)
{
    // Counts blank-separated words for the per-word timing check.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

} // namespace

void TestSpeech::initTestCase()
{
    // An empty readiness text means speech can work; otherwise that text is the failure message.
    QVERIFY2(Speech::readiness().isEmpty(), qPrintable(Speech::readiness()));
    // The length calculations in Sound::seconds and the WAV checks rely on this rate.
    QCOMPARE(Speech::sampleRate(), 22050);
}

void TestSpeech::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("blanks and line breaks") << QStringLiteral(" \r\n\t ") << QStringList();
    QTest::newRow("one sentence without a stop")
        << QStringLiteral("  hello world ") << QStringList{QStringLiteral("hello world")};
    QTest::newRow("two sentences")
        << QStringLiteral("Hello there. How are you?")
        << QStringList{QStringLiteral("Hello there."), QStringLiteral("How are you?")};
    QTest::newRow("Vietnamese, lines")
        << QStringLiteral("Xin chào!\r\nBạn khỏe không?")
        << QStringList{QStringLiteral("Xin chào!"), QStringLiteral("Bạn khỏe không?")};
    // 400 characters of words with no stop: cut at the last blank before the limit.
    const QString words = QStringLiteral("abcd ").repeated(80).trimmed();
    // Eighty words make 399 characters. The first piece takes 60 words (299 characters) and the
    // second the remaining 20 (99).
    QTest::newRow("long run of words")
        << words
        << QStringList{QStringLiteral("abcd ").repeated(60).trimmed(),
                       QStringLiteral("abcd ").repeated(20).trimmed()};
    // No blank at all: cut at the limit, but never between the halves of a surrogate pair.
    const QString astral = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two code units
    // The pair takes code units 299 and 300. The first piece therefore ends after the 299 x's, and
    // the pair starts the second piece.
    const QString noBlank = QString(299, u'x') + astral + QStringLiteral("yy");
    QTest::newRow("no blank, a pair at the limit")
        << noBlank << QStringList{QString(299, u'x'), astral + QStringLiteral("yy")};
}

void TestSpeech::pieces()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const Speech::Piece &piece : Speech::pieces(text)) {
        // Every piece, not just the last, must stay within the limit.
        QVERIFY(piece.length <= Speech::MaxPieceLength);
        // Each piece says where it stands, for marking it while it is heard.
        QCOMPARE(text.mid(piece.from, piece.length), piece.text);
        got << piece.text;
    }
    QCOMPARE(got, expected);
}

void TestSpeech::synthesis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("language");

    QTest::newRow("English word") << QStringLiteral("hello") << QStringLiteral("en");
    QTest::newRow("Vietnamese word") << QStringLiteral("xin chào") << QStringLiteral("vi");
    QTest::newRow("English sentence") << EnglishSentence << QStringLiteral("en");
    QTest::newRow("Vietnamese sentence") << VietnameseSentence << QStringLiteral("vi");
    QTest::newRow("English, 4000 characters")
        << textOf(EnglishSentence, 4000) << QStringLiteral("en");
    QTest::newRow("Vietnamese, 4000 characters")
        << textOf(VietnameseSentence, 4000) << QStringLiteral("vi");
}

// Not silent, spoken by the language's voice, and about as long as its words take to say.
void TestSpeech::synthesis()
{
    QFETCH(QString, text);
    QFETCH(QString, language);
    const Sound sound = speak(text, language);
    // The threshold of 500 is out of 32768, which rules out silence and near-silence.
    QVERIFY2(sound.rms() > 500, qPrintable(QString::number(sound.rms())));
    if (language == QLatin1String("vi"))
        QCOMPARE(sound.voiceLanguage, QStringLiteral("vi"));
    else
        QVERIFY2(sound.voiceLanguage.startsWith(QLatin1String("en")),
                 qPrintable(sound.voiceLanguage));
    // For example, the 15-word English sentence spoken in 3 s gives 0.2 s per word, inside the
    // 0.1–1.5 range.
    const double perWord = sound.seconds() / double(wordsIn(text));
    QVERIFY2(perWord > 0.1 && perWord < 1.5, qPrintable(QString::number(perWord)));
}

void TestSpeech::lengthGrowsWithTheText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("English") << QStringLiteral("en")
                             << QStringList{QStringLiteral("hello"), EnglishSentence,
                                            textOf(EnglishSentence, 800)};
    QTest::newRow("Vietnamese") << QStringLiteral("vi")
                                << QStringList{QStringLiteral("chào"), VietnameseSentence,
                                               textOf(VietnameseSentence, 800)};
}

void TestSpeech::lengthGrowsWithTheText()
{
    QFETCH(QString, language);
    QFETCH(QStringList, texts);
    double before = 0;
    for (const QString &text : texts) {
        // Each text must last more than 1.5 times the one before. The first is compared with 0, so
        // it only has to make some sound.
        const double seconds = speak(text, language).seconds();
        QVERIFY2(seconds > before * 1.5, qPrintable(QStringLiteral("%1 s after %2 s for \"%3\"")
                                                        .arg(seconds)
                                                        .arg(before)
                                                        .arg(text.left(40))));
        before = seconds;
    }
}

void TestSpeech::voicesOfEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("usual");
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("gmw/en");
    QTest::newRow("vi") << QStringLiteral("vi") << QStringLiteral("aav/vi");
}

// The usual voice comes first; any other of the list speaks the language too.
void TestSpeech::voicesOfEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, usual);
    const QList<Speech::Voice> voices = Speech::voicesFor(language);
    // At least two voices are needed so that the last differs from the usual one checked next.
    QVERIFY(voices.size() > 1);
    QCOMPARE(voices.constFirst().identifier, usual);
    // The same Vietnamese words are given to both languages' last voice. Only the voice language
    // it reports is checked, and the sound is discarded.
    const Speech::Synthesis s =
        Speech::synthesize(QStringLiteral("một hai ba"), voices.constLast().identifier,
                           Speech::NormalRate, [](const QByteArray &) { return true; });
    QVERIFY(s.ok);
    QVERIFY2(s.voiceLanguage.startsWith(language), qPrintable(s.voiceLanguage));
}

void TestSpeech::speakerEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::newRow("heard to the end") << QStringLiteral("end") << EnglishSentence;
    QTest::newRow("stopped") << QStringLiteral("stop") << textOf(EnglishSentence, 4000);
    QTest::newRow("another text") << QStringLiteral("say") << textOf(EnglishSentence, 4000);
    QTest::newRow("speaker gone") << QStringLiteral("delete") << textOf(EnglishSentence, 4000);
}

// However it ends, it ends once, nothing reaches the output after, and no thread is left.
void TestSpeech::speakerEnds()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    // The record is shared with the output factory, so it outlives the speaker in the "delete" row
    // and can still be read.
    auto record = std::make_shared<SpeechRecord>();
    auto speaker = std::make_unique<Speech::Speaker>(
        nullptr, [record] { return std::make_unique<RecordingOutput>(record); });
    QSignalSpy first(speaker.get(), &Speech::Speaker::firstSound);
    QSignalSpy finished(speaker.get(), &Speech::Speaker::finished);
    QSignalSpy failed(speaker.get(), &Speech::Speaker::failed);
    speaker->say(text, QStringLiteral("en"), Speech::NormalRate);
    // The speaker counts as speaking as soon as say returns, before any sound arrives.
    QVERIFY(speaker->isSpeaking());
    QVERIFY(first.wait());
    if (how == QLatin1String("end")) {
        QVERIFY(finished.wait());
    } else if (how == QLatin1String("stop")) {
        speaker->stop();
    } else if (how == QLatin1String("say")) {
        speaker->say(QStringLiteral("xin chào"), QStringLiteral("vi"), Speech::NormalRate);
        // A new say ends the first text before returning, so its finished signal is already
        // counted without a wait.
        QCOMPARE(finished.count(), 1); // the first text's end
        QVERIFY(finished.wait());
        QCOMPARE(speaker->voiceLanguage(), QStringLiteral("vi"));
    } else {
        // A speaker destroyed while speaking emits no finished signal, as the expected count of 0
        // shows.
        speaker.reset();
    }
    const qint64 bytes = record->bytes;
    QTest::qWait(50); // anything still queued would arrive now
    // The byte count must not change after stopping, or after the speaker is destroyed.
    QCOMPARE(record->bytes, bytes);
    QCOMPARE(finished.count(), how == QLatin1String("delete") ? 0
                               : how == QLatin1String("say")  ? 2
                                                              : 1);
    QCOMPARE(failed.count(), 0);
    if (speaker)
        QVERIFY(!speaker->isSpeaking());
    // Checked only for "end": after "delete" there is no speaker, and "say" checks its own
    // language above.
    if (how == QLatin1String("end"))
        QCOMPARE(speaker->voiceLanguage().left(2), QStringLiteral("en"));
}

// The first sound of a long text reaches the output while most of it is still unsaid: the
// synthesis runs only a few seconds ahead of what has played.
void TestSpeech::streamsBeforeTheWholeTextIsSynthesized()
{
    auto record = std::make_shared<SpeechRecord>();
    // An output that never plays what it takes: the speaker must wait for it.
    class Stalled final : public Speech::AudioOutput
    {
    public:
        explicit Stalled(std::shared_ptr<SpeechRecord> r) : m_r(std::move(r)) {}
        bool open(int, QString *) override { return true; }
        void write(const QByteArray &pcm) override { m_r->bytes += pcm.size(); }
        void finish() override {}
        void stop() override { ++m_r->stops; }

    private:
        std::shared_ptr<SpeechRecord> m_r;
    };
    Speech::Speaker speaker(nullptr, [record] { return std::make_unique<Stalled>(record); });
    QSignalSpy first(&speaker, &Speech::Speaker::firstSound);
    const QString text = textOf(EnglishSentence, 4000);
    speaker.say(text, QStringLiteral("en"), Speech::NormalRate);
    QVERIFY(first.wait());
    // The full text's length is synthesized separately here, for comparison.
    const double whole = speak(text, QStringLiteral("en")).seconds();
    QTest::qWait(300);
    const double taken = double(record->bytes) / 2 / Speech::sampleRate();
    // For example, if the whole text lasts 200 s, the output must have received less than 50 s of
    // it in the first 300 ms after the first sound.
    QVERIFY2(taken < whole / 4, qPrintable(QStringLiteral("%1 s of %2 s").arg(taken).arg(whole)));
    speaker.stop();
    // Stopping the speaker reaches the output's stop exactly once.
    QCOMPARE(record->stops, 1);
}

void TestSpeech::outputThatWillNotOpen()
{
    auto record = std::make_shared<SpeechRecord>();
    record->refuseOpen = true;
    Speech::Speaker speaker(nullptr,
                            [record] { return std::make_unique<RecordingOutput>(record); });
    QSignalSpy failed(&speaker, &Speech::Speaker::failed);
    QSignalSpy finished(&speaker, &Speech::Speaker::finished);
    speaker.say(EnglishSentence, QStringLiteral("en"), Speech::NormalRate);
    // The failure is counted without a wait, so it must be emitted within say.
    QCOMPARE(failed.count(), 1);
    // This is the first argument of the first emission.
    QCOMPARE(failed.constFirst().constFirst().value<Speech::Failure>(),
             Speech::Failure::NoSoundDevice);
    QVERIFY(!speaker.isSpeaking());
    QCOMPARE(finished.count(), 0);
}

// Where no sound device is there (as on a build machine), the desktop's output says so at
// once rather than waiting for one.
void TestSpeech::noSoundDeviceAnswersAtOnce()
{
    // On a machine with a device the default output would open, so the case would not apply.
    if (!QMediaDevices::audioOutputs().isEmpty())
        QSKIP("this machine has a sound device");
    // Default-constructed, so it uses the desktop's own output rather than a recording one.
    Speech::Speaker speaker;
    QSignalSpy failed(&speaker, &Speech::Speaker::failed);
    speaker.say(EnglishSentence, QStringLiteral("en"), Speech::NormalRate);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.constFirst().constFirst().value<Speech::Failure>(),
             Speech::Failure::NoSoundDevice);
    QVERIFY(!speaker.isSpeaking());
}

void TestSpeech::wavHeader()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("out.wav"));
    Speech::WavFile wav(name, 22050);
    QVERIFY(wav.open());
    QVERIFY(wav.write(QByteArray(1000, '\1')));
    QVERIFY(wav.finish());
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file is a 44-byte header followed by the 1000 data bytes.
    QCOMPARE(bytes.size(), 1044);
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    // The RIFF size counts everything after its first 8 bytes: 1044 − 8 = 1036.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), 1036u);
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    // The sample rate is at offset 24, bits per sample at 34, and the data size at 40, as in the
    // standard WAV layout.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 24), 22050u);
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 34), quint16(16));
    QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 40), 1000u);
}

QTEST_GUILESS_MAIN(TestSpeech)
#include "tst_speech.moc"
