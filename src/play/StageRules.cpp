#include "StageRules.h"

#include "PlaySettings.h"
#include "StageSet.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace dovrane {

namespace {

// The folders whose stages play by the person's own rules: absolute paths.
constexpr const char* OwnRulesKey = "play/ownRulesFolders";
// The most folders kept; the one chosen longest ago goes first.
constexpr qsizetype MaxOwnRulesFolders = 200;

// The folder of a stage as the settings name it: its real path where it
// has one.
QString FolderOf(const QString& stagePath) {
    const QString folder = QFileInfo(stagePath).absolutePath();
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(folder) : real;
}

QStringList OwnRulesFolders() {
    const QVariant value = QSettings().value(QLatin1String(OwnRulesKey));
    QStringList folders;
    // One folder reads back as a string, several as a list; anything else
    // is not what this program wrote.
    if (value.typeId() == QMetaType::QString)
        folders << value.toString();
    else if (value.typeId() == QMetaType::QStringList)
        folders = value.toStringList();
    folders.removeIf([](const QString& f) { return !QDir::isAbsolutePath(f); });
    return folders;
}

} // namespace

bool OwnRulesChosen(const QString& stagePath) {
    return !stagePath.isEmpty() && OwnRulesFolders().contains(FolderOf(stagePath));
}

void ChooseOwnRules(const QString& stagePath, bool own) {
    if (stagePath.isEmpty())
        return;
    const QString folder = FolderOf(stagePath);
    QStringList folders = OwnRulesFolders();
    folders.removeAll(folder);
    if (own)
        folders << folder;
    while (folders.size() > MaxOwnRulesFolders)
        folders.removeFirst();
    QSettings settings;
    if (folders.isEmpty())
        settings.remove(QLatin1String(OwnRulesKey));
    else
        settings.setValue(QLatin1String(OwnRulesKey), folders);
    settings.sync();
}

StageRules RulesForStage(const QString& stagePath) {
    StageRules rules;
    rules.settings = ReadPlaySettings();
    if (stagePath.isEmpty())
        return rules;
    const QString setFile = QDir(QFileInfo(stagePath).absolutePath()).filePath(SetFileName);
    bool exists = false;
    const SetFile file = ReadSetFile(setFile, &exists);
    if (!exists)
        return rules;
    rules.setFile = setFile;
    if (file.Broken()) {
        for (const SetDiagnostic& d : file.diagnostics)
            if (d.severity == SetDiagnostic::Severity::Error) {
                rules.problem = d.Text(SetFileName);
                break;
            }
        return rules;
    }
    if (!file.rules || !SettingsProblem(file.rules->Settings()).empty())
        return rules;
    rules.setGivesRules = true;
    rules.setRules = file.rules->Settings();
    rules.ownChosen = OwnRulesChosen(stagePath);
    if (!rules.ownChosen) {
        rules.settings = rules.setRules;
        rules.fromSetFile = true;
    }
    return rules;
}

} // namespace dovrane
