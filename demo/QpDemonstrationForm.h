#pragma once
// The list of demonstrations the user picks one from: every script of the demo folder with its title
// and picture, a Start and a Close button, and the "show at startup" check box. The form owns the
// scripts it lists; the module gives the chosen one to the player after the form has closed.

#include "demo/script/QpDemoScript.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// Side of the pictures in the list.
constexpr int kDemoPictureSide = 64;
// The frame drawn along a picture's border.
constexpr QRgb kDemoPictureFrame = 0xCBCBCB;

// `picture` scaled to fill the 64 x 64 box along one side with its aspect ratio kept, centred on white,
// with a one-pixel frame along the box's border; the default picture when `picture` is null.
QImage DemoListPicture(const QImage& picture);

// The script files of `folder`: names ending in ".dsc" in any letter case, sorted ordinally so that
// the list does not depend on the order the file system gives.
QStringList DemoScriptFiles(const QString& folder);

class TQpDemonstrationForm : public QDialog
{
public:
    explicit TQpDemonstrationForm(QWidget* parent = nullptr);
    ~TQpDemonstrationForm() override;

    // Lists the scripts of `folder` sorted by title (equal titles keep the file order) and preselects
    // `selectedIndex`, or the last entry when it lies beyond. False, with `error`, when a script cannot
    // be read; the list is then incomplete and should not be shown.
    bool Fill(const QString& folder, int selectedIndex, bool showAtStartup, QString* error = nullptr);

    // The preselected or selected entry; -1 when the list is empty.
    int SelectedIndex() const;
    // The script of the selected entry; null when nothing is selected.
    const TQpDemoScript* ChosenScript() const;
    int Count() const { return static_cast<int>(m_scripts.size()); }
    QString Caption(int index) const;

    // Called at once when the user changes the check box.
    std::function<void(bool)> OnShowAtStartupChanged;

    QLabel* SelectLabel = nullptr;
    QLabel* EscTntLabel = nullptr;
    QListWidget* DemoListView = nullptr;
    QCheckBox* ShowAtStartupCheckBox = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    std::vector<std::unique_ptr<TQpDemoScript>> m_scripts;
};
