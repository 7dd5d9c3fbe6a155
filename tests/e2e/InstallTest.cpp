#include "e2e/XvfbSession.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Runs a program to its end; its exit code, or -1 when it could not run or took longer than 60 s.
int RunToEnd(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(InstallTest, InstalledProgramHasItsFilesAndStartsOnAPhoto)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    // The build's own install manifest, which the README's uninstall note relies on, is kept.
    const QString manifest = VELMORA_BINARY_DIR "/install_manifest.txt";
    QFile kept(manifest);
    const QByteArray keptManifest = kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
    kept.close();
    QString log;
    const int installed =
        RunToEnd("cmake", {"--install", VELMORA_BINARY_DIR, "--prefix", prefix.path()}, &log);
    QFile::remove(manifest);
    if (!keptManifest.isEmpty() && kept.open(QIODevice::WriteOnly))
        kept.write(keptManifest);
    ASSERT_EQ(installed, 0) << log.toStdString();
    const QDir root(prefix.path());
    for (const char* file :
         {"bin/velmora-cli", "lib/velmora/Velmora", "lib/velmora/Languages/English.ini",
          "lib/velmora/Languages/Deutsch.ini", "lib/velmora/help/en/index.html",
          "lib/velmora/help/de/index.html", "lib/velmora/install-plugin.sh", "lib/velmora/Demo/crop.dsc",
          "lib/velmora/Demo/dogs.jpg", "share/applications/velmora.desktop",
          "share/icons/hicolor/16x16/apps/velmora.png", "share/icons/hicolor/256x256/apps/velmora.png",
          "share/icons/hicolor/scalable/apps/velmora.svg"})
        EXPECT_TRUE(QFileInfo(root.filePath(file)).isFile()) << file;
    // The command in bin is a link to the program among its files.
    const QFileInfo link(root.filePath("bin/velmora"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.canonicalFilePath(), QFileInfo(root.filePath("lib/velmora/Velmora")).canonicalFilePath());
    if (QFileInfo::exists(VELMORA_BINARY_DIR "/plugin/VelmoraPlugin.8bf")) {
        EXPECT_TRUE(QFileInfo(root.filePath("lib/velmora/plugins/VelmoraPlugin.8bf")).isFile());
        QFile entry(root.filePath("lib/velmora/plugins.conf"));
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(entry.readAll()),
                  "SOFTWARE\\Brellix\\Photo Plugins\\Velmora=" + root.filePath("lib/velmora/Velmora") + "\n");
    }
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        EXPECT_EQ(
            RunToEnd("desktop-file-validate", {root.filePath("share/applications/velmora.desktop")}, &log), 0)
            << log.toStdString();
    }

    XvfbSession& x = XvfbSession::Instance();
    if (!x.Ok())
        GTEST_SKIP() << "no virtual X server";
    // A photo of one colour that nothing else on the screen has.
    QTemporaryDir home;
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(qRgb(250, 0, 250));
    const QString photoPath = home.filePath("magenta.png");
    ASSERT_TRUE(photo.save(photoPath));
    QProcess program;
    ASSERT_TRUE(x.Start(program, root.filePath("bin/velmora"), home.path(), {photoPath}));
    int shown = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000 && shown < 50000) {
        QThread::msleep(250);
        const QImage shot = x.Grab();
        shown = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int px = 0; px < shot.width(); px += 2)
                shown += (shot.pixel(px, y) & 0xFFFFFF) == 0xFA00FA ? 4 : 0;
    }
    program.terminate();
    program.waitForFinished(5000);
    // About 400 x 300 pixels of the photo, less what a smaller view cuts off.
    EXPECT_GE(shown, 50000);
}

} // namespace
