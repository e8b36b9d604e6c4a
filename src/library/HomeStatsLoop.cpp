/*
 * Polls the server for the home screen's statistics and sends its control requests. A turn loads
 * the statistics and, once the load has ended, arms a single-shot timer that takes the next turn.
 * A load is a plain QObject that owns its replies and is the context of their callbacks, so
 * deleting it cancels the whole chain. New values pass through setStats, which signals real
 * changes only.
 */
#include "library/HomeStatsLoop.h"

#include "supervision/ServerManager.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

namespace telvane {

namespace {

// Exactly one slash joins the two: a base path of "" or "/" gives "/api/setup", and "/x" gives
// "/x/api/setup".
QUrl appended(QUrl base, const QString& path)
{
    QString joined = base.path();
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    base.setPath(joined + path);
    return base;
}

// The body of a finished reply, or absent when the request failed without an answer. Like the
// platform's HTTP client, an answer with an error status still counts as an answer.
std::optional<QByteArray> bodyOf(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError &&
        !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return std::nullopt;
    return reply->readAll();
}

} // namespace

HomeStatsLoop::HomeStatsLoop(HomeStatsSource source, QNetworkAccessManager* network,
                             const HomeStatsTimings& timings, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_network(network), m_timings(timings),
      m_pace(new QTimer(this))
{
    // Single shot, because the next wait may begin only when a load has ended; a repeating timer
    // could start a turn over one still in flight.
    m_pace->setSingleShot(true);
    m_pace->setTimerType(Qt::PreciseTimer);
    connect(m_pace, &QTimer::timeout, this, &HomeStatsLoop::turn);
}

HomeStatsLoop::~HomeStatsLoop()
{
    // Requests and loads are children of this object, and QObject would delete them only after the
    // members their callbacks use are gone.
    delete m_requests;
}

void HomeStatsLoop::start()
{
    stop();
    m_active = true;
    m_requests = new QObject(this);
    setStats({});
    m_identity = m_source.running();
    turn();
}

void HomeStatsLoop::stop()
{
    m_active = false;
    m_pace->stop();
    delete m_turn;
    delete m_requests;
}

void HomeStatsLoop::followStatus()
{
    // Repeated notices of the same status are ignored, so they do not restart the wait.
    if (!m_active || m_source.running() == m_identity)
        return;
    m_identity = !m_identity;
    turnNow();
}

void HomeStatsLoop::turnNow()
{
    m_pace->stop();
    // Must go before the new turn: the old load could otherwise finish later and arm the timer a
    // second time.
    delete m_turn;
    turn();
}

void HomeStatsLoop::turn()
{
    if (!m_active)
        return;
    // The pace is chosen from the statistics this load has just stored, so a batch that appears in
    // them shortens the very next wait.
    m_turn = loadStats([this] {
        if (m_active)
            m_pace->start(m_stats.converting ? m_timings.convertingPaceMs : m_timings.idlePaceMs);
    });
}

QObject* HomeStatsLoop::requests()
{
    // Created on demand, since stop() deletes it and a single load or control request also works
    // while the loop is inactive.
    if (!m_requests)
        m_requests = new QObject(this);
    return m_requests;
}

QNetworkReply* HomeStatsLoop::send(QObject* owner, const QString& path, const QByteArray& method,
                                   const QString& query)
{
    QUrl url = appended(m_source.localURL(), path);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    if (m_source.appToken) {
        const QByteArray token = m_source.appToken();
        if (!token.isEmpty())
            request.setRawHeader(ServerManager::kAppTokenHeader, token);
    }
    request.setTransferTimeout(m_timings.requestTimeoutMs);
    QNetworkReply* reply = m_network->sendCustomRequest(request, method);
    reply->setParent(owner);
    return reply;
}

QObject* HomeStatsLoop::loadStats(std::function<void()> done)
{
    auto* load = new QObject(requests());
    const auto finish = [load, done = std::move(done)] {
        // Deferred, because this runs inside a callback whose context is the load, and the reply
        // being handled may be its child.
        load->deleteLater();
        if (done)
            done();
    };
    if (!m_source.running()) {
        HomeStats stats = m_stats;
        stats.serverNotRunning();
        setStats(stats);
        // Asynchronous like every other outcome, so that a caller never sees `done` before the
        // handle.
        QTimer::singleShot(0, load, finish);
        return load;
    }
    // The setup request is skipped without a folder, but the web channels do not depend on one and
    // are still loaded.
    if (!m_source.hasMediaRoot()) {
        HomeStats stats = m_stats;
        stats.noVideoFolder();
        setStats(stats);
        loadWebChannels(load, finish);
        return load;
    }
    QNetworkReply* reply = send(load, QStringLiteral("api/setup"), "GET");
    connect(reply, &QNetworkReply::finished, load, [this, load, reply, finish] {
        reply->deleteLater();
        // Copied when the answer arrives, not when the request is sent, so that changes stored by
        // another load in the meantime are kept.
        HomeStats stats = m_stats;
        stats.takeSetupAnswer(bodyOf(reply));
        setStats(stats);
        loadWebChannels(load, finish);
    });
    return load;
}

void HomeStatsLoop::loadWebChannels(QObject* load, std::function<void()> done)
{
    if (!m_source.webLibrarySet()) {
        // Zero delay keeps `done` asynchronous here too, and the load as context cancels it when
        // the load is deleted.
        QTimer::singleShot(0, load, done);
        return;
    }
    QNetworkReply* reply =
        send(load, QStringLiteral("api/channels"), "GET", QStringLiteral("source=remote"));
    connect(reply, &QNetworkReply::finished, load, [this, reply, done] {
        reply->deleteLater();
        HomeStats stats = m_stats;
        stats.takeWebChannelsAnswer(bodyOf(reply));
        setStats(stats);
        done();
    });
}

void HomeStatsLoop::call(const QString& path, const QByteArray& method)
{
    QObject* owner = requests();
    QNetworkReply* reply = send(owner, path, method);
    connect(reply, &QNetworkReply::finished, owner, [this, reply] {
        reply->deleteLater();
        // A whole turn, not a load alone: the answer may change the pace. A batch that was just
        // asked for must be followed at once, not after the idle wait that was already running.
        if (m_active)
            turnNow();
        else
            loadStats();
    });
}

void HomeStatsLoop::setStats(const HomeStats& stats)
{
    if (stats == m_stats)
        return;
    // Stored before the signal, so that a receiver calling stats() reads the new values.
    m_stats = stats;
    emit statsChanged();
}

} // namespace telvane
