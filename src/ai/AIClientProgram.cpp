// telvane-ai-client: makes one request to the AI service for the application and answers on its
// standard output, so that the TLS library is loaded into this short-lived process rather than
// into the tray process.
//   telvane-ai-client check BASE_URL      token on standard input; prints valid, invalid or
//                                         unavailable
//   telvane-ai-client register BASE_URL   prints the new token, or nothing when none was given
#include "ai/AIService.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QUrl>
#include <cstdio>
#include <qcorotask.h>

using namespace telvane;

namespace {

int usage()
{
    std::fputs("usage: telvane-ai-client check|register BASE_URL\n", stderr);
    return 2;
}

QString stateName(AIService::TokenState state)
{
    switch (state) {
    case AIService::TokenState::valid:
        return QStringLiteral("valid");
    case AIService::TokenState::invalid:
        return QStringLiteral("invalid");
    case AIService::TokenState::unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QUrl base(arguments.value(2));
    if (arguments.size() != 3 || !base.isValid() || base.host().isEmpty())
        return usage();
    QNetworkAccessManager network;
    QString answer;
    if (arguments.at(1) == QLatin1String("check")) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            return 1;
        const QString token = QString::fromUtf8(input.readAll()).trimmed();
        answer = stateName(QCoro::waitFor(AIService::check(network, base, token)));
    } else if (arguments.at(1) == QLatin1String("register")) {
        answer = QCoro::waitFor(AIService::registerInstallation(network, base)).value_or(QString());
    } else {
        return usage();
    }
    const QByteArray line = answer.toUtf8() + '\n';
    return std::fwrite(line.constData(), 1, line.size(), stdout) == size_t(line.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
}
