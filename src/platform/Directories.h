#pragma once

#include <QString>

// The user's base folders after the XDG Base Directory rules: the variable when it holds an
// absolute path, else its default under the home folder.
namespace telvane::Directories {

QString dataHome();   // $XDG_DATA_HOME, default ~/.local/share
QString stateHome();  // $XDG_STATE_HOME, default ~/.local/state
QString configHome(); // $XDG_CONFIG_HOME, default ~/.config

} // namespace telvane::Directories
