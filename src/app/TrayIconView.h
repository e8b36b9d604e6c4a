#pragma once

#include "app/TrayLook.h"

#include <QColor>
#include <QIcon>
#include <QObject>

class QSystemTrayIcon;

namespace telvane {

class AppSettings;
class Station;

// Keeps the tray icon's picture and tool tip on the station's state, redrawn on every change of
// what the menu reads, like the menu itself. Until it follows the server, it shows one that has
// not started: the icon can go up before the server is made.
class TrayIconView : public QObject
{
    Q_OBJECT

public:
    // `namedIcons`: the tray is a StatusNotifier host, which looks the icon up by its name in
    // the icon theme when it has it, and recolours it for its panel.
    TrayIconView(QSystemTrayIcon& tray, AppSettings& settings, bool namedIcons,
                 QObject* parent = nullptr);

    // From now on the icon shows `server`; once.
    void follow(Station& server);

    TrayLook look() const { return m_look; }

    // The bundled icon for `look`, drawn in `foreground` at the sizes trays ask for.
    static QIcon drawnIcon(const TrayLook& look, const QColor& foreground);
    // With `named`, the icon by its name where the package installed it (see NamedTrayIcon.h);
    // else the drawn one in the palette's text colour, so that it reads on a light panel as on a
    // dark one.
    static QIcon iconFor(const TrayLook& look, bool named);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();

    QSystemTrayIcon& m_tray;
    AppSettings& m_settings;
    Station* m_server = nullptr;
    bool m_namedIcons;
    TrayLook m_look;
    bool m_drawn = false;
};

} // namespace telvane
