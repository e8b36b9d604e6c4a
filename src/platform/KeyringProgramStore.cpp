/*
 * Runs a helper program once for each keyring call and turns its exit status and output into the
 * answer a SecretStore gives. The blocking calls go through `run`, which waits for the process;
 * `lookupAllLater` starts the same kind of process but takes its end from the event loop. Both
 * paths share `m_unresponsive`: a call that gets no answer sets it, which shortens the next call's
 * timeout, and an answered one clears it. Search results travel as alternating account and text
 * fields, written by `encodeFields` and read back by `decodeFields`.
 */
#include "platform/KeyringProgramStore.h"

#include "platform/SecretFields.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace telvane {

namespace {

// Starting the program and its connection to the bus, beyond the keyring's own bound.
constexpr int kStartAllowanceMs = 3000;

void warnNotEnded(const QString& verb)
{
    std::fprintf(stderr, "Secret store: the keyring program did not end (%s); given up\n",
                 qPrintable(verb));
}

} // namespace

KeyringProgramStore::KeyringProgramStore(QString program, int timeoutMs, int unresponsiveTimeoutMs)
    : m_program(std::move(program)), m_timeoutMs(timeoutMs),
      m_unresponsiveTimeoutMs(unresponsiveTimeoutMs)
{}

QByteArray KeyringProgramStore::encodeFields(const QHash<QString, QString>& values)
{
    QByteArray block;
    for (auto it = values.begin(); it != values.end(); ++it) {
        SecretFields::append(&block, it.key().toUtf8());
        SecretFields::append(&block, it.value().toUtf8());
    }
    return block;
}

// Reading stops at the first name or text that cannot be taken, so a name left without its text is
// dropped. If an account appears twice, the later text replaces the earlier.
QHash<QString, QString> KeyringProgramStore::decodeFields(const QByteArray& block)
{
    QHash<QString, QString> values;
    qsizetype offset = 0;
    for (;;) {
        const std::optional<QByteArray> name = SecretFields::take(block, &offset);
        const std::optional<QByteArray> text =
            name ? SecretFields::take(block, &offset) : std::nullopt;
        if (!text)
            break;
        values.insert(QString::fromUtf8(*name), QString::fromUtf8(*text));
    }
    return values;
}

int KeyringProgramStore::currentTimeoutMs() const
{
    return m_unresponsive ? m_unresponsiveTimeoutMs : m_timeoutMs;
}

// Longer than the timeout passed to the program, so the program can give up by itself and report
// that before it is killed. With the defaults this is 2000 + 3000 = 5000 ms, or 250 + 3000 = 3250
// ms after an unanswered call.
int KeyringProgramStore::programBoundMs() const
{
    return currentTimeoutMs() + kStartAllowanceMs;
}

// The order is the one the program parses: timeout, verb, accounts. A first save of account `a`
// with the defaults gives `2000 save a`.
QStringList KeyringProgramStore::arguments(const QString& verb, const QStringList& accounts) const
{
    return QStringList{QString::number(currentTimeoutMs()), verb} + accounts;
}

KeyringProgramStore::Outcome
KeyringProgramStore::run(const QString& verb, const QStringList& accounts, const QByteArray& input)
{
    Outcome outcome;
    QProcess process;
    // Its warnings are the store's own: they go where this process's go.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(m_program, arguments(verb, accounts));
    const int bound = programBoundMs();
    if (!process.waitForStarted(bound)) {
        std::fprintf(stderr, "Secret store: %s cannot be run: %s\n", qPrintable(m_program),
                     qPrintable(process.errorString()));
        m_unresponsive = true;
        return outcome;
    }
    process.write(input);
    // `save` reads its input to the end, so without this the program would wait until the bound
    // ran out. Data still pending is written before the channel closes.
    process.closeWriteChannel();
    if (!process.waitForFinished(bound)) {
        warnNotEnded(verb);
        process.kill();
        process.waitForFinished();
        m_unresponsive = true;
        return outcome;
    }
    // After a crash the exit code means nothing, so the outcome keeps its initial `unanswered`.
    if (process.exitStatus() == QProcess::NormalExit) {
        outcome.status = process.exitCode();
        outcome.output = process.readAllStandardOutput();
    }
    // A `missing` status is an answer too and brings back the full timeout.
    m_unresponsive = outcome.status == unanswered;
    return outcome;
}

bool KeyringProgramStore::succeeded(const Outcome& outcome, QString* error)
{
    if (outcome.status == answered)
        return true;
    // A keyring that refused says why on the program's output; one that never answered, nothing.
    if (error)
        *error = outcome.output.isEmpty() ? QStringLiteral("the keyring did not answer")
                                          : QString::fromUtf8(outcome.output);
    return false;
}

bool KeyringProgramStore::save(const QString& account, const QString& value, QString* error)
{
    return succeeded(run(QStringLiteral("save"), {account}, value.toUtf8()), error);
}

SecretStore::Lookup KeyringProgramStore::lookup(const QString& account, QString* value)
{
    const Outcome outcome = run(QStringLiteral("lookup"), {account});
    if (outcome.status == missing)
        return Lookup::missing;
    if (outcome.status != answered)
        return Lookup::unanswered;
    *value = QString::fromUtf8(outcome.output);
    return Lookup::found;
}

bool KeyringProgramStore::lookupAll(const QStringList& accounts, QHash<QString, QString>* values)
{
    const Outcome outcome = run(QStringLiteral("lookup-all"), accounts);
    if (outcome.status != answered)
        return false;
    // Merges into the caller's hash: entries for other accounts stay, and a failed call leaves it
    // untouched.
    values->insert(decodeFields(outcome.output));
    return true;
}

void KeyringProgramStore::lookupAllLater(const QStringList& accounts, QObject* context, Answer done)
{
    // The program goes with `context`, and `done` with it.
    auto* process = new QProcess(context);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Shared because both handlers below need the one callback; only one of them calls it.
    auto answer = std::make_shared<Answer>(std::move(done));
    auto* bound = new QTimer(process);
    bound->setSingleShot(true);
    // Killing only ends the process; `finished` then reports a crash exit, and that handler gives
    // the empty answer.
    QObject::connect(bound, &QTimer::timeout, process, [process] {
        warnNotEnded(QStringLiteral("lookup-all-later"));
        process->kill();
    });
    QObject::connect(process, &QProcess::finished, context,
                     [this, process, answer](int code, QProcess::ExitStatus status) {
                         // Deferred, since the process is still emitting the signal being handled.
                         // The timer is its child and goes with it.
                         process->deleteLater();
                         const bool ok = status == QProcess::NormalExit && code == answered;
                         m_unresponsive = !ok;
                         if (ok)
                             (*answer)(decodeFields(process->readAllStandardOutput()));
                         else
                             (*answer)(std::nullopt);
                     });
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [this, process, answer](QProcess::ProcessError error) {
                         // Other errors, such as the crash after a kill, are followed by
                         // `finished`, so answering here as well would call back twice. A failed
                         // start never emits `finished`.
                         if (error != QProcess::FailedToStart)
                             return;
                         std::fprintf(stderr, "Secret store: %s cannot be run: %s\n",
                                      qPrintable(m_program), qPrintable(process->errorString()));
                         process->deleteLater();
                         m_unresponsive = true;
                         (*answer)(std::nullopt);
                     });
    process->start(m_program, arguments(QStringLiteral("lookup-all-later"), accounts));
    process->closeWriteChannel();
    bound->start(programBoundMs());
}

bool KeyringProgramStore::remove(const QString& account, QString* error)
{
    return succeeded(run(QStringLiteral("remove"), {account}), error);
}

} // namespace telvane
