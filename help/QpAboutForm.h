#pragma once
// The about window: tabs over the logo picture, and the table's labels laid out on the picture, each
// shown on its own tab or on all of them. Links show their host and open in the browser.

#include "framework/QpModule.h"
#include "help/AboutLayout.h"

#include <QDialog>
#include <QWidget>
#include <vector>

class QLabel;
class QTabBar;

// Draws the logo picture stretched over its whole size.
class TQpLogoBackground : public QWidget
{
public:
    explicit TQpLogoBackground(const QString& resource, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_resource;
};

class TQpAboutForm : public TQpFormOf<QDialog>
{
public:
    TQpAboutForm(const std::vector<velmora::TAboutRow>& rows, const QString& logoResource, QWidget* parent);

    QTabBar* Tabs = nullptr;
    TQpLogoBackground* Background = nullptr;
    std::vector<QLabel*> Labels;

    void Localize() override;
    // Shows the labels of the tab and those shown on every tab.
    void ShowTab(int tab);

private:
    QString RowText(const velmora::TAboutRow& row) const;
    void Layout();

    std::vector<velmora::TAboutRow> m_rows;
};
