// The editor window: the stage on a canvas of 12 x 40 cells, redrawn from
// the brick table every 10 ms, edited with the mouse, and the menus.
#pragma once

#include "Brick.h"
#include "CommonDialog.h"
#include "StageDocument.h"
#include "StageRender.h"

#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QMenu;
class QTimer;

namespace dovrane {

class Canvas;
class PlayWindow;
class FormLabel;
class MenuItem;

class Dovrane : public QMainWindow {
    Q_OBJECT
  public:
    // The current cell of the keyboard cursor; the canvas shows it while it
    // has the keyboard focus.
    int CursorSlot() const { return cursorSlot_; }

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

    // The stage: the brick table and CurrentPath, with their history. The
    // window reads them here and changes them only through the document.
    StageDocument* Stage = nullptr;
    const BrickTable& brickTable() const { return Stage->Table(); }
    const QString& CurrentPath() const { return Stage->CurrentPath(); }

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
    MenuItem* showHardness = nullptr; // "硬さを表示(&H)"
    MenuItem* play = nullptr;         // "試遊(&P)"
    MenuItem* colorDialog = nullptr;
    MenuItem* Alldelate = nullptr;
    MenuItem* undo = nullptr; // "元に戻す(&U)"
    MenuItem* redo = nullptr; // "やり直し(&R)"
    std::unique_ptr<CommonDialog> CommonDialog1;

    // Handlers.
    void Form_Load();
    void Timer1_Timer();
    void Picture1_MouseDown(int Button, int Shift, double X, double Y);
    void Picture1_MouseMove(int Button, int Shift, double X, double Y);
    void Picture1_MouseUp(int Button, int Shift, double X, double Y);
    void Picture1_KeyDown(int KeyCode, int Shift);
    void Picture1_KeyUp(int KeyCode, int Shift);
    void grid_Click();
    void showHardness_Click();
    void Alldelate_Click();
    void end_Click();
    void colorDialog_Click();
    void open_Click();
    void Superscription_Click();
    void save_Click();
    void undo_Click();
    void redo_Click();
    // Plays the stage as it is now in the play window, which it opens or
    // brings forward.
    void play_Click();
    PlayWindow* PlayWindowShown() const;

    // Opens the stage file at name as Open does once a name is chosen: the
    // command line and a file dropped on the window come here. False when
    // the file exists but cannot be read, which the user is told of.
    bool OpenStage(const QString& name);

    // Asks for a redraw at the next tick; the timer sleeps while none is due.
    // Whoever paints the canvas outside the handlers calls it.
    void ScheduleRedraw();

    // The folder the file dialogs start in: the current directory, then "data".
    static QString DataFolder();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildMenus();
    // The grid and the hardness: a check mark, and what the canvas shows.
    void ToggleOverlay(MenuItem& item);
    // Places (button 1) or erases (button 2) in every cell that the segment
    // between two pointer positions passes through.
    void EditAlong(int button, double x0, double y0, double x1, double y1);
    void EditSlot(int button, int slot);
    // Moves the keyboard's cell cursor to the slot (0..479).
    void MoveCursor(int slot);
    void StageChanged(StageDocument::Change how);
    // The text of the tooltip over canvas pixel (x, y): the settings of the
    // brick drawn there, or nothing.
    QString BrickToolTip(int x, int y) const;
    // The file dialog with the settings Open and Save As share.
    CommonDialog& PrepareFileDialog(const QString& title);
    bool WriteCurrentPath();
    void ReportFileError(const QString& message, const QString& path, const QString& reason);

    bool redrawDue_ = true;
    QPointF lastPointer_; // the position of the last mouse event on the canvas
    std::vector<int> strokeCells_;
    int cursorSlot_ = 0; // the cell the keyboard edits
    QPointer<PlayWindow> playWindow_;
};

} // namespace dovrane
