#pragma once
// Texts as the exports write them, the same for every format.

#include "text_support.h"

#include <QString>

namespace morvain::exporting
{

// An identifier such as the broker ID: blanks and zero bytes off both ends, since both pad
// it in a fresh or hand-written "Broker.cfg".
inline QString trimmedId(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto pad = [](QChar c) { return c == u' ' || c == QChar(0); };
    while (first < last && pad(text.at(first)))
        ++first;
    while (last > first && pad(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

// A broker URL with its password masked ("http://u:pw@host:port" gives
// "http://u:***@host:port"), so no document carries it; any other ID as it is. The user
// info runs to the last '@', so a password holding '@' or '/' is masked whole.
inline QString maskedUserInfo(const QString &id)
{
    const qsizetype scheme = id.indexOf(QLatin1String("://"));
    if (!id.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !id.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return id;
    const qsizetype from = scheme + 3;
    const qsizetype at = id.lastIndexOf(u'@');
    const qsizetype colon = id.indexOf(u':', from);
    if (at < from || colon < 0 || colon > at)
        return id;
    return id.left(colon + 1) + QLatin1String("***") + id.mid(at);
}

} // namespace morvain::exporting
