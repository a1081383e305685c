#include "SetWindow.h"

#include "QuietWatch.h"
#include "SetCurve.h"
#include "SetListModel.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace dovrane {

SetWindow::SetWindow(QWidget* owner, AnalysisService& service) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("SetWindow"));
    // Opening it leaves the keyboard with the editor, as the difficulty
    // window does; a click on the list takes it.
    setAttribute(Qt::WA_ShowWithoutActivating);

    model_ = new SetListModel(service, this);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    folder_ = new QLabel(this);
    folder_->setObjectName(QStringLiteral("folder"));
    folder_->setTextFormat(Qt::PlainText);
    folder_->setWordWrap(true);
    top->addWidget(folder_, 1);
    choose_ = new QPushButton(this);
    choose_->setObjectName(QStringLiteral("chooseFolder"));
    connect(choose_, &QPushButton::clicked, this, &SetWindow::ChooseFolder);
    top->addWidget(choose_);
    layout->addLayout(top);

    auto* split = new QSplitter(Qt::Vertical, this);
    list_ = new QTreeView(split);
    list_->setObjectName(QStringLiteral("stages"));
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(SetListModel::ThumbnailWidth, SetListModel::ThumbnailHeight));
    list_->header()->setStretchLastSection(true);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->installEventFilter(this);
    // A row dragged to another place changes the set's order.
    list_->setDragEnabled(true);
    list_->setAcceptDrops(true);
    list_->setDropIndicatorShown(true);
    list_->setDragDropMode(QAbstractItemView::DragDrop);
    list_->setDefaultDropAction(Qt::MoveAction);
    // Told once the drop is over, so that the drag does not wait for the person.
    connect(
        model_, &SetListModel::OrderNotWritten, this,
        [this](const QString& problem) {
            QMessageBox box(
                QMessageBox::Warning, windowTitle(),
                tr("並び順を %1 に書き込めませんでした。\n\n%2")
                    .arg(QDir::toNativeSeparators(QDir(model_->Folder()).filePath(SetFileName)),
                         problem),
                QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        },
        Qt::QueuedConnection);
    // A double-click opens; a click only selects. (Not `activated`, which
    // some styles give for a single click.)
    connect(list_, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { Open(index.row()); });
    curve_ = new SetCurve(*model_, split);
    split->addWidget(list_);
    split->addWidget(curve_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    resize(640, 600);

    // Another program's changes (a git pull, a text editor) show once the
    // folder has been quiet for a moment; a file replaced by a rename is
    // watched again then.
    watch_ = new QuietWatch(ChangeDelay, this);
    connect(watch_, &QuietWatch::Settled, this, &SetWindow::FolderChanged);
    connect(model_, &SetListModel::modelReset, this, &SetWindow::Watch);
    Retranslate();
}

SetWindow::~SetWindow() = default;

QString SetWindow::Folder() const {
    return model_->Folder();
}

void SetWindow::SetOpenStage(const BrickTable& table, const QString& path) {
    const bool moved = path != openPath_;
    if (moved) {
        openPath_ = path;
        if (!path.isEmpty()) {
            // Another folder's set, or a stage the list has not seen (saved
            // under a new name): the folder is read again.
            const QFileInfo file(path);
            if (file.absolutePath() != model_->Folder() ||
                !model_->Set().stages.contains(file.fileName()))
                model_->SetFolder(file.absolutePath());
        }
    }
    model_->SetOpenStage(table, path);
    if (moved) {
        ShowFolder();
        if (const int row = model_->OpenRow(); row >= 0) {
            list_->scrollTo(model_->index(row, 0));
            list_->setCurrentIndex(model_->index(row, 0));
        }
    }
}

void SetWindow::SetFolder(const QString& folder) {
    model_->SetFolder(QFileInfo(folder).absoluteFilePath());
    ShowFolder();
}

void SetWindow::RulesChanged() {
    FolderChanged();
}

void SetWindow::Watch() {
    const StageSet& set = model_->Set();
    QStringList paths;
    if (!set.folder.isEmpty()) {
        paths << set.folder;
        if (!set.setFile.isEmpty())
            paths << set.setFile;
        for (const QString& stage : set.stages)
            paths << set.PathOf(stage);
    }
    watch_->WatchOnly(paths); // a stage that went meanwhile is left out
}

void SetWindow::FolderChanged() {
    const QString current = model_->NameAt(list_->currentIndex().row());
    model_->Refresh();
    ShowFolder();
    // The row the person was on stays current.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->NameAt(row) == current) {
            list_->setCurrentIndex(model_->index(row, 0));
            break;
        }
}

void SetWindow::Retranslate() {
    setWindowTitle(tr("ステージ一覧"));
    choose_->setText(tr("フォルダーを選ぶ..."));
    model_->Retranslate();
    ShowFolder();
}

void SetWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

void SetWindow::ChooseFolder() {
    const QString start = Folder().isEmpty() ? QDir::currentPath() : Folder();
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("フォルダーを選ぶ"), start);
    if (!chosen.isEmpty())
        SetFolder(chosen);
}

void SetWindow::ShowFolder() {
    choose_->setVisible(openPath_.isEmpty());
    const StageSet& set = model_->Set();
    if (set.folder.isEmpty()) {
        folder_->setText(tr("このステージにはまだファイルがありません。一覧にするフォルダーを"
                            "選んでください。"));
        return;
    }
    QString text =
        tr("%1（%2 ステージ）").arg(QDir::toNativeSeparators(set.folder)).arg(set.stages.size());
    if (set.Broken())
        for (const SetDiagnostic& d : set.file.diagnostics)
            if (d.severity == SetDiagnostic::Severity::Error) {
                text += tr("\n%1 に誤りがあるため、名前の順に並べています：%2")
                            .arg(SetFileName, d.Text(SetFileName));
                break;
            }
    folder_->setText(text);
}

void SetWindow::Open(int row) {
    const QString path = model_->PathAt(row);
    if (!path.isEmpty())
        emit OpenRequested(path);
}

bool SetWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) &&
            list_->currentIndex().isValid()) {
            Open(list_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SetWindow::closeEvent(QCloseEvent* event) {
    // No games for a window that is not there; opened again, it reads the
    // folder afresh.
    watch_->Cancel();
    model_->SetFolder({});
    openPath_.clear();
    ShowFolder();
    QWidget::closeEvent(event);
}

} // namespace dovrane
