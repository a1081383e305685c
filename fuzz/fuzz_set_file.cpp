// A set file (dovrane-set.json), as the editor and dovrane-stage read it
// beside the stages: any bytes give diagnostics, each one line of text, at
// most MaxSetDiagnostics and a last one; a file without an error gives only
// what the reader promises (plain file names, rules that can be played,
// bands in order, a tolerance from 0 to 1); and judging a set on any figures
// never fails. Writing a new order into any set file that is a JSON object
// keeps every other value, and writing it again changes nothing.
#include "SetOrder.h"
#include "StageSet.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace dovrane;

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

bool Ordered(const std::optional<Band>& band, double low, double high) {
    if (!band)
        return true;
    const auto in = [&](const std::optional<double>& v) { return !v || (*v >= low && *v <= high); };
    return in(band->low) && in(band->high) &&
           (!band->low || !band->high || *band->low <= *band->high);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList order{QStringLiteral("02.DAT"), QStringLiteral("01.DAT")};
    if (const std::optional<QByteArray> written = SetFileWithOrder(bytes, order)) {
        QJsonObject before = QJsonDocument::fromJson(bytes).object();
        const QJsonObject after = QJsonDocument::fromJson(*written).object();
        Check(after.value(QStringLiteral("order")).toVariant().toStringList() == order);
        before.insert(QStringLiteral("order"), after.value(QStringLiteral("order")));
        Check(before == after);
        Check(SetFileWithOrder(*written, order) == written);
        ParseSetFile(*written);
    }
    const SetFile file = ParseSetFile(bytes);
    Check(file.diagnostics.size() <= static_cast<std::size_t>(MaxSetDiagnostics) + 1);
    for (const SetDiagnostic& d : file.diagnostics) {
        const QString text = d.Text(SetFileName);
        for (const QChar c : text)
            Check(c.unicode() >= 0x20 && c.unicode() != 0x7f);
        Check(d.line >= 0 && d.column >= 0 && (d.line == 0) == (d.column == 0));
    }
    if (file.Broken())
        return 0;
    for (const QString& name : file.order)
        Check(FileNameProblem(name).isEmpty());
    if (file.rules)
        Check(SettingsProblem(file.rules->Settings()).empty());
    for (const SetTarget& t : file.targets) {
        Check(FileNameProblem(t.stage).isEmpty() && KeyIsWellFormed(t.player));
        Check(t.medianSeconds || t.clearShare);
        Check(Ordered(t.medianSeconds, 0, MaxTimeLimitSeconds) && Ordered(t.clearShare, 0, 1));
    }
    if (file.rising) {
        Check(KeyIsWellFormed(file.rising->player));
        Check(file.rising->tolerance >= 0 && file.rising->tolerance <= 1);
    }

    // Judged on figures for every stage it names and a few it does not.
    StageSet set;
    set.file = file;
    set.stages = file.order + QStringList{QStringLiteral("01.DAT"), QStringLiteral("02.DAT")};
    for (const SetTarget& t : file.targets)
        if (!set.stages.contains(t.stage))
            set.stages << t.stage;
    SimulationResult figures;
    figures.timeLimitSeconds = 7200;
    figures.medianClearSeconds = 100;
    figures.clearedShare = 0.5;
    const SetVerdicts verdicts = JudgeSet(set, [&](const QString& stage, const std::string&) {
        return stage == QLatin1String("02.DAT") ? nullptr : &figures;
    });
    Check(verdicts.targets.size() == file.targets.size());
    Check(verdicts.Missed() >= 0);
    return 0;
}
