#pragma once

#include "platform/DnsSdPublisher.h"
#include "platform/PowerSource.h"
#include "platform/SleepAssertion.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFakes.h"
#include "supervision/ServerManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <memory>

namespace telvane {
class Keychain;
class LibsecretStore;
} // namespace telvane

namespace telvane::test {

class FakeSleepAssertion : public SleepAssertion
{
public:
    QList<bool> requests;
    QString reason;
    bool held = false;

    void setWanted(bool wanted, const QString& why) override
    {
        requests.append(wanted);
        if (wanted)
            reason = why;
        if (held != wanted) {
            held = wanted;
            emit heldChanged(held);
        }
    }
    bool isHeld() const override { return held; }
};

class FakePowerSource : public PowerSource
{
public:
    std::optional<QString> type = QStringLiteral("AC Power");
    bool battery = false;

    std::optional<QString> providingType() const override { return type; }
    bool hasInternalBattery() const override { return battery; }
    void set(std::optional<QString> value)
    {
        type = std::move(value);
        emit changed();
    }
};

class FakeDnsSd : public DnsSdPublisher
{
public:
    QList<quint16> published;
    bool live = false;
    int withdrawals = 0;

    void publish(const QString& type, quint16 port) override
    {
        if (type == QStringLiteral("_telvane._tcp"))
            published.append(port);
        live = true;
    }
    void withdraw() override
    {
        live = false;
        ++withdrawals;
    }
};

// The first port of a range of twelve the tests may use: the application's own 3000 inside a
// private network namespace, else a free range elsewhere.
int basePort();

// One supervised world: a fresh home, a media folder, a resource folder holding the fixture
// server, the settings model and the manager with fake platform facilities.
class Harness
{
public:
    explicit Harness(const ServerTimings& timings = fastTimings(), bool realKeychain = false);
    ~Harness();

    static ServerTimings fastTimings();

    std::unique_ptr<LibsecretStore> store;
    std::unique_ptr<Keychain> keychain;
    SettingsHome home;
    QTemporaryDir media;
    QTemporaryDir resources;
    QTemporaryDir scratch;
    FakeVolumes volumes;
    FakeWorkspace workspace;
    FakeSleepAssertion sleep;
    FakePowerSource power;
    FakeDnsSd dnsSd;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ServerManager> manager;

    // The fixture's own record: one JSON object per launch and per request.
    QString fixtureLog() const { return scratch.filePath(QStringLiteral("fixture.log")); }
    QList<QJsonObject> fixtureEvents(const QString& event) const;
    QByteArray logText() const;
    bool waitForStatus(ServerManager::Status::Kind kind, int timeoutMs = 10000) const;
    void createManager(const ServerTimings& timings);
};

// Sets the fixture's behaviour for the servers launched while it lives.
class FixtureMode
{
public:
    explicit FixtureMode(const QList<QPair<QByteArray, QByteArray>>& variables);
    explicit FixtureMode(const char* mode) : FixtureMode(QList<QPair<QByteArray, QByteArray>>{{"FIXTURE_MODE", mode}}) {}
    ~FixtureMode();

private:
    QList<QByteArray> m_names;
};

bool processExists(qint64 pid);

} // namespace telvane::test
