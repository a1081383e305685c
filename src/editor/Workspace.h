// Everything that follows the one stage of the editor, in one place: the
// document (the stage, its file and its history); the editing of it on the
// canvas with the tools; what the canvas shows over the bricks (a brick's
// settings under the pointer, the heat map); the service that runs the games
// for the difficulty window and the heat map; the play and difficulty
// windows, which it opens beside the editor and keeps up to date; and the
// copy kept for recovery. The editor window owns it and keeps the menus, the
// dialogs, the messages and the redraw tick, which this asks for with
// CanvasChanged.
//
// The stage list (ステージ一覧) follows it too: the set of the stage's
// folder, its row highlighted as it is painted. What comes to follow the
// stage later joins here; every window it opens takes its place with one
// call to the editor's WindowPlaces (PlaceWindow).
#pragma once

#include "StageDocument.h"
#include "Tool.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QPainter;
class QWidget;

namespace dovrane {

class AnalysisService;
class AnalysisWindow;
class Canvas;
class EditingController;
class PlayWindow;
class Recovery;
class SelectionTool;
class SetWindow;
class StageFileWatch;
class WindowPlaces;

class Workspace : public QObject {
    Q_OBJECT
  public:
    // editor: the window that owns this, the canvas and the windows this
    // opens, which open beside its frame. Named "Workspace"; the document
    // is "Stage".
    Workspace(QWidget& editor, Canvas& canvas);
    // The recovery copy ends first, then the document it copies.
    ~Workspace() override;

    // Where the windows this opens go; set once the editor stands at its
    // starting place and size, before the first window opens.
    void PlaceWindowsWith(WindowPlaces& places) { places_ = &places; }

    StageDocument& Document() const { return *document_; }
    EditingController& Editing() const { return *editing_; }
    Recovery& RecoveryCopies() const { return *recovery_; }
    // The figures of stages: what the difficulty window and the heat map
    // show, and what any other window asks for. Keeps finished figures in
    // the user's cache folder (FigureCache::DefaultFolder, as it was when
    // the workspace was made). Named "AnalysisService".
    AnalysisService& Analysis() const { return *analysis_; }
    // Tells of another program's writes to the stage's file, whatever
    // window is open. Named "FileWatch".
    StageFileWatch& FileWatch() const { return *fileWatch_; }

    // The tool that the mouse uses from the next press on; the pen at first.
    void SetTool(ToolKind kind);
    ToolKind ActiveTool() const;
    // The selection tool while it is the one in use, else none.
    SelectionTool* Selection() const;
    // Mirror painting on or off.
    void SetMirror(bool on);

    // Opens the play window with a game of the stage as it is now, or starts
    // its game again with it, and brings it forward.
    void Play();
    PlayWindow* PlayWindowShown() const;
    // Opens the difficulty window, or brings it forward; it follows the stage
    // while it is open. It does not take the keyboard from the canvas.
    void ShowAnalysis();
    AnalysisWindow* AnalysisWindowShown() const;
    // The heat map over the canvas on or off; either opens the difficulty
    // window, whose figures it shows.
    void SetHeatMapShown(bool shown);
    bool HeatMapShown() const;
    // Opens the stage list of the stage's folder, or brings it forward; it
    // follows the stage while it is open. It does not take the keyboard from
    // the canvas.
    void ShowStageList();
    SetWindow* StageListShown() const;
    // The rules of 試遊の設定 changed: an open difficulty window or stage list
    // measures again.
    void PlayRulesChanged();
    // Closes the play, difficulty and stage list windows (which stops the
    // games).
    void CloseWindows();

  signals:
    // The canvas was painted outside a redraw, or the stage changed: a
    // redraw is due at the next tick.
    void CanvasChanged();
    // The heat map was switched on or off (or its figures changed).
    void HeatMapChanged(bool shown);
    // A selection may have come or gone.
    void SelectionChanged();
    // The person asked, in the stage list, for the stage of that file: the
    // editor opens it as Open does.
    void OpenAsked(const QString& path);

  private:
    void StageChanged(StageDocument::Change how);
    // An open stage list follows the stage and its file.
    void FollowInStageList();
    // The text of the tooltip over canvas pixel (x, y): the settings of the
    // brick drawn there, or nothing.
    QString BrickToolTip(int x, int y) const;
    // Tints the bricks over the kept image by the service's heat of the
    // stage, while the difficulty window shows with its heat map on.
    void PaintHeatMap(QPainter& painter) const;
    // Hands a window that opens for the first time to the editor's window
    // places, which put it beside the editor (or where the person left it,
    // kept under key), at another of its sizes where its own finds no room.
    void PlaceWindow(QWidget& window, const QString& key,
                     const QList<QSize>& otherSizes = {}) const;

    QWidget& editor_;
    Canvas& canvas_;
    WindowPlaces* places_ = nullptr;
    StageDocument* document_ = nullptr;
    EditingController* editing_ = nullptr;
    SelectionTool* selection_ = nullptr; // the last one made; in use while the tool is Select
    std::unique_ptr<Recovery> recovery_;
    AnalysisService* analysis_ = nullptr;
    StageFileWatch* fileWatch_ = nullptr;
    QPointer<PlayWindow> playWindow_;
    QPointer<AnalysisWindow> analysisWindow_;
    QPointer<SetWindow> setWindow_;
};

} // namespace dovrane
