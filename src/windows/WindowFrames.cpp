#include "windows/WindowFrames.h"

#include "platform/DesktopSession.h"
#include "settings/Preferences.h"
#include "windows/ScreenFit.h"

#include <QDataStream>
#include <QIODevice>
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
    // The window is the parent, so the saver and its timer end with it and m_window cannot dangle.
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
            // Starting a running timer restarts it: with a delay of 500 ms, moves at 0, 200 and
            // 400 ms give one save at 900 ms. Changes made while the window is hidden are not
            // saved.
            if (watched == m_window && m_window->isVisible())
                m_timer.start();
            break;
        default:
            break;
        }
        // The event is only observed; the base class returns false, so the window still handles
        // it.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    QString m_key;
    QTimer m_timer;
};

// The rectangles of a saved frame (the toolkit's format 3: the frame, the normal frame and the
// window's own geometry, with the state and the screen between them), as offsets in its bytes.
constexpr int kRectsOffsets[] = {8, 24, 50};
constexpr int kSavedFrameSize = 66;

QList<QRect> rectsOf(const QByteArray& frame)
{
    QList<QRect> rects;
    QDataStream stream(frame);
    quint32 magic = 0;
    quint16 major = 0;
    stream >> magic >> major;
    if (frame.size() < kSavedFrameSize || magic != 0x1D9D0CB || major != 3)
        return rects;
    for (const int offset : kRectsOffsets) {
        stream.device()->seek(offset);
        qint32 left = 0, top = 0, right = 0, bottom = 0;
        stream >> left >> top >> right >> bottom;
        rects << QRect(QPoint(left, top), QPoint(right, bottom));
    }
    return rects;
}

// A Wayland client never learns where its window is, and would save 0,0: the size and the state
// are taken from `current`, the places from `earlier`, the last frame saved in an X11 session.
// With none, the window's places are centred on its screen.
QByteArray keepingPlaces(QByteArray current, const QByteArray& earlier, const QRect& screen)
{
    const QList<QRect> now = rectsOf(current);
    if (now.isEmpty())
        return current;
    QList<QRect> before = rectsOf(earlier);
    if (before.isEmpty()) {
        const QPoint centred = screen.center() - now.at(0).center() + now.at(0).topLeft();
        for (const QRect& rect : now)
            before << rect.translated(centred - now.at(0).topLeft());
    }
    QDataStream stream(&current, QIODevice::ReadWrite);
    for (int i = 0; i < now.size(); ++i) {
        const QRect placed(before.at(i).topLeft(), now.at(i).size());
        stream.device()->seek(kRectsOffsets[i]);
        stream << qint32(placed.left()) << qint32(placed.top()) << qint32(placed.right())
               << qint32(placed.bottom());
    }
    return current;
}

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
    QByteArray frame = window->saveGeometry();
    if (DesktopSession::isWayland()) {
        const QScreen* screen =
            window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        frame = keepingPlaces(frame, store.value(key).toByteArray(),
                              screen ? screen->availableGeometry() : QRect());
    }
    store.setValue(key, frame);
}

} // namespace telvane
