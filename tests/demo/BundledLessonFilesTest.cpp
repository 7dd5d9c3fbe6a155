// The lessons shipped in resources/demo/, read as the player reads them: every text a balloon names is
// there in English and German and reads as written, every file a lesson opens or shows is beside it,
// and every photo is small and has its licence recorded.

#include "demo/script/QpDemoScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int kEnglish = 1033;
constexpr int kGerman = 1031;

QDir LessonFolder()
{
    return QDir(QStringLiteral(VELMORA_SOURCE_DIR "/resources/demo"));
}

TEST(BundledLessonFilesTest, EveryLessonHasItsTextsAndFiles)
{
    const QDir folder = LessonFolder();
    const QStringList lessons = folder.entryList({QStringLiteral("*.dsc")}, QDir::Files);
    ASSERT_GE(lessons.size(), 9);
    const QRegularExpression key(QStringLiteral("^Message\\s+%(\\w+)"),
                                 QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression open(QStringLiteral("^ImageOpen\\s+\"([^\"]+)\""),
                                  QRegularExpression::CaseInsensitiveOption);
    for (const QString& name : lessons) {
        SCOPED_TRACE(name.toStdString());
        TQpDemoScript script;
        QString error;
        ASSERT_TRUE(script.LoadFromFile(folder.filePath(name), &error)) << error.toStdString();
        EXPECT_TRUE(folder.exists(script.GetInfo(QStringLiteral("Image")))) << "no list picture";
        int opened = 0;
        for (const QString& line : script.Commands()) {
            if (const auto match = open.match(line); match.hasMatch()) {
                EXPECT_TRUE(folder.exists(match.captured(1))) << match.captured(1).toStdString();
                ++opened;
            }
            const auto match = key.match(line);
            if (!match.hasMatch())
                continue;
            for (const int language : {kEnglish, kGerman}) {
                const QString text = script.GetText(match.captured(1), language, language);
                EXPECT_FALSE(text.isEmpty()) << line.toStdString() << " in " << language;
                // Text read through the wrong code page shows as pairs like "Ã¤".
                EXPECT_FALSE(text.contains(QChar(0xC3))) << text.toStdString();
            }
        }
        EXPECT_GE(opened, 1) << "the lesson opens no photo";
        EXPECT_NE(script.GetText(QStringLiteral("Title"), kEnglish, kEnglish),
                  script.GetText(QStringLiteral("Title"), kGerman, kGerman));
    }
}

TEST(BundledLessonFilesTest, PhotosAreSmallAndTheirLicencesRecorded)
{
    const QDir folder = LessonFolder();
    QFile readme(folder.filePath(QStringLiteral("README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString notes = QString::fromUtf8(readme.readAll());
    const QFileInfoList photos = folder.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files);
    ASSERT_FALSE(photos.isEmpty());
    for (const QFileInfo& photo : photos) {
        EXPECT_LT(photo.size(), 200 * 1024) << photo.fileName().toStdString();
        EXPECT_TRUE(notes.contains(QLatin1Char('`') + photo.fileName() + QLatin1Char('`')))
            << photo.fileName().toStdString() << " has no licence note";
    }
}

} // namespace
