// telvane-keyring: one call to the desktop keyring, for a process that keeps libsecret out of
// its own memory (see KeyringProgramStore). Secrets come on standard input and go out on
// standard output, never in the arguments.
//   telvane-keyring TIMEOUT_MS lookup-all ACCOUNT...        the found (account, text) fields
//   telvane-keyring TIMEOUT_MS lookup-all-later ACCOUNT...  the same, never asking to unlock
//   telvane-keyring TIMEOUT_MS lookup ACCOUNT               the text; status 3 when there is none
//   telvane-keyring TIMEOUT_MS save ACCOUNT                 the text on standard input
//   telvane-keyring TIMEOUT_MS remove ACCOUNT
// Status 0 when done, 1 when the keyring failed or did not answer (a reason on standard
// output for save and remove), 2 for a wrong command line.
#include "platform/KeyringProgramStore.h"
#include "platform/LibsecretStore.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using telvane::KeyringProgramStore;

namespace {

void write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QByteArray readInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return input.readAll();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    bool number = false;
    const int timeoutMs = arguments.value(0).toInt(&number);
    const QString verb = arguments.value(1);
    const QStringList accounts = arguments.mid(2);
    if (!number || timeoutMs <= 0 || accounts.isEmpty())
        return KeyringProgramStore::usage;
    // One call per run: the short bound after a call given up is the caller's to keep.
    telvane::LibsecretStore keyring(timeoutMs, timeoutMs);

    if (verb == QLatin1String("lookup-all")) {
        QHash<QString, QString> values;
        if (!keyring.lookupAll(accounts, &values))
            return KeyringProgramStore::unanswered;
        write(KeyringProgramStore::encodeFields(values));
        return KeyringProgramStore::answered;
    }
    if (verb == QLatin1String("lookup-all-later")) {
        int status = KeyringProgramStore::unanswered;
        keyring.lookupAllLater(accounts, &application,
                               [&status](std::optional<QHash<QString, QString>> values) {
                                   if (values) {
                                       write(KeyringProgramStore::encodeFields(*values));
                                       status = KeyringProgramStore::answered;
                                   }
                                   QCoreApplication::exit();
                               });
        QCoreApplication::exec();
        return status;
    }
    if (accounts.size() != 1)
        return KeyringProgramStore::usage;
    const QString& account = accounts.first();
    if (verb == QLatin1String("lookup")) {
        QString value;
        switch (keyring.lookup(account, &value)) {
        case telvane::SecretStore::Lookup::found:
            write(value.toUtf8());
            return KeyringProgramStore::answered;
        case telvane::SecretStore::Lookup::missing:
            return KeyringProgramStore::missing;
        case telvane::SecretStore::Lookup::unanswered:
            return KeyringProgramStore::unanswered;
        }
    }
    if (verb == QLatin1String("save") || verb == QLatin1String("remove")) {
        QString error;
        const bool done = verb == QLatin1String("save")
                              ? keyring.save(account, QString::fromUtf8(readInput()), &error)
                              : keyring.remove(account, &error);
        if (done)
            return KeyringProgramStore::answered;
        write(error.toUtf8());
        return KeyringProgramStore::unanswered;
    }
    return KeyringProgramStore::usage;
}
