/*
 * Supplies a QIcon whose engine answers with a theme name at once and puts off drawing until a
 * picture or size is requested. Each such request goes through drawn(), which runs the callback
 * the first time and keeps the resulting icon for later ones.
 */
#include "app/NamedTrayIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QStandardPaths>
#include <memory>
#include <optional>

namespace telvane {

namespace {

class NamedIconEngine final : public QIconEngine
{
public:
    NamedIconEngine(QString name, std::function<QIcon()> draw)
        : m_name(std::move(name)), m_pictures(std::make_shared<Pictures>(std::move(draw)))
    {}

    // Copies the pointer, not the pictures, so a clone made before the first drawing benefits from
    // it too.
    QIconEngine* clone() const override { return new NamedIconEngine(*this); }
    QString key() const override { return QStringLiteral("TelvaneNamedTrayIcon"); }
    QString iconName() override { return m_name; }
    // Answered without drawing, so the icon counts as present even if the callback were to return
    // an empty one.
    bool isNull() override { return false; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return drawn().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().availableSizes(mode, state);
    }

private:
    // Shared by the copies the toolkit makes, so that the pictures are drawn once.
    struct Pictures
    {
        explicit Pictures(std::function<QIcon()> draw) : draw(std::move(draw)) {}
        std::function<QIcon()> draw;
        std::optional<QIcon> icon;
    };

    // The callback must not be empty, since the first request calls it unchecked.
    QIcon drawn()
    {
        if (!m_pictures->icon)
            m_pictures->icon = m_pictures->draw();
        return *m_pictures->icon;
    }

    QString m_name;
    std::shared_ptr<Pictures> m_pictures;
};

} // namespace

// Looks for the scalable SVG only; locate() returns an empty path when no data folder has it.
bool trayIconInstalled(const QString& name)
{
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("icons/hicolor/scalable/status/%1.svg").arg(name))
                .isEmpty();
}

QIcon namedTrayIcon(const QString& name, std::function<QIcon()> draw)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new NamedIconEngine(name, std::move(draw)));
}

} // namespace telvane
