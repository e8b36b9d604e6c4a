#pragma once

#include <QObject>
#include <QString>

namespace telvane {

// Announces one service on the local network under the machine's name. Publication results are
// the backend's business: a missing daemon or a refused name never reaches the caller.
class DnsSdPublisher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void publish(const QString& type, quint16 port) = 0;
    virtual void withdraw() = 0;
};

} // namespace telvane
