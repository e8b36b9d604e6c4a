#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace telvane::test {

// What secret-tool, another client of the same secret store, finds for the account.
inline QByteArray secretToolLookup(const QString& account)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("service"),
                QStringLiteral("com.telvane.server"), QStringLiteral("account"), account});
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput();
}

} // namespace telvane::test
