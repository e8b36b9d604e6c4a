#include "app/WindowsProcess.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace telvane {

WindowsProcess::WindowsProcess(QString program, QObject* parent)
    : QObject(parent), m_program(std::move(program))
{
    if (m_program.isEmpty())
        m_program = QCoreApplication::applicationFilePath();
}

WindowsProcess::~WindowsProcess()
{
    // Ending with a process still there (quit() was not called) kills it.
    if (m_process)
        m_process->disconnect(this);
}

bool WindowsProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 WindowsProcess::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void WindowsProcess::request(const WindowRequest& request)
{
    if (!isRunning())
        start();
    QJsonObject message = request.toJson();
    message.insert(QStringLiteral("id"), ++m_lastRequest);
    send(message);
}

void WindowsProcess::setTrayPresent(bool present)
{
    m_trayPresent = present;
    if (isRunning())
        send({{QStringLiteral("tray"), present}});
}

void WindowsProcess::tellSettingsChanged()
{
    if (isRunning())
        send({{QStringLiteral("settings"), QStringLiteral("changed")}});
}

void WindowsProcess::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_program);
    m_process->setArguments({QStringLiteral("--windows")});
    // Its messages come on standard output; what it prints for the user goes where ours does.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this,
            &WindowsProcess::readMessages);
    connect(m_process.get(), &QProcess::finished, this, &WindowsProcess::finished);
    m_pending.clear();
    m_mainWindow = MainWindow::hidden;
    // Written before the process runs, the first messages wait in its pipe: nothing waits here.
    m_process->start();
    send({{QStringLiteral("tray"), m_trayPresent}});
}

void WindowsProcess::send(const QJsonObject& message)
{
    m_process->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

void WindowsProcess::readMessages()
{
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            handle(document.object());
    }
}

void WindowsProcess::handle(const QJsonObject& message)
{
    if (message.value(QStringLiteral("quit")).toBool()) {
        emit quitRequested();
    } else if (message.value(QStringLiteral("start")).toBool()) {
        emit startRequested();
    } else if (message.contains(QStringLiteral("idle"))) {
        // Idle after the last request sent: it may go. Otherwise a request is on its way to it
        // and it stays for that one.
        if (qint64(message.value(QStringLiteral("idle")).toDouble()) == m_lastRequest)
            retire();
    } else if (message.contains(QStringLiteral("main"))) {
        const QString state = message.value(QStringLiteral("main")).toString();
        const MainWindow window = state == QLatin1String("active")  ? MainWindow::active
                                  : state == QLatin1String("shown") ? MainWindow::shown
                                                                    : MainWindow::hidden;
        if (window != m_mainWindow) {
            m_mainWindow = window;
            emit mainWindowChanged();
        }
    } else if (message.value(QStringLiteral("settings")).toString() == QLatin1String("changed")) {
        emit settingsChanged();
    }
}

void WindowsProcess::retire()
{
    // It ends at the end of its input. Until it has, a request starts another: this one takes
    // no more.
    QProcess* process = m_process.release();
    process->disconnect(this);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->closeWriteChannel();
    if (m_mainWindow != MainWindow::hidden) {
        m_mainWindow = MainWindow::hidden;
        emit mainWindowChanged();
    }
}

void WindowsProcess::finished()
{
    // The next request starts another; the process object goes once its signals are done.
    m_process.release()->deleteLater();
    if (m_mainWindow != MainWindow::hidden) {
        m_mainWindow = MainWindow::hidden;
        emit mainWindowChanged();
    }
}

void WindowsProcess::quit(int waitMs)
{
    if (!isRunning())
        return;
    // The end of its input is the sign to go, also when this process dies without a word.
    m_process->closeWriteChannel();
    if (waitMs <= 0 || m_process->waitForFinished(waitMs))
        return;
    m_process->kill();
    m_process->waitForFinished(1000);
}

} // namespace telvane
