// An editor window over a temporary folder of its own, with dialogs that
// answer from a script: the set-up that the window tests of files, undo and
// outside input share. A test class derives from it, calls OpenEditor() in
// init() and CloseEditor() in cleanup(). The difficulty window's figures are
// kept in a folder of that folder (XDG_CACHE_HOME), new for each editor.
#pragma once

#include "Dovrane.h"
#include "UiTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace dovrane::test {

// Runs the deletions that closed windows (a palette) asked for, at once.
inline void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class EditorFixture {
  protected:
    std::unique_ptr<Dovrane> w;
    std::unique_ptr<QTemporaryDir> dir;

    QString path(const QString& name) const { return dir->filePath(name); }
    static void answer(CommonDialog::Result result, const QString& name = {}) {
        ScriptedDialog::script.push_back({result, name, 0});
    }
    // The redraw's next tick, run now: it paints what an edit asked for.
    void tick() { w->Timer1_Timer(); }

    // False if the temporary folder cannot be made or the window is not shown.
    bool OpenEditor() {
        ScriptedDialog::Install();
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return false;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral("cache"))));
        w = std::make_unique<Dovrane>();
        w->show();
        return QTest::qWaitForWindowExposed(w.get());
    }
    void CloseEditor() {
        w.reset();
        dir.reset();
        FlushDeletes();
    }
};

} // namespace dovrane::test
