/*
 * Exercises the palette window that the editor opens for the brush: its start-up state, layout and
 * focus order, the swatches, the hardness drop-down, the add-colour button, the editor's shortcut
 * keys while the palette is active, and closing and reopening it. Before each test the brush and
 * the open flag in Module1 are reset and an editor is opened through the fixture, which closes it
 * again afterwards. Effects are checked on Module1's globals, on the palette's widgets and on the
 * brick that a press on the canvas places with the current brush. Colour and file dialogs come
 * from ScriptedDialog, whose script supplies results in order and whose shown list records each
 * one asked for.
 */
#include "Dovrane.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "FormControls.h"
#include "MenuItem.h"
#include "Module1.h"
#include "OptionDialog1.h"
#include "UiTest.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace dovrane;
using namespace dovrane::test;

// QObject makes the private slots Qt Test cases; the editor `w`, OpenEditor, CloseEditor, Press,
// Release, CanvasOf and ItemOf come from EditorFixture.
class TestPalette : public QObject, protected EditorFixture {
    Q_OBJECT

    OptionDialog1* palette() const { return w->findChild<OptionDialog1*>(); }

    // Places a brick in slot 0 and returns it.
    Brick placed() {
        // The press is never released here, so a test that needs the button up afterwards calls
        // Release itself, as theEditorsKeysWorkWhileThePaletteIsActive does.
        Press(CanvasOf(w), Qt::LeftButton, 1, 1);
        return w->brickTable()[0];
    }

    // Label2 holds the 25 swatches; index 24 is the one whose colour 色の追加 replaces.
    void clickSwatch(int index) {
        QTest::mouseClick(palette()->Label2[static_cast<std::size_t>(index)], Qt::LeftButton);
    }

    // Picks the entry at position as a user does, through the open list.
    void choose(int position) {
        // Picking through the popup, rather than SetListIndex, runs the list's own handling of a
        // user's pick.
        DropDownList* list = palette()->Hardness;
        list->showPopup();
        QAbstractItemView* view = list->view();
        // The popup is shown and hidden through the event loop, so both waits poll until the
        // view's visibility has changed.
        QTRY_VERIFY(view->isVisible());
        const QModelIndex index = view->model()->index(position, 0);
        view->scrollTo(index);
        view->setCurrentIndex(index);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
    }

  private slots:
    // Substitutions are registered once, before any window exists, so the font checks in the
    // layout test see the same families on every machine.
    void initTestCase() { RegisterFontSubstitutions(); }

    void init() {
        // Module1's state outlives each test, so it is reset here: the brush to colour 0 and
        // hardness 0 and the palette flag to 0 (closed). Opening the editor then opens a palette,
        // and startUpState shows that it sets white and hardness 2.
        Module1::SetBrush({0, 0});
        Module1::PaletteOpen = 0;
        QVERIFY(OpenEditor());
    }

    void cleanup() { CloseEditor(); }

    void startUpState() {
        OptionDialog1* p = palette();
        QVERIFY(p && p->isVisible());
        QCOMPARE(p->windowTitle(), QStringLiteral("OptionDialog"));
        QCOMPARE(p->geometry(), QRect(590, 404, 218, 194));
        QVERIFY(p->isWindow());
        QCOMPARE(p->parentWidget(), w.get());
        // Owned: the window system keeps it in front of the editor and
        // minimises it with the editor.
        QVERIFY(p->windowHandle());
        // A transient parent that is the editor's window is what makes the palette an owned
        // window.
        QCOMPARE(p->windowHandle()->transientParent(), w->windowHandle());
        // The open flag uses -1 for open and 0 for closed.
        QCOMPARE(Module1::PaletteOpen, std::int16_t(-1));
        QCOMPARE(Module1::CurrentColor, 0x00FFFFFF);
        QCOMPARE(Module1::CurrentHardness, std::uint8_t(2));
        QCOMPARE(p->Hardness->currentText(), QStringLiteral("2"));
        QCOMPARE(p->Hardness->count(), 30);
        QVERIFY(!p->Hardness->isEditable());
        // Entry i shows and carries i + 1, so position 0 is hardness 1 and position 29 is hardness
        // 30.
        for (int i = 0; i < 30; ++i) {
            QCOMPARE(p->Hardness->itemText(i), QString::number(i + 1));
            QCOMPARE(p->Hardness->ItemData(i), i + 1);
        }
        QCOMPARE(p->Picture1->BackColor(), 0x00FFFFFF);
        QCOMPARE(p->Label2[24]->BackColor(), 0x00C880EA);
        // The placed brick carries the brush as its last two fields, here white and hardness 2.
        QCOMPARE(placed(), (Brick{0, 0, 30, 10, 0x00FFFFFF, 2}));
    }

    void controlsStandWhereTheLayoutSays() {
        OptionDialog1* p = palette();
        const int lefts[] = {8, 32, 56, 80, 104, 128};
        // Maps each grid cell to a swatch index; the cells are not in index order, so row 0,
        // column 3 holds swatch 21. Cells are 25 x 25, columns 24 pixels apart, rows 32 apart.
        const int grid[4][6] = {{0, 1, 2, 21, 22, 23},
                                {3, 4, 5, 9, 10, 11},
                                {6, 7, 8, 15, 16, 17},
                                {18, 19, 20, 12, 13, 14}};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 6; ++col)
                QCOMPARE(p->Label2[static_cast<std::size_t>(grid[row][col])]->geometry(),
                         QRect(lefts[col], row * 32, 25, 25));
        // Swatch 24 stands alone, beside the preview rather than in the grid.
        QCOMPARE(p->Label2[24]->geometry(), QRect(168, 64, 41, 17));
        QCOMPARE(p->Picture1->geometry(), QRect(168, 8, 41, 41));
        QCOMPARE(p->Command1_2->geometry(), QRect(160, 88, 57, 25));
        QCOMPARE(p->Command1_0->geometry(), QRect(160, 152, 49, 33));
        QCOMPARE(p->Frame1->geometry(), QRect(24, 128, 113, 65));
        QCOMPARE(p->Frame1->title(), QString());
        QCOMPARE(p->Hardness->parentWidget(), p->Frame1);
        QCOMPARE(p->Hardness->geometry(), QRect(16, 16, 81, 21));
        QCOMPARE(p->Label1->geometry(), QRect(16, 40, 81, 17));

        QCOMPARE(p->Command1_2->text(), QStringLiteral("色の追加"));
        QCOMPARE(p->Command1_2->font().family(), SansSerif);
        QVERIFY(p->Command1_2->font().italic() && !p->Command1_2->font().bold());
        QCOMPARE(p->Command1_2->font().pointSizeF(), 8.25);
        QCOMPARE(p->Command1_0->text(), QStringLiteral("close"));
        QCOMPARE(p->Command1_0->font().family(), FixedGothic);
        QVERIFY(p->Command1_0->font().italic() && p->Command1_0->font().bold());
        QCOMPARE(p->Command1_0->fontInfo().family(), QStringLiteral("IPAGothic"));
        QCOMPARE(p->Label1->text(), QStringLiteral("ブロックの硬さ"));
        QCOMPARE(p->Label1->alignment(), Qt::AlignCenter);
        QCOMPARE(p->Label1->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));
        QCOMPARE(p->Label1->font().family(), ProportionalGothic);
        QCOMPARE(p->Label1->font().pointSizeF(), 9.0);
        QVERIFY(p->Label1->font().italic());

        // Focus: "色の追加", "close", the preview box, the list; nothing else.
        QCOMPARE(p->focusWidget(), p->Command1_2);
        // Only once the palette is the active window does QApplication::focusWidget report its
        // focus, so the Tab walk below can follow it.
        QApplication::setActiveWindow(p);
        QCOMPARE(QApplication::focusWidget(), p->Command1_2);
        // Four Tabs run the whole cycle and come back to 色の追加.
        const QWidget* order[] = {p->Command1_0, p->Picture1, p->Hardness, p->Command1_2};
        for (const QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void swatchesSetThePreviewAndTheColour_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("color");
        // The expected colour for each swatch index, in index order.
        const int colors[] = {0x00FFFFFF, 0x00E0E0E0, 0x00808080, 0x00C0C0FF, 0x008080FF,
                              0x000000FF, 0x00C0FFFF, 0x0080FFFF, 0x0000FFFF, 0x00FFC0FF,
                              0x00FF80FF, 0x00FF00FF, 0x00FFC0C0, 0x00FF8080, 0x00FF0000,
                              0x00C0FFC0, 0x0000FF00, 0x0000C000, 0x00FFFFC0, 0x00FFFF80,
                              0x00FFFF00, 0x00F1CDB1, 0x00004080, 0x00800000, 0x00C880EA};
        for (int i = 0; i < 25; ++i)
            QTest::addRow("swatch %d", i) << i << colors[i];
    }
    void swatchesSetThePreviewAndTheColour() {
        QFETCH(int, index);
        QFETCH(int, color);
        // A colour that no swatch has, so a match afterwards can only come from the click; the
        // hardness is left as it was.
        Module1::SetBrush({0x00010203, Module1::CurrentHardness});
        clickSwatch(index);
        QCOMPARE(Module1::CurrentColor, color);
        QCOMPARE(palette()->Picture1->BackColor(), color);
        // The swatch's own Window colour must match too, converted through ToQColor.
        QCOMPARE(
            palette()->Label2[static_cast<std::size_t>(index)]->palette().color(QPalette::Window),
            ToQColor(color));
        QCOMPARE(placed().Color, color);
    }

    void theListSetsTheHardness() {
        choose(0);
        QCOMPARE(Module1::CurrentHardness, std::uint8_t(1));
        QCOMPARE(placed().Hardness, std::uint8_t(1));
        choose(29);
        QCOMPARE(Module1::CurrentHardness, std::uint8_t(30));
        QCOMPARE(palette()->Hardness->currentText(), QStringLiteral("30"));
        // Picking the entry already shown must not reset the hardness.
        choose(29); // the entry already selected
        QCOMPARE(Module1::CurrentHardness, std::uint8_t(30));
        QCOMPARE(placed().Hardness, std::uint8_t(30));
    }

    // The list opens as a drop-down of ten entries with a scroll bar, the
    // selected one in view, not as a column of all thirty.
    void theListShowsTenEntriesWithTheSelectedOneInView() {
        DropDownList* list = palette()->Hardness;
        for (int selected : {1, 25, 29}) {
            // Sets the selection without the popup, so each round opens the list with a different
            // entry selected.
            list->SetListIndex(selected);
            list->showPopup();
            QAbstractItemView* view = list->view();
            QTRY_VERIFY(view->isVisible());
            const int rowHeight = view->sizeHintForRow(0);
            QVERIFY(rowHeight > 0);
            // Ten rows with a margin of half a row either way, allowing for a partly shown row.
            const double rows = static_cast<double>(view->viewport()->height()) / rowHeight;
            QVERIFY2(rows > 9.5 && rows < 10.5, qPrintable(QString::number(rows)));
            QVERIFY(view->window()->height() < 15 * rowHeight);
            QVERIFY(view->verticalScrollBar()->isVisible());
            const QRect shown = view->visualRect(view->model()->index(selected, 0));
            QVERIFY(view->viewport()->rect().contains(shown));
            list->hidePopup();
            QTRY_VERIFY(!view->isVisible());
        }
    }

    // The editor's commands answer to their keys while the palette is the
    // active window, as after a click on a swatch; never past a modal dialog.
    void theEditorsKeysWorkWhileThePaletteIsActive() {
        OptionDialog1* p = palette();
        // Activation happens through the event loop, hence the QTRY wait before keys go to the
        // palette.
        p->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), p);
        // Swatch 5 sets colour 0x000000FF, which the redo check below looks for.
        clickSwatch(5);
        auto key = [p](Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
            QTest::keyClick(p, k, m);
        };
        // Ctrl+W turns the grid on (-1).
        key(Qt::Key_W);
        QCOMPARE(ItemOf(w, "grid")->Checked(), std::int16_t(-1));
        placed();
        // The press and release on the canvas can move activation to the editor, so the palette is
        // activated again before the next keys.
        Release(CanvasOf(w), Qt::LeftButton, 1, 1);
        p->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), p);
        // Ctrl+Z undoes the placing and leaves slot 0 empty; Ctrl+Y puts the swatch-5 brick back.
        key(Qt::Key_Z);
        QCOMPARE(w->brickTable()[0], Brick{});
        key(Qt::Key_Y);
        QCOMPARE(w->brickTable()[0].Color, 0x000000FF);
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // nothing left to redo
        // Shift+Delete empties slot 0 again.
        key(Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(w->brickTable()[0], Brick{});
        key(Qt::Key_C); // a palette is open: nothing happens
        QCOMPARE(w->findChildren<OptionDialog1*>().size(), 1);
        key(Qt::Key_S); // no name yet: Save As
        key(Qt::Key_N);
        key(Qt::Key_O);
        QCOMPARE(ScriptedDialog::shown.size(), std::size_t(3));
        QCOMPARE(ScriptedDialog::shown[0].kind, QStringLiteral("save"));
        QCOMPARE(ScriptedDialog::shown[1].kind, QStringLiteral("save"));
        QCOMPARE(ScriptedDialog::shown[2].kind, QStringLiteral("open"));
        QCOMPARE(QApplication::activeWindow(), p);

        // A modal dialog of the palette holds the keys back.
        bool gridChanged = true;
        QDialog modal(p);
        // A zero-delay timer fires inside modal.exec's event loop, so the key reaches the window
        // while the modal dialog is up; reject ends exec. gridChanged starts true, so the test
        // also fails if the timer never runs.
        QTimer::singleShot(0, [&] {
            QTest::keyClick(&modal, Qt::Key_W, Qt::ControlModifier);
            gridChanged = ItemOf(w, "grid")->Checked() != -1;
            modal.reject();
        });
        modal.exec();
        QVERIFY(!gridChanged);
    }

    void addColourConfirmedAndCancelled() {
        clickSwatch(5);
        // The three clicks below use these results in order: cancelled, confirmed with 0x00336699,
        // then failed.
        ScriptedDialog::script = {{CommonDialog::Result::Cancelled, {}, 0},
                                  {CommonDialog::Result::Confirmed, {}, 0x00336699},
                                  {CommonDialog::Result::Failed, {}, 0x00111111}};
        QTest::mouseClick(palette()->Command1_2, Qt::LeftButton);
        // A cancel leaves the brush at swatch 5's colour and swatch 24 as it was.
        QCOMPARE(Module1::CurrentColor, 0x000000FF);
        QCOMPARE(palette()->Label2[24]->BackColor(), 0x00C880EA);

        QTest::mouseClick(palette()->Command1_2, Qt::LeftButton);
        QCOMPARE(Module1::CurrentColor, 0x00336699);
        QCOMPARE(palette()->Label2[24]->BackColor(), 0x00336699);
        QCOMPARE(palette()->Picture1->BackColor(), 0x000000FF); // the preview keeps its colour
        QCOMPARE(placed().Color, 0x00336699);

        QTest::mouseClick(palette()->Command1_2, Qt::LeftButton); // a failed dialog changes nothing
        QCOMPARE(Module1::CurrentColor, 0x00336699);

        QCOMPARE(ScriptedDialog::shown.size(), std::size_t(3));
        const auto& first = ScriptedDialog::shown[0];
        QCOMPARE(first.kind, QStringLiteral("color"));
        QCOMPARE(first.title, QStringLiteral("描画色を選択"));
        QVERIFY(first.cancelError);
        // Each colour dialog opens at the current colour: twice at swatch 5's, then at the
        // confirmed 0x00336699.
        QCOMPARE(first.color, 0x000000FF);
        QCOMPARE(ScriptedDialog::shown[1].color, 0x000000FF);
        QCOMPARE(ScriptedDialog::shown[2].color, 0x00336699);

        // Swatch 24 now holds the added colour, so clicking it shows that colour in the preview.
        clickSwatch(24);
        QCOMPARE(palette()->Picture1->BackColor(), 0x00336699);
    }

    // The brush has one setter, which tells of each setting: a swatch, the
    // list, 色の追加, and a Ctrl+click on a brick, which the palette then shows.
    void eachSettingOfTheBrushIsTold() {
        // Records every Changed signal as a pair of colour and hardness.
        std::vector<std::pair<std::int32_t, int>> told;
        const QMetaObject::Connection listening =
            connect(&Module1::BrushChanges(), &BrushSignals::Changed, [&told](const Brush& brush) {
                told.emplace_back(brush.Color, brush.Hardness);
            });
        clickSwatch(5);
        choose(9);
        ScriptedDialog::script = {{CommonDialog::Result::Confirmed, {}, 0x00336699}};
        QTest::mouseClick(palette()->Command1_2, Qt::LeftButton);
        QCOMPARE(placed(), (Brick{0, 0, 30, 10, 0x00336699, 10}));
        clickSwatch(0);
        choose(0);
        // Ctrl plus a press on the brick placed above takes that brick's colour and hardness into
        // the brush.
        Press(CanvasOf(w), Qt::LeftButton, 1, 1, Qt::ControlModifier);
        Release(CanvasOf(w), Qt::LeftButton, 1, 1);
        // The lambda holds a reference to `told`, so it is disconnected before `told` goes out of
        // scope and later signals cannot write to it.
        disconnect(listening);
        // The list's own setting after a pick sets what the pick did.
        const std::vector<std::pair<std::int32_t, int>> expected{
            {0x000000FF, 2}, {0x000000FF, 10}, {0x00336699, 10}, {0x00FFFFFF, 10},
            {0x00FFFFFF, 1}, {0x00336699, 10}, {0x00336699, 10}};
        // Traced: swatch 5 gives (0xFF, 2); entry 9 gives (0xFF, 10); the dialog gives (0x336699,
        // 10); swatch 0 gives (white, 10); entry 0 gives (white, 1); the Ctrl+click gives
        // (0x336699, 10), and the list then showing 10 tells (0x336699, 10) once more.
        QCOMPARE(told, expected);
        QCOMPARE(palette()->Picture1->BackColor(), 0x00336699);
        QCOMPARE(palette()->Hardness->currentText(), QStringLiteral("10"));
    }

    void closeThenTheMenuOpensAFreshPalette() {
        clickSwatch(14);
        choose(9);
        // QPointer turns null when the palette is deleted, which lets the QTRY wait see a deferred
        // deletion.
        QPointer<OptionDialog1> first = palette();
        QTest::mouseClick(first->Command1_0, Qt::LeftButton);
        // The flag is cleared at once, before the window is gone.
        QCOMPARE(Module1::PaletteOpen, std::int16_t(0));
        QTRY_VERIFY(first.isNull());
        QCOMPARE(Module1::CurrentColor, 0x00FF0000);
        QCOMPARE(Module1::CurrentHardness, std::uint8_t(10));
        QCOMPARE(placed(), (Brick{0, 0, 30, 10, 0x00FF0000, 10}));

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Ctrl+C on the editor opens a new palette now that none is open.
        QTest::keyClick(w.get(), Qt::Key_C, Qt::ControlModifier);
        OptionDialog1* second = palette();
        QVERIFY(second && second->isVisible());
        QCOMPARE(Module1::PaletteOpen, std::int16_t(-1));
        // The new palette sets hardness 2 and a white preview but leaves the colour at the last
        // swatch's.
        QCOMPARE(Module1::CurrentHardness, std::uint8_t(2));
        QCOMPARE(Module1::CurrentColor, 0x00FF0000);
        QCOMPARE(second->Picture1->BackColor(), 0x00FFFFFF);
        QCOMPARE(second->Label2[24]->BackColor(), 0x00C880EA);
    }

    void theMenuOpensNothingWhileAPaletteIsOpen() {
        // Both the editor's slot and the menu item's action are tried; with a palette open,
        // neither adds a second one.
        w->colorDialog_Click();
        ItemOf(w, "colorDialog")->Action()->trigger();
        QCOMPARE(w->findChildren<OptionDialog1*>().size(), 1);
    }

    void closingThroughTheFrameIsLikeClose() {
        QPointer<OptionDialog1> first = palette();
        // close() returns true once the palette accepts the close.
        QVERIFY(first->close());
        QCOMPARE(Module1::PaletteOpen, std::int16_t(0));
        QTRY_VERIFY(first.isNull());
        w->colorDialog_Click();
        QCOMPARE(w->findChildren<OptionDialog1*>().size(), 1);
    }

    void minimisingThePaletteKeepsItOpen() {
        // A minimised palette still counts as open, so the menu command adds no second one.
        palette()->showMinimized();
        w->colorDialog_Click();
        QCOMPARE(Module1::PaletteOpen, std::int16_t(-1));
        QCOMPARE(w->findChildren<OptionDialog1*>().size(), 1);
    }
};

QTEST_MAIN(TestPalette)
#include "test_palette.moc"
