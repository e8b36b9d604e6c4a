#pragma once

#include "support/DBusMock.h"
#include "support/TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QStringList>
#include <memory>

// A panel's StatusNotifier host on the test's session bus, and what a panel reads of the items
// registered with it: their properties, their tool tips and their menus, as dbusmenu gives them.
namespace telvane::test {

inline const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
inline const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");

inline QVariantMap itemProperties(const QString& service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call.setArguments({kItem});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst().value<QDBusArgument>());
}

// IconPixmap is a(iiay): one ARGB32 image per size.
struct Pixmap
{
    int width = 0;
    int height = 0;
    QByteArray data;
};

// An a(iiay) where `argument` stands.
inline QList<Pixmap> readPixmaps(const QDBusArgument& argument)
{
    QList<Pixmap> result;
    argument.beginArray();
    while (!argument.atEnd()) {
        Pixmap pixmap;
        argument.beginStructure();
        argument >> pixmap.width >> pixmap.height >> pixmap.data;
        argument.endStructure();
        result << pixmap;
    }
    argument.endArray();
    return result;
}

inline QList<Pixmap> pixmaps(const QVariant& value)
{
    return readPixmaps(value.value<QDBusArgument>());
}

// ToolTip is (sa(iiay)ss): an icon name, pixmaps, a title and a description.
inline QString toolTipText(const QVariant& value)
{
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString iconName;
    QString title;
    QString description;
    argument.beginStructure();
    argument >> iconName;
    readPixmaps(argument);
    argument >> title >> description;
    argument.endStructure();
    return title + QLatin1Char('|') + description;
}

inline bool hasVisiblePixel(const Pixmap& pixmap)
{
    for (qsizetype i = 0; i < pixmap.data.size(); i += 4)
        if (pixmap.data.at(i) != 0)
            return true;
    return false;
}

// The labels of a dbusmenu layout node (ia{sv}av) and of everything under it, with their ids.
inline void collectLabels(const QDBusArgument& node, QStringList* labels, QMap<QString, int>* ids)
{
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    if (properties.contains(QStringLiteral("label"))) {
        *labels << properties.value(QStringLiteral("label")).toString();
        if (ids)
            ids->insert(labels->last(), id);
    }
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        collectLabels(child.variant().value<QDBusArgument>(), labels, ids);
    }
    node.endArray();
    node.endStructure();
}

inline QStringList menuLabels(const QString& service, const QString& path,
                              QMap<QString, int>* ids = nullptr)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    call.setArguments({0, -1, QStringList{}});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    QStringList labels;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        collectLabels(reply.arguments().at(1).value<QDBusArgument>(), &labels, ids);
    return labels;
}

// A panel's StatusNotifier watcher with a host registered.
inline std::unique_ptr<DBusMock> startWatcher()
{
    auto watcher = DBusMock::startObject(DBusMock::Bus::Session, kWatcher, kWatcherPath, kWatcher);
    if (!watcher ||
        !watcher->addMethod(kWatcherPath, kWatcher, QStringLiteral("RegisterStatusNotifierItem"),
                            QStringLiteral("s"), {}, {}))
        return nullptr;
    const QDBusMessage added = watcher->control(
        kWatcherPath, QStringLiteral("AddProperties"),
        {kWatcher, QVariantMap{{QStringLiteral("IsStatusNotifierHostRegistered"), true},
                               {QStringLiteral("ProtocolVersion"), 0},
                               {QStringLiteral("RegisteredStatusNotifierItems"), QStringList{}}}});
    if (added.type() != QDBusMessage::ReplyMessage)
        return nullptr;
    return watcher;
}

// The service name of the first item registered with `watcher`, once there is one.
inline QString registeredItem(DBusMock& watcher, int timeoutMs = 15000)
{
    QString service;
    waitUntil(
        [&] {
            const QList<QVariantList> calls =
                watcher.callsOf(kWatcherPath, QStringLiteral("RegisterStatusNotifierItem"));
            if (!calls.isEmpty())
                service = calls.first().value(0).toString();
            return !service.isEmpty();
        },
        timeoutMs);
    return service;
}

// Clicks the entry `label` of the item's menu, as a panel does; false when there is none.
inline bool clickMenuEntry(const QString& service, const QString& label)
{
    const QString menuPath =
        itemProperties(service).value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    QMap<QString, int> ids;
    menuLabels(service, menuPath, &ids);
    if (!ids.contains(label))
        return false;
    QDBusMessage click = QDBusMessage::createMethodCall(
        service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    click.setArguments(
        {ids.value(label), QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    return QDBusConnection::sessionBus().call(click, QDBus::Block, 5000).type() ==
           QDBusMessage::ReplyMessage;
}

} // namespace telvane::test
