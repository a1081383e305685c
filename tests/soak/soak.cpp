// Feeds the editor and the palette a long run of random user events, undo,
// redo, the canvas's keys, the drawing tools, mirror painting, the
// selection's commands, the play settings dialog, the play window's place,
// the zoom, the recent stages, the stage list and the steps through the set,
// and the open stage's file written by another program among them (with the
// settings file now and then overwritten with noise, the windows put in the
// language it names and back, and the clipboard with up to 1.5 MB of it
// before a paste, and the stages' folder given a dovrane-set.json of rules or
// of noise), Opens and drops that are offered the unsaved edits that an
// earlier Open left, and checks after every one that the stage is still
// whole: every slot 0..479 holds six zeros or a brick in its own cell with a
// hardness from 1 to 30, and the history holds no more than its limit. At
// the end (and every 10,000 events) the canvas must equal a fresh redraw of
// the table. Prints the events per second and the memory in use at the start
// and the end.
//
//   soak [EVENTS [SEED]]     (defaults: 200000 events, seed 1)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Saves and opens go to a temporary folder that is removed at the end, and
// so do the play settings and the recovery copies.

#include "Dovrane.h"
#include "Fonts.h"
#include "FormControls.h"
#include "InterfaceLanguage.h"
#include "MenuItem.h"
#include "Module1.h"
#include "OptionDialog1.h"
#include "Placement.h"
#include "PlaySettingsDialog.h"
#include "PlayWindow.h"
#include "RecentStages.h"
#include "ResidentMemory.h"
#include "SetWindow.h"
#include "StageFile.h"
#include "StageFileWatch.h"
#include "StageRules.h"
#include "UiTest.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWheelEvent>
#include <QWindow>

#include <utility>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <random>
#include <string>

using namespace dovrane;
using namespace dovrane::test;
using Result = CommonDialog::Result;

namespace {

// Empty: six zeros. A brick: in its own cell, 30 x 10, hardness 1..30.
bool SlotIsWhole(const BrickTable& table, int k) {
    const Brick& b = table[static_cast<std::size_t>(k)];
    if (b == Brick{})
        return true;
    return b == PlacedBrick(k, Brush{b.Color, b.Hardness}) && b.Hardness >= 1 && b.Hardness <= 30;
}

class Soak {
  public:
    Soak(std::uint32_t seed, const QString& folder) : rng_(seed), folder_(folder) {
        picture_ = folder + QStringLiteral("/picture.png");
        QFile picture(picture_);
        if (picture.open(QIODevice::WriteOnly))
            picture.write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        names_ = {folder + QStringLiteral("/a.DAT"), folder + QStringLiteral("/b.DAT"),
                  folder + QStringLiteral("/ステージ 3.DAT")};
        w_.show();
    }

    // One random event; false with a message when a check failed.
    bool step(std::string& what) {
        const unsigned roll = pick(1156);
        if (roll < 350)
            what = move();
        else if (roll < 500)
            what = press();
        else if (roll < 650)
            what = release();
        else if (roll < 750)
            what = tick();
        else if (roll < 780)
            what = menu(ItemOf(&w_, "grid"), "grid toggle");
        else if (roll < 782)
            what = menu(ItemOf(&w_, "Alldelate"), "Clear All");
        else if (roll < 784)
            what = menu(ItemOf(&w_, "showHardness"), "hardness shown or hidden");
        else if (roll < 832)
            what = swatch();
        else if (roll < 882)
            what = hardness();
        else if (roll < 892)
            what = colourDialog();
        else if (roll < 907)
            what = paletteCloseOrOpen();
        else if (roll < 912)
            what = saveAs();
        else if (roll < 917)
            what = save();
        else if (roll < 920)
            what = open();
        else if (roll < 940)
            what = key(Qt::Key_Z, "undo (Ctrl+Z)");
        else if (roll < 955)
            what = key(Qt::Key_Y, "redo (Ctrl+Y)");
        else if (roll < 975)
            what = canvasKey();
        else if (roll < 985)
            what = dragAndDrop();
        else if (roll < 990)
            what = playSettings();
        else if (roll < 1000)
            what = processEvents();
        else if (roll < 1040)
            what = toolKey();
        else if (roll < 1060)
            what = selectionKey();
        else if (roll < 1100)
            what = editCommand();
        else if (roll < 1110)
            what = windowPlace();
        else if (roll < 1130)
            what = zoomOrRecent();
        else if (roll < 1150)
            what = stageList();
        else
            what = outsideWrite();
        ++counts_[what.substr(0, what.find_first_of(" ,0123456789/"))];
        ScriptedDialog::shown.clear(); // the record of dialogs shown would grow without end
        return check(what);
    }

    // How many events of each kind ran, by the first word of their description.
    std::string counts() const {
        std::string out;
        for (const auto& [kind, n] : counts_)
            out += "  " + kind + " " + std::to_string(n) + "\n";
        return out;
    }
    int bricks() const {
        int n = 0;
        for (const Brick& b : w_.brickTable())
            n += b.Hardness != 0;
        return n;
    }
    int mostBricks() const { return mostBricks_; }

    // Runs the redraw and compares the canvas with a fresh one.
    bool canvasMatches() {
        w_.ScheduleRedraw();
        w_.Timer1_Timer();
        const bool grid = ItemOf(&w_, "grid")->Checked() == -1;
        // The digits come from the render unit; the rest is checked against
        // a redraw of its own whenever they are hidden.
        if (ItemOf(&w_, "showHardness")->Checked() == -1)
            return CanvasOf(&w_)->Image() == RenderStage(w_.brickTable(), {grid, true});
        return CanvasOf(&w_)->Image() == FreshRedraw(w_.brickTable(), grid);
    }

    QStringList messages() const { return catcher_.texts; }
    // The stage list and its widgets, once it has been made.
    qsizetype stageListWidgets() const {
        const SetWindow* list = WorkspaceOf(&w_)->StageListShown();
        return list ? 1 + list->findChildren<QWidget*>().size() : 0;
    }
    void zoomToOne() { w_.SetZoom(1); }

  private:
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    template <typename T> const T& pickOf(const std::vector<T>& v) {
        return v[pick(static_cast<unsigned>(v.size()))];
    }

    // A point in client coordinates of the canvas: mostly on the grid, some
    // on its last column and row, the border, or far outside; some fractions.
    QPointF point() {
        const unsigned where = pick(10);
        double x, y;
        if (where < 7) {
            x = pick(361);
            y = pick(401);
        } else if (where < 9) {
            x = static_cast<double>(pick(371)) - 5;
            y = static_cast<double>(pick(411)) - 5;
        } else {
            x = static_cast<double>(pick(1200)) - 400;
            y = static_cast<double>(pick(1200)) - 400;
        }
        if (pick(8) == 0) {
            x += pick(1000) / 1000.0;
            y += pick(1000) / 1000.0;
        }
        return {x, y};
    }

    void send(QEvent::Type type, Qt::MouseButton button, QPointF p,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = grabber_ ? grabber_ : static_cast<QWidget*>(CanvasOf(&w_));
        const QPointF local = target == CanvasOf(&w_) ? p + CanvasOf(&w_)->ClientOrigin() : p;
        QMouseEvent event(type, local, target->mapToGlobal(local), button, held_, modifiers);
        QApplication::sendEvent(target, &event);
    }

    std::string move() {
        send(QEvent::MouseMove, Qt::NoButton, point());
        return "move with buttons " + std::to_string(held_.toInt());
    }

    std::string press() {
        static const std::vector<Qt::MouseButton> buttons{Qt::LeftButton, Qt::RightButton,
                                                          Qt::MiddleButton};
        const Qt::MouseButton b = pickOf(buttons);
        if (held_ == Qt::NoButton)
            grabber_ = pick(10) == 0 ? w_.centralWidget() : nullptr; // pressed off the canvas
        held_ |= b;
        // Now and then with Ctrl, which takes the brick's settings with any tool.
        const bool ctrl = pick(20) == 0;
        send(QEvent::MouseButtonPress, b, grabber_ ? QPointF(pick(371), 420) : point(),
             ctrl ? Qt::ControlModifier : Qt::NoModifier);
        return "press " + std::to_string(static_cast<int>(b)) + (ctrl ? " with Ctrl" : "");
    }

    std::string release() {
        if (held_ == Qt::NoButton)
            return move();
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (held_ & b) {
                held_ &= ~b;
                send(QEvent::MouseButtonRelease, b, point());
                if (held_ == Qt::NoButton)
                    grabber_ = nullptr;
                return "release " + std::to_string(static_cast<int>(b));
            }
        }
        return "release";
    }

    std::string tick() {
        w_.Timer1_Timer();
        return "tick";
    }

    std::string menu(MenuItem* item, const char* name) {
        item->Action()->trigger();
        return name;
    }

    // The window that has the keyboard. A desktop's window manager gives it
    // to another window when the active one closes; the offscreen platform
    // leaves a closed window active, and then the editor takes it, as the
    // window manager would give it.
    QWidget* keyboardWindow() {
        QWidget* active = QApplication::activeWindow();
        if (active && !active->isVisible()) {
            w_.activateWindow();
            // Not qWaitForWindowActive: a window counts as active while a
            // tool window of its own is, even a hidden one.
            active = QTest::qWaitFor([this] { return QApplication::activeWindow() == &w_; })
                         ? &w_
                         : nullptr;
        }
        return active;
    }

    // Ctrl with a key, typed into whichever window is active: the editor's
    // keys work from the palette and the stage list too. With a step to
    // take back (or bring back), the key must take it.
    std::string key(Qt::Key k, const char* name) {
        QWidget* active = keyboardWindow();
        if (!active)
            return name;
        QUndoStack& history = DocumentOf(&w_)->History();
        const bool possible = k == Qt::Key_Z ? history.canUndo() : history.canRedo();
        int moves = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&history, &QUndoStack::indexChanged, [&moves] { ++moves; });
        QTest::keyClick(active, k, Qt::ControlModifier);
        QObject::disconnect(counting);
        if (possible && moves == 0)
            return std::string(name) + " did nothing: FAIL";
        return std::string(name) + (active == &w_ ? " in the editor" : " in the palette");
    }

    // A drag over the editor and, mostly, its drop: one of the stage files,
    // a picture, the folder, a web address or several names at once.
    std::string dragAndDrop() {
        QMimeData data;
        QList<QUrl> urls;
        switch (pick(5)) {
        case 0:
            urls << QUrl::fromLocalFile(pickOf(names_));
            break;
        case 1:
            urls << QUrl::fromLocalFile(picture_);
            break;
        case 2:
            urls << QUrl::fromLocalFile(folder_);
            break;
        case 3:
            urls << QUrl(QStringLiteral("https://example.org/a.DAT"));
            break;
        default:
            for (const QString& name : names_)
                urls << QUrl::fromLocalFile(name);
            break;
        }
        data.setUrls(urls);
        const QPoint at(100, 100);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w_, &enter);
        if (!enter.isAccepted())
            return "drag refused";
        if (enter.dropAction() != Qt::CopyAction)
            return "drag taken as a move: FAIL";
        if (pick(4) == 0) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(&w_, &leave);
            return "drag left";
        }
        QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
        answerOffers();
        QApplication::sendEvent(&w_, &drop);
        QCoreApplication::processEvents(); // the file opens once the drop is over
        const std::string offer = takeOffer();
        // The picture is refused with one message; nothing else says a word.
        const bool picture = urls.front() == QUrl::fromLocalFile(picture_);
        if (catcher_.texts.size() != (picture ? 1 : 0))
            return "drop told " + std::to_string(catcher_.texts.size()) + " messages: FAIL";
        catcher_.texts.clear();
        return "drop of " + std::to_string(urls.size()) + " names" + offer;
    }

    // A key of the keyboard's cell cursor, typed into the canvas.
    std::string canvasKey() {
        static const std::vector<Qt::Key> keys{Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,
                                               Qt::Key_Down,   Qt::Key_Space,    Qt::Key_Return,
                                               Qt::Key_Delete, Qt::Key_Backspace};
        const Qt::Key k = pickOf(keys);
        const bool shift = pick(3) == 0;
        QKeyEvent press(QEvent::KeyPress, k, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(CanvasOf(&w_), &press);
        if (shift && pick(2) == 0)
            QTest::keyRelease(CanvasOf(&w_), Qt::Key_Shift);
        return "canvas key " + std::to_string(k) + (shift ? " with Shift" : "");
    }

    // A tool's key or mirror painting's, typed into whichever window is
    // active: the tool's item, and only it, must then be checked.
    std::string toolKey() {
        static const std::vector<std::pair<Qt::Key, const char*>> tools{
            {Qt::Key_B, "pen"},        {Qt::Key_L, "line"},  {Qt::Key_R, "rectangle"},
            {Qt::Key_O, "frame"},      {Qt::Key_F, "fill"},  {Qt::Key_S, "select"},
            {Qt::Key_I, "eyedropper"}, {Qt::Key_M, "mirror"}};
        QWidget* active = keyboardWindow();
        if (!active)
            return "tool key without an active window";
        const auto& [k, name] = pickOf(tools);
        const bool mirrorBefore = ItemOf(&w_, "mirror")->Action()->isChecked();
        QTest::keyClick(active, k);
        if (k == Qt::Key_M)
            return ItemOf(&w_, "mirror")->Action()->isChecked() == mirrorBefore
                       ? "mirror key did nothing: FAIL"
                       : "tool key mirror";
        for (const auto& [other, otherName] : tools)
            if (other != Qt::Key_M && ItemOf(&w_, otherName)->Action()->isChecked() != (other == k))
                return std::string("tool key ") + name + " in " +
                       active->objectName().toStdString() + " left the marks wrong: FAIL";
        return std::string("tool key ") + name;
    }

    // Esc, Enter or Ctrl with an arrow, typed into the canvas: what a
    // selection and a floating paste take.
    std::string selectionKey() {
        static const std::vector<Qt::Key> keys{Qt::Key_Escape, Qt::Key_Return, Qt::Key_Left,
                                               Qt::Key_Right,  Qt::Key_Up,     Qt::Key_Down};
        const Qt::Key k = pickOf(keys);
        const bool ctrl = k != Qt::Key_Escape && k != Qt::Key_Return;
        QKeyEvent press(QEvent::KeyPress, k, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(CanvasOf(&w_), &press);
        return "selection key " + std::to_string(k);
    }

    // One of the selection's commands from the Edit menu. A paste of a
    // clipboard without bricks, or of one over 1 MB, is refused with a
    // message, which is closed. Now and then the clipboard holds noise of up
    // to 1.5 MB first, as text or in the cells' own form.
    std::string editCommand() {
        static const std::vector<const char*> items{
            "cut", "copy", "paste", "paste", "erase", "flipHorizontal", "copy", "flipVertical"};
        const char* name = pickOf(items);
        if (std::string(name) == "paste" && pick(10) == 0) {
            QByteArray noise(static_cast<qsizetype>(pick(1536 * 1024)), '\0');
            for (char& c : noise)
                c = static_cast<char>(pick(256));
            auto* data = new QMimeData;
            if (pick(2) == 0)
                data->setText(QString::fromLatin1(noise));
            else
                data->setData(QStringLiteral("application/x-dovrane-cells"), noise);
            QGuiApplication::clipboard()->setMimeData(data);
        }
        ItemOf(&w_, name)->Action()->trigger();
        if (std::string(name) == "paste" && catcher_.texts.size() == 1 &&
            (catcher_.texts[0] == QStringLiteral("貼り付けられるブロックがありません。") ||
             catcher_.texts[0] == QStringLiteral("貼り付けるデータが大きすぎます。"))) {
            catcher_.texts.clear();
            return "paste refused";
        }
        return std::string("edit ") + name;
    }

    OptionDialog1* palette() const {
        for (OptionDialog1* p : w_.findChildren<OptionDialog1*>())
            if (p->isVisible())
                return p;
        return nullptr;
    }

    std::string swatch() {
        OptionDialog1* p = palette();
        if (!p)
            return menu(ItemOf(&w_, "colorDialog"), "palette reopened");
        const unsigned i = pick(OptionDialog1::SwatchCount);
        FormLabel* label = p->Label2[i];
        QTest::mouseClick(label, Qt::LeftButton);
        if (Module1::CurrentColor != label->BackColor())
            return "swatch click did not set the colour: FAIL";
        return "swatch " + std::to_string(i);
    }

    std::string hardness() {
        OptionDialog1* p = palette();
        if (!p)
            return menu(ItemOf(&w_, "colorDialog"), "palette reopened");
        static const std::vector<Qt::Key> keys{Qt::Key_Up,  Qt::Key_Down,   Qt::Key_Home,
                                               Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
        QTest::keyClick(p->Hardness, pickOf(keys));
        if (Module1::CurrentHardness != p->Hardness->currentIndex() + 1)
            return "hardness list and setting differ: FAIL";
        return "hardness " + std::to_string(Module1::CurrentHardness);
    }

    std::string colourDialog() {
        OptionDialog1* p = palette();
        if (!p)
            return menu(ItemOf(&w_, "colorDialog"), "palette reopened");
        const bool confirm = pick(2) == 0;
        const auto colour = static_cast<std::int32_t>(rng_() & 0xFFFFFF);
        ScriptedDialog::script.push_back(
            {confirm ? Result::Confirmed : Result::Cancelled, {}, colour});
        QTest::mouseClick(p->Command1_2, Qt::LeftButton);
        return confirm ? "colour dialog confirmed" : "colour dialog cancelled";
    }

    std::string paletteCloseOrOpen() {
        OptionDialog1* p = palette();
        if (!p)
            return menu(ItemOf(&w_, "colorDialog"), "palette reopened");
        if (pick(2) == 0)
            QTest::mouseClick(p->Command1_0, Qt::LeftButton);
        else
            p->close(); // the frame's close box
        return "palette closed";
    }

    std::string saveAs() {
        if (pick(5) == 0) {
            ScriptedDialog::script.push_back({Result::Cancelled, {}, 0});
            w_.save_Click();
            return "save as, cancelled";
        }
        const QString name = pickOf(names_);
        ScriptedDialog::script.push_back({Result::Confirmed, name, 0});
        answerOverwrite();
        w_.save_Click();
        return "save as " + name.toStdString() + takeOverwrite();
    }

    std::string save() {
        if (w_.CurrentPath().isEmpty())
            ScriptedDialog::script.push_back({Result::Confirmed, pickOf(names_), 0});
        answerOverwrite();
        w_.Superscription_Click();
        return "save " + w_.CurrentPath().toStdString() + takeOverwrite();
    }

    // A restored stage whose file was saved since asks before its first
    // Save over that file: 上書き保存 or キャンセル, either.
    void answerOverwrite() {
        catcher_.press =
            pick(2) == 0 ? QStringLiteral("上書き保存(&S)") : QStringLiteral("キャンセル");
    }
    // And so does a Save over a file that another program wrote since
    // (outsideWrite), whose edits were kept.
    std::string takeOverwrite() {
        catcher_.press.clear();
        if (catcher_.texts.isEmpty() ||
            (!catcher_.texts.front().endsWith(QStringLiteral(
                 "は復元したコピーより新しくなっています。上書きすると、その変更は失われます。")) &&
             !catcher_.texts.front().endsWith(QStringLiteral(
                 "は他のプログラムで変更されています。上書きすると、その変更は失われます。"))))
            return {};
        catcher_.texts.removeFirst();
        return ", asked first";
    }

    std::string open() {
        if (pick(5) == 0) {
            ScriptedDialog::script.push_back({Result::Cancelled, {}, 0});
            w_.open_Click();
            return "open, cancelled";
        }
        const QString name =
            pick(6) == 0 ? folder_ + QStringLiteral("/missing.DAT") : pickOf(names_);
        ScriptedDialog::script.push_back({Result::Confirmed, name, 0});
        answerOffers();
        w_.open_Click();
        return "open " + name.toStdString() + takeOffer();
    }

    // The stage list (F7), a step through the set from the editor, the
    // palette or the list, a double-click or Enter on a row of the list, or
    // closing it; a step or a row may open a stage whose edits an earlier
    // one left, which is offered.
    std::string stageList() {
        // The editor's other keys belong to the editor and the palette: the
        // window that had the keyboard gets it back afterwards.
        QPointer<QWidget> before = QApplication::activeWindow();
        std::string what = stageListEvent();
        // The list had it and was closed: the editor gets it.
        if (before && !before->isVisible())
            before = &w_;
        if (before && QApplication::activeWindow() != before) {
            before->activateWindow();
            if (!QTest::qWaitFor([&before] { return QApplication::activeWindow() == before; }))
                what += ", the keyboard not given back: FAIL";
        }
        return what;
    }
    std::string stageListEvent() {
        SetWindow* list = WorkspaceOf(&w_)->StageListShown();
        const unsigned roll = pick(8);
        if (roll == 0 || !list || !list->isVisible()) {
            w_.stageList_Click();
            return "stage list shown";
        }
        if (roll == 1) {
            list->close();
            return "stage list closed";
        }
        answerOffers();
        const bool next = pick(2) == 0;
        std::string what;
        if (roll <= 4) {
            QWidget* from = roll == 2                ? static_cast<QWidget*>(&w_)
                            : roll == 3 && palette() ? static_cast<QWidget*>(palette())
                                                     : static_cast<QWidget*>(list);
            from->activateWindow();
            if (!QTest::qWaitForWindowActive(from))
                return "stage list step: the window not active: FAIL";
            QTest::keyClick(from, next ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
            what = next ? "stage list next stage" : "stage list previous stage";
        } else {
            QTreeView* rows = list->List();
            const int count = rows->model()->rowCount();
            if (count == 0)
                return "stage list without rows";
            const QModelIndex row = rows->model()->index(int(pick(unsigned(count))), 0);
            rows->setCurrentIndex(row);
            if (roll == 5) {
                rows->setFocus();
                QTest::keyClick(rows, Qt::Key_Return);
                what = "stage list row by Enter";
            } else {
                QTest::mouseDClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                                   rows->visualRect(row).center());
                what = "stage list row by double-click";
            }
        }
        return what + takeOffer();
    }

    // Another program writes the open stage's file (a git pull, a text
    // editor): a stage, one that reads only in part, or noise, replaced by a
    // rename or rewritten in place. Without edits it is read again; with
    // them the editor asks (読み込み直す or そのまま, either); what does not
    // read whole is told, and is followed by a whole stage, so that the
    // folder's files stay stages for the other events. The watch looks at
    // once instead of after its pause, so that what it asks and tells
    // belongs to this event.
    std::string outsideWrite() {
        const QString path = w_.CurrentPath();
        if (path.isEmpty())
            return "outside write, no file";
        // Asked only once the buttons are let go, which would be in another
        // event.
        if (held_ != Qt::NoButton)
            return "outside write, buttons held";
        BrickTable table{};
        for (unsigned n = pick(60); n > 0; --n) {
            const int cell = static_cast<int>(pick(GridCellCount));
            table[std::size_t(cell)] =
                PlacedBrick(cell, Brush{static_cast<std::int32_t>(rng_() & 0xFFFFFF),
                                        static_cast<std::uint8_t>(1 + pick(30))});
        }
        const std::string text = FormatStage(table);
        const QByteArray stage(text.data(), static_cast<qsizetype>(text.size()));
        std::string what = "outside write";
        switch (pick(3)) {
        case 0:
            return what + " of a stage" + writtenOutside(path, stage);
        case 1:
            // A 481st line that is no record.
            what += " of a stage in part" + writtenOutside(path, stage + QByteArray(64, '\0'));
            break;
        default: {
            QByteArray noise(static_cast<qsizetype>(1 + pick(2000)), '\0');
            static constexpr char Noise[] = "\xff\r\n,.-abcxyz \x01";
            for (char& c : noise)
                c = Noise[pick(sizeof Noise - 1)];
            what += " of noise" + writtenOutside(path, noise);
            break;
        }
        }
        return what + ", then of a stage" + writtenOutside(path, stage);
    }
    std::string writtenOutside(const QString& path, const QByteArray& bytes) {
        const bool byRename = pick(2) == 0;
        const QString written = byRename ? path + QStringLiteral(".new") : path;
        QFile file(written);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            return ", not written: FAIL";
        file.close();
        if (byRename && std::rename(QFile::encodeName(written).constData(),
                                    QFile::encodeName(path).constData()) != 0)
            return ", not renamed: FAIL";
        w_.activateWindow();
        if (!QTest::qWaitForWindowActive(&w_))
            return ": the editor not active: FAIL";
        catcher_.press =
            pick(2) == 0 ? QStringLiteral("読み込み直す(&R)") : QStringLiteral("そのまま(&K)");
        WorkspaceOf(&w_)->FileWatch().CheckNow();
        if (!QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000))
            return ": a message left open: FAIL";
        catcher_.press.clear();
        static const char* const told[] = {
            "は他のプログラムで変更されました。読み込み直しますか？",
            "はステージのファイルではありません。",
            "保存すると、その部分は失われます。",
        };
        std::string what;
        while (!catcher_.texts.isEmpty() &&
               std::any_of(std::begin(told), std::end(told), [this](const char* t) {
                   return catcher_.texts.front().contains(QString::fromUtf8(t));
               })) {
            what += ", told " + catcher_.texts.front().right(12).toStdString();
            catcher_.texts.removeFirst();
        }
        return what;
    }

    // An Open of a file whose unsaved edits another stage left (by an Open
    // before this one) offers them first: 復元 or ファイルを開く, either.
    void answerOffers() {
        catcher_.press =
            pick(2) == 0 ? QStringLiteral("復元(&R)") : QStringLiteral("ファイルを開く(&O)");
    }
    std::string takeOffer() {
        catcher_.press.clear();
        if (catcher_.texts.isEmpty() || !catcher_.texts.front().contains(
                                            QStringLiteral("には保存されていない変更があります（")))
            return {};
        catcher_.texts.removeFirst();
        return ", edits of it offered";
    }

    // The play settings dialog from the menu: random keys in its fields, then
    // OK, Cancel or Esc. Whatever was typed, it shows rules the game takes,
    // the list names the preset they match, and OK stores exactly them while
    // Cancel stores nothing. Now and then the settings file is noise first.
    std::string playSettings() {
        if (pick(8) == 0) {
            QFile file(QSettings().fileName());
            QDir().mkpath(QFileInfo(file).path());
            QByteArray noise(static_cast<qsizetype>(pick(300)), '\0');
            for (char& c : noise)
                c = "0123456789.e-+naif=[]\n\\@ \xff"[pick(25)];
            if (pick(2) == 0)
                noise.prepend(pick(3) == 0   ? "[play]\nballSpeed="
                              : pick(2) == 0 ? "[play]\nballs="
                                             : "[play]\nownRulesFolders=");
            if (!file.open(QIODevice::WriteOnly) || file.write(noise) != noise.size())
                return "play settings file not written: FAIL";
        }
        const GameSettings before = ReadPlaySettings();
        if (!SettingsProblem(before).empty())
            return "play settings read back unplayable: FAIL";
        std::string fault;
        GameSettings shown;
        bool confirmed = false;
        bool fixed = false; // the fields show a set file's rules
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* d = qobject_cast<PlaySettingsDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            answer.stop();
            static const char* const fields[] = {"preset",   "ballSpeed",   "speedUp",
                                                 "speedCap", "paddleWidth", "balls"};
            static const std::vector<Qt::Key> keys{Qt::Key_Up,       Qt::Key_Down, Qt::Key_PageUp,
                                                   Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
            for (unsigned n = pick(6); n > 0; --n) {
                auto* field = Child<QWidget>(d, fields[pick(std::size(fields))]);
                field->setFocus();
                if (qobject_cast<QComboBox*>(field) || pick(3) == 0) {
                    QTest::keyClick(field, pickOf(keys));
                    continue;
                }
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QString text;
                for (unsigned k = pick(8); k > 0; --k)
                    text += QLatin1Char("0123456789.-e x"[pick(15)]);
                QTest::keyClicks(field, text);
                if (pick(2) == 0)
                    field->clearFocus(); // the spin box takes what it shows
            }
            // A set file's rules show read-only; the box shows one's own.
            if (auto* own = d->findChild<QCheckBox*>(QStringLiteral("ownRules"));
                own && pick(3) == 0)
                own->toggle();
            fixed = !Child<QWidget>(d, "ballSpeed")->isEnabled();
            shown = d->Settings();
            if (!SettingsProblem(shown).empty())
                fault = "the dialog shows unplayable rules: FAIL";
            else if (Child<QComboBox>(d, "preset")->currentIndex() != d->CurrentChoice())
                fault = "the preset list does not match the fields: FAIL";
            switch (pick(3)) {
            case 0:
                confirmed = true;
                QTest::mouseClick(
                    Child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Ok),
                    Qt::LeftButton);
                break;
            case 1:
                QTest::mouseClick(
                    Child<QDialogButtonBox>(d, "buttons")->button(QDialogButtonBox::Cancel),
                    Qt::LeftButton);
                break;
            default:
                QTest::keyClick(d, Qt::Key_Escape);
                break;
            }
        });
        answer.start(0);
        ItemOf(&w_, "playSettings")->Action()->trigger();
        if (answer.isActive())
            return "play settings dialog not shown: FAIL";
        if (!fault.empty())
            return fault;
        if (ReadPlaySettings() != (confirmed && !fixed ? shown : before))
            return confirmed ? "play settings not stored: FAIL"
                             : "play settings changed on cancel: FAIL";
        return confirmed ? "play settings confirmed" : "play settings cancelled";
    }

    // The play window opened and closed, now and then after noise in the
    // place kept for it, or after a move to anywhere (off the screens too)
    // reported as the person's: it always opens on the screens.
    std::string windowPlace() {
        // The stages' folder has a set file of rules, of noise, or none.
        const QString setFile = folder_ + QStringLiteral("/dovrane-set.json");
        if (pick(3) == 0) {
            QFile::remove(setFile);
            QByteArray text;
            if (pick(2) == 0) {
                text = "{\"rules\": {\"preset\": \"" +
                       QByteArray(PresetName(static_cast<GamePreset>(pick(3)))) +
                       "\", \"balls\": " + QByteArray::number(pick(11)) + "}}";
            } else {
                static constexpr char Noise[] = "{}[]\":,0123456789.e-nulrsbaptd \xff\n";
                for (unsigned n = pick(60); n > 0; --n)
                    text += Noise[pick(sizeof Noise - 1)];
            }
            if (pick(4) != 0) {
                QFile file(setFile);
                if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                    return "set file not written: FAIL";
            }
        }
        if (pick(4) == 0) {
            QFile file(QSettings().fileName());
            QDir().mkpath(QFileInfo(file).path());
            QByteArray text = "[windows]\n";
            for (const char* key : {"play\\x=", "play\\y="}) {
                text += key;
                for (unsigned n = pick(12); n > 0; --n)
                    text += "0123456789-+e.x@(), \xff"[pick(21)];
                text += '\n';
            }
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                return "window places not written: FAIL";
        }
        w_.play_Click();
        PlayWindow* play = WorkspaceOf(&w_)->PlayWindowShown();
        if (!play || !play->isVisible())
            return "play window not shown: FAIL";
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens << screen->geometry();
        if (!LiesOnScreens(screens, play->frameGeometry()))
            return "play window opened off the screens: FAIL";
        const GameSettings rules = RulesForStage(DocumentOf(&w_)->CurrentPath()).settings;
        if (play->CurrentGame().settings() != rules || !SettingsProblem(rules).empty())
            return "play window not under the rules for the stage: FAIL";
        std::string what = "window place";
        if (pick(2) == 0) {
            const QPoint to(static_cast<int>(pick(3000)) - 1000,
                            static_cast<int>(pick(3000)) - 1000);
            play->windowHandle()->setFramePosition(to);
            QCoreApplication::processEvents();
            what += " after a move";
        }
        play->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return what;
    }

    // The zoom from the View menu or Ctrl+wheel, and a stage chosen from
    // 最近使ったファイル (one may be gone, or be 履歴を消去); now and then the
    // settings' list and zoom are noise first.
    std::string zoomOrRecent() {
        std::string what;
        if (pick(4) == 0) {
            QFile file(QSettings().fileName());
            QDir().mkpath(QFileInfo(file).path());
            const auto noise = [this](const char* alphabet, unsigned most) {
                QByteArray text;
                const auto letters = static_cast<unsigned>(std::strlen(alphabet));
                for (unsigned n = pick(most); n > 0; --n)
                    text += alphabet[pick(letters)];
                return text;
            };
            const QByteArray language = noise("enja@(), \xff", 3);
            QByteArray text = "[editor]\nzoom=" + noise("0123456789-+e.x@(), \xff", 6) +
                              "\nlanguage=" + language +
                              "\n[recent]\nsize=" + noise("0123456789-+ ", 12) + "\n";
            for (int i = 1; i <= 12; ++i)
                text += QByteArray::number(i) + "\\path=" +
                        (pick(2) ? QFile::encodeName(pickOf(names_))
                                 : noise("/ab.DAT\\@(),\"\xff", 40)) +
                        "\n";
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                return "recent noise not written: FAIL";
            file.close();
            // Only "en" is English; the windows go there and back with
            // whatever they hold now.
            if ((StoredLanguage() == Language::English) != (language == "en"))
                return "language read from noise wrongly: FAIL";
            UseStoredLanguage();
            UseLanguage(Language::Japanese);
            what = "recent noise, ";
        }
        QMenu* fileMenu = w_.menuBar()->actions()[0]->menu();
        emit fileMenu->aboutToShow();
        const QStringList files = RecentStages::Files();
        if (files.size() > RecentStages::Most ||
            std::any_of(files.begin(), files.end(),
                        [](const QString& f) { return !QDir::isAbsolutePath(f); }))
            return "recent list holds what it must not: FAIL";
        switch (pick(5)) {
        case 0:
            w_.zoomIn_Click();
            what += "zoom in";
            break;
        case 1:
            w_.zoomOut_Click();
            what += "zoom out";
            break;
        case 2:
            w_.actualSize_Click();
            what += "zoom 1x";
            break;
        case 3: {
            QWheelEvent wheel(QPointF(pick(300), pick(300)), QPointF(), QPoint(),
                              QPoint(0, static_cast<int>(pick(481)) - 240), Qt::NoButton,
                              pick(4) ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(CanvasOf(&w_), &wheel);
            what += "wheel";
            break;
        }
        default: {
            QList<QAction*> items = Child<QAction>(&w_, "recent")->menu()->actions();
            items.removeIf([](QAction* a) { return a->isSeparator(); });
            answerOffers();
            if (!items.isEmpty())
                items[pick(static_cast<unsigned>(items.size()))]->trigger();
            what += "recent stage chosen" + takeOffer();
            if (!catcher_.texts.isEmpty() && catcher_.texts.front().endsWith(QStringLiteral(
                                                 "が見つからないため、一覧から外しました。"))) {
                catcher_.texts.removeFirst();
                what += ", gone";
            }
            break;
        }
        }
        const int zoom = w_.Zoom();
        if (zoom < 1 || zoom > 4 || CanvasOf(&w_)->size() != QSize(361 * zoom + 4, 401 * zoom + 4))
            return what + ": canvas not at its zoom: FAIL";
        return what;
    }

    std::string processEvents() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return "process events";
    }

    bool check(std::string& what) {
        if (what.find("FAIL") != std::string::npos)
            return false;
        for (int k = 0; k < GridCellCount; ++k) {
            if (!SlotIsWhole(w_.brickTable(), k)) {
                what += ": slot " + std::to_string(k) + " is not whole";
                return false;
            }
        }
        mostBricks_ = std::max(mostBricks_, bricks());
        if (w_.brickTable()[480] != Brick{}) {
            what += ": slot 480 was written";
            return false;
        }
        if (DocumentOf(&w_)->History().count() > StageDocument::HistoryLimit) {
            what += ": the history holds more steps than its limit";
            return false;
        }
        if (Module1::CurrentHardness < 1 || Module1::CurrentHardness > 30) {
            what += ": hardness setting out of range";
            return false;
        }
        if ((Module1::PaletteOpen == -1) != (palette() != nullptr)) {
            what += ": PaletteOpen does not match the palette windows";
            return false;
        }
        if (!ScriptedDialog::script.empty()) {
            what += ": a dialog that should have been shown was not";
            return false;
        }
        if (!catcher_.texts.isEmpty()) {
            what += ": a message box appeared: " + catcher_.texts.join(' ').toStdString();
            return false;
        }
        return true;
    }

    std::mt19937 rng_;
    QString folder_;
    QString picture_; // a file that is no stage
    std::vector<QString> names_;
    Dovrane w_;
    MessageCatcher catcher_;
    Qt::MouseButtons held_;
    QWidget* grabber_ = nullptr; // the widget that got the first press, if not the canvas
    std::map<std::string, long> counts_;
    int mostBricks_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long events = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
    const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1);
    if (events <= 0) {
        std::fprintf(stderr, "usage: soak [EVENTS [SEED]]\n");
        return 2;
    }
    RegisterFontSubstitutions();
    ScriptedDialog::Install();
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "soak: cannot create a temporary folder\n");
        return 2;
    }
    // The play settings as the program names them, in the temporary folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Dovrane"));
    QCoreApplication::setApplicationName(QStringLiteral("Dovrane"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    // And the recovery copies: each run starts without any.
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("state"))));

    Soak soak(seed, folder.path());
    QCoreApplication::processEvents();
    const long startKiB = ResidentKiB();
    const auto startWidgets = QApplication::allWidgets().size(); // the palette is open
    std::printf("soak: %ld events, seed %u; resident memory at the start %ld KiB, %lld widgets\n",
                events, seed, startKiB, static_cast<long long>(startWidgets));

    QElapsedTimer clock;
    clock.start();
    qint64 lastReport = 0;
    const std::clock_t cpuStart = std::clock();
    std::string what;
    for (long i = 1; i <= events; ++i) {
        const bool ok = soak.step(what);
        if (ok && i % 50000 == 0) {
            const qint64 now = clock.nsecsElapsed();
            std::printf("soak: %ld events, %.0f events/s over the last 50,000, resident memory "
                        "%ld KiB, %lld widgets\n",
                        i, 50000 / (static_cast<double>(now - lastReport) / 1e9), ResidentKiB(),
                        static_cast<long long>(QApplication::allWidgets().size()));
            lastReport = now;
        }
        if (ok && i % 10000 == 0 && !soak.canvasMatches()) {
            what += ": canvas differs from a fresh redraw";
        } else if (ok) {
            continue;
        }
        std::printf("soak: FAILED at event %ld (seed %u): %s\n", i, seed, what.c_str());
        return 1;
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!soak.canvasMatches()) {
        std::printf("soak: FAILED at the end (seed %u): canvas differs from a fresh redraw\n",
                    seed);
        return 1;
    }
    // Back at 1x, the view that scrolls a zoomed canvas goes too.
    soak.zoomToOne();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const long endKiB = ResidentKiB();
    // Closed palettes must be gone: at most the widgets of the start remain,
    // and those of the stage list, which is made once and kept.
    const auto endWidgets = QApplication::allWidgets().size() - soak.stageListWidgets();
    if (endWidgets > startWidgets) {
        std::printf("soak: FAILED at the end (seed %u): %lld widgets, %lld at the start\n", seed,
                    static_cast<long long>(endWidgets), static_cast<long long>(startWidgets));
        return 1;
    }
    // On a shared machine the events per second of processor time vary less.
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("soak: passed; %.1f s, %.0f events/s (%.0f per second of processor time); "
                "resident memory at the end %ld KiB (%+ld KiB)\n",
                seconds, static_cast<double>(events) / seconds,
                static_cast<double>(events) / cpuSeconds, endKiB, endKiB - startKiB);
    std::printf("soak: %d bricks on the stage at the end, %d at most; events by kind:\n%s",
                soak.bricks(), soak.mostBricks(), soak.counts().c_str());
    return 0;
}
