#pragma once

#include <QColor>
#include <QLabel>

namespace telvane {

// A label for the screens' secondary texts: smaller than the body text (caption or callout size,
// or the body size) and in the palette's secondary colour unless given a meaning colour. It wraps
// onto as many lines as it needs unless told to stay on one.
class CaptionLabel : public QLabel
{
    Q_OBJECT

public:
    enum class Size { caption, callout, body };

    explicit CaptionLabel(const QString& text = {}, Size size = Size::caption,
                          QWidget* parent = nullptr);

    // A fixed colour (a status colour); an invalid colour goes back to the secondary colour.
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // A wrapping caption prefers its text on one line and wraps only when it gets less room.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    QColor m_color;
    bool m_applying = false;
};

} // namespace telvane
