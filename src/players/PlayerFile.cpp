/*
 * Converts between a fitted player and its JSON player file, and turns names into player keys.
 * PlayerFileJson writes a fit's values, 90 % bounds and the fields lacking data. ReadPlayerFile
 * goes the other way: size limit, JSON parse, format and name checks, then the required and
 * optional parameters, each stored through the member pointer FieldOf finds, and at last
 * PlayerRecordProblem over the whole record. IsPlayerName serves the reader and the command line
 * alike.
 */
#include "PlayerFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dovrane {

namespace {

const QString Format = QStringLiteral("dovrane-player 1");
const QString Unlimited = QStringLiteral("unlimited");

// The value of the field in the parameters.
double PlayerParameters::*FieldOf(const std::string& field) {
    // Every name in Fields and OptionalFields is in this table, so the reader never stores through
    // the null pointer returned for an unknown name.
    static const std::pair<const char*, double PlayerParameters::*> fields[] = {
        {"reactionSeconds", &PlayerParameters::reactionSeconds},
        {"reactionJitterSeconds", &PlayerParameters::reactionJitterSeconds},
        {"lookSeconds", &PlayerParameters::lookSeconds},
        {"predictionErrorPx", &PlayerParameters::predictionErrorPx},
        {"predictionErrorPerPx", &PlayerParameters::predictionErrorPerPx},
        {"aimErrorPx", &PlayerParameters::aimErrorPx},
        {"maxAimOffset", &PlayerParameters::maxAimOffset},
        {"paddleSpeed", &PlayerParameters::paddleSpeed},
        {"moveSeconds", &PlayerParameters::moveSeconds},
        {"moveSecondsPerBit", &PlayerParameters::moveSecondsPerBit}};
    for (const auto& [name, member] : fields)
        if (field == name)
            return member;
    return nullptr;
}

QJsonValue Number(double v) {
    // Infinity, of either sign, is written as "unlimited"; the reader accepts that word only for
    // paddleSpeed, and reads it back as +infinity.
    return std::isinf(v) ? QJsonValue(Unlimited) : QJsonValue(v);
}

// The parameters a person file names, in order.
const char* const Fields[] = {"reactionSeconds",      "reactionJitterSeconds",
                              "lookSeconds",          "predictionErrorPx",
                              "predictionErrorPerPx", "aimErrorPx",
                              "maxAimOffset",         "paddleSpeed"};
// ... and those it may leave out (files written before the hand had a
// movement time): absent, they are 0, the target jumping at once.
const char* const OptionalFields[] = {"moveSeconds", "moveSecondsPerBit"};

} // namespace

bool IsPlayerName(const QString& name) {
    // A record with this key and CasualParameters is put to PlayerRecordProblem; the 32-character
    // limit is applied here on top of whatever it demands.
    PlayerRecord probe;
    probe.key = name.toStdString();
    probe.caption = std::string(1, '-'); // not a literal: GCC 12 at -O3 warns (-Wrestrict) of one
    probe.parameters = CasualParameters;
    return name.size() <= 32 && PlayerRecordProblem(probe).empty();
}

QString PlayerNameFrom(const QString& fileName) {
    QString name;
    // Only the last suffix is dropped, so "a.b.json" gives "a.b". Each run of characters other
    // than a to z and 0 to 9 becomes one '-', as does any letter outside that range; "My
    // Player_2.json" gives "my-player-2".
    for (const QChar c : QFileInfo(fileName).completeBaseName().toLower()) {
        const bool fits = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (fits)
            name += c;
        else if (!name.isEmpty() && !name.endsWith(u'-'))
            name += u'-';
    }
    while (name.endsWith(u'-'))
        name.chop(1);
    // Leading digits and dashes go, as a key starts with a letter: "12 Best.json" gives "12-best",
    // then "best".
    while (!name.isEmpty() && !(name.front() >= u'a' && name.front() <= u'z'))
        name.remove(0, 1);
    name.truncate(32);
    // Cutting to 32 can leave a dash at the end again.
    while (name.endsWith(u'-'))
        name.chop(1);
    // A name with no letter left, such as "123.json", falls back to "player".
    return name.isEmpty() ? QStringLiteral("player") : name;
}

QByteArray PlayerFileJson(const PlayerFit& fit, const QString& name) {
    QJsonObject parameters, intervals;
    QJsonArray kept;
    for (const FittedParameter& p : fit.parameters) {
        const QString field = QString::fromStdString(p.field);
        parameters.insert(field, Number(p.value));
        intervals.insert(field, p.enough ? QJsonValue(QJsonArray{Number(p.low), Number(p.high)})
                                         : QJsonValue(QJsonValue::Null));
        if (!p.enough)
            kept.append(field);
    }
    // QJsonObject keeps its keys sorted, and "format" sorts first, so the indented text begins
    // with PlayerFileStart.
    const QJsonObject file{
        {QStringLiteral("format"), Format},         {QStringLiteral("name"), name},
        {QStringLiteral("parameters"), parameters}, {QStringLiteral("intervals"), intervals},
        {QStringLiteral("keptFromCasual"), kept},   {QStringLiteral("games"), fit.games},
        {QStringLiteral("minutes"), fit.minutes}};
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

std::optional<PlayerRecord> ReadPlayerFile(const QByteArray& bytes, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Checked before parsing, so an oversized input is never parsed.
    if (bytes.size() > MaxPlayerFileBytes)
        return fail(QStringLiteral("larger than 1 MB: not a player file"));
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        const qsizetype at = std::clamp<qsizetype>(parse.offset, 0, bytes.size());
        const qsizetype line = bytes.left(at).count('\n') + 1;
        return fail(QStringLiteral("line %1: not JSON: %2").arg(line).arg(parse.errorString()));
    }
    const QJsonObject file = document.object();
    // document.object() of an array is empty, which is why isObject is tested as well.
    if (!document.isObject() || file.value(QStringLiteral("format")) != Format)
        return fail(QStringLiteral("not a player file: its \"format\" is not \"%1\"").arg(Format));
    const QString name = file.value(QStringLiteral("name")).toString();
    if (!IsPlayerName(name))
        return fail(QStringLiteral("the \"name\" must be 1 to 32 lower-case letters, digits and "
                                   "'-', starting with a letter"));
    const QJsonObject parameters = file.value(QStringLiteral("parameters")).toObject();
    PlayerRecord record;
    record.key = name.toStdString();
    record.caption = record.key;
    record.summary = "fitted to recorded play";
    record.description = "A person fitted to recorded play.";
    // Defaults first, so optional fields left out keep the value PlayerParameters{} gives them.
    record.parameters = PlayerParameters{};
    record.parameters.model = PlayerModel::Person;
    // A required field that is absent, null, a string or any other non-number fails, except
    // paddleSpeed as "unlimited".
    for (const char* field : Fields) {
        const QJsonValue value = parameters.value(QLatin1String(field));
        double number = 0;
        if (value.isDouble())
            number = value.toDouble();
        else if (std::string_view(field) == "paddleSpeed" && value == Unlimited)
            number = std::numeric_limits<double>::infinity();
        else
            return fail(
                QStringLiteral("\"parameters\" lacks the number \"%1\"").arg(QLatin1String(field)));
        record.parameters.*FieldOf(field) = number;
    }
    for (const char* field : OptionalFields) {
        const QJsonValue value = parameters.value(QLatin1String(field));
        if (value.isUndefined())
            continue;
        // An optional field that is present must be a number; null counts as present.
        if (!value.isDouble())
            return fail(QStringLiteral("\"parameters\" holds \"%1\", which is not a number")
                            .arg(QLatin1String(field)));
        record.parameters.*FieldOf(field) = value.toDouble();
    }
    // The record's own rules decide last; "intervals", "games", "minutes" and unknown fields are
    // not read.
    if (const std::string problem = PlayerRecordProblem(record); !problem.empty())
        return fail(QString::fromStdString(problem));
    return record;
}

} // namespace dovrane
