#pragma once

#include "screens/SetupContent.h"

#include <QColor>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace telvane {

class CaptionLabel;
class RoundedPanel;

// The text styles and small pieces the setup and web server pages are drawn from, on the shared
// screen widgets, so that both pages read alike and follow the desktop theme.
namespace ScreenParts {

// Large, semibold or bold, with the symbol before it when one is named.
QHBoxLayout* title(const QString& text, const QString& symbolName, QWidget* parent,
                   bool bold = false);
QLabel* headline(const QString& text, QWidget* parent);
// Wrapped text in the secondary colour.
CaptionLabel* secondary(const QString& text, QWidget* parent);
// Small text in the secondary colour; `semibold` for the line above a title.
CaptionLabel* caption(const QString& text, QWidget* parent, bool semibold = false);
// The line with its bold part; its parts are escaped, so a name is never read as markup. In the
// secondary colour or the text's own.
QLabel* emphasised(const EmphasisedText& text, QWidget* parent, bool secondary = false);
// A symbol at `size` pixels: in `color` when given (a colour that carries meaning), else in the
// colour of the text beside it. It follows a change of theme.
QLabel* symbol(const QString& name, int size, QWidget* parent, const QColor& color = {});
// Secondary text after a symbol.
QHBoxLayout* labelWithSymbol(const QString& text, const QString& symbolName, QWidget* parent);
// A small spinning progress indicator.
QWidget* spinner(QWidget* parent);
QHBoxLayout* statusLine(const SetupContent::StatusLine& line, QWidget* parent);
QColor toneColor(SetupContent::Tone tone, const QPalette& palette);
// The rounded group behind a form's rows.
RoundedPanel* group(QWidget* parent);
// A button of a page's button row; the default one (Return) is drawn prominent.
QPushButton* button(const QString& label, bool isDefault, QWidget* parent);

} // namespace ScreenParts

} // namespace telvane
