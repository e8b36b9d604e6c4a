#pragma once

#include "library/HomeStatsLoop.h"
#include "screens/HomeContent.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QMessageBox;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

namespace telvane {

class AddTile;
class AppSettings;
class Navigator;
class CaptionLabel;
class Station;
class SourceCard;
class StatusDot;
class Workspace;

// The main window's home page: whether the channels are on the air, the server control, the
// address to type on a TV, and the two video sources with their statistics and actions. It
// renders HomeContent and re-renders whenever a model property it reads or the statistics change.
// The statistics loop runs while the page is shown.
class HomeView : public QWidget
{
    Q_OBJECT

public:
    // `open` opens the studio page of a source ("local" or "remote"); `navigator` goes to the
    // other pages; `workspace` opens the log and reveals the folder.
    HomeView(AppSettings& settings, Station& server, Navigator& navigator, Workspace* workspace,
             std::function<void(const QString&)> open, const HomeStatsTimings& timings = {},
             QWidget* parent = nullptr);
    ~HomeView() override;

    HomeContent content() const;
    HomeStatsLoop& statsLoop() { return *m_loop; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildFolderGroup();
    QWidget* buildWebCard();
    QWidget* buildTiles();
    void render();

    void restartServer();
    void copyAddress();
    void showLog();
    void confirm(QPointer<QMessageBox>& box, const QString& title, const QString& message,
                 const QString& destructive, std::function<void()> action);
    void removeFolder();
    void removeWebLibrary();

    AppSettings& m_settings;
    Station& m_server;
    Navigator& m_navigator;
    Workspace* m_workspace;
    std::function<void(const QString&)> m_open;
    QNetworkAccessManager* m_network;
    HomeStatsLoop* m_loop;

    QPushButton* m_start = nullptr;
    QProgressBar* m_starting = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_showLog = nullptr;
    QPushButton* m_restart = nullptr;
    QPushButton* m_retry = nullptr;
    StatusDot* m_dot = nullptr;
    CaptionLabel* m_statusText = nullptr;
    QWidget* m_lanRow = nullptr;
    QLabel* m_lanURL = nullptr;
    CaptionLabel* m_intro = nullptr;

    QWidget* m_folderGroup = nullptr;
    SourceCard* m_folderCard = nullptr;
    QPushButton* m_folderOpen = nullptr;
    QPushButton* m_folderShow = nullptr;
    QPushButton* m_folderReconnect = nullptr;
    QWidget* m_conversionRow = nullptr;
    QLabel* m_conversionTitle = nullptr;
    QLabel* m_conversionPercent = nullptr;
    QProgressBar* m_conversionBar = nullptr;
    QWidget* m_originalsRow = nullptr;
    QLabel* m_originalsTitle = nullptr;
    CaptionLabel* m_elsewhere = nullptr;

    SourceCard* m_webCard = nullptr;
    QPushButton* m_webOpen = nullptr;

    QWidget* m_tiles = nullptr;
    AddTile* m_folderTile = nullptr;
    AddTile* m_webTile = nullptr;

    QPointer<QMessageBox> m_confirmDeleteOriginals;
    QPointer<QMessageBox> m_confirmRemoveFolder;
    QPointer<QMessageBox> m_confirmRemoveWeb;
};

} // namespace telvane
