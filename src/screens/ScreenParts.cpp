/*
 * Builds the text, symbol, status and button pieces that pages are put together from, as free
 * functions that share no state between calls. Larger pieces reuse the smaller ones: a status line
 * is a spinner, a symbol and a caption label in one row. Widgets are created under the caller's
 * parent, which owns them; a returned row layout has no parent yet, so the caller must add it to a
 * layout of its own. Symbols take their size from the font of the label they stand beside, so that
 * label is made and styled first.
 */
#include "screens/ScreenParts.h"

#include "screens/widgets/ButtonRole.h"
#include "screens/widgets/CaptionLabel.h"
#include "screens/widgets/LiteralLabel.h"
#include "screens/widgets/RoundedPanel.h"
#include "screens/widgets/StatusColors.h"
#include "screens/widgets/SymbolIcons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace telvane::ScreenParts {

namespace {

// Multiplies the widget's present size, so 10 pt at 1.6 becomes 16 pt and a second call would
// enlarge it again; the weight is replaced. The font must be sized in points, since one sized in
// pixels reports -1 as its point size.
void scaleFont(QWidget* widget, qreal factor, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    widget->setFont(font);
}

// A symbol that draws itself again when the theme changes, in its fixed colour or the text's.
class SymbolLabel : public QLabel
{
public:
    SymbolLabel(QString name, int size, QColor color, QWidget* parent)
        : QLabel(parent), m_name(std::move(name)), m_size(size), m_color(color)
    {
        setFixedSize(size, size);
        draw();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        // The pixmap holds the colour it was drawn with, so it has to be drawn again when the
        // palette changes. A new parent counts too, because the label inherits its palette from
        // there.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            draw();
    }

private:
    void draw()
    {
        // An invalid colour is the sign for "use the text's colour", read from the palette at each
        // drawing.
        const QIcon icon = m_color.isValid()
                               ? SymbolIcons::tintedIcon(m_name, m_color)
                               : SymbolIcons::icon(m_name, palette().color(QPalette::WindowText));
        setPixmap(icon.pixmap(m_size, m_size));
    }

    QString m_name;
    int m_size;
    QColor m_color;
};

} // namespace

QHBoxLayout* title(const QString& text, const QString& symbolName, QWidget* parent, bool bold)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The font is enlarged before the symbol is made: the symbol's size comes from the label's
    // font metrics and would otherwise match the small text.
    scaleFont(label, 1.6, bold ? QFont::Bold : QFont::DemiBold);
    if (!symbolName.isEmpty())
        row->addWidget(symbol(symbolName, label->fontMetrics().height(), parent), 0,
                       Qt::AlignVCenter);
    row->addWidget(label, 1);
    return row;
}

QLabel* headline(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    scaleFont(label, 1.0, QFont::DemiBold);
    return label;
}

CaptionLabel* secondary(const QString& text, QWidget* parent)
{
    return new CaptionLabel(text, CaptionLabel::Size::body, parent);
}

CaptionLabel* caption(const QString& text, QWidget* parent, bool semibold)
{
    auto* label = new CaptionLabel(text, CaptionLabel::Size::caption, parent);
    if (semibold) {
        // Starts from the label's own font, so that the caption size stays and just the weight
        // changes.
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* emphasised(const EmphasisedText& text, QWidget* parent, bool secondary)
{
    // A caption label in the body size keeps the secondary colour across a change of theme.
    QLabel* label =
        secondary ? new CaptionLabel({}, CaptionLabel::Size::body, parent) : new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // The escaping happens part by part, before the tags are joined on: a bold part "A&B" goes in
    // as "A&amp;B" and reads as "A&B", while the tags around it still work.
    label->setText(text.before.toHtmlEscaped() + QStringLiteral("<b>") + text.bold.toHtmlEscaped() +
                   QStringLiteral("</b>") + text.after.toHtmlEscaped());
    label->setAccessibleName(text.plain());
    return label;
}

QLabel* symbol(const QString& name, int size, QWidget* parent, const QColor& color)
{
    return new SymbolLabel(name, size, color, parent);
}

QHBoxLayout* labelWithSymbol(const QString& text, const QString& symbolName, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    CaptionLabel* label = secondary(text, parent);
    // Four pixels above the text height, so text 16 high gets a symbol of 20. Aligned to the top,
    // it stays beside the first line when the text wraps.
    row->addWidget(symbol(symbolName, label->fontMetrics().height() + 4, parent,
                          StatusColors::secondary(parent->palette())),
                   0, Qt::AlignTop);
    row->addWidget(label, 1);
    return row;
}

QWidget* spinner(QWidget* parent)
{
    auto* progress = new QProgressBar(parent);
    // A range from 0 to 0 puts the bar in its busy state, which moves without showing a share of
    // work done.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 10);
    progress->setAccessibleName(QCoreApplication::translate("ScreenParts", "In progress"));
    return progress;
}

QColor toneColor(SetupContent::Tone tone, const QPalette& palette)
{
    switch (tone) {
    case SetupContent::Tone::green:
        return StatusColors::green(palette);
    case SetupContent::Tone::orange:
        return StatusColors::orange(palette);
    case SetupContent::Tone::secondary:
        break;
    }
    // The secondary tone ends here with an invalid colour, which statusLine reads as "no colour of
    // its own".
    return {};
}

QHBoxLayout* statusLine(const SetupContent::StatusLine& line, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (line.spinner)
        row->addWidget(spinner(parent), 0, Qt::AlignVCenter);
    auto* text = new CaptionLabel(line.text, CaptionLabel::Size::body, parent);
    // A valid tone colours both text and symbol. Without one, the text keeps the caption's colour
    // unless a spinner is shown, and the symbol falls back to the secondary colour.
    const QColor color = toneColor(line.tone, parent->palette());
    // Starting reads in the text's own colour beside its spinner.
    if (color.isValid())
        text->setColor(color);
    else if (line.spinner)
        text->setColor(parent->palette().color(QPalette::WindowText));
    if (!line.symbol.isEmpty())
        row->addWidget(symbol(line.symbol, text->fontMetrics().height() + 2, parent,
                              color.isValid() ? color : StatusColors::secondary(parent->palette())),
                       0, Qt::AlignVCenter);
    row->addWidget(text, 1);
    return row;
}

RoundedPanel* group(QWidget* parent)
{
    return new RoundedPanel(10, parent);
}

QPushButton* button(const QString& label, bool isDefault, QWidget* parent)
{
    // The labels carry names of folders and drives: an "&" in them is shown, not a mnemonic.
    auto* button = new QPushButton(literalLabel(label), parent);
    if (isDefault) {
        button->setDefault(true);
        applyButtonRole(button, ButtonRole::prominent);
    }
    return button;
}

} // namespace telvane::ScreenParts
