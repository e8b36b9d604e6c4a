#pragma once

#include <QString>

namespace telvane {

// A button's, a menu item's or a tab's text shown as it is: there an "&" marks the next letter as
// the mnemonic and vanishes, so a name such as "Tom & Jerry" has its ampersands doubled.
inline QString literalLabel(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace telvane
