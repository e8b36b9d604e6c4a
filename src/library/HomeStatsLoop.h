#pragma once

#include "library/HomeStats.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace telvane {

// What the statistics loop reads of the models, read afresh at every step.
struct HomeStatsSource
{
    std::function<bool()> running;
    std::function<QUrl()> localURL;
    std::function<bool()> hasMediaRoot;
    std::function<bool()> webLibrarySet;
    // The token of the server's run, which every request carries; none sends none.
    std::function<QByteArray()> appToken;
};

// The loop's pace and the requests' time-out. Tests shorten them; the screen keeps these.
struct HomeStatsTimings
{
    int convertingPaceMs = 2000;
    int idlePaceMs = 15000;
    int requestTimeoutMs = 60000;
};

// Keeps the home screen's statistics current while the page is shown: loads them, waits 2 s while
// a batch converts and 15 s otherwise, and again. The loop's identity is "the server is running":
// when that changes, the turn in progress is dropped and a new one starts at once. The control
// requests (stop the conversion, show or delete the originals) go through `call`, which refreshes
// the statistics after the answer.
class HomeStatsLoop : public QObject
{
    Q_OBJECT

public:
    HomeStatsLoop(HomeStatsSource source, QNetworkAccessManager* network,
                  const HomeStatsTimings& timings = {}, QObject* parent = nullptr);
    ~HomeStatsLoop() override;

    // Starts from absent statistics; a loop already running starts over.
    void start();
    // Ends the loop; a turn or control request in flight changes nothing any more.
    void stop();
    bool isActive() const { return m_active; }
    // Tells the loop that the server's status changed; it restarts when "running" did.
    void followStatus();

    // Loads the statistics once, the two requests one after the other, then calls `done`. The
    // returned handle ends the load when deleted.
    QObject* loadStats(std::function<void()> done = {});
    // Sends one control request (no body, 60 s time-out), ignores its outcome, then loads the
    // statistics.
    void call(const QString& path, const QByteArray& method);

    const HomeStats& stats() const { return m_stats; }

signals:
    void statsChanged();

private:
    void turn();
    // Drops the wait and any turn in flight, and takes a turn now.
    void turnNow();
    void setStats(const HomeStats& stats);
    QObject* requests();
    QNetworkReply* send(QObject* owner, const QString& path, const QByteArray& method,
                        const QString& query = {});
    void loadWebChannels(QObject* load, std::function<void()> done);

    HomeStatsSource m_source;
    QNetworkAccessManager* m_network;
    HomeStatsTimings m_timings;
    QTimer* m_pace;
    HomeStats m_stats;
    bool m_active = false;
    bool m_identity = false;
    // The load of the loop's turn in flight. A new identity drops it; the control requests'
    // own loads are not the loop's and run to their end.
    QPointer<QObject> m_turn;
    // The owner of every request and load: stopping drops them all together.
    QPointer<QObject> m_requests;
};

} // namespace telvane
