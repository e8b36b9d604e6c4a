#pragma once

#include "app/MenuModel.h"

#include <QString>

namespace telvane {

// What the tray icon tells at a glance, as a pure function of what the menu reads.
struct TrayLook
{
    // On the air: filled; starting: the same shape, dimmed; stopped or not set up: outlined.
    enum class Shape { onAir, starting, off };

    Shape shape = Shape::off;
    // Needs the user: the server gave up, or the video folder is offline.
    bool attention = false;
    QString toolTip;

    // The icon's name in the icon theme, "telvane-tray-on-air-symbolic" and the like.
    QString iconName() const;

    static TrayLook compute(const MenuModel::State& state);

    friend bool operator==(const TrayLook&, const TrayLook&) = default;
};

} // namespace telvane
