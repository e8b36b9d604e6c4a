#include "screens/WebServerForm.h"

#include "settings/AppSettings.h"
#include "supervision/Station.h"
#include "windows/Navigator.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <qcoronetworkreply.h>
#include <qcorotimer.h>

namespace telvane {

namespace {

QCoro::Task<> sleepFor(int ms)
{
    // A precise timer: a coarse one may fire a few percent early.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(ms));
    co_await qCoro(timer).waitForTimeout();
}

QUrl endpoint(const QUrl& base, const QString& path)
{
    QUrl url = base;
    url.setPath(path);
    return url;
}

} // namespace

WebServerForm::WebServerForm(AppSettings& settings, Station& server, Navigator& navigator,
                             const ConnectWebTimings& timings, QObject* parent)
    : QObject(parent), m_settings(settings), m_server(server), m_navigator(navigator),
      m_timings(timings), m_network(std::make_shared<QNetworkAccessManager>()),
      m_ftp(settings.ftp())
{}

WebServerForm::~WebServerForm() = default;

ConnectWebContent WebServerForm::content() const
{
    return ConnectWebContent::compute(m_phase, m_ftp, m_settings.ftp(), m_report);
}

void WebServerForm::setFtp(const FtpSettings& ftp)
{
    m_ftp = ftp;
    emit changed();
}

void WebServerForm::showForm()
{
    m_phase = Phase::editing;
    m_ftp = m_settings.ftp();
    emit formReset();
    emit changed();
}

void WebServerForm::connect()
{
    if (m_phase != Phase::editing || !ready())
        return;
    m_settings.setFtp(ConnectWebContent::normalised(m_ftp));
    m_phase = Phase::testing;
    emit changed();

    // The server reads the record only at launch: a child that runs, or is still starting with
    // the record it was launched with, is stopped and started again; otherwise it is started.
    m_server.reload();
    m_server.restart();

    const quint64 generation = ++m_generation;
    QCoro::connect(runTest(), this, [this, generation](const WebServerReport& report) {
        showResults(generation, report);
    });
}

void WebServerForm::showResults(quint64 generation, const WebServerReport& report)
{
    if (generation != m_generation || m_phase != Phase::testing)
        return;
    m_report = report;
    m_phase = Phase::results;
    emit changed();
}

QCoro::Task<WebServerReport> WebServerForm::runTest()
{
    QPointer<WebServerForm> self(this);
    // The test holds the network and the server for its whole run; the server outlives every
    // screen, the network is shared with the form.
    std::shared_ptr<QNetworkAccessManager> network = m_network;
    Station& server = m_server;
    const ConnectWebTimings timings = m_timings;

    co_await sleepFor(timings.settleMs);
    bool ready = false;
    for (int attempt = 0; attempt < timings.readyAttempts && self; ++attempt) {
        if (server.status().kind() == Station::Status::Kind::running) {
            QNetworkRequest request =
                server.serverRequest(endpoint(server.localURL(), QStringLiteral("/api/source")));
            request.setTransferTimeout(timings.probeTimeoutMs);
            QNetworkReply* reply = network->get(request);
            co_await reply;
            const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            if (code == 200) {
                ready = true;
                break;
            }
        }
        co_await sleepFor(timings.attemptIntervalMs);
    }
    // A form that went away wants no answer; what is returned is then never shown.
    if (!self || !ready)
        co_return WebServerReport::serverDidNotStart();

    QNetworkRequest request =
        server.serverRequest(endpoint(server.localURL(), QStringLiteral("/api/web-server/test")));
    request.setTransferTimeout(timings.testTimeoutMs);
    QNetworkReply* reply = network->post(request, QByteArray());
    co_await reply;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError &&
        reply->error() < QNetworkReply::ContentAccessDenied)
        co_return WebServerReport::testFailed();
    co_return WebServerReport::fromAnswer(reply->readAll());
}

void WebServerForm::perform(ConnectWebContent::Action action)
{
    using Action = ConnectWebContent::Action;
    switch (action) {
    case Action::cancel:
    case Action::done:
        m_navigator.go(AppRouter::Page::home());
        return;
    case Action::submit:
        connect();
        return;
    case Action::editSettings:
        showForm();
        return;
    }
}

} // namespace telvane
