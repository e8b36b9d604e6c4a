#pragma once

#include <QFrame>

namespace telvane {

// A rounded rectangle behind a group of widgets: the cards, tiles and rows of the screens. Its
// fill is the palette's text colour at a low opacity, so that it reads as a faint tint on a light
// and on a dark window alike; an outline, when set, is the palette's accent (highlight) colour.
class RoundedPanel : public QFrame
{
    Q_OBJECT

public:
    explicit RoundedPanel(int radius = 12, QWidget* parent = nullptr);

    // The fill's opacity over the window, 0 to 1.
    void setFillOpacity(qreal opacity);
    void setOutlined(bool outlined);
    int radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    qreal m_fillOpacity = 0.06;
    bool m_outlined = false;
};

} // namespace telvane
