#include "supervision/OutputTail.h"

#include <QStringDecoder>

namespace telvane {

namespace {

// The length of the line break that ends at `i` (scanning backwards), or 0. Breaks are LF, VT,
// FF, CR, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR; a CR LF pair leaves an empty piece
// between its halves, which is dropped like every empty piece.
qsizetype breakEndingAt(QByteArrayView data, qsizetype i)
{
    const auto b = static_cast<unsigned char>(data[i]);
    if (b >= 0x0A && b <= 0x0D)
        return 1;
    if (b == 0x85 && i >= 1 && static_cast<unsigned char>(data[i - 1]) == 0xC2)
        return 2;
    if ((b == 0xA8 || b == 0xA9) && i >= 2 && static_cast<unsigned char>(data[i - 1]) == 0x80 &&
        static_cast<unsigned char>(data[i - 2]) == 0xE2)
        return 3;
    return 0;
}

// The index of the first line break and its length, or {-1, 0}.
std::pair<qsizetype, qsizetype> firstBreak(QByteArrayView data)
{
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x0A && b <= 0x0D)
            return {i, 1};
        if (b == 0xC2 && i + 1 < data.size() && static_cast<unsigned char>(data[i + 1]) == 0x85)
            return {i, 2};
        if (b == 0xE2 && i + 2 < data.size() && static_cast<unsigned char>(data[i + 1]) == 0x80) {
            const auto c = static_cast<unsigned char>(data[i + 2]);
            if (c == 0xA8 || c == 0xA9)
                return {i, 3};
        }
    }
    return {-1, 0};
}

// The index just past the last line break, or -1.
qsizetype endOfLastBreak(QByteArrayView data)
{
    for (qsizetype i = data.size() - 1; i >= 0; --i)
        if (breakEndingAt(data, i) > 0)
            return i + 1;
    return -1;
}

std::optional<QString> decodeLine(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Every line of `bytes`, oldest first. For the bytes held back from earlier reads: a NEL, LINE
// or PARAGRAPH SEPARATOR cut by a read boundary is whole only once both halves are together.
QStringList splitLines(QByteArrayView bytes)
{
    QStringList lines;
    for (;;) {
        const auto [at, length] = firstBreak(bytes);
        if (auto line = decodeLine(at < 0 ? bytes : bytes.first(at)))
            lines.append(*line);
        if (at < 0)
            return lines;
        bytes = bytes.sliced(at + length);
    }
}

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

void OutputTail::append(QByteArrayView data)
{
    if (data.isEmpty())
        return;
    const qsizetype end = endOfLastBreak(data);
    if (end < 0) {
        if (m_overlong)
            return;
        if (m_pending.size() + data.size() > maxPendingBytes) {
            m_pending.clear();
            m_overlong = true;
            return;
        }
        m_pending.append(data);
        return;
    }

    const auto [first, firstLength] = firstBreak(data);
    QByteArray head;
    if (!m_overlong) {
        head = m_pending;
        head.append(data.first(first));
    }
    m_overlong = false;
    QByteArrayView rest = data.sliced(first + firstLength, end - first - firstLength);

    // Only the newest lines can stay, so the chunk is read backwards and only as far as needed.
    QStringList newest;
    qsizetype lineEnd = rest.size();
    for (qsizetype i = rest.size() - 1; i >= -1 && newest.size() < maxLines; --i) {
        const qsizetype length = i >= 0 ? breakEndingAt(rest, i) : 1;
        if (length == 0)
            continue;
        const qsizetype lineStart = i + 1;
        if (auto line = decodeLine(rest.sliced(lineStart, lineEnd - lineStart)))
            newest.append(*line);
        i -= length - 1;
        lineEnd = i;
    }
    if (newest.size() < maxLines) {
        const QStringList older = splitLines(head);
        for (auto it = older.crbegin(); it != older.crend() && newest.size() < maxLines; ++it)
            newest.append(*it);
    }

    if (newest.size() >= maxLines)
        m_lines.clear();
    for (auto it = newest.crbegin(); it != newest.crend(); ++it)
        m_lines.append(*it);
    if (m_lines.size() > maxLines)
        m_lines.remove(0, m_lines.size() - maxLines);

    m_pending = data.sliced(end).toByteArray();
    if (m_pending.size() > maxPendingBytes) {
        m_pending.clear();
        m_overlong = true;
    }
}

void OutputTail::finish()
{
    if (!m_overlong) {
        m_lines.append(splitLines(m_pending));
        if (m_lines.size() > maxLines)
            m_lines.remove(0, m_lines.size() - maxLines);
    }
    m_pending.clear();
    m_overlong = false;
}

void OutputTail::clear()
{
    m_lines.clear();
    m_pending.clear();
    m_overlong = false;
}

std::optional<QString> OutputTail::reason() const
{
    // A server that is still running may not have ended its newest line yet: a hung server's
    // last words are often exactly that line.
    QStringList lines = m_lines;
    if (!m_overlong)
        lines.append(splitLines(m_pending));

    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->contains(u"EADDRINUSE"))
            continue;
        const QStringList pieces = it->split(u':', Qt::SkipEmptyParts);
        const QString port = pieces.isEmpty() ? QString() : trimSpacesAndTabs(pieces.last());
        return tr("port %1 is used by another app").arg(port);
    }
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->contains(u"Error") && !it->contains(u"error"))
            continue;
        QString line = trimSpacesAndTabs(*it);
        qsizetype keep = qMin<qsizetype>(line.size(), 160);
        if (keep < line.size() && line[keep - 1].isHighSurrogate())
            --keep;
        return line.left(keep);
    }
    return std::nullopt;
}

} // namespace telvane
