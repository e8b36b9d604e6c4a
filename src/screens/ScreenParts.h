#pragma once

#include "screens/SetupContent.h"

#include <QColor>
#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace telvane {

// The text styles and small pieces the setup and web server pages are drawn from, so that both
// read alike. Colours come from the palette, except the ones that carry meaning.
namespace ScreenParts {

// Large semibold, with the symbol before it when one is named.
QHBoxLayout* title(const QString& text, const QString& symbolName, QWidget* parent);
QLabel* headline(const QString& text, QWidget* parent);
// Wrapped text in the secondary colour.
QLabel* secondary(const QString& text, QWidget* parent);
// Small text in the secondary colour; `semibold` for the line above a title.
QLabel* caption(const QString& text, QWidget* parent, bool semibold = false);
// The line with its bold part; its parts are escaped, so a name is never read as markup.
QLabel* emphasised(const EmphasisedText& text, QWidget* parent);
// A symbol drawn at `size` pixels, tinted when `color` is valid.
QLabel* symbol(const QString& name, int size, QWidget* parent, const QColor& color = {});
// Secondary text after a symbol.
QHBoxLayout* labelWithSymbol(const QString& text, const QString& symbolName, QWidget* parent);
// A small spinning progress indicator.
QWidget* spinner(QWidget* parent);
QHBoxLayout* statusLine(const SetupContent::StatusLine& line, QWidget* parent);
// The rounded card look, for a widget of the given class: its fill and frame from the palette.
QString cardStyle(const QString& widgetClass);

} // namespace ScreenParts

} // namespace telvane
