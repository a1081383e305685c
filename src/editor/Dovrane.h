// The editor window: the stage on a canvas of 12 x 40 cells, redrawn from
// the brick table at the next tick after a change, the menus, the dialogs and
// the messages. What follows the stage (its document, the editing on the
// canvas, the play and difficulty windows, recovery) is its Workspace's.
#pragma once

#include "Brick.h"
#include "Canvas.h"
#include "CellShapes.h"
#include "CommonDialog.h"
#include "StageDocument.h"
#include "StageRender.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QDropEvent;
class QShowEvent;
class QMenu;
class QScrollArea;
class QTimer;

namespace dovrane {

class ClipboardReader;
struct ClipboardData;
class FormLabel;
class MenuItem;
class Recovery;
class WindowPlaces;
class Workspace;

class Dovrane : public QMainWindow {
    Q_OBJECT
    // The client area follows the canvas: its frame stands CanvasLeft and
    // CanvasTop in, with 2 px to spare on its right; the hint line, 337 px
    // wide and 16 px in, follows 3 px below it in a last 13 px. 371 x 429 px.
    static constexpr int CanvasLeft = 4;
    static constexpr int CanvasTop = 8;
    static constexpr int CanvasFrameWidth = CanvasWidth + 2 * Canvas::BorderWidth;   // 365
    static constexpr int CanvasFrameHeight = CanvasHeight + 2 * Canvas::BorderWidth; // 405
    static constexpr int HintLeft = 16;
    static constexpr int HintTop = CanvasTop + CanvasFrameHeight + 3; // 416
    static constexpr int HintWidth = 337;
    static constexpr int HintHeight = 13; // the most the hint line takes

  public:
    static constexpr std::int32_t GridLineColor = StageGridColor;         // cyan
    static constexpr std::int32_t CanvasBackColor = StageBackColor;       // 0x00BBGGRR
    static constexpr int ClientWidth = CanvasLeft + CanvasFrameWidth + 2; // 371
    static constexpr int ClientHeight = HintTop + HintHeight;             // 429
    static constexpr int ClientLeft = 213;
    static constexpr int ClientTop = 179;
    static constexpr int RedrawInterval = 10; // ms between ticks while a redraw is due

    // Builds the window and runs Form_Load; the caller shows it. The
    // controls carry the names the handlers know them by as object names
    // ("Picture1", "Label1", "Timer1", a menu item's name), the workspace
    // "Workspace" and its document "Stage".
    explicit Dovrane(QWidget* parent = nullptr);
    ~Dovrane() override;

    // The stage as the document holds it.
    const BrickTable& brickTable() const;
    const QString& CurrentPath() const;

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
    // Asks for the play window's rules; they apply from its next start.
    void playSettings_Click();
    // The canvas one step larger or smaller (1x to 4x), or at 1x.
    void zoomIn_Click();
    void zoomOut_Click();
    void actualSize_Click();
    // Opens a stage of 最近使ったファイル as Open opens a chosen name; one
    // that is no longer there leaves the list, and the user is told.
    void OpenRecent(const QString& path);
    void clearRecent_Click();
    // Opens or brings forward the difficulty window, which then follows the
    // stage; it does not take the keyboard from the canvas.
    void analysis_Click();
    // The heat map over the canvas on or off (opening the difficulty window,
    // whose figures it shows).
    void heatMap_Click();
    // Opens or brings forward the stage list of the stage's folder, which
    // then follows the stage; it does not take the keyboard from the canvas.
    void stageList_Click();
    // Opens the next or the previous stage of the set of the stage's folder
    // as Open opens a chosen name; nothing at either end of the set, nor for
    // a stage with no file or one that is not of its folder's set.
    void nextStage_Click();
    void previousStage_Click();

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

    // The canvas shows each stage pixel as a zoom x zoom block (1 to 4). At
    // 1x the window keeps its fixed layout; above, it grows to show the
    // whole canvas where the screen has room, can be resized, and the
    // canvas scrolls within it where it does not fit. Kept in the settings
    // ("editor/zoom"), and taken from there when the window first shows.
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }
    // The client area that shows all of the canvas at a zoom.
    static QSize ClientSizeAt(int zoom);

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void BuildMenus();
    // 言語 (Language), last in the View menu: 日本語 and English.
    void AddLanguageMenu(QMenu& view);
    // Every text of the window in the interface's language; at start and on
    // LanguageChange.
    void Retranslate();
    // The tooltips of undo and redo name the steps they take back or bring back.
    void TellSteps();
    // The items of 最近使ったファイル as the settings now hold them; the
    // submenu is greyed out while there are none.
    void FillRecentMenu();
    // The canvas and the hint line within the client area as it now is.
    void LayOutClient();
    // The window at the size its client area wants at this zoom, as far as
    // the screen has room for it.
    void FitWindow();
    // Ctrl+wheel over the canvas: the stage pixel under the pointer stays
    // under it where the canvas scrolls.
    void WheelZoom(int steps, QPoint pointer);
    // Opens the stage `step` places after the stage's own in its folder's set.
    void StepThroughSet(int step);
    // Opens the palette window, which takes the editor's keys along.
    void ShowPalette();
    // The grid and the hardness: a check mark, and what the canvas shows.
    void ToggleOverlay(MenuItem& item);
    // A drag over the window and its drop: a stage file opens.
    void DragEvent(QDropEvent& event);
    // The folder the file dialogs start in: the current directory, then "data".
    static QString DataFolder();
    // The file name that the Open or Save As dialog gives, or nothing when
    // it is cancelled or confirmed without a name.
    enum class FileQuestion { Open, SaveAs };
    QString AskFileName(FileQuestion question);
    bool SaveTo(const QString& path);
    // Tells the person what an Open or a reading again of the file at path
    // (absolute) found; false when it was not read. later: the message does
    // not wait for an answer (the editor may not be the active program).
    bool TellOpened(const StageDocument::OpenResult& result, const QString& path,
                    bool later = false);
    // Another program wrote the stage's file: a stage without unsaved edits
    // reads it again at once, as an undoable step; one with edits asks
    // whether to, when the editor is next active.
    void FileChangedOutside();
    void AskAboutOutsideChange();
    void ReadFileAgain();
    // Offers the newest copy of unsaved edits of the file at path, if there
    // is one; true if it was restored in place of opening the file.
    bool OfferCopyOf(const QString& path);
    // Whether the editor may close: true unless it holds edits that neither
    // a file nor a recovery copy keeps and the person cancels or the Save
    // they chose fails.
    bool MayClose();
    void ReportFileError(const QString& message, const QString& path, const QString& reason);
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

    Workspace* workspace_ = nullptr;
    // The workspace's document and recovery copies, which the file commands use.
    StageDocument* stage_ = nullptr;
    Recovery* recovery_ = nullptr;
    QWidget* client_ = nullptr;
    Canvas* Picture1 = nullptr;
    // Holds the canvas above 1x, where it may scroll; at 1x there is none,
    // and the canvas sits in the client area itself, as it always has.
    QScrollArea* view_ = nullptr;
    int zoom_ = 1;
    bool zoomRead_ = false; // the kept zoom was taken at the first show
    // Where the window stood before a zoom moved it to fit on the screen,
    // and where that zoom put it: Ctrl+0 takes it back if it is still there.
    std::optional<QPoint> placeBeforeZoom_;
    QPoint placeZoomGave_;
    FormLabel* Label1 = nullptr;
    QTimer* Timer1 = nullptr;
    MenuItem* grid = nullptr;
    MenuItem* showHardness = nullptr;  // "硬さを表示(&H)"
    MenuItem* undo = nullptr;          // "元に戻す(&U)"
    MenuItem* redo = nullptr;          // "やり直し(&R)"
    MenuItem* colorDialog = nullptr;   // "色の設定(&C)"
    MenuItem* cut = nullptr;           // "切り取り(&T)"
    MenuItem* copy = nullptr;          // "コピー(&Y)"
    MenuItem* erase = nullptr;         // "削除(&E)"
    MenuItem* mirror = nullptr;        // "左右対称(&M)"
    MenuItem* heatMap = nullptr;       // "ヒートマップ(&T)"
    MenuItem* stageList = nullptr;     // "ステージ一覧(&L)"
    MenuItem* nextStage = nullptr;     // "次のステージ(&N)"
    MenuItem* previousStage = nullptr; // "前のステージ(&B)"
    MenuItem* zoomIn = nullptr;        // "拡大(&Z)"
    MenuItem* zoomOut = nullptr;       // "縮小(&O)"
    QMenu* recentMenu_ = nullptr;      // "最近使ったファイル(&R)"
    std::array<MenuItem*, ToolCount> toolItems_{};
    // The menus and items whose text is a caption to translate, with its source text.
    std::vector<std::pair<QAction*, const char*>> captions_;
    QAction* japanese_ = nullptr;
    QAction* english_ = nullptr;
    std::unique_ptr<CommonDialog> CommonDialog1;
    ClipboardReader* clipboard_ = nullptr; // made at the first paste

    bool redrawDue_ = true;
    // Another program wrote the stage's file while it held edits: the
    // question waits until the editor is active, and is dropped if the stage
    // moves to another file (or reads its own again) meanwhile.
    bool outsideChangeDue_ = false;
    QString outsideChangePath_;
    std::uint64_t outsideChangeRun_ = 0;
    // Places the palette, play and difficulty windows out of each other's
    // way and keeps where the person put them; the workspace adds each
    // window it opens beside the editor with one AddBeside. A zoom only
    // resizes the editor: the windows it would cover make room
    // (WindowPlaces::EditorResized).
    WindowPlaces* places_ = nullptr;
};

} // namespace dovrane
