#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariantList>
#include <memory>

namespace telvane::test {

// A python3-dbusmock service on one of the test's private buses. The service goes away with the
// object.
class DBusMock
{
public:
    enum class Bus { System, Session };

    // Starts a dbusmock template (for example "logind", "upower") and waits until it owns
    // `busName`. `parameters` is the template's JSON parameter object, or empty. Null when the
    // service did not come up within a few seconds.
    static std::unique_ptr<DBusMock> startTemplate(Bus bus, const QString& templateName,
                                                   const QString& busName,
                                                   const QString& parameters = {});
    // Starts a plain mock object at `path` with `interface` and waits for `busName`.
    static std::unique_ptr<DBusMock> startObject(Bus bus, const QString& busName,
                                                 const QString& path, const QString& interface);
    ~DBusMock();

    QDBusConnection connection() const;
    QString busName() const { return m_busName; }

    // Calls a method of the org.freedesktop.DBus.Mock control interface on `path`.
    QDBusMessage control(const QString& path, const QString& method, const QVariantList& args = {});
    // Adds a method whose body is Python code run by the mock.
    bool addMethod(const QString& path, const QString& interface, const QString& name,
                   const QString& inSignature, const QString& outSignature, const QString& code);
    bool emitSignal(const QString& path, const QString& interface, const QString& name,
                    const QString& signature, const QVariantList& args);
    // The names of the methods called on `path` so far, oldest first.
    QStringList calledMethods(const QString& path);
    struct Call
    {
        QString method;
        QVariantList arguments;
    };
    // The calls on `path` so far with their arguments, oldest first. Arguments arrive as the
    // bus types (an array of strings as a QStringList, a byte array as a QByteArray, ...).
    QList<Call> calls(const QString& path);
    // The calls of one method on `path` so far, oldest first.
    QList<QVariantList> callsOf(const QString& path, const QString& method);
    void clearCalls(const QString& path);

    // Stops the service; with `crash` it is killed rather than asked to end.
    void stop(bool crash = false);

private:
    DBusMock(Bus bus, QString busName);
    static std::unique_ptr<DBusMock> start(Bus bus, const QString& busName, QStringList arguments);

    Bus m_bus;
    QString m_busName;
    QProcess m_process;
};

} // namespace telvane::test
