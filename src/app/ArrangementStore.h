#pragma once

// What the user made of a document's diagram, kept between sessions in the program's own data
// folder (never beside or inside the document): the tables dragged by hand, the layout direction,
// the table detail, the focus and the saved views. One small JSON file per document, named after a
// hash of the document's canonical path.

#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ketterly {

// A focus, a detail and a direction under a name the user chose.
struct SavedView {
    std::string name;
    std::optional<std::string> focusTable;
    int focusDepth = 1;
    TableDetail detail = TableDetail::all;
    LayoutDirection direction = LayoutDirection::topToBottom;
    bool operator==(const SavedView&) const = default;
};

struct RememberedArrangement {
    LayoutDirection direction = LayoutDirection::topToBottom;
    TableDetail detail = TableDetail::all;
    std::map<std::string, Point> positions; // by table id: the tables dragged by hand
    std::optional<std::string> focusTable;
    int focusDepth = 1;
    std::vector<SavedView> views;
    bool operator==(const RememberedArrangement&) const = default;
};

class ArrangementStore {
  public:
    static constexpr int version = 1;

    // The file that keeps the arrangement of the document at `documentPath`.
    static QString fileFor(const QString& documentPath);

    struct Reading {
        std::optional<RememberedArrangement> arrangement; // none remembered, or unreadable
        bool unreadable = false; // a file is there but cannot be used: damaged or from a newer version
    };
    static Reading read(const QString& documentPath);
    // Replaces the kept arrangement at once (a whole new file, never half written). Returns
    // whether it was written.
    static bool write(const QString& documentPath, const RememberedArrangement& arrangement);
    static void forget(const QString& documentPath);

    // The file's text, and reading it back; no value when it is not a file of this version or
    // older.
    static QByteArray encode(const RememberedArrangement& arrangement);
    static std::optional<RememberedArrangement> decode(const QByteArray& bytes);
};

} // namespace ketterly
