/*
 * Rewrites a set file with a new "order". The current text is parsed into an object, "order" is
 * replaced, and the result is serialised by its own writer so that keys come in the format's
 * order. Write recurses through WriteObject and WriteArray, carrying a depth for indentation and a
 * Place that picks which known-key list applies. WriteSetOrder reads the file under the reader's
 * size limit, builds the text, checks that it parses back equal to the object, and only then hands
 * it to ReplaceFile.
 */
#include "SetOrder.h"

#include "NativeName.h"
#include "StageFile.h"
#include "StageSet.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dovrane {

namespace {

// Where an object stands in the file, which gives the order of its keys.
enum class Place { Top, Rules, Targets, Target, Rising, Other };

// Lists the keys of one place in the format's order; an empty list leaves every key to the pass
// over the remaining keys.
QStringList KnownKeys(Place place) {
    switch (place) {
    case Place::Top:
        return {QStringLiteral("$schema"), QStringLiteral("order"), QStringLiteral("rules"),
                QStringLiteral("targets"), QStringLiteral("rising")};
    case Place::Rules:
        return {QStringLiteral("preset"),         QStringLiteral("ballSpeed"),
                QStringLiteral("speedUpPercent"), QStringLiteral("speedCap"),
                QStringLiteral("paddleWidth"),    QStringLiteral("balls")};
    case Place::Target:
        return {QStringLiteral("stage"), QStringLiteral("player"), QStringLiteral("medianSeconds"),
                QStringLiteral("clearShare")};
    case Place::Rising:
        return {QStringLiteral("player"), QStringLiteral("tolerance"), QStringLiteral("except")};
    case Place::Targets:
    case Place::Other:
        break;
    }
    return {};
}

// Only children of the top object have places of their own. Items of "targets" get Target from
// WriteArray, so anything deeper is Other.
Place PlaceOf(Place parent, const QString& key) {
    if (parent != Place::Top)
        return Place::Other;
    if (key == QLatin1String("rules"))
        return Place::Rules;
    if (key == QLatin1String("rising"))
        return Place::Rising;
    if (key == QLatin1String("targets"))
        return Place::Targets;
    return Place::Other;
}

// A string, a number, true, false or null as JSON writes it (Qt's own
// escapes and shortest round-trip numbers).
QByteArray Scalar(const QJsonValue& value) {
    // The value is wrapped in a one-item array so that QJsonDocument will serialise it, and then
    // the brackets are cut off. For the string a"b, the array writes ["a\"b"], and mid(1, size -
    // 2) leaves "a\"b".
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

void Write(QByteArray& out, const QJsonValue& value, int depth, Place place);

void Indent(QByteArray& out, int depth) {
    // Two spaces a level: depth 2 gives four spaces.
    out.append(QByteArray(depth * 2, ' '));
}

void WriteObject(QByteArray& out, const QJsonObject& object, int depth, Place place) {
    if (object.isEmpty()) {
        out += "{}";
        return;
    }
    QStringList keys;
    // Known keys come first in their listed order, then every other key in the order
    // QJsonObject::keys returns them.
    for (const QString& key : KnownKeys(place))
        if (object.contains(key))
            keys << key;
    for (const QString& key : object.keys()) // by name
        if (!keys.contains(key))
            keys << key;
    out += "{\n";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        Indent(out, depth + 1);
        // Keys go through Scalar, so quotes and control characters in a key are escaped as they
        // are in values.
        out += Scalar(keys[i]) + ": ";
        Write(out, object.value(keys[i]), depth + 1, PlaceOf(place, keys[i]));
        // The last member takes no comma, as JSON requires.
        out += i + 1 < keys.size() ? ",\n" : "\n";
    }
    Indent(out, depth);
    out += '}';
}

void WriteArray(QByteArray& out, const QJsonArray& array, int depth, Place place) {
    if (array.isEmpty()) {
        out += "[]";
        return;
    }
    // An array of only numbers, booleans and nulls stays on one line, as [1, 2.5, null]. A single
    // string, object or array among the items puts every item on a line of its own.
    const bool numbers = std::all_of(array.begin(), array.end(), [](const QJsonValue& v) {
        return v.isDouble() || v.isNull() || v.isBool();
    });
    if (numbers) {
        out += '[';
        for (qsizetype i = 0; i < array.size(); ++i)
            out += (i ? ", " : "") + Scalar(array[i]);
        out += ']';
        return;
    }
    // Only items of the top-level "targets" array take the Target key order; items of any other
    // array keep their keys in plain order.
    const Place items = place == Place::Targets ? Place::Target : Place::Other;
    out += "[\n";
    for (qsizetype i = 0; i < array.size(); ++i) {
        Indent(out, depth + 1);
        Write(out, array[i], depth + 1, items);
        out += i + 1 < array.size() ? ",\n" : "\n";
    }
    Indent(out, depth);
    out += ']';
}

void Write(QByteArray& out, const QJsonValue& value, int depth, Place place) {
    if (value.isObject())
        WriteObject(out, value.toObject(), depth, place);
    else if (value.isArray())
        WriteArray(out, value.toArray(), depth, place);
    else
        out += Scalar(value);
}

} // namespace

std::optional<QByteArray> SetFileWithOrder(const QByteArray& text, const QStringList& order,
                                           QString* problem) {
    QJsonObject top;
    // Blank or whitespace-only text counts as no file, and the writer starts from an empty object.
    if (!text.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        // A syntax error and valid JSON whose top level is not an object get different messages;
        // the offset Qt gives is a byte offset.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            if (problem)
                *problem = error.error != QJsonParseError::NoError
                               ? QStringLiteral("%1 is not JSON (%2 at byte %3)")
                                     .arg(SetFileName, error.errorString())
                                     .arg(error.offset)
                               : QStringLiteral("%1 is not a JSON object").arg(SetFileName);
            return std::nullopt;
        }
        top = document.object();
    }
    // insert replaces any existing "order", whatever type it held.
    top.insert(QStringLiteral("order"), QJsonArray::fromStringList(order));
    QByteArray out;
    WriteObject(out, top, 0, Place::Top);
    // The file ends with a newline after the closing brace.
    out += '\n';
    // What cannot be written back as it was read (a lone surrogate in a
    // string) is not replaced by something else.
    if (QJsonDocument::fromJson(out).object() != top) {
        if (problem)
            *problem = QStringLiteral("%1 holds a value that cannot be written back unchanged")
                           .arg(SetFileName);
        return std::nullopt;
    }
    return out;
}

bool WriteSetOrder(const QString& folder, const QStringList& order, QString* problem) {
    const QString path = QDir(folder).filePath(SetFileName);
    QByteArray text;
    // The reader stops once it holds more than MaxSetFileBytes, so the size test below catches a
    // large file without reading all of it. ENOENT leaves text empty, so a missing file becomes a
    // new one.
    const int error = ReadSetFileBytes(path, text);
    if (error != 0 && error != ENOENT) {
        // EINVAL is what the reader returns for a path that opened but is not a regular file;
        // every other error is described by strerror.
        if (problem)
            *problem = error == EINVAL ? QStringLiteral("%1 is not a regular file").arg(SetFileName)
                                       : QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    if (text.size() > MaxSetFileBytes) {
        if (problem)
            *problem =
                QStringLiteral("%1 is larger than %2 bytes").arg(SetFileName).arg(MaxSetFileBytes);
        return false;
    }
    const std::optional<QByteArray> written = SetFileWithOrder(text, order, problem);
    if (!written)
        return false;
    std::string reason;
    // The new bytes are written through a temporary file renamed over the path, and ReplaceFile's
    // reason text becomes the problem when that fails.
    if (!ReplaceFile(NativeName(path), written->toStdString(), &reason)) {
        if (problem)
            *problem = QString::fromStdString(reason);
        return false;
    }
    return true;
}

} // namespace dovrane
