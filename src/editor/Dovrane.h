// The editor window: the stage on a canvas of 12 x 40 cells, redrawn from
// the brick table at the next tick after a change, edited with the mouse and
// the keyboard through the editing controller, and the menus.
#pragma once

#include "Brick.h"
#include "CellShapes.h"
#include "CommonDialog.h"
#include "StageDocument.h"
#include "StageRender.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QDropEvent;
class QMenu;
class QPainter;
class QTimer;

namespace dovrane {

class Canvas;
class ClipboardReader;
struct ClipboardData;
class EditingController;
class FormLabel;
class AnalysisWindow;
class MenuItem;
class PlayWindow;
class Recovery;
class WindowPlaces;

class Dovrane : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr std::int32_t GridLineColor = StageGridColor;   // cyan
    static constexpr std::int32_t CanvasBackColor = StageBackColor; // 0x00BBGGRR
    static constexpr int ClientWidth = 371;
    static constexpr int ClientHeight = 429;
    static constexpr int ClientLeft = 213;
    static constexpr int ClientTop = 179;
    static constexpr int RedrawInterval = 10; // ms between ticks while a redraw is due

    // Builds the window and runs Form_Load; the caller shows it. The
    // controls carry the names the handlers know them by as object names
    // ("Picture1", "Label1", "Timer1", a menu item's name), the document
    // "Stage".
    explicit Dovrane(QWidget* parent = nullptr);
    ~Dovrane() override;

    // The stage as the document holds it.
    const BrickTable& brickTable() const { return stage_->Table(); }
    const QString& CurrentPath() const { return stage_->CurrentPath(); }
    // The current cell of the keyboard cursor; the canvas shows it while
    // the keyboard is in use on it.
    int CursorSlot() const;

    // Handlers.
    void Form_Load();
    void Timer1_Timer();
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
    // Asks for the play window's rules; they apply from its next start.
    void playSettings_Click();
    // Opens or brings forward the difficulty window, which then follows the
    // stage; it does not take the keyboard from the canvas.
    void analysis_Click();
    AnalysisWindow* AnalysisWindowShown() const;
    // The heat map over the canvas on or off (opening the difficulty window,
    // whose figures it shows).
    void heatMap_Click();

    // The Tool menu: the tool that the mouse uses (one of ToolIndex), and
    // mirror painting on or off.
    enum ToolIndex {
        PenIndex,
        LineIndex,
        RectangleIndex,
        FrameIndex,
        FillIndex,
        SelectIndex,
        EyedropperIndex,
        ToolCount
    };
    void Tool_Click(int Index);
    void mirror_Click();
    // The selection's commands of the Edit menu.
    void cut_Click();
    void copy_Click();
    void paste_Click();
    void erase_Click();
    void flipHorizontal_Click();
    void flipVertical_Click();

    // Opens the stage file at name as Open does once a name is chosen: the
    // command line and a file dropped on the window come here. False when
    // the file exists but cannot be read, which the user is told of.
    bool OpenStage(const QString& name);

    // Offers each stage that an editor kept for recovery and that no running
    // editor holds, newest first; the first one restored is shown. True if
    // one was.
    bool OfferRecovery();

    // Asks for a redraw at the next tick; the timer sleeps while none is due.
    // Whoever paints the canvas outside the handlers calls it.
    void ScheduleRedraw();

    // The folder the file dialogs start in: the current directory, then "data".
    static QString DataFolder();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    // Opens the palette window, which takes the editor's keys along.
    void ShowPalette();
    // The grid and the hardness: a check mark, and what the canvas shows.
    void ToggleOverlay(MenuItem& item);
    void StageChanged(StageDocument::Change how);
    // The text of the tooltip over canvas pixel (x, y): the settings of the
    // brick drawn there, or nothing.
    QString BrickToolTip(int x, int y) const;
    // A drag over the window and its drop: a stage file opens.
    void DragEvent(QDropEvent& event);
    // The file name that the Open or Save As dialog gives, or nothing when
    // it is cancelled or confirmed without a name.
    enum class FileQuestion { Open, SaveAs };
    QString AskFileName(FileQuestion question);
    bool SaveTo(const QString& path);
    // Offers the newest copy of unsaved edits of the file at path, if there
    // is one; true if it was restored in place of opening the file.
    bool OfferCopyOf(const QString& path);
    // Whether the editor may close: true unless it holds edits that neither
    // a file nor a recovery copy keeps and the person cancels or the Save
    // they chose fails.
    bool MayClose();
    void ReportFileError(const QString& message, const QString& path, const QString& reason);
    // A tool took a brick's settings: the palette shows them as after a
    // click on a swatch and on the hardness list.
    void BrushPicked(const Brush& brush);
    // Cut, Copy and Delete are there while cells are selected.
    void SelectionChanged();
    bool HasSelection() const;
    // Puts the selected cells on the clipboard; false when there are none.
    bool CopySelection();
    // Empties the selected cells as one step named step.
    void DeleteSelection(const QString& step);
    void Flip(FlipAxis axis, const QString& step);
    // Floats the bricks that a paste read from the clipboard.
    void Paste(const ClipboardData& held);
    void OpenAnalysisWindow();
    // Tints the bricks over the kept image by the difficulty window's heat.
    void PaintHeatMap(QPainter& painter) const;
    void HeatMapChanged();

    StageDocument* stage_ = nullptr;
    EditingController* editing_ = nullptr;
    Canvas* Picture1 = nullptr;
    FormLabel* Label1 = nullptr;
    QTimer* Timer1 = nullptr;
    MenuItem* grid = nullptr;
    MenuItem* showHardness = nullptr; // "硬さを表示(&H)"
    MenuItem* undo = nullptr;         // "元に戻す(&U)"
    MenuItem* redo = nullptr;         // "やり直し(&R)"
    MenuItem* colorDialog = nullptr;  // "色の設定(&C)"
    MenuItem* cut = nullptr;          // "切り取り(&T)"
    MenuItem* copy = nullptr;         // "コピー(&Y)"
    MenuItem* erase = nullptr;        // "削除(&E)"
    MenuItem* mirror = nullptr;       // "左右対称(&M)"
    MenuItem* heatMap = nullptr;      // "ヒートマップ(&T)"
    std::array<MenuItem*, ToolCount> toolItems_{};
    int toolIndex_ = PenIndex;
    std::unique_ptr<CommonDialog> CommonDialog1;
    ClipboardReader* clipboard_ = nullptr; // made at the first paste
    // Ends before the document it copies (a member, not a child).
    std::unique_ptr<Recovery> recovery_;

    bool redrawDue_ = true;
    QPointer<PlayWindow> playWindow_;
    QPointer<AnalysisWindow> analysisWindow_;
    // Places the palette, play and difficulty windows out of each other's
    // way and keeps where the person put them; a window that the editor opens
    // beside itself is added to it with one AddBeside. A zoom only resizes the
    // editor: the windows it would cover make room (WindowPlaces::EditorResized).
    WindowPlaces* places_ = nullptr;
};

} // namespace dovrane
