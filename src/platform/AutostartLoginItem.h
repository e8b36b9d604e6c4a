#pragma once

#include "platform/LoginItem.h"

namespace telvane {

// The XDG autostart entry $XDG_CONFIG_HOME/autostart/telvane-server.desktop, which the session
// runs at login with "--autostart". The entry is written by hand: QSettings would escape and
// reorder it beyond what the Desktop Entry format allows.
class AutostartLoginItem : public LoginItem
{
public:
    // `executable` is the absolute path started at login, by default the running program;
    // `configHome` defaults to the XDG config home.
    explicit AutostartLoginItem(QString executable = {}, QString configHome = {});

    QString entryPath() const { return m_entryPath; }

    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool enabled) override;

    // The Exec value starting `executable` with "--autostart", quoted and escaped as the Desktop
    // Entry format requires.
    static QString execLine(const QString& executable);

private:
    QString m_executable;
    QString m_entryPath;
};

} // namespace telvane
