// "ステージ一覧": every stage of the open stage's folder in the set's order,
// with its thumbnail, its figures, its targets and its marks (SetListModel),
// and the set's curve under the list (SetCurve). The open stage's row is
// highlighted and follows the painting. A double-click or Enter on a row
// asks the editor to open that stage (OpenRequested), through its ordinary
// Open; a click only selects. For a stage with no file the window offers
// フォルダーを選ぶ.... The folder is watched: a stage added, removed, renamed
// or rewritten by another program shows after ChangeDelay of quiet.
#pragma once

#include "Brick.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeView;

namespace dovrane {

class AnalysisService;
class QuietWatch;
class SetCurve;
class SetListModel;

class SetWindow : public QWidget {
    Q_OBJECT
  public:
    // Quiet time after the last change in the folder before it is read again.
    static constexpr int ChangeDelay = 300; // ms

    // Where its own size (640 x 600) finds no place clear of the editor and
    // the palette (a 1280 x 1024 screen): a wide, low window that shows
    // every column below the editor, else a narrow, tall one beside the
    // palette; both show the rows and the curve.
    static QList<QSize> OtherSizes() { return {{900, 370}, {440, 720}}; }

    // service: where the figures come from; it outlives the window.
    SetWindow(QWidget* owner, AnalysisService& service);
    ~SetWindow() override;

    // The stage in the editor, its table as it is now and its file's path
    // (empty: none yet). A path in another folder shows that folder's set.
    void SetOpenStage(const BrickTable& table, const QString& path);
    // Shows the set of a folder (what フォルダーを選ぶ... does once one is
    // chosen).
    void SetFolder(const QString& folder);
    QString Folder() const;
    // The rules the stages are played by may have changed (試遊の設定, or
    // 自分の設定を使う for the folder): those whose figures change are asked
    // for again.
    void RulesChanged();

    SetListModel& Model() const { return *model_; }
    QTreeView* List() const { return list_; }
    SetCurve* Curve() const { return curve_; }

  signals:
    // The person asked to open the stage of that file.
    void OpenRequested(const QString& path);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The texts in the interface's language; at start and on LanguageChange.
    void Retranslate();
    void ChooseFolder();
    // Watches the folder, its set file and its stages as the list now shows them.
    void Watch();
    void FolderChanged();
    void ShowFolder();
    void Open(int row);

    SetListModel* model_ = nullptr;
    QLabel* folder_ = nullptr;
    QPushButton* choose_ = nullptr;
    QTreeView* list_ = nullptr;
    SetCurve* curve_ = nullptr;
    QString openPath_; // the open stage's file when it last changed
    QuietWatch* watch_ = nullptr;
};

} // namespace dovrane
