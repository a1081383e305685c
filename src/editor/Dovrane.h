// The editor window: the stage on a canvas of 12 x 40 cells, redrawn from
// the brick table every 10 ms, edited with the mouse, and the menus.
#pragma once

#include "Brick.h"
#include "CommonDialog.h"
#include "StageRender.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class QMenu;
class QTimer;

namespace dovrane {

class Canvas;
class FormLabel;
class MenuItem;

class Dovrane : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr std::int32_t GridLineColor = StageGridColor;   // cyan
    static constexpr std::int32_t CanvasBackColor = StageBackColor; // 0x00BBGGRR
    static constexpr int ClientWidth = 371;
    static constexpr int ClientHeight = 429;
    static constexpr int ClientLeft = 213;
    static constexpr int ClientTop = 179;
    static constexpr int RedrawInterval = 10; // ms

    // Builds the window and runs Form_Load; the caller shows it.
    explicit Dovrane(QWidget* parent = nullptr);
    ~Dovrane() override;

    BrickTable brickTable{};
    QString CurrentPath;

    // Controls, named as the handlers know them.
    Canvas* Picture1 = nullptr;
    FormLabel* Label1 = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* menu = nullptr;   // "ファイル(&F)"
    QMenu* edit = nullptr;   // "表示(&V)"
    QMenu* editor = nullptr; // "編集(&D)"
    MenuItem* open = nullptr;
    MenuItem* Superscription = nullptr;
    MenuItem* save = nullptr;
    MenuItem* end = nullptr;
    MenuItem* grid = nullptr;
    MenuItem* colorDialog = nullptr;
    MenuItem* Alldelate = nullptr;
    std::unique_ptr<CommonDialog> CommonDialog1;

    // Handlers.
    void Form_Load();
    void Timer1_Timer();
    void Picture1_MouseDown(int Button, int Shift, double X, double Y);
    void Picture1_MouseMove(int Button, int Shift, double X, double Y);
    void grid_Click();
    void Alldelate_Click();
    void end_Click();
    void colorDialog_Click();
    void open_Click();
    void Superscription_Click();
    void save_Click();

    // Asks for a redraw at the next tick; the timer sleeps while none is due.
    // Whoever writes brickTable or paints the canvas outside the handlers
    // calls it.
    void ScheduleRedraw();

    // The folder the file dialogs start in: the current directory, then "data".
    static QString DataFolder();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    void EditCell(int button, double x, double y);
    // The file dialog with the settings Open and Save As share.
    CommonDialog& PrepareFileDialog(const QString& title);
    bool WriteCurrentPath();
    void ReportFileError(const QString& message, const QString& path, const QString& reason);

    bool redrawDue_ = true;
};

} // namespace dovrane
