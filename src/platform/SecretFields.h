#pragma once

#include <QByteArray>
#include <QtEndian>
#include <optional>

namespace telvane::SecretFields {

// Accounts and their texts travel as one block of bytes, each field a 32-bit length and its
// bytes: from a keyring search's thread, and between the service and its keyring program. No
// QDataStream: its buffer is a QObject, and the start's early search runs before the
// application object exists, when the first thread to make a QObject is taken for the main one.
inline void append(QByteArray* into, const char* bytes, qsizetype length)
{
    const quint32 size = qToBigEndian(static_cast<quint32>(length));
    into->append(reinterpret_cast<const char*>(&size), sizeof size);
    into->append(bytes, length);
}

inline void append(QByteArray* into, const QByteArray& bytes)
{
    append(into, bytes.constData(), bytes.size());
}

// The next field at `*offset`, moving past it; none at the end or in a truncated block.
inline std::optional<QByteArray> take(const QByteArray& from, qsizetype* offset)
{
    if (from.size() - *offset < qsizetype(sizeof(quint32)))
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(from.constData() + *offset);
    *offset += sizeof(quint32);
    if (from.size() - *offset < qsizetype(length))
        return std::nullopt;
    QByteArray field = from.mid(*offset, length);
    *offset += length;
    return field;
}

} // namespace telvane::SecretFields
