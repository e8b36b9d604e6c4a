#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

namespace telvane {

// The screens name their icons by system symbol names ("folder.fill", "globe", …). This is the one
// table from those names to freedesktop icon names, each with a drawing of its own bundled in the
// application, so that a desktop without an icon theme (or a theme without that icon) still shows
// one.
namespace SymbolIcons {

struct Entry
{
    QString symbol;
    // The freedesktop icon name looked up in the desktop's theme.
    QString themeName;
    // The bundled drawing: a Qt resource path to a one-colour SVG.
    QString fallback;
};

// Every symbol the screens use, in no particular order.
const QList<Entry>& table();
// The entry for `symbol`; an unknown name gives an entry with empty fields.
Entry entry(const QString& symbol);

// The theme's icon for `symbol`, or the bundled drawing in `colour` when the theme has none. Pass
// the colour of the text the icon stands beside (for example palette().color(QPalette::Text)).
QIcon icon(const QString& symbol, const QColor& colour);
// The symbol as a silhouette in `colour`, theme or bundled alike: for icons whose colour carries
// meaning (a green check, an orange warning), which a full-colour theme icon would lose.
QIcon tintedIcon(const QString& symbol, const QColor& colour);
// The bundled drawing in `colour`, never the theme's: what a desktop without a theme shows.
QIcon bundledIcon(const QString& symbol, const QColor& colour);

} // namespace SymbolIcons

} // namespace telvane
