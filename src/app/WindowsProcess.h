#pragma once

#include "windows/WindowRequest.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>

namespace telvane {

// The process that shows the application's windows, seen from the process in the tray. The web
// engine and OpenGL cannot be unloaded from a process once a page was shown, so the windows live
// in a process of their own (the same executable, run with --windows), started for the first
// request and ended by its own idle time or by quit(). The two talk over the child's standard
// input and output, one JSON object a line: requests and news of the tray go down, the main
// window's state, the user's quit and saved settings come up. Only this process can reach it.
class WindowsProcess : public QObject
{
    Q_OBJECT

public:
    // What the main window looks like to the tray's left click.
    enum class MainWindow { hidden, shown, active };

    // `program`: the executable to run with --windows; empty: this process's own.
    explicit WindowsProcess(QString program = {}, QObject* parent = nullptr);
    ~WindowsProcess() override;

    // Shows the window `request` asks for, starting the process when none runs.
    void request(const WindowRequest& request);
    // Whether the application menu is in a tray; the windows carry it themselves where not.
    void setTrayPresent(bool present);
    // The preference file was changed here: the windows read it again.
    void tellSettingsChanged();
    // Asks the process to end at once (it saves its windows' frames on the way), and waits for
    // that at most `waitMs`, then kills it; 0: no wait.
    void quit(int waitMs = 3000);

    bool isRunning() const;
    qint64 processId() const;
    MainWindow mainWindow() const { return m_mainWindow; }

signals:
    // The user quit from a window: the whole application ends.
    void quitRequested();
    // The windows process saved settings: the tray reads the preference file again.
    void settingsChanged();
    void mainWindowChanged();
    // Start was pressed in a window while nobody supervised the station.
    void startRequested();

private:
    void start();
    void send(const QJsonObject& message);
    void readMessages();
    void handle(const QJsonObject& message);
    void finished();
    // Lets the idle process end on its own.
    void retire();

    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    // Requests are numbered, so that an idle report that crossed a later request is not taken
    // for the end of that one.
    qint64 m_lastRequest = 0;
    bool m_trayPresent = true;
    MainWindow m_mainWindow = MainWindow::hidden;
};

} // namespace telvane
