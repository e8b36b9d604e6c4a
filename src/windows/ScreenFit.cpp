#include "windows/ScreenFit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace telvane {

namespace {

// The window manager tells the size of its decorations only once it has framed the window, a
// moment after it is shown: fit the window again as soon as they are known, then stop watching
// so that the user may move it where they like.
class FitWhenFramed : public QObject
{
public:
    explicit FitWhenFramed(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(kName);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            m_shown.start();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::UpdateRequest:
            if (watched == m_window && m_shown.isValid())
                check();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        const QWindow* handle = m_window->windowHandle();
        // A window manager that draws no decorations never reports any: give up after a while.
        const bool framed = handle && !handle->frameMargins().isNull();
        if (!framed && m_shown.elapsed() < kWaitMs)
            return;
        m_window->removeEventFilter(this);
        deleteLater();
        if (framed)
            ScreenFit::fit(m_window);
    }

public:
    static constexpr const char* kName = "telvane-fit-when-framed";

private:
    static constexpr qint64 kWaitMs = 3000;
    QWidget* m_window;
    QElapsedTimer m_shown;
};

} // namespace

QRect ScreenFit::clamp(const QRect& frame, const QRect& available)
{
    const QSize size = frame.size().boundedTo(available.size());
    const int x =
        qBound(available.left(), frame.left(), available.left() + available.width() - size.width());
    const int y =
        qBound(available.top(), frame.top(), available.top() + available.height() - size.height());
    return {QPoint(x, y), size};
}

void ScreenFit::fit(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QWindow* handle = window->windowHandle();
    const QMargins decorations = handle ? handle->frameMargins() : QMargins();
    const QSize decorationSize(decorations.left() + decorations.right(),
                               decorations.top() + decorations.bottom());
    window->setMinimumSize(window->minimumSize().boundedTo(available.size() - decorationSize));

    const QRect frame = window->geometry() + decorations;
    const QRect fitted = clamp(frame, available);
    if (fitted != frame) {
        // A move places the frame, so the title bar lands inside even before its size is known.
        window->resize(fitted.size() - decorationSize);
        window->move(fitted.topLeft());
    }
    if (decorations.isNull() && !window->isVisible() &&
        !window->findChild<QObject*>(QLatin1String(FitWhenFramed::kName),
                                     Qt::FindDirectChildrenOnly))
        new FitWhenFramed(window);
}

} // namespace telvane
