#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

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

// Stores `value` for the account as secret-tool, another client of the same store, does, with
// any attributes of its own after the two the application searches by.
inline bool secretToolStore(const QString& account, const QByteArray& value,
                            const QStringList& moreAttributes = {})
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               QStringList{QStringLiteral("store"), QStringLiteral("--label=other client"),
                           QStringLiteral("service"), QStringLiteral("com.telvane.server"),
                           QStringLiteral("account"), account} +
                   moreAttributes);
    tool.waitForStarted(5000);
    tool.write(value);
    tool.closeWriteChannel();
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

} // namespace telvane::test
