// The interface in English and back in Japanese: the kept choice, every
// window's texts, the messages, the names of undo steps, the fixed layouts
// and the access keys. The program's set-up (Qt's Japanese translations
// installed) happens before the tests, as main() does it, so this test has
// its own main().
#include "AnalysisWindow.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "InterfaceLanguage.h"
#include "Japanese.h"
#include "OptionDialog1.h"
#include "PlaySettingsDialog.h"
#include "PlayWindow.h"
#include "SettingsFolder.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QtTest>

#include <fstream>

using namespace dovrane;
using namespace dovrane::test;

namespace {

const QRegularExpression JapaneseText(QStringLiteral(
    "[\\x{3000}-\\x{303f}\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

// Where an object sits: its class, name and place among its siblings, from the window down.
QString Where(const QObject* o) {
    QStringList names;
    for (; o; o = o->parent()) {
        const QObject* parent = o->parent();
        const qsizetype at = parent ? parent->children().indexOf(const_cast<QObject*>(o)) : 0;
        names.prepend(QStringLiteral("%1#%2[%3]")
                          .arg(QString::fromLatin1(o->metaObject()->className()), o->objectName())
                          .arg(at));
    }
    return names.join(QLatin1Char('/'));
}

void Add(QStringList& texts, const QString& where, const QString& text) {
    if (!text.isEmpty())
        texts << where + QStringLiteral(" = ") + text;
}

void WalkActions(QStringList& texts, const QString& where, const QList<QAction*>& actions) {
    for (const QAction* a : actions) {
        if (a->isSeparator())
            continue;
        // A menu item's action carries no name; its MenuItem does.
        const QString name =
            a->objectName().isEmpty() && a->parent() ? a->parent()->objectName() : a->objectName();
        const QString here = where + QStringLiteral("/action#") + name;
        Add(texts, here, a->text());
        Add(texts, here + QStringLiteral(" tip"), a->toolTip());
        if (a->menu())
            WalkActions(texts, here, a->menu()->actions());
    }
}

// Every text a person can see in the windows open now (menus and their
// items, titles, labels, buttons, lists, tooltips, units, headers, the play
// window's lines), one "where = text" line each, sorted.
QStringList Walk() {
    QStringList texts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* w : widgets) {
            if (qobject_cast<QMenu*>(w))
                continue; // walked as the menu bar's actions
            const QString where = Where(w);
            if (w->isWindow())
                Add(texts, where + QStringLiteral(" title"), w->windowTitle());
            Add(texts, where + QStringLiteral(" tip"), w->toolTip());
            if (auto* bar = qobject_cast<QMenuBar*>(w))
                WalkActions(texts, where, bar->actions());
            // The difficulty window's figures, numbers that change as the
            // games finish, are left out.
            static const QRegularExpression figure(QStringLiteral("^[a-z]+_[0-9]+$"));
            if (auto* label = qobject_cast<QLabel*>(w);
                label && !figure.match(label->objectName()).hasMatch())
                Add(texts, where, label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                Add(texts, where, button->text());
            if (auto* group = qobject_cast<QGroupBox*>(w))
                Add(texts, where, group->title());
            if (auto* list = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < list->count(); ++i)
                    Add(texts, where + QString::number(i), list->itemText(i));
            if (auto* spin = qobject_cast<QSpinBox*>(w))
                Add(texts, where, spin->specialValueText() + QLatin1Char('|') + spin->suffix());
            if (auto* spin = qobject_cast<QDoubleSpinBox*>(w))
                Add(texts, where, spin->specialValueText() + QLatin1Char('|') + spin->suffix());
            if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model())
                for (int c = 0; c < view->model()->columnCount(); ++c)
                    Add(texts, where + QString::number(c),
                        view->model()->headerData(c, Qt::Horizontal).toString());
            if (auto* play = qobject_cast<PlayWindow*>(w))
                Add(texts, where + QStringLiteral(" lines"),
                    play->StatusText() + QLatin1Char('|') + play->HintText());
        }
    }
    texts.sort();
    return texts;
}

// The lines of a walk with Japanese in them, but for the item that names
// Japanese in Japanese, which stays so in every language, and the tooltips of
// undo and redo, which name steps made before in the language of then
// (undoStepsKeepTheLanguageTheyWereMadeIn).
QStringList JapaneseIn(const QStringList& texts) {
    static const QRegularExpression allowed(
        QStringLiteral("action#japanese|action#(undo|redo) tip = [^:]+: "));
    QStringList found;
    for (const QString& line : texts)
        if (line.contains(JapaneseText) && !line.contains(allowed))
            found << line;
    return found;
}

// The text and the buttons of every message box that opens while `act`
// runs; each is closed as Esc closes it.
QStringList MessagesOf(const std::function<void()>& act) {
    QStringList texts;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        texts << box->text();
        for (const QAbstractButton* button : box->buttons())
            texts << button->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    timer.start(5);
    act();
    return texts;
}

// The texts of the play settings dialog, taken while it is open.
QStringList PlaySettingsTexts(Dovrane& w) {
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        auto* dialog = qobject_cast<PlaySettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        texts = Walk();
        // And the question of 記録を消去...
        texts << MessagesOf([dialog] { dialog->ClearRecordings(); });
        dialog->reject();
    });
    w.playSettings_Click();
    return texts;
}

// The letters after single &s of the visible items of a menu (or the menu
// bar) that more than one item has, and the same of its submenus.
QStringList SharedAccessKeys(const QString& where, const QList<QAction*>& actions) {
    QStringList shared;
    QMap<QChar, QStringList> keys;
    static const QRegularExpression key(QStringLiteral("&([^&])"));
    for (const QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        QString text = a->text();
        text.replace(QStringLiteral("&&"), QString());
        if (const QRegularExpressionMatch m = key.match(text); m.hasMatch())
            keys[m.captured(1).at(0).toLower()] << a->text();
        if (a->menu())
            shared << SharedAccessKeys(where + QLatin1Char('/') + a->text(), a->menu()->actions());
    }
    for (auto k = keys.cbegin(); k != keys.cend(); ++k)
        if (k.value().size() > 1)
            shared << where + QStringLiteral(": ") + k.value().join(QStringLiteral(", "));
    return shared;
}

// Labels, buttons and boxes of the open windows whose text is wider than
// the room they give it.
QStringList CutTexts() {
    QStringList cut;
    static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            QString text;
            int room = 0;
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
                text = label->text();
                room = label->contentsRect().width() - 2 * label->margin();
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                text = button->text();
                QStyleOptionButton option;
                option.initFrom(button);
                room = button->style()
                           ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                           .width();
            } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
                text = box->text();
                QStyleOptionButton option;
                option.initFrom(box);
                room =
                    box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
            }
            if (text.isEmpty())
                continue;
            text.replace(mnemonic, QStringLiteral("\\1"));
            const QFontMetrics metrics(w->font());
            for (const QString& line : text.split(QLatin1Char('\n')))
                if (metrics.horizontalAdvance(line) > room)
                    cut << QStringLiteral("%1: \"%2\" is %3 px in %4 px")
                               .arg(Where(w), line)
                               .arg(metrics.horizontalAdvance(line))
                               .arg(room);
        }
    }
    return cut;
}

} // namespace

class TestLanguage : public QObject, public EditorFixture {
    Q_OBJECT

    SettingsFolder settings_;

    QMenuBar* menus() const { return w->menuBar(); }
    QAction* languageItem(const char* name) const { return Child<QAction>(w, name); }
    // Chooses a language as the person does, in the menu.
    void choose(const char* name) {
        languageItem(name)->trigger();
        // The windows hear of it through posted events.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
    // Opens the windows beside the editor: play, difficulty, stage list.
    void openWindows() {
        WorkspaceOf(w)->Play();
        WorkspaceOf(w)->ShowAnalysis();
        WorkspaceOf(w)->ShowStageList();
        QTest::qWait(20);
    }

  private slots:
    void initTestCase() {
        RegisterFontSubstitutions();
        QCoreApplication::setOrganizationName(QStringLiteral("Dovrane"));
        QCoreApplication::setApplicationName(QStringLiteral("Dovrane"));
    }
    void init() {
        QVERIFY(settings_.Fresh());
        QVERIFY(OpenEditor());
    }
    void cleanup() {
        UseLanguage(Language::Japanese);
        CloseEditor();
    }

    // Only "en" chooses English; nothing, "ja" or anything else kept there
    // (another case, another language, a list, a number, a long text) is
    // the Japanese that a first start shows.
    void theKeptChoiceIsEnglishOnlyWhenItSaysSo_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("english");
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("en") << QByteArray("[editor]\nlanguage=en\n") << true;
        QTest::newRow("ja") << QByteArray("[editor]\nlanguage=ja\n") << false;
        QTest::newRow("EN") << QByteArray("[editor]\nlanguage=EN\n") << false;
        QTest::newRow("fr") << QByteArray("[editor]\nlanguage=fr\n") << false;
        QTest::newRow("list") << QByteArray("[editor]\nlanguage=en, ja\n") << false;
        QTest::newRow("number") << QByteArray(
                                       "[editor]\nlanguage=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n")
                                << false;
        QTest::newRow("bytes") << QByteArray("[editor]\nlanguage=@ByteArray(en)\n") << false;
        QTest::newRow("long") << QByteArray("[editor]\nlanguage=en") + QByteArray(100000, 'n') +
                                     QByteArray("\n")
                              << false;
        QTest::newRow("binary") << QByteArray("[editor]\nlanguage=\xff\xfe\0en\n", 22) << false;
    }
    void theKeptChoiceIsEnglishOnlyWhenItSaysSo() {
        QFETCH(QByteArray, file);
        QFETCH(bool, english);
        CloseEditor();
        QVERIFY(settings_.Fresh());
        if (!file.isEmpty())
            QVERIFY(settings_.Write(file));
        QCOMPARE(StoredLanguage() == Language::English, english);
        UseStoredLanguage();
        QCOMPARE(CurrentLanguage() == Language::English, english);
        // A start with it: the window of a first start, and of one kept in English.
        if (!file.isEmpty() && !english)
            return;
        QVERIFY(OpenEditor());
        QCOMPARE(menus()->actions().first()->text(),
                 english ? QStringLiteral("&File") : QStringLiteral("ファイル(&F)"));
        QCOMPARE(languageItem("english")->isChecked(), english);
        QCOMPARE(languageItem("japanese")->isChecked(), !english);
    }

    // dovrane --help, without a display, speaks the kept language.
    void theHelpSpeaksTheKeptLanguage_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QString>("argument");
        QTest::newRow("nothing kept") << QByteArray() << QStringLiteral("使い方:")
                                      << QStringLiteral("起動したあとに開くステージファイル");
        QTest::newRow("en") << QByteArray("[editor]\nlanguage=en\n") << QStringLiteral("Usage:")
                            << QStringLiteral("The stage file to open at start");
        QTest::newRow("noise") << QByteArray("[editor]\nlanguage=en\xff\n")
                               << QStringLiteral("使い方:")
                               << QStringLiteral("起動したあとに開くステージファイル");
    }
    void theHelpSpeaksTheKeptLanguage() {
        QFETCH(QByteArray, file);
        QFETCH(QString, usage);
        QFETCH(QString, argument);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        if (!file.isEmpty()) {
            QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Dovrane"))));
            QFile conf(config.filePath(QStringLiteral("Dovrane/Dovrane.conf")));
            QVERIFY(conf.open(QIODevice::WriteOnly) && conf.write(file) == file.size());
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DOVRANE_PROGRAM), {QStringLiteral("--help")});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        const QString text = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(text.startsWith(usage) && text.contains(argument), qPrintable(text));
    }

    // 表示 → 言語 (Language), last after a separator, with the two
    // languages, one checked; a choice is kept for the next start.
    void theLanguageMenuEndsTheViewMenuAndKeepsTheChoice() {
        const QList<QAction*> view = menus()->actions().at(1)->menu()->actions();
        QVERIFY(view.at(view.size() - 2)->isSeparator());
        QAction* language = view.last();
        QCOMPARE(language->text(), QStringLiteral("言語 (Language)(&G)"));
        QStringList items;
        for (const QAction* a : language->menu()->actions())
            items << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        QCOMPARE(items, (QStringList{QStringLiteral("日本語(&J) *"), QStringLiteral("&English")}));

        choose("english");
        QCOMPARE(language->text(), QStringLiteral("Lan&guage"));
        QCOMPARE(QSettings().value(QStringLiteral("editor/language")).toString(),
                 QStringLiteral("en"));
        QCOMPARE(StoredLanguage(), Language::English);
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Look in:"));
        choose("japanese");
        QCOMPARE(StoredLanguage(), Language::Japanese);
        QCOMPARE(QLocale().language(), QLocale::Japanese);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("アドレス:"));
    }

    // Every window, menu, item, tooltip and the main messages: in English
    // no Japanese is left, and back in Japanese every text is as it was.
    void everyTextIsEnglishAndComesBackJapanese() {
        const QString bad = path(QStringLiteral("letter.DAT"));
        const QString lossy = path(QStringLiteral("lossy.DAT"));
        std::ofstream(QFile::encodeName(bad).constData()) << "Dear designer,\n";
        std::ofstream(QFile::encodeName(lossy).constData())
            << "2,16777215,10,30,0,0\r\nnot a brick\r\n";
        const auto messages = [&] {
            QStringList texts = MessagesOf([&] { w->OpenStage(bad); });
            texts << MessagesOf([&] { w->OpenStage(lossy); });
            texts << MessagesOf([&] { w->Superscription_Click(); }); // asks before losing a part
            return texts;
        };
        openWindows();
        // The stage each walk sees is the one the messages leave, once the
        // difficulty window has started its games on it.
        messages();
        QTRY_VERIFY(
            Child<QLabel>(WorkspaceOf(w)->AnalysisWindowShown(), "status")->text().isEmpty());
        const QStringList japanese = Walk() + PlaySettingsTexts(*w) + messages();
        QVERIFY(japanese.size() > 150);
        QCOMPARE(JapaneseIn(japanese).isEmpty(), false);

        choose("english");
        const QStringList english = Walk() + PlaySettingsTexts(*w) + messages();
        QCOMPARE(english.size(), japanese.size());
        QVERIFY2(JapaneseIn(english).isEmpty(), qPrintable(JapaneseIn(english).join('\n')));
        QVERIFY(english.contains(
            QStringLiteral("“%1” is not a stage file.").arg(QDir::toNativeSeparators(bad))));

        choose("japanese");
        const QStringList again = Walk() + PlaySettingsTexts(*w) + messages();
        QCOMPARE(again, japanese);
    }

    // A step keeps the name it had when it was made; the tooltips of undo
    // and redo say it in the language of now.
    void undoStepsKeepTheLanguageTheyWereMadeIn() {
        Press(CanvasOf(w), Qt::LeftButton, 5, 5);
        Release(CanvasOf(w), Qt::LeftButton, 5, 5);
        choose("english");
        QCOMPARE(ItemOf(w, "undo")->Action()->toolTip(), QStringLiteral("Undo: ブロックの編集"));
        w->Alldelate_Click();
        QCOMPARE(ItemOf(w, "undo")->Action()->toolTip(), QStringLiteral("Undo: Clear All"));
        w->undo_Click();
        QCOMPARE(ItemOf(w, "redo")->Action()->toolTip(), QStringLiteral("Redo: Clear All"));
        choose("japanese");
        QCOMPARE(ItemOf(w, "undo")->Action()->toolTip(),
                 QStringLiteral("元に戻す: ブロックの編集"));
        QCOMPARE(ItemOf(w, "redo")->Action()->toolTip(), QStringLiteral("やり直し: Clear All"));
    }

    // The palette's fixed layout (色の追加 57 px, close 49 px, the hardness
    // caption 81 px), the editor's hint line and every other label, button
    // and box of the open windows show their whole text in both languages.
    void noTextIsWiderThanItsRoom() {
        openWindows();
        QVERIFY2(CutTexts().isEmpty(), qPrintable(CutTexts().join('\n')));
        choose("english");
        auto* palette = w->findChild<OptionDialog1*>();
        QVERIFY(palette);
        const QList<QPushButton*> buttons = palette->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->width(), 57);
        QCOMPARE(buttons[1]->width(), 49);
        QCOMPARE(buttons[1]->text(), QStringLiteral("Close"));
        QVERIFY2(CutTexts().isEmpty(), qPrintable(CutTexts().join('\n')));
    }

    // No two items of a menu, nor two menus of the bar, share an access key,
    // in either language.
    void accessKeysAreUniquePerMenu() {
        emit menus()->actions().first()->menu()->aboutToShow(); // 最近使ったファイル filled
        QVERIFY2(
            SharedAccessKeys(QStringLiteral("bar"), menus()->actions()).isEmpty(),
            qPrintable(SharedAccessKeys(QStringLiteral("bar"), menus()->actions()).join('\n')));
        choose("english");
        QVERIFY2(
            SharedAccessKeys(QStringLiteral("bar"), menus()->actions()).isEmpty(),
            qPrintable(SharedAccessKeys(QStringLiteral("bar"), menus()->actions()).join('\n')));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallJapaneseTranslations(app);
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_language.moc"
