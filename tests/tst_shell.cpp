// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"
#include "app/base/ErrorReport.h"
#include "app/base/ProcessSetup.h"
#include "app/base/Skin.h"
#include "app/core/Error.h"
#include "app/Loading.h"
#include "app/settings/AppPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// The small pieces of the application shell: the loading animation from the resource
// library, the skin, and the one error report.
class TestShell final : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void showLoadingPlaysTheAnimation();
    void showLoadingFollowsTheLibrary();
    void showLoadingFailures_data();
    void showLoadingFailures();
    void skin_data();
    void skin();
    void errorReportShowsTheErrorsOwnText();
    void writePastTheFileSizeLimitFails();

private:
    QTemporaryDir m_dir;
};

void TestShell::cleanup()
{
    MessageBox::setRecorder(nullptr);
    qApp->setStyleSheet(QString());
}

void TestShell::showLoadingPlaysTheAnimation()
{
    QLabel image;
    ShowLoading(&image, QStringLiteral("bar")); // the name is taken in upper case
    QVERIFY(image.movie());
    QCOMPARE(image.movie()->state(), QMovie::Running);
    QVERIFY(image.movie()->frameCount() > 1);
    // The animation keeps its own copy: the library was released when the call returned.
    QVERIFY(!QFile::exists(QStringLiteral(":/tz-resource-library/GIF/BAR")));

    // Shown again while it runs: the same animation, from its first frame.
    QMovie *const movie = image.movie();
    QVERIFY(movie->jumpToFrame(2));
    ShowLoading(&image, QStringLiteral("bar"));
    QCOMPARE(image.movie(), movie);
    QCOMPARE(movie->state(), QMovie::Running);
    QCOMPARE(movie->currentFrameNumber(), 0);

    HideLoading(&image);
    QVERIFY(!image.movie());
    HideLoading(&image); // twice is harmless
}

// The animation is read once and played again on later runs; a library that has gone or
// changed since is noticed at the next run.
void TestShell::showLoadingFollowsTheLibrary()
{
    const QString original = AppPaths::executableFolder() + QLatin1String(ResourceLibraryName);
    QTemporaryDir folder;
    const QString library = folder.filePath(QLatin1String(ResourceLibraryName));
    QVERIFY(QFile::copy(original, library));
    AppPaths::setExecutableFolderForTesting(folder.path());
    const auto restore = qScopeGuard([] { AppPaths::setExecutableFolderForTesting(QString()); });

    QLabel image;
    const auto raised = [&image] {
        try {
            ShowLoading(&image, QStringLiteral("bar"));
        } catch (const TzError &error) {
            return error.message();
        }
        return QString();
    };
    QCOMPARE(raised(), QString());
    QMovie *const first = image.movie();
    QVERIFY(first);
    HideLoading(&image);
    QCOMPARE(raised(), QString());
    QCOMPARE(image.movie(), first); // played again, not read again
    QCOMPARE(image.movie()->state(), QMovie::Running);
    HideLoading(&image);

    QFile broken(library);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no resource library");
    broken.close();
    QCOMPARE(raised(), QStringLiteral("Resource BAR not found"));
    QVERIFY(!image.movie());

    QVERIFY(QFile::remove(library));
    QCOMPARE(raised(), QStringLiteral("Resource BAR not found"));
    QVERIFY(!image.movie());

    QVERIFY(QFile::copy(original, library));
    QCOMPARE(raised(), QString());
    QCOMPARE(image.movie()->state(), QMovie::Running);
    HideLoading(&image);
}

void TestShell::showLoadingFailures_data()
{
    QTest::addColumn<QString>("qrcBody"); // empty: no library at all
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("no library") << QString() << QStringLiteral("bar")
                                << QStringLiteral("Resource BAR not found");
    QTest::newRow("no such resource")
        << QStringLiteral(
               "<qresource prefix=\"/GIF\"><file alias=\"OTHER\">bar.gif</file></qresource>")
        << QStringLiteral("bar") << QStringLiteral("Resource BAR not found");
    QTest::newRow("not a picture")
        << QStringLiteral(
               "<qresource prefix=\"/GIF\"><file alias=\"BAR\">junk.gif</file></qresource>")
        << QStringLiteral("bar") << QStringLiteral("Resource BAR not found");
    QTest::newRow("other name")
        << QStringLiteral(
               "<qresource prefix=\"/GIF\"><file alias=\"BAR\">bar.gif</file></qresource>")
        << QStringLiteral("spin") << QStringLiteral("Resource SPIN not found");
}

void TestShell::showLoadingFailures()
{
    QFETCH(QString, qrcBody);
    QFETCH(QString, name);
    QFETCH(QString, message);

    QTemporaryDir folder;
    if (!qrcBody.isEmpty()) {
        // Build a resource library of our own with the same tool the build uses.
        QVERIFY(QFile::copy(qEnvironmentVariable("TRANZORA_SOURCE_DIR") +
                                QStringLiteral("/resources/bar.gif"),
                            folder.filePath(QStringLiteral("bar.gif"))));
        QFile junk(folder.filePath(QStringLiteral("junk.gif")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("GIF89a but not really");
        junk.close();
        QFile qrc(folder.filePath(QStringLiteral("lib.qrc")));
        QVERIFY(qrc.open(QIODevice::WriteOnly));
        qrc.write(QStringLiteral("<RCC>%1</RCC>").arg(qrcBody).toUtf8());
        qrc.close();
        const QString rcc = QStringLiteral(QT_RCC_EXECUTABLE);
        QCOMPARE(
            QProcess::execute(rcc, {QStringLiteral("-binary"), qrc.fileName(), QStringLiteral("-o"),
                                    folder.filePath(QStringLiteral("QuillorySys.DLL"))}),
            0);
    }
    AppPaths::setExecutableFolderForTesting(folder.path());
    const auto restore = qScopeGuard([] { AppPaths::setExecutableFolderForTesting(QString()); });

    QLabel image;
    QString raised;
    try {
        ShowLoading(&image, name);
    } catch (const TzError &error) {
        raised = error.message();
    }
    QCOMPARE(raised, message);
    QVERIFY(!image.movie());
}

void TestShell::skin_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<int>("attached");

    QTest::newRow("style sheet") << QByteArray("QWidget { color: #123456; }") << 1;
    QTest::newRow("missing file") << QByteArray() << 0;
    QTest::newRow("empty file") << QByteArray("") << 0;
}

void TestShell::skin()
{
    QFETCH(QByteArray, content);
    QFETCH(int, attached);

    // The skin is looked for beside the executable, whatever the current folder.
    const QString name =
        QStringLiteral("tst_shell_%1.she").arg(QTest::currentDataTag()).replace(u' ', u'_');
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QFile::remove(path);
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    const int result = SkinH_AttachEx(name.toLocal8Bit().constData(), "");
    QDir::setCurrent(previous);
    QFile::remove(path);

    QCOMPARE(result, attached);
    // The file's rules come first; the skin adds rules worked out from the palette.
    if (attached)
        QVERIFY(qApp->styleSheet().startsWith(QString::fromUtf8(content)));
    else
        QCOMPARE(qApp->styleSheet(), QString());
}

void TestShell::errorReportShowsTheErrorsOwnText()
{
    QStringList shown;
    MessageBox::setRecorder([&shown](const QString &, const QString &text) { shown << text; });

    bool afterTheError = false;
    QVERIFY(!guarded(nullptr, [&] {
        throw TzError(QStringLiteral("Unable to write to /x/Tranzora.ini"));
        afterTheError = true;
    }));
    QVERIFY(guarded(nullptr, [] {}));
    QVERIFY(!guarded(nullptr, [] { throw std::runtime_error("plain"); }));

    QVERIFY(!afterTheError);
    QCOMPARE(shown, (QStringList{QStringLiteral("Unable to write to /x/Tranzora.ini"),
                                 QStringLiteral("plain")}));
}

// Past the file size limit a write fails like one on a full disk, and the program lives on
// to report it. Tried in a child process, which the signal would end.
void TestShell::writePastTheFileSizeLimitFails()
{
#ifdef Q_OS_UNIX
    const QByteArray target = QFile::encodeName(m_dir.filePath(QStringLiteral("big")));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ignoreFileSizeLimitSignal();
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1024;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        static const char block[4096] = {};
        const ssize_t first = ::write(fd, block, sizeof block);
        const ssize_t second = ::write(fd, block, sizeof block);
        ::_exit(first == 1024 && second < 0 && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(
        !WIFSIGNALED(status),
        qPrintable(
            QStringLiteral("ended by signal %1").arg(WIFSIGNALED(status) ? WTERMSIG(status) : 0)));
    QCOMPARE(WEXITSTATUS(status), 0);
#else
    QSKIP("needs a POSIX file size limit");
#endif
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
