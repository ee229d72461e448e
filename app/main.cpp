// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/Icons.h"
#include "app/base/ProcessSetup.h"
#include "app/core/Maker.h"
#include "app/frm_Main.h"

#include <functional>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QTimer>
#include <utility>

namespace {

// Runs `then` once, as soon as the event loop is back after the window's first paint.
void afterFirstPaint(QWidget &window, std::function<void()> then)
{
    class Watcher final : public QObject
    {
    public:
        Watcher(QObject *parent, std::function<void()> then)
            : QObject(parent), m_then(std::move(then))
        {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && m_then) {
                QTimer::singleShot(0, parent(), std::exchange(m_then, nullptr));
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> m_then;
    };
    window.installEventFilter(new Watcher(&window, std::move(then)));
}

} // namespace

int main(int argc, char *argv[])
{
    ignoreFileSizeLimitSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tranzora"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(Maker::StartTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(Maker::Version));
    QApplication::setDesktopFileName(QString::fromLatin1(Maker::DesktopId));
    // Where Tahoma is missing, a face of close width with full Vietnamese coverage keeps the
    // captions inside their fixed-size controls.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                          QStringLiteral("DejaVu Sans")});
    // The windows set this face themselves, but a caption given a font of its own in a form
    // (the bold direction labels) and every popup take the family from the application.
    // Left at the system's, it showed a second face and cost two more font loads at start-up.
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));

    TfrmMain window;
    window.show();
    // Title bar and task bar sizes. The 128 and 256 px renditions are left out: decoding
    // them and handing them to the window system cost about a tenth of the start-up's
    // instructions. The icon follows the window's first paint, so it never delays it.
    afterFirstPaint(window, [] { QApplication::setWindowIcon(loadIcon("tranzora", {48, 64})); });
    return QApplication::exec();
}
