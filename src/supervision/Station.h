#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

namespace telvane {

// The station as the menu, the tray icon, the notifications and the screens see it: what the
// server is doing and at which address, and the controls to start, stop and restart it. The
// process that supervises the server is one implementation (ServerManager); a process that
// follows a station supervised elsewhere (the user service) talks to it over the session bus.
// The views never need to know which one they have.
class Station : public QObject
{
    Q_OBJECT
public:
    class Status
    {
    public:
        enum class Kind { stopped, starting, running, failed };

        Status() = default;
        static Status stopped() { return Status(Kind::stopped); }
        static Status starting() { return Status(Kind::starting); }
        static Status running() { return Status(Kind::running); }
        static Status failed(const QString& message) { return Status(Kind::failed, message); }

        Kind kind() const { return m_kind; }
        bool isFailed() const { return m_kind == Kind::failed; }
        // The text for the user; empty unless failed.
        QString message() const { return m_message; }

        friend bool operator==(const Status&, const Status&) = default;

    private:
        explicit Status(Kind kind, QString message = {})
            : m_kind(kind), m_message(std::move(message))
        {}
        Kind m_kind = Kind::stopped;
        QString m_message;
    };

    // A start held back because the keyring has not given the viewer password: `waiting` while
    // the status is starting, `failed` once the wait gave up (the status is failed then). The
    // status signal tells its changes.
    enum class KeyringWait { none, waiting, failed };

    // The header that carries the application's token to its own server.
    static constexpr char kAppTokenHeader[] = "X-Telvane-Token";

    using QObject::QObject;

    virtual Status status() const = 0;
    virtual KeyringWait keyringWait() const = 0;
    // A restart after a crash is waiting for its delay: the failed status is not the last word.
    virtual bool restartPending() const = 0;
    // Set when the server had to take another port than the one asked for; only the main
    // window's banner clears it.
    virtual std::optional<QString> portNotice() const = 0;
    virtual void clearPortNotice() = 0;
    virtual bool keepingAwake() const = 0;
    // Whether the machine has an internal battery, for the keep-awake texts.
    virtual bool hasBattery() const = 0;
    // The address the application's own windows use, and the one to type on a TV.
    virtual QUrl localURL() const = 0;
    virtual QString lanURL() const = 0;
    // The token of the server's current run: only requests that carry it are the application's
    // own, whatever else on this machine connects. Empty before the first launch. Never logged.
    virtual QByteArray appToken() const = 0;

    // A request for `url` on the server, carrying the token.
    QNetworkRequest serverRequest(const QUrl& url) const;

    virtual void start() = 0;
    // Also drops a restart asked for earlier.
    virtual void stop() = 0;
    virtual void restart() = 0;
    // The preference file was saved: the supervisor reads it again before the next start. The
    // supervising process shares its settings with the screens, so it has nothing to do.
    virtual void reload() {}

signals:
    void statusChanged();
    void portNoticeChanged();
    void keepingAwakeChanged();
    void addressChanged();
    // The power source or the set of batteries changed (what `hasBattery()` reports).
    void powerSourceChanged();
    // A new run of the server has a new token (what `appToken()` gives).
    void appTokenChanged();
};

} // namespace telvane

Q_DECLARE_METATYPE(telvane::Station::Status)
