/*
 * Maps context numbers to page names and language identifiers to folders, then finds the topic's
 * file, preferring the language's own folder.
 */
#include "help/HelpTopics.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

QString HelpPageName(int context)
{
    switch (context) {
    case kHelpGettingStarted:
        return QStringLiteral("getting-started.html");
    case kHelpTechnicalSupport:
        return QStringLiteral("support.html");
    case kHelpLicense:
        return QStringLiteral("license.html");
    default:
        return QStringLiteral("index.html");
    }
}

QString HelpLanguageFolder(int languageId)
{
    // The primary language is the low ten bits of the identifier; 7 is German in every region.
    return (languageId & 0x3FF) == 0x07 ? QStringLiteral("de") : QStringLiteral("en");
}

QString HelpTopicFile(const QString& helpFolder, int languageId, int context)
{
    const QDir folder(helpFolder);
    const QString page = HelpPageName(context);
    // The language's folder is tried first and English second. For English the same file is simply
    // checked twice. A page missing from both gives an empty string.
    for (const QString& language : {HelpLanguageFolder(languageId), QStringLiteral("en")}) {
        const QString file = folder.filePath(language + QLatin1Char('/') + page);
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

} // namespace velmora
