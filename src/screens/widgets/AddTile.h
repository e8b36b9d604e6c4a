#pragma once

#include <QAbstractButton>

class QLabel;

namespace telvane {

class CaptionLabel;

// A large button for a source not yet set up: a symbol beside a title and a wrapping detail line,
// on a tinted rounded tile outlined in the accent colour. The whole tile is the click target; its
// accessible name is the title and its description the detail.
class AddTile : public QAbstractButton
{
    Q_OBJECT

public:
    AddTile(const QString& icon, const QString& title, const QString& detail,
            QWidget* parent = nullptr);

    QString title() const { return text(); }
    QString detail() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateIcon();

    QString m_symbol;
    QLabel* m_icon;
    QLabel* m_title;
    CaptionLabel* m_detail;
};

} // namespace telvane
