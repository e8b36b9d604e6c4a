/*
 * Runs a Python dbusmock process on the system or session bus and drives it over D-Bus. The two
 * public start functions only build an argument list and meet in start(), which hands out an
 * object once the child process itself owns the requested name. After that, requests to the mock
 * go through control() as blocking calls, and calls() decodes the mock's call log for
 * calledMethods() and callsOf(). The child lives no longer than the object, because the destructor
 * stops it.
 */
#include "support/DBusMock.h"

#include "support/TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>

namespace telvane::test {

namespace {
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
// Debian's python has the module; another python3 on PATH may not.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Containers inside a variant stay marshalled; the common ones are opened here.
QVariant demarshalled(const QVariant& value)
{
    // Plain values such as strings and numbers arrive already converted and pass through
    // unchanged.
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // currentSignature() only looks at the type and reads nothing, so the casts below still start
    // at the first element.
    const QString signature = argument.currentSignature();
    if (signature == QStringLiteral("as"))
        return qdbus_cast<QStringList>(argument);
    // QVariant has no constructor for QByteArrayList, unlike the other two results, hence
    // fromValue().
    if (signature == QStringLiteral("aay"))
        return QVariant::fromValue(qdbus_cast<QByteArrayList>(argument));
    if (signature == QStringLiteral("a{sv}"))
        return qdbus_cast<QVariantMap>(argument);
    // Any other signature, a(ss) for example, goes back still marshalled and the test has to
    // unpack it.
    return value;
}
} // namespace

DBusMock::DBusMock(Bus bus, QString busName) : m_bus(bus), m_busName(std::move(busName)) {}

DBusMock::~DBusMock()
{
    // Also runs when start() gives up and returns null, so a half-started child does not outlive
    // the attempt.
    stop();
}

std::unique_ptr<DBusMock> DBusMock::startTemplate(Bus bus, const QString& templateName,
                                                  const QString& busName, const QString& parameters)
{
    QStringList arguments{QStringLiteral("--template"), templateName};
    if (!parameters.isEmpty())
        arguments << QStringLiteral("--parameters") << parameters;
    return start(bus, busName, arguments);
}

std::unique_ptr<DBusMock> DBusMock::startObject(Bus bus, const QString& busName,
                                                const QString& path, const QString& interface)
{
    return start(bus, busName, {busName, path, interface});
}

std::unique_ptr<DBusMock> DBusMock::start(Bus bus, const QString& busName, QStringList arguments)
{
    std::unique_ptr<DBusMock> mock(new DBusMock(bus, busName));
    // Prepending works backwards: for the logind template on the system bus the command ends up as
    // python3 -m dbusmock --system --template logind.
    arguments.prepend(bus == Bus::System ? QStringLiteral("--system")
                                         : QStringLiteral("--session"));
    arguments.prepend(QStringLiteral("dbusmock"));
    arguments.prepend(QStringLiteral("-m"));
    // Python's error output goes straight to the test's own, so a traceback from the mock shows up
    // in the test log.
    mock->m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock->m_process.start(kPython, arguments);
    if (!mock->m_process.waitForStarted(5000))
        return nullptr;
    // This is null when the bus cannot be reached; the condition below then stays false and the
    // start fails after the full 10 s.
    QDBusConnectionInterface* daemon = mock->connection().interface();
    const bool up = waitUntil(
        [&] {
            // The name must be this mock's: a mock of the same service that has just ended may
            // still hold it until the bus notices its connection closed.
            return mock->m_process.state() == QProcess::Running && daemon &&
                   daemon->isServiceRegistered(busName).value() &&
                   qint64(daemon->servicePid(busName).value()) == mock->m_process.processId();
        },
        10000);
    if (!up)
        return nullptr;
    return mock;
}

QDBusConnection DBusMock::connection() const
{
    // Qt opens its shared connection on first use and keeps it, so the bus address must be in the
    // environment before then.
    return m_bus == Bus::System ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

QDBusMessage DBusMock::control(const QString& path, const QString& method, const QVariantList& args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_busName, path, kMockInterface, method);
    call.setArguments(args);
    // An error or a timeout after 5 s also comes back as a message, of type ErrorMessage, which is
    // why callers compare the type.
    return connection().call(call, QDBus::Block, 5000);
}

bool DBusMock::addMethod(const QString& path, const QString& interface, const QString& name,
                         const QString& inSignature, const QString& outSignature,
                         const QString& code)
{
    const QDBusMessage reply = control(path, QStringLiteral("AddMethod"),
                                       {interface, name, inSignature, outSignature, code});
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool DBusMock::emitSignal(const QString& path, const QString& interface, const QString& name,
                          const QString& signature, const QVariantList& args)
{
    // The signal's arguments travel together as one array of variants, the fourth argument of
    // EmitSignal; `signature` describes the types inside it.
    const QDBusMessage reply = control(path, QStringLiteral("EmitSignal"),
                                       {interface, name, signature, QVariant::fromValue(args)});
    return reply.type() == QDBusMessage::ReplyMessage;
}

QStringList DBusMock::calledMethods(const QString& path)
{
    QStringList names;
    for (const Call& call : calls(path))
        names << call.method;
    return names;
}

QList<DBusMock::Call> DBusMock::calls(const QString& path)
{
    // GetCalls answers a(tsav): timestamp, method name, arguments.
    const QDBusMessage reply = control(path, QStringLiteral("GetCalls"));
    QList<Call> result;
    // A failed request gives an empty list, the same as a path that nobody has called.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return result;
    // Keep this const: on a non-const QDBusArgument, beginStructure() and the end functions
    // resolve to the overloads that write.
    const QDBusArgument calls = reply.arguments().constFirst().value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        // Reading is strictly in order, so the timestamp has to be taken out to reach the method
        // name, although it is not kept.
        quint64 timestamp = 0;
        Call call;
        calls.beginStructure();
        calls >> timestamp >> call.method;
        calls.beginArray();
        // atEnd() now speaks of the inner array; after endArray() and endStructure() it speaks of
        // the list of calls again.
        while (!calls.atEnd()) {
            QDBusVariant argument;
            calls >> argument;
            call.arguments << demarshalled(argument.variant());
        }
        calls.endArray();
        calls.endStructure();
        result << call;
    }
    calls.endArray();
    return result;
}

QList<QVariantList> DBusMock::callsOf(const QString& path, const QString& method)
{
    QList<QVariantList> result;
    // A call without arguments adds an empty list, so the size of the result is still the number
    // of calls.
    for (const Call& call : calls(path))
        if (call.method == method)
            result << call.arguments;
    return result;
}

void DBusMock::clearCalls(const QString& path)
{
    control(path, QStringLiteral("ClearCalls"));
}

void DBusMock::stop(bool crash)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (crash)
        m_process.kill();
    else
        m_process.terminate();
    // A mock that ignores the polite request is killed after 3 s, so stopping takes about 4 s at
    // most.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

} // namespace telvane::test
