-- Names the text exports must carry through: spaces, quotes, keywords of SQL and of the formats,
-- Cyrillic and CJK letters, "%", commas, hyphens, markup characters; a composite primary key, a
-- typeless column, a unique key, a self reference and a reference by another letter case.
PRAGMA foreign_keys = ON;

CREATE TABLE "select" (
    id     INTEGER PRIMARY KEY,
    "from" TEXT,
    "pk"   INTEGER
);

CREATE TABLE "Order Details" (
    id           INTEGER PRIMARY KEY,
    "Кол-во, шт" NUMERIC(10,2) NOT NULL,
    "%"          TEXT,
    "order"      INTEGER NOT NULL REFERENCES "SELECT"(id),
    "--"         TEXT,
    "}"          UNSIGNED BIG INT
);

CREATE TABLE "客户" (
    "编号"   INTEGER PRIMARY KEY,
    "名字"   TEXT,
    details INTEGER UNIQUE REFERENCES "Order Details"(id)
);

CREATE TABLE "He said ""hi"", 100%" (
    "a-b"  INTEGER,
    "x y"  BLOB,
    owner  INTEGER NOT NULL REFERENCES "客户"("编号"),
    "end"
);

CREATE TABLE "Склад; #1" (
    id        TEXT PRIMARY KEY,
    parent_id TEXT REFERENCES "Склад; #1"(id),
    "<b>"     TEXT
);

CREATE TABLE "@enduml" (
    "select_id" INTEGER REFERENCES "select"(id),
    "客户_id"   INTEGER REFERENCES "客户"("编号"),
    note        TEXT,
    PRIMARY KEY ("select_id", "客户_id")
);
