#include "ai/BuiltInClaude.h"

#include "ai/AIService.h"
#include "platform/ChildProcess.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <optional>
#include <qcoroprocess.h>

namespace telvane::AIService {

namespace {

// The client's own bound on each request, and a little more for starting it.
constexpr int clientBoundMs = requestTimeoutMs + 5000;

// Runs the client for one request and gives its answer, the first line of its output; none when
// it could not run, was cut off or failed. Whatever `input` holds goes through standard input:
// a command line is readable by every user of the machine.
QCoro::Task<std::optional<QString>> ask(const QString& client, const QString& request,
                                        const QUrl& base, const QByteArray& input)
{
    // A start that fails is told only through the wait for the start, which would last the
    // whole bound: a program that is missing or cannot be run is not started at all.
    if (!QFileInfo(client).isExecutable())
        co_return std::nullopt;
    // A process whose wait is still pending when the application quits ends with it.
    QProcess process;
    process.setProgram(client);
    process.setArguments({request, base.toString()});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The token goes through standard input; nothing else of the application's is the client's.
    process.setProcessEnvironment(networkChildEnvironment());
    endWithParent(process);
    process.start();
    auto waiting = qCoro(process);
    if (!co_await waiting.waitForStarted(clientBoundMs))
        co_return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!co_await waiting.waitForFinished(clientBoundMs)) {
        process.kill();
        process.waitForFinished(1000);
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return QString::fromUtf8(process.readAllStandardOutput()).section(u'\n', 0, 0);
}

} // namespace

QString installedClient()
{
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../" TELVANE_INSTALL_MODULEDIR "/telvane-ai-client");
}

QCoro::Task<void> prepareBuiltInClaude(AppSettings& settings, QString client)
{
    QPointer<AppSettings> self(&settings);
    const QUrl base = baseURL(settings.defaults());
    const QString token = settings.aiToken();
    if (!token.isEmpty()) {
        const auto state = co_await ask(client, QStringLiteral("check"), base, token.toUtf8());
        if (!self)
            co_return;
        // A service that cannot be reached keeps the token: it may well still be good.
        if (state != QStringLiteral("invalid"))
            co_return;
    }
    const auto fresh = co_await ask(client, QStringLiteral("register"), base, {});
    if (self && fresh && !fresh->isEmpty())
        self->setAiToken(*fresh);
}

} // namespace telvane::AIService
