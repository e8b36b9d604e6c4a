#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

namespace telvane::test {

// The local stand-in for the AI proxy service (fixtures/ai-proxy.js) on an ephemeral loopback
// port. Its answers are set by its environment; every request it got is kept, in order.
class FakeProxy
{
public:
    explicit FakeProxy(const QList<QPair<QString, QString>>& answers = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : answers)
            env.insert(name, value);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TELVANE_BUILD_RESOURCEDIR "/node"),
                        {QStringLiteral(TELVANE_FIXTURES_DIR "/ai-proxy.js")});
        if (!m_process.waitForStarted(10000))
            return;
        while (m_port == 0 && m_process.waitForReadyRead(10000)) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("PORT "))
                    m_port = line.mid(5).toInt();
            }
        }
    }
    ~FakeProxy()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    int port() const { return m_port; }
    QUrl base(const QString& path = {}) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    // The requests seen so far, each as "METHOD path", and their full records.
    QStringList requests()
    {
        take();
        QStringList lines;
        for (const QJsonObject& request : m_requests)
            lines.append(request.value(QStringLiteral("method")).toString() + u' ' +
                         request.value(QStringLiteral("url")).toString());
        return lines;
    }
    QList<QJsonObject> records()
    {
        take();
        return m_requests;
    }

private:
    void take()
    {
        // The peer prints a request's line before it answers, and our side has its answer (or
        // gave up) by the time the test asks: whatever was printed is in the pipe already.
        m_process.waitForReadyRead(50);
        while (m_process.canReadLine())
            m_requests.append(QJsonDocument::fromJson(m_process.readLine()).object());
    }

    QProcess m_process;
    int m_port = 0;
    QList<QJsonObject> m_requests;
};

} // namespace telvane::test
