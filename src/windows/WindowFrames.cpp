#include "windows/WindowFrames.h"

#include "settings/Preferences.h"
#include "windows/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace telvane {

namespace {

// A burst of moves while the user drags becomes one save once the window rests.
class FrameSaver : public QObject
{
public:
    FrameSaver(QWidget* window, const QString& key, int delayMs)
        : QObject(window), m_window(window), m_key(key)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(delayMs);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { WindowFrames::saveFrame(m_window, m_key); });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (watched == m_window && m_window->isVisible())
                m_timer.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    QString m_key;
    QTimer m_timer;
};

} // namespace

void WindowFrames::saveOnChange(QWidget* window, const QString& key, int delayMs)
{
    new FrameSaver(window, key, delayMs);
}

void WindowFrames::placeWindow(QWidget* window, const QSize& contentSize, const QString& key)
{
    window->resize(contentSize);
    if (const QScreen* screen =
            window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, contentSize,
                                                screen->availableGeometry()));
    const QByteArray saved = Preferences::openStore().value(key).toByteArray();
    if (!saved.isEmpty()) {
        window->restoreGeometry(saved);
        // A window closed while a video filled the screen opens again at its frame.
        window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    }
    ScreenFit::fit(window);
}

void WindowFrames::saveFrame(const QWidget* window, const QString& key)
{
    QSettings store = Preferences::openStore();
    store.setValue(key, window->saveGeometry());
}

} // namespace telvane
