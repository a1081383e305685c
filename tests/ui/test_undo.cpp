// Undo and redo: what one step is, what the canvas shows after taking it
// back or bringing it back, the menu items, the limit of the history, and an
// Open undone before a Save.
#include "Dovrane.h"
#include "EditorFixture.h"
#include "FaultStaging.h"
#include "Fonts.h"
#include "FormControls.h"
#include "MenuItem.h"
#include "Module1.h"
#include "OptionDialog1.h"
#include "StageFile.h"
#include "UiTest.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace dovrane;
using namespace dovrane::test;
using Result = CommonDialog::Result;

namespace {

enum class Edit { Click, Drag, EraseDrag, ClearAll, Open, OpenWithSlot480 };

// Bricks in every other cell of the first four rows, and one off its cell.
BrickTable SomeBricks() {
    BrickTable t{};
    for (int k = 0; k < 48; k += 2)
        t[static_cast<std::size_t>(k)] = Brick{static_cast<std::int16_t>(k % 12 * 30),
                                               static_cast<std::int16_t>(k / 12 * 10),
                                               30,
                                               10,
                                               0x000000FF,
                                               static_cast<std::uint8_t>(k % 30 + 1)};
    t[100] = Brick{200, 300, 30, 10, 0x0000FF00, 7};
    return t;
}

QByteArray Text(const BrickTable& table) {
    const std::string text = FormatStage(table);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestUndo : public QObject, protected EditorFixture {
    Q_OBJECT

    Canvas* canvas() const { return CanvasOf(w); }
    void click(Qt::MouseButton button, double x, double y) {
        Press(canvas(), button, x, y);
        Release(canvas(), button, x, y);
    }
    // A drag along a row of cells and down a column, with one point outside.
    void drag(Qt::MouseButton button) {
        const int held = button == Qt::LeftButton ? 1 : 2;
        Press(canvas(), button, 5, 5);
        for (int x = 35; x < 360; x += 30)
            Move(canvas(), held, x, 5);
        Move(canvas(), held, 400, 15); // outside: ignored
        for (int y = 15; y < 60; y += 10)
            Move(canvas(), held, 5, y);
        Release(canvas(), button, 5, 55);
    }
    bool canvasShows(const BrickTable& table) {
        tick();
        return canvas()->Image() == FreshRedraw(table, ItemOf(w, "grid")->Checked() == -1);
    }
    bool canUndo() const { return ItemOf(w, "undo")->Action()->isEnabled(); }
    bool canRedo() const { return ItemOf(w, "redo")->Action()->isEnabled(); }

  private slots:
    void initTestCase() { RegisterFontSubstitutions(); }

    void init() { QVERIFY(OpenEditor()); }

    void cleanup() { CloseEditor(); }

    // Modified: set by an edit (also while the drag is still going), cleared
    // by a Save or an Open, and cleared again when undo or redo comes back to
    // the saved stage; a failed save leaves it set.
    void modifiedFollowsTheEditsAndTheSavedState() {
        StageDocument* document = DocumentOf(w);
        QList<bool> reported;
        connect(document, &StageDocument::ModifiedChanged, this,
                [&reported](bool modified) { reported << modified; });
        QVERIFY(!document->IsModified());

        Press(canvas(), Qt::LeftButton, 5, 5);
        QVERIFY(document->IsModified()); // before the step exists
        Release(canvas(), Qt::LeftButton, 5, 5);
        QVERIFY(document->IsModified());
        QVERIFY(document->SaveAs(path(QStringLiteral("a.DAT"))));
        QVERIFY(!document->IsModified());
        click(Qt::LeftButton, 35, 5);
        QVERIFY(document->IsModified());
        w->undo_Click();
        QVERIFY(!document->IsModified()); // back at the saved stage
        w->undo_Click();
        QVERIFY(document->IsModified());
        w->redo_Click();
        QVERIFY(!document->IsModified());

        w->redo_Click();
        QVERIFY(document->IsModified());
        QVERIFY(!document->SaveAs(path(QStringLiteral("no/such/folder.DAT"))));
        QVERIFY(document->IsModified());
        QCOMPARE(document->CurrentPath(), path(QStringLiteral("a.DAT")));

        QCOMPARE(document->Open(path(QStringLiteral("a.DAT"))).status,
                 StageDocument::OpenResult::Status::Opened);
        QVERIFY(!document->IsModified());
        QCOMPARE(reported, (QList<bool>{true, false, true, false, true, false, true, false}));
    }

    // Each edit is one step: undo gives back the table before it and a
    // canvas as a fresh redraw of that table shows it; redo the table after.
    void eachEditIsOneStepThatUndoAndRedoShowExactly_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("gridOn");
        QTest::newRow("a single click") << Edit::Click << false;
        QTest::newRow("a single click, grid on") << Edit::Click << true;
        QTest::newRow("a drag across many cells") << Edit::Drag << true;
        QTest::newRow("an erase drag") << Edit::EraseDrag << true;
        QTest::newRow("Clear All") << Edit::ClearAll << true;
        QTest::newRow("Open") << Edit::Open << false;
        QTest::newRow("Open with a 481st record") << Edit::OpenWithSlot480 << true;
    }
    void eachEditIsOneStepThatUndoAndRedoShowExactly() {
        QFETCH(Edit, edit);
        QFETCH(bool, gridOn);
        if (gridOn)
            w->grid_Click();
        // A stage to start from, with a brick in slot 480, as one step of its own.
        BrickTable start = SomeBricks();
        start[480] = Brick{300, 390, 30, 10, 0x00FF00FF, 3};
        DocumentOf(w)->Replace(start, path(QStringLiteral("start.DAT")));
        tick();
        const int stepsBefore = DocumentOf(w)->History().count();

        const QString file = path(QStringLiteral("other.DAT"));
        BrickTable other{};
        other[5] = Brick{150, 0, 30, 10, 0x00FFFFFF, 30};
        QByteArray text = Text(other);
        if (edit == Edit::OpenWithSlot480)
            text += "9,65280,10,30,0,395\r\n";
        QVERIFY(WriteBytes(file, text));

        const BrickTable before = w->brickTable();
        switch (edit) {
        case Edit::Click:
            click(Qt::LeftButton, 315, 395);
            break;
        case Edit::Drag:
            drag(Qt::LeftButton);
            break;
        case Edit::EraseDrag:
            drag(Qt::RightButton);
            break;
        case Edit::ClearAll:
            w->Alldelate_Click();
            break;
        case Edit::Open:
        case Edit::OpenWithSlot480: {
            MessageCatcher catcher; // a 481st record is never saved: the user is told
            answer(Result::Confirmed, file);
            w->open_Click();
            QCOMPARE(catcher.texts.size(), edit == Edit::Open ? 0 : 1);
            break;
        }
        }
        const BrickTable after = w->brickTable();
        QVERIFY(after != before);
        QCOMPARE(DocumentOf(w)->History().count(), stepsBefore + 1);
        QVERIFY(canvasShows(after));

        for (int round = 0; round < 2; ++round) {
            w->undo_Click();
            QCOMPARE(w->brickTable(), before);
            QCOMPARE(w->CurrentPath(), path(QStringLiteral("start.DAT")));
            // No stale box of the undone edit, and the grid back if it is on.
            QVERIFY(canvasShows(before));
            w->redo_Click();
            QCOMPARE(w->brickTable(), after);
            QVERIFY(canvasShows(after));
        }
        if (edit == Edit::Open || edit == Edit::OpenWithSlot480)
            QCOMPARE(w->CurrentPath(), file);
        if (edit == Edit::OpenWithSlot480)
            QCOMPARE(after[480], (Brick{0, 395, 30, 10, 0x0000FF00, 9}));
        else
            QCOMPARE(after[480], start[480]);
    }

    void editsThatChangeNothingAndCommandsThatAreNoEditsLeaveNoStep() {
        click(Qt::LeftButton, 45, 23);
        QCOMPARE(DocumentOf(w)->History().count(), 1);
        click(Qt::LeftButton, 50, 25);  // the same brick placed again
        click(Qt::RightButton, 300, 5); // an empty cell erased
        click(Qt::MiddleButton, 45, 23);
        w->grid_Click();
        w->grid_Click();
        auto* palette = w->findChild<OptionDialog1*>();
        QVERIFY(palette);
        palette->Label2_Click(5);
        palette->Hardness->SetListIndex(9);
        answer(Result::Confirmed, path(QStringLiteral("saved.DAT")));
        w->save_Click();
        w->Superscription_Click();
        QCOMPARE(DocumentOf(w)->History().count(), 1);
        QVERIFY(canUndo()); // Save keeps the history
        // Now the settings differ, so the same click is an edit.
        click(Qt::LeftButton, 50, 25);
        QCOMPARE(DocumentOf(w)->History().count(), 2);
        QCOMPARE(w->brickTable()[25], (Brick{30, 20, 30, 10, 0x000000FF, 10}));
    }

    void itemsAreGreyedOutWithNothingToTakeBackAndKeysWork() {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto key = [this](int k, Qt::KeyboardModifiers m) {
            QTest::keyClick(w.get(), static_cast<Qt::Key>(k), m);
        };
        QVERIFY(!canUndo() && !canRedo());
        click(Qt::LeftButton, 5, 5);
        click(Qt::LeftButton, 35, 5);
        QVERIFY(canUndo() && !canRedo());
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->brickTable()[1], Brick{});
        QCOMPARE(w->brickTable()[0].Hardness, std::uint8_t(2));
        QVERIFY(canUndo() && canRedo());
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->brickTable(), BrickTable{});
        QVERIFY(!canUndo() && canRedo());
        key(Qt::Key_Z, Qt::ControlModifier); // nothing left: nothing happens
        QCOMPARE(w->brickTable(), BrickTable{});
        key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w->brickTable()[0].Hardness, std::uint8_t(2));
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w->brickTable()[1].Hardness, std::uint8_t(2));
        QVERIFY(canUndo() && !canRedo());
        // A new edit after an undo drops what could have been redone.
        key(Qt::Key_Z, Qt::ControlModifier);
        click(Qt::LeftButton, 65, 5);
        QVERIFY(canUndo() && !canRedo());
        QCOMPARE(w->brickTable()[1], Brick{});
        QCOMPARE(w->brickTable()[2].Hardness, std::uint8_t(2));
        // The items run the same commands from the menu.
        ItemOf(w, "undo")->Action()->trigger();
        QCOMPARE(w->brickTable()[2], Brick{});
        ItemOf(w, "redo")->Action()->trigger();
        QCOMPARE(w->brickTable()[2].Hardness, std::uint8_t(2));
    }

    // Undo in the middle of a drag takes back the drag so far as one step;
    // the rest of the drag is a step of its own.
    void undoDuringADragTakesBackWhatItDidSoFar() {
        Press(canvas(), Qt::LeftButton, 5, 5);
        Move(canvas(), 1, 35, 5);
        w->undo_Click();
        QCOMPARE(w->brickTable(), BrickTable{});
        QVERIFY(canvasShows(BrickTable{}));
        QVERIFY(canRedo());
        Move(canvas(), 1, 65, 5);
        Release(canvas(), Qt::LeftButton, 65, 5);
        QCOMPARE(DocumentOf(w)->History().count(), 1); // the new step replaced the undone one
        // The rest of the drag goes on from where the pointer was: 35 to 65.
        BrickTable rest{};
        rest[1] = w->brickTable()[1];
        rest[2] = w->brickTable()[2];
        QCOMPARE(w->brickTable(), rest);
        QCOMPARE(rest[1].Hardness, std::uint8_t(2));
        QCOMPARE(rest[2].Hardness, std::uint8_t(2));
        w->undo_Click();
        QCOMPARE(w->brickTable(), BrickTable{});
        w->redo_Click();
        QCOMPARE(w->brickTable(), rest);
        QVERIFY(!canRedo());
    }

    void theHistoryKeepsTheLastThousandSteps() {
        // Step i places a brick of colour i in cell i % 480.
        const int total = StageDocument::HistoryLimit + 25;
        std::vector<BrickTable> states{w->brickTable()};
        for (int i = 0; i < total; ++i) {
            Module1::SetBrush({i, Module1::CurrentHardness});
            const int k = i % 480;
            click(Qt::LeftButton, k % 12 * 30 + 1, k / 12 * 10 + 1);
            states.push_back(w->brickTable());
        }
        QCOMPARE(DocumentOf(w)->History().count(), StageDocument::HistoryLimit);
        for (int i = 0; i < StageDocument::HistoryLimit; ++i)
            w->undo_Click();
        QVERIFY(!canUndo());
        QCOMPARE(w->brickTable(),
                 states[static_cast<std::size_t>(total - StageDocument::HistoryLimit)]);
        for (int i = 0; i < StageDocument::HistoryLimit; ++i)
            w->redo_Click();
        QCOMPARE(w->brickTable(), states.back());
    }

    // Undoing an Open brings back the earlier stage with its own file, so the
    // next Save writes it there and leaves the file just opened alone; redo
    // brings back the opened stage with its name.
    void anOpenUndoneBeforeASaveWritesTheEarlierStageToItsOwnFile() {
        const QString earlier = path(QStringLiteral("earlier.DAT"));
        const QString opened = path(QStringLiteral("opened.DAT"));
        QVERIFY(WriteBytes(opened, Text(SomeBricks())));
        click(Qt::LeftButton, 5, 5);
        answer(Result::Confirmed, earlier);
        w->save_Click();
        click(Qt::LeftButton, 35, 5); // an edit not yet saved
        const BrickTable earlierStage = w->brickTable();

        answer(Result::Confirmed, opened);
        w->open_Click();
        QCOMPARE(w->brickTable(), SomeBricks());
        w->undo_Click();
        QCOMPARE(w->brickTable(), earlierStage);
        QCOMPARE(w->CurrentPath(), earlier);
        w->Superscription_Click();
        QCOMPARE(ScriptedDialog::shown.size(), std::size_t(2)); // no dialog for this Save
        QCOMPARE(Contents(earlier), Text(earlierStage));
        QCOMPARE(Contents(opened), Text(SomeBricks()));

        w->redo_Click();
        QCOMPARE(w->brickTable(), SomeBricks());
        QCOMPARE(w->CurrentPath(), opened);

        // A stage that had no file gets none back: Save asks for a name.
        w = std::make_unique<Dovrane>();
        click(Qt::LeftButton, 5, 5);
        answer(Result::Confirmed, opened);
        w->open_Click();
        w->undo_Click();
        QVERIFY(w->CurrentPath().isEmpty());
        answer(Result::Cancelled);
        w->Superscription_Click();
        QCOMPARE(ScriptedDialog::shown.back().kind, QStringLiteral("save"));
        QCOMPARE(Contents(opened), Text(SomeBricks()));
    }

    // A Save As names the stage on screen; undo and redo of an Open keep
    // each stage with the name it had last.
    void aSaveAsAfterAnOpenTravelsWithTheOpenedStage() {
        const QString opened = path(QStringLiteral("opened.DAT"));
        const QString copy = path(QStringLiteral("copy.DAT"));
        QVERIFY(WriteBytes(opened, Text(SomeBricks())));
        answer(Result::Confirmed, opened);
        w->open_Click();
        answer(Result::Confirmed, copy);
        w->save_Click();
        w->undo_Click();
        QVERIFY(w->CurrentPath().isEmpty());
        w->redo_Click();
        QCOMPARE(w->CurrentPath(), copy);
    }
};

QTEST_MAIN(TestUndo)
#include "test_undo.moc"
