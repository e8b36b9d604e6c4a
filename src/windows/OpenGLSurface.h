#pragma once

#include <QOpenGLWidget>

namespace telvane {

// Makes `window`, before its native window exists, an OpenGL one. The toolkit chooses a
// window's surface when it makes the native window, from the widgets in it then; a hidden
// OpenGL widget is enough, and it draws nothing, since it is never shown.
inline void makeOpenGLSurface(QWidget* window)
{
    if (window->findChild<QOpenGLWidget*>(QStringLiteral("openGLSurface"),
                                          Qt::FindDirectChildrenOnly))
        return;
    auto* surface = new QOpenGLWidget(window);
    surface->setObjectName(QStringLiteral("openGLSurface"));
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface->hide();
}

} // namespace telvane
