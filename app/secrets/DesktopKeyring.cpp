// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The desktop's keyring (the Secret Service, over D-Bus) behind Secrets' calls.
#include "app/settings/Secrets.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <qt6keychain/keychain.h>
#include <QTimer>

namespace {

const QString ServiceName = QStringLiteral("Tranzora");

QString entryKey(const QString &entry, const QString &settingsFile)
{
    return entry + u':' + QDir::cleanPath(QFileInfo(settingsFile).absoluteFilePath());
}

// A user who declined the keyring's prompt (to unlock it, or to create one) is not asked
// again for the rest of the run: the settings file serves instead.
bool g_declined = false;

void noteDeclined(const QKeychain::Job &job)
{
    if (job.error() == QKeychain::AccessDeniedByUser || job.error() == QKeychain::AccessDenied)
        g_declined = true;
}

void setUp(QKeychain::Job &job, const QString &entry, const QString &settingsFile)
{
    // Without a keyring the library could keep the secret in a plain-text file of its own;
    // the caller has an owner-only fallback for that case instead.
    job.setInsecureFallback(false);
    job.setKey(entryKey(entry, settingsFile));
}

template <typename Job>
std::unique_ptr<Job> newJob(const QString &entry, const QString &settingsFile)
{
    auto job = std::make_unique<Job>(ServiceName);
    job->setAutoDelete(false);
    setUp(*job, entry, settingsFile);
    return job;
}

// Runs the job to its end in a local loop, for at most Secrets::ReadWait: the windows keep
// painting, and take input only as waiting says. False when the keyring did not answer in
// time; the job is then left to delete itself, because the backend still holds a pointer to
// it.
template <typename Job> bool runToEnd(std::unique_ptr<Job> &job, Secrets::Waiting waiting)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&loop, &finished] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(Secrets::ReadWait, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(waiting == Secrets::Waiting::AllEvents ? QEventLoop::AllEvents
                                                         : QEventLoop::ExcludeUserInputEvents);
    if (finished) {
        noteDeclined(*job);
        return true;
    }
    job.release()->setAutoDelete(true);
    return false;
}

// An address that leads nowhere fails at connect() here, before any job is queued.
bool reachable()
{
    return !g_declined && QCoreApplication::instance() && Secrets::sessionBusKnown() &&
           QDBusConnection::sessionBus().isConnected();
}

std::optional<QString> readSecret(const QString &entry, const QString &settingsFile,
                                  Secrets::Waiting waiting, bool *silent)
{
    if (!reachable())
        return std::nullopt;
    auto job = newJob<QKeychain::ReadPasswordJob>(entry, settingsFile);
    if (!runToEnd(job, waiting)) {
        if (silent)
            *silent = true;
        return std::nullopt;
    }
    if (job->error() != QKeychain::NoError)
        return std::nullopt;
    return job->textData();
}

void writeSecret(const QString &entry, const QString &settingsFile, const QString &secret,
                 QObject *context, std::function<void(bool stored)> done)
{
    if (!reachable()) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
        return;
    }
    const bool removing = secret.isEmpty();
    QKeychain::Job *job = nullptr;
    if (removing) {
        job = new QKeychain::DeletePasswordJob(ServiceName);
    } else {
        auto *write = new QKeychain::WritePasswordJob(ServiceName);
        write->setTextData(secret);
        job = write;
    }
    // The job deletes itself once the keyring has answered; one that never answers stays,
    // since the backend still holds a pointer to it.
    job->setAutoDelete(true);
    setUp(*job, entry, settingsFile);

    // The first of the answer and the deadline counts; the watch goes with it, and with it
    // the other connection.
    auto *watch = new QObject(context);
    auto *deadline = new QTimer(watch);
    deadline->setSingleShot(true);
    const auto answer = [watch, done = std::move(done)](bool stored) {
        if (watch->property("answered").toBool())
            return;
        watch->setProperty("answered", true);
        watch->deleteLater();
        done(stored);
    };
    // A prompt declined counts for the rest of the run, also when it was answered late.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [](QKeychain::Job *finished) { noteDeclined(*finished); });
    QObject::connect(job, &QKeychain::Job::finished, watch,
                     [answer, removing](QKeychain::Job *finished) {
                         answer(finished->error() == QKeychain::NoError ||
                                (removing && finished->error() == QKeychain::EntryNotFound));
                     });
    QObject::connect(deadline, &QTimer::timeout, watch, [answer] { answer(false); });
    deadline->start(Secrets::WriteWait);
    job->start();
}

constexpr Secrets::Keyring DesktopKeyring{reachable, readSecret, writeSecret};

// In place before main(): every program that links this library asks the desktop's keyring.
// The library is linked whole (see its CMakeLists.txt), so this object is never left out.
[[maybe_unused]] const bool Installed = [] {
    Secrets::setKeyring(&DesktopKeyring);
    return true;
}();

} // namespace
