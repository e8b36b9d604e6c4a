/*
 * Starts mocked inhibitor services for the keep-awake tests and reads back what was asked of them.
 * A test calls the start functions for the services it wants before the code under test makes its
 * requests; a service left out stays a null pointer, which the query functions answer with an
 * empty list. The GNOME and PowerManagement mocks run short Python snippets and are examined
 * through their call logs, while logind is asked over the bus for the locks it holds at that
 * moment.
 */
#pragma once

// Mocks of the three inhibitors a desktop may offer, on the test's private buses: the GNOME
// session manager and the PowerManagement service on the session bus, logind on the system bus.
#include "support/DBusMock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <memory>

namespace telvane::test {

const QString kReason = QStringLiteral("Telvane Server is serving channels");
const QString kGnomePath = QStringLiteral("/org/gnome/SessionManager");
const QString kPmPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");

// A slow reply still grants the request, only 0.4 seconds later.
enum class Reply { grant, refuse, slow };

// One entry of logind's ListInhibitors reply, without the uid and pid that come with it.
struct Inhibitor
{
    QString what, who, why, mode;
};

// Each inhibitor is present or not, and may refuse or answer late.
class Inhibitors
{
public:
    std::unique_ptr<DBusMock> gnome;
    std::unique_ptr<DBusMock> pm;
    std::unique_ptr<DBusMock> logind;

    // Builds the Python body that the mock runs for Inhibit. The cookie is wrapped in UInt32 to
    // fit the declared return signature "u"; with grant and 41 the result is "ret =
    // dbus.UInt32(41)".
    static QString inhibitCode(Reply reply, int cookie)
    {
        switch (reply) {
        case Reply::refuse:
            return QStringLiteral("raise dbus.exceptions.DBusException('not now', "
                                  "name='org.freedesktop.DBus.Error.AccessDenied')");
        case Reply::slow:
            return QStringLiteral("import time; time.sleep(0.4); ret = dbus.UInt32(%1)")
                .arg(cookie);
        case Reply::grant:
            break;
        }
        return QStringLiteral("ret = dbus.UInt32(%1)").arg(cookie);
    }

    // False when the mock did not start or a method could not be added. The cookie 41 differs from
    // PowerManagement's 77, so a release shows whose grant it gives back.
    bool startGnome(Reply reply = Reply::grant)
    {
        gnome = DBusMock::startObject(DBusMock::Bus::Session,
                                      QStringLiteral("org.gnome.SessionManager"), kGnomePath,
                                      QStringLiteral("org.gnome.SessionManager"));
        return gnome &&
               gnome->addMethod(kGnomePath, {}, QStringLiteral("Inhibit"), QStringLiteral("susu"),
                                QStringLiteral("u"), inhibitCode(reply, 41)) &&
               gnome->addMethod(kGnomePath, {}, QStringLiteral("Uninhibit"), QStringLiteral("u"),
                                {}, {});
    }
    bool startPowerManagement(Reply reply = Reply::grant)
    {
        pm = DBusMock::startObject(DBusMock::Bus::Session,
                                   QStringLiteral("org.freedesktop.PowerManagement"), kPmPath,
                                   QStringLiteral("org.freedesktop.PowerManagement.Inhibit"));
        // The release is spelled UnInhibit here but Uninhibit at GNOME. D-Bus member names are
        // case-sensitive, so queries of the call log must keep the difference.
        return pm &&
               pm->addMethod(kPmPath, {}, QStringLiteral("Inhibit"), QStringLiteral("ss"),
                             QStringLiteral("u"), inhibitCode(reply, 77)) &&
               pm->addMethod(kPmPath, {}, QStringLiteral("UnInhibit"), QStringLiteral("u"), {}, {});
    }
    bool startLogind()
    {
        logind = DBusMock::startTemplate(DBusMock::Bus::System, QStringLiteral("logind"),
                                         QStringLiteral("org.freedesktop.login1"));
        return bool(logind);
    }

    // logind's own view of the locks: one for every descriptor still open somewhere.
    QList<Inhibitor> logindLocks() const
    {
        QList<Inhibitor> locks;
        if (!logind)
            return locks;
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), kLogindPath,
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
        const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 5000);
        // A failed call gives the same empty list as an absent logind.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return locks;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Inhibitor lock;
            // The uid and pid are read only to consume the whole structure in its wire order.
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> lock.what >> lock.who >> lock.why >> lock.mode >> uid >> pid;
            list.endStructure();
            locks << lock;
        }
        list.endArray();
        return locks;
    }

    // One entry for each recorded call, holding that call's arguments.
    QList<QVariantList> gnomeCalls(const char* method) const
    {
        return gnome ? gnome->callsOf(kGnomePath, QLatin1String(method)) : QList<QVariantList>{};
    }
    QList<QVariantList> pmCalls(const char* method) const
    {
        return pm ? pm->callsOf(kPmPath, QLatin1String(method)) : QList<QVariantList>{};
    }
};

} // namespace telvane::test
