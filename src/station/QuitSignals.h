#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace telvane {

// Turns SIGTERM and SIGINT into a signal on the main thread. The handler only writes the signal's
// number to a socket pair; the notifier reads it in the event loop, where quitting is safe.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested(int signalNumber);

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace telvane
