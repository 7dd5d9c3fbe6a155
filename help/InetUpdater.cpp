/*
 * Fetches a small INI file over the network and reads a version from it. Check blocks in a local
 * event loop until the reply finishes, the deadline fires or Cancel aborts. It collects the body
 * as it arrives, then sorts the outcome into Cancelled, Failed, NoVersion or Found and sets
 * Version or ErrorString. SectionNames lists the INI sections from most to least specific, and
 * ReadVersion takes the first whose Version is not empty.
 */
#include "help/InetUpdater.h"

#include "framework/LanguageFile.h"
#include "framework/Localizer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

QStringList TQpInetUpdater::SectionNames(const QString& product, const QString& language,
                                         const QString& edition)
{
    const QString dash = QStringLiteral("-");
    // The order matters because ReadVersion stops at the first hit: product-language-edition,
    // product-edition, product-language, then product alone.
    return {product + dash + language + dash + edition, product + dash + edition, product + dash + language,
            product};
}

QUrl TQpInetUpdater::Address(const QString& base, const QDateTime& now)
{
    // The timestamp query makes each request's address unique to the second; AlwaysNetwork below
    // also forbids answers from the cache.
    return QUrl(base + QLatin1Char('?') + now.toString(QStringLiteral("ddMMyyyyhhmmss")));
}

QString TQpInetUpdater::ReadVersion(const QByteArray& ini, const QStringList& sections)
{
    const TQpLanguageFile file = TQpLanguageFile::FromBytes(ini.toStdString());
    for (const QString& section : sections) {
        const std::optional<std::string> value = file.Value(section.toStdString(), "Version");
        if (!value)
            continue;
        const QString version = QString::fromStdString(*value).trimmed();
        if (!version.isEmpty())
            return version;
    }
    return {};
}

bool TQpInetUpdater::IsVersion(const QString& text)
{
    // Accepts one to six dot-separated groups of one to nine digits. The empty string from a
    // missing section fails, which leads to NoVersion.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,5}$"));
    return pattern.match(text).hasMatch();
}

bool TQpInetUpdater::IsNewer(const QString& current, const QString& published)
{
    return QString::compare(current, published, Qt::CaseSensitive) < 0;
}

TQpInetUpdater::TStatus TQpInetUpdater::Check(const QString& base, const QStringList& sections, int timeoutMs)
{
    Version.clear();
    ErrorString.clear();
    m_cancelled = false;

    QNetworkAccessManager manager;
    QNetworkRequest request(Address(base, QDateTime::currentDateTime()));
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager.get(request);
    m_reply = reply;

    QEventLoop loop;
    bool timedOut = false;
    QByteArray body;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // After an abort the reply is closed, so late signals add nothing to the body.
        if (!reply->isOpen())
            return;
        body += reply->readAll();
        if (body.size() > kMaxFileSize) {
            tooLarge = true;
            reply->abort();
        }
    });
    // The transfer timeout covers stalls; this one bounds the whole exchange.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(timeoutMs);
    // The loop runs only while the reply is still pending.
    if (!reply->isFinished())
        loop.exec(); // user input too: the progress window's Cancel must work
    deadline.stop();
    if (reply->isOpen())
        body += reply->readAll();
    // Once the check is over, Cancel can no longer reach this reply.
    m_reply.clear();

    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();

    // Cancelled is tested first because Cancel's abort also leaves an error on the reply.
    if (m_cancelled)
        return TStatus::Cancelled;
    if (timedOut || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        ErrorString = LocalizedString(5003, QStringLiteral("the web site did not answer in time"));
        return TStatus::Failed;
    }
    if (tooLarge) {
        ErrorString = LocalizedString(5006, QStringLiteral("the update information is too large"));
        return TStatus::Failed;
    }
    if (error != QNetworkReply::NoError) {
        // An HTTP error status is reported with its code; errors without one use Qt's own text.
        ErrorString = httpStatus > 0
                          ? LocalizedString(5004, QStringLiteral("the web site answered with the code")) +
                                QLatin1Char(' ') + QString::number(httpStatus)
                          : errorText;
        return TStatus::Failed;
    }
    const QString version = ReadVersion(body, sections);
    if (!IsVersion(version)) {
        ErrorString = LocalizedString(5005, QStringLiteral("the update information names no valid version"));
        return TStatus::NoVersion;
    }
    Version = version;
    return TStatus::Found;
}

void TQpInetUpdater::Cancel()
{
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}
