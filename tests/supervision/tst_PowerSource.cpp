// The power source and the internal battery against a mocked UPower on the private system bus,
// and from a synthetic sysfs tree when UPower is absent.
#include "platform/UPowerSource.h"
#include "supervision/KeepAwake.h"
#include "support/DBusMock.h"
#include "support/TestEnvironment.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

// Checks where the machine's power comes from and whether it has a battery of its own, as Power
// reports it from a UPowerSource. A mocked UPower on the system bus plays the daemon, and small
// directory trees play the kernel's supplies. The helpers start the mock, add devices to it, flip
// its OnBattery property and write supply files. The source learns of changes through D-Bus while
// the event loop runs, so the tests wait for a change or a value before they compare.
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDevice = QStringLiteral("org.freedesktop.UPower.Device");

// Device kinds of UPower.
constexpr uint kLinePower = 1;
constexpr uint kBattery = 2;
constexpr uint kUps = 3;

// What the tests vary about a device: its UPower kind, whether it powers the machine, and whether
// it is there at all. The battery rows show that the last two both have to be true for a battery
// to count.
struct DeviceSpec
{
    uint type;
    bool powerSupply;
    bool present;
};

// Starts the mock with its state already set, so that a source made afterwards finds it on its
// first read. Callers check the pointer before they use it.
std::unique_ptr<DBusMock> startUPower(bool onBattery = false)
{
    return DBusMock::startTemplate(DBusMock::Bus::System, QStringLiteral("upower"), kUPower,
                                   onBattery ? QStringLiteral("{\"OnBattery\": true}") : QString());
}

// Adds a device through the template (which announces it with DeviceAdded), then gives it the
// wanted kind and flags.
bool addDevice(DBusMock& upower, const QString& name, const DeviceSpec& spec)
{
    // D-Bus matches arguments by their exact type, hence the double and the qint64 in place of
    // plain int literals.
    const QDBusMessage added = upower.control(kPath, QStringLiteral("AddDischargingBattery"),
                                              {name, QStringLiteral("model"), 50.0, qint64(3600)});
    if (added.type() != QDBusMessage::ReplyMessage)
        return false;
    // The reply gives the new device's path as a string, while the next call needs it as an object
    // path, which is a D-Bus type of its own.
    const QDBusObjectPath device(added.arguments().constFirst().toString());
    // Type has to go out as an unsigned integer, which is why the struct holds a uint.
    const QVariantMap properties{{QStringLiteral("Type"), QVariant::fromValue(spec.type)},
                                 {QStringLiteral("PowerSupply"), spec.powerSupply},
                                 {QStringLiteral("IsPresent"), spec.present}};
    return upower
               .control(kPath, QStringLiteral("SetDeviceProperties"),
                        {QVariant::fromValue(device), properties})
               .type() == QDBusMessage::ReplyMessage;
}

// Goes through the standard Properties interface, as a client would, not through the mock's
// control calls. Set takes its value as a D-Bus variant, so the bool is wrapped in QDBusVariant.
// An error or no reply within 5 s gives false.
bool setOnBattery(bool onBattery)
{
    auto set = QDBusMessage::createMethodCall(
        kUPower, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << kUPower << QStringLiteral("OnBattery") << QVariant::fromValue(QDBusVariant(onBattery));
    return QDBusConnection::systemBus().call(set, QDBus::Block, 5000).type() ==
           QDBusMessage::ReplyMessage;
}

// Turns each "key=value" entry into a file, as sysfs has them: "type=Mains" becomes a file named
// type that holds Mains and a newline. An entry without an equals sign has no second part and must
// not be passed. A QVERIFY that fails here leaves this helper and not the test that called it,
// though the test is still marked as failed.
void writeSupply(const QTemporaryDir& root, const QString& name, const QStringList& files)
{
    QDir(root.path()).mkpath(name);
    for (const QString& entry : files) {
        const QStringList parts = entry.split(QLatin1Char('='));
        QFile file(root.filePath(name + QLatin1Char('/') + parts[0]));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(parts[1].toUtf8() + '\n');
    }
}

} // namespace

// Has to stand outside the unnamed namespace, since it specialises a Qt template that lives at
// global scope.
Q_DECLARE_METATYPE(DeviceSpec)

class TestPowerSource : public QObject
{
    Q_OBJECT

private slots:
    void internalBattery_data()
    {
        QTest::addColumn<QList<DeviceSpec>>("devices");
        QTest::addColumn<bool>("battery");
        QTest::newRow("none") << QList<DeviceSpec>{} << false;
        QTest::newRow("UPS alone") << QList<DeviceSpec>{{kUps, true, true}} << false;
        QTest::newRow("mains and UPS")
            << QList<DeviceSpec>{{kLinePower, true, true}, {kUps, true, true}} << false;
        QTest::newRow("laptop battery") << QList<DeviceSpec>{{kBattery, true, true}} << true;
        // The device is listed and is of the right kind, but not present: a bay without its
        // battery must not count.
        QTest::newRow("empty battery bay") << QList<DeviceSpec>{{kBattery, true, false}} << false;
        // A wireless keyboard's battery powers the keyboard, not the machine.
        QTest::newRow("peripheral battery") << QList<DeviceSpec>{{kBattery, false, true}} << false;
        // The UPS comes first, so looking at the first device alone would give the wrong answer.
        QTest::newRow("UPS and laptop battery")
            << QList<DeviceSpec>{{kUps, true, true}, {kBattery, true, true}} << true;
    }
    void internalBattery()
    {
        QFETCH(QList<DeviceSpec>, devices);
        QFETCH(bool, battery);
        auto upower = startUPower();
        QVERIFY(upower);
        int index = 0;
        // The devices exist before the source does, so they must be found by listing them, without
        // a DeviceAdded signal to help.
        for (const DeviceSpec& spec : devices)
            QVERIFY(addDevice(*upower, QStringLiteral("dev%1").arg(index++), spec));

        QTemporaryDir noSysfs;
        // The tree does not exist, so a battery of the computer the test runs on cannot get into
        // the result.
        UPowerSource source(QDBusConnection::systemBus(), noSysfs.filePath(QStringLiteral("none")));
        QSignalSpy changed(&source, &PowerSource::changed);
        const Power power(&source);
        // One change for the daemon's state, one for the devices read through.
        QVERIFY(waitUntil([&] { return changed.size() >= 2; }));
        QCOMPARE(power.hasBattery(), battery);
        // The mock starts off battery in all rows, so the answer is mains power whatever devices
        // are listed, a UPS included.
        QCOMPARE(power.providingType(), std::optional<QString>(QStringLiteral("AC Power")));
    }

    // A battery plugged in later, then taken out again, is noticed from UPower's signals.
    void devicesComeAndGo()
    {
        auto upower = startUPower();
        QVERIFY(upower);
        UPowerSource source(QDBusConnection::systemBus(), {});
        Power power(&source);
        int changes = 0;
        power.watch([&] { ++changes; });
        // Lets the first reading of state and devices finish, so that the battery below can be
        // noticed only by its signal.
        QVERIFY(waitUntil([&] { return changes >= 2; }));
        QVERIFY(!power.hasBattery());

        QVERIFY(addDevice(*upower, QStringLiteral("BAT0"), {kBattery, true, true}));
        QVERIFY(waitUntil([&] { return power.hasBattery(); }));
        // The mock keeps its devices under "devices" below its own path, and the last part is the
        // name given to addDevice().
        QVERIFY(upower
                    ->control(kPath, QStringLiteral("RemoveDevice"),
                              {QVariant::fromValue(
                                  QDBusObjectPath(kPath + QStringLiteral("/devices/BAT0")))})
                    .type() == QDBusMessage::ReplyMessage);
        QVERIFY(waitUntil([&] { return !power.hasBattery(); }));
    }

    // Another device coming while the battery is there: the battery never seems to go away while
    // the list is read again.
    void batteryStaysThroughARefresh()
    {
        auto upower = startUPower();
        QVERIFY(upower);
        QVERIFY(addDevice(*upower, QStringLiteral("BAT0"), {kBattery, true, true}));
        UPowerSource source(QDBusConnection::systemBus(), {});
        Power power(&source);
        // Notes the battery's state at each notice. A list that was emptied and then filled again
        // would leave a false here, even if the final state is right.
        QList<bool> seen;
        power.watch([&] { seen << power.hasBattery(); });
        QVERIFY(waitUntil([&] { return power.hasBattery(); }));
        // Notices from before the first listing may rightly say false, so they are thrown away.
        seen.clear();
        // Each mouse is announced with DeviceAdded and makes the list go out of date. None of them
        // powers the machine, so the right answer stays true throughout.
        for (int mouse = 0; mouse < 3; ++mouse)
            QVERIFY(
                addDevice(*upower, QStringLiteral("mouse%1").arg(mouse), {kBattery, false, true}));
        // Without at least one notice the check below would pass on an empty list. The further
        // wait leaves time for the rest to arrive.
        QVERIFY(waitUntil([&] { return !seen.isEmpty(); }));
        QTest::qWait(200);
        QVERIFY2(!seen.contains(false), qPrintable(QString::number(seen.indexOf(false))));
    }

    // UPower restarted: its signals are heard from the new daemon.
    void upowerRestarted()
    {
        auto upower = startUPower();
        QVERIFY(upower);
        // With no tree to fall back on, losing UPower shows as no value at all, which the test
        // waits for below.
        UPowerSource source(QDBusConnection::systemBus(), QStringLiteral("/nonexistent"));
        const Power power(&source);
        const auto mains = std::optional<QString>(QStringLiteral("AC Power"));
        QVERIFY(waitUntil([&] { return power.providingType() == mains; }));
        // Drops the mock, so its name leaves the bus and the source has to notice that the daemon
        // is gone.
        upower.reset();
        QVERIFY(waitUntil([&] { return !power.providingType(); }));
        // The new daemon starts on battery, unlike the old one, so a remembered value cannot pass
        // for a fresh reading.
        upower = startUPower(true);
        QVERIFY(upower);
        QVERIFY(
            waitUntil([&] { return power.providingType() == QStringLiteral("Battery Power"); }));
        // The state was read when the daemon came; this change can be known only from a signal of
        // the new one.
        QVERIFY(setOnBattery(false));
        QVERIFY(waitUntil([&] { return power.providingType() == mains; }));
    }

    void onBatteryFlips()
    {
        auto upower = startUPower(true);
        QVERIFY(upower);
        UPowerSource source(QDBusConnection::systemBus(), {});
        Power power(&source);
        int changes = 0;
        power.watch([&] { ++changes; });
        const auto battery = std::optional<QString>(QStringLiteral("Battery Power"));
        const auto mains = std::optional<QString>(QStringLiteral("AC Power"));
        QVERIFY(waitUntil([&] { return power.providingType() == battery; }));

        // Starts from true, so every step is a real change: a step that repeats the last value
        // would wait for a notice that need not come.
        for (bool onBattery : {false, true, false}) {
            const int before = changes;
            QVERIFY(setOnBattery(onBattery));
            QVERIFY(waitUntil([&] { return changes > before; }));
            // Compared without another wait: by the time a change is announced, the new value must
            // already be in place.
            QCOMPARE(power.providingType(), onBattery ? battery : mains);
        }
    }

    // Without UPower the kernel's supplies decide; UPower coming later takes over, and its going
    // away hands back to the kernel.
    void sysfsUntilUPowerComes()
    {
        QTemporaryDir sysfs;
        writeSupply(sysfs, QStringLiteral("AC"),
                    {QStringLiteral("type=Mains"), QStringLiteral("online=0")});
        writeSupply(sysfs, QStringLiteral("BAT0"),
                    {QStringLiteral("type=Battery"), QStringLiteral("scope=System")});
        UPowerSource source(QDBusConnection::systemBus(), sysfs.path());
        QSignalSpy changed(&source, &PowerSource::changed);
        const Power power(&source);
        const auto battery = std::optional<QString>(QStringLiteral("Battery Power"));
        const auto mains = std::optional<QString>(QStringLiteral("AC Power"));
        // Nothing has been waited for yet, so the tree has to give its answer without the event
        // loop running.
        QCOMPARE(power.providingType(), battery);
        QVERIFY(power.hasBattery());

        auto upower = startUPower();
        QVERIFY(upower);
        // The mock says the opposite of the tree on both counts, mains instead of battery and no
        // battery instead of one, so this state can come only from UPower.
        QVERIFY(waitUntil([&] { return power.providingType() == mains && !power.hasBattery(); }));

        const int before = changed.size();
        upower->stop();
        // Waits for a notice and not for the value: going back to the kernel's answer has to be
        // announced, and be complete when it is.
        QVERIFY(waitUntil([&] { return changed.size() > before; }));
        QCOMPARE(power.providingType(), battery);
        QVERIFY(power.hasBattery());
    }

    void sysfsOnly_data()
    {
        QTest::addColumn<QList<QStringList>>("supplies");
        QTest::addColumn<QString>("providing");
        QTest::addColumn<bool>("battery");
        const QString none = QStringLiteral("none");
        // A lone "-" stands for a directory that does not exist, which gives no answer. The next
        // row has a directory with nothing in it, which counts as mains power.
        QTest::newRow("no tree") << QList<QStringList>{{QStringLiteral("-")}} << none << false;
        QTest::newRow("no supplies") << QList<QStringList>{} << "AC Power" << false;
        QTest::newRow("mains online")
            << QList<QStringList>{{"AC", "type=Mains", "online=1"},
                                  {"BAT0", "type=Battery", "scope=System"}}
            << "AC Power" << true;
        // USB power that is online counts like mains. The battery here has no scope file and still
        // counts as the machine's own.
        QTest::newRow("USB-C online")
            << QList<QStringList>{{"ucsi", "type=USB", "online=1"}, {"BAT0", "type=Battery"}}
            << "AC Power" << true;
        QTest::newRow("unplugged")
            << QList<QStringList>{{"AC", "type=Mains", "online=0"}, {"BAT0", "type=Battery"}}
            << "Battery Power" << true;
        // A mouse's battery says nothing about the machine.
        QTest::newRow("mouse only")
            << QList<QStringList>{{"hid", "type=Battery", "scope=Device"}} << "AC Power" << false;
    }
    void sysfsOnly()
    {
        QFETCH(QList<QStringList>, supplies);
        QFETCH(QString, providing);
        QFETCH(bool, battery);
        QTemporaryDir sysfs;
        QString root = sysfs.path();
        // An empty list must not be indexed, so it is checked first. It then runs the loop zero
        // times and leaves an empty directory.
        if (!supplies.isEmpty() && supplies[0] == QStringList{QStringLiteral("-")})
            root = sysfs.filePath(QStringLiteral("absent"));
        else
            for (const QStringList& supply : supplies)
                writeSupply(sysfs, supply[0], supply.mid(1));
        UPowerSource source(QDBusConnection::systemBus(), root);
        // Let the call to the absent UPower come back.
        QTest::qWait(100);
        const Power power(&source);
        // No value becomes the word that the "no tree" row expects, so one string column covers
        // both outcomes.
        QCOMPARE(power.providingType().value_or(QStringLiteral("none")), providing);
        QCOMPARE(power.hasBattery(), battery);
    }
};

QTEST_GUILESS_MAIN(TestPowerSource)
#include "tst_PowerSource.moc"
