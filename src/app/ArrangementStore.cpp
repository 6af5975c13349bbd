/*
 * Keeps a document's arrangement as a JSON file in the application's data folder, one file per
 * document, named by the SHA-256 hex digest of the document's path. encode builds the whole object
 * at once. decode checks every field and rejects the whole file on any malformed part rather than
 * keeping what it can. read reports a missing file as nothing remembered, and a file it cannot
 * open or decode as unreadable. write replaces the file through QSaveFile, so a failed write
 * leaves the old file as it was.
 */
#include "app/ArrangementStore.h"

#include "layout/SchemaFocus.h"
#include "model/EnumText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>

namespace ketterly {

namespace {

// The file's words for the directions: the JSON document's.
QString directionWord(LayoutDirection direction) {
    // Any direction other than leftToRight is written as topToBottom.
    return direction == LayoutDirection::leftToRight ? QStringLiteral("leftToRight")
                                                     : QStringLiteral("topToBottom");
}

// Comparing with a string is false for a value of another type, so a number, null or missing field
// gives no direction.
std::optional<LayoutDirection> directionFromWord(const QJsonValue& value) {
    if (value == QStringLiteral("topToBottom"))
        return LayoutDirection::topToBottom;
    if (value == QStringLiteral("leftToRight"))
        return LayoutDirection::leftToRight;
    return std::nullopt;
}

// A value that is not a string gives no detail without looking its text up.
std::optional<TableDetail> detailFromWord(const QJsonValue& value) {
    return value.isString() ? caseForText(allTableDetails, value.toString().toStdString()) : std::nullopt;
}

// An absent focus is written as null, which readFocus reads back as no focus.
QJsonValue focusObject(const std::optional<std::string>& table, int depth) {
    if (!table)
        return QJsonValue::Null;
    return QJsonObject{{"table", QString::fromStdString(*table)}, {"depth", depth}};
}

// A focus read back: false when the value is neither null nor a well-formed focus.
bool readFocus(const QJsonValue& value, std::optional<std::string>& table, int& depth) {
    // A missing "focus" key counts as null: the table is cleared and `depth` is left as it was.
    if (value.isNull() || value.isUndefined()) {
        table.reset();
        return true;
    }
    // A value that is not an object becomes an empty object, whose missing fields then fail the
    // checks below.
    const QJsonObject focus = value.toObject();
    const QJsonValue name = focus.value("table"), steps = focus.value("depth");
    if (!name.isString() || !steps.isDouble())
        return false;
    const double d = steps.toDouble();
    // The depth must be a whole number within the focus bounds, so 2.5 is rejected even when it
    // lies between them.
    if (d != std::floor(d) || d < minimumFocusDepth || d > maximumFocusDepth)
        return false;
    table = name.toString().toStdString();
    depth = static_cast<int>(d);
    return true;
}

} // namespace

QString ArrangementStore::fileFor(const QString& documentPath) {
    const QFileInfo info(documentPath);
    // canonicalFilePath resolves links but is empty for a file that does not exist, hence the
    // absolute path as a fallback. Two links to one file thus share one arrangement file.
    const QString canonical = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256);
    // The hex digest gives a fixed 64-character file name whatever the path holds.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/arrangements/") + QString::fromLatin1(hash.toHex()) + QStringLiteral(".json");
}

QByteArray ArrangementStore::encode(const RememberedArrangement& arrangement) {
    QJsonObject positions;
    for (const auto& [id, point] : arrangement.positions)
        positions.insert(QString::fromStdString(id), QJsonArray{point.x, point.y});
    QJsonArray views;
    for (const SavedView& view : arrangement.views)
        views.append(QJsonObject{{"name", QString::fromStdString(view.name)},
                                 {"focus", focusObject(view.focusTable, view.focusDepth)},
                                 {"detail", QString::fromUtf8(toText(view.detail).data())},
                                 {"direction", directionWord(view.direction)}});
    const QJsonObject root{{"version", version},
                           {"direction", directionWord(arrangement.direction)},
                           {"detail", QString::fromUtf8(toText(arrangement.detail).data())},
                           {"positions", positions},
                           {"focus", focusObject(arrangement.focusTable, arrangement.focusDepth)},
                           {"views", views}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<RememberedArrangement> ArrangementStore::decode(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue fileVersion = root.value("version");
    // Only versions 1 through `version` are accepted. A newer file, or a fraction outside that
    // range, fails here, and read then calls it unreadable.
    if (!fileVersion.isDouble() || fileVersion.toDouble() < 1 || fileVersion.toDouble() > version)
        return std::nullopt;
    RememberedArrangement arrangement;
    const auto direction = directionFromWord(root.value("direction"));
    const auto detail = detailFromWord(root.value("detail"));
    if (!direction || !detail || !root.value("positions").isObject() || !root.value("views").isArray())
        return std::nullopt;
    arrangement.direction = *direction;
    arrangement.detail = *detail;
    const QJsonObject positions = root.value("positions").toObject();
    for (auto it = positions.begin(); it != positions.end(); ++it) {
        const QJsonArray point = it.value().toArray();
        // One malformed point rejects the whole arrangement, not just that table.
        if (point.size() != 2 || !point[0].isDouble() || !point[1].isDouble())
            return std::nullopt;
        arrangement.positions.emplace(it.key().toStdString(),
                                      Point{point[0].toDouble(), point[1].toDouble()});
    }
    // An invalid focus rejects the file. A missing one is read as no focus.
    if (!readFocus(root.value("focus"), arrangement.focusTable, arrangement.focusDepth))
        return std::nullopt;
    // Views keep their order in the file, so the saved order survives.
    for (const QJsonValue& value : root.value("views").toArray()) {
        const QJsonObject object = value.toObject();
        SavedView view;
        const auto viewDirection = directionFromWord(object.value("direction"));
        const auto viewDetail = detailFromWord(object.value("detail"));
        if (!object.value("name").isString() || !viewDirection || !viewDetail ||
            !readFocus(object.value("focus"), view.focusTable, view.focusDepth))
            return std::nullopt;
        view.name = object.value("name").toString().toStdString();
        view.direction = *viewDirection;
        view.detail = *viewDetail;
        arrangement.views.push_back(std::move(view));
    }
    return arrangement;
}

ArrangementStore::Reading ArrangementStore::read(const QString& documentPath) {
    QFile file(fileFor(documentPath));
    // No file means nothing remembered, and it is not marked unreadable.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, true};
    auto arrangement = decode(file.readAll());
    // Content that cannot be decoded is reported as unreadable, with no arrangement.
    return {arrangement, !arrangement};
}

bool ArrangementStore::write(const QString& documentPath, const RememberedArrangement& arrangement) {
    const QString path = fileFor(documentPath);
    // The arrangements folder is created on the first write.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(encode(arrangement));
    // commit puts the new file in place only when everything was written; otherwise the old file
    // stays.
    return file.commit();
}

void ArrangementStore::forget(const QString& documentPath) {
    QFile::remove(fileFor(documentPath));
}

} // namespace ketterly
