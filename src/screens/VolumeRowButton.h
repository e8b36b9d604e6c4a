#pragma once

#include <QAbstractButton>

class QLabel;

namespace telvane {

// One volume of the setup wizard's picker: the whole rounded card is the button, with the
// volume's symbol, its name over its detail, and a chevron. Its accessible name is the volume's
// name and its description the detail.
class VolumeRowButton : public QAbstractButton
{
    Q_OBJECT

public:
    VolumeRowButton(const QString& symbol, const QString& name, const QString& detail,
                    QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace telvane
