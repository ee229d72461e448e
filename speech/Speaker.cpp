// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/Speaker.h"

#include "speech/Engine.h"
#include "speech/Sentences.h"

#include <chrono>
#include <QMetaObject>

namespace Speech {

namespace {

// How far the synthesis may run ahead of what has played, in seconds of sound.
constexpr qint64 SecondsAhead = 8;

} // namespace

Speaker::Speaker(QObject *parent, OutputMaker makeOutput)
    : QObject(parent), m_makeOutput(std::move(makeOutput))
{}

Speaker::~Speaker()
{
    // Joining here keeps the worker from running on after the speaker is gone.
    joinWorker();
}

void Speaker::joinWorker()
{
    // The worker checks m_cancel before each block and while it waits to run ahead, so the join
    // returns within about one block. The flag is lowered again for the next say.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    m_cancel = false;
}

void Speaker::say(const QString &text, const QString &voice, int rate)
{
    // Ends any speech in progress first: the generation goes up, the worker ends, and the old
    // output is dropped with a finished signal.
    stop();
    QList<Piece> parts = pieces(text);
    if (parts.isEmpty())
        return;
    // An empty or blank text has already returned above, with no signal at all.
    if (const QString problem = readiness(); !problem.isEmpty()) {
        emit failed(Failure::NoVoices, problem);
        return;
    }
    const int samples = sampleRate();
    // Each say gets a new output; a null one from the factory is reported as no sound device, with
    // an empty problem.
    std::unique_ptr<AudioOutput> output = m_makeOutput();
    QString problem;
    if (!output || !output->open(samples, &problem)) {
        emit failed(Failure::NoSoundDevice, problem);
        return;
    }
    m_output = std::move(output);
    // Every call the worker queues carries this number; once stop or another say raises
    // m_generation, those calls are ignored.
    const quint64 generation = ++m_generation;
    m_heard = false;
    m_played = 0;
    m_marks.clear();
    m_written = 0;
    m_playedHere = 0;
    connect(m_output.get(), &AudioOutput::played, this, [this](qint64 bytes) {
        m_played += bytes;
        m_playedHere += bytes;
        // A piece is being heard once the device took its first bytes.
        while (!m_marks.isEmpty() && m_marks.constFirst().offset < m_playedHere) {
            const Mark mark = m_marks.takeFirst();
            emit speaking(mark.from, mark.length);
        }
    });
    connect(m_output.get(), &AudioOutput::drained, this, [this] { end(); });
    connect(m_output.get(), &AudioOutput::failed, this, [this](const QString &why) {
        stop();
        emit failed(Failure::NoSoundDevice, why);
    });

    // The number of bytes allowed ahead of what has played: at 22050 Hz that is 8 * 22050 * 2 =
    // 352800.
    const qint64 ahead = SecondsAhead * samples * 2;
    // The worker owns its copies of the pieces, the voice and the rate; it reads m_cancel and
    // m_played from this object while it runs.
    m_worker = std::thread([this, generation, parts = std::move(parts), voice, rate, ahead] {
        qint64 produced = 0;
        QString voiceLanguage;
        QString problem;
        for (const Piece &piece : parts) {
            // The worker waits in 10 ms steps, and only before a piece, so one long piece can
            // carry the lead past ahead.
            while (!m_cancel && produced - m_played > ahead)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (m_cancel)
                return;
            bool first = true;
            // synthesize holds the engine lock for the whole piece; cancelling through the
            // callback lets it go within one block.
            const Synthesis s = synthesize(piece.text, voice, rate, [&](const QByteArray &pcm) {
                if (m_cancel)
                    return false;
                // pieceBegins is queued ahead of the first block's take, so its mark records
                // m_written as the piece's first byte.
                if (first) {
                    first = false;
                    QMetaObject::invokeMethod(
                        this,
                        [this, generation, piece] {
                            pieceBegins(generation, piece.from, piece.length);
                        },
                        Qt::QueuedConnection);
                }
                produced += pcm.size();
                // pcm is copied into the queued call, so the output is only touched on this
                // object's thread.
                QMetaObject::invokeMethod(
                    this, [this, generation, pcm] { take(generation, pcm); }, Qt::QueuedConnection);
                return true;
            });
            // A cancel ends the worker without sending synthesized, so neither finish nor a
            // failure follows from it.
            if (s.cancelled || m_cancel)
                return;
            if (!s.ok) {
                problem = s.problem;
                break;
            }
            voiceLanguage = s.voiceLanguage;
        }
        // Sent after the last piece, or after the first piece that failed, with the voice language
        // of the last piece that succeeded.
        QMetaObject::invokeMethod(
            this,
            [this, generation, voiceLanguage, problem] {
                synthesized(generation, voiceLanguage, problem);
            },
            Qt::QueuedConnection);
    });
}

void Speaker::take(quint64 generation, const QByteArray &pcm)
{
    // Blocks from an earlier say that were still queued after stop are dropped here.
    if (generation != m_generation || !m_output)
        return;
    m_written += pcm.size();
    m_output->write(pcm);
    if (!m_heard) {
        m_heard = true;
        // firstSound follows the first block handed to the output, which comes before that block
        // is actually played.
        emit firstSound();
    }
}

void Speaker::pieceBegins(quint64 generation, qsizetype from, qsizetype length)
{
    // Marks are appended in the order of their byte offsets, which is the order in which the
    // played handler takes them.
    if (generation == m_generation && m_output)
        m_marks.append({m_written, from, length});
}

void Speaker::synthesized(quint64 generation, const QString &voiceLanguage, const QString &problem)
{
    if (generation != m_generation || !m_output)
        return;
    m_voiceLanguage = voiceLanguage;
    if (!problem.isEmpty()) {
        stop();
        emit failed(Failure::NoVoices, problem);
        return;
    }
    // finish leads to drained once everything has played, and drained leads to end.
    m_output->finish();
}

void Speaker::stop()
{
    // The generation is raised before the join, so calls the worker has already queued are ignored
    // when they arrive.
    ++m_generation;
    joinWorker();
    // Without an output nothing is playing, and no finished signal is sent.
    if (!m_output)
        return;
    m_output->stop();
    dropOutput();
    emit finished();
}

// The output may be the sender of the signal being handled: it goes once that has returned.
void Speaker::dropOutput()
{
    m_output->disconnect(this);
    // m_output is null from here on, which take, pieceBegins, synthesized and end all check before
    // acting.
    m_output.release()->deleteLater();
    m_marks.clear();
}

void Speaker::end()
{
    if (!m_output)
        return;
    // Only the worker's final queued call leads to finish and then drained, so by now it is ending
    // or has ended, and the join is short.
    joinWorker();
    dropOutput();
    emit finished();
}

} // namespace Speech
