#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTimer>
#include <functional>

class QProcess;
class QSocketNotifier;

namespace telvane {

// One pipe for both output streams of a child, read on this thread in large reads. QProcess
// would take a chatty child's output a few hundred bytes per wakeup, with a copy into its own
// buffer and a signal each time; here a wakeup that finds little waits a moment for more, so a
// flood of short writes costs a few large reads, while a quiet child's lines still arrive at once.
class OutputPipe : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(QByteArrayView)>;

    // A wakeup that finds less than `gatherBelowBytes` pauses reading for `gatherMs`.
    struct Tuning
    {
        qsizetype readBytes = 1 << 20;
        // Bounds the work of one wakeup, so that a flood never holds the thread long.
        qsizetype turnBytes = 4 << 20;
        qsizetype gatherBelowBytes = 64 << 10;
        int gatherMs = 10;
    };

    explicit OutputPipe(Sink sink, QObject* parent = nullptr);
    OutputPipe(Sink sink, const Tuning& tuning, QObject* parent = nullptr);
    ~OutputPipe() override;

    // Creates the pipe; false when the system refuses one.
    bool open();
    // Makes the pipe the child's standard output and standard error. Call before start(); keeps
    // any child process modifier already set.
    void attach(QProcess& process);
    // After start(): only the child holds the writing end now, so the output ends with it.
    void closeWriteEnd();
    // Takes in everything already in the pipe (the child has exited) and stops reading. A
    // grandchild that still holds the pipe is not waited for.
    void drain();

private:
    void readSome();
    qsizetype readOnce(qsizetype limit, bool* ended);
    void close();

    Sink m_sink;
    Tuning m_tuning;
    int m_read = -1;
    int m_write = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_gather;
    QByteArray m_buffer;
};

} // namespace telvane
