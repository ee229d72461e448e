// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/ProgramFont.h"
#include "app/frm_Main.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QTest>

// What the first showing of the main window costs in loaded code: nothing it does not show.
class TestStartup final : public QObject
{
    Q_OBJECT
private slots:
    void firstShowingLoadsNoImagePlugin();
};

namespace {

// The image-format plugins mapped into this process.
QStringList loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(/proc/self/maps unreadable)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at >= 0 && !found.contains(QString::fromLocal8Bit(line.mid(at))))
            found << QString::fromLocal8Bit(line.mid(at));
    }
    return found;
}

} // namespace

// Qt guesses an image file's format by asking every image-format plugin, which loads them all
// (with libtiff, libwebp, libmng…). The window's pictures are PNG, which Qt reads itself: a
// window with the skin, its radio marks and its tool button icons needs no plugin.
void TestStartup::firstShowingLoadsNoImagePlugin()
{
    ProgramFolder dir({QStringLiteral("QuillorySys.DLL"), QStringLiteral("Languages"),
                       QStringLiteral("aero.she")});
    QVERIFY(dir.isValid());
    QVERIFY(loadedImagePlugins().isEmpty());
    setUpProgramFont();
    TfrmMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!qApp->styleSheet().isEmpty()); // the skin is on
    QVERIFY(window.findChild<QRadioButton *>(QStringLiteral("rbEngToChn"))->isChecked());
    window.grab(); // paints every control, marks and icons too
    const QStringList plugins = loadedImagePlugins();
    QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(u'\n')));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
