/*
 * Reduces the menu's state to a shape, an attention mark and a tool tip, and derives the icon's
 * name from the first two.
 */
#include "app/TrayLook.h"

namespace telvane {

// Off with attention gives "telvane-tray-off-attention-symbolic". TrayIconView uses the name for
// the theme and for the bundled file, so both must change with it.
QString TrayLook::iconName() const
{
    QString name = QStringLiteral("telvane-tray-");
    switch (shape) {
    case Shape::onAir:
        name += QStringLiteral("on-air");
        break;
    case Shape::starting:
        name += QStringLiteral("starting");
        break;
    case Shape::off:
        name += QStringLiteral("off");
        break;
    }
    if (attention)
        name += QStringLiteral("-attention");
    return name + QStringLiteral("-symbolic");
}

TrayLook TrayLook::compute(const MenuModel::State& state)
{
    TrayLook look;
    switch (state.server) {
    case MenuModel::Server::running:
        look.shape = Shape::onAir;
        break;
    case MenuModel::Server::starting:
        look.shape = Shape::starting;
        break;
    case MenuModel::Server::stopped:
    case MenuModel::Server::failed:
        look.shape = Shape::off;
        break;
    }
    const QString offline = MenuModel::offlineText(state);
    // Attention separates failed from stopped, which share a shape, and also marks a running
    // server whose folder is offline.
    look.attention = state.server == MenuModel::Server::failed || !offline.isEmpty();
    look.toolTip = QStringLiteral("Telvane Server\n") + MenuModel::statusText(state);
    if (!offline.isEmpty())
        look.toolTip += QLatin1Char('\n') + offline;
    return look;
}

} // namespace telvane
