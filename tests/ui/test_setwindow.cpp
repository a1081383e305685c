// The stage list (ステージ一覧), driven from the editor as a designer uses it:
// F7 on a stage of a folder shows the set in its order with thumbnails,
// figures, targets and marks and the curve under it; the open stage's row
// follows the painting; a double-click or Enter opens a row, a click only
// selects; Ctrl+PageDown and Ctrl+PageUp step through the set from the
// editor, the palette and the list, and do nothing at either end or for a
// stage with no file; a stage stepped away from with edits offers them back;
// a row dragged to another place writes the set's order into its set file.
#include "AnalysisWindow.h"
#include "Dovrane.h"
#include "EditorFixture.h"
#include "NativeName.h"
#include "OptionDialog1.h"
#include "Recovery.h"
#include "SetCurve.h"
#include "SetListModel.h"
#include "SetWindow.h"
#include "StageFile.h"
#include "StageRender.h"
#include "StageSet.h"
#include "UiTest.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

using namespace dovrane;
using namespace dovrane::test;

namespace {

constexpr int GamesTimeout = 180000; // ms: a debug build under a sanitizer is slow
constexpr std::int32_t Red = 0x000000FF;
constexpr std::int32_t Blue = 0x00FF0000;

BrickTable StageOf(std::initializer_list<int> cells, int hardness = 1, std::int32_t color = Red) {
    BrickTable t{};
    for (const int cell : cells)
        t[std::size_t(cell)] = PlacedBrick(cell, Brush{color, std::uint8_t(hardness)});
    return t;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList Names(const SetListModel& model) {
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.NameAt(r);
    return names;
}

// Whether some pixel is of the kind: a brick's colour shows in a thumbnail
// blended with the background along its edges; antialiased lines have a
// core of their own colour.
template <typename Kind> bool Shows(const QImage& image, Kind kind) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (kind(image.pixelColor(x, y)))
                return true;
    return false;
}
bool Reddish(const QColor& c) {
    return c.red() - c.blue() > 120;
}
bool Bluish(const QColor& c) {
    return c.blue() - c.red() > 180; // the background is a lighter blue: 191 - 104
}
auto Near(const QColor& color) {
    return [color](const QColor& c) {
        return std::abs(c.red() - color.red()) < 12 && std::abs(c.green() - color.green()) < 12 &&
               std::abs(c.blue() - color.blue()) < 12;
    };
}

} // namespace

class TestSetWindow : public QObject, protected EditorFixture {
    Q_OBJECT

    SetWindow* list() const { return WorkspaceOf(w)->StageListShown(); }
    SetListModel& model() const { return list()->Model(); }
    OptionDialog1* palette() const { return w->findChild<OptionDialog1*>(); }

    void write(const QString& name, const BrickTable& table) {
        QVERIFY(WriteStageFile(NativeName(path(name)), table));
    }
    // The keys, pressed on a window that is active, as a person presses them.
    bool press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* window = widget->window();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        QTest::keyClick(widget, key, modifiers);
        return true;
    }
    bool next(QWidget* from) { return press(from, Qt::Key_PageDown, Qt::ControlModifier); }
    bool previous(QWidget* from) { return press(from, Qt::Key_PageUp, Qt::ControlModifier); }
    bool allFigures() const {
        for (int r = 0; r < model().rowCount(); ++r)
            if (!model().CompleteAt(r, "expert") || !model().CompleteAt(r, "casual"))
                return false;
        return true;
    }
    // A drag of a row of the list that ends at a point of the list, as the
    // person's drag delivers it.
    void drag(int row, QPoint at) {
        QTreeView* view = list()->List();
        const std::unique_ptr<QMimeData> data(model().mimeData({model().index(row, 0)}));
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
    }
    QPoint topOfRow(int row) const {
        return list()->List()->visualRect(model().index(row, 1)).topLeft() + QPoint(4, 1);
    }
    QString text(int row, int column, int role = Qt::DisplayRole) const {
        return model().data(model().index(row, column), role).toString();
    }

  private slots:
    void init() { QVERIFY(OpenEditor()); }
    void cleanup() { CloseEditor(); }

    void f7ShowsTheSetInItsOrderWithFiguresAndThumbnails() {
        write(QStringLiteral("stage10.DAT"), StageOf({365}));
        write(QStringLiteral("stage2.DAT"), StageOf({365, 366}, 2));
        write(QStringLiteral("a.DAT"), StageOf({370}, 1, Blue));
        QVERIFY(WriteFile(path(QStringLiteral("notes.txt")), "not a stage"));
        QVERIFY(
            WriteFile(path(QStringLiteral("dovrane-set.json")), R"({"order": ["stage10.DAT"]})"));
        QVERIFY(w->OpenStage(path(QStringLiteral("stage2.DAT"))));

        QVERIFY(press(w.get(), Qt::Key_F7));
        QVERIFY(list());
        QVERIFY(list()->isVisible());
        QCOMPARE(list()->windowTitle(), QStringLiteral("ステージ一覧"));
        QCOMPARE(QApplication::activeWindow(), w.get()); // the keyboard stays with the editor
        // The listed name first, then the others in natural order.
        QCOMPARE(Names(model()),
                 (QStringList{QStringLiteral("stage10.DAT"), QStringLiteral("a.DAT"),
                              QStringLiteral("stage2.DAT")}));
        QVERIFY(Child<QLabel>(list(), "folder")->text().contains(QStringLiteral("3 ステージ")));
        QVERIFY(!Child<QPushButton>(list(), "chooseFolder")->isVisible());
        // The open stage's row alone is highlighted.
        QCOMPARE(model().OpenRow(), 2);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(model().data(model().index(r, 0), Qt::BackgroundRole).isValid(), r == 2);
        QCOMPARE(list()->List()->currentIndex().row(), 2);
        // Thumbnails drawn by the renderer: each stage's bricks in their colour.
        for (int r = 0; r < 3; ++r) {
            const QImage thumbnail = model().ThumbnailAt(r).toImage();
            QCOMPARE(thumbnail.size(),
                     QSize(SetListModel::ThumbnailWidth, SetListModel::ThumbnailHeight));
            QCOMPARE(Shows(thumbnail, Reddish), r != 1);
            QCOMPARE(Shows(thumbnail, Bluish), r == 1);
        }

        QTRY_VERIFY_WITH_TIMEOUT(allFigures(), GamesTimeout);
        for (int r = 0; r < 3; ++r) {
            const QStringList expert = AnalysisWindow::FigureTexts(*model().FiguresAt(r, "expert"));
            const QStringList casual = AnalysisWindow::FigureTexts(*model().FiguresAt(r, "casual"));
            QCOMPARE(text(r, SetListModel::ExpertShare), expert[0]);
            QCOMPARE(text(r, SetListModel::ExpertMedian), expert[1]);
            QCOMPARE(text(r, SetListModel::CasualShare), casual[0]);
            QCOMPARE(text(r, SetListModel::CasualMedian), casual[1]);
            QVERIFY(text(r, SetListModel::MarksColumn).isEmpty()); // no targets, no rule
        }
        // The stage's own figures: two bricks of hardness 2 in the open one.
        QCOMPARE(model().FiguresAt(2, "casual")->totalHardness, 4);
        QCOMPARE(model().FiguresAt(0, "casual")->totalHardness, 1);
        QCOMPARE(model().headerData(SetListModel::ExpertShare, Qt::Horizontal).toString(),
                 QStringLiteral("上級者 クリア率"));
        QCOMPARE(model().headerData(SetListModel::CasualMedian, Qt::Horizontal).toString(),
                 QStringLiteral("初心者 中央値"));
    }

    void theOpenRowFollowsThePainting() {
        write(QStringLiteral("a.DAT"), StageOf({365}));
        write(QStringLiteral("b.DAT"), StageOf({366}));
        QVERIFY(w->OpenStage(path(QStringLiteral("a.DAT"))));
        w->stageList_Click();
        QTRY_VERIFY_WITH_TIMEOUT(allFigures(), GamesTimeout);
        const QImage before = model().ThumbnailAt(0).toImage();
        QVERIFY(!Shows(before, Bluish));

        DocumentOf(w)->SetSlot(100, PlacedBrick(100, Brush{Blue, 1}));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        QTRY_VERIFY(Shows(model().ThumbnailAt(0).toImage(), Bluish));
        QTRY_VERIFY_WITH_TIMEOUT(model().CompleteAt(0, "casual") &&
                                     model().FiguresAt(0, "casual")->totalHardness == 2,
                                 GamesTimeout);
        QCOMPARE(model().FiguresAt(1, "casual")->totalHardness, 1);

        // Another stage opened: its row is the open one, and the one left
        // shows its file again.
        QVERIFY(w->OpenStage(path(QStringLiteral("b.DAT"))));
        QCOMPARE(model().OpenRow(), 1);
        QCOMPARE(model().ThumbnailAt(0).toImage(), before);
        QTRY_VERIFY_WITH_TIMEOUT(model().CompleteAt(0, "casual"), GamesTimeout);
        QCOMPARE(model().FiguresAt(0, "casual")->totalHardness, 1);
    }

    void marksTargetsAndTheCurve() {
        // A long first stage, then a short one that its target and the rising
        // rule both want longer.
        write(QStringLiteral("a.DAT"), StageOf({360, 365, 371}, 2));
        write(QStringLiteral("b.DAT"), StageOf({365}));
        QVERIFY(WriteFile(path(QStringLiteral("dovrane-set.json")), R"({
  "targets": [
    {"stage": "a.DAT", "player": "casual", "medianSeconds": [1, null]},
    {"stage": "b.DAT", "player": "casual", "medianSeconds": [30, null]}
  ],
  "rising": {"player": "casual", "tolerance": 0}
})"));
        QVERIFY(w->OpenStage(path(QStringLiteral("a.DAT"))));
        w->stageList_Click();
        QCOMPARE(text(0, SetListModel::TargetsColumn), QStringLiteral("初心者 0:01 以上"));
        QCOMPARE(text(1, SetListModel::TargetsColumn), QStringLiteral("初心者 0:30 以上"));
        QTRY_VERIFY_WITH_TIMEOUT(allFigures(), GamesTimeout);

        QVERIFY(!model().MissesTargetAt(0));
        QVERIFY(!model().BreaksRisingAt(0));
        QVERIFY(text(0, SetListModel::MarksColumn).isEmpty());
        QVERIFY(model().MissesTargetAt(1));
        QVERIFY(model().BreaksRisingAt(1));
        QCOMPARE(text(1, SetListModel::MarksColumn), QStringLiteral("✕ 目標 ✕ 上昇"));
        const QString why = text(1, SetListModel::MarksColumn, Qt::ToolTipRole);
        QVERIFY2(why.contains(QStringLiteral("初心者の中央値")) &&
                     why.contains(QStringLiteral("a.DAT")),
                 qPrintable(why));

        // The curve: both players' medians and bands per stage, the targets'
        // bands, the open stage marked.
        const SetCurve* curve = list()->Curve();
        QCOMPARE(curve->Stages().size(), std::size_t(2));
        QCOMPARE(curve->OpenStage(), 0);
        for (int s = 0; s < 2; ++s) {
            const SetCurve::Stage& stage = curve->Stages()[std::size_t(s)];
            for (int p = 0; p < SetCurve::PlayerCount; ++p) {
                const SimulationResult* f = model().FiguresAt(s, p == 0 ? "expert" : "casual");
                QCOMPARE(*stage.players[std::size_t(p)].median, MedianOrLimit(*f));
                QVERIFY(*stage.players[std::size_t(p)].p10 <=
                        *stage.players[std::size_t(p)].median);
                QVERIFY(*stage.players[std::size_t(p)].p90 >=
                        *stage.players[std::size_t(p)].median);
            }
            QVERIFY(!stage.targets[0]); // none for the expert
            QVERIFY(stage.targets[1]);
        }
        QVERIFY(curve->Stages()[1].targets[1]->low == 30.0);
        QVERIFY(curve->Stages()[0].players[1].median > curve->Stages()[1].players[1].median);
        const QImage drawn = list()->Curve()->grab().toImage();
        QVERIFY(Shows(drawn, Near(SetCurve::PlayerColor(0))));
        QVERIFY(Shows(drawn, Near(SetCurve::PlayerColor(1))));
    }

    void doubleClickOrEnterOpensAClickSelects() {
        for (const char* name : {"a.DAT", "b.DAT", "c.DAT"})
            write(QString::fromLatin1(name), StageOf({365}));
        QVERIFY(w->OpenStage(path(QStringLiteral("a.DAT"))));
        w->stageList_Click();
        QTreeView* view = list()->List();
        QVERIFY(QTest::qWaitForWindowExposed(list()));
        const QPoint rowB = view->visualRect(model().index(1, 1)).center();

        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rowB);
        QCOMPARE(view->currentIndex().row(), 1);
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("a.DAT")));

        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rowB);
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("b.DAT")));
        QCOMPARE(model().OpenRow(), 1);

        view->setCurrentIndex(model().index(2, 0));
        QVERIFY(press(view, Qt::Key_Return));
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("c.DAT")));
        view->setCurrentIndex(model().index(0, 0));
        QVERIFY(press(view, Qt::Key_Enter, Qt::KeypadModifier));
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("a.DAT")));
    }

    void ctrlPageDownAndUpStepThroughTheSet() {
        for (const char* name : {"01.DAT", "02.DAT", "03.DAT"})
            write(QString::fromLatin1(name), StageOf({365}));
        QVERIFY(WriteFile(path(QStringLiteral("dovrane-set.json")),
                          R"({"order": ["03.DAT", "01.DAT"]})"));
        const auto at = [this](const char* name) {
            return w->CurrentPath() == path(QString::fromLatin1(name));
        };
        MessageCatcher catcher;
        QVERIFY(w->OpenStage(path(QStringLiteral("03.DAT"))));
        // Without the list: from the editor and the palette; nothing before
        // the first stage or after the last.
        QVERIFY(previous(w.get()));
        QVERIFY(at("03.DAT"));
        QVERIFY(next(w.get()));
        QVERIFY(at("01.DAT"));
        QVERIFY(palette());
        QVERIFY(next(palette()));
        QVERIFY(at("02.DAT"));
        QVERIFY(next(w.get()));
        QVERIFY(at("02.DAT"));
        // From the list, which follows.
        w->stageList_Click();
        QVERIFY(QTest::qWaitForWindowExposed(list()));
        QCOMPARE(model().OpenRow(), 2);
        QVERIFY(previous(list()->List()));
        QVERIFY(at("01.DAT"));
        QCOMPARE(model().OpenRow(), 1);
        QVERIFY(previous(list()->List()));
        QVERIFY(at("03.DAT"));
        QCOMPARE(model().OpenRow(), 0);
        QVERIFY(catcher.texts.isEmpty());
        QVERIFY(!DocumentOf(w)->IsModified());
    }

    void aStageWithNoFileStepsNowhere() {
        for (const char* name : {"01.DAT", "02.DAT"})
            write(QString::fromLatin1(name), StageOf({365}));
        DocumentOf(w)->SetSlot(5, PlacedBrick(5, Brush{Red, 1}));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        const BrickTable drawn = w->brickTable();
        MessageCatcher catcher;
        QVERIFY(next(w.get()));
        QVERIFY(previous(w.get()));
        QVERIFY(w->CurrentPath().isEmpty());
        QCOMPARE(w->brickTable(), drawn);

        // The list offers a folder to show.
        w->stageList_Click();
        QCOMPARE(model().rowCount(), 0);
        QVERIFY(Child<QPushButton>(list(), "chooseFolder")->isVisible());
        QVERIFY(Child<QLabel>(list(), "folder")->text().contains(QStringLiteral("フォルダー")));
        list()->SetFolder(dir->path());
        QCOMPARE(Names(model()), (QStringList{QStringLiteral("01.DAT"), QStringLiteral("02.DAT")}));
        QCOMPARE(model().OpenRow(), -1);
        QVERIFY(next(list()->List()));
        QVERIFY(w->CurrentPath().isEmpty());
        QCOMPARE(w->brickTable(), drawn);
        QVERIFY(catcher.texts.isEmpty());
        // A row of the folder opens as any stage does, and the list stays on it.
        QVERIFY(press(list()->List(), Qt::Key_Down));
        QVERIFY(press(list()->List(), Qt::Key_Return));
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("01.DAT")));
        QCOMPARE(model().OpenRow(), 0);
    }

    void steppingBackToAnEditedStageOffersItsEdits() {
        for (const char* name : {"01.DAT", "02.DAT"})
            write(QString::fromLatin1(name), StageOf({365}));
        QVERIFY(w->OpenStage(path(QStringLiteral("01.DAT"))));
        w->stageList_Click();
        DocumentOf(w)->SetSlot(5, PlacedBrick(5, Brush{Blue, 3}));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        const BrickTable edited = w->brickTable();
        {
            MessageCatcher catcher;
            QVERIFY(next(w.get()));
            QVERIFY(catcher.texts.isEmpty()); // nothing asked: the copy keeps the edits
        }
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("02.DAT")));
        WorkspaceOf(w)->RecoveryCopies().WaitForWrites();
        MessageCatcher catcher(QStringLiteral("復元(&R)"));
        QVERIFY(previous(w.get()));
        QCOMPARE(catcher.texts.size(), 1);
        QVERIFY2(
            catcher.texts[0].startsWith(QStringLiteral("「%1」には保存されていない変更があります")
                                            .arg(path(QStringLiteral("01.DAT")))),
            qPrintable(catcher.texts[0]));
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("01.DAT")));
        QCOMPARE(w->brickTable(), edited);
        QVERIFY(DocumentOf(w)->IsModified());
        // The list shows the edits on the open stage's row.
        QCOMPARE(model().OpenRow(), 0);
        QVERIFY(Shows(model().ThumbnailAt(0).toImage(), Bluish));
    }

    void aRowDraggedElsewhereWritesTheOrder() {
        for (const char* name : {"01.DAT", "02.DAT", "03.DAT"})
            write(QString::fromLatin1(name), StageOf({365}));
        const QString setFile = path(SetFileName);
        QVERIFY(
            WriteFile(setFile, R"({"mine": {"kept": [1, 2]}, "order": ["01.DAT", "gone.DAT"]})"));
        QVERIFY(w->OpenStage(path(QStringLiteral("02.DAT"))));
        w->stageList_Click();
        QVERIFY(QTest::qWaitForWindowExposed(list()));

        // The last row dropped on the top edge of the first: before it.
        drag(2, topOfRow(0));
        const QStringList order{QStringLiteral("03.DAT"), QStringLiteral("01.DAT"),
                                QStringLiteral("02.DAT")};
        QCOMPARE(Names(model()), order);
        QCOMPARE(model().OpenRow(), 2); // the open stage's row moved with it
        QCOMPARE(ReadFile(setFile), QByteArray("{\n"
                                               "  \"order\": [\n"
                                               "    \"03.DAT\",\n"
                                               "    \"01.DAT\",\n"
                                               "    \"02.DAT\",\n"
                                               "    \"gone.DAT\"\n"
                                               "  ],\n"
                                               "  \"mine\": {\n"
                                               "    \"kept\": [1, 2]\n"
                                               "  }\n"
                                               "}\n"));
        // Stepping goes by the new order.
        QVERIFY(previous(w.get()));
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("01.DAT")));
        // The first row dropped on the upper half of the last one: before it;
        // below the last row: after it.
        drag(0, list()->List()->visualRect(model().index(2, 1)).center() - QPoint(0, 5));
        QCOMPARE(Names(model()), (QStringList{QStringLiteral("01.DAT"), QStringLiteral("03.DAT"),
                                              QStringLiteral("02.DAT")}));
        drag(0, list()->List()->visualRect(model().index(2, 1)).bottomLeft() + QPoint(4, 20));
        QCOMPARE(Names(model()), (QStringList{QStringLiteral("03.DAT"), QStringLiteral("02.DAT"),
                                              QStringLiteral("01.DAT")}));
        QCOMPARE(ReadStageSet(dir->path()).stages, Names(model()));
        QCOMPARE(model().OpenRow(), 2);
        // A list read afresh shows the same.
        list()->close();
        w->stageList_Click();
        QCOMPARE(Names(model()), ReadStageSet(dir->path()).stages);
    }

    void aBrokenSetFileIsNotReordered() {
        for (const char* name : {"01.DAT", "02.DAT"})
            write(QString::fromLatin1(name), StageOf({365}));
        const QString setFile = path(SetFileName);
        const QByteArray broken = R"({"order": 5, "rules": {"balls": 3}})";
        QVERIFY(WriteFile(setFile, broken));
        QVERIFY(w->OpenStage(path(QStringLiteral("01.DAT"))));
        w->stageList_Click();
        QVERIFY(QTest::qWaitForWindowExposed(list()));
        QVERIFY(Child<QLabel>(list(), "folder")->text().contains(QStringLiteral("誤り")));
        MessageCatcher catcher;
        drag(1, topOfRow(0));
        QTRY_COMPARE(catcher.texts.size(), 1);
        QVERIFY2(catcher.texts[0].startsWith(QStringLiteral("並び順を ")),
                 qPrintable(catcher.texts[0]));
        QCOMPARE(catcher.formats[0], Qt::PlainText);
        QCOMPARE(Names(model()), (QStringList{QStringLiteral("01.DAT"), QStringLiteral("02.DAT")}));
        QCOMPARE(ReadFile(setFile), broken);
    }

    void changesFromOutsideShow() {
        for (const char* name : {"01.DAT", "02.DAT"})
            write(QString::fromLatin1(name), StageOf({365}));
        QVERIFY(w->OpenStage(path(QStringLiteral("01.DAT"))));
        w->stageList_Click();
        QCOMPARE(model().rowCount(), 2);

        // Written by a rename, as git and the safe writer write: it appears;
        // written so again, the watch on the replaced file follows it.
        write(QStringLiteral("03.DAT"), StageOf({365}, 1, Blue));
        QTRY_COMPARE(Names(model()),
                     (QStringList{QStringLiteral("01.DAT"), QStringLiteral("02.DAT"),
                                  QStringLiteral("03.DAT")}));
        QVERIFY(Shows(model().ThumbnailAt(2).toImage(), Bluish));
        for (const std::int32_t color : {Red, Blue, Red}) {
            write(QStringLiteral("03.DAT"), StageOf({365}, 1, color));
            QTRY_VERIFY(Shows(model().ThumbnailAt(2).toImage(), color == Red ? Reddish : Bluish));
        }
        // Rewritten in place, as a text editor may.
        QVERIFY(
            WriteStageFile(NativeName(path(QStringLiteral("blue.tmp"))), StageOf({365}, 1, Blue)));
        const QByteArray blue = ReadFile(path(QStringLiteral("blue.tmp")));
        QVERIFY(WriteFile(path(QStringLiteral("02.DAT")), blue));
        QTRY_VERIFY(Shows(model().ThumbnailAt(1).toImage(), Bluish));
        // Renamed and removed.
        QVERIFY(QFile::rename(path(QStringLiteral("02.DAT")), path(QStringLiteral("00.DAT"))));
        QTRY_COMPARE(Names(model()),
                     (QStringList{QStringLiteral("00.DAT"), QStringLiteral("01.DAT"),
                                  QStringLiteral("03.DAT")}));
        QCOMPARE(model().OpenRow(), 1);
        QVERIFY(QFile::remove(path(QStringLiteral("00.DAT"))));
        QTRY_COMPARE(model().rowCount(), 2);
        QCOMPARE(model().OpenRow(), 0);

        // The open stage's file deleted: the stage stays open with its edits,
        // its row shown as missing.
        DocumentOf(w)->SetSlot(5, PlacedBrick(5, Brush{Blue, 3}));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        const BrickTable edited = w->brickTable();
        QVERIFY(QFile::remove(path(QStringLiteral("01.DAT"))));
        QTRY_VERIFY(model().MissingAt(0));
        QCOMPARE(text(0, SetListModel::StageColumn),
                 QStringLiteral("01.DAT（ファイルがありません）"));
        QCOMPARE(model().OpenRow(), 0);
        QCOMPARE(w->brickTable(), edited);
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("01.DAT")));
        // Saved again, it is there again.
        w->Superscription_Click();
        QTRY_VERIFY(!model().MissingAt(0));
        QCOMPARE(Names(model()), (QStringList{QStringLiteral("01.DAT"), QStringLiteral("03.DAT")}));
    }
};

QTEST_MAIN(TestSetWindow)
#include "test_setwindow.moc"
