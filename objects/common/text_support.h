#pragma once
// Text as the models and the pages compare and list it (Qt Core only).
//
// Stored texts are fixed-width: blank-padded where the program or the broker assigned a
// value, zero bytes where nobody did. Each way of cutting them has one helper here, named
// for what it is for; each comes for QString (through QStringView) and for the bytes of a
// record (QByteArrayView), which trim to the same characters since the text is Latin-1.

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace morvain
{

namespace detail
{
template <class View, class Pad> View cut(View text, bool front, Pad pad)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (front && first < last && pad(text.at(first)))
        ++first;
    while (last > first && pad(text.at(last - 1)))
        --last;
    return text.sliced(first, last - first);
}
inline bool blank(QChar c)
{
    return c == u' ';
}
inline bool blank(char c)
{
    return c == ' ';
}
inline bool padding(QChar c)
{
    return c == u' ' || c.isNull();
}
inline bool padding(char c)
{
    return c == ' ' || c == '\0';
}
} // namespace detail

// For lists and keys: blanks (character 32) off both ends; zero bytes and every other
// character stay, since lists and replies are compared as whole texts.
inline QString trimBlanks(const QString &text)
{
    return detail::cut(QStringView(text), true, [](QChar c) { return detail::blank(c); })
        .toString();
}
inline QByteArrayView trimBlanks(QByteArrayView text)
{
    return detail::cut(text, true, [](char c) { return detail::blank(c); });
}

// For a value as a person reads it in a table: the padding at the end (blanks and zero
// bytes) cut, the start left as stored.
inline QStringView shownText(QStringView text)
{
    return detail::cut(text, false, [](QChar c) { return detail::padding(c); });
}
inline QByteArrayView shownText(QByteArrayView text)
{
    return detail::cut(text, false, [](char c) { return detail::padding(c); });
}

// For an identifier such as the broker ID: blanks and zero bytes off both ends, since both
// pad it in a fresh or hand-written "Broker.cfg".
inline QString trimIdentifier(const QString &text)
{
    return detail::cut(QStringView(text), true, [](QChar c) { return detail::padding(c); })
        .toString();
}

// A broker URL with its password masked ("http://u:pw@host:port" gives
// "http://u:***@host:port"), so no document carries it; any other ID as it is. The user
// info runs to the last '@', so a password holding '@' or '/' is masked whole.
// Leading blanks and zero bytes are skipped as the client library skips them.
inline QString maskedUserInfo(const QString &id)
{
    qsizetype start = 0;
    while (start < id.size() && (id[start] == u' ' || id[start] == u'\0'))
        ++start;
    const QStringView url = QStringView(id).mid(start);
    const auto is = [&url](const char *scheme) {
        return url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive);
    };
    // A NATS URL's user part alone may be a token: all of it is masked there.
    const bool nats = is("nats://") || is("tls://");
    if (!nats && !is("http://") && !is("https://"))
        return id;
    const qsizetype scheme = id.indexOf(QLatin1String("://"), start);
    const qsizetype from = scheme + 3;
    const qsizetype at = id.lastIndexOf(u'@');
    const qsizetype colon = id.indexOf(u':', from);
    if (at < from)
        return id;
    if (colon < 0 || colon > at)
        return nats ? id.left(from) + QLatin1String("***") + id.mid(at) : id;
    return id.left(colon + 1) + QLatin1String("***") + id.mid(at);
}

// A list of distinct, non-empty texts in the order they first arrive. The set beside the
// list keeps each addition constant in time; comparison is exact and case-sensitive.
class FirstArrivals
{
public:
    void add(const QString &text)
    {
        if (text.isEmpty() || m_seen.contains(text))
            return;
        m_seen.insert(text);
        m_list << text;
    }
    const QStringList &list() const { return m_list; }

private:
    QStringList m_list;
    QSet<QString> m_seen;
};

} // namespace morvain
