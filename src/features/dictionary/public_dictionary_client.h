#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace qv::dictionary {

// The public dictionary web API, a third party: it never gets the session
// token. Plain GETs without any Authorization header, redirects followed only
// to https, answers capped in size, each call bounded on the application's
// clock.
class PublicDictionaryClient {
public:
    static constexpr int kTimeoutMs = 8'000;
    static constexpr qint64 kMaxBodyBytes = 2 * 1024 * 1024;

    struct Reply {
        int status = 0;
        QByteArray body;
    };

    // host: scheme and host (and port), no trailing slash.
    explicit PublicDictionaryClient(QString host);
    ~PublicDictionaryClient();

    const QString& host() const { return host_; }
    // The entries of one word. Throws TimeoutError or NetworkError when no
    // whole answer came (a refused redirect and an oversized body included).
    QCoro::Task<Reply> entries(QString word);

    // The word as one path segment: every byte outside letters, digits and
    // "-_.~" escaped, so "a/b?c" or "#" cannot change the path.
    static QByteArray pathSegment(const QString& word);
    // False for a word that cannot be one segment: empty or only dots, which
    // every URL layer reads as "this" or "parent" folder. No dictionary has it.
    static bool isLookupWord(const QString& word);

private:
    QString host_;
    QPointer<QNetworkAccessManager> network_;
};

} // namespace qv::dictionary
