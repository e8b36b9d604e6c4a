#pragma once

#include <QColor>
#include <QWidget>

namespace telvane {

// A filled circle, 9 pixels across by default, in one colour: the server's status beside its
// status text. It carries no text of its own; the text beside it is what a screen reader reads.
class StatusDot : public QWidget
{
    Q_OBJECT

public:
    explicit StatusDot(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void setDiameter(int diameter);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_diameter = 9;
};

} // namespace telvane
