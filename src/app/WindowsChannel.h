#pragma once

#include "windows/WindowRequest.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

namespace telvane {

// The windows process's end of its line to the process in the tray (see WindowsProcess): the
// requests and the news of the tray come on standard input, the messages for it go out on what
// was standard output. That descriptor is kept for them alone, and standard output then leads
// to standard error, so that nothing else printed can come between two messages.
class WindowsChannel : public QObject
{
    Q_OBJECT

public:
    // `input` and `output`: the descriptors; by default standard input and output.
    explicit WindowsChannel(int input = 0, int output = -1, QObject* parent = nullptr);
    ~WindowsChannel() override;

    void sendMainWindow(const QString& state);
    // No window has been open for the idle time, since the request numbered `lastRequest`.
    void sendIdle(qint64 lastRequest);
    void sendQuit();
    void sendSettingsChanged();
    // Start was pressed in a window while no process supervises the station: the tray takes it
    // over, as its own menu's Start does.
    void sendStart();

    qint64 lastRequest() const { return m_lastRequest; }

signals:
    void requested(const telvane::WindowRequest& request);
    void trayPresenceChanged(bool present);
    void settingsChanged();
    // The tray process asked for the end, or is gone.
    void closed();

private:
    void readInput();
    void handle(const QByteArray& line);
    void send(const QJsonObject& message);

    int m_input;
    int m_output;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
    qint64 m_lastRequest = 0;
};

} // namespace telvane
