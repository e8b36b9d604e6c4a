#include "screens/ScreenParts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>

namespace telvane::ScreenParts {

namespace {

void scaleFont(QWidget* widget, qreal factor, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    widget->setFont(font);
}

QColor toneColor(SetupContent::Tone tone)
{
    switch (tone) {
    case SetupContent::Tone::green:
        return QColor(0x34, 0xc7, 0x59);
    case SetupContent::Tone::orange:
        return QColor(0xff, 0x95, 0x00);
    case SetupContent::Tone::secondary:
        break;
    }
    return {};
}

QIcon symbolIcon(const QString& name)
{
    return QIcon::fromTheme(name);
}

} // namespace

QHBoxLayout* title(const QString& text, const QString& symbolName, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    scaleFont(label, 1.6, QFont::DemiBold);
    if (!symbolName.isEmpty()) {
        const int size = label->fontMetrics().height();
        row->addWidget(symbol(symbolName, size, parent), 0, Qt::AlignVCenter);
    }
    row->addWidget(label, 1);
    return row;
}

QLabel* headline(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    scaleFont(label, 1.0, QFont::DemiBold);
    return label;
}

QLabel* secondary(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent, bool semibold)
{
    QLabel* label = secondary(text, parent);
    scaleFont(label, 0.85, semibold ? QFont::DemiBold : QFont::Normal);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* emphasised(const EmphasisedText& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(text.before.toHtmlEscaped() + QStringLiteral("<b>") + text.bold.toHtmlEscaped() +
                   QStringLiteral("</b>") + text.after.toHtmlEscaped());
    label->setAccessibleName(text.plain());
    return label;
}

QLabel* symbol(const QString& name, int size, QWidget* parent, const QColor& color)
{
    auto* label = new QLabel(parent);
    QPixmap pixmap = symbolIcon(name).pixmap(size, size);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    Q_UNUSED(color);
    return label;
}

QHBoxLayout* labelWithSymbol(const QString& text, const QString& symbolName, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(symbol(symbolName, 18, parent), 0, Qt::AlignTop);
    row->addWidget(secondary(text, parent), 1);
    return row;
}

QWidget* spinner(QWidget* parent)
{
    auto* progress = new QProgressBar(parent);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 10);
    progress->setAccessibleName(QStringLiteral("Working"));
    return progress;
}

QHBoxLayout* statusLine(const SetupContent::StatusLine& line, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (line.spinner)
        row->addWidget(spinner(parent), 0, Qt::AlignVCenter);
    auto* text = new QLabel(line.text, parent);
    text->setWordWrap(true);
    const QColor color = toneColor(line.tone);
    if (!line.symbol.isEmpty())
        row->addWidget(symbol(line.symbol, text->fontMetrics().height(), parent, color));
    if (color.isValid()) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, color);
        text->setPalette(palette);
    } else if (!line.spinner) {
        text->setForegroundRole(QPalette::PlaceholderText);
    }
    row->addWidget(text, 1);
    return row;
}

QString cardStyle(const QString& widgetClass)
{
    return QStringLiteral("%1 { background: palette(base); border: 1px solid palette(mid); "
                          "border-radius: 10px; text-align: left; }"
                          "%1:hover { border-color: palette(highlight); }"
                          "%1:focus { border: 2px solid palette(highlight); }")
        .arg(widgetClass);
}

} // namespace telvane::ScreenParts
