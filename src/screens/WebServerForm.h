#pragma once

#include "screens/ConnectWebContent.h"
#include "screens/WebServerReport.h"
#include "settings/FtpSettings.h"

#include <QObject>
#include <memory>
#include <qcorotask.h>

class QNetworkAccessManager;

namespace telvane {

class AppSettings;
class Navigator;
class Station;

// Waits and bounds of the web server test. Tests may shorten them; the application keeps these.
struct ConnectWebTimings
{
    // The server is being stopped or started when the test begins.
    int settleMs = 1000;
    int readyAttempts = 80;
    int attemptIntervalMs = 500;
    // The platform's default HTTP timeout, for the readiness probe.
    int probeTimeoutMs = 60000;
    int testTimeoutMs = 90000;
};

// The web server form's state and steps, free of any widget: the working copy of the record,
// saving it, restarting the server with it and having the server test it. One form lives as long
// as the connect-web page shows; a test still running when it goes away changes nothing.
class WebServerForm : public QObject
{
    Q_OBJECT

public:
    using Phase = ConnectWebContent::Phase;

    // `navigator` returns the window to home once the library is saved.
    WebServerForm(AppSettings& settings, Station& server, Navigator& navigator,
                  const ConnectWebTimings& timings = {}, QObject* parent = nullptr);
    ~WebServerForm() override;

    Phase phase() const { return m_phase; }
    FtpSettings ftp() const { return m_ftp; }
    // An edit of the working copy.
    void setFtp(const FtpSettings& ftp);
    WebServerReport report() const { return m_report; }
    bool ready() const { return ConnectWebContent::isReady(m_ftp); }
    ConnectWebContent content() const;

    // Saves the form, (re)starts the server and runs the test; the results show when it ends.
    void connect();
    // Waits for the server to answer and has it test the web server.
    QCoro::Task<WebServerReport> runTest();
    // The button of the content.
    void perform(ConnectWebContent::Action action);

signals:
    void changed();
    // The working copy was replaced from the saved record: the fields show it anew.
    void formReset();

private:
    void showForm();
    void showResults(quint64 generation, const WebServerReport& report);

    AppSettings& m_settings;
    Station& m_server;
    Navigator& m_navigator;
    const ConnectWebTimings m_timings;
    // Shared with a test in progress, which may outlive the form until its request ends.
    std::shared_ptr<QNetworkAccessManager> m_network;
    Phase m_phase = Phase::editing;
    FtpSettings m_ftp;
    WebServerReport m_report;
    // Moves on with every test, so that only the last one shows its results.
    quint64 m_generation = 0;
};

} // namespace telvane
