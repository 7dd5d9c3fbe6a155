#pragma once
// Asks the vendor's web site for the newest published version: downloads "update.ini" with a
// cache-defeating time stamp, bounded in size and time and cancellable, and reads the "Version" of
// the first of the program's sections that has one.

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkReply;

class TQpInetUpdater
{
public:
    enum class TStatus
    {
        Found,     // Version holds the published version
        NoVersion, // the file arrived but names no usable version for this program
        Failed,    // the file could not be fetched: ErrorString says why
        Cancelled,
    };

    // Section names in the order they are tried.
    static QStringList SectionNames(const QString& product, const QString& language, const QString& edition);
    // `base` followed by "?" and the local time as ddmmyyyyhhmmss.
    static QUrl Address(const QString& base, const QDateTime& now);
    // The trimmed "Version" of the first section that has a non-empty one; empty when none has.
    static QString ReadVersion(const QByteArray& ini, const QStringList& sections);
    // A version is digits separated by single dots; anything else (an error page, binary junk) is
    // not one, whatever it would compare as.
    static bool IsVersion(const QString& text);
    // Plain ordinal comparison, character by character: 3.3.0 is newer than 3.2.9, 3.2.10 is not.
    static bool IsNewer(const QString& current, const QString& published);

    // Downloads and reads the file; blocks in a local event loop for at most `timeoutMs`.
    TStatus Check(const QString& base, const QStringList& sections, int timeoutMs);
    // Ends a running Check with Cancelled; may be called from inside its event loop.
    void Cancel();

    QString Version;
    QString ErrorString;

    static constexpr qint64 kMaxFileSize = 64 * 1024;

private:
    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
};
